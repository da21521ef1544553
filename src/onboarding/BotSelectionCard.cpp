/*
 * Shows one character as a stack of labels with a use button and a preview button, and reports
 * presses by the card's index. Setters store a state and refresh the one icon that depends on it,
 * while pictures pass through setCardImages to loadImage, which fills a label and a pixmap member
 * at once or when a download ends. relayout places everything as fractions of the card's size and
 * sets the stacking order; it runs on each resize and on each new name, because the name's box
 * fits its text.
 */
#include "onboarding/BotSelectionCard.h"

#include "core/log/Log.h"
#include "onboarding/OnboardingStyle.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr const char* kUse = ":/Lumiaro/resources/icon_bot_selection_btn.png";
constexpr int kNameShadowAlpha = 51;
constexpr const char* kUseHovered = ":/Lumiaro/resources/icon_bot_selection_btn_hover.png";
constexpr const char* kUseSelected = ":/Lumiaro/resources/icon_bot_selection_btn_selected.png";
constexpr const char* kUseDisabled = ":/Lumiaro/resources/icon_bot_selection_btn_un.png";
constexpr const char* kPreview = ":/Lumiaro/resources/icon_play_sound.png";
constexpr const char* kPreviewHovered = ":/Lumiaro/resources/icon_play_sound_hover.png";
constexpr const char* kPreviewLoading = ":/Lumiaro/resources/icon_play_loading.png";
constexpr const char* kNameMask = ":/Lumiaro/resources/bot_name_mask.png";

// The card's geometry, as fractions of its width W and height H.
constexpr double kPreviewWidth = 0.08680555555555555;
constexpr double kPreviewLeft = 0.7934027777777778;
constexpr double kPreviewTop = 0.03731343283582089;
constexpr double kUseWidth = 0.3125;
constexpr double kUseLeft = 0.4774305555555556;
constexpr double kUseTop = 0.6567164179104478;
constexpr double kNamePadding = 0.017361111111111112;
// Multiplied by the card's width, not its height, in relayout: 58 on a card 576 wide.
constexpr double kNameHeight = 0.10069444444444445;
constexpr double kNameTop = 0.44776119402985076;
constexpr double kNameRight = 0.2777777777777778;
constexpr double kShadowOffset = 0.010416666666666666;
constexpr int kNameFontPx = 36;
// The background keeps the picture's aspect; the avatar stands in the lower left.
constexpr double kBackgroundAspect = 0.742;
constexpr double kAvatarWidth = 0.40625;
constexpr double kAvatarAspect = 0.419;
constexpr double kAvatarLeft = 0.07465277777777778;
constexpr double kAvatarTop = 0.30472636815920395;
// The plate that the card's picture draws (95, 12, 414 x 780 of 576 x 804, radius 36): the hover
// rim goes round it.
constexpr double kPlateLeft = 95.0 / 576;
constexpr double kPlateTop = 12.0 / 804;
constexpr double kPlateWidth = 414.0 / 576;
constexpr double kPlateHeight = 780.0 / 804;
constexpr double kPlateRadius = 36.0 / 576;
constexpr int kRimWidth = 2;
constexpr int kRimAlpha = 220;
constexpr int kRimFillAlpha = 18;

int px(double value)
{
    return DesignScale::roundAway(value);
}

QIcon iconOf(const QString& path)
{
    return QIcon(ImagePixmapCache::loadLocal(path));
}

// Decides between the two loading paths; anything without an http or https prefix, in either
// letter case, is read as a local picture.
bool isRemote(const QString& source)
{
    return source.startsWith("http://", Qt::CaseInsensitive)
           || source.startsWith("https://", Qt::CaseInsensitive);
}

}

BotSelectionCard::BotSelectionCard(int cardIndex, QWidget* parent)
    : QWidget(parent)
    , m_cardIndex(cardIndex)
    , m_background(new QLabel(this))
    , m_avatar(new QLabel(this))
    , m_nameShadow(new QLabel(this))
    , m_nameMask(new QLabel(this))
    , m_name(new QLabel(this))
    , m_hoverRim(new QWidget(this))
    , m_useButton(new QPushButton(this))
    , m_previewButton(new QPushButton(this))
{
    for (QLabel* label : {m_background, m_avatar, m_nameMask}) {
        // The labels stretch their pixmaps, so relayout only has to set geometry when the card
        // changes size.
        label->setScaledContents(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_nameMask->setPixmap(ImagePixmapCache::loadLocal(kNameMask));
    m_nameShadow->setStyleSheet(
        StyleSheet::label(Palette::withAlpha(Palette::kWhite, kNameShadowAlpha)));
    m_name->setStyleSheet(StyleSheet::label(Palette::kWhite));
    // The name is the server's text, shown as sent.
    for (QLabel* label : {m_nameShadow, m_name}) {
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    for (QPushButton* button : {m_useButton, m_previewButton}) {
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(StyleSheet::frameless("QPushButton"));
        button->installEventFilter(this);
    }
    // Shown by the window for a character that has a voice to preview.
    m_previewButton->hide();
    m_hoverRim->setObjectName(QStringLiteral("botSelectionCardRim"));
    // The rim appears under the pointer, so it must not take the mouse from the card or its
    // buttons.
    m_hoverRim->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A plain QWidget paints its style sheet's background only with this attribute.
    m_hoverRim->setAttribute(Qt::WA_StyledBackground);
    m_hoverRim->hide();
    setAttribute(Qt::WA_Hover);
    // Must be set before the first updatePreviewButtonIcon below, which would otherwise load an
    // empty path.
    m_previewIcon = kPreview;
    connect(m_useButton, &QPushButton::clicked, this, [this] { emit useBotClicked(m_cardIndex); });
    connect(m_previewButton, &QPushButton::clicked, this,
            [this] { emit previewClicked(m_cardIndex); });
    updateUseButtonIcon();
    updatePreviewButtonIcon();
}

void BotSelectionCard::setCardImages(const QString& cardBg, const QString& avatar,
                                     const QString& previewIcon, const QString& nameMask)
{
    if (cardBg != m_backgroundSource || m_backgroundPixmap.isNull()) {
        m_backgroundSource = cardBg;
        // Emptied before loading, so hasPictures is false until the new picture arrives. The label
        // is not cleared and keeps showing its former picture during a download.
        m_backgroundPixmap = {};
        loadImage(cardBg, m_background, &m_backgroundPixmap, "card bg");
    }
    if (avatar != m_avatarSource || m_avatarPixmap.isNull()) {
        m_avatarSource = avatar;
        m_avatarPixmap = {};
        loadImage(avatar, m_avatar, &m_avatarPixmap, "bot avatar");
    }
    // An empty preview icon goes back to the built-in one, whereas an empty name mask keeps the
    // mask already shown.
    m_previewIcon = previewIcon.isEmpty() ? QString(kPreview) : previewIcon;
    updatePreviewButtonIcon();
    if (!nameMask.isEmpty())
        m_nameMask->setPixmap(ImagePixmapCache::loadLocal(nameMask));
}

// A local source is in place when this returns; a remote one arrives later through the callback.
// Pass a member for `pixmap`, since the callback writes through that pointer after the call has
// ended.
void BotSelectionCard::loadImage(const QString& source, QLabel* label, QPixmap* pixmap,
                                 const char* what)
{
    if (!isRemote(source)) {
        *pixmap = ImagePixmapCache::loadLocal(source);
        label->setPixmap(*pixmap);
        return;
    }
    QPointer<QLabel> target = label;
    // Copied, because the failure message may be written long after the call.
    const std::string description = what;
    loadPixmap(ImageRequest::fromSource(source), this,
               [this, target, pixmap, source, description](const QPixmap& loaded, const auto&) {
                   // A failed download leaves the pixmap null, which is what makes setCardImages
                   // try the same source again next time.
                   if (loaded.isNull()) {
                       writeLog(LogWarning, "BotSelectionCard", "Failed to load %s: %s",
                                description.c_str(), qUtf8Printable(source));
                       return;
                   }
                   *pixmap = loaded;
                   if (target)
                       target->setPixmap(loaded);
               });
}

void BotSelectionCard::setName(const QString& name)
{
    m_name->setText(name);
    m_nameShadow->setText(name);
    relayout();
}

// Changes the picture only. The button stays enabled and still emits useBotClicked, so the
// receiver has to decide what a press on an unusable card means.
void BotSelectionCard::setUsable(bool usable)
{
    m_usable = usable;
    updateUseButtonIcon();
}

void BotSelectionCard::setSelected(bool selected)
{
    m_selected = selected;
    updateUseButtonIcon();
}

void BotSelectionCard::setLoading(bool loading)
{
    m_loading = loading;
    updatePreviewButtonIcon();
}

void BotSelectionCard::setPreviewVisible(bool visible)
{
    m_previewButton->setVisible(visible);
}

void BotSelectionCard::updateUseButtonIcon()
{
    // The first match wins: an unusable card shows the disabled picture even when it is selected
    // or hovered.
    const char* path = !m_usable      ? kUseDisabled
                       : m_selected   ? kUseSelected
                       : m_useHovered ? kUseHovered
                                      : kUse;
    m_useButton->setIcon(iconOf(path));
}

void BotSelectionCard::updatePreviewButtonIcon()
{
    // Loading hides the hover picture. The icon given to setCardImages appears only in the idle
    // state; hovering shows the built-in picture.
    const QString path = m_loading          ? QString(kPreviewLoading)
                         : m_previewHovered ? QString(kPreviewHovered)
                                            : m_previewIcon;
    m_previewButton->setIcon(iconOf(path));
}

// Qt sends press, release, double click, release. With the double click swallowed the button is
// not pressed down again, so the second release makes no click.
bool BotSelectionCard::eventFilter(QObject* watched, QEvent* event)
{
    // A double click on the use button is one choice, not two.
    if (watched == m_useButton && event->type() == QEvent::MouseButtonDblClick)
        return true;
    const bool enter = event->type() == QEvent::Enter;
    if (enter || event->type() == QEvent::Leave) {
        if (watched == m_useButton) {
            m_useHovered = enter;
            updateUseButtonIcon();
        } else if (watched == m_previewButton) {
            m_previewHovered = enter;
            updatePreviewButtonIcon();
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Qt sends the card no leave event when the pointer moves on to one of its own child buttons, so
// the rim stays while they are used.
void BotSelectionCard::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    m_hovered = true;
    m_hoverRim->show();
}

void BotSelectionCard::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    m_hoverRim->hide();
}

void BotSelectionCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void BotSelectionCard::relayout()
{
    const int w = width();
    const int h = height();
    const double s = DesignScale::scale(this);
    // The height follows from the width alone: 576 gives 776, whatever the card's height is.
    m_background->setGeometry(0, 0, w, px(w / kBackgroundAspect));
    m_background->lower();
    const int avatarWidth = px(kAvatarWidth * w);
    m_avatar->setGeometry(px(kAvatarLeft * w), px(kAvatarTop * h), avatarWidth,
                          px(avatarWidth / kAvatarAspect));
    m_avatar->raise();
    // The plate is drawn in the background picture, which keeps its own aspect.
    const int pictureHeight = m_background->height();
    // Measured against the picture's height rather than the card's. With a picture of 576 x 776
    // the rim stands at 95, 12 and is 414 x 753.
    m_hoverRim->setGeometry(px(kPlateLeft * w), px(kPlateTop * pictureHeight), px(kPlateWidth * w),
                            px(kPlateHeight * pictureHeight));
    // Set again on each layout because the corner radius grows with the card.
    m_hoverRim->setStyleSheet(
        OnboardingStyle::cardHoverRim(kRimFillAlpha, kRimWidth, kRimAlpha, px(kPlateRadius * w)));
    // Places the rim above the background, which was lowered, but behind the portrait. The raise
    // calls below then stack shadow, mask, name and finally the buttons, so the order of these
    // calls is the order on screen.
    m_hoverRim->stackUnder(m_avatar);

    const int previewSide = px(kPreviewWidth * w);
    m_previewButton->setGeometry(px(kPreviewLeft * w), px(kPreviewTop * h), previewSide,
                                 previewSide);
    m_previewButton->setIconSize(m_previewButton->size());
    const int useWidth = px(kUseWidth * w);
    m_useButton->setGeometry(px(kUseLeft * w), px(kUseTop * h), useWidth, px(useWidth / 2.5));
    m_useButton->setIconSize(m_useButton->size());

    // A very small scale would round the size to 0, which is no valid pixel size for a font, hence
    // the minimum of 1.
    const QFont font = FontManager::font(FontManager::SerifHeavy, std::max(1, px(kNameFontPx * s)));
    m_name->setFont(font);
    m_nameShadow->setFont(font);
    const QFontMetrics metrics(font);
    // The widest line of the name sets the box; with no name only the padding remains.
    int widest = 0;
    for (const QString& line : m_name->text().split('\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int boxWidth = widest + 2 * px(kNamePadding * w);
    // The right edge is fixed and the box grows to the left. On a card of 576 x 804 a text 100
    // wide gives a box of 120 at x = 576 - 160 - 120 = 296, y = 360, 58 high.
    const QRect box(w - px(kNameRight * w) - boxWidth, px(kNameTop * h), boxWidth,
                    px(kNameHeight * w));
    const int offset = px(kShadowOffset * w);
    // The shadow is the same text in a box of the same size, moved right and down by 6 on a card
    // 576 wide.
    m_nameShadow->setGeometry(box.translated(offset, offset));
    m_nameShadow->raise();
    m_nameMask->setGeometry(box);
    m_nameMask->raise();
    m_name->setGeometry(box);
    m_name->raise();
    m_previewButton->raise();
    m_useButton->raise();
}

QPushButton* BotSelectionCard::useButton() const
{
    return m_useButton;
}
