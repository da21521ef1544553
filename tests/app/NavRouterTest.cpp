/*
 * Checks how a link is parsed and how it is then carried out on a recording target. The parsing
 * cases call NavRouter::parseLink directly, while the others call dispatch with a link and a
 * source number and compare the result code, the ordered calls and the toasts. The target's flags
 * stand for the state of the program, such as a signed-in user or screens that exist, and must be
 * set before dispatch to bring about a refusal. A router remembers a link that succeeded, so the
 * tables use a new router for each row.
 */
#include "app/links/NavRouter.h"
#include "app/links/NavTarget.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace lumiaro {
namespace {

/// Records what the router asked of the program.
class RecordingTarget : public NavTarget {
public:
    // The source is recorded as it arrives, so "activate 4" in a case comes from dispatch(link,
    // 4).
    void activateMainWindow(int source) override
    {
        calls << QStringLiteral("activate %1").arg(source);
    }
    void showToast(const QString& text) override { toasts << text; }
    bool hasChatPage() const override { return chatPage; }
    bool isSignedIn() const override { return signedIn; }
    QString currentAgentId() const override { return currentAgent; }
    // An empty switchRefusal makes the switch succeed, and other text makes it fail with that text
    // as the reason. The reason is written on success too, as an empty string, and a null pointer
    // is allowed.
    bool switchToAgent(const QString& agentId, QString* reason) override
    {
        calls << QStringLiteral("switch %1").arg(agentId);
        if (reason)
            *reason = switchRefusal;
        return switchRefusal.isEmpty();
    }
    bool activateChatPage() override
    {
        calls << QStringLiteral("chat page");
        return true;
    }
    bool openRoomScene() override
    {
        calls << QStringLiteral("room scene");
        return screensBuilt;
    }
    // Has its own flag, apart from the one openRoomScene returns, so a case can let the scene open
    // and still have the mailbox step fail.
    bool openMailboxOfRoomScene() override
    {
        calls << QStringLiteral("mailbox");
        return roomSceneRetained;
    }
    void openBotSelection() override { calls << QStringLiteral("bot selection"); }
    void showPurchasesNotice() override { calls << QStringLiteral("purchases notice"); }
    bool showEnergyExchange(int scene, int from) override
    {
        calls << QStringLiteral("energy scene=%1 from=%2").arg(scene).arg(from);
        return screensBuilt;
    }
    bool openSettings(int tab) override
    {
        calls << QStringLiteral("settings %1").arg(tab);
        return screensBuilt;
    }
    void openFeedback() override { calls << QStringLiteral("feedback"); }

    // The defaults describe a signed-in user for whom everything works, so a case changes only
    // what it wants refused.
    bool chatPage = true;
    bool signedIn = true;
    bool roomSceneRetained = true;
    bool screensBuilt = true;
    // Decides which way a chat link goes: agent_id=7 names the current agent and only brings up
    // the chat page, while agent_id=9 calls switchToAgent.
    QString currentAgent = QStringLiteral("7");
    QString switchRefusal;
    QStringList calls;
    QStringList toasts;
};

TEST(NavRouter, ParsesRouteAndSubRouteOrSaysWhy)
{
    const struct {
        QString link;
        bool ok;
        QString route, subRoute, reason;
    } cases[] = {
        {QStringLiteral("  VYR://Chat?agent_id=42  "), true, "chat", "", ""},
        {QStringLiteral("vyr:chat"), true, "chat", "", ""},
        {QStringLiteral("lumiaro://hall/mailbox/"), true, "hall", "mailbox", ""},
        {QStringLiteral("vyr://hall/mailbox/x"), false, "", "",
         "route/sub 不合法（字符集 / 段数）"},
        {QStringLiteral("vyr://") + QString(33, u'a'), false, "", "",
         "route/sub 不合法（字符集 / 段数）"},
        {QStringLiteral("vyr://a-b"), false, "", "", "route/sub 不合法（字符集 / 段数）"},
        {QStringLiteral("   "), false, "", "", "空串"},
        {QStringLiteral("ftp://chat"), false, "", "", "scheme 不是 vyr"},
        {QStringLiteral("vyr://open?x=") + QString(2048 - 13, u'y'), true, "open", "", ""},
        {QStringLiteral("vyr://open?x=") + QString(2049 - 13, u'y'), false, "", "", "超长"},
    };
    for (const auto& [link, ok, route, subRoute, reason] : cases) {
        NavLink parsed;
        // No row expects this start value, so parseLink has to write the reason each time and
        // empty it on success.
        QString why = QStringLiteral("unset");
        EXPECT_EQ(NavRouter::parseLink(link, &parsed, &why), ok) << link.left(40).toStdString();
        EXPECT_EQ(why, reason) << link.left(40).toStdString();
        // After a refusal only the reason counts, and the content of parsed is left unchecked.
        if (ok) {
            EXPECT_EQ(parsed.route, route);
            EXPECT_EQ(parsed.subRoute, subRoute);
        }
    }
}

TEST(NavRouter, RunsEachRouteAfterActivatingTheWindow)
{
    const struct {
        QString link;
        int result;
        QStringList calls;
        QStringList toasts;
    } cases[] = {
        {"vyr://open", NavRouter::Ok, {"activate 4"}, {}},
        {"vyr://chat?AGENT_ID=9", NavRouter::Ok, {"activate 4", "switch 9"}, {}},
        {"vyr://chat?agent_id=7", NavRouter::Ok, {"activate 4", "chat page"}, {}},
        {"vyr://hall/mailbox", NavRouter::Ok, {"activate 4", "room scene", "mailbox"}, {}},
        {"vyr://bot/select", NavRouter::Ok, {"activate 4", "bot selection"}, {}},
        {"vyr://bot", NavRouter::LinkInvalid, {"activate 4"}, {"链接已失效，已为你打开澜屿境"}},
        {"vyr://coin", NavRouter::Ok, {"activate 4", "purchases notice"}, {}},
        {"vyr://energy?from=11&scene=3",
         NavRouter::Ok,
         {"activate 4", "energy scene=3 from=0"},
         {}},
        {"vyr://settings?tab=HOTKEY", NavRouter::Ok, {"activate 4", "settings 2"}, {}},
        {"vyr://settings?tab=x",
         NavRouter::LinkInvalid,
         {"activate 4"},
         {"链接已失效，已为你打开澜屿境"}},
        {"vyr://feedback", NavRouter::Ok, {"activate 4", "feedback"}, {}},
        {"vyr://setenv?A=1", NavRouter::Blocked, {}, {}},
        {"vyr://hall/x", NavRouter::LinkInvalid, {"activate 4"}, {"链接已失效，已为你打开澜屿境"}},
        {"vyr://bad route", NavRouter::Rejected, {}, {}},
    };
    for (const auto& [link, result, calls, toasts] : cases) {
        // A fresh target and router for each row keep recorded calls and the memory of the last
        // success out of the next row.
        RecordingTarget target;
        NavRouter router(target);
        EXPECT_EQ(router.dispatch(link, 4), result) << link.toStdString();
        EXPECT_EQ(target.calls, calls) << link.toStdString();
        EXPECT_EQ(target.toasts, toasts) << link.toStdString();
    }
}

TEST(NavRouter, RefusesWhatTheProgramCannotDo)
{
    RecordingTarget target;
    NavRouter router(target);
    target.chatPage = false;
    EXPECT_EQ(router.dispatch(QStringLiteral("vyr://chat"), 0), NavRouter::Blocked);
    // Compares the whole list, so the refusal must give exactly one toast.
    EXPECT_EQ(target.toasts, QStringList{QStringLiteral("聊天页还没准备好，请稍后再试")});

    target.chatPage = true;
    target.switchRefusal = QStringLiteral("请先结束陪玩状态");
    EXPECT_EQ(router.dispatch(QStringLiteral("vyr://chat?agent_id=8"), 0), NavRouter::Blocked);
    // The text that switchToAgent gave as its reason is what the user sees.
    EXPECT_EQ(target.toasts.last(), QStringLiteral("请先结束陪玩状态"));

    target.roomSceneRetained = false;
    // The scene itself still opens here, since screensBuilt is true; it is the mailbox step
    // returning false that turns the result into Blocked.
    EXPECT_EQ(router.dispatch(QStringLiteral("vyr://hall/mailbox"), 0), NavRouter::Blocked);

    // A screen this program does not have yet is no success, and never looks like one.
    target.screensBuilt = false;
    // The earlier dispatches left calls behind, and the list compared below may hold only those of
    // the three links that follow.
    target.calls.clear();
    for (const char* link : {"vyr://hall", "vyr://energy", "vyr://settings"})
        EXPECT_EQ(router.dispatch(QString::fromLatin1(link), 0), NavRouter::Blocked) << link;
    // Each link still activates the window and asks for its screen once, and the false answer
    // becomes Blocked. Parameters missing from a link arrive as 0, as in "energy scene=0 from=0".
    EXPECT_EQ(target.calls, QStringList({"activate 0", "room scene", "activate 0",
                                         "energy scene=0 from=0", "activate 0", "settings 0"}));
}

TEST(NavRouter, ALinkWithNobodySignedInOnlyBringsTheLoginPageForward)
{
    const struct {
        const char* link;
        int result;
        QStringList toasts;
    } cases[] = {
        {"vyr://open", NavRouter::Ok, {}},
        {"vyr://settings?tab=play", NavRouter::Blocked, {}},
        {"vyr://energy?scene=1", NavRouter::Blocked, {}},
        {"vyr://feedback", NavRouter::Blocked, {}},
        {"vyr://membership", NavRouter::Blocked, {}},
        {"vyr://chat", NavRouter::Blocked, {"聊天页还没准备好，请稍后再试"}},
        {"vyr://nowhere", NavRouter::LinkInvalid, {"链接已失效，已为你打开澜屿境"}},
    };
    for (const auto& [link, result, toasts] : cases) {
        RecordingTarget target;
        target.signedIn = false;
        // Without a chat page the chat link gets the same toast as for a signed-in user, while the
        // other blocked links stay silent.
        target.chatPage = false;
        NavRouter router(target);
        EXPECT_EQ(router.dispatch(QString::fromLatin1(link), 2), result) << link;
        // The same single call is expected for every row: the window is activated, and no screen
        // is asked for while nobody is signed in, not even for feedback.
        EXPECT_EQ(target.calls, QStringList{"activate 2"}) << link;
        EXPECT_EQ(target.toasts, toasts) << link;
    }
}

TEST(NavRouter, DropsOnlyARepeatOfASuccess)
{
    RecordingTarget target;
    NavRouter router(target);
    EXPECT_EQ(router.dispatch(QStringLiteral("vyr://open"), 0), NavRouter::Ok);
    // The blanks around the link do not make it a new one, so it counts as a repeat.
    EXPECT_EQ(router.dispatch(QStringLiteral(" vyr://open "), 0), NavRouter::Deduped);
    EXPECT_EQ(router.dispatch(QStringLiteral("vyr://bot"), 0), NavRouter::LinkInvalid);
    // A failed link is not remembered, so asking again at once gives the same answer instead of
    // Deduped.
    EXPECT_EQ(router.dispatch(QStringLiteral("vyr://bot"), 0), NavRouter::LinkInvalid);
}

}
}
