/*
 * Lets the user pick an environment from a drop-down menu inside an overlay dialog and hands the
 * choice to a callback. The constructor builds the panel, then the menu, and then selects the
 * current environment, which needs the widgets of both. From there select keeps the button text,
 * the checked item, the hint and the confirm button in step with m_selectedIndex. While the menu
 * is open, an event filter on the whole application handles its keys and closes it on outside
 * presses. confirm closes the dialog before it runs the callback.
 */
#include "app/console/EnvironmentSelectDialog.h"

#include "app/console/ConsoleStyle.h"
#include "ui/style/DesignScale.h"
#include "ui/style/FontManager.h"
#include "ui/style/Palette.h"
#include "ui/style/StyleSheet.h"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include <utility>

namespace lumiaro {
namespace {

using Environment = EnvironmentManager::Environment;

// The order matters: menu items and both index members count by position in this array. The
// description also casts such an index straight to Environment, so each position has to equal the
// value of its enumerator.
constexpr Environment kEnvironments[] = {Environment::Production, Environment::Test,
                                         Environment::Gray};
constexpr int kEnvironmentCount = int(std::size(kEnvironments));

// The panel, in design pixels.
constexpr int kPanelWidth = 600;
constexpr int kPanelRadius = 20;
constexpr QMargins kPanelMargins{40, 34, 40, 33};
constexpr int kPanelShadowBlur = 20;
constexpr int kPanelShadowDrop = 4;
constexpr int kPanelShadowAlpha = 40;
constexpr int kTitleFontSize = 24;
constexpr int kTitleGap = 18;
constexpr int kDescriptionFontSize = 18;
constexpr int kDescriptionGap = 20;
constexpr int kTargetFontSize = 17;
constexpr int kTargetHeight = 48;
constexpr int kTargetRadius = 6;
constexpr int kTargetPadding = 14;
constexpr int kArrowGap = 14;
constexpr QSize kArrowSize{15, 14};
constexpr int kTargetGap = 10;
constexpr int kHintFontSize = 15;
constexpr int kHintGap = 26;
constexpr int kButtonGap = 30;
constexpr int kButtonFontSize = 20;
constexpr QSize kButtonSize{200, 54};

// The menu, in design pixels.
constexpr int kMenuShadowRoom = 14;
constexpr int kMenuDrop = 5;
constexpr int kMenuRadius = 6;
constexpr int kMenuPadding = 6;
constexpr int kItemSpacing = 2;
constexpr int kItemHeight = 38;
constexpr int kItemFontSize = 16;
constexpr int kItemRadius = 3;
constexpr int kItemPadding = 10;
constexpr int kMenuShadowBlur = 16;
constexpr int kMenuShadowDrop = 2;
constexpr int kMenuShadowAlpha = 24;

QLabel* textLabel(const QString& text, int style, int pixelSize, const QColor& ink, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // Plain text keeps a label from reading its content as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(FontManager::font(style, pixelSize));
    label->setStyleSheet(StyleSheet::label(ink));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

void dropShadow(QWidget* widget, double blur, const QColor& colour, double drop)
{
    // The shadow falls straight down, without a sideways offset. The widget takes ownership of the
    // effect and replaces any earlier one.
    auto* shadow = new QGraphicsDropShadowEffect(widget);
    shadow->setBlurRadius(blur);
    shadow->setColor(colour);
    shadow->setOffset(0, drop);
    widget->setGraphicsEffect(shadow);
}

bool contains(const QWidget* widget, QPoint global)
{
    // Compares in the widget's own coordinates, so it works for widgets at any depth and whichever
    // object received the event.
    return widget->rect().contains(widget->mapFromGlobal(global));
}

}

EnvironmentSelectDialog::EnvironmentSelectDialog(int current, QWidget* parent)
    : OverlayDialog(parent)
    , m_current(current >= 0 && current < kEnvironmentCount ? current : 0)
{
    buildPanel();
    buildMenu();
    select(m_current);
    // The panel is sized only after select has filled in the texts, and centred only once its size
    // is known.
    m_panel->adjustSize();
    centre(m_panel);
}

void EnvironmentSelectDialog::setConfirmCallback(Confirm confirm)
{
    m_confirm = std::move(confirm);
}

void EnvironmentSelectDialog::buildPanel()
{
    const DesignScale::Scaler px(this);
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("environmentSelectPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setFixedWidth(px(kPanelWidth));
    m_panel->setStyleSheet(ConsoleStyle::environmentPanel(px(kPanelRadius)));
    // Blur and offset are fractional values, so they are multiplied by the scale factor itself
    // instead of going through px.
    dropShadow(m_panel, kPanelShadowBlur * px.factor(),
               Palette::withAlpha(Palette::kBlack, kPanelShadowAlpha),
               kPanelShadowDrop * px.factor());

    QLabel* title = textLabel(QStringLiteral("切换环境"), FontManager::Medium, px(kTitleFontSize),
                              Palette::kInk, m_panel);
    QLabel* description =
        textLabel(QStringLiteral("当前环境：%1\n请选择目标环境，切换后将自动重启应用")
                      .arg(EnvironmentManager::displayName(Environment(m_current))),
                  FontManager::Regular, px(kDescriptionFontSize), Palette::kInk, m_panel);
    description->setWordWrap(true);
    m_hintLabel =
        textLabel({}, FontManager::Regular, px(kHintFontSize), Palette::kHintBrown, m_panel);
    // The hint comes and goes with the choice; its line stays, so that the panel never jumps.
    m_hintLabel->setMinimumHeight(m_hintLabel->fontMetrics().height());

    auto* column = new QVBoxLayout(m_panel);
    column->setContentsMargins(px(kPanelMargins.left()), px(kPanelMargins.top()),
                               px(kPanelMargins.right()), px(kPanelMargins.bottom()));
    column->setSpacing(0);
    column->addWidget(title);
    column->addSpacing(px(kTitleGap));
    column->addWidget(description);
    column->addSpacing(px(kDescriptionGap));
    column->addWidget(buildTargetButton());
    column->addSpacing(px(kTargetGap));
    column->addWidget(m_hintLabel);
    column->addSpacing(px(kHintGap));
    column->addLayout(buildButtonRow());
}

QPushButton* EnvironmentSelectDialog::buildTargetButton()
{
    const DesignScale::Scaler px(this);
    m_targetButton = new QPushButton(m_panel);
    m_targetButton->setAccessibleName(QStringLiteral("目标环境"));
    m_targetButton->setFont(FontManager::font(FontManager::Regular, px(kTargetFontSize)));
    m_targetButton->setFixedHeight(px(kTargetHeight));
    m_targetButton->setCursor(Qt::PointingHandCursor);
    m_targetButton->setStyleSheet(
        ConsoleStyle::environmentTarget(px(kTargetRadius), px(kTargetPadding)));

    // A layout inside the button places the arrow: the stretch pushes it to the right edge, with
    // the gap as its margin.
    auto* row = new QHBoxLayout(m_targetButton);
    row->setContentsMargins(0, 0, px(kArrowGap), 0);
    row->addStretch();
    auto* arrow = new QLabel(m_targetButton);
    arrow->setFixedSize(px(kArrowSize));
    // Clicks on the arrow pass through to the button beneath, so they open the menu too.
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    arrow->setStyleSheet(ConsoleStyle::environmentArrow());
    row->addWidget(arrow);

    connect(m_targetButton, &QPushButton::clicked, this, &EnvironmentSelectDialog::toggleMenu);
    return m_targetButton;
}

QLayout* EnvironmentSelectDialog::buildButtonRow()
{
    const DesignScale::Scaler px(this);
    const auto button = [&](const QString& text, const QString& style) {
        auto* made = new QPushButton(text, m_panel);
        made->setFont(FontManager::font(FontManager::Medium, px(kButtonFontSize)));
        made->setFixedSize(px(kButtonSize));
        made->setCursor(Qt::PointingHandCursor);
        made->setStyleSheet(style);
        return made;
    };
    m_cancelButton = button(QStringLiteral("取消"), ConsoleStyle::environmentCancel());
    m_confirmButton = button(QStringLiteral("确认"), ConsoleStyle::environmentConfirm());
    connect(m_cancelButton, &QPushButton::clicked, this, &EnvironmentSelectDialog::dismiss);
    connect(m_confirmButton, &QPushButton::clicked, this, &EnvironmentSelectDialog::confirm);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(px(kButtonGap));
    row->addStretch();
    row->addWidget(m_cancelButton);
    row->addWidget(m_confirmButton);
    row->addStretch();
    return row;
}

void EnvironmentSelectDialog::buildMenu()
{
    const DesignScale::Scaler px(this);
    // With three items at scale 1 this is 3 * 38 + 2 * 2 + 2 * 6 = 130. Each part is scaled by
    // itself, as the layout below does, so that both come to the same height.
    const int surfaceHeight = kEnvironmentCount * px(kItemHeight)
                              + (kEnvironmentCount - 1) * px(kItemSpacing) + 2 * px(kMenuPadding);
    // The container belongs to the dialog and not to the panel, so the menu can reach past the
    // panel's edge without being cut off.
    m_menuContainer = new QWidget(this);
    m_menuContainer->hide();
    // Room on every side for the shadow, which the container would otherwise clip: 130 + 2 * 14 =
    // 158 at scale 1.
    m_menuContainer->setFixedHeight(surfaceHeight + 2 * px(kMenuShadowRoom));

    m_menuSurface = new QWidget(m_menuContainer);
    m_menuSurface->setObjectName(QStringLiteral("environmentMenuSurface"));
    m_menuSurface->setAttribute(Qt::WA_StyledBackground);
    m_menuSurface->move(px(kMenuShadowRoom), px(kMenuShadowRoom));
    m_menuSurface->setFixedHeight(surfaceHeight);
    m_menuSurface->setStyleSheet(ConsoleStyle::environmentMenuSurface(px(kMenuRadius)));
    dropShadow(m_menuSurface, kMenuShadowBlur * px.factor(),
               Palette::withAlpha(Palette::kBlack, kMenuShadowAlpha),
               kMenuShadowDrop * px.factor());

    auto* column = new QVBoxLayout(m_menuSurface);
    column->setContentsMargins(px(kMenuPadding), px(kMenuPadding), px(kMenuPadding),
                               px(kMenuPadding));
    column->setSpacing(px(kItemSpacing));
    for (int index = 0; index < kEnvironmentCount; ++index) {
        const QString name = EnvironmentManager::displayName(kEnvironments[index]);
        auto* item = new QPushButton(name, m_menuSurface);
        item->setAccessibleName(name);
        item->setCheckable(true);
        item->setFont(FontManager::font(FontManager::Regular, px(kItemFontSize)));
        item->setFixedHeight(px(kItemHeight));
        item->setCursor(Qt::PointingHandCursor);
        item->setStyleSheet(ConsoleStyle::environmentMenuItem(px(kItemRadius), px(kItemPadding)));
        // The focus goes back to the target button, because the item that had it is now hidden.
        connect(item, &QPushButton::clicked, this, [this, index] {
            select(index);
            hideMenu();
            m_targetButton->setFocus();
        });
        column->addWidget(item);
        m_items.append(item);
    }
}

// Makes the item at `index` the choice and brings every dependent widget in line. The index must
// be valid, and the panel and the menu must both exist.
void EnvironmentSelectDialog::select(int index)
{
    m_selectedIndex = index;
    m_targetButton->setText(m_items[index]->text());
    // Clicking a checkable button flips it, so a click on the chosen item would uncheck it;
    // setting every item again restores exactly one check.
    for (int other = 0; other < m_items.size(); ++other)
        m_items[other]->setChecked(other == index);
    const bool here = index == m_current;
    // Choosing the environment already in use leaves nothing to confirm, so the button is disabled
    // and the hint says why.
    m_confirmButton->setEnabled(!here);
    m_hintLabel->setText(here ? QStringLiteral("当前已在所选环境") : QString());
}

void EnvironmentSelectDialog::toggleMenu()
{
    if (m_menuContainer->isVisible())
        hideMenu();
    else
        openMenu();
}

// Places the menu under the button and starts watching the application's events. Width and
// position are taken at each opening, since the button has its final geometry only after layout.
void EnvironmentSelectDialog::openMenu()
{
    const DesignScale::Scaler px(this);
    const int room = px(kMenuShadowRoom);
    m_menuSurface->setFixedWidth(m_targetButton->width());
    m_menuContainer->setFixedWidth(m_targetButton->width() + 2 * room);
    const QPoint underButton = m_targetButton->mapTo(this, QPoint(0, m_targetButton->height()));
    // Moves the container back by the shadow room, so that the visible surface lines up with the
    // button. At scale 1 the offset is -14 across and 5 - 14 = -9 down; the surface sits 14
    // further in, which puts it at the button's left edge and 5 below it.
    m_menuContainer->move(underButton + QPoint(-room, px(kMenuDrop) - room));
    m_menuContainer->show();
    m_menuContainer->raise();
    // Installed on the application because presses outside the menu go to other widgets. hideMenu
    // removes it again.
    qApp->installEventFilter(this);
    m_items[m_selectedIndex]->setFocus();
}

void EnvironmentSelectDialog::hideMenu()
{
    // Makes repeated calls harmless, also before the menu is built.
    if (!m_menuContainer || !m_menuContainer->isVisible())
        return;
    m_menuContainer->hide();
    qApp->removeEventFilter(this);
}

bool EnvironmentSelectDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Events the menu doesn't consume go on to the base class, as do all events while it is
    // closed.
    if (m_menuContainer && m_menuContainer->isVisible() && filterMenuEvent(watched, event))
        return true;
    return OverlayDialog::eventFilter(watched, event);
}

// Returns true to stop an event and false to let it go on to its receiver. It is called only while
// the menu is visible.
bool EnvironmentSelectDialog::filterMenuEvent(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const QPoint global = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        // A press inside the container, shadow room included, goes on to the items and leaves the
        // menu open.
        if (contains(m_menuContainer, global))
            return false;
        hideMenu();
        // The press that would reopen the menu only closes it. The window sees a press before the
        // widget under it does, so the target is found by where the press lies.
        return contains(m_targetButton, global);
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Consumed, so that Escape closes only the menu and the dialog doesn't react to the same
        // press.
        if (key == Qt::Key_Escape) {
            hideMenu();
            m_targetButton->setFocus();
            return true;
        }
        // Gives -1 when the focus is not on a menu item; the key then takes its normal course.
        const auto focused =
            m_items.indexOf(qobject_cast<QPushButton*>(QApplication::focusWidget()));
        if (focused < 0)
            return false;
        const int count = int(m_items.size());
        switch (key) {
        case Qt::Key_Up:
            // Adding the count first keeps the remainder from going negative: from item 0 of 3, (0
            // + 3 - 1) % 3 is 2, so Up wraps to the last item. Down wraps from 2 to 0 in the same
            // way.
            m_items[(focused + count - 1) % count]->setFocus();
            return true;
        case Qt::Key_Down:
            m_items[(focused + 1) % count]->setFocus();
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // A click runs the same path as the mouse: select, close the menu, return the focus.
            m_items[focused]->click();
            return true;
        default:
            return false;
        }
    }
    case QEvent::WindowDeactivate:
        // The filter sees every object of the application, so only the deactivation of this
        // dialog's own window closes the menu.
        if (watched == window())
            hideMenu();
        return false;
    default:
        return false;
    }
}

void EnvironmentSelectDialog::resizeEvent(QResizeEvent* event)
{
    OverlayDialog::resizeEvent(event);
    // The menu was placed for the old geometry, so it closes instead of being left away from its
    // button.
    hideMenu();
    // A resize can arrive before the panel has been built.
    if (m_panel)
        centre(m_panel);
}

void EnvironmentSelectDialog::closeEvent(QCloseEvent* event)
{
    // Must come before the base class: hideMenu does nothing once the menu is no longer visible,
    // and the application filter would then stay installed.
    hideMenu();
    OverlayDialog::closeEvent(event);
}

void EnvironmentSelectDialog::confirm()
{
    // Repeats the rule behind the disabled button, so that no other path to this slot can confirm
    // the current environment.
    if (m_selectedIndex == m_current)
        return;
    // The callback and the choice are moved into locals before dismiss, so nothing after it reads
    // the dialog's members, even if closing leads to its destruction. Emptying m_confirm also
    // means a second confirmation can't run the callback again.
    const Confirm callback = std::exchange(m_confirm, {});
    const Environment chosen = kEnvironments[m_selectedIndex];
    dismiss();
    // Without a callback the dialog simply closes.
    if (callback)
        callback(chosen);
}

}
