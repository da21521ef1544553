/*
 * Draws a title strip and turns mouse input on it into signals and window moves. The three buttons
 * only forward their clicks; the bar neither changes nor watches the window's state, so it has to
 * be told through `setWindowTraits`. A left press is remembered in `m_pressPosition` and becomes a
 * system move once the pointer has gone far enough.
 */
#include "ui/window/CaptionBar.h"

#include "ui/window/CaptionButton.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace lumiaro {
namespace {

constexpr int kTitleIndent = 16;
constexpr int kTitleGap = 8;

void describe(CaptionButton& button, const QString& action)
{
    button.setAccessibleName(action);
    button.setToolTip(action);
}

}

CaptionBar::CaptionBar(QWidget* parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_minimize(new CaptionButton(CaptionButton::Kind::Minimize, this))
    , m_maximize(new CaptionButton(CaptionButton::Kind::Maximize, this))
    , m_close(new CaptionButton(CaptionButton::Kind::Close, this))
{
    setObjectName("windowTitleBar");
    setFixedHeight(CaptionButton::kSize.height());
    // Keeps the title left and the buttons right in right-to-left languages too.
    setLayoutDirection(Qt::LeftToRight);

    m_title->setTextFormat(Qt::PlainText);
    // A long title is cut off instead of forcing the window wider.
    m_title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // A press on the title reaches the bar, so the window can be dragged by it.
    m_title->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_minimize->setObjectName("windowMinimizeButton");
    m_maximize->setObjectName("windowMaximizeButton");
    m_close->setObjectName("windowCloseButton");
    // The maximize button is described in `setWindowTraits`, since its action depends on the
    // window's state.
    describe(*m_minimize, tr("最小化"));
    describe(*m_close, tr("关闭"));

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kTitleIndent, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_title, 1);
    row->addSpacing(kTitleGap);
    for (CaptionButton* button : buttons())
        row->addWidget(button);

    connect(m_minimize, &CaptionButton::clicked, this, &CaptionBar::minimizeClicked);
    connect(m_maximize, &CaptionButton::clicked, this, &CaptionBar::maximizeClicked);
    connect(m_close, &CaptionButton::clicked, this, &CaptionBar::closeClicked);
}

void CaptionBar::setTitle(const QString& title)
{
    m_title->setText(title);
}

void CaptionBar::setAnimated(bool animated)
{
    for (CaptionButton* button : buttons())
        button->setAnimated(animated);
}

void CaptionBar::setWindowTraits(bool maximized, bool resizable)
{
    m_maximize->setMaximizedLook(maximized);
    // A maximized window of fixed size can still be restored.
    m_maximize->setEnabled(maximized || resizable);
    describe(*m_maximize, maximized ? tr("还原") : tr("最大化"));
    update();
}

void CaptionBar::clearHover()
{
    for (CaptionButton* button : buttons())
        button->setHovered(false);
}

void CaptionBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
}

void CaptionBar::mousePressEvent(QMouseEvent* event)
{
    // Any other button forgets an earlier left press.
    m_pressPosition =
        event->button() == Qt::LeftButton ? std::optional(event->pos()) : std::nullopt;
}

// With a start distance of 10, a move by (6, 3) counts as 9 and does nothing; (6, 4) starts the
// system move.
void CaptionBar::mouseMoveEvent(QMouseEvent* event)
{
    // Handing the pointer to the system at the press would swallow double clicks.
    if (!m_pressPosition
        || (event->pos() - *m_pressPosition).manhattanLength() < QApplication::startDragDistance())
        return;
    // Emptied first, so that one press starts one move.
    m_pressPosition.reset();
    window()->windowHandle()->startSystemMove();
}

void CaptionBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

}
