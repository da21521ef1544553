/*
 * Declares the object that the scene binds to: read-only properties with change signals on one
 * side, and invokable methods that mostly emit request signals on the other. Its owner drives the
 * rest through plain methods that refresh data, reset the state and pass on window activity. Most
 * properties read members kept here; debugToolsVisible asks the service, and the default pictures
 * come from a fixed table.
 */
#pragma once

#include "roomscene/RoomSceneService.h"

#include <QObject>
#include <QPointF>
#include <QString>

class QTimer;

namespace lumiaro::roomscene {

/// What the room scene sees as "vm": what it shows, and the user's actions as invokable methods.
/// Every action that leaves the scene becomes a request signal, which the page carries out; the
/// view model itself navigates, requests and reports nothing. GUI thread.
class RoomSceneViewModel : public QObject {
    Q_OBJECT
public:
    // exitScene moves from Room to Returning, and resetState moves back. The end of the exit delay
    // does not change the state, so a scene shown again without resetState would ignore exitScene.
    enum SceneState { Room = 0, Returning = 1 };
    Q_ENUM(SceneState)

    static constexpr int kExitDelayMs = 300;

private:
    // None of the properties has a WRITE function, so QML can read and bind but not assign. The
    // rights share one notify signal because they change together; the default pictures are
    // CONSTANT because their table is fixed at compile time.
    Q_PROPERTY(SceneState sceneState READ sceneState NOTIFY sceneStateChanged)
    Q_PROPERTY(bool debugToolsVisible READ debugToolsVisible NOTIFY debugToolsVisibleChanged)
    Q_PROPERTY(bool mailboxRedDot READ mailboxRedDot NOTIFY mailboxRedDotChanged)
    Q_PROPERTY(QString botBgImageUrl READ botBgImageUrl NOTIFY botBgImageUrlChanged)
    Q_PROPERTY(QString switchRoleIconPath READ switchRoleIconPath NOTIFY switchRoleIconPathChanged)
    Q_PROPERTY(QString chatIconPath READ chatIconPath NOTIFY chatIconPathChanged)
    Q_PROPERTY(QString catIconPath READ catIconPath NOTIFY catIconPathChanged)
    Q_PROPERTY(QString feedbackIconPath READ feedbackIconPath NOTIFY feedbackIconPathChanged)
    Q_PROPERTY(QString cardBadgeIconPath READ cardBadgeIconPath NOTIFY cardBadgeIconPathChanged)
    Q_PROPERTY(QString cardEntryIconPath READ cardEntryIconPath NOTIFY cardEntryIconPathChanged)
    Q_PROPERTY(QString cardBgIconPath READ cardBgIconPath NOTIFY cardBgIconPathChanged)
    Q_PROPERTY(QString defaultSwitchRoleIconPath READ defaultSwitchRoleIconPath CONSTANT)
    Q_PROPERTY(QString defaultChatIconPath READ defaultChatIconPath CONSTANT)
    Q_PROPERTY(QString defaultCatIconPath READ defaultCatIconPath CONSTANT)
    Q_PROPERTY(QString defaultFeedbackIconPath READ defaultFeedbackIconPath CONSTANT)
    Q_PROPERTY(QString defaultCardBadgeIconPath READ defaultCardBadgeIconPath CONSTANT)
    Q_PROPERTY(QString defaultCardEntryIconPath READ defaultCardEntryIconPath CONSTANT)
    Q_PROPERTY(QString defaultCardBgIconPath READ defaultCardBgIconPath CONSTANT)
    Q_PROPERTY(QString userName READ userName NOTIFY userRightsChanged)
    Q_PROPERTY(bool hasPrivilege READ hasPrivilege NOTIFY userRightsChanged)
    Q_PROPERTY(bool isVip READ isVip NOTIFY userRightsChanged)
    Q_PROPERTY(QString vipExpireText READ vipExpireText NOTIFY userRightsChanged)
    Q_PROPERTY(bool animationsActive READ animationsActive NOTIFY animationsActiveChanged)

public:
    explicit RoomSceneViewModel(QObject* parent = nullptr);

    SceneState sceneState() const { return m_sceneState; }
    /// An exit asked for is waiting for its delay.
    bool exitPending() const;
    /// The delay between the first exit asked for and the exit; `kExitDelayMs` unless set.
    void setExitDelayMs(int delayMs);
    bool debugToolsVisible() const;
    bool mailboxRedDot() const { return m_mailboxRedDot; }
    QString botBgImageUrl() const { return m_botBgImageUrl; }
    // The current picture paths are empty until refreshIconPaths or an upload fills them; the
    // default paths below can be read from the start.
    QString switchRoleIconPath() const { return m_iconPaths[RoomSceneService::SwitchRole]; }
    QString chatIconPath() const { return m_iconPaths[RoomSceneService::Chat]; }
    QString catIconPath() const { return m_iconPaths[RoomSceneService::Cat]; }
    QString feedbackIconPath() const { return m_iconPaths[RoomSceneService::Feedback]; }
    QString cardBadgeIconPath() const { return m_iconPaths[RoomSceneService::CardBadge]; }
    QString cardEntryIconPath() const { return m_iconPaths[RoomSceneService::CardEntry]; }
    QString cardBgIconPath() const { return m_iconPaths[RoomSceneService::CardBg]; }
    QString defaultSwitchRoleIconPath() const;
    QString defaultChatIconPath() const;
    QString defaultCatIconPath() const;
    QString defaultFeedbackIconPath() const;
    QString defaultCardBadgeIconPath() const;
    QString defaultCardEntryIconPath() const;
    QString defaultCardBgIconPath() const;
    QString userName() const { return m_userName; }
    bool hasPrivilege() const { return m_hasPrivilege; }
    bool isVip() const { return m_isVip; }
    QString vipExpireText() const { return m_vipExpireText; }
    bool animationsActive() const { return m_animationsActive; }

    /// The default picture of a button type; empty for another value.
    static QString defaultIconPath(int buttonType);

    // Still owned by the view model, so callers must not delete it or keep the pointer longer than
    // this object.
    RoomSceneService* service() const { return m_service; }

    // Starts the delay and returns at once; requestExit follows when the timer ends. Calls made
    // while Returning do nothing.
    Q_INVOKABLE void exitScene();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void switchRole();
    // Takes an int, not the enum, so any number can come in from QML; one outside 0 to 6 is
    // refused with a toast.
    Q_INVOKABLE void uploadButtonImage(int buttonType, const QString& localFilePath);
    Q_INVOKABLE void openFeedback();
    Q_INVOKABLE void openMailbox();
    Q_INVOKABLE void openPassport();
    Q_INVOKABLE void openMemberCenter();
    // The report methods only emit the matching signal, without counting or filtering, so two
    // calls for one button give two signals.
    Q_INVOKABLE void reportHoverButtonExpose(int buttonId);
    Q_INVOKABLE void reportHoverButtonClick(int buttonId);
    Q_INVOKABLE void reportSettingBtnClick();
    Q_INVOKABLE void reportFeedbackBtnClick();
    // The coordinates are handed on as a QPointF without conversion, so they stay in whatever
    // system the caller measured them in.
    Q_INVOKABLE void beginTitleBarDrag(double sceneX, double sceneY);
    Q_INVOKABLE void updateTitleBarDrag(double sceneX, double sceneY);
    Q_INVOKABLE void endTitleBarDrag();
    Q_INVOKABLE double debugParam(const QString& key, double defaultValue);
    Q_INVOKABLE void setDebugParam(const QString& key, double value);

    /// The character's background, from what `agents` knows of it.
    void refreshBackground(const QString& agentId, AgentInfoManager& agents);
    // The answer comes through setUserRights, possibly after this returns, and userRightsChanged
    // is emitted only if a value differs from what is held.
    void refreshUserRights();
    /// Every icon back to its default: an uploaded picture lasts for one visit.
    void refreshIconPaths();
    /// Back to the room; a pending exit is dropped.
    void resetState();
    /// The scene's endless animations pause while the window is inactive.
    void setWindowActive(bool active);
    // Writes through to the service, which holds the value, and then makes the scene read it
    // again.
    void setDebugToolsVisible(bool visible);
    void setMailboxRedDot(bool hasRedDot);

    // The service's announcements; plain methods, so that the scene cannot write what it shows.
    void setBotBgImageUrl(const QString& url);
    // Takes all four values in one call, so that one signal can stand for the whole set.
    void setUserRights(const QString& userName, bool hasPrivilege, bool isVip,
                       const QString& vipExpireText);
    void setButtonIconPath(lumiaro::roomscene::RoomSceneService::ButtonType type,
                           const QString& path);

signals:
    void sceneStateChanged();
    void botBgImageUrlChanged();
    void switchRoleIconPathChanged();
    void chatIconPathChanged();
    void catIconPathChanged();
    void feedbackIconPathChanged();
    void cardBadgeIconPathChanged();
    void cardEntryIconPathChanged();
    void cardBgIconPathChanged();
    // Emitted from the exit timer, not from exitScene itself; resetState before the timeout
    // prevents it.
    void requestExit();
    void debugToolsVisibleChanged();
    void mailboxRedDotChanged();
    void requestOpenSettings();
    void requestSwitchRole();
    // Carries text meant for the user: the refusal of an invalid button type, or the error the
    // service returned for an upload.
    void requestToast(QString message);
    void requestOpenFeedback();
    void requestOpenMailbox();
    void requestOpenPassport();
    void requestOpenMemberCenter();
    void hoverButtonExposeRequested(int buttonId);
    void hoverButtonClickRequested(int buttonId);
    void settingBtnClickRequested();
    void feedbackBtnClickRequested();
    // Notifies for userName, hasPrivilege, isVip and vipExpireText alike, so a change in one makes
    // bindings on all four evaluate again.
    void userRightsChanged();
    void animationsActiveChanged();
    void titleBarDragStarted(QPointF scenePos);
    void titleBarDragMoved(QPointF scenePos);
    void titleBarDragEnded();

private:
    // Needs a valid button type, as it indexes both the paths and the signal table without a
    // check. An equal path is ignored.
    void storeIconPath(int buttonType, const QString& path);

    SceneState m_sceneState = Room;
    QString m_botBgImageUrl;
    // One slot for each ButtonType value, in enum order; the getters above and the tables in the
    // source file rely on that order.
    QString m_iconPaths[RoomSceneService::kButtonTypeCount];
    // A child object created in the constructor and freed by QObject's parent handling, so it
    // needs no delete here.
    RoomSceneService* m_service;
    // Also a child of this object. It is used without null checks, so it must exist from
    // construction on.
    QTimer* m_exitTimer;
    // Starts true, so a first setWindowActive(true) emits nothing and only the first loss of
    // activity is signalled.
    bool m_animationsActive = true;
    bool m_mailboxRedDot = false;
    // The rights start empty and false, which the scene shows until the first announcement that
    // differs from them.
    QString m_userName;
    bool m_hasPrivilege = false;
    bool m_isVip = false;
    QString m_vipExpireText;
};

}
