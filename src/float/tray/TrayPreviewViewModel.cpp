/*
 * Decides when the tray preview may appear and holds the message it shows. A session gates it all:
 * while one runs, the detector polls the cursor and its enter and leave signals become show and
 * hide requests. The popup answers with `OnShown` and `MarkHidden`, which keep the shown state
 * true to the screen. Pushes replace the message, and a close by the user blocks showing until a
 * later push with different text, a new session or `ForgetClose` lifts it.
 */
#include "float/tray/TrayPreviewViewModel.h"

#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"
#include "float/tray/TrayGuard.h"

#include <QDateTime>

namespace lumiaro {

using tray::kLogTag;

namespace {

// A default QRect has its right edge one less than its left and so counts as empty; a single pixel
// is valid.
bool isValidRect(const QRect& rect)
{
    return rect.right() >= rect.left() && rect.bottom() >= rect.top();
}

}

// Only prepares the timers. `BeginSession` starts the polling; the leave timer is started by a
// poll that finds the cursor gone.
TrayHoverDetector::TrayHoverDetector(QObject* parent)
    : QObject(parent)
{
    pollTimer.setInterval(kPollMs);
    connect(&pollTimer, &QTimer::timeout, this, &TrayHoverDetector::OnPoll);
    leaveTimer.setSingleShot(true);
    leaveTimer.setInterval(kLeaveMs);
    connect(&leaveTimer, &QTimer::timeout, this, &TrayHoverDetector::OnLeaveTimeout);
}

TrayHoverDetector::~TrayHoverDetector()
{
    pollTimer.stop();
    leaveTimer.stop();
}

void TrayHoverDetector::OnPoll()
{
    guarded(kLogTag, "tray hover poll failed", [&] {
        const QRect icon = iconRectProvider ? iconRectProvider() : QRect();
        const QRect preview = previewRectProvider ? previewRectProvider() : QRect();
        const QPoint cursor = cursorProvider ? cursorProvider() : QPoint(0, 0);
        // Icon and preview count as one area, so moving between them is not a leave. A missing
        // provider gives an empty rectangle, which contains nothing.
        const bool inside = (isValidRect(icon) && icon.contains(cursor))
                            || (isValidRect(preview) && preview.contains(cursor));
        if (inside) {
            // Coming back within the delay cancels the pending leave. `HoverEntered` is then
            // emitted again, which the view model ignores while the preview is shown.
            leaveTimer.stop();
            if (!hovering) {
                hovering = true;
                emit HoverEntered();
            }
        } else if (hovering) {
            hovering = false;
            // Started only on the change from inside to outside; later polls outside do not
            // restart it, so the delay runs from the first one.
            leaveTimer.start();
        }
    });
}

void TrayHoverDetector::OnLeaveTimeout()
{
    guarded(kLogTag, "tray hover leave timeout failed", [&] {
        if (!hovering)
            emit HoverLeft();
    });
}

TrayPreviewViewModel::TrayPreviewViewModel()
    : hoverDetector(new TrayHoverDetector(this))
{
    hoverDetector->previewRectProvider = [this] { return PreviewRect(); };
    connect(hoverDetector, &TrayHoverDetector::HoverEntered, this,
            &TrayPreviewViewModel::OnHoverEntered, Qt::UniqueConnection);
    connect(hoverDetector, &TrayHoverDetector::HoverLeft, this, &TrayPreviewViewModel::OnHoverLeft,
            Qt::UniqueConnection);
}

// The detector and `trayRect` get the same provider, so the icon that is hovered is also the one
// the popup is placed beside. The copy must come before the move, which may empty the argument.
void TrayPreviewViewModel::setTrayRectProvider(std::function<QRect()> provider)
{
    trayRectProvider = provider;
    hoverDetector->iconRectProvider = std::move(provider);
}

void TrayPreviewViewModel::setCursorProvider(std::function<QPoint()> provider)
{
    cursorProvider = provider;
    hoverDetector->cursorProvider = std::move(provider);
}

void TrayPreviewViewModel::setClock(std::function<qint64()> clock)
{
    wallClock = std::move(clock);
}

qint64 TrayPreviewViewModel::now() const
{
    return wallClock ? wallClock() : QDateTime::currentMSecsSinceEpoch();
}

QRect TrayPreviewViewModel::trayRect() const
{
    return trayRectProvider ? trayRectProvider() : QRect();
}

// Empty while hidden, so that the place where the popup last stood does not count as hovering.
QRect TrayPreviewViewModel::PreviewRect() const
{
    return shown ? shownGeometry : QRect();
}

// The state is cleared before the signal, so a listener already sees the preview as hidden, and a
// repeated call emits nothing.
void TrayPreviewViewModel::hide()
{
    if (!shown)
        return;
    shown = false;
    shownGeometry = QRect();
    emit HideRequested();
}

void TrayPreviewViewModel::BeginSession()
{
    guarded(kLogTag, "tray preview begin session failed", [&] {
        // A second call during a session changes nothing; in particular it keeps the user's close
        // in force. The message fields are left alone below, so a push that arrived before the
        // session is still shown.
        if (sessionActive)
            return;
        sessionActive = true;
        clicked = false;
        closedByUser = false;
        closedContent.clear();
        geometryEmptyLogged = false;
        hoverDetector->pollTimer.start();
    });
}

void TrayPreviewViewModel::EndSession()
{
    guarded(kLogTag, "tray preview end session failed", [&] {
        sessionActive = false;
        clicked = false;
        geometryEmptyLogged = false;
        hoverDetector->pollTimer.stop();
        hoverDetector->leaveTimer.stop();
        // Without this reset a cursor still resting on the icon would give no `HoverEntered` in
        // the next session, since the detector reports changes only.
        hoverDetector->hovering = false;
        // The message is cleared after the hide. The record of a user's close survives;
        // `BeginSession` or `ForgetClose` drops it.
        hide();
        agentId.clear();
        name.clear();
        avatarUrl.clear();
        content.clear();
        jumpUrl.clear();
        exposureStatUrls.clear();
        clickStatUrls.clear();
        unreadCount = 0;
        writeLog(LogDebug, kLogTag, "action=preview_hide, reason=preview_hide");
    });
}

void TrayPreviewViewModel::fillCharacterDefaults()
{
    // The character on show is the signed-in user's own choice, kept in their store.
    const QString id = UserConfig::getCurrentAgentId();
    // Saves the lookup while the character is the same and a name is held. Without `agents` the
    // name becomes empty, so the next call tries again.
    if (id == agentId && !name.isEmpty())
        return;
    agentId = id;
    name = agents ? agents->getDisplayName(id) : QString();
    avatarUrl = agents ? agents->getAgentMaterialUrl(id, QStringLiteral("bot_select_page"),
                                                     QStringLiteral("bot_select_page_card_avatar"))
                       : QString();
}

void TrayPreviewViewModel::setAgents(AgentInfoManager* known)
{
    agents = known;
}

void TrayPreviewViewModel::OnPushArrived(const TrayPushContent& push)
{
    guarded(kLogTag, "tray preview push arrived failed", [&] {
        // The character's values go in first and the push's own non-empty fields then overwrite
        // them, so a push with only a title still gets an avatar.
        if (push.title.isEmpty() || push.avatarUrl.isEmpty())
            fillCharacterDefaults();
        ++unreadCount;
        if (!push.title.isEmpty())
            name = push.title;
        if (!push.avatarUrl.isEmpty())
            avatarUrl = push.avatarUrl;
        // Empty text keeps the previous text, whereas the link and the statistics addresses below
        // are replaced even by empty ones.
        if (!push.content.isEmpty())
            content = push.content;
        jumpUrl = push.jumpUrl;
        exposureStatUrls = push.exposureStatUrls;
        clickStatUrls = push.clickStatUrls;
        // Makes the next `OnShown` emit `PreviewExposed` again, for this push.
        exposed = false;
        emit ContentChanged();
        // A close later than now was made before the clock was set back: it has lasted enough.
        const qint64 sinceClose = now() - closedAtMs;
        const bool closedLongEnough = sinceClose < 0 || sinceClose >= kResumeAfterCloseMs;
        // The same text arriving again does not undo a close, nor does a push without text, since
        // `content` then still equals `closedContent`. Lifting the block shows nothing by itself;
        // that takes another `HoverEntered`.
        if (closedByUser && closedLongEnough && content != closedContent) {
            closedByUser = false;
            closedContent.clear();
            writeLog(LogDebug, kLogTag, "action=preview_resume, reason=new_push");
        }
        if (shown)
            writeLog(LogInfo, kLogTag,
                     "action=preview_refresh, reason=preview_refresh_push, unread=%d", unreadCount);
    });
}

void TrayPreviewViewModel::OnShown(const QRect& geometry)
{
    guarded(kLogTag, "tray preview shown failed", [&] {
        shown = true;
        shownGeometry = geometry;
        const QRect tray = trayRect();
        writeLog(LogInfo, kLogTag,
                 "action=preview_show, reason=preview_show, unread=%d, tray=%d,%d %dx%d",
                 unreadCount, tray.x(), tray.y(), tray.width(), tray.height());
        // Hovering over the same message repeatedly reports one exposure; only a new push resets
        // the flag.
        if (!exposed) {
            exposed = true;
            emit PreviewExposed();
        }
    });
}

void TrayPreviewViewModel::OnGotoClicked()
{
    guarded(kLogTag, "tray preview goto failed", [&] {
        writeLog(LogInfo, kLogTag, "action=preview_click_goto, reason=preview_click_goto");
        clicked = true;
        // Hidden before the signal, so listeners run with the preview already gone.
        hide();
        emit GotoRequested();
    });
}

void TrayPreviewViewModel::OnCloseClicked()
{
    guarded(kLogTag, "tray preview close failed", [&] {
        writeLog(LogInfo, kLogTag, "action=preview_click_close, reason=preview_click_close");
        clicked = true;
        closedByUser = true;
        // Text and time are recorded before any signal goes out: a listener that ends the session
        // clears `content`, and the comparison in `OnPushArrived` would lose what was closed.
        closedContent = content;
        closedAtMs = now();
        hide();
        emit CloseRequested();
    });
}

// Called by the popup once it has hidden itself, so unlike `hide` it sends no request.
void TrayPreviewViewModel::MarkHidden()
{
    shown = false;
    shownGeometry = QRect();
}

// The time of the close may stay, as it matters only while `closedByUser` is set.
void TrayPreviewViewModel::ForgetClose()
{
    closedByUser = false;
    closedContent.clear();
}

void TrayPreviewViewModel::OnHoverEntered()
{
    guarded(kLogTag, "tray preview hover entered failed", [&] {
        if (!sessionActive || shown || closedByUser)
            return;
        if (isValidRect(trayRect())) {
            // Only a request: `shown` becomes true when the popup calls `OnShown`, so a request it
            // turns down leaves the state unchanged.
            emit ShowRequested();
        } else if (!geometryEmptyLogged) {
            // Logged once per session, however often the cursor enters.
            geometryEmptyLogged = true;
            writeLog(LogDebug, kLogTag,
                     "action=preview_geometry_empty, reason=preview_geometry_empty");
        }
    });
}

void TrayPreviewViewModel::OnHoverLeft()
{
    guarded(kLogTag, "tray preview hover left failed", [&] {
        if (!shown)
            return;
        writeLog(LogDebug, kLogTag, "action=preview_hide, reason=hover_left");
        // The message is kept, so the next hover in this session shows it again.
        hide();
    });
}

}
