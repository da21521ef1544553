#pragma once

#include "float/tray/TrayPushContent.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QTimer>

#include <functional>

class AgentInfoManager;

namespace lumiaro {

/// Polls the cursor while a preview session runs and tells when it is over the tray icon or over
/// the open preview; leaving both counts only after 150 ms, so the gap between them can be crossed.
class TrayHoverDetector : public QObject {
    Q_OBJECT

public:
    static constexpr int kPollMs = 100;
    static constexpr int kLeaveMs = 150;

    explicit TrayHoverDetector(QObject* parent);
    ~TrayHoverDetector() override;

    QTimer pollTimer;
    QTimer leaveTimer;
    std::function<QRect()> iconRectProvider;
    std::function<QRect()> previewRectProvider;
    std::function<QPoint()> cursorProvider;
    bool hovering = false;

signals:
    void HoverEntered();
    void HoverLeft();

public slots:
    void OnPoll();
    void OnLeaveTimeout();
};

/// The logic of the preview of a new message beside the flashing tray icon: its content, the
/// unread count and the state of one flashing period (a session). GUI thread.
class TrayPreviewViewModel : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kResumeAfterCloseMs = 1000;

    TrayPreviewViewModel();

    /// Who names the current character and its avatar when a push names neither; held weakly,
    /// since the tray outlives the application's services. Without it they stay empty.
    void setAgents(AgentInfoManager* agents);

    void setTrayRectProvider(std::function<QRect()> provider);
    void setCursorProvider(std::function<QPoint()> provider);
    /// The wall clock in milliseconds since the epoch; the system's until one is set.
    void setClock(std::function<qint64()> clock);

    void BeginSession();
    void EndSession();
    void OnPushArrived(const TrayPushContent& push);
    void OnShown(const QRect& geometry);
    void OnGotoClicked();
    void OnCloseClicked();
    void MarkHidden();
    /// The user has been back to the chat: what they closed no longer holds back a message.
    void ForgetClose();
    QRect PreviewRect() const;
    /// The tray icon's rectangle, null when the preview must not show.
    QRect trayRect() const;

    const QString& agentIdText() const { return agentId; }
    const QString& nameText() const { return name; }
    const QString& avatarUrlText() const { return avatarUrl; }
    const QString& contentText() const { return content; }
    const QString& jumpUrlText() const { return jumpUrl; }
    const QList<QString>& exposureUrls() const { return exposureStatUrls; }
    const QList<QString>& clickUrls() const { return clickStatUrls; }
    int unread() const { return unreadCount; }
    bool isClosedByUser() const { return closedByUser; }
    bool wasClicked() const { return clicked; }
    bool isSessionActive() const { return sessionActive; }
    bool isShown() const { return shown; }
    TrayHoverDetector* hover() const { return hoverDetector; }

signals:
    void ContentChanged();
    void ShowRequested();
    void HideRequested();
    void PreviewExposed();
    void GotoRequested();
    void CloseRequested();

public slots:
    void OnHoverEntered();
    void OnHoverLeft();

private:
    void hide();
    void fillCharacterDefaults();
    qint64 now() const;

    QPointer<AgentInfoManager> agents;
    QString agentId;
    QString name;
    QString avatarUrl;
    QString content;
    QString jumpUrl;
    QList<QString> exposureStatUrls;
    QList<QString> clickStatUrls;
    int unreadCount = 0;
    TrayHoverDetector* hoverDetector;
    std::function<QRect()> trayRectProvider;
    std::function<QPoint()> cursorProvider;
    std::function<qint64()> wallClock;
    bool sessionActive = false;
    bool clicked = false;
    bool shown = false;
    bool geometryEmptyLogged = false;
    QRect shownGeometry;
    bool closedByUser = false;
    bool exposed = false;
    QString closedContent;
    qint64 closedAtMs = 0;
};

}
