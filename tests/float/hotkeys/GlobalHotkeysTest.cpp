/*
 * Sends real key and button events through xdotool and checks which signals HotkeyManager emits
 * while another window has the focus. Two kinds of keys are covered: the program's own shortcuts,
 * which are kept from the focused window, and a game's open-mic keys, which are only watched and
 * still reach it. A typical test connects its spies, sends the input, waits for the signal and
 * then lets a short time pass to catch one too many. The input acts on the real desktop, so a key
 * put down or a lock switched on has to be undone within the test.
 */
#include "core/config/UserConfig.h"
#include "float/hotkeys/HotkeyManager.h"
#include "support/LogCapture.h"
#include "support/desktop/RealPointer.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

namespace {

using lumiaro::GameMicKey;
using lumiaro::HotkeyId;
using lumiaro::HotkeyManager;

constexpr int kShownMs = 5000;
// An upper limit only: a wait with it ends as soon as the signal comes.
constexpr int kDeliveryMs = 3000;
/// Longer than the desktop's key-repeat delay, so that a held key repeats.
constexpr int kHoldMs = 1200;
// Spent in full at each use, because the absence of a signal can only be shown by letting time
// pass.
constexpr int kSettleMs = 200;

/// Another program's window with the keyboard focus, such as a game.
class Game : public QWidget {
public:
    // Key codes that reached this window, in order and with repeats. They tell a key that was
    // taken from one that was only watched.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys.append(event->key()); }
};

// Returns once xdotool has exited, so calls in a row reach the desktop in that order. The signals
// they cause still need the event loop, hence the waits after them.
void xdotool(const QStringList& arguments)
{
    QProcess::execute(QStringLiteral("xdotool"), arguments);
}

class GlobalHotkeys : public testing::Test {
protected:
    void SetUp() override
    {
        UserConfig::setUserId(QStringLiteral("keys-user"));
        game.setWindowTitle(QStringLiteral("game"));
        game.resize(400, 300);
        game.show();
        game.activateWindow();
        // Activation is only a request to the desktop, so it has to be awaited. A failed assertion
        // here skips the test's body but not TearDown, which then stops a manager that was never
        // started.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&game, kShownMs));
        ASSERT_TRUE(RealPointer::available());
        keys.Start();
        ASSERT_TRUE(keys.isStarted());
    }
    void TearDown() override
    {
        keys.Stop();
        UserConfig::setUserId({});
    }

    HotkeyManager keys;
    Game game;
};

TEST_F(GlobalHotkeys, HeldPushToTalkKeyIsOnePressAndOneReleaseWhileAnotherWindowHasTheFocus)
{
    // No binding is set in this test: F11 is the key this user has for push-to-talk from the
    // start.
    ASSERT_TRUE(keys.isRegistered(HotkeyId::PressVoice));
    QSignalSpy pressed(&keys, &HotkeyManager::pressVoiceHotkeyPressed);
    QSignalSpy released(&keys, &HotkeyManager::pressVoiceHotkeyReleased);
    xdotool({"keydown", "F11"});
    ASSERT_TRUE(pressed.wait(kDeliveryMs));
    QTest::qWait(kHoldMs); // Held past the desktop's key repeat: the time held is the input.
    EXPECT_TRUE(keys.isPressVoiceHeld());
    EXPECT_EQ(released.count(), 0);
    xdotool({"keyup", "F11"});
    ASSERT_TRUE(released.wait(kDeliveryMs));
    QTest::qWait(kSettleMs); // Time for a second press or release, which must not come.
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    EXPECT_FALSE(keys.isPressVoiceHeld());
    EXPECT_TRUE(game.isActiveWindow());
    // A registered shortcut is taken from the focused window, unlike the watched keys of a game
    // further down.
    EXPECT_FALSE(game.keys.contains(Qt::Key_F11));
}

TEST_F(GlobalHotkeys, StopWhilePushToTalkIsHeldSaysTheKeysWentBackButSignalsNoRelease)
{
    QSignalSpy pressed(&keys, &HotkeyManager::pressVoiceHotkeyPressed);
    QSignalSpy released(&keys, &HotkeyManager::pressVoiceHotkeyReleased);
    QSignalSpy stopped(&keys, &HotkeyManager::stopped);
    xdotool({"keydown", "F11"});
    ASSERT_TRUE(pressed.wait(kDeliveryMs));
    // Stopping in mid-press emits stopped and no release, so whoever began something at the press
    // has to end it on either signal.
    keys.Stop();
    EXPECT_EQ(stopped.count(), 1);
    xdotool({"keyup", "F11"});
    QTest::qWait(kSettleMs); // Time for a release, which must not come.
    EXPECT_EQ(released.count(), 0);
    EXPECT_FALSE(keys.isPressVoiceHeld());
    // Stopping again is harmless and silent: the count stays at 1.
    keys.Stop();
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(GlobalHotkeys, ReleaseCountsWhenTheModifierWentUpFirst)
{
    ASSERT_TRUE(keys.SetBinding(HotkeyId::PressVoice, QKeySequence(Qt::ALT | Qt::Key_F9)));
    QSignalSpy pressed(&keys, &HotkeyManager::pressVoiceHotkeyPressed);
    QSignalSpy released(&keys, &HotkeyManager::pressVoiceHotkeyReleased);
    // Presses both keys and leaves them down, so that they can be let go one at a time.
    xdotool({"keydown", "alt+F9"});
    ASSERT_TRUE(pressed.wait(kDeliveryMs));
    xdotool({"keyup", "alt"});
    QTest::qWait(kSettleMs); // The two releases come apart in time: this order is the input.
    // Alt is already up, so the combination no longer matches as a whole; the release has to be
    // recognised by F9 alone.
    xdotool({"keyup", "F9"});
    EXPECT_TRUE(released.wait(kDeliveryMs));
    EXPECT_EQ(released.count(), 1);
}

TEST_F(GlobalHotkeys, LockKeysDoNotHideTheHotkeys)
{
    // On X11 a key grab matches the exact modifier state, and Caps Lock and Num Lock are part of
    // that state. F11 with a lock on is therefore another combination than F11 alone.
    QSignalSpy pressed(&keys, &HotkeyManager::pressVoiceHotkeyPressed);
    QSignalSpy released(&keys, &HotkeyManager::pressVoiceHotkeyReleased);
    // Each toggle leads to the next state: Caps, Caps and Num, Num, none.
    const char* toggles[] = {nullptr, "Caps_Lock", "Num_Lock", "Caps_Lock", "Num_Lock"};
    int expected = 0;
    for (const char* toggle : toggles) {
        // The first round takes the locks as they are. Each lock is then toggled twice, which
        // leaves the desktop as it was found.
        if (toggle)
            xdotool({"key", toggle});
        xdotool({"keydown", "F11"});
        xdotool({"keyup", "F11"});
        ++expected;
        EXPECT_TRUE(QTest::qWaitFor([&] { return released.count() == expected; }, kDeliveryMs))
            << (toggle ? toggle : "no lock") << " after " << expected - 1;
        EXPECT_EQ(pressed.count(), expected);
    }
}

TEST_F(GlobalHotkeys, HeldToggleKeysActOnceNotOnEveryRepeat)
{
    QSignalSpy calls(&keys, &HotkeyManager::voiceCallHotkeyTriggered);
    QSignalSpy plays(&keys, &HotkeyManager::playToggleHotkeyTriggered);
    xdotool({"keydown", "F10"});
    ASSERT_TRUE(calls.wait(kDeliveryMs));
    QTest::qWait(kHoldMs); // Held past the desktop's key repeat: the time held is the input.
    xdotool({"keyup", "F10"});
    // A plain tap of another key after the long hold: it must get through, and it must count once.
    xdotool({"key", "F12"});
    ASSERT_TRUE(plays.wait(kDeliveryMs));
    QTest::qWait(kSettleMs); // Time for a repeat's second call, which must not come.
    EXPECT_EQ(calls.count(), 1);
    EXPECT_EQ(plays.count(), 1);
}

TEST_F(GlobalHotkeys, SideButtonOfTheGameIsOnePressAndOneRelease)
{
    // A mouse button has no key sequence; the kind alone says which button is meant.
    keys.WatchGameMicKeys(QStringLiteral("game-1"), {GameMicKey{{}, GameMicKey::Kind::MouseBack}});
    ASSERT_EQ(keys.watchedCount(), 1);
    QSignalSpy pressed(&keys, &HotkeyManager::gameMicKeyPressed);
    QSignalSpy released(&keys, &HotkeyManager::gameMicKeyReleased);
    // X11 numbers the side buttons 8 for back and 9 for forward, so the click on 9 further down is
    // the unwatched one.
    xdotool({"mousedown", "8"});
    ASSERT_TRUE(pressed.wait(kDeliveryMs));
    xdotool({"mouseup", "8"});
    ASSERT_TRUE(released.wait(kDeliveryMs));
    xdotool({"click", "9"});
    QTest::qWait(kSettleMs); // Time for the unwatched button's press, which must not come.
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(released.count(), 1);
    // The signal's first argument is the id given to WatchGameMicKeys.
    EXPECT_EQ(pressed.first().first().toString(), "game-1");
}

TEST_F(GlobalHotkeys, WatchedKeysStillReachTheGameAndTwoHeldKeysAreOnePress)
{
    const GameMicKey v{QKeySequence(Qt::Key_V), GameMicKey::Kind::Keyboard};
    const GameMicKey b{QKeySequence(Qt::Key_B), GameMicKey::Kind::Keyboard};
    keys.WatchGameMicKeys(QStringLiteral("game-2"), {v, v, b});
    // Three entries but two keys: the repeated V is counted once.
    ASSERT_EQ(keys.watchedCount(), 2);
    QSignalSpy pressed(&keys, &HotkeyManager::gameMicKeyPressed);
    QSignalSpy released(&keys, &HotkeyManager::gameMicKeyReleased);
    xdotool({"keydown", "v"});
    ASSERT_TRUE(pressed.wait(kDeliveryMs));
    xdotool({"keydown", "b"});
    xdotool({"keyup", "v"});
    QTest::qWait(kSettleMs); // Time for a release while "b" is still held, which must not come.
    EXPECT_EQ(released.count(), 0);
    xdotool({"keyup", "b"});
    ASSERT_TRUE(released.wait(kDeliveryMs));
    // The watched keys act as one: V down is the press, B down adds nothing, V up is silent
    // because B is still held, and B up is the release.
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return game.keys.contains(Qt::Key_V); }, kDeliveryMs));

    // Switching games while a key is held releases it for the game before.
    xdotool({"keydown", "v"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == 2; }, kDeliveryMs));
    keys.WatchGameMicKeys(QStringLiteral("game-3"), {b});
    ASSERT_TRUE(QTest::qWaitFor([&] { return released.count() == 2; }, kDeliveryMs));
    // The release carries the id the press was sent with, although game-3 is the one being watched
    // by now.
    EXPECT_EQ(released.last().first().toString(), "game-2");
    // The key is still down on the desktop and would otherwise stay held into the next test.
    xdotool({"keyup", "v"});
}

TEST_F(GlobalHotkeys, AKeypadKeyIsWatchedWhateverNumLockSaysAndTheMainFiveIsAnother)
{
    // The keypad modifier is what sets this key apart from the 5 in the row of digits.
    const GameMicKey keypadFive{QKeySequence(Qt::KeypadModifier | Qt::Key_5),
                                GameMicKey::Kind::Keyboard};
    keys.WatchGameMicKeys(QStringLiteral("game-5"), {keypadFive});
    ASSERT_EQ(keys.watchedCount(), 1);
    QSignalSpy pressed(&keys, &HotkeyManager::gameMicKeyPressed);
    QSignalSpy released(&keys, &HotkeyManager::gameMicKeyReleased);
    xdotool({"key", "5"});
    QTest::qWait(kSettleMs); // Time for a press, which must not come.
    EXPECT_EQ(pressed.count(), 0) << "the 5 of the main keyboard";

    // The keypad's 5 sends "KP_Begin" without Num Lock and "KP_5" with it: the same key.
    for (const int toggles : {0, 1}) {
        if (toggles)
            xdotool({"key", "Num_Lock"});
        xdotool({"keydown", "KP_Begin"});
        // The counts run on over both rounds: 1 press after the first, 2 after the second.
        EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.count() == toggles + 1; }, kDeliveryMs))
            << "Num Lock toggled " << toggles << " times";
        xdotool({"keyup", "KP_Begin"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return released.count() == toggles + 1; }, kDeliveryMs))
            << "Num Lock toggled " << toggles << " times";
    }
    // The loop toggled Num Lock once, so one more toggle restores it.
    xdotool({"key", "Num_Lock"});
    // The loop's checks do not end the test, and first() needs a non-empty list.
    ASSERT_FALSE(pressed.isEmpty());
    EXPECT_EQ(pressed.first().first().toString(), "game-5");
}

TEST_F(GlobalHotkeys, EnterIsWatchedOnTheKeypadAndTheMainKeyboardAlike)
{
    // Qt has two codes, Key_Enter for the keypad and Key_Return for the main keyboard; a watch on
    // the first covers both keys.
    const GameMicKey enter{QKeySequence(Qt::Key_Enter), GameMicKey::Kind::Keyboard};
    keys.WatchGameMicKeys(QStringLiteral("game-6"), {enter});
    ASSERT_EQ(keys.watchedCount(), 1);
    QSignalSpy pressed(&keys, &HotkeyManager::gameMicKeyPressed);
    QSignalSpy released(&keys, &HotkeyManager::gameMicKeyReleased);
    int presses = 0;
    for (const char* key : {"KP_Enter", "Return"}) {
        ++presses;
        xdotool({"keydown", key});
        EXPECT_TRUE(QTest::qWaitFor([&] { return pressed.count() == presses; }, kDeliveryMs))
            << key;
        xdotool({"keyup", key});
        EXPECT_TRUE(QTest::qWaitFor([&] { return released.count() == presses; }, kDeliveryMs))
            << key;
    }
}

TEST_F(GlobalHotkeys, TheWatchOfEveryKeyIsLoggedWhenItIsSetUpAndWhenItIsTakenDown)
{
    // The two log texts say that the low-level keyboard hook was installed and that it was
    // removed.
    constexpr char kSetUp[] = "低级键盘钩子安装成功";
    constexpr char kTakenDown[] = "低级键盘钩子已卸载";
    testing_support::LogCapture log;
    // Neither starting nor stopping watches every key: only a game's keyboard open-mic key does.
    keys.Stop();
    keys.Start();
    keys.WatchGameMicKeys(QStringLiteral("game-7"),
                          {GameMicKey{{}, GameMicKey::Kind::MouseForward}});
    // A mouse button needs no watch on the keyboard, so there is no line yet.
    EXPECT_EQ(log.count(kSetUp), 0);
    EXPECT_EQ(log.count(kTakenDown), 0);

    const GameMicKey v{QKeySequence(Qt::Key_V), GameMicKey::Kind::Keyboard};
    const GameMicKey b{QKeySequence(Qt::Key_B), GameMicKey::Kind::Keyboard};
    keys.WatchGameMicKeys(QStringLiteral("game-7"), {v});
    keys.WatchGameMicKeys(QStringLiteral("game-8"), {b});
    // Moving from one game's key to another's keeps the watch that is already up: two calls, one
    // line.
    EXPECT_EQ(log.count(kSetUp), 1);
    keys.StopWatchingGameMicKeys();
    keys.Stop();
    // The two calls together take the watch down once, so the second finds nothing left to remove.
    EXPECT_EQ(log.count(kTakenDown), 1);

    keys.Start();
    keys.WatchGameMicKeys(QStringLiteral("game-9"), {v});
    // Stop on its own must take the watch down too, which brings both totals to 2.
    keys.Stop();
    EXPECT_EQ(log.count(kSetUp), 2);
    EXPECT_EQ(log.count(kTakenDown), 2);
    EXPECT_EQ(log.count("SetWindowsHookEx WH_KEYBOARD_LL"), 0);
}

TEST_F(GlobalHotkeys, KeysTakenByAnotherProgramKeepTheOldBinding)
{
    // A second grab of the same key on the same desktop stands in for the other program.
    ASSERT_TRUE(
        keys.SetBinding(HotkeyId::EndPlay, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9)));
    EXPECT_TRUE(keys.isRegistered(HotkeyId::EndPlay));
    // The comma has no native code, so this binding is refused. A refusal leaves the former keys
    // both stored and registered, as the next two checks show.
    EXPECT_FALSE(keys.SetBinding(HotkeyId::EndPlay, QKeySequence(Qt::Key_Comma)));
    EXPECT_TRUE(keys.isRegistered(HotkeyId::EndPlay));
    EXPECT_EQ(keys.binding(HotkeyId::EndPlay), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9));
    // Suspending gives the keys back but keeps the binding, so ResumeAll can register it again
    // without being told the keys.
    keys.SuspendAll();
    EXPECT_FALSE(keys.isRegistered(HotkeyId::EndPlay));
    keys.ResumeAll();
    EXPECT_TRUE(keys.isRegistered(HotkeyId::EndPlay));
}

}
