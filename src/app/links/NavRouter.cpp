/*
 * Turns a link's text into an action on the NavTarget and a Result code. dispatch sends web links
 * to the browser and puts the others through parsing, the reserved list and the duplicate check
 * before a route runs. invokeRoute brings the window forward, checks the route table, the chat
 * page and the sign-in, and runHandler then picks the action. The only state kept between calls is
 * the last link that succeeded and its time.
 */
#include "app/links/NavRouter.h"

#include "app/links/NavTarget.h"
#include "core/log/Log.h"

#include <QDateTime>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QUrl>

#include <array>
#include <optional>

namespace lumiaro {
namespace {

constexpr char kTag[] = "NavRouter";
constexpr qsizetype kShortTextLength = 120;
constexpr qsizetype kMaxTokenLength = 32;
constexpr int kMaxFrom = 10;
constexpr int kMaxScene = 6;

const QString kInvalidLinkToast = QStringLiteral("链接已失效，已为你打开澜屿境");
const QString kNoChatPageToast = QStringLiteral("聊天页还没准备好，请稍后再试");

struct RouteEntry {
    const char* name;
    std::array<std::optional<const char*>, 2> subRoutes; ///< "" accepts a link without one.
    bool needsChatPage;
};

// A route added here also needs its branch in runHandler, whose fall-through answers Ok without
// doing anything more.
const RouteEntry kRoutes[] = {
    {"open", {""}, false},     {"chat", {""}, true},        {"hall", {"", "mailbox"}, true},
    {"bot", {"select"}, true}, {"membership", {""}, false}, {"coin", {""}, false},
    {"energy", {""}, false},   {"settings", {""}, false},   {"feedback", {""}, false},
};

// Names that parse as routes but are refused by dispatch before the window is activated.
const char* const kReservedRoutes[] = {
    "debug",
    "gamevision",
    "env",
    "setenv",
    "logs",
    "skinrefresh",
    "push",
    "profile",
    "profile_edit",
    "userconfig_remove",
    "globalconfig_remove",
    "playback_evaluation",
};

// Upper-case letters fail here, so callers lower the text first.
bool isRouteToken(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxTokenLength)
        return false;
    for (const QChar c : text) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return true;
}

bool parseRouteAndSub(const QUrl& url, QString& route, QString& subRoute)
{
    route = url.host(QUrl::FullyDecoded).toLower();
    QString path = url.path(QUrl::FullyDecoded);
    if (route.isEmpty()) {
        const qsizetype slash = path.indexOf(u'/');
        route = (slash < 0 ? path : path.left(slash)).toLower();
        path = slash < 0 ? QString() : path.mid(slash + 1);
    }
    if (path.startsWith(u'/'))
        path.remove(0, 1);
    if (path.endsWith(u'/'))
        path.chop(1);
    if (path.contains(u'/'))
        return false;
    subRoute = path.toLower();
    return isRouteToken(route) && (subRoute.isEmpty() || isRouteToken(subRoute));
}

/// A decimal number within 0..`maximum`, else 0.
int boundedNumber(const QString& text, int maximum)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    // Out-of-range values are not clamped to the nearest bound: with a maximum of 10, "10" stays
    // 10 but "11", "-1" and "abc" all become 0.
    return ok && value >= 0 && value <= maximum ? value : 0;
}

}

NavRouter::NavRouter(NavTarget& target)
    : m_target(target)
{
}

QString NavRouter::queryValue(const QUrlQuery& query, const QString& key)
{
    const QList<std::pair<QString, QString>> items = query.queryItems();
    for (const auto& [name, value] : items) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool NavRouter::parseLink(const QString& text, NavLink* out, QString* reason)
{
    // Sets the reason, if one is wanted, and returns false, so each check below can leave in one
    // statement.
    const auto fail = [reason](const char* why) {
        if (reason)
            *reason = QString::fromUtf8(why);
        return false;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return fail("空串");
    if (trimmed.size() > kMaxLinkLength)
        return fail("超长");
    const QUrl url(trimmed, QUrl::TolerantMode);
    if (!url.isValid())
        return fail("URL 不合法");
    const QString scheme = url.scheme().toLower();
    if (scheme != u"vyr" && scheme != u"lumiaro")
        return fail("scheme 不是 vyr");
    QString route;
    QString subRoute;
    if (!parseRouteAndSub(url, route, subRoute))
        return fail("route/sub 不合法（字符集 / 段数）");
    // Written only once every check has passed, so a refused link leaves `out` untouched. The
    // query keeps its letter case, unlike the route and sub-route, because ids in it are compared
    // exactly.
    if (out)
        *out = {route, subRoute, url.query(), trimmed.left(kShortTextLength)};
    if (reason)
        reason->clear();
    return true;
}

int NavRouter::dispatch(const QString& url, int source)
{
    const QString text = url.trimmed();
    // Web links leave here, before the duplicate check and without bringing the main window
    // forward.
    if (text.startsWith(u"http://", Qt::CaseInsensitive)
        || text.startsWith(u"https://", Qt::CaseInsensitive)) {
        const bool opened = QDesktopServices::openUrl(QUrl(text));
        writeLog(LogInfo, kTag, "dispatch http link: opened=%d url=%.160s", int(opened),
                 qUtf8Printable(text));
        return opened ? Ok : Rejected;
    }
    NavLink link;
    QString reason;
    if (!parseLink(text, &link, &reason)) {
        writeLog(LogWarning, kTag, "dispatch rejected: %s, url=%.160s", qUtf8Printable(reason),
                 qUtf8Printable(text));
        return Rejected;
    }
    for (const char* reserved : kReservedRoutes) {
        if (link.route == QLatin1StringView(reserved)) {
            writeLog(LogWarning, kTag, "dispatch blocked reserved route: %.60s",
                     qUtf8Printable(link.shortText));
            return Blocked;
        }
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // With a link that succeeded at 0 ms, the same text at 600 ms is dropped and at 1000 ms runs
    // again. A dropped repeat does not renew the time, so steady clicking cannot hold a link back
    // for longer than the window.
    if (text == m_lastLink && now - m_lastDispatchMs < kDedupeMs) {
        writeLog(LogInfo, kTag, "dispatch deduped: %.60s", qUtf8Printable(link.shortText));
        return Deduped;
    }
    QElapsedTimer cost;
    cost.start();
    const int result = invokeRoute(link, source);
    // Only a success is remembered, so a link that was blocked or invalid can be tried again at
    // once. The time is the one taken before the route ran, so a slow route uses up part of the
    // window.
    if (result == Ok) {
        m_lastLink = text;
        m_lastDispatchMs = now;
    }
    writeLog(LogInfo, kTag, "dispatch route=%s sub=%s src=%s result=%d cost_ms=%lld",
             qUtf8Printable(link.route), qUtf8Printable(link.subRoute),
             qUtf8Printable(queryValue(QUrlQuery(link.query), QStringLiteral("src"))), result,
             static_cast<long long>(cost.elapsed()));
    return result;
}

int NavRouter::invokeRoute(const NavLink& link, int source)
{
    // Comes before the checks, so that even an invalid link brings the program forward and its
    // toast has a window to appear on. The sign-in check further down also counts on this having
    // run.
    m_target.activateMainWindow(source);
    const RouteEntry* entry = nullptr;
    for (const RouteEntry& candidate : kRoutes) {
        if (link.route != QLatin1StringView(candidate.name))
            continue;
        for (const std::optional<const char*>& sub : candidate.subRoutes) {
            if (sub && link.subRoute == QLatin1StringView(*sub))
                entry = &candidate;
        }
        break;
    }
    if (!entry) {
        m_target.showToast(kInvalidLinkToast);
        return LinkInvalid;
    }
    if (entry->needsChatPage && !m_target.hasChatPage()) {
        m_target.showToast(kNoChatPageToast);
        return Blocked;
    }
    // A card or a tray message can outlive the session it came in: with nobody signed in, the
    // login page that the activation brought forward is all a link gets.
    if (link.route != u"open" && !m_target.isSignedIn()) {
        writeLog(LogWarning, kTag, "dispatch route=%s: nobody is signed in, nothing opened",
                 qUtf8Printable(link.route));
        return Blocked;
    }
    const int result = runHandler(link.route, link, QUrlQuery(link.query));
    // Among the handlers only routeSettings gives this result, for a tab it does not know.
    if (result == LinkInvalid)
        m_target.showToast(kInvalidLinkToast);
    return result;
}

int NavRouter::runHandler(const QString& route, const NavLink& link, const QUrlQuery& query)
{
    if (route == u"chat")
        return routeChat(query);
    if (route == u"hall")
        return routeHall(link);
    if (route == u"bot") {
        m_target.openBotSelection();
        return Ok;
    }
    if (route == u"membership" || route == u"coin") {
        m_target.showPurchasesNotice();
        return Ok;
    }
    if (route == u"energy")
        return routeEnergy(query);
    if (route == u"settings")
        return routeSettings(query);
    if (route == u"feedback") {
        m_target.openFeedback();
        return Ok;
    }
    return Ok; // "open": the activation was all.
}

int NavRouter::routeChat(const QUrlQuery& query)
{
    const QString agentId = queryValue(query, QStringLiteral("agent_id")).trimmed();
    const QString current = m_target.currentAgentId();
    // A switch is tried only when both ids are known and differ. A link without an agent_id, or
    // one naming the current character, just brings up the chat page.
    if (!agentId.isEmpty() && !current.isEmpty() && agentId != current) {
        QString reason;
        if (m_target.switchToAgent(agentId, &reason))
            return Ok;
        m_target.showToast(reason.isEmpty() ? QStringLiteral("暂无法切换到该角色") : reason);
        return Blocked;
    }
    return m_target.activateChatPage() ? Ok : Blocked;
}

int NavRouter::routeHall(const NavLink& link)
{
    // The scene has to be opened first, because the mailbox step looks for the navigator's
    // existing room scene.
    if (!m_target.openRoomScene())
        return Blocked;
    if (link.subRoute != u"mailbox")
        return Ok;
    if (m_target.openMailboxOfRoomScene())
        return Ok;
    writeLog(LogWarning, kTag, "hall/mailbox: RoomScenePage not retained, mailbox skipped");
    return Blocked;
}

int NavRouter::routeEnergy(const QUrlQuery& query)
{
    // A missing or bad number becomes 0 and does not stop the link.
    const int from = boundedNumber(queryValue(query, QStringLiteral("from")), kMaxFrom);
    const int scene = boundedNumber(queryValue(query, QStringLiteral("scene")), kMaxScene);
    return m_target.showEnergyExchange(scene, from) ? Ok : Blocked;
}

int NavRouter::routeSettings(const QUrlQuery& query)
{
    const QString tab = queryValue(query, QStringLiteral("tab")).toLower();
    int index = 0;
    // A missing tab opens the first one, but an unknown name makes the link invalid instead of
    // falling back.
    if (tab.isEmpty() || tab == u"basic" || tab == u"general")
        index = 0;
    else if (tab == u"play")
        index = 1;
    else if (tab == u"hotkey")
        index = 2;
    else
        return LinkInvalid;
    return m_target.openSettings(index) ? Ok : Blocked;
}

}
