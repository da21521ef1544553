#pragma once

#include "chat/bubbles/MenuAction.h"
#include "chat/model/ChatMessage.h"

#include <QList>
#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>

#include <functional>

class AgentInfoManager;
class QAbstractItemModel;
class QListView;
class QWidget;

namespace lumiaro {
class BubbleDelegate;
class MessageHoverMenu;
}

namespace lumiaro::chatpage {

/// The chat room as the message actions see it. Rows are rows of the message model, resolved at
/// the moment of the call.
class MessageActionTarget {
public:
    virtual ~MessageActionTarget() = default;
    virtual QString agentId() const = 0;
    virtual QString chatRoomId() const = 0;
    /// Sets the new rating at once and sends it; false when the message cannot be rated.
    virtual bool toggleFeedback(qint64 elementMsgId, MenuAction action) = 0;
    virtual void submitFeedbackDetail(qint64 elementMsgId, const QStringList& reasons,
                                      const QString& comment) = 0;
    /// Exactly one of the callbacks runs once the server has answered.
    virtual void deleteMessageAtRow(int row, std::function<void()> onSuccess,
                                    std::function<void(int code, QString message)> onFailure) = 0;
};

/// Opens the dialog of a dislike's reasons over `parent`; `submit` gets the reasons and comment.
using FeedbackDialogOpener = std::function<void(
    QWidget* parent, std::function<void(QStringList reasons, QString comment)> submit)>;

/// The actions offered for one message, and those shown active.
struct MenuChoice {
    QList<MenuAction> actions;
    QSet<MenuAction> active;
};
MenuChoice menuChoiceFor(const ChatMessage& message);

/// The message menu of the chat list: opens it over a bubble, dismisses it when the user looks
/// elsewhere, and carries out like, dislike, copy, save and delete. A message is remembered by
/// its element id (and its row as it moves, for what the server has not numbered yet), so a
/// dialog that stays open while rows come and go still acts on the message it was opened for.
class MessageMenuController : public QObject {
    Q_OBJECT

public:
    static constexpr int kOutsideClickGraceMs = 400;
    static constexpr int kDislikeMenuCloseMs = 200;
    static constexpr int kDislikeDialogMs = 450;
    static constexpr int kInactiveCheckMs = 50;

    /// How long the menu waits before it reacts; a test shortens them.
    struct Timings {
        int outsideClickGraceMs = kOutsideClickGraceMs;
        int dislikeMenuCloseMs = kDislikeMenuCloseMs;
        int dislikeDialogMs = kDislikeDialogMs;
    };

    /// `agents` name the character in its events and outlive the controller.
    MessageMenuController(QWidget* page, QListView* view, BubbleDelegate* delegate,
                          QAbstractItemModel* messages, MessageActionTarget* target,
                          AgentInfoManager& agents);
    ~MessageMenuController() override;

    MessageHoverMenu* menu() const { return m_menu; }
    void setFeedbackDialogOpener(FeedbackDialogOpener opener)
    {
        m_openFeedbackDialog = std::move(opener);
    }
    void setTimings(Timings timings) { m_timings = timings; }

    /// `pos` in the viewport; true when the menu opened.
    bool showAt(QPoint pos);
    void dismiss();
    /// Carries out a chosen action for the message the menu is open for.
    void handleAction(MenuAction action, qint64 elementMsgId);
    /// A rating changed somewhere; the open menu shows it.
    void onRatingChanged(int rating);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MessageRef {
        qint64 elementMsgId = 0;
        QPersistentModelIndex index; ///< of the message model
    };

    int rowOf(const MessageRef& ref) const;
    std::optional<ChatMessage> messageOf(const MessageRef& ref) const;
    MessageRef currentRef(qint64 elementMsgId) const;
    QRect bubbleRectFor(const QModelIndex& viewIndex) const;

    void toggleFeedback(MenuAction action, const MessageRef& ref);
    void copyMessage(const MessageRef& ref);
    void saveMessageImage(const MessageRef& ref);
    void confirmDelete(const MessageRef& ref);
    void openFeedbackDialog(const MessageRef& ref);
    void closeMenu();
    void releaseOutsideClickFilter();
    void reportPictureClick(int element) const;
    void reportFeedbackClick(MenuAction action, int ratingBefore) const;
    QString botName() const;

    QPointer<QWidget> m_page;
    QPointer<QListView> m_view;
    QPointer<BubbleDelegate> m_delegate;
    QPointer<QAbstractItemModel> m_messages;
    MessageActionTarget* m_target;
    AgentInfoManager& m_agents;
    MessageHoverMenu* m_menu;
    FeedbackDialogOpener m_openFeedbackDialog;
    Timings m_timings;
    bool m_outsideClickFilter = false;
    qint64 m_shownAtMs = 0;
};

}
