#include "settings/dialog/SettingsDialog.h"

#include "core/log/Log.h"
#include "settings/dialog/SettingsBreadcrumbBar.h"
#include "settings/dialog/SettingsDialogStyle.h"
#include "settings/dialog/SettingsNavStack.h"
#include "settings/host/SettingsHost.h"
#include "settings/pages/SettingsBuddyPlayPage.h"
#include "settings/pages/SettingsCommonPage.h"
#include "settings/pages/SettingsShortcutPage.h"
#include "settings/widgets/DesignPx.h"
#include "ui/icons/HiDpiIcon.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lumiaro {

using settings::px;

namespace {

constexpr char kTag[] = "SettingsDialog";
constexpr double kWidthShare = 1000.0 / 1920.0;
constexpr double kHeightShare = 750.0 / 1080.0;
constexpr double kAspect = 4.0 / 3.0;
constexpr int kMinPanelWidth = 720;
constexpr int kMaxPanelWidth = 750;
constexpr int kMinPanelHeight = 540;
constexpr int kMaxPanelHeight = 563;
constexpr double kDesignPanelWidth = 1000.0;
constexpr double kSideWidth = 280;
constexpr double kHeaderHeight = 87;
constexpr double kHeaderTop = 33;
constexpr double kHeaderInset = 35;
constexpr double kCloseInset = 30;
constexpr double kTabColumnX = 22.92;
constexpr double kTabColumnY = 83.6;
constexpr double kTabWidth = 236.89;
constexpr double kTabHeight = 45.85;
constexpr double kBottomBand = 26;
const QString kCloseNormal = QStringLiteral(":/Lumiaro/resources/settings_close_normal.png");
const QString kCloseHover = QStringLiteral(":/Lumiaro/resources/settings_close_hover.png");
const QString kBackNormal = QStringLiteral(":/Lumiaro/resources/settings_back_normal.png");
const QString kBackHover = QStringLiteral(":/Lumiaro/resources/settings_back_hover.png");
const QString kBackDisabled = QStringLiteral(":/Lumiaro/resources/settings_back_disabled.png");

}

const QStringList& SettingsDialog::tabTitles()
{
    static const QStringList titles{QStringLiteral("通用设置"), QStringLiteral("陪玩设置"),
                                    QStringLiteral("快捷键设置")};
    return titles;
}

SettingsDialog::SettingsDialog(settings::SettingsHost& host, QWidget* parent, int tabIndex)
    : OverlayDialog(parent)
    , m_host(host)
{
    setAttribute(Qt::WA_StyledBackground, false);
    initUI();
    updateLayout();
    switchToTab(tabIndex);
}

void SettingsDialog::initUI()
{
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("settingsDialogPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);

    m_leftHeader = new QWidget(m_panel);
    m_leftHeader->setStyleSheet(StyleSheet::clear());
    m_backButton = new QPushButton(m_leftHeader);
    m_backButton->setCursor(Qt::PointingHandCursor);
    m_backButton->setEnabled(false);
    m_title = new QLabel(QStringLiteral("设置"), m_leftHeader);
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    m_tabColumn = new QWidget(m_panel);
    m_tabColumn->setStyleSheet(StyleSheet::clear());
    auto* tabs = new QVBoxLayout(m_tabColumn);
    tabs->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < tabTitles().size(); ++i) {
        auto* button = new QPushButton(tabTitles()[i], m_tabColumn);
        button->setCursor(Qt::PointingHandCursor);
        connect(button, &QPushButton::clicked, this, [this, i] { switchToTab(i); });
        tabs->addWidget(button);
        m_tabButtons.append(button);
        m_rootPages.append(nullptr);
        m_stacks.append(nullptr);
    }
    tabs->addStretch();

    m_verticalDivider = new QWidget(m_panel);
    m_verticalDivider->setStyleSheet(SettingsDialogStyle::divider());
    m_horizontalDivider = new QWidget(m_panel);
    m_horizontalDivider->setStyleSheet(SettingsDialogStyle::divider());

    m_rightHeader = new QWidget(m_panel);
    m_rightHeader->setStyleSheet(StyleSheet::clear());
    m_breadcrumb = new SettingsBreadcrumbBar(m_rightHeader);
    m_closeButton = new QPushButton(m_rightHeader);
    m_closeButton->setCursor(Qt::PointingHandCursor);

    m_pageArea = new QStackedWidget(m_panel);
    m_pageArea->setStyleSheet(StyleSheet::clear());

    connect(m_backButton, &QPushButton::clicked, this, [this] {
        if (SettingsNavStack* stack = currentStack())
            stack->popPage();
    });
    connect(m_closeButton, &QPushButton::clicked, this, &SettingsDialog::closeAndDelete);
    connect(m_breadcrumb, &SettingsBreadcrumbBar::levelClicked, this, [this](int index) {
        if (SettingsNavStack* stack = currentStack())
            stack->popToDepth(index + 1);
    });
}

SettingsNavStack* SettingsDialog::stackOf(int tab) const
{
    return tab >= 0 && tab < m_stacks.size() ? m_stacks[tab].data() : nullptr;
}

QWidget* SettingsDialog::rootPageOf(int tab) const
{
    return tab >= 0 && tab < m_rootPages.size() ? m_rootPages[tab].data() : nullptr;
}

void SettingsDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    updateLayout();
}

void SettingsDialog::updateLayout()
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return;
    int cw = int(std::lround(w * kWidthShare));
    int ch = int(std::lround(h * kHeightShare));
    if (double(cw) / ch > kAspect)
        cw = int(std::lround(ch * kAspect));
    else
        ch = int(std::lround(cw / kAspect));
    const int pw = std::clamp(cw, kMinPanelWidth, kMaxPanelWidth);
    const int ph = std::clamp(ch, kMinPanelHeight, kMaxPanelHeight);
    const double g = pw / kDesignPanelWidth;
    m_panelScale = g;
    m_panel->setFixedSize(pw, ph);
    m_panel->move((w - pw) / 2, (h - ph) / 2);
    m_panelRadius = px(20, g);
    m_panel->setStyleSheet(
        StyleSheet::card(Palette::kCream, m_panelRadius, "QWidget#settingsDialogPanel"));

    const auto r = [g](double x) { return px(x, g); };
    const int side = std::max(20, r(30));
    const int sideWidth = r(kSideWidth);
    const int headerHeight = r(kHeaderHeight);

    m_leftHeader->setGeometry(0, 0, sideWidth, headerHeight);
    m_title->setStyleSheet(SettingsDialogStyle::title(std::max(0, r(4.4))));
    m_title->setFont(FontManager::font(FontManager::Medium, std::max(10, r(20))));
    m_title->adjustSize();
    const int titleHeight = m_title->height();
    m_title->move(r(kHeaderInset) + side + r(10), r(kHeaderTop));
    m_backButton->setFixedSize(side, side);
    m_backButton->move(r(kHeaderInset), r(kHeaderTop) + (titleHeight - side) / 2);
    updateBackButton();

    const int columnHeight = ph - r(kBottomBand) - r(kTabColumnY);
    m_tabColumn->setGeometry(r(kTabColumnX), r(kTabColumnY), r(kTabWidth),
                             columnHeight < 1 ? 0 : columnHeight);
    m_tabColumn->layout()->setSpacing(r(10));
    for (int i = 0; i < m_tabButtons.size(); ++i) {
        m_tabButtons[i]->setFixedSize(r(kTabWidth), r(kTabHeight));
        updateTabButtonStyle(i, g);
    }

    m_verticalDivider->setGeometry(sideWidth, 0, 1, ph);
    m_horizontalDivider->setGeometry(sideWidth, headerHeight, pw - sideWidth, 1);
    m_rightHeader->setGeometry(sideWidth, 0, pw - sideWidth, headerHeight);
    m_breadcrumb->relayout(g);
    m_breadcrumb->move(r(kCloseInset), r(kHeaderTop));
    m_closeButton->setFixedSize(side, side);
    m_closeButton->move(pw - sideWidth - side - r(kCloseInset),
                        std::max(0, r(kHeaderTop) + titleHeight / 2 - side / 2));
    HiDpiIcon::Apply(m_closeButton, kCloseNormal, kCloseHover, side, side,
                     m_closeButton->devicePixelRatioF());
    m_pageArea->setGeometry(sideWidth, headerHeight, pw - sideWidth, ph - headerHeight);
}

void SettingsDialog::updateTabButtonStyle(int index, double g)
{
    QPushButton* button = m_tabButtons.value(index);
    if (!button)
        return;
    const bool current = index == m_currentTab;
    button->setStyleSheet(SettingsDialogStyle::tabButton(current, px(10, g, 2), px(16, g, 4)));
    QFont font =
        FontManager::font(current ? FontManager::Medium : FontManager::Regular, px(20, g, 10));
    if (px(1, g) > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, px(1, g));
    button->setFont(font);
}

void SettingsDialog::updateBackButton()
{
    const SettingsNavStack* stack = currentStack();
    const bool enabled = stack && stack->depth() > 1;
    m_backButton->setEnabled(enabled);
    const int side = m_backButton->width();
    HiDpiIcon::Apply(m_backButton, enabled ? kBackNormal : kBackDisabled,
                     enabled ? kBackHover : QString(), side, side,
                     m_backButton->devicePixelRatioF());
}

void SettingsDialog::switchToTab(int index)
{
    if (index == m_currentTab)
        return;
    if (index >= 0 && index < m_tabButtons.size() && m_tabButtons[index]->isHidden())
        return;
    const int previous = m_currentTab;
    m_currentTab = index;
    for (int i = 0; i < m_tabButtons.size(); ++i)
        updateTabButtonStyle(i, m_panelScale);
    if (SettingsNavStack* old = stackOf(previous))
        old->popToDepth(1);
    SettingsNavStack* stack = ensureNavStack(index);
    if (!stack)
        return;
    m_pageArea->setCurrentWidget(stack);
    m_breadcrumb->setPath(stack->titles());
    updateBackButton();
    updateLayout();
}

SettingsNavStack* SettingsDialog::ensureNavStack(int tab)
{
    if (tab < 0 || tab >= m_stacks.size())
        return nullptr;
    if (m_stacks[tab])
        return m_stacks[tab];
    QWidget* root = createTabPage(tab);
    if (!root)
        return nullptr;
    auto* stack = new SettingsNavStack;
    stack->setRoot(root, m_tabButtons[tab]->text());
    connect(stack, &SettingsNavStack::pathChanged, this, [this, stack](const QStringList& titles) {
        if (stack != currentStack())
            return;
        m_breadcrumb->setPath(titles);
        updateBackButton();
    });
    m_pageArea->addWidget(stack);
    m_rootPages[tab] = root;
    m_stacks[tab] = stack;
    return stack;
}

QWidget* SettingsDialog::createTabPage(int tab)
{
    switch (tab) {
    case General: {
        auto* page = new SettingsCommonPage(m_host);
        connect(page, &SettingsCommonPage::logoutConfirmed, this, [this, &host = m_host] {
            closeAndDelete();
            host.logout();
        });
        connect(page, &SettingsCommonPage::subPageRequested, this, &SettingsDialog::pushSubPage);
        return page;
    }
    case BuddyPlay: {
        auto* page = new SettingsBuddyPlayPage(m_host);
        connect(page, &SettingsBuddyPlayPage::subPageRequested, this, &SettingsDialog::pushSubPage);
        connect(page, &SettingsBuddyPlayPage::screenPermissionChanged, this,
                &SettingsDialog::screenPermissionChanged);
        return page;
    }
    case Shortcuts:
        return new SettingsShortcutPage(m_host);
    default:
        return new QWidget;
    }
}

void SettingsDialog::pushSubPage(QWidget* page, const QString& title)
{
    SettingsNavStack* stack = currentStack();
    if (!stack || !stack->pushPage(page, title)) {
        writeLog(LogWarning, kTag, "sub page refused: %s", qUtf8Printable(title));
        if (page)
            page->deleteLater();
    }
}

void SettingsDialog::mousePressEvent(QMouseEvent* event)
{
    if (m_panel->geometry().contains(event->pos())) {
        QWidget::mousePressEvent(event);
        return;
    }
    event->accept();
    closeAndDelete();
}

void SettingsDialog::closeAndDelete()
{
    dismiss();
}

}
