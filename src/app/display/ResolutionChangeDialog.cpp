/*
 * Covers the primary screen's available area with a translucent frameless window, paints the dim
 * itself and centres a panel with a message and two buttons on it. Both buttons end in answer, and
 * a press beside the panel takes the same steps: signal first, then close, then deferred deletion.
 * The dialog has no parent and deletes itself, so it must be created with new, and its creator has
 * to show it.
 */
#include "app/display/ResolutionChangeDialog.h"

#include "app/display/DisplayStyle.h"
#include "core/log/Log.h"
#include "ui/style/Palette.h"

#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace lumiaro {
namespace {

constexpr int kPanelWidth = 360;
constexpr int kPanelMinimumHeight = 200;
constexpr int kShadowBlur = 20;
constexpr int kShadowOffsetY = 4;
constexpr QMargins kPanelMargins{30, 24, 30, 24};
constexpr int kMessageSpacing = 16;
constexpr int kButtonSpacing = 16;
constexpr int kButtonHeight = 40;
const QColor kDimColour = Palette::withAlpha(Palette::kBlack, 153);
const QColor kShadowColour = Palette::withAlpha(Palette::kBlack, 40);

QPushButton* makeButton(const QString& text, const QString& style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedHeight(kButtonHeight);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(style);
    return button;
}

}

// The label and both buttons are created as children of m_panel, so m_panel must stay declared
// before them in the class.
ResolutionChangeDialog::ResolutionChangeDialog()
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_panel(new QWidget(this))
    , m_message(
          new QLabel(QStringLiteral("检测到屏幕发生变化，可重启应用获得更好的界面展示"), m_panel))
    , m_restartButton(
          makeButton(QStringLiteral("立即重启"), DisplayStyle::resolutionRestart(), m_panel))
    , m_cancelButton(makeButton(QStringLiteral("取消"), DisplayStyle::resolutionCancel(), m_panel))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_StyledBackground, false);

    m_panel->setObjectName(QStringLiteral("resolutionChangePanel"));
    m_panel->setFixedWidth(kPanelWidth);
    m_panel->setMinimumHeight(kPanelMinimumHeight);
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(DisplayStyle::resolutionPanel());
    auto* shadow = new QGraphicsDropShadowEffect(m_panel);
    shadow->setBlurRadius(kShadowBlur);
    shadow->setColor(kShadowColour);
    shadow->setOffset(0, kShadowOffsetY);
    m_panel->setGraphicsEffect(shadow);

    auto* layout = new QVBoxLayout(m_panel);
    // Leaves 360 - 30 - 30 = 300 pixels for the message; the two buttons share 300 - 16 = 284.
    layout->setContentsMargins(kPanelMargins);
    layout->setSpacing(0);
    m_message->setStyleSheet(DisplayStyle::resolutionMessage());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    layout->addWidget(m_message);
    layout->addSpacing(kMessageSpacing);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonSpacing);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_restartButton);
    layout->addLayout(buttons);

    connect(m_restartButton, &QPushButton::clicked, this, [this] { answer(true); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { answer(false); });

    // No layout of the dialog places the panel, so it needs its size before it is centred by hand:
    // in a 1920x1040 area a 360x200 panel lands at (780, 420).
    m_panel->adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    m_panel->move((width() - m_panel->width()) / 2, (height() - m_panel->height()) / 2);
    writeLog(LogInfo, "ResolutionChangeDlg", "ResolutionChangeDialog created");
}

void ResolutionChangeDialog::answer(bool restart)
{
    if (restart)
        emit confirmed();
    else
        emit cancelled();
    close();
    // Deferred, since this runs inside the clicked signal of a child button, which an immediate
    // delete would destroy in mid-emission.
    deleteLater();
}

void ResolutionChangeDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), kDimColour);
}

void ResolutionChangeDialog::mousePressEvent(QMouseEvent* event)
{
    // A press that the panel and its children ignore also arrives here, in dialog coordinates like
    // the panel's geometry, so it must be told apart from one beside the panel.
    if (!m_panel->geometry().contains(event->position().toPoint())) {
        emit cancelled();
        close();
        deleteLater();
    }
    QWidget::mousePressEvent(event);
}

}
