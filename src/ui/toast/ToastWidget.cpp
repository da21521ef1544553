/*
 * Shows one notice at a time in a frameless window of its own, laid over a host window. `show`
 * moves to the GUI thread, closes the current toast and makes a new one visible, which triggers
 * the layout. The layout sizes and centres the pill, then frosts it with a picture of the host
 * behind it; a resize of the host repeats this. A timer started at construction begins the fade,
 * whose end closes and thereby deletes the toast.
 */
#include "ui/toast/ToastWidget.h"

#include "ui/glass/GlassPanel.h"
#include "ui/paint/Pixmaps.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"
#include "ui/toast/ToastStyle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

constexpr int kHeight = 54;
constexpr int kMaximumWidth = 800;
constexpr int kOuterMargin = 24;
constexpr int kInnerMargin = 21;
constexpr int kSpacing = 6;
constexpr int kIconSize = 40;
constexpr int kFontSize = 18;
/// Real pixels that keep a text which just fits from being elided.
constexpr int kTextSlack = 2;
constexpr int kFadeMs = 500;

constexpr const char* kIconPath = ":/Lumiaro/resources/toast_main_icon.png";
const lumiaro::GlassPanel::Style kPill{.cornerRadius = kHeight / 2,
                                       .fillColor = Palette::withAlpha(Palette::kBlack, 102),
                                       .blurRadius = 20,
                                       .borderWidth = 1,
                                       .borderColor = Palette::withAlpha(Palette::kWhite, 76)};

// Becomes null by itself once the toast is deleted, which ends the hold of a priority toast.
QPointer<ToastWidget> currentToast;

}

void ToastWidget::show(QWidget* parent, const QString& text, int durationMs, bool priority)
{
    if (qApp && QThread::currentThread() != qApp->thread()) {
        // The guarded pointer arrives as null if the parent is deleted before the queued call
        // runs; the active window then takes its place.
        QMetaObject::invokeMethod(
            qApp, [=, anchor = QPointer(parent)] { show(anchor, text, durationMs, priority); },
            Qt::QueuedConnection);
        return;
    }
    if (text.trimmed().isEmpty() || (currentToast && currentToast->m_priority && !priority))
        return;
    if (currentToast)
        currentToast->close();

    QWidget* anchor = parent && parent->isVisible() ? parent : QApplication::activeWindow();
    currentToast = new ToastWidget(anchor, text, durationMs, priority);
    currentToast->setVisible(true);
    currentToast->raise();
}

ToastWidget* ToastWidget::current()
{
    return currentToast;
}

ToastWidget::ToastWidget(QWidget* anchor, const QString& text, int durationMs, bool priority)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
    , m_text(text)
    , m_priority(priority)
    , m_host(anchor ? anchor->window() : nullptr)
    , m_panel(new lumiaro::GlassPanel(this, kPill))
    , m_iconLabel(new QLabel(m_panel))
    , m_textLabel(new QLabel(m_panel))
    , m_row(new QHBoxLayout(m_panel))
{
    // Keeps the keyboard focus in the window the user is working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    // The toast has no parent that would delete it, so closing has to.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowOpacity(1.0);

    m_iconLabel->setAlignment(Qt::AlignCenter);
    // Markup in a message shows as written.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_row->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    m_row->addWidget(m_textLabel, 1, Qt::AlignVCenter);

    if (m_host)
        m_host->installEventFilter(this);
    // A negative duration counts as 0. The fade comes on top: 3000 ms here means about 3500 ms
    // until the toast closes. The timer is bound to the toast and does not fire once it is
    // deleted.
    QTimer::singleShot(std::max(0, durationMs), this, &ToastWidget::startFadeOut);
}

bool ToastWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize && isVisible())
        relayout();
    return QWidget::eventFilter(watched, event);
}

void ToastWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Native window handles need not exist at construction, so the link that keeps the toast above
    // its host is made here.
    if (windowHandle() && m_host && m_host->windowHandle()) {
        windowHandle()->setTransientParent(m_host->windowHandle());
        raise();
    }
    relayout();
}

QRect ToastWidget::referenceRect() const
{
    if (const QWidget* window = m_host ? m_host.data() : QApplication::activeWindow())
        return {window->mapToGlobal(QPoint()), window->size()};
    // With neither a host nor an active window, the toast is centred on the primary screen.
    const QScreen* screen = QApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

void ToastWidget::relayout()
{
    const DesignScale::Scaler px(m_host.data());
    m_panel->setScaleReference(m_host);
    // The pill is painted at the scale it is laid out at. Without a host that is the scale of no
    // window, and a host may go while the toast stays: the toast's own window, which this layout
    // sizes, would give the pill another, and taken for the layout it shrinks the toast to a few
    // pixels.
    m_panel->setFixedScale(px.factor());
    const QSize iconSize = px({kIconSize, kIconSize});
    m_row->setContentsMargins(px(kInnerMargin), 0, px(kInnerMargin), 0);
    m_row->setSpacing(px(kSpacing));
    m_iconLabel->setFixedSize(iconSize);
    m_iconLabel->setPixmap(fittedToLogical(QPixmap(kIconPath), iconSize, devicePixelRatioF()));

    const int fontSize = std::max(1, px(kFontSize));
    m_textLabel->setStyleSheet(ToastStyle::text(fontSize));
    // The text is measured with this font, so it gets the same pixel size as the sheet.
    QFont font = m_textLabel->font();
    font.setPixelSize(fontSize);
    m_textLabel->setFont(font);

    const QRect reference = referenceRect();
    int available = px(kMaximumWidth);
    if (reference.isValid())
        available = std::min(available, reference.width() - px(kOuterMargin));
    // At scale 1 this is 40 + 42 + 6 = 88. In a window 500 wide, 476 are available, which leaves
    // the text at most 388; a text of 100 gets 102 and makes a pill of 190.
    const int fixedPart = iconSize.width() + 2 * px(kInnerMargin) + px(kSpacing);
    const QFontMetrics metrics(font);
    const int textWidth =
        std::clamp(available - fixedPart, 0, metrics.horizontalAdvance(m_text) + kTextSlack);
    m_textLabel->setFixedWidth(textWidth);
    // Elided from the full text, so a wider window brings the cut words back.
    m_textLabel->setText(metrics.elidedText(m_text, Qt::ElideRight, textWidth));

    setFixedSize(textWidth + fixedPart, px(kHeight));
    m_panel->setFixedSize(size());
    if (reference.isValid()) {
        move(reference.left() + (reference.width() - width()) / 2,
             reference.top() + (reference.height() - height()) / 2);
    }
    // Must follow the sizing and the move, since it reads the toast's final place and size.
    refreshBackdrop();
}

void ToastWidget::refreshBackdrop()
{
    if (!m_host || !m_host->isVisible())
        return;
    // The part of the host that the toast covers, in the host's coordinates. The toast is a
    // separate window and so does not appear in the grab.
    const QRect behind = QRect(m_host->mapFromGlobal(pos()), size()) & m_host->rect();
    if (!behind.isEmpty())
        m_panel->frost(m_host->grab(behind).toImage(),
                       m_host->mapFromGlobal(pos()) - behind.topLeft());
}

void ToastWidget::startFadeOut()
{
    auto* fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(kFadeMs);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // The fade is a child of the toast, so closing early takes it along.
    connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
