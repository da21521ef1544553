#pragma once

#include "ui/page/BaseWidget.h"

#include <QList>

class QStackedLayout;
class WindowControlWidget;

/// The kinds of first-run step, in the order a caller lists them.
enum OnboardingPageKind { PromotionVideoPage = 0, TutorialCarouselPage = 1, PassportPage = 2 };

/// The first-run page of the host window: it shows the steps it is given one after the other,
/// making each page when it is reached, and emits `finished` after the last. What comes next is
/// its owner's decision.
class OnboardingWindow : public lumiaro::BaseWidget {
    Q_OBJECT
public:
    explicit OnboardingWindow(QWidget* parent = nullptr);

    PageId pageId() const override { return PageId::NewUserGuidePage; }

    /// Shows the first of `pages`; an empty list finishes at once.
    void showPage(QList<int> pages);
    QWidget* currentPage() const { return m_currentPage; }
    int currentIndex() const { return m_index; }

    /// Tells the owner instead of closing the window.
    bool handleCloseButton() override;

signals:
    void finished();
    void userClosed();

public slots:
    void advance();
    void onPassportFinished();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void onHostWindowStateChanged() override;

private:
    QWidget* createPage(int kind);
    void present(QWidget* page);
    /// False when the desktop refuses the rounded corners.
    bool roundWindowCorners();

    QStackedLayout* m_stack;
    QList<int> m_pages;
    int m_index = -1;
    QWidget* m_currentPage = nullptr;
    WindowControlWidget* m_windowButtons;
};
