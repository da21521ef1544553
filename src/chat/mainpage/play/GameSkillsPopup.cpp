/*
 * Shows a card over a host widget that offers to install a game plug-in, and decides whether that
 * offer is made at all. Show in GameSkillsLauncher filters by game id, resolves the plug-in
 * directory and stops when the plug-in there is current; otherwise it hands the directory to
 * showIn. showIn creates or reuses the popup, resets its state and lays it out, and a click on the
 * install label runs onInstallClicked. Geometry is set in relayout alone, from design pixels and
 * the m_hint flag, so a change to that flag or to the path must be followed by another relayout.
 */
#include "chat/mainpage/play/GameSkillsPopup.h"

#include "chat/mainpage/play/PlayStyle.h"
#include "core/log/Log.h"
#include "game/pbz/PbzModInstaller.h"
#include "ui/dialogs/OpenOverHost.h"
#include "ui/icons/ImagePixmapCache.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/toast/ToastWidget.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QRegularExpression>

#include <functional>

namespace lumiaro {

/// A label that runs one callable when the mouse is released over it.
class ClickableLabel : public QLabel {
public:
    explicit ClickableLabel(QWidget* parent)
        : QLabel(parent)
    {
        setCursor(Qt::PointingHandCursor);
    }
    // An empty callable leaves the label inert, since the release handler tests it before the
    // call.
    void setOnClick(std::function<void()> click) { m_click = std::move(click); }

protected:
    // Qt sends the release to the label that took the press even when the cursor has left it, so
    // the position is tested here: a user can drag off the label to cancel. The callable runs last
    // because it may dismiss the popup that holds this label.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (m_click && rect().contains(event->position().toPoint()))
            m_click();
    }

private:
    std::function<void()> m_click;
};

namespace {

constexpr const char* kLogTag = "GameSkillsPopup";
constexpr const char* kLauncherTag = "GameSkillsLauncher";
constexpr int kToastMs = 3000;
constexpr char kPathPrefix[] = "安装路径：";
constexpr char kInstallText[] = "一键安装";

/// The card's geometry in design pixels.
namespace layout {
// With the hint line shown, the card grows by this much and the screenshot, path and button move
// down by it, so a 600 high card becomes 645.
constexpr int kHintOffset = 45;
constexpr int kCardWidth = 780;
constexpr int kCardHeight = 600;
// The background picture reaches this far beyond the card on each side: 800 by 620 for a card of
// 780 by 600.
constexpr int kBackgroundMargin = 10;
constexpr int kTitleTop = 20;
constexpr int kTitleFont = 20;
constexpr int kSubtitleTop = 85;
constexpr int kTextFont = 18;
constexpr int kIconSide = 24;
constexpr int kIconGap = 4;
constexpr int kIconTop = 133;
constexpr int kHintTop = 132;
constexpr int kShotWidth = 640;
constexpr int kShotHeight = 310;
constexpr int kShotTop = 135;
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 50;
constexpr int kButtonBottom = 35;
constexpr int kButtonFont = 20;
constexpr int kPathWidth = 640;
constexpr int kPathTop = 465;
constexpr int kPathGap = 12;
constexpr int kCloseRight = 20;
constexpr int kCloseTop = 25;
}

const QString kBackground = QStringLiteral(":/Lumiaro/resources/game_skills_bg.png");
const QString kScreenshot = QStringLiteral(":/Lumiaro/resources/game_skills_item.png");

// Turns a logical size into device pixels, at least 1 by 1 so that a tiny layout never asks for an
// empty picture. 800 by 620 at a ratio of 1.5 gives 1200 by 930.
QSize physical(QSize logical, double ratio)
{
    return {std::max(1, DesignScale::roundAway(logical.width() * ratio)),
            std::max(1, DesignScale::roundAway(logical.height() * ratio))};
}

}

// Cuts the text after each slash or backslash and fills lines greedily with the pieces. If 10
// characters fit, "C:\Games\Mods" gives the pieces "C:\", "Games\" and "Mods"; the first two take
// 9, the third would make 13, so it starts a second line.
QString wrapPathAtSeparators(const QString& text, const QFontMetrics& metrics, int width)
{
    // A width of zero or less can't be fitted, so the text comes back as it is, just like text
    // that already fits.
    if (text.isEmpty() || width <= 0 || metrics.horizontalAdvance(text) <= width)
        return text;
    QStringList pieces;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\\') || text[i] == QLatin1Char('/')) {
            pieces << text.mid(start, i + 1 - start);
            start = i + 1;
        }
    }
    // The part after the last separator, usually the final folder name; a text that ends in a
    // separator has none.
    if (start < text.size())
        pieces << text.mid(start);
    QStringList lines;
    QString line;
    for (const QString& piece : pieces) {
        // The test for an empty line keeps an overlong first piece from pushing a blank line ahead
        // of itself.
        if (!line.isEmpty() && metrics.horizontalAdvance(line + piece) > width) {
            lines << line;
            line = piece;
        } else {
            line += piece;
        }
    }
    lines << line;
    return lines.join(QLatin1Char('\n'));
}

// The popup paints no background of its own; the picture behind the card is a label made in
// initUI.
GameSkillsPopup::GameSkillsPopup(QWidget* host)
    : OverlayDialog(host)
{
    setAttribute(Qt::WA_StyledBackground, false);
    setAttribute(Qt::WA_TranslucentBackground, true);
    initUI();
}

GameSkillsPopup::~GameSkillsPopup() = default;

// Defined here because the header only declares ClickableLabel, and the conversion to QLabel needs
// its full definition.
QLabel* GameSkillsPopup::installButton() const
{
    return m_installButton;
}

GameSkillsPopup* GameSkillsPopup::showIn(QWidget* host, const QString& installPath, bool hint)
{
    if (!host) {
        writeLog(LogWarning, kLogTag, "Show: host 为空，拒绝打开");
        return nullptr;
    }
    // Only a warning: the popup is still built and becomes visible together with its host.
    if (!host->isVisible())
        writeLog(LogWarning, kLogTag,
                 "Show: host 当前不可见（visible=false, %dx%d），弹窗将随宿主一起隐藏",
                 host->width(), host->height());
    auto* popup = openOver<GameSkillsPopup>(host, OpenOverRule::Any);
    if (!popup)
        popup = new GameSkillsPopup(host);
    popup->setGeometry(host->rect());
    // A reused popup may hold an earlier path and a finished install, so both are reset and the
    // button gets its first caption back.
    popup->m_installPath = installPath;
    popup->m_installed = false;
    popup->m_installButton->setText(QString::fromUtf8(kInstallText));
    // setGeometry sends no resize event when the rectangle is unchanged, so the new path would not
    // reach its label without this call.
    popup->relayout();
    // The hint changes the card's height and what lies below it, so a changed flag needs a layout
    // of its own.
    if (popup->m_hint != hint) {
        popup->m_hint = hint;
        popup->relayout();
    }
    popup->relayout();
    popup->show();
    popup->raise();
    writeLog(LogInfo, kLogTag,
             "陪玩技能弹窗展示: host=%dx%d, popup=%dx%d visible=%d, installPath=\"%s\", hint=%d",
             host->width(), host->height(), popup->width(), popup->height(),
             popup->isVisible() ? 1 : 0, qUtf8Printable(installPath), hint ? 1 : 0);
    return popup;
}

bool GameSkillsPopup::isOpenIn(QWidget* host)
{
    auto* popup = openOver<GameSkillsPopup>(host, OpenOverRule::Any);
    // isHidden rather than isVisible: a popup whose host is hidden for the moment still counts as
    // open.
    return popup && !popup->isHidden();
}

// Builds the parts with their texts and styles but no geometry or fonts; relayout supplies those.
// The background is a sibling of the card, while the other parts are the card's children and are
// placed in its coordinates.
void GameSkillsPopup::initUI()
{
    m_background = new QLabel(this);
    m_background->setStyleSheet(PlayStyle::skillsBackground());
    m_background->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_card = new QWidget(this);
    m_card->setAttribute(Qt::WA_StyledBackground, false);
    auto text = [this](const char* words, const QString& style, Qt::Alignment align) {
        auto* label = new QLabel(QString::fromUtf8(words), m_card);
        label->setStyleSheet(style);
        label->setAlignment(align);
        return label;
    };
    m_title = text("影之刃零陪玩技能", StyleSheet::label(Palette::kInk), Qt::AlignCenter);
    m_subtitle = text("安装该技能，在游戏中可以获得我们为您准备的实时视频攻略",
                      StyleSheet::label(Palette::kInk), Qt::AlignCenter);
    m_warningIcon = new QLabel(m_card);
    m_warningIcon->setObjectName(QStringLiteral("gameSkillsWarningIcon"));
    m_warningIcon->setStyleSheet(PlayStyle::skillsWarningIcon());
    m_warningIcon->hide();
    m_hintLine = text("请先退出游戏、安装技能插件，再启动游戏、进入陪玩",
                      StyleSheet::label(Palette::kPlaySkillsNote), Qt::AlignLeft | Qt::AlignTop);
    m_hintLine->hide();
    m_screenshot = new QLabel(m_card);
    m_screenshot->setStyleSheet(PlayStyle::skillsScreenshot());
    m_path = text(kPathPrefix, StyleSheet::label(Palette::kInk), Qt::AlignCenter);
    m_path->setWordWrap(true);

    m_installButton = new ClickableLabel(m_card);
    m_installButton->setObjectName(QStringLiteral("gameSkillsInstallBtn"));
    m_installButton->setText(QString::fromUtf8(kInstallText));
    m_installButton->setAlignment(Qt::AlignCenter);
    m_installButton->setStyleSheet(PlayStyle::skillsInstall());
    m_installButton->setOnClick([this] { onInstallClicked(); });

    m_closeButton = new ClickableLabel(m_card);
    m_closeButton->setObjectName(QStringLiteral("gameSkillsCloseBtn"));
    m_closeButton->setStyleSheet(PlayStyle::skillsClose());
    m_closeButton->setOnClick([this] {
        writeLog(LogInfo, kLogTag, "「关闭」按钮点击");
        dismiss();
    });
}

void GameSkillsPopup::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    relayout();
}

// Runs on every layout, so it returns early when the cached picture fits. The ratio is compared
// too: a move to a screen of another density needs new pixels even at the same logical size.
// `failure` is a printf format with one %s for the resource. After a failed load the label and
// cache keep what they had, and the next layout tries again.
void GameSkillsPopup::loadImage(QLabel* label, const QString& resource, QSize size, QPixmap& cache,
                                const char* failure)
{
    const double ratio = devicePixelRatioF() > 0 ? devicePixelRatioF() : 1.0;
    if (!cache.isNull() && cache.deviceIndependentSize().toSize() == size
        && std::abs(cache.devicePixelRatio() - ratio) < 0.01)
        return;
    QPixmap loaded =
        ImagePixmapCache::loadLocalScaledPhysical(resource, physical(size, ratio), ratio);
    if (loaded.isNull()) {
        writeLog(LogWarning, kLogTag, failure, qUtf8Printable(resource));
        return;
    }
    cache = loaded;
    label->setPixmap(loaded);
}

// Centres the card in the popup and places its parts. At a scale of 1 in a popup of 1280 by 800
// the card sits at 250, 100; with the hint it is 645 high and starts at 77.
void GameSkillsPopup::relayout()
{
    if (!m_card)
        return;
    using namespace layout;
    const DesignScale::Scaler R(this);
    const int h = m_hint ? R(kHintOffset) : 0;
    const int W = R(kCardWidth);
    const int H = R(kCardHeight) + h;
    m_card->setGeometry((width() - W) / 2, (height() - H) / 2, W, H);
    const QRect backdrop = m_card->geometry().adjusted(-R(kBackgroundMargin), -R(kBackgroundMargin),
                                                       R(kBackgroundMargin), R(kBackgroundMargin));
    m_background->setGeometry(backdrop);
    loadImage(m_background, kBackground, backdrop.size(), m_backgroundCache, "背景图加载失败: %s");
    // Card and background overlap as siblings, so the picture has to stay at the bottom of the
    // stack or it would cover the card.
    m_background->lower();

    auto place = [](QLabel* label, const QFont& font, int x, int y, int w) {
        label->setFont(font);
        label->setGeometry(x, y, w, std::max(1, QFontMetrics(font).height()));
    };
    place(m_title, FontManager::font(FontManager::Medium, R(kTitleFont)), 0, R(kTitleTop), W);
    place(m_subtitle, FontManager::font(FontManager::Regular, R(kTextFont)), 0, R(kSubtitleTop), W);

    m_warningIcon->setVisible(m_hint);
    m_hintLine->setVisible(m_hint);
    // Icon, gap and text are centred as one block, with 2 pixels to spare for the text. For a card
    // 780 wide and a text of 400 the icon starts at (780 - 400 - 24 - 4 - 2) / 2 = 175 and the
    // text at 203.
    if (m_hint) {
        const QFont hintFont = FontManager::font(FontManager::Medium, R(kTextFont));
        const int icon = R(kIconSide);
        const int gap = R(kIconGap);
        const int textWidth = QFontMetrics(hintFont).horizontalAdvance(m_hintLine->text());
        const int x0 = std::max(0, (W - textWidth - icon - gap - 2) / 2);
        m_warningIcon->setGeometry(x0, R(kIconTop), icon, icon);
        place(m_hintLine, hintFont, x0 + icon + gap, R(kHintTop), textWidth + 2);
    }

    const QSize shot(R(kShotWidth), R(kShotHeight));
    m_screenshot->setGeometry((W - shot.width()) / 2, h + R(kShotTop), shot.width(), shot.height());
    loadImage(m_screenshot, kScreenshot, shot, m_screenshotCache, "技能截图加载失败: %s");

    const QSize button(R(kButtonWidth), R(kButtonHeight));
    m_installButton->setFont(FontManager::font(FontManager::Medium, R(kButtonFont)));
    // Measured from the card's lower edge, so the button follows the extra height of the hint by
    // itself: 515 without it, 560 with it, at a scale of 1.
    m_installButton->setGeometry((W - button.width()) / 2, H - R(kButtonBottom) - button.height(),
                                 button.width(), button.height());

    const QFont pathFont = FontManager::font(FontManager::Regular, R(kTextFont));
    const int pathWidth = std::min(R(kPathWidth), W);
    m_path->setFont(pathFont);
    m_path->setText(QString::fromUtf8(kPathPrefix)
                    + wrapPathAtSeparators(m_installPath, QFontMetrics(pathFont), pathWidth));
    // If the label reports no usable height, it is estimated from the line breaks in the text.
    int pathHeight = m_path->heightForWidth(pathWidth);
    if (pathHeight < 1)
        pathHeight = QFontMetrics(pathFont).lineSpacing() * (m_path->text().count('\n') + 1);
    // The path starts at its design position unless it is too tall to end above the button; then
    // it moves up. At a scale of 1 without the hint the limit is 515 - 12 - height, so a height of
    // 60 starts at 443 instead of 465.
    const int pathTop = std::min(R(kPathTop) + h, m_installButton->y() - R(kPathGap) - pathHeight);
    m_path->setGeometry((W - pathWidth) / 2, pathTop, pathWidth, pathHeight);

    const int close = R(kIconSide);
    m_closeButton->setGeometry(W - R(kCloseRight) - close, R(kCloseTop), close, close);
}

// Installs at most once per showing: m_installed blocks further clicks until showIn clears it.
// After a failure the flag stays false, so the user can click again, and the installer's own
// reason goes to the log and the toast.
void GameSkillsPopup::onInstallClicked()
{
    if (m_installed)
        return;
    writeLog(LogInfo, kLogTag, "「一键安装」点击: installPath=\"%s\"",
             qUtf8Printable(m_installPath));
    QString error;
    if (GameSkillsLauncher::installPlugin(m_installPath, &error)) {
        m_installed = true;
        m_installButton->setText(QStringLiteral("已安装"));
        // The text depends on m_hint: with the hint the game may already be running, so the user
        // is told to restart it.
        ToastWidget::show(window(),
                          m_hint ? QStringLiteral("技能插件已安装，重启游戏后生效")
                                 : QStringLiteral("技能插件已安装，进入游戏自动生效"),
                          kToastMs, false);
        return;
    }
    writeLog(LogError, kLogTag, "技能插件安装失败: installPath=\"%s\" reason=\"%s\"",
             qUtf8Printable(m_installPath), qUtf8Printable(error));
    ToastWidget::show(window(), error, kToastMs, false);
}

namespace GameSkillsLauncher {

GameSkillsPopup* Show(QWidget* host, const QString& gameId, bool activeLaunch)
{
    if (!host) {
        writeLog(LogWarning, kLauncherTag, "Show: host 为空，拒绝打开");
        return nullptr;
    }
    bool isNumber = false;
    // toInt gives 0 for text that isn't a number, so the flag is tested as well as the value.
    // Blanks around the id are ignored.
    if (gameId.trimmed().toInt(&isNumber) != kPbzGameId || !isNumber) {
        writeLog(LogInfo, kLauncherTag, "跳过展示: 当前 game_id=\"%s\"，本弹窗仅匹配 %d",
                 qUtf8Printable(gameId), kPbzGameId);
        return nullptr;
    }
    QElapsedTimer clock;
    clock.start();
    const PbzInstallTarget target = resolvePbzInstallTarget();
    writeLog(LogInfo, kLauncherTag,
             "安装目标解析完成: 插件目录=\"%s\"，游戏根目录=\"%s\"，耗时 %lld ms",
             qUtf8Printable(target.pluginDir), qUtf8Printable(target.gameRoot),
             static_cast<long long>(clock.elapsed()));
    // An unknown directory does not stop the offer; the card then shows the path prefix alone. The
    // check for a current plug-in is made only when there is a directory to look in.
    if (target.pluginDir.isEmpty()) {
        writeLog(LogWarning, kLauncherTag, "未探测到 game_id=%d 的安装目录，弹窗仅展示前缀文案",
                 kPbzGameId);
    } else if (isPbzPluginCurrent(target.pluginDir)) {
        writeLog(LogInfo, kLauncherTag, "PBZ 插件与内置版本一致，跳过技能弹窗: \"%s\"",
                 qUtf8Printable(target.pluginDir));
        return nullptr;
    }
    // When the user is just starting the game from the chat page, the advice to quit it first
    // doesn't apply, so the hint is left out.
    const bool hint = !activeLaunch;
    writeLog(LogInfo, kLauncherTag, "展示技能弹窗: game_id=\"%s\"，source=%s，提示行=%d",
             qUtf8Printable(gameId), activeLaunch ? "active-launch" : "passive", hint ? 1 : 0);
    return GameSkillsPopup::showIn(host, target.pluginDir, hint);
}

}

}
