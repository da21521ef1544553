#pragma once

#include <QList>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace lumiaro {

/// The pages of one settings tab: the root and the sub-pages opened from it, the last one on show.
/// Pages slide in and out; while they move, every push and pop is refused.
class SettingsNavStack : public QWidget {
    Q_OBJECT
public:
    explicit SettingsNavStack(QWidget* parent = nullptr);

    /// The root page; only once, on an empty stack.
    void setRoot(QWidget* page, const QString& title);
    /// False, and nothing done, for a null page, an empty stack or a running transition.
    bool pushPage(QWidget* page, const QString& title);
    void popPage();
    /// Leaves `depth` pages (at least the root); only the last removal is animated.
    void popToDepth(int depth);

    QStringList titles() const;
    int depth() const { return int(m_entries.size()); }
    QWidget* topPage() const { return m_entries.isEmpty() ? nullptr : m_entries.last().page; }
    bool inTransition() const { return !m_transition.isNull(); }
    /// Where every page rests.
    QRect pageRect() const;

signals:
    void pathChanged(QStringList titles);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        QWidget* page;
        QString title;
    };

    void layoutPages();
    void animateTransition(QWidget* from, QWidget* to, bool forward);

    QList<Entry> m_entries;
    QPointer<QParallelAnimationGroup> m_transition;
    double m_scale = 1.0;
};

}
