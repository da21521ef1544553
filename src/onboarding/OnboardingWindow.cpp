#include "onboarding/OnboardingWindow.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "onboarding/passport/PassportWindow.h"
#include "onboarding/tutorial/PromotionVideoWindow.h"
#include "onboarding/tutorial/TutorialWindow.h"
#include "platform/desktop/WindowFrame.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/window/WindowBase.h"

#include <QStackedLayout>
#include <QWindow>

namespace {

constexpr char kTag[] = "OnboardingWindow";

void makePlainChild(QWidget* page)
{
    page->setWindowFlags(Qt::Widget);
    page->setAttribute(Qt::WA_TranslucentBackground);
}

}

OnboardingWindow::OnboardingWindow(QWidget* parent)
    : BaseWidget(parent)
{
    auto* container = new QWidget(this);
    container->setObjectName("onboardingContainer");
    container->setAttribute(Qt::WA_TranslucentBackground, false);
    container->setAutoFillBackground(true);
    m_stack = new QStackedLayout(container);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->setSpacing(0);
    setContentWidget(container);
    contentArea()->setAttribute(Qt::WA_TranslucentBackground, false);
    contentArea()->setAutoFillBackground(true);

    // Over every step, so that the window can always be minimised or closed.
    m_windowButtons = new WindowControlWidget(this);
    takeWindowButtons(m_windowButtons);
}

void OnboardingWindow::showPage(QList<int> pages)
{
    m_pages = std::move(pages);
    if (m_pages.isEmpty()) {
        writeLog(LogInfo, kTag, "no onboarding pages, emit finished");
        emit finished();
        return;
    }
    m_index = 0;
    QWidget* page = createPage(m_pages.first());
    if (!page) {
        emit finished();
        return;
    }
    present(page);
}

void OnboardingWindow::advance()
{
    if (m_pages.isEmpty())
        return;
    ++m_index;
    if (m_index < m_pages.size()) {
        if (QWidget* page = createPage(m_pages.at(m_index)))
            present(page);
        else
            emit finished();
        return;
    }
    writeLog(LogInfo, kTag, "all pages done, emit finished");
    emit finished();
}

void OnboardingWindow::onPassportFinished()
{
    advance();
}

void OnboardingWindow::present(QWidget* page)
{
    if (m_stack->indexOf(page) < 0)
        m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    m_currentPage = page;
    m_windowButtons->raise();
    writeLog(LogInfo, kTag, "show page index=%d total=%d", m_index, int(m_pages.size()));
}

QWidget* OnboardingWindow::createPage(int kind)
{
    switch (kind) {
    case PromotionVideoPage: {
        auto* page = new PromotionVideoWindow(this);
        UserConfig::setPromotionVideoPlayed();
        connect(page, &PromotionVideoWindow::finished, this, &OnboardingWindow::advance);
        return page;
    }
    case TutorialCarouselPage: {
        auto* page = new TutorialWindow(this);
        makePlainChild(page);
        UserConfig::setTutorialCarouselShown();
        connect(page, &TutorialWindow::tutorialFinished, this, &OnboardingWindow::advance);
        return page;
    }
    case PassportPage: {
        auto* page = new PassportWindow(this);
        makePlainChild(page);
        connect(page, &PassportWindow::passportFinished, this,
                &OnboardingWindow::onPassportFinished);
        return page;
    }
    default:
        return nullptr;
    }
}

bool OnboardingWindow::handleCloseButton()
{
    emit userClosed();
    return true;
}

void OnboardingWindow::resizeEvent(QResizeEvent* event)
{
    BaseWidget::resizeEvent(event);
    contentArea()->setGeometry(rect());
    placeWindowButtons(m_windowButtons);
    // The shape follows the size of a window of its own.
    if (isWindow() && isVisible())
        roundWindowCorners();
}

void OnboardingWindow::showEvent(QShowEvent* event)
{
    BaseWidget::showEvent(event);
    // Mounted in the host window the host owns the corners. A refusal is logged when the window
    // is shown, not again on every resize after it.
    if (isWindow() && !roundWindowCorners())
        writeLog(LogWarning, "BaseWidget", "DWM native rounded corner failed");
}

bool OnboardingWindow::roundWindowCorners()
{
    QWindow* handle = windowHandle();
    return handle
           && platform::applyFrameStyle(*handle,
                                        {.cornerRadius = lumiaro::WindowBase::kRoundCornerRadius});
}

void OnboardingWindow::onHostWindowStateChanged()
{
    m_windowButtons->setMaximizedState(window()->isMaximized());
}
