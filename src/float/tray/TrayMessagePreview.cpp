/*
 * Builds the popup's child widgets, sizes them for the screen's density, puts the popup beside the
 * tray icon and paints its background. The view model's signals drive it: a content change runs
 * `refresh`, a show request refreshes, places and shows, and a hide request hides. Clicks and the
 * on-screen area go back to the model, which decides what they mean. Layout flows one way, from
 * `setScaleFor` through `layoutParts` to `refresh`, so a new scale also renews the texts and the
 * avatar. The child widgets must exist before the first scale is set.
 */
#include "float/tray/TrayMessagePreview.h"

#include "float/tray/TrayGuard.h"
#include "float/tray/TrayPreviewViewModel.h"
#include "float/tray/TrayStyle.h"
#include "platform/desktop/FloatingWindow.h"
#include "ui/imagekit/ImageFile.h"
#include "ui/imagekit/ImageRequest.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DpiUtils.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <functional>

namespace lumiaro {

using tray::kLogTag;

/// A row of the preview that reports clicks and hovering.
class PreviewClickArea : public QWidget {
public:
    explicit PreviewClickArea(QWidget* parent)
        : QWidget(parent)
    {
        // A plain QWidget subclass does not paint a style sheet's background by itself; without
        // this attribute the hover colour of the card would not appear.
        setAttribute(Qt::WA_StyledBackground);
    }

    std::function<void()> onClick;
    std::function<void(bool)> onHover;

protected:
    void enterEvent(QEnterEvent*) override { hover(true); }
    void leaveEvent(QEvent*) override { hover(false); }
    // Acts on the press, not the release, and for the left button only.
    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        guarded(kLogTag, "tray preview area event failed", [&] {
            if (onClick)
                onClick();
        });
    }

private:
    void hover(bool entered)
    {
        guarded(kLogTag, "tray preview area event failed", [&] {
            if (onHover)
                onHover(entered);
        });
    }
};

namespace {

constexpr const char* kLogoResource = ":/Lumiaro/resources/icon_push_dialog.png";
constexpr const char* kNameResource = ":/Lumiaro/resources/icon_push_dialog_name.png";
constexpr const char* kCloseResource = ":/Lumiaro/resources/icon_push_close.png";
const QColor kBackground = Palette::kTrayPreviewBg;
const QColor kPlaceholder = Palette::kTrayPreviewAvatarPlaceholder;

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int roundAway(double value)
{
    return int(std::lround(value));
}

// Position and size are rounded separately, so parts of equal design size stay equal in pixels
// wherever they sit: 36 units at scale 1.25 are 45 pixels at any x.
QRect roundedRect(const std::function<int(double)>& s, double x, double y, double w, double h)
{
    return QRect(s(x), s(y), s(w), s(h));
}

// Mouse events pass through the label to the area below it, so a click on the name or text still
// counts as a click on the row. Plain text keeps markup in a message from being interpreted.
QLabel* passiveLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Cuts the centred square out of the picture and clips it to a circle: from 100x60 pixels it takes
// 60x60 starting at x 20. A null picture comes back unchanged.
QPixmap circleCrop(const QPixmap& source)
{
    const int side = std::min(source.width(), source.height());
    if (source.isNull() || side == 0)
        return source;
    const QPixmap square =
        source.copy((source.width() - side) / 2, (source.height() - side) / 2, side, side);
    // Painted in device pixels: the square drawn at its own ratio would fill only part of it.
    const QRect whole(0, 0, side, side);
    QPixmap round(side, side);
    round.fill(Qt::transparent);
    QPainter painter(&round);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addEllipse(QRectF(whole));
    painter.setClipPath(clip);
    painter.drawPixmap(whole, square, square.rect());
    painter.end();
    // Restores the ratio only after painting, so that the label shows the picture at its intended
    // logical size: 90 pixels at ratio 2 take 45.
    round.setDevicePixelRatio(source.devicePixelRatio());
    return round;
}

}

TrayMessagePreview::TrayMessagePreview(TrayPreviewViewModel* model)
    // Unmanaged, so that no window manager moves it away from the icon it belongs beside.
    : QWidget(nullptr, platform::floatingWindowFlags())
    , viewModel(model)
{
    // The corners outside the rounded background of `paintEvent` let the desktop show through.
    setAttribute(Qt::WA_TranslucentBackground);
    // Together with the missing focus policy this leaves the keyboard with the window the user is
    // working in.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);

    cardArea = new PreviewClickArea(this);
    avatarLabel = passiveLabel(cardArea);
    nameLabel = passiveLabel(cardArea);
    contentLabel = passiveLabel(cardArea);
    badgeLabel = passiveLabel(cardArea);
    badgeLabel->setAlignment(Qt::AlignCenter);
    gotoArea = new PreviewClickArea(this);
    gotoLabel = passiveLabel(gotoArea);
    gotoLabel->setAlignment(Qt::AlignCenter);
    gotoLabel->setText(QStringLiteral("前往查看"));
    closeButton = new QPushButton(this);
    closeButton->setIcon(lumiaro::readIconFile(QString::fromLatin1(kCloseResource)));
    closeButton->setFlat(true);
    closeButton->setCursor(Qt::PointingHandCursor);
    closeButton->setFocusPolicy(Qt::NoFocus);
    closeButton->setStyleSheet(TrayStyle::previewClose());

    // The card and the lower row share one action. `viewModel` is a weak pointer, so a click after
    // the model's destruction does nothing.
    const auto gotoClicked = [this] {
        if (viewModel)
            viewModel->OnGotoClicked();
    };
    cardArea->onClick = gotoClicked;
    cardArea->onHover = [this](bool hovered) { setHoverHighlight(hovered); };
    gotoArea->onClick = gotoClicked;
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (viewModel)
            viewModel->OnCloseClicked();
    });

    brandLogo = lumiaro::readPixmapFile(QString::fromLatin1(kLogoResource));
    brandName = lumiaro::readPixmapFile(QString::fromLatin1(kNameResource));
    // The brand is shown as a pair or not at all: if either picture fails to load, both labels
    // stay null and `layoutBrand` returns early. The aspect divisions run only for loaded
    // pictures, whose height is not zero.
    if (brandLogo.isNull() || brandName.isNull()) {
        writeLog(LogDebug, kLogTag, "tray preview brand resource missing: logo=%d name=%d",
                 int(brandLogo.isNull()), int(brandName.isNull()));
    } else {
        brandLogoAspect = double(brandLogo.width()) / brandLogo.height();
        brandNameAspect = double(brandName.width()) / brandName.height();
        brandLogoLabel = passiveLabel(this);
        brandNameLabel = passiveLabel(this);
    }

    // `scale` is still 0 here, so this call gets past the "unchanged" check and does the first
    // layout. It must follow the creation of all child widgets, which `layoutParts` uses without
    // null checks.
    setScaleFor(QGuiApplication::primaryScreen());

    if (viewModel) {
        connect(viewModel, &TrayPreviewViewModel::ContentChanged, this,
                &TrayMessagePreview::refresh, Qt::UniqueConnection);
        connect(viewModel, &TrayPreviewViewModel::ShowRequested, this,
                &TrayMessagePreview::showPreview, Qt::UniqueConnection);
        connect(viewModel, &TrayPreviewViewModel::HideRequested, this,
                &TrayMessagePreview::hidePreview, Qt::UniqueConnection);
    }
}

TrayMessagePreview::~TrayMessagePreview() = default;

// Turns design units into pixels: 240 at scale 1.25 gives 300, and 13 gives 16 (16.25 rounded).
// Until a scale is set, the global one stands in.
int TrayMessagePreview::s(double designPixels) const
{
    return roundAway(designPixels * (scale > 0 ? scale : DpiUtils::scale()));
}

// 120 dpi gives 1.25, and 480 dpi would give 5 but is held at 4. With no screen, or no usable dpi,
// the global scale is taken without the clamp.
void TrayMessagePreview::setScaleFor(const QScreen* screen)
{
    double next = screen ? screen->logicalDotsPerInchX() / 96.0 : 0.0;
    if (next <= 0)
        next = DpiUtils::scale();
    else
        next = std::clamp(next, 0.5, 4.0);
    // A change under 0.01 is ignored, because a layout also marks the avatar stale and requests it
    // again.
    if (scale > 0 && std::abs(next - scale) < 0.01)
        return;
    scale = next;
    layoutParts();
}

// The design is 240 by 110 units in three bands: header 0 to 28, message card 28 to 80, link row
// 80 to 110. Children of an area use coordinates relative to that area. `showPreview` and
// `paintEvent` rely on the same numbers.
void TrayMessagePreview::layoutParts()
{
    const auto sc = [this](double n) { return s(n); };
    setFixedSize(s(240), s(110));
    cardArea->setGeometry(roundedRect(sc, 0, 28, 240, 52));
    cardArea->setStyleSheet(TrayStyle::previewCard(false));
    avatarLabel->setGeometry(roundedRect(sc, 11.5, 6, 36, 36));
    nameLabel->setGeometry(roundedRect(sc, 55.5, 7, 150, 16));
    nameLabel->setStyleSheet(StyleSheet::label(Palette::kBlack));
    QFont nameFont = nameLabel->font();
    nameFont.setPixelSize(s(13));
    nameFont.setWeight(QFont::Medium);
    nameLabel->setFont(nameFont);
    contentLabel->setGeometry(roundedRect(sc, 55.5, 26, 150, 15));
    contentLabel->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
    QFont contentFont = contentLabel->font();
    contentFont.setPixelSize(s(12));
    contentLabel->setFont(contentFont);
    badgeLabel->setGeometry(roundedRect(sc, 213.5, 26, 15, 15));
    // Half the badge's side, rounded down, makes the square look round: 15 pixels give 7, 19 give
    // 9.
    int radius = s(15) / 2;
    if (radius < 2)
        radius = 1;
    badgeLabel->setStyleSheet(TrayStyle::previewBadge(radius));
    QFont badgeFont = badgeLabel->font();
    badgeFont.setPixelSize(s(10));
    badgeLabel->setFont(badgeFont);
    badgeLabel->setText(QStringLiteral("1"));
    gotoArea->setGeometry(roundedRect(sc, 0, 80, 240, 30));
    gotoLabel->setGeometry(roundedRect(sc, 0, 5.5, 240, 16));
    gotoLabel->setStyleSheet(StyleSheet::label(Palette::kTrayPreviewLink));
    QFont gotoFont = gotoLabel->font();
    gotoFont.setPixelSize(s(12));
    gotoLabel->setFont(gotoFont);
    closeButton->setGeometry(roundedRect(sc, 214, 5, 20, 20));
    closeButton->setIconSize(QSize(s(20), s(20)));
    layoutBrand();
    // The avatar is requested for a certain pixel size, so a new scale needs a new picture even
    // when the address is the same. `refresh` comes last because it measures text with the fonts
    // set above.
    avatarStale = true;
    if (viewModel)
        refresh();
    else
        showPlaceholderAvatar();
}

void TrayMessagePreview::layoutBrand()
{
    if (!brandLogoLabel || !brandNameLabel || brandLogo.isNull() || brandName.isNull())
        return;
    const double aspects = brandLogoAspect + brandNameAspect;
    // Both pictures share one height, 19 units unless the two widths plus the gap of 3 exceed 57.
    // Aspects adding up to 2 need 41 and keep 19; aspects adding up to 4 need 79, so the height
    // drops to about 13.7.
    const double band = aspects * 19 + 3 <= 57 ? 19.0 : 19.0 * 57 / (aspects * 19 + 3);
    const int lw = s(brandLogoAspect * band);
    const int nw = s(brandNameAspect * band);
    const int h = s(band);
    // Centres a reduced band within the 19-unit slot that starts at 5.5.
    const int top = s(5.5) + (s(19) - h) / 2;
    brandLogoLabel->setGeometry(s(6), top, lw, h);
    brandNameLabel->setGeometry(s(6) + lw + s(3), top, nw, h);
    const double ratio = DpiUtils::usableRatio(devicePixelRatioF());
    const auto render = [ratio](const QPixmap& image, QLabel* label) {
        // Scaled to device pixels and then tagged with the ratio, so the pictures stay sharp on
        // dense screens while keeping their logical size.
        QPixmap scaled = image.scaled(QSize(label->width(), label->height()) * ratio,
                                      Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        label->setPixmap(scaled);
    };
    render(brandLogo, brandLogoLabel);
    render(brandName, brandNameLabel);
}

// Runs on each content change, whether or not the popup is visible, and again just before it is
// shown.
void TrayMessagePreview::refresh()
{
    guarded(kLogTag, "tray preview refresh failed", [&] {
        if (!viewModel)
            return;
        // Must match the label width of 150 set in `layoutParts`; a larger value would let the
        // label cut the text off without an ellipsis.
        const int width = s(150);
        nameLabel->setText(
            nameLabel->fontMetrics().elidedText(viewModel->nameText(), Qt::ElideRight, width));
        const QString text = viewModel->contentText().isEmpty() ? QStringLiteral("[新消息]")
                                                                : viewModel->contentText();
        contentLabel->setText(contentLabel->fontMetrics().elidedText(text, Qt::ElideRight, width));
        badgeLabel->setText(QStringLiteral("1"));
        const QString url = viewModel->avatarUrlText();
        // The address is remembered before the outcome of the load is known. A failed load
        // therefore leaves the placeholder until the address changes or the avatar is marked
        // stale.
        if (url == requestedAvatarUrl && !avatarStale)
            return;
        requestedAvatarUrl = url;
        avatarStale = false;
        requestAvatar(url);
    });
}

void TrayMessagePreview::requestAvatar(const QString& url)
{
    // Raised for an empty address too, so that an earlier request still under way cannot replace
    // the placeholder. If request 5 is pending and a new address starts request 6, the answer to 5
    // is dropped. Until an answer is accepted, the earlier picture stays.
    const qint64 serial = ++avatarRequestSerial;
    if (url.trimmed().isEmpty()) {
        showPlaceholderAvatar();
        return;
    }
    ImageRequest request = ImageRequest::fromSource(url);
    request.targetSize = QSize(s(36), s(36));
    request.devicePixelRatio = DpiUtils::usableRatio(devicePixelRatioF());
    // The picture covers the whole square rather than fitting inside it; `circleCrop` then removes
    // what sticks out.
    request.aspectRatioMode = Qt::KeepAspectRatioByExpanding;
    request.cornerRadius = s(36) / 2.0;
    // The popup may be destroyed before the loader answers; the weak pointer is checked first,
    // before the serial is read.
    QPointer<TrayMessagePreview> self(this);
    loadPixmap(request, this, [self, serial](const QPixmap& pixmap, const ImageResult&) {
        if (!self || serial != self->avatarRequestSerial)
            return;
        if (pixmap.isNull())
            self->showPlaceholderAvatar();
        else
            self->showAvatar(pixmap);
    });
}

void TrayMessagePreview::showPlaceholderAvatar()
{
    const double ratio = DpiUtils::usableRatio(devicePixelRatioF());
    // Drawn in device pixels, at least one: 36 logical pixels at ratio 2 make a disc of 72.
    const int side = std::max(1, roundAway(s(36) * ratio));
    QPixmap placeholder(side, side);
    placeholder.fill(Qt::transparent);
    QPainter painter(&placeholder);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPlaceholder);
    painter.drawEllipse(QRectF(0, 0, side, side));
    painter.end();
    placeholder.setDevicePixelRatio(ratio);
    avatarLabel->setStyleSheet(QString());
    avatarLabel->setPixmap(placeholder);
}

void TrayMessagePreview::showAvatar(const QPixmap& pixmap)
{
    avatarLabel->setStyleSheet(QString());
    avatarLabel->setPixmap(circleCrop(pixmap));
}

// Compares the whole screen with its usable part and takes the side with the widest reserved
// strip. A 1920x1080 screen with 1920x1040 usable from the top reserves 40 at the bottom, hence
// `EdgeBottom`. Equal strips resolve in the order bottom, top, right, left.
int TrayMessagePreview::taskbarEdge(const QRect& icon, const QRect& screen, const QRect& available)
{
    if (!screen.isValid() || !available.isValid())
        return EdgeUnknown;
    const int top = available.top() - screen.top();
    const int bottom = screen.bottom() - available.bottom();
    const int left = available.left() - screen.left();
    const int right = screen.right() - available.right();
    const int largest = std::max({top, bottom, left, right});
    if (largest > 0) {
        if (bottom == largest)
            return EdgeBottom;
        if (top == largest)
            return EdgeTop;
        if (right == largest)
            return EdgeRight;
        return EdgeLeft;
    }
    // Nothing is reserved, as with a taskbar that hides itself, so the icon's nearest screen edge
    // decides. That needs a non-empty icon rectangle.
    if (icon.right() < icon.left() || icon.bottom() < icon.top())
        return EdgeUnknown;
    const QPoint c = icon.center();
    // QRect's `bottom` and `right` name the last pixel inside, hence the 1 added. An icon centred
    // at 1900,1060 on a 1920x1080 screen is 20 from both the right and the bottom; the bottom is
    // tested first and wins.
    const int toBottom = screen.bottom() - c.y() + 1;
    const int toRight = screen.right() - c.x() + 1;
    const int toTop = c.y() - screen.top();
    const int toLeft = c.x() - screen.left();
    const int nearest = std::min({toBottom, toRight, toTop, toLeft});
    if (toBottom == nearest)
        return EdgeBottom;
    if (toRight == nearest)
        return EdgeRight;
    if (toTop == nearest)
        return EdgeTop;
    return EdgeLeft;
}

// Centres the popup on the icon, on the side facing away from the taskbar, then shifts it into the
// usable area. With edge bottom, gap 10, a 240x110 popup, a 24x24 icon at 1800,1045 and 1920x1040
// usable, the wish is 1691,925 and the result 1680,925. An unknown edge is treated like the
// bottom.
QPoint TrayMessagePreview::placement(const QRect& icon, const QSize& size, int edge, int gap,
                                     const QRect& available)
{
    const int w = size.width();
    const int h = size.height();
    const QPoint c = icon.center();
    const auto above = [&] { return QPoint(c.x() - w / 2, icon.top() - h - gap); };
    const auto below = [&] { return QPoint(c.x() - w / 2, icon.bottom() + 1 + gap); };
    const auto rightOf = [&] { return QPoint(icon.right() + 1 + gap, c.y() - h / 2); };
    const auto leftOf = [&] { return QPoint(icon.left() - w - gap, c.y() - h / 2); };
    // The right and bottom limits are applied last, so a popup larger than the area overhangs at
    // the left or top.
    const auto clamp = [&](QPoint p) {
        p.setX(std::max(p.x(), available.left()));
        if (p.x() + w - 1 > available.right())
            p.setX(available.right() + 1 - w);
        p.setY(std::max(p.y(), available.top()));
        if (p.y() + h - 1 > available.bottom())
            p.setY(available.bottom() + 1 - h);
        return p;
    };
    const bool sideways = edge == EdgeLeft || edge == EdgeRight;
    QPoint preferred;
    QPoint opposite;
    switch (edge) {
    case EdgeTop:
        preferred = below();
        opposite = above();
        break;
    case EdgeLeft:
        preferred = rightOf();
        opposite = leftOf();
        break;
    case EdgeRight:
        preferred = leftOf();
        opposite = rightOf();
        break;
    default:
        preferred = above();
        opposite = below();
    }
    const QPoint clamped = clamp(preferred);
    // A shift along the taskbar is normal near a corner. A shift towards or away from the icon
    // means there is no room on that side and the popup could cover the icon, so the opposite side
    // is used.
    const bool crossed = sideways ? clamped.x() != preferred.x() : clamped.y() != preferred.y();
    return crossed ? clamp(opposite) : clamped;
}

void TrayMessagePreview::placeBeside(const QRect& icon)
{
    // Finds no screen when the icon's centre lies outside all of them; the popup's own screen and
    // then the primary one step in.
    QScreen* screen = QGuiApplication::screenAt(icon.center());
    if (!screen && windowHandle())
        screen = windowHandle()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // Must precede `size()` below, since a new scale changes the popup's fixed size.
    setScaleFor(screen);
    const QRect geometry = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
    edgeKind = taskbarEdge(icon, geometry, available);
    move(placement(icon, size(), edgeKind, s(10), available));
}

void TrayMessagePreview::showPreview()
{
    guarded(kLogTag, "tray preview show failed", [&] {
        if (!viewModel || isVisible())
            return;
        const QRect icon = viewModel->trayRect();
        // An empty icon rectangle gives nothing to place the popup beside, so the request is
        // dropped and the model is not told of any showing.
        if (icon.right() < icon.left() || icon.bottom() < icon.top())
            return;
        refresh();
        placeBeside(icon);
        setHoverHighlight(false);
        show();
        // The reported area reaches across the gap to the icon, so that a cursor travelling from
        // icon to popup does not count as having left. At scale 1 a popup covering rows 925 to
        // 1034 reports 915 to 1044, which touches an icon starting at 1045.
        QRect grown = frameGeometry();
        if (edgeKind == EdgeLeft || edgeKind == EdgeRight)
            grown.adjust(-s(10), 0, s(10), 0);
        else
            grown.adjust(0, -s(10), 0, s(10));
        viewModel->OnShown(grown);
    });
}

// Tells the model even if the popup was already hidden; `MarkHidden` emits nothing, so this cannot
// start another round of signals.
void TrayMessagePreview::hidePreview()
{
    guarded(kLogTag, "tray preview hide failed", [&] {
        setHoverHighlight(false);
        if (isVisible())
            hide();
        if (viewModel)
            viewModel->MarkHidden();
    });
}

void TrayMessagePreview::setHoverHighlight(bool hovered)
{
    guarded(kLogTag, "tray preview hover highlight failed",
            [&] { cardArea->setStyleSheet(TrayStyle::previewCard(hovered)); });
}

bool TrayMessagePreview::event(QEvent* event)
{
    // The layout is in logical pixels and stays valid; only the brand pictures and the avatar were
    // rendered for the old ratio. The event still goes on to the base class.
    if (event->type() == QEvent::DevicePixelRatioChange) {
        guarded(kLogTag, "tray preview dpr change failed", [&] {
            layoutBrand();
            avatarStale = true;
            refresh();
        });
    }
    return QWidget::event(event);
}

void TrayMessagePreview::paintEvent(QPaintEvent*)
{
    guarded(kLogTag, "tray preview paint failed", [&] {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kBackground);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), s(6), s(6));
        // The divider lies on the first row of the link area, which also starts at 80 units. At
        // scale 0.5 it is still one pixel thick, because 0.5 rounds up to 1.
        painter.fillRect(QRect(0, s(80), width(), s(1)), Palette::kTrayPreviewDivider);
    });
}

}
