/*
 * Checks how consent to screen recording is asked for, answered and remembered for each user.
 * Cards stands in for the notifier and only collects the card data, so a test presses a button by
 * calling the card's callback. An answer then reaches everyone who asked, in `answers`, and the
 * user store, which stored() reads. Every stored value hangs on the user id current at that
 * moment, so the order of setUserId and the other calls matters throughout.
 */
#include "vision/consent/ScreenRecordPermissionManager.h"

#include "core/config/QvstConfig.h"
#include "core/config/UserConfig.h"
#include "vision/consent/ConsentCards.h"

#include "../float/AnalyticsJournal.h"
#include "support/BetweenTests.h"
#include "support/LogCapture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using lumiaro::buddy::PermissionStatus;
using lumiaro::vision::ConsentCardData;
using lumiaro::vision::ScreenRecordPermissionManager;

namespace {

// Always passed through scopedKey, so each user has a decision of their own.
constexpr char kKey[] = "permission_screen_record";

/// The cards as a notifier shows them: a new one replaces the one before.
class Cards : public lumiaro::vision::ConsentCards {
public:
    explicit Cards(std::vector<ConsentCardData>& shown)
        : m_shown(shown)
    {
    }
    void show(ConsentCardData card) override
    {
        // false tells a card that it was displaced, true that the user closed it. The call comes
        // before the push, while back() is still the old card. Cards stay in the list, so its size
        // counts all that were shown, and one already answered may get this call too.
        if (!m_shown.empty() && m_shown.back().onClose)
            m_shown.back().onClose(false);
        m_shown.push_back(std::move(card));
    }

private:
    std::vector<ConsentCardData>& m_shown;
};

class ScreenRecordPermission : public testing::Test {
protected:
    ScreenRecordPermission()
    {
        // The id has to be set first, because scopedKey builds the key from it; the removal then
        // leaves this user undecided.
        UserConfig::setUserId("u1");
        QvstConfig::instance().userStore().remove(UserConfig::scopedKey(kKey));
        manager().setCards(std::make_unique<Cards>(cards));
    }
    ~ScreenRecordPermission() override
    {
        // A card shown from here on lands in `discarded`, away from the list the test worked with.
        manager().setCards(std::make_unique<Cards>(discarded));
        UserConfig::setUserId({});
    }

    ScreenRecordPermissionManager& manager() { return permission; }
    static int stored()
    {
        // A missing entry reads as 0, the same as undecided.
        return QvstConfig::instance().userStore().getInt(UserConfig::scopedKey(kKey), 0);
    }
    static void store(int value)
    {
        QvstConfig::instance().userStore().setInt(UserConfig::scopedKey(kKey), value);
    }

    /// Asks, and records each answer.
    void ask()
    {
        manager().requestPermission("3", [this](PermissionStatus s) { answers.push_back(s); });
    }

    std::vector<ConsentCardData> cards;
    std::vector<ConsentCardData> discarded;
    std::vector<PermissionStatus> answers;
    /// Goes first, with the cards that it holds.
    ScreenRecordPermissionManager permission;
};

}

TEST_F(ScreenRecordPermission, ReadsTheStoredDecisionAndOnlyOneAndTwoAreDecided)
{
    // An unknown number such as 7 counts as undecided, so it can never pass for consent.
    const struct {
        int value;
        PermissionStatus status;
    } cases[] = {{1, PermissionStatus::Granted},
                 {2, PermissionStatus::Denied},
                 {7, PermissionStatus::NotDetermined},
                 {0, PermissionStatus::NotDetermined}};
    for (const auto [value, status] : cases) {
        store(value);
        EXPECT_EQ(manager().screenRecordStatus(), status) << value;
    }
    UserConfig::setUserId({});
    EXPECT_EQ(manager().screenRecordStatus(), PermissionStatus::NotDetermined);
}

TEST_F(ScreenRecordPermission, AnswersAtOnceWhenDecidedAndGuidesARefuserToTheSettings)
{
    store(1);
    ask();
    EXPECT_EQ(answers, std::vector{PermissionStatus::Granted});
    EXPECT_TRUE(cards.empty());

    // Both requests hear the refusal at once, but the guide card is shown a single time while it
    // is still up.
    store(2);
    QSignalSpy settings(&manager(), &ScreenRecordPermissionManager::openSettingsRequested);
    testing_support::LogCapture log;
    ask();
    ask();
    EXPECT_EQ(answers.back(), PermissionStatus::Denied);
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(log.count("showSettingsGuideDialog: 指引卡片已在展示，跳过"), 1);
    EXPECT_EQ(cards[0].secondButton, "去设置");
    // Going to the settings only emits the signal; the stored refusal stands until it is changed
    // there.
    cards[0].onSecond();
    EXPECT_EQ(settings.count(), 1);
    EXPECT_EQ(stored(), 2);
}

TEST_F(ScreenRecordPermission, OneCardAnswersEveryoneWhoAskedAndStoresTheAnswer)
{
    ask();
    ask();
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0].title, "画面共享授权");
    EXPECT_EQ(cards[0].firstButton, "阻止");
    EXPECT_EQ(cards[0].secondButton, "允许");
    EXPECT_TRUE(answers.empty());
    cards[0].onSecond();
    // The card also reports its closing after the button. The first answer has to win: a second
    // one would lengthen `answers` or turn the stored 1 into 2.
    cards[0].onClose(true);
    EXPECT_EQ(answers, std::vector(2, PermissionStatus::Granted));
    EXPECT_EQ(stored(), 1);
}

TEST_F(ScreenRecordPermission, ClosingTheCardRefusesButAReplacedCardDecidesNothing)
{
    ask();
    cards[0].onClose(true);
    EXPECT_EQ(answers, std::vector{PermissionStatus::Denied});
    EXPECT_EQ(stored(), 2);

    // Wipes the refusal stored above, since a decided user would get the guide and not the
    // question.
    store(0);
    ask();
    // Another notification takes the card's place before the user answered.
    cards.back().onClose(false);
    // The requester must not be left waiting and hears a refusal, but the store stays at 0, so the
    // user can be asked again.
    EXPECT_EQ(answers.back(), PermissionStatus::Denied);
    EXPECT_EQ(stored(), 0);
}

TEST_F(ScreenRecordPermission, AnAnswerGivenAfterTheUserChangedIsNotStoredForTheNextOne)
{
    ask();
    // The user changes while the card is still open. The removal clears anything kept for u2, so a
    // decision found later could only come from the old card.
    UserConfig::setUserId("u2");
    QvstConfig::instance().userStore().remove(UserConfig::scopedKey(kKey));
    cards[0].onSecond();
    // The one who asked still gets the answer given on the card.
    EXPECT_EQ(answers, std::vector{PermissionStatus::Granted});
    EXPECT_EQ(manager().screenRecordStatus(), PermissionStatus::NotDetermined);
}

TEST_F(ScreenRecordPermission, TheNextUserWhoAsksGetsACardOfTheirOwnWhoseAnswerIsStored)
{
    ask();
    UserConfig::setUserId("u2");
    QvstConfig::instance().userStore().remove(UserConfig::scopedKey(kKey));
    testing_support::LogCapture log;
    ask();
    // The second request must not join the first user's card, or one user's answer would be stored
    // for another.
    EXPECT_EQ(log.count("授权卡片已在展示，追加回调（复用）"), 0);
    ASSERT_EQ(cards.size(), 2u);
    // The first user's requester hears no; nothing is stored for either user by that.
    EXPECT_EQ(answers, std::vector{PermissionStatus::Denied});
    EXPECT_EQ(stored(), 0);
    cards[1].onSecond();
    EXPECT_EQ(answers.back(), PermissionStatus::Granted);
    EXPECT_EQ(manager().screenRecordStatus(), PermissionStatus::Granted);
    // Back to the first user, whose card was displaced unanswered and so left no decision.
    UserConfig::setUserId("u1");
    EXPECT_EQ(manager().screenRecordStatus(), PermissionStatus::NotDetermined);
}

TEST_F(ScreenRecordPermission, EachCardIsReportedShownWithThePageSessionOfItsPage)
{
    float_tests::AnalyticsJournal journal;
    // Gives a session for page 9 alone, so an event reported with another page number would show
    // an empty one.
    manager().setPageSessionSource(
        [](int page) { return page == 9 ? std::string("s9") : std::string(); });
    ask();
    // Refusing stores 2, so the next request brings up the settings guide. Both cards report the
    // same event code, hence two entries.
    cards[0].onFirst();
    ask();
    const auto events = journal.events();
    std::vector<std::string> sessions;
    for (const auto& event : events)
        if (event.code == "expose#screen_authorization_page")
            sessions.push_back(event.param("page_session"));
    EXPECT_EQ(sessions, (std::vector<std::string>{"s9", "s9"}));
}

TEST_F(ScreenRecordPermission, WithoutAUserNothingIsStored)
{
    // Without an id there is no user to keep the decision for, so the call is logged and dropped.
    UserConfig::setUserId({});
    testing_support::LogCapture log;
    manager().setScreenRecordStatus(PermissionStatus::Granted);
    EXPECT_EQ(log.count("setScreenRecordStatus: 用户未登录，无法保存权限状态"), 1);
}
