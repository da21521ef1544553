/*
 * Builds and runs one notification card that slides in at the bottom right of the screen and later
 * slides out again. present() fills the card from data_, which must be set by then, and starts the
 * slide-in, whose end starts the close timer. The timer, the close button and both answer buttons
 * all lead to dismiss(), which slides the card out, runs onClosed, emits dismissed and closes the
 * widget. The page session made in present() ties the usage reports together until dismiss()
 * clears it. Sizes are written in design pixels and go through s() before use.
 */
#include "float/notify/DesktopNotification.h"

#include "float/notify/NotifyStyle.h"
#include "platform/desktop/FloatingWindow.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/pharox/Events.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DpiUtils.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <QTimer>
#include <QUuid>
#include <QWindow>

#include <cmath>
#include <utility>

namespace {

// The card's geometry in design pixels.
constexpr int kWidth = 500;
constexpr int kHeight = 300;
constexpr QRect kBrand{20, 15, 80, 28};
constexpr int kCloseInset = 15;
constexpr int kCloseSide = 28;
constexpr int kCloseIcon = 18;
constexpr QRect kImage{30, 79, 110, 110};
// Begins where the picture's box ends: 30 + 110 = 140. The gap between the two comes from
// kTextMarginLeft.
constexpr QRect kText{140, 71, 330, 125};
constexpr int kTextMarginLeft = 14;
constexpr int kFontPx = 18;
constexpr int kButtonTop = 217;
constexpr int kButtonHeight = 48;
constexpr int kButtonWidth = 200;
constexpr int kLeftButtonX = 35;
constexpr int kRightButtonX = 265;
// A lone button spans both places: 35 + 430 = 465, the same right edge as 265 + 200.
constexpr int kWideButtonWidth = 430;
constexpr int kButtonRadius = 24;
constexpr int kButtonFontPx = 20;
constexpr int kScreenMargin = 10;
// Stands in for the available area when Qt reports no screen, so the geometry below still has
// something to work with.
constexpr QRect kNoScreenArea{0, 0, 1920, 1080};
constexpr int kImageAspectMode = 2;
const QChar kEllipsis(0x2026);

constexpr char kBackground[] = ":/Lumiaro/resources/notification_card_bg.png";
constexpr char kBrandPicture[] = ":/Lumiaro/resources/notification_brand.png";
constexpr char kCloseIconPicture[] = ":/Lumiaro/resources/notification_close_btn.png";
constexpr char kPlaceholder[] = ":/Lumiaro/resources/notification_image_placeholder.png";

// Halves go away from zero: 22.5 becomes 23, where a plain cast would give 22.
int roundAway(double value)
{
    return int(std::lround(value));
}

// Counts the lines the text takes when wrapped at `width`. With no usable width each character
// counts as a line, so fitText() still shortens the text and comes to an end.
int linesOf(const QString& text, const QFont& font, int width)
{
    if (width <= 0)
        return int(text.size());
    int lines = 0;
    for (const QString& part : text.split(QLatin1Char('\n'))) {
        // A blank line takes up height as well: "a\n\nb" counts as 3. An empty text counts as 1.
        if (part.isEmpty()) {
            ++lines;
            continue;
        }
        QTextLayout layout(part, font);
        layout.beginLayout();
        while (true) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // Setting the width is what breaks the line; the next createLine() goes on after the
            // characters this one took, and is invalid once none are left.
            line.setLineWidth(width);
            ++lines;
        }
        layout.endLayout();
    }
    return lines;
}

// Gives the look and behaviour the card's buttons share; geometry, style and text are left to the
// caller. Without a focus policy a click does not move the keyboard focus to the button.
QPushButton* makeButton(QWidget* parent, const char* objectName)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QLatin1String(objectName));
    button->setCursor(Qt::PointingHandCursor);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}

// Creates all children once; what depends on data_ stays hidden or empty until present(). A scale
// of 0 or less is replaced by kDefaultScale, as it would give a card without size.
DesktopNotification::DesktopNotification(double scale)
    // Above every window and never focused. Managed, it would be stacked with another of the
    // program's windows, under whatever covers that one: it stays outside the window management.
    : QWidget(nullptr, platform::floatingWindowFlags())
    , scale_(scale > 0 ? scale : kDefaultScale)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // close() at the end of the slide-out thereby deletes the card, so whoever keeps a pointer to
    // it must expect it to go.
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::NoFocus);
    // Comes before the children, since the background and the close button are placed by width()
    // and height().
    setFixedSize(s(kWidth), s(kHeight));

    background_label_ = new QLabel(this);
    background_label_->setObjectName(QStringLiteral("desktopNotificationBg"));
    background_label_->setGeometry(0, 0, width(), height());
    background_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    background_label_->setScaledContents(true);
    if (const QPixmap picture(QString::fromLatin1(kBackground)); !picture.isNull())
        background_label_->setPixmap(picture);
    background_label_->lower();

    const double ratio = DpiUtils::usableRatio(devicePixelRatioF());
    brand_label_ = new QLabel(this);
    brand_label_->setGeometry(s(kBrand.x()), s(kBrand.y()), s(kBrand.width()), s(kBrand.height()));
    brand_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (QPixmap brand(QString::fromLatin1(kBrandPicture)); !brand.isNull()) {
        // Scaled to physical pixels and then marked with the ratio, so it stays sharp: at scale 1
        // and ratio 2 the picture is fitted into 160x56 pixels and drawn within the label's 80x28.
        brand = brand.scaled(roundAway(brand_label_->width() * ratio),
                             roundAway(brand_label_->height() * ratio), Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
        brand.setDevicePixelRatio(ratio);
        brand_label_->setPixmap(brand);
    }

    close_button_ = makeButton(this, "desktopNotificationClose");
    // Measured from the right edge: at scale 1 the button starts at 500 - 15 - 28 = 457.
    close_button_->setGeometry(width() - s(kCloseInset) - s(kCloseSide), s(kCloseInset),
                               s(kCloseSide), s(kCloseSide));
    close_button_->setIcon(QIcon(QString::fromLatin1(kCloseIconPicture)));
    close_button_->setIconSize(QSize(s(kCloseIcon), s(kCloseIcon)));
    close_button_->setStyleSheet(NotifyStyle::closeButton());
    connect(close_button_, &QPushButton::clicked, this, &DesktopNotification::dismiss);

    image_label_ = new QLabel(this);
    image_label_->setGeometry(s(kImage.x()), s(kImage.y()), s(kImage.width()), s(kImage.height()));
    image_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    image_label_->setAlignment(Qt::AlignCenter);
    image_label_->hide();

    text_label_ = new QLabel(this);
    // The text comes from the server: it is never read as markup.
    text_label_->setTextFormat(Qt::PlainText);
    text_label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    text_label_->setWordWrap(true);
    text_label_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    text_label_->setContentsMargins(s(kTextMarginLeft), 0, 0, 0);
    text_label_->setStyleSheet(NotifyStyle::text(s(kFontPx)));

    cancel_button_ = makeButton(this, "desktopNotificationCancel");
    cancel_button_->setStyleSheet(NotifyStyle::cancelButton(s(kButtonRadius), s(kButtonFontPx)));
    confirm_button_ = makeButton(this, "desktopNotificationConfirm");
    confirm_button_->setStyleSheet(NotifyStyle::confirmButton(s(kButtonRadius), s(kButtonFontPx)));
    // Only a starting place, the same for both; layoutButtons() decides on position and visibility
    // by the texts.
    for (QPushButton* button : {cancel_button_, confirm_button_}) {
        button->setGeometry(s(kLeftButtonX), s(kButtonTop), s(kButtonWidth), s(kButtonHeight));
        button->hide();
    }
    connect(cancel_button_, &QPushButton::clicked, this, [this] { onButtonClicked(false); });
    connect(confirm_button_, &QPushButton::clicked, this, [this] { onButtonClicked(true); });

    opacity_effect_ = new QGraphicsOpacityEffect(this);
    // Fully transparent from the start, so nothing flashes up before present() fades the card in.
    opacity_effect_->setOpacity(0.0);
    setGraphicsEffect(opacity_effect_);
}

DesktopNotification::~DesktopNotification() = default;

int DesktopNotification::s(int design) const
{
    return roundAway(design * scale_);
}

// The resting place, kScreenMargin away from the right and bottom edges. QRect's right() and
// bottom() are the last pixels inside, hence the + 1: in an area of 1920x1080 at scale 1, x is
// 1919 - 10 - 500 + 1 = 1410 and y is 1079 - 10 - 300 + 1 = 770, which leaves 10 pixels free on
// both sides.
QRect DesktopNotification::finalGeometry() const
{
    // Before the window has a native handle the primary screen is taken; afterwards, the screen
    // the window is on.
    const QScreen* screen = windowHandle() && windowHandle()->screen()
                                ? windowHandle()->screen()
                                : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : kNoScreenArea;
    const int right = area.right() - s(kScreenMargin);
    const int bottom = area.bottom() - s(kScreenMargin);
    return QRect(QPoint(right - width() + 1, bottom - height() + 1), size());
}

QRect DesktopNotification::offscreenGeometry() const
{
    const QScreen* screen = windowHandle() && windowHandle()->screen()
                                ? windowHandle()->screen()
                                : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : kNoScreenArea;
    // One pixel past the right edge at the height of the resting place, so the slide is purely
    // horizontal.
    return QRect(QPoint(area.right() + 1, finalGeometry().top()), size());
}

void DesktopNotification::present(int displayMs)
{
    // 0 means the card stays until someone closes it; negative times are treated the same way.
    display_ms_ = std::max(displayMs, 0);
    refreshContent();
    // Placed outside before show(), otherwise the card would first appear wherever it was.
    setGeometry(offscreenGeometry());
    show();
    raise();

    auto* group = new QParallelAnimationGroup(this);
    auto* slide = new QPropertyAnimation(this, "geometry", group);
    // Worked out again after show(), when the window handle exists and its screen can be asked.
    slide->setStartValue(offscreenGeometry());
    slide->setEndValue(finalGeometry());
    auto* fade = new QPropertyAnimation(opacity_effect_, "opacity", group);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    for (QPropertyAnimation* animation : {slide, fade}) {
        animation->setDuration(kSlideInMs);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        group->addAnimation(animation);
    }
    // The display time counts from the end of the slide-in, so the animation takes nothing from
    // it. Stopping the group midway does not emit finished.
    connect(group, &QParallelAnimationGroup::finished, this, &DesktopNotification::startCloseTimer);
    geometry_animation_ = slide;
    opacity_animation_ = fade;
    animation_group_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);

    // A new id for each presentation; it must exist before the two reports that carry it.
    page_session_ = QUuid::createUuid().toString(QUuid::WithoutBraces);
    report("pgin", 0);
    report("expose", 0);
}

// `what` selects the report: "pgin", "pgout" and "expose" by name, anything else goes out as a
// click. `element` matters only for exposures and clicks; page reports ignore it.
void DesktopNotification::report(const char* what, int element) const
{
    const std::string session = page_session_.toStdString();
    ReportParams params{
        {paramKeyName(ReportParamKey::PushMsgType), std::to_string(data_.pushMsgType)}};
    const std::string_view kind(what);
    if (kind == "pgin")
        reportPageIn(PageId::PushPage, session, std::move(params));
    else if (kind == "pgout")
        reportPageOut(PageId::PushPage, session, std::move(params));
    else if (kind == "expose")
        reportExpose(ElementId(element), PageId::PushPage, session, std::move(params));
    else
        reportClick(ElementId(element), PageId::PushPage, session, std::move(params));
}

void DesktopNotification::refreshContent()
{
    image_label_->show();
    image_label_->clear();
    const QString source = data_.imagePath.trimmed();
    requestImage(source.isEmpty() ? QString::fromLatin1(kPlaceholder) : source);
    layoutText();
    layoutButtons();
}

// Loads the picture and falls back to the placeholder when nothing usable comes back. The target
// size is in logical pixels, with the device ratio passed beside it.
void DesktopNotification::requestImage(const QString& source)
{
    const qint64 serial = ++image_request_serial_;
    ImageRequest request = ImageRequest::fromSource(source);
    request.targetSize = QSize(s(kImage.width()), s(kImage.height()));
    request.devicePixelRatio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    request.aspectRatioMode = kImageAspectMode;
    QPointer<DesktopNotification> self(this);
    loadPixmap(request, this, [self, serial, source](const QPixmap& pixmap, const ImageResult&) {
        // The answer may come after the card is deleted or after a newer request. Only the latest
        // serial may set the picture; an older one would overwrite it.
        if (!self || serial != self->image_request_serial_)
            return;
        if (!pixmap.isNull()) {
            self->image_label_->setPixmap(pixmap);
            return;
        }
        // A placeholder that fails is not requested again, otherwise this would go round for ever.
        // The label then stays empty.
        if (source != QLatin1String(kPlaceholder))
            self->requestImage(QString::fromLatin1(kPlaceholder));
    });
}

// Returns the text as it is if it fits, otherwise the longest beginning that fits together with an
// ellipsis, found by dropping one character at a time. With width 0 and 4 lines allowed, "abcdef"
// becomes "abc" plus the ellipsis. If not even one character fits, the ellipsis alone is returned.
QString DesktopNotification::fitText(const QString& text, const QFont& font, int width,
                                     int maxLines)
{
    if (linesOf(text, font, width) <= maxLines)
        return text;
    QString kept = text;
    while (!kept.isEmpty() && linesOf(kept + kEllipsis, font, width) > maxLines)
        kept.chop(1);
    return kept + kEllipsis;
}

void DesktopNotification::layoutText()
{
    text_label_->setGeometry(s(kText.x()), s(kText.y()), s(kText.width()), s(kText.height()));
    QFont font = text_label_->font();
    // The text must be measured in the size it is drawn in, the same s(kFontPx) the label's style
    // sheet was made with.
    font.setPixelSize(s(kFontPx));
    text_label_->setFont(font);
    // The label's left margin is not available to the text: at scale 1 lines wrap at 330 - 14 =
    // 316 pixels.
    const int usable = s(kText.width()) - s(kTextMarginLeft);
    // Starts from the full text in data_ each time, so a repeated layout never shortens an already
    // shortened one.
    text_label_->setText(fitText(data_.text.trimmed(), font, usable, kMaxTextLines));
}

// A button without text, or with blanks only, is hidden. Two buttons share the row, a single one
// takes the whole width, and with none the row stays empty.
void DesktopNotification::layoutButtons()
{
    const QString cancel = data_.cancelText.trimmed();
    const QString confirm = data_.confirmText.trimmed();
    cancel_button_->setText(cancel);
    confirm_button_->setText(confirm);
    cancel_button_->setVisible(!cancel.isEmpty());
    confirm_button_->setVisible(!confirm.isEmpty());
    const QRect left(s(kLeftButtonX), s(kButtonTop), s(kButtonWidth), s(kButtonHeight));
    const QRect right(s(kRightButtonX), s(kButtonTop), s(kButtonWidth), s(kButtonHeight));
    const QRect wide(s(kLeftButtonX), s(kButtonTop), s(kWideButtonWidth), s(kButtonHeight));
    if (!cancel.isEmpty() && !confirm.isEmpty()) {
        cancel_button_->setGeometry(left);
        confirm_button_->setGeometry(right);
    } else if (!cancel.isEmpty()) {
        cancel_button_->setGeometry(wide);
    } else if (!confirm.isEmpty()) {
        confirm_button_->setGeometry(wide);
    }
}

// The text as fitted into the card, which can be shorter than data_.text and end in an ellipsis.
QString DesktopNotification::shownText() const
{
    return text_label_->text();
}

void DesktopNotification::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Applying the style sheet can change the label's font by the time it is shown, so the fit
    // made before show() is repeated.
    layoutText();
}

void DesktopNotification::startCloseTimer()
{
    // A card already on its way out needs no timer, and a display time of 0 asks for none.
    if (dismissing_ || display_ms_ == 0)
        return;
    if (!close_timer_) {
        close_timer_ = new QTimer(this);
        close_timer_->setSingleShot(true);
        connect(close_timer_, &QTimer::timeout, this, &DesktopNotification::dismiss);
    }
    close_timer_->start(display_ms_);
}

// Can be called at any time, also during the slide-in. The first call wins: the timer, the close
// button and an answer may coincide, but onClosed and dismissed must come once.
void DesktopNotification::dismiss()
{
    if (dismissing_)
        return;
    dismissing_ = true;
    // Reported while page_session_ is still set; the next line clears it.
    report("pgout", 0);
    page_session_.clear();
    if (close_timer_)
        close_timer_->stop();
    // Two groups running at once would both write the geometry and opacity.
    if (animation_group_)
        animation_group_->stop();

    auto* group = new QParallelAnimationGroup(this);
    auto* slide = new QPropertyAnimation(this, "geometry", group);
    // Starts from where the card is now, as does the fade below: dismissed halfway in, it turns
    // back without a jump.
    slide->setStartValue(geometry());
    slide->setEndValue(offscreenGeometry());
    auto* fade = new QPropertyAnimation(opacity_effect_, "opacity", group);
    fade->setStartValue(opacity_effect_->opacity());
    fade->setEndValue(0.0);
    for (QPropertyAnimation* animation : {slide, fade}) {
        animation->setDuration(kSlideOutMs);
        animation->setEasingCurve(QEasingCurve::InCubic);
        group->addAnimation(animation);
    }
    // Runs after the slide-out. close() comes last because it schedules the deletion of the card,
    // and both onClosed and the slots of dismissed may still need it.
    connect(group, &QParallelAnimationGroup::finished, this, [this] {
        if (data_.onClosed)
            data_.onClosed();
        emit dismissed();
        close();
    });
    geometry_animation_ = slide;
    opacity_animation_ = fade;
    animation_group_ = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void DesktopNotification::onButtonClicked(bool confirm)
{
    // A card answers once: a second click, on either button, while it slides out does nothing.
    if (std::exchange(answered_, true))
        return;
    // Sent before dismiss(), which clears the page session the click belongs to.
    report("click", int(confirm ? ElementId::ConfirmBtn : ElementId::CancelBtn));
    // The callback may show a newer card; this one is already on its way out.
    const std::function<void()> callback = confirm ? data_.onConfirm : data_.onCancel;
    // Only starts the slide-out and returns, so the callback below runs while the card is still
    // moving and before onClosed. A button without a callback simply closes the card.
    dismiss();
    if (callback)
        callback();
}
