/*
 * Runs a page that stands in for the window's title bar: mouse events drive a drag on the
 * `WindowBase` that hosts the page, and the caption buttons end in handlers that a page can
 * override. Content sits in a child widget that follows the page's size. Show and hide events
 * become one visibility call per change. Without a host, dragging and maximizing do nothing, while
 * closing and minimizing still act on `window()`.
 */
#include "ui/page/BaseWidget.h"

#include "core/log/Log.h"
#include "ui/strips/WindowControlWidget.h"
#include "ui/style/DesignScale.h"
#include "ui/style/StyleSheet.h"
#include "ui/window/WindowBase.h"

#include <QBoxLayout>
#include <QMouseEvent>

#include <memory>
#include <utility>

namespace lumiaro {
namespace {

constexpr QSize kInitialSize{1440, 810};
constexpr int kTitleStripTop = 13;
constexpr int kTitleStripHeight = 62;
// The caption buttons in the top-right corner, in design pixels.
constexpr QSize kWindowButtonsSize{190, 62};
constexpr int kWindowButtonsRight = 18;
constexpr int kWindowButtonsTop = 13;

}

BaseWidget::BaseWidget(QWidget* parent)
    : QWidget(parent)
    , m_contentArea(new QWidget(this))
{
    resize(kInitialSize);
    m_contentArea->setObjectName("baseWidgetContentArea");
    m_contentArea->setAttribute(Qt::WA_TranslucentBackground);
    m_contentArea->setStyleSheet(StyleSheet::clear("QWidget#baseWidgetContentArea"));
    m_contentArea->setGeometry(rect());
}

void BaseWidget::setContentWidget(QWidget* widget)
{
    if (!widget)
        return;
    // A widget takes a new layout only while it has none, so the earlier one is deleted before the
    // next is made. Deleting a layout leaves its widgets where they are, hence each is detached by
    // hand.
    if (const std::unique_ptr<QLayout> previous{m_contentArea->layout()}) {
        while (const std::unique_ptr<QLayoutItem> item{previous->takeAt(0)}) {
            if (item->widget())
                item->widget()->setParent(nullptr);
        }
    }
    auto* layout = new QVBoxLayout(m_contentArea);
    layout->setContentsMargins({});
    layout->setSpacing(0);
    layout->addWidget(widget);
}

bool BaseWidget::isHostInSizeMove(const QWidget* widget)
{
    const WindowBase* host = WindowBase::of(widget);
    return host && host->isInSizeMove();
}

bool BaseWidget::handleCloseButton()
{
    onCloseButtonClicked();
    return true;
}

bool BaseWidget::handleMinimizeButton()
{
    window()->showMinimized();
    return true;
}

bool BaseWidget::handleMaximizeButton()
{
    onMaximizeButtonClicked();
    return true;
}

void BaseWidget::onMaximizeButtonClicked()
{
    if (WindowBase* host = WindowBase::of(this))
        host->toggleMaximized();
}

void BaseWidget::onCloseButtonClicked()
{
    window()->close();
}

bool BaseWidget::isInDragArea(const QPoint& position) const
{
    const DesignScale::Scaler px(this);
    // At a scale of one the strip ends at 13 + 62 = 75, and y = 75 still counts. The horizontal
    // position plays no part.
    return position.y() <= px(kTitleStripTop) + px(kTitleStripHeight);
}

void BaseWidget::mousePressEvent(QMouseEvent* event)
{
    if (WindowBase* host = WindowBase::of(this); host && event->button() == Qt::LeftButton) {
        // Moves are passed to the host unconditionally, so a drag left over from before is ended
        // first, even when this press lies below the strip.
        host->endTitleBarDrag();
        if (isInDragArea(event->pos()))
            host->beginTitleBarDrag(event->globalPosition().toPoint());
    }
    QWidget::mousePressEvent(event);
}

void BaseWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (WindowBase* host = WindowBase::of(this))
        host->moveTitleBarDrag(event->globalPosition().toPoint());
    QWidget::mouseMoveEvent(event);
}

void BaseWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (WindowBase* host = WindowBase::of(this))
        host->endTitleBarDrag();
    QWidget::mouseReleaseEvent(event);
}

void BaseWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A page that overrides `resizeEvent` must call this one, or its content keeps the old size.
    m_contentArea->setGeometry(rect());
}

void BaseWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    reportVisibility(true);
    if (WindowBase* host = WindowBase::of(this)) {
        // A page is shown many times; the unique connection keeps the slot from running once per
        // earlier show.
        connect(host, &WindowBase::geometrySettled, this, &BaseWidget::onHostGeometrySettled,
                Qt::UniqueConnection);
        if (parentWidget() == host->contentArea())
            warnOnceIfUntracked();
    }
}

void BaseWidget::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    reportVisibility(false);
}

void BaseWidget::reportVisibility(bool visible)
{
    // Show, show, hide gives two calls, true and then false; a hide before the first show gives
    // none. The new state is stored before the call, so a handler that triggers another report
    // compares against it.
    if (std::exchange(m_reportedVisible, visible) != visible)
        onPageVisibilityChanged(visible);
}

void BaseWidget::warnOnceIfUntracked()
{
    // The flag is set last, so a page that is tracked or has no id does not use up its single
    // warning.
    if (m_pageTracked || pageId() == PageId{} || std::exchange(m_untrackedWarningGiven, true))
        return;
    writeLog(LogWarning, "BaseWidget",
             "页面 %s 已显示在宿主内容区但未被页栈跟踪（未收到 pageAdded，pageId=%s）: "
             "页面级 pageIn/pageOut 不会上报；"
             "请改用 MainWindowManager::showPage<>()/showPageWithBack<>() 挂栈",
             metaObject()->className(), pageName(pageId()));
}

void BaseWidget::takeWindowButtons(WindowControlWidget* buttons)
{
    // Connections to lambdas are not checked for duplicates: taking the same buttons twice would
    // handle each click twice.
    connect(buttons, &WindowControlWidget::minimizeRequested, this,
            [this] { handleMinimizeButton(); });
    connect(buttons, &WindowControlWidget::maximizeRequested, this,
            [this] { handleMaximizeButton(); });
    connect(buttons, &WindowControlWidget::closeRequested, this, [this] { handleCloseButton(); });
    placeWindowButtons(buttons);
}

void BaseWidget::placeWindowButtons(WindowControlWidget* buttons)
{
    const DesignScale::Scaler px(this);
    const QSize size = px(kWindowButtonsSize);
    // At a scale of one, a page 1440 wide puts the buttons at x = 1440 - 18 - 190 = 1232. The
    // position depends on the width, so it must be set again after a resize.
    buttons->setGeometry(width() - px(kWindowButtonsRight) - size.width(), px(kWindowButtonsTop),
                         size.width(), size.height());
    buttons->raise();
}

}
