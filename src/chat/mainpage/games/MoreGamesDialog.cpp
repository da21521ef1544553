#include "chat/mainpage/games/MoreGamesDialog.h"

#include "chat/mainpage/games/GamesStyle.h"
#include "chat/mainpage/games/GradientTextLabel.h"
#include "core/log/Log.h"
#include "game/detect/GameListManager.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/imagekit/LegacyImageLoader.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"
#include "ui/text/ElideLabel.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>

namespace lumiaro {
namespace {

constexpr const char* kLogTag = "MoreGamesDialog";
constexpr QSize kPanelSize{800, 700};
constexpr int kCloseSize = 40;
constexpr int kCloseRight = 73;
constexpr int kCloseTop = 74;
constexpr int kGridWidth = 550;
constexpr int kGridTop = 142;
constexpr int kGridHeight = 415;
constexpr int kTitleTop = 78;
constexpr int kTitleHeight = 34;
constexpr int kTitleFontSize = 24;
constexpr double kTitleLetterSpacing = 2.4;
constexpr int kFooterBottom = 94;
constexpr int kFooterHeight = 22;
constexpr int kSmallFontSize = 16;
constexpr double kFooterLetterSpacing = 0.8;
constexpr int kColumns = 4;
constexpr QSize kCellSize{100, 125};
constexpr int kIconSize = 100;
constexpr int kNameHeight = 25;
constexpr int kRowGap = 23;
constexpr int kColumnSpan = 450;

const QString kBackground = QStringLiteral(":/Lumiaro/resources/more_games_dialog_bg.png");
const QString kClose = QStringLiteral(":/Lumiaro/resources/more_games_dialog_close.png");
const QString kCloseHover = QStringLiteral(":/Lumiaro/resources/more_games_dialog_close_hover.png");

}

MoreGamesDialog::MoreGamesDialog(game::GameListManager& games, QWidget* parent)
    : OverlayDialog(parent)
    , m_games(games)
{
    buildUi();
    relayout();
    rebuildItems();
    connect(&m_games, &game::GameListManager::gameListUpdated, this,
            &MoreGamesDialog::rebuildItems);
    writeLog(LogInfo, kLogTag, "更多游戏弹窗打开：%d 款游戏", int(m_items.size()));
}

void MoreGamesDialog::buildUi()
{
    setAttribute(Qt::WA_TranslucentBackground);
    m_panel = new QLabel(this);
    m_panelPixmap = uiutils::LegacyImageLoader::loadLocalCached(kBackground);
    if (m_panelPixmap.isNull()) {
        writeLog(LogWarning, kLogTag, "更多游戏弹窗背景图加载失败，退化为纯色面板: %s",
                 qUtf8Printable(kBackground));
        m_panel->setStyleSheet(GamesStyle::morePanelFallback());
    }
    m_closeBtn = new QPushButton(m_panel);
    m_closeBtn->setObjectName(QStringLiteral("moreGamesCloseBtn"));
    m_closeBtn->setCursor(Qt::PointingHandCursor);
    m_closeBtn->setFlat(true);
    connect(m_closeBtn, &QPushButton::clicked, this, [this] { dismiss(); });

    m_scrollArea = new QScrollArea(m_panel);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->viewport()->setStyleSheet(GamesStyle::moreViewport());
    m_scrollArea->setStyleSheet(GamesStyle::moreScrollArea());
    m_gridContainer = new QWidget;
    m_gridContainer->setStyleSheet(GamesStyle::moreGrid());
    m_scrollArea->setWidget(m_gridContainer);

    m_emptyLabel = new QLabel(QStringLiteral("暂无游戏"), m_panel);
    m_emptyLabel->setFont(
        FontManager::font(FontManager::Regular, DesignScale::scaled(kSmallFontSize, this)));
    m_emptyLabel->setStyleSheet(StyleSheet::label(Palette::kInkMuted));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_emptyLabel->hide();

    m_titleLabel =
        new GradientTextLabel(QStringLiteral("陪玩清单"), m_panel, Palette::kMoreGamesTitleTop,
                              Palette::kMoreGamesTitleBottom);
    m_titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_titleLabel->setStyleSheet(GamesStyle::moreTitle());
    m_titleLabel->setAlignment(Qt::AlignCenter);

    m_footerLabel = new QLabel(QStringLiteral("更多游戏正在努力支持中..."), m_panel);
    m_footerLabel->setAlignment(Qt::AlignCenter);
    m_footerLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_footerLabel->setStyleSheet(GamesStyle::moreFooter());
}

void MoreGamesDialog::relayout()
{
    const DesignScale::Scaler px(this);
    const int width = px(kPanelSize.width());
    const int height = px(kPanelSize.height());
    m_panel->setFixedSize(width, height);
    m_panel->move((this->width() - width) / 2, (this->height() - height) / 2);
    if (!m_panelPixmap.isNull())
        m_panel->setPixmap(
            HiDpiIcon::ScaleToLogical(m_panelPixmap, width, height, m_panel->devicePixelRatioF()));
    m_closeBtn->setFixedSize(px(kCloseSize), px(kCloseSize));
    m_closeBtn->move(width - px(kCloseRight) - px(kCloseSize), px(kCloseTop));
    HiDpiIcon::ApplyAutoSized(m_closeBtn, kClose, kCloseHover);
    m_closeBtn->raise();
    m_scrollArea->setGeometry((width - px(kGridWidth)) / 2, px(kGridTop), px(kGridWidth),
                              px(kGridHeight));
    m_emptyLabel->setGeometry(m_scrollArea->geometry());
    m_emptyLabel->setFont(FontManager::font(FontManager::Regular, px(kSmallFontSize)));
    m_titleLabel->setGeometry(0, px(kTitleTop), width, px(kTitleHeight));
    QFont title = FontManager::font(FontManager::SerifSemiBold, px(kTitleFontSize));
    title.setLetterSpacing(QFont::AbsoluteSpacing, kTitleLetterSpacing * px.factor());
    m_titleLabel->setFont(title);
    m_titleLabel->raise();
    m_footerLabel->setGeometry(0, height - px(kFooterBottom) - px(kFooterHeight), width,
                               px(kFooterHeight));
    QFont footer = FontManager::font(FontManager::Regular, px(kSmallFontSize));
    footer.setLetterSpacing(QFont::AbsoluteSpacing, kFooterLetterSpacing * px.factor());
    m_footerLabel->setFont(footer);
    m_footerLabel->raise();
    layoutItems();
}

void MoreGamesDialog::layoutItems()
{
    const DesignScale::Scaler px(this);
    const int pitch = px(kCellSize.height()) + px(kRowGap);
    const int rows = (int(m_items.size()) + kColumns - 1) / kColumns;
    m_gridContainer->setFixedWidth(px(kGridWidth));
    m_gridContainer->setFixedHeight(rows > 0 ? px(kCellSize.height()) + pitch * (rows - 1)
                                             : px(kGridHeight));
    const QFont nameFont = FontManager::font(FontManager::Bold, px(kSmallFontSize));
    for (int index = 0; index < m_items.size(); ++index) {
        QPushButton* item = m_items[index];
        item->setFixedSize(px(kCellSize));
        const int column = index % kColumns;
        item->move(px((column * kColumnSpan + 1) / 3), (index / kColumns) * pitch);
        item->findChild<QLabel*>(QStringLiteral("itemIcon"))
            ->setGeometry(0, 0, px(kIconSize), px(kIconSize));
        auto* name = item->findChild<QLabel*>(QStringLiteral("itemName"));
        name->setFont(nameFont);
        name->setGeometry(0, px(kIconSize), px(kIconSize), px(kNameHeight));
        applyItemIconState(item, item->underMouse());
    }
}

void MoreGamesDialog::rebuildItems()
{
    for (QPushButton* item : std::as_const(m_items)) {
        item->removeEventFilter(this);
        item->setParent(nullptr);
        item->deleteLater();
    }
    m_items.clear();
    const QList<game::GameCardData> games = m_games.getAllCardData();
    for (const game::GameCardData& card : games)
        m_items.append(
            createItem(card.gameId, card.displayName, card.iconPath, card.iconPathHover));
    m_emptyLabel->setVisible(games.isEmpty());
    m_emptyLabel->raise();
    layoutItems();
    writeLog(LogInfo, kLogTag, "更多游戏列表刷新：%d 款游戏", int(games.size()));
}

QPushButton* MoreGamesDialog::createItem(const QString& gameId, const QString& name,
                                         const QString& iconPath, const QString& iconPathHover)
{
    auto* item = new QPushButton(m_gridContainer);
    item->setObjectName(QStringLiteral("moreGameItem_%1").arg(m_items.size()));
    item->setCursor(Qt::PointingHandCursor);
    item->setStyleSheet(GamesStyle::moreItem());
    auto* icon = new QLabel(item);
    icon->setObjectName(QStringLiteral("itemIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(GamesStyle::moreItemIcon());
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* label = new ElideLabel(item);
    label->setObjectName(QStringLiteral("itemName"));
    label->setElideMode(Qt::ElideRight);
    label->setFullText(name);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
    label->setStyleSheet(StyleSheet::label(Palette::kBlack));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(item, &QPushButton::clicked, this, [this, gameId, name] {
        emit gameClicked(gameId, name);
        dismiss();
    });
    if (!iconPath.isEmpty()) {
        uiutils::LegacyImageLoader::loadPixmap(item, iconPath, [this, item](const QPixmap& pixmap) {
            if (pixmap.isNull())
                return;
            item->setProperty("normalIcon", pixmap);
            applyItemIconState(item, item->underMouse());
        });
    }
    if (!iconPathHover.isEmpty() && iconPathHover != iconPath) {
        uiutils::LegacyImageLoader::loadPixmap(item, iconPathHover, [item](const QPixmap& pixmap) {
            if (!pixmap.isNull())
                item->setProperty("hoverIcon", pixmap);
        });
    }
    item->installEventFilter(this);
    item->show();
    return item;
}

void MoreGamesDialog::applyItemIconState(QPushButton* item, bool hovered) const
{
    auto* icon = item->findChild<QLabel*>(QStringLiteral("itemIcon"));
    if (!icon)
        return;
    QPixmap picture = hovered ? item->property("hoverIcon").value<QPixmap>() : QPixmap();
    if (picture.isNull())
        picture = item->property("normalIcon").value<QPixmap>();
    if (!picture.isNull())
        icon->setPixmap(HiDpiIcon::ScaleToLogical(picture, icon->width(), icon->height(),
                                                  icon->devicePixelRatioF()));
}

bool MoreGamesDialog::eventFilter(QObject* watched, QEvent* event)
{
    auto* item = qobject_cast<QPushButton*>(watched);
    if (item && item->parent() == m_gridContainer
        && (event->type() == QEvent::Enter || event->type() == QEvent::Leave))
        applyItemIconState(item, event->type() == QEvent::Enter);
    return OverlayDialog::eventFilter(watched, event);
}

void MoreGamesDialog::resizeEvent(QResizeEvent* event)
{
    relayout();
    OverlayDialog::resizeEvent(event);
}

}
