#pragma once

#include "chat/bubbles/MenuAction.h"

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QPersistentModelIndex>
#include <QSet>
#include <QWidget>

#include <functional>

class QGraphicsDropShadowEffect;
class QLabel;
class QModelIndex;
class QPushButton;
class QVBoxLayout;

namespace lumiaro {

class MenuContentWidget;

/// The small floating menu of a chat message (and of the picture preview): a white rounded panel
/// with one row per action. A press on a row reports the action and the message's element id to
/// the handler: an id, unlike a row number, still names the same message when rows have come or
/// gone since the menu opened. The menu itself neither acts nor hides; its owner decides both.
class MessageHoverMenu : public QWidget {
    Q_OBJECT
public:
    using ActionHandler = std::function<void(MenuAction action, qint64 elementMsgId)>;

    explicit MessageHoverMenu(QWidget* parent = nullptr);

    void setActionHandler(ActionHandler handler);
    /// Rebuilds the rows in this order; actions the menu does not know are skipped.
    void setActions(const QList<MenuAction>& actions);
    /// These actions show their active icon, the others their normal one.
    void setActiveActions(const QSet<MenuAction>& actions);
    /// Shows the menu at the pointer for the row of `index`, kept on the screen; a `kind` of 2 or
    /// more (the sender of a notice) hides it instead.
    void popupAt(const QModelIndex& index, int kind, const QPoint& globalPos);
    void dismiss();

    /// The row of the message the menu was opened for; -1 none.
    int row() const { return m_row; }
    /// The element id of that message; 0 none.
    qint64 elementMsgId() const { return m_elementMsgId; }
    /// That message's row as it is now: follows inserts and is invalid once the row is gone.
    QPersistentModelIndex target() const { return m_target; }
    QList<MenuAction> actions() const;
    QSet<MenuAction> activeActions() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MenuActionSpec {
        QIcon normal;
        QIcon active;
        QString label;
    };

    void registerSpecs();
    QWidget* createItem(MenuAction action, const MenuActionSpec& spec, double scale);
    void refreshIcons();
    void refreshHover();
    double scale() const;

    QVBoxLayout* m_layout = nullptr;
    MenuContentWidget* m_content = nullptr;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
    QMap<MenuAction, MenuActionSpec> m_specs;
    QHash<MenuAction, QPushButton*> m_buttons;
    QSet<MenuAction> m_active;
    QList<QLabel*> m_labels;
    ActionHandler m_handler;
    int m_row = -1;
    qint64 m_elementMsgId = 0;
    QPersistentModelIndex m_target;
};

} // namespace lumiaro
