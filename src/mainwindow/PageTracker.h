#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <string>

namespace lumiaro {

/// Turns what the user sees in the host window into "pgin" and "pgout" reports that share one
/// session id per showing: of the pages of the page stack and of at most one overlay at a time,
/// counting a covered host window as out of view. A page takes part through `IPageAnalytics`.
class PageTracker : public QObject {
    Q_OBJECT
public:
    explicit PageTracker(QObject* parent = nullptr);

    /// A new session id: 32 lower-case hexadecimal digits.
    static std::string newSessionId();
    /// The page id's name in the analytics table; empty for an id outside it.
    static QString pageIdName(int pageId);

    /// The session of the overlay in view, or of the one page in view; empty when that is not
    /// exactly one.
    std::string currentPageSession() const;
    /// The open session of `pageId`; empty when there is none.
    std::string sessionFor(int pageId) const;

public slots:
    void trackPage(QWidget* page);
    /// Replaces the overlay tracked before.
    void trackOverlay(QWidget* overlay);
    bool hasVisibleOverlay() const;
    void onHostOcclusionChanged(bool occluded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void pageIn(QWidget* widget);
    void pageOut(QWidget* widget);
    void onShown(QWidget* widget);
    void onHidden(QWidget* widget);
    void settleRenewedSurfaces();
    void pageOutVisiblePages();
    void pageInVisiblePages();
    bool isOpen(int pageId) const;
    bool overlayCovers(const QWidget* page) const;
    bool overlayShowing() const;
    void onPageDestroyed(QObject* page, int pageId);

    QHash<int, std::string> m_sessions;
    QSet<QWidget*> m_pages;
    QPointer<QWidget> m_overlay;
    /// Hidden while their window renewed its native surface, not shown again since.
    QList<QPointer<QWidget>> m_renewing;
    bool m_hostOccluded = false;
};

}
