/*
 * Shows a small frameless question card in the corner of the primary screen and reports how it
 * ended. However the card goes away, by an answer, the close button, a dismissal or destruction,
 * the outcome passes through one function that calls the close callback at most once and says
 * whether the user did it. A small holder keeps at most one card on screen by dismissing the old
 * one before it shows the next.
 */
#include "vision/views/ConsentCard.h"

#include "ui/style/Palette.h"
#include "vision/views/PlaybackStyle.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace lumiaro::vision {

namespace {

constexpr int kWidth = 360;
constexpr int kMargin = 20;
constexpr int kScreenGap = 24;
constexpr int kRadius = 14;
constexpr int kButtonHeight = 36;
constexpr int kButtonRadius = 18;
constexpr int kCloseSize = 24;
constexpr int kSpacing = 12;
constexpr int kShadowAlpha = 40;
constexpr int kTitlePixels = 17;
constexpr int kTextPixels = 14;

QPushButton* button(const QString& text, bool primary, QWidget* parent)
{
    auto* widget = new QPushButton(text, parent);
    widget->setCursor(Qt::PointingHandCursor);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setFixedHeight(kButtonHeight);
    widget->setStyleSheet(PlaybackStyle::consentButton(primary, kTextPixels, kButtonRadius));
    return widget;
}

}

ConsentCard::ConsentCard(ConsentCardData data)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_data(std::move(data))
{
    setObjectName(QStringLiteral("screenConsentCard"));
    setAttribute(Qt::WA_TranslucentBackground);
    // The card deletes itself when closed, so it has to be created with `new` and not used after
    // `close()`.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(kWidth);

    auto* title = new QLabel(m_data.title, this);
    title->setStyleSheet(PlaybackStyle::consentTitle(kTitlePixels));
    auto* close = new QPushButton(QStringLiteral("×"), this);
    close->setObjectName(QStringLiteral("consentClose"));
    close->setFixedSize(kCloseSize, kCloseSize);
    close->setCursor(Qt::PointingHandCursor);
    close->setFocusPolicy(Qt::NoFocus);
    close->setStyleSheet(PlaybackStyle::consentClose());
    // Closing by this button runs the close event, which reports the user as the cause; neither
    // answer callback is called.
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    auto* text = new QLabel(m_data.text, this);
    text->setWordWrap(true);
    text->setStyleSheet(PlaybackStyle::consentText(kTextPixels));

    auto* first = button(m_data.firstButton, false, this);
    auto* second = button(m_data.secondButton, true, this);
    first->setObjectName(QStringLiteral("consentFirst"));
    second->setObjectName(QStringLiteral("consentSecond"));
    connect(first, &QPushButton::clicked, this, [this] { answer(m_data.onFirst); });
    connect(second, &QPushButton::clicked, this, [this] { answer(m_data.onSecond); });

    auto* header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(close);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kSpacing);
    buttons->addWidget(first, 1);
    buttons->addWidget(second, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kSpacing);
    layout->addLayout(header);
    layout->addWidget(text);
    layout->addLayout(buttons);
    // The height depends on how the text wraps, so the card must take its final size before it is
    // placed from the bottom right corner.
    adjustSize();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // With an available area 1920 wide starting at 0, `right()` is 1919 and the card's left
        // edge lands at 1919 - 360 - 24 = 1535.
        move(area.right() - width() - kScreenGap, area.bottom() - height() - kScreenGap);
    }
}

ConsentCard::~ConsentCard()
{
    // Covers a card destroyed without being closed; after a normal close this does nothing.
    finish(false);
}

void ConsentCard::dismiss()
{
    // Reported before closing, because the close event would otherwise name the user as the cause.
    finish(false);
    close();
}

void ConsentCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Palette::withAlpha(Palette::kBlack, kShadowAlpha));
    painter.setBrush(Palette::kPaper);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so it stays sharp and
    // inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kRadius, kRadius);
}

void ConsentCard::closeEvent(QCloseEvent* event)
{
    finish(true);
    event->accept();
}

void ConsentCard::answer(const std::function<void()>& callback)
{
    // The answer comes first: the close that follows then finds nobody waiting.
    const std::function<void()> keep = callback;
    if (keep)
        keep();
    // An answered card also reports its end: the button's callback runs first, then the close
    // callback with true.
    finish(true);
    close();
}

void ConsentCard::finish(bool byUser)
{
    if (m_finished)
        return;
    // Set before the callback runs, so a callback that dismisses or closes the card does not get
    // called again.
    m_finished = true;
    if (const auto onClose = m_data.onClose)
        onClose(byUser);
}

ConsentCardsOnScreen::~ConsentCardsOnScreen()
{
    if (m_card)
        m_card->dismiss();
}

void ConsentCardsOnScreen::show(ConsentCardData card)
{
    // The old card's close callback gets false, and runs before the new card exists.
    if (m_card)
        m_card->dismiss();
    m_card = new ConsentCard(std::move(card));
    m_card->show();
    m_card->raise();
}

}
