/*
 * Builds a frameless floating menu from a list of actions and reports a press on a row to one
 * handler. setActions creates the rows and fixes the window's size; it must run before popupAt,
 * which uses that size to keep the menu on the screen and stores the message the menu stands for.
 * The rows are plain widgets tagged with dynamic properties, and eventFilter, refreshHover and
 * actions find them again by that tag. m_active outlives a rebuild, so active icons come back when
 * the rows are made anew.
 */
#include "chat/bubbles/MessageHoverMenu.h"

#include "chat/bubbles/BubbleStyle.h"
#include "chat/bubbles/MenuContentWidget.h"
#include "chat/model/ChatMessage.h"
#include "core/log/Log.h"
#include "ui/style/DesignScale.h"
#include "ui/style/Palette.h"

#include <QBoxLayout>
#include <QCursor>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QLabel>
#include <QModelIndex>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace lumiaro {
namespace {

constexpr const char* kTag = "MessageHoverMenu";
// Its presence marks a widget as a menu row and its value is the MenuAction as an int;
// eventFilter, refreshHover and actions() pass over widgets without it.
constexpr const char* kActionProperty = "_menuAction";
constexpr const char* kHoveredProperty = "hovered";

constexpr int kRowWidth = 134;
constexpr int kRowHeight = 32;
constexpr int kMargin = 6;
constexpr int kSpacing = 2;
constexpr int kShadowMargin = 12;
// Equals kRowWidth plus kMargin on both sides (134 + 2 * 6 = 146), so these three change together.
constexpr int kContentWidth = 146;
constexpr int kRadius = 6;
constexpr int kShadowOffset = 2;
constexpr int kShadowBlur = 8;
constexpr int kItemPadding = 8;
constexpr int kIconSide = 20;
constexpr int kLabelPixelSize = 18;
constexpr int kPointerOffset = 12;

qint64 elementIdOf(const QModelIndex& index)
{
    if (!index.isValid())
        return 0;
    if (const QVariant id = index.data(ElementMsgIdRole); id.isValid())
        return id.toLongLong();
    return chatMessageFromVariant(index.data(ChatMessageRole)).elementMsgId;
}

}

MessageHoverMenu::MessageHoverMenu(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName("hoverMenuContainer");
    m_content = new MenuContentWidget(this);
    m_content->setRadius(kRadius);
    m_content->setAttribute(Qt::WA_TranslucentBackground);
    m_shadow = new QGraphicsDropShadowEffect(m_content);
    m_shadow->setColor(Palette::withAlpha(Palette::kBlack, 38));
    m_shadow->setOffset(0, kShadowOffset);
    m_shadow->setBlurRadius(kShadowBlur);
    m_content->setGraphicsEffect(m_shadow);
    m_layout = new QVBoxLayout(m_content);
    registerSpecs();
}

void MessageHoverMenu::registerSpecs()
{
    const auto spec = [](const char* normal, const char* active, const QString& label) {
        return MenuActionSpec{QIcon(QString::fromLatin1(normal)),
                              QIcon(QString::fromLatin1(active)), label};
    };
    m_specs.insert(MenuAction::Like, spec(":/Lumiaro/resources/chat_like.png",
                                          ":/Lumiaro/resources/chat_like_active.png", "点赞"));
    m_specs.insert(MenuAction::Dislike,
                   spec(":/Lumiaro/resources/chat_dislike.png",
                        ":/Lumiaro/resources/chat_dislike_active.png", "点踩"));
    m_specs.insert(MenuAction::Copy, spec(":/Lumiaro/resources/chat_copy.png",
                                          ":/Lumiaro/resources/chat_copy.png", "复制"));
    m_specs.insert(MenuAction::SaveAs, spec(":/Lumiaro/resources/chat_save.png",
                                            ":/Lumiaro/resources/chat_save.png", "另存为"));
    m_specs.insert(MenuAction::Delete, spec(":/Lumiaro/resources/chat_delete.png",
                                            ":/Lumiaro/resources/chat_delete.png", "删除"));
}

double MessageHoverMenu::scale() const
{
    return DesignScale::scale(parentWidget() ? parentWidget()->window() : nullptr);
}

void MessageHoverMenu::setActionHandler(ActionHandler handler)
{
    m_handler = std::move(handler);
}

QList<MenuAction> MessageHoverMenu::actions() const
{
    QList<MenuAction> shown;
    for (int i = 0; i < m_layout->count(); ++i)
        if (QWidget* item = m_layout->itemAt(i)->widget())
            if (const QVariant action = item->property(kActionProperty); action.isValid())
                shown.append(MenuAction(action.toInt()));
    return shown;
}

void MessageHoverMenu::setActions(const QList<MenuAction>& actions)
{
    // takeAt hands over the layout item but not its widget, so both are disposed of here.
    // deleteLater matters because the handler runs inside a row's press event: if it calls
    // setActions, the pressed row must survive until that event is done. Detaching the row first
    // takes it out of m_content at once.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // These point at children of the rows just discarded and would dangle.
    m_buttons.clear();
    m_labels.clear();

    const DesignScale::Scaler px(scale());
    const QSize rowSize(px(kRowWidth), px(kRowHeight));
    const int margin = px(kMargin);
    const int spacing = px(kSpacing);
    const int shadowMargin = px(kShadowMargin);
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(spacing);

    int rows = 0;
    for (const MenuAction action : actions) {
        const auto spec = m_specs.constFind(action);
        if (spec == m_specs.cend()) {
            writeLog(LogWarning, kTag, "unknown MenuAction=%d, skip", int(action));
            continue;
        }
        QWidget* item = createItem(action, *spec, px.factor());
        item->setFixedSize(rowSize);
        m_layout->addWidget(item);
        ++rows;
    }
    // With px leaving the constants as they are, three rows give 3 * 32 + 2 * 2 + 2 * 6 = 112 in
    // height, and the window adds 12 on each side for the shadow: 170 x 136. With no rows std::max
    // keeps the spacing from going negative.
    const QSize content(px(kContentWidth),
                        rows * rowSize.height() + std::max(0, rows - 1) * spacing + 2 * margin);
    setFixedSize(content.width() + 2 * shadowMargin, content.height() + 2 * shadowMargin);
    m_content->setGeometry(QRect(QPoint(shadowMargin, shadowMargin), content));
    m_content->setRadius(px(kRadius));
    m_shadow->setOffset(0, px(kShadowOffset));
    m_shadow->setBlurRadius(px(kShadowBlur));
    refreshIcons();
}

QWidget* MessageHoverMenu::createItem(MenuAction action, const MenuActionSpec& spec, double factor)
{
    const DesignScale::Scaler px(factor);
    auto* item = new QWidget(this);
    item->setObjectName("hoverMenuItem");
    item->setCursor(Qt::PointingHandCursor);
    item->setMouseTracking(true);
    // A plain QWidget paints a style sheet background only with this attribute.
    item->setAttribute(Qt::WA_StyledBackground);
    item->setStyleSheet(BubbleStyle::hoverMenuItem());

    auto* row = new QHBoxLayout(item);
    row->setContentsMargins(px(kItemPadding), 0, px(kItemPadding), 0);
    row->setSpacing(px(kItemPadding));

    auto* icon = new QPushButton(item);
    const int side = px(kIconSide);
    icon->setIcon(spec.normal);
    icon->setIconSize(QSize(side, side));
    icon->setFixedSize(side, side);
    icon->setStyleSheet(BubbleStyle::hoverMenuIcon());
    // Icon and label let the mouse through, so the row receives the press and childAt in
    // refreshHover yields the row, not its child.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* label = new QLabel(spec.label, item);
    label->setStyleSheet(BubbleStyle::hoverMenuLabel());
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(label, 1, Qt::AlignVCenter);
    m_labels.append(label);

    item->installEventFilter(this);
    item->setProperty(kActionProperty, int(action));
    item->setProperty(kHoveredProperty, false);
    m_buttons.insert(action, icon);
    return item;
}

void MessageHoverMenu::setActiveActions(const QSet<MenuAction>& actions)
{
    m_active = actions;
    refreshIcons();
}

void MessageHoverMenu::refreshIcons()
{
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const auto spec = m_specs.constFind(it.key());
        if (spec == m_specs.cend())
            continue;
        it.value()->setIcon(m_active.contains(it.key()) ? spec->active : spec->normal);
    }
}

void MessageHoverMenu::popupAt(const QModelIndex& index, int kind, const QPoint& globalPos)
{
    // The cast also catches negative kinds: -1 becomes a huge unsigned value, so only 0 and 1 open
    // the menu.
    if (unsigned(kind) >= 2) {
        dismiss();
        return;
    }
    m_row = index.isValid() ? index.row() : -1;
    m_target = QPersistentModelIndex(index);
    m_elementMsgId = elementIdOf(index);

    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    int x = globalPos.x() - kPointerOffset;
    int y = globalPos.y() - kPointerOffset;
    // Right and bottom are corrected first, left and top last, so a menu larger than the screen
    // area keeps its top left corner visible. For a right edge of 1919, a width of 170 and a
    // pointer at 1900, x goes from 1888 to 1749.
    if (screen) {
        if (x + width() > available.right())
            x = available.right() - width();
        if (y + height() > available.bottom())
            y = available.bottom() - height();
        x = std::max(x, available.left());
        y = std::max(y, available.top());
    }
    move(x, y);

    // Label fonts are set at each opening rather than in createItem, so they follow the scale the
    // window has at that time.
    const double labelScale =
        DesignScale::scale(parentWidget() ? parentWidget()->window() : window());
    for (QLabel* label : std::as_const(m_labels)) {
        QFont font = label->font();
        font.setPixelSize(qRound(kLabelPixelSize * labelScale));
        label->setFont(font);
    }
    show();
    raise();
    // The pointer may already be over a row, and rows built while the menu was hidden are found by
    // childAt only after show().
    refreshHover();
}

void MessageHoverMenu::dismiss()
{
    if (isVisible()) {
        hide();
        close();
    }
    // Reset even when the menu was already hidden, so that row(), elementMsgId() and target() do
    // not name an old message after a dismiss.
    m_row = -1;
    m_elementMsgId = 0;
    m_target = QPersistentModelIndex();
}

// Derives the state from the cursor position instead of from the event type, so at most one row is
// hovered even if an Enter and a Leave arrive out of step.
void MessageHoverMenu::refreshHover()
{
    const QWidget* under = m_content->childAt(m_content->mapFromGlobal(QCursor::pos()));
    bool changed = false;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* item = m_layout->itemAt(i)->widget();
        if (!item || !item->property(kActionProperty).isValid())
            continue;
        const bool hovered = item == under;
        if (item->property(kHoveredProperty).toBool() == hovered)
            continue;
        item->setProperty(kHoveredProperty, hovered);
        // Qt does not evaluate a style sheet's property selectors again when a dynamic property
        // changes; unpolish and polish force it.
        item->style()->unpolish(item);
        item->style()->polish(item);
        changed = true;
    }
    if (changed)
        m_content->update();
}

bool MessageHoverMenu::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    const QVariant action = widget ? widget->property(kActionProperty) : QVariant();
    if (action.isValid()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // Logged before the handler runs, since the handler may dismiss the menu and so reset
            // m_row.
            writeLog(LogInfo, kTag, "clicked: action=%d, row=%d", action.toInt(), m_row);
            if (m_handler)
                m_handler(MenuAction(action.toInt()), m_elementMsgId);
            // The press ends here, with or without a handler; the other events are only observed
            // and go on to the row.
            return true;
        case QEvent::Enter:
        case QEvent::Leave:
        case QEvent::MouseMove:
            refreshHover();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumiaro
