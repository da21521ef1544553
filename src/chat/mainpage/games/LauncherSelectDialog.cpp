/*
 * Shows a centred card with one icon button per launcher and reports the user's choice through
 * signals. The card is built once in the constructor; setCandidates() then fills the slot list,
 * creates the buttons, starts the icon loads and picks the initial selection. Icons arrive from
 * the disk cache at once or from the loader later, and each arrival is checked against the current
 * slots before it is stored. Slot index, hover flag and loaded pictures are the shared state, from
 * which updateSlotIcon() derives what a button shows. Confirming emits the chosen launcher's id,
 * while the ways out without a choice emit cancelled().
 */
#include "chat/mainpage/games/LauncherSelectDialog.h"

#include "chat/mainpage/games/GamesStyle.h"
#include "core/log/Log.h"
#include "ui/glass/FrostedGlassAttacher.h"
#include "ui/glass/GlassPanel.h"
#include "ui/imagekit/LegacyImageDiskCache.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "LauncherSelectDialog";

constexpr QSize kCardSize{520, 350};
constexpr int kCardRadius = 20;
const QColor kCardFill = Palette::kLauncherCardFill;
constexpr int kShadowBlur = 10;
const QColor kShadowColour = Palette::kLauncherCardShadow;
// The sizes and positions here are design units that are scaled on use. The title starts at 162
// and may be 288 wide, so it ends at 450, clear of the close button, whose left edge is 482 - 24 =
// 458.
constexpr QPoint kTitlePosition{162, 20};
constexpr int kTitleHeight = 34;
constexpr int kTitleFontSize = 20;
constexpr int kTitleMostWidth = 288;
constexpr int kCloseSize = 24;
constexpr int kCloseRight = 482;
constexpr int kCloseTop = 25;
constexpr QRect kSlotRow{0, 80, 520, 110};
// Four slots with their gaps take 4 * 110 + 3 * 10 = 470 of the row's 520 units.
constexpr int kSlotSpacing = 10;
constexpr int kSlotSize = 110;
constexpr int kPlaceholderSize = 90;
constexpr QRect kDivider{74, 210, 371, 1};
constexpr QRect kHint{74, 220, 371, 34};
constexpr int kHintFontSize = 14;
constexpr QSize kButtonSize{160, 50};
constexpr int kButtonGap = 30;
constexpr int kButtonTop = 270;
constexpr int kButtonFontSize = 20;
constexpr int kConfirmLetterSpacing = 2;
const QColor kPlaceholderFill = Palette::kLauncherIconPlaceholder;

const QString kCloseIcon = QStringLiteral(":/Lumiaro/resources/icon_launcher_close.png");
const QString kDividerImage = QStringLiteral(":/Lumiaro/resources/icon_launcher_diver.png");

}

// The event filter on the parent lets the overlay follow the parent's size; the geometry set here
// covers the time until the first resize.
LauncherSelectDialog::LauncherSelectDialog(QWidget* parent)
    : OverlayDialog(parent)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setAttribute(Qt::WA_TranslucentBackground);
    buildUi();
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
}

// Creates the fixed parts of the card with the scale valid at construction; resizeEvent() later
// only centres the card again. The slot row stays empty and the confirm button disabled until
// setCandidates() runs.
void LauncherSelectDialog::buildUi()
{
    const DesignScale::Scaler px(this);
    GlassPanel::Style style;
    style.cornerRadius = kCardRadius;
    style.fillColor = kCardFill;
    style.borderWidth = 4;
    m_card = new GlassPanel(this, style);
    m_card->setFixedSize(px(kCardSize));
    auto* shadow = new QGraphicsDropShadowEffect(m_card);
    shadow->setBlurRadius(kShadowBlur * px.factor());
    shadow->setColor(kShadowColour);
    shadow->setOffset(0, 0);
    m_card->setGraphicsEffect(shadow);
    FrostedGlassAttacher::attach(this, m_card);

    m_title = new QLabel(QStringLiteral("选择游戏启动器"), m_card);
    // The title later contains a game's name, which plain text format keeps from being read as
    // markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->move(px(kTitlePosition.x()), px(kTitlePosition.y()));
    m_title->setFixedHeight(px(kTitleHeight));
    m_title->setFont(FontManager::font(FontManager::Medium, px(kTitleFontSize)));
    m_title->setStyleSheet(StyleSheet::label(Palette::kInk));
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    auto* close = new QPushButton(m_card);
    close->setFixedSize(px(kCloseSize), px(kCloseSize));
    close->move(px(kCloseRight) - close->width(), px(kCloseTop));
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(GamesStyle::launcherPlainButton());
    const QPixmap closeImage = uiutils::LegacyImageLoader::loadLocalCached(kCloseIcon);
    if (closeImage.isNull()) {
        writeLog(LogWarning, kLogTag, "关闭按钮切图加载失败: %s", qUtf8Printable(kCloseIcon));
    } else {
        const qreal ratio = devicePixelRatioF();
        // Scales to device pixels and then marks the picture with the ratio, so it stays sharp: a
        // 24 pixel button at ratio 1.5 gets a 36 pixel picture that is still laid out as 24.
        QPixmap scaled =
            closeImage.scaled(close->size() * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        close->setIcon(scaled);
        close->setIconSize(close->size());
    }
    connect(close, &QPushButton::clicked, this, [this] {
        emit cancelled();
        dismiss();
    });

    m_slotRow = new QWidget(m_card);
    m_slotRow->setStyleSheet(GamesStyle::launcherSlotRow());
    m_slotRow->setGeometry(px(kSlotRow.x()), px(kSlotRow.y()), px(kSlotRow.width()),
                           px(kSlotRow.height()));
    m_slotLayout = new QHBoxLayout(m_slotRow);
    m_slotLayout->setContentsMargins(0, 0, 0, 0);
    m_slotLayout->setSpacing(px(kSlotSpacing));

    auto* divider = new QLabel(m_card);
    // The lower bound of 1 keeps the line visible where a small scale would round its height to 0.
    divider->setGeometry(px(kDivider.x()), px(kDivider.y()), px(kDivider.width()),
                         std::max(1, px(kDivider.height())));
    divider->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QPixmap dividerImage = uiutils::LegacyImageLoader::loadLocalCached(kDividerImage);
    if (dividerImage.isNull()) {
        writeLog(LogWarning, kLogTag, "分割线切图加载失败: %s", qUtf8Printable(kDividerImage));
    } else {
        const qreal ratio = devicePixelRatioF();
        QPixmap scaled = dividerImage.scaled(divider->size() * ratio, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
        scaled.setDevicePixelRatio(ratio);
        divider->setPixmap(scaled);
    }

    auto* hint = new QLabel(QStringLiteral("没有以上启动器？请前往桌面自行启动游戏"), m_card);
    hint->setGeometry(px(kHint.x()), px(kHint.y()), px(kHint.width()), px(kHint.height()));
    hint->setFont(FontManager::font(FontManager::Regular, px(kHintFontSize)));
    hint->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
    hint->setAlignment(Qt::AlignCenter);

    const QFont buttonFont = FontManager::font(FontManager::Medium, px(kButtonFontSize));
    // Centres the pair of buttons: at scale 1 this is (520 - (2 * 160 + 30)) / 2 = 85, and the
    // confirm button then starts at 85 + 160 + 30 = 275.
    const int buttonsLeft = (m_card->width() - (2 * px(kButtonSize.width()) + px(kButtonGap))) / 2;
    m_cancel = new QPushButton(QStringLiteral("取消"), m_card);
    m_cancel->setGeometry(buttonsLeft, px(kButtonTop), px(kButtonSize.width()),
                          px(kButtonSize.height()));
    m_cancel->setCursor(Qt::PointingHandCursor);
    m_cancel->setFont(buttonFont);
    m_cancel->setStyleSheet(GamesStyle::launcherCancel());
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        emit cancelled();
        dismiss();
    });

    m_confirm = new QPushButton(QStringLiteral("确认"), m_card);
    // QRect::right() is the last column inside the rectangle, so 1 is added to reach the true edge
    // before the gap.
    m_confirm->setGeometry(m_cancel->geometry().right() + 1 + px(kButtonGap), px(kButtonTop),
                           px(kButtonSize.width()), px(kButtonSize.height()));
    m_confirm->setCursor(Qt::PointingHandCursor);
    QFont confirmFont = buttonFont;
    confirmFont.setLetterSpacing(QFont::AbsoluteSpacing, kConfirmLetterSpacing * px.factor());
    m_confirm->setFont(confirmFont);
    m_confirm->setStyleSheet(GamesStyle::launcherConfirm());
    m_confirm->setEnabled(false);
    connect(m_confirm, &QPushButton::clicked, this, &LauncherSelectDialog::confirm);
    centre(m_card);
}

// An empty name is replaced by a general wording. The text is shortened with an ellipsis when it
// is wider than the room left of the close button, so titleText() returns the shortened form.
void LauncherSelectDialog::setGameName(const QString& name)
{
    const DesignScale::Scaler px(this);
    const QString title =
        QStringLiteral("选择%1的游戏启动器").arg(name.isEmpty() ? QStringLiteral("该游戏") : name);
    m_title->setText(
        QFontMetrics(m_title->font()).elidedText(title, Qt::ElideRight, px(kTitleMostWidth)));
    // No layout manages the title, so its width has to be fitted to each new text.
    m_title->adjustSize();
    m_title->setFixedHeight(px(kTitleHeight));
}

QString LauncherSelectDialog::titleText() const
{
    return m_title->text();
}

QList<QPushButton*> LauncherSelectDialog::slotButtons() const
{
    QList<QPushButton*> buttons;
    for (const LauncherSlot& slot : m_slots)
        buttons.append(slot.button);
    return buttons;
}

// Replaces the whole set of launchers. The buttons must exist before the icons load, because a
// cached icon is drawn at once. An unknown or empty default id selects the first launcher, the
// first match wins among equal ids, and an empty list leaves -1 with the confirm button disabled.
void LauncherSelectDialog::setCandidates(const QList<game::GameLauncherEntry>& launchers,
                                         const QString& defaultLauncherId)
{
    m_slots.clear();
    // Reset before loading, so that an index from the previous list does not mark a new slot as
    // selected.
    m_selectedIndex = -1;
    for (const game::GameLauncherEntry& entry : launchers)
        m_slots.append({.entry = entry});
    rebuildSlotButtons();
    for (int index = 0; index < m_slots.size(); ++index)
        loadIcons(index);

    int chosen = m_slots.isEmpty() ? -1 : 0;
    for (int index = 0; index < m_slots.size() && !defaultLauncherId.isEmpty(); ++index) {
        if (m_slots[index].entry.id == defaultLauncherId) {
            chosen = index;
            break;
        }
    }
    m_selectedIndex = chosen;
    // The loads above drew the slots as unselected; this pass applies the selection.
    for (int index = 0; index < m_slots.size(); ++index)
        updateSlotIcon(index);
    m_confirm->setEnabled(m_selectedIndex >= 0);
    writeLog(LogInfo, kLogTag, "候选启动器 %d 个，默认选中 index=%d", int(m_slots.size()),
             m_selectedIndex);
}

// Recreates one button per entry of m_slots, between two stretches that keep the row centred.
void LauncherSelectDialog::rebuildSlotButtons()
{
    const DesignScale::Scaler px(this);
    // takeAt() hands over the layout item but not its widget, so both are released here. The
    // stretches are items without a widget. The buttons go through deleteLater(), which lets an
    // event they are still handling finish first.
    while (QLayoutItem* item = m_slotLayout->takeAt(0)) {
        if (QWidget* widget = item->widget())
            widget->deleteLater();
        delete item;
    }
    m_slotLayout->addStretch();
    for (int index = 0; index < m_slots.size(); ++index) {
        auto* button = new QPushButton(m_slotRow);
        button->setFixedSize(px(kSlotSize), px(kSlotSize));
        button->setIconSize(button->size());
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(GamesStyle::launcherPlainButton());
        button->installEventFilter(this);
        // The index is captured by value and matches the slot because each change of the list
        // rebuilds the buttons.
        connect(button, &QPushButton::clicked, this, [this, index] { setSelectedIndex(index); });
        m_slotLayout->addWidget(button);
        m_slots[index].button = button;
        m_slots[index].hovered = false;
    }
    m_slotLayout->addStretch();
}

// Selected falls back to the normal path, whereas Hover may be empty. onIconLoaded() uses the same
// mapping to recognise whether a result still belongs to its slot.
QString LauncherSelectDialog::urlOf(const LauncherSlot& slot, Target target)
{
    switch (target) {
    case Target::Normal:
        return slot.entry.iconPath;
    case Target::Selected:
        return slot.entry.iconPathSelected.isEmpty() ? slot.entry.iconPath
                                                     : slot.entry.iconPathSelected;
    case Target::Hover:
        return slot.entry.iconPathHover;
    }
    return {};
}

// Returns a reference into the slot, so that callers can store a loaded picture through it.
QPixmap& LauncherSelectDialog::pixmapOf(LauncherSlot& slot, Target target)
{
    switch (target) {
    case Target::Selected:
        return slot.selectedIcon;
    case Target::Hover:
        return slot.hoverIcon;
    case Target::Normal:
        break;
    }
    return slot.normalIcon;
}

// Draws the placeholder first, then requests up to three pictures. Variants that are missing or
// equal to the normal path are skipped, since updateSlotIcon() falls back to the normal icon. Only
// the normal icon's failure may turn the slot into text.
void LauncherSelectDialog::loadIcons(int index)
{
    updateSlotIcon(index);
    const game::GameLauncherEntry& entry = m_slots[index].entry;
    loadIconAsync(index, entry.iconPath, Target::Normal, true);
    const QString selected = urlOf(m_slots[index], Target::Selected);
    if (!selected.isEmpty() && selected != entry.iconPath)
        loadIconAsync(index, selected, Target::Selected, false);
    if (!entry.iconPathHover.isEmpty() && entry.iconPathHover != entry.iconPath)
        loadIconAsync(index, entry.iconPathHover, Target::Hover, false);
}

// A disk cache hit is stored and drawn before this returns; otherwise the loader's callback ends
// in onIconLoaded(). If the loader does not accept the request, the text fallback is applied here
// instead.
void LauncherSelectDialog::loadIconAsync(int index, const QString& url, Target target,
                                         bool textFallback)
{
    QPixmap cached;
    if (!url.isEmpty() && LegacyImageDiskCache::loadPixmap(url, &cached) && !cached.isNull()) {
        writeLog(LogInfo, kLogTag, "启动器图标磁盘缓存命中（跳过网络）: %s", qUtf8Printable(url));
        pixmapOf(m_slots[index], target) = cached;
        updateSlotIcon(index);
        return;
    }
    const QString normalUrl = m_slots[index].entry.iconPath;
    const bool requested = uiutils::LegacyImageLoader::loadWithResult(
        url, this,
        [this, index, url, normalUrl, target,
         textFallback](const uiutils::LegacyImageLoader::Result& result) {
            onIconLoaded(index, url, normalUrl, target, textFallback,
                         result.ok ? result.pixmap : QPixmap());
        });
    if (!requested && textFallback)
        showTextFallback(index);
}

// The list may have been replaced while the picture was loading. A result is dropped if its index
// no longer exists or the slot there has other paths: a picture for index 2 is ignored once the
// new list has two launchers.
void LauncherSelectDialog::onIconLoaded(int index, const QString& url, const QString& normalUrl,
                                        Target target, bool textFallback, const QPixmap& pixmap)
{
    if (index < 0 || index >= m_slots.size() || urlOf(m_slots[index], target) != url
        || m_slots[index].entry.iconPath != normalUrl)
        return;
    if (!pixmap.isNull()) {
        pixmapOf(m_slots[index], target) = pixmap;
        updateSlotIcon(index);
    } else if (textFallback) {
        showTextFallback(index);
    }
}

// Runs at most once per slot, guarded by textMode, and shows the id when there is no display name.
void LauncherSelectDialog::showTextFallback(int index)
{
    LauncherSlot& slot = m_slots[index];
    if (!slot.button || slot.textMode)
        return;
    slot.textMode = true;
    const QString text = slot.entry.displayName.isEmpty() ? slot.entry.id : slot.entry.displayName;
    slot.button->setText(text);
    slot.button->setFont(
        FontManager::font(FontManager::Regular, DesignScale::scaled(kHintFontSize, this)));
    slot.button->setStyleSheet(GamesStyle::launcherSlotName());
    // With textMode set, this removes the placeholder picture, which would otherwise stay beside
    // the text.
    updateSlotIcon(index);
    writeLog(LogWarning, kLogTag, "启动器图标加载失败，回退文字展示: %s", qUtf8Printable(text));
}

// Paints in device pixels and sets the ratio only after painting ends, so the coordinates are not
// scaled twice. The corner is a ninth of the side: 90 units at ratio 2 give 180 pixels with a
// radius of 20.
QPixmap LauncherSelectDialog::placeholderIcon(const QPushButton* button) const
{
    const qreal ratio = button->devicePixelRatioF();
    const int side = qRound(DesignScale::scaled(kPlaceholderSize, this) * ratio);
    if (side <= 0)
        return {};
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPlaceholderFill);
    painter.drawRoundedRect(QRectF(0, 0, side, side), side / 9.0, side / 9.0);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Chooses the picture from the slot's state. A selected slot ignores hovering and uses its
// selected icon, any other uses the hover icon while hovered, and both fall back to the normal
// one. Without a picture it shows the placeholder, or no icon in text mode.
void LauncherSelectDialog::updateSlotIcon(int index)
{
    LauncherSlot& slot = m_slots[index];
    if (!slot.button)
        return;
    QPixmap source;
    if (index == m_selectedIndex)
        source = slot.selectedIcon.isNull() ? slot.normalIcon : slot.selectedIcon;
    else
        source = slot.hovered && !slot.hoverIcon.isNull() ? slot.hoverIcon : slot.normalIcon;
    if (source.isNull()) {
        slot.button->setIcon(slot.textMode ? QIcon() : QIcon(placeholderIcon(slot.button)));
        return;
    }
    const qreal ratio = slot.button->devicePixelRatioF();
    const int side = qRound(DesignScale::scaled(kSlotSize, this) * ratio);
    // Fills the square and crops the overhang evenly: for a side of 110, a 300 x 200 picture
    // becomes 165 x 110 and loses 27 pixels on the left and 28 on the right.
    QPixmap scaled =
        source.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    if (scaled.size() != QSize(side, side))
        scaled = scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
    const int canvas = qRound(slot.button->width() * ratio);
    QPixmap icon(canvas, canvas);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawPixmap((canvas - side) / 2, (canvas - side) / 2, scaled);
    painter.end();
    icon.setDevicePixelRatio(ratio);
    slot.button->setIcon(icon);
}

// Accepts -1 for no selection and ignores other indexes out of range. Every slot is redrawn,
// because the old and the new selection both change.
void LauncherSelectDialog::setSelectedIndex(int index)
{
    if (index < -1 || index >= m_slots.size())
        return;
    m_selectedIndex = index;
    for (int each = 0; each < m_slots.size(); ++each)
        updateSlotIcon(each);
    m_confirm->setEnabled(m_selectedIndex >= 0);
}

// Does nothing without a selection or when the launcher has no id, and the dialog then stays open.
// The id is copied first, so it stays valid even if a receiver of the signal replaces the
// candidates.
void LauncherSelectDialog::confirm()
{
    if (m_selectedIndex < 0 || m_selectedIndex >= m_slots.size())
        return;
    const QString id = m_slots[m_selectedIndex].entry.id;
    if (id.isEmpty())
        return;
    emit launcherConfirmed(id);
    dismiss();
}

void LauncherSelectDialog::onOutsideClick()
{
    emit cancelled();
}

// Tracks hovering of the current slot buttons and the parent's size. Old buttons awaiting deletion
// match no slot, so their late events change nothing here. Events are passed on to the base class,
// so the buttons still work as usual.
bool LauncherSelectDialog::eventFilter(QObject* watched, QEvent* event)
{
    for (int index = 0; index < m_slots.size(); ++index) {
        if (m_slots[index].button != watched)
            continue;
        if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) {
            m_slots[index].hovered = event->type() == QEvent::Enter;
            updateSlotIcon(index);
        }
    }
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    return OverlayDialog::eventFilter(watched, event);
}

void LauncherSelectDialog::resizeEvent(QResizeEvent* event)
{
    // The card does not exist until buildUi() has run.
    if (m_card)
        centre(m_card);
    OverlayDialog::resizeEvent(event);
}

}
