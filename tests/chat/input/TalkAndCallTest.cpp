/*
 * Exercises push-to-talk and calls, first on the talk button alone and then on the whole input
 * panel. Presses come from the desktop's pointer where timing or window behaviour matters, and
 * from QTest where a widget event is enough. The button cases record signal names in order, so a
 * missing, doubled or misplaced end of a talk shows up. The panel cases follow a call or a talk
 * from its trigger to the input type, the text edit, the waveform and the floating layer's mask.
 * Cases that need a microphone wait for the device watcher first, since talks and calls are
 * refused without one.
 */
#include "InputFixture.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"

#include "chat/input/ChatInputFloatingLayer.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/input/CurrentTypeButton.h"
#include "chat/input/TalkButton.h"
#include "game/BuddyPlayStatus.h"
#include "game/PlaySession.h"
#include "game/detect/GameListManager.h"
#include "support/audio/AudioOutputStandIn.h"
#include "support/desktop/InputArrival.h"
#include "support/desktop/RealPointer.h"
#include "ui/animation/WaveformWidget.h"
#include "ui/toast/ToastWidget.h"

#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTextEdit>

#include <functional>

using lumiaro::ChatInputWidget;
using lumiaro::CurrentTypeButton;
using lumiaro::chatinput::ChatInputFloatingLayer;
using lumiaro::chatinput::TalkButton;

namespace {

const QString kNoMicrophone = QStringLiteral("未检测到麦克风设备，请插入耳机或麦克风后重试");

// Gives an empty string while no toast is up, so a waiting loop can poll it from before the toast
// appears.
QString toastText()
{
    return ToastWidget::current() ? ToastWidget::current()->text() : QString();
}

/// The push-to-talk button alone in a design-wide window, pressed with the desktop's pointer.
class TalkButtonPress : public testing::Test {
protected:
    // A skip here returns before the window exists, and gtest then leaves out the case's body as
    // well. The centre is taken only after the window is shown and active, because mapToGlobal()
    // depends on where the window really stands.
    void SetUp() override
    {
        if (!RealPointer::available())
            GTEST_SKIP() << "the desktop takes no pointer input";
        window = chat_input_test::designWindow({1920, 400});
        button = new TalkButton(window.get());
        button->move(900, 200);
        ASSERT_TRUE(chat_input_test::showAndWait(*window));
        ASSERT_EQ(button->size(), QSize(50, 50));
        centre = button->mapToGlobal(QPoint(25, 25));
        pointer.moveTo(centre);
    }

    /// The signals so far, in order, by their names.
    QStringList signalsSeen() const { return seen; }

    // Call it before the press whose signals count, and once for each button: a second call on the
    // same button would record every name twice.
    void watch()
    {
        connect("talkPressed", &TalkButton::talkPressed);
        connect("longPressTriggered", &TalkButton::longPressTriggered);
        connect("talkReleased", &TalkButton::talkReleased);
        connect("shortPressRejected", &TalkButton::shortPressRejected);
    }

    std::unique_ptr<QWidget> window;
    // Owned by its parent widget, so it dies with the window and must be set again whenever a case
    // replaces the window.
    TalkButton* button = nullptr;
    QPoint centre;
    RealPointer pointer;
    QStringList seen;

private:
    // The button is also the context object, so the connection ends with the button. Only the
    // pointer to the name is captured, which is enough because watch() passes string literals.
    template <typename Signal>
    void connect(const char* name, Signal signal)
    {
        QObject::connect(button, signal, button,
                         [this, name] { seen.append(QString::fromLatin1(name)); });
    }
};

TEST_F(TalkButtonPress, AShortPressIsRejectedAndALongOneTalksUntilRelease)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    watch();

    pointer.press();
    // A press shorter than a long one: the time held is what is tested.
    QTest::qWait(80);
    pointer.release();
    EXPECT_EQ(signalsSeen(), QStringList{"shortPressRejected"});

    seen.clear();
    pointer.press();
    // Waits on the button's own state instead of a fixed time, so a slow desktop does not break
    // the case.
    ASSERT_TRUE(test::waitUntil([&] { return button->isLongPressed(); }));
    EXPECT_EQ(signalsSeen(), (QStringList{"talkPressed", "longPressTriggered"}));
    pointer.release();
    // Three counts the two signals already seen since the clear, so the wait ends on exactly one
    // more.
    ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
    EXPECT_EQ(seen.last(), "talkReleased");
}

TEST_F(TalkButtonPress, DraggingOutEndsTheTalkAtOnceAndTheReleaseRaisesNothing)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    watch();
    pointer.press();
    ASSERT_TRUE(test::waitUntil([&] { return button->isLongPressed(); }));

    // The button's centre is at y 225 in the window, so the pointer ends at y 105: 95 pixels above
    // the button's top edge but still over the window.
    pointer.dragTo(centre + QPoint(0, -120));
    EXPECT_EQ(signalsSeen(), (QStringList{"talkPressed", "longPressTriggered", "talkReleased"}))
        << "Qt withholds the Leave while the button is held, so the move must end the talk";
    // Created after the drag and before the release, so the release below is the one it counts.
    // Waiting for that count proves the event arrived, without which the unchanged size would
    // prove nothing.
    const InputArrival arrival;
    pointer.release();
    // The release has had its chance to raise a second end, which it must not.
    ASSERT_TRUE(test::waitUntil([&] { return arrival.buttonReleases() == 1; }));
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(TalkButtonPress, HiddenWhileHeldEndsTheTalkAtOnceAndTheReleaseRaisesNothing)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    watch();
    pointer.press();
    ASSERT_TRUE(test::waitUntil([&] { return button->isLongPressed(); }));

    // The window goes (the ball takes over as a game starts) under the held button.
    window->hide();
    // Checked with no wait in between: the talk has to end inside hide() itself, not on a later
    // event.
    EXPECT_EQ(signalsSeen(), (QStringList{"talkPressed", "longPressTriggered", "talkReleased"}));
    EXPECT_FALSE(button->isLongPressed());
    pointer.release();
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 3);
}

TEST_F(TalkButtonPress, SwitchedAwayOrMinimisedWhileHeldEndsTheTalkOnce)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    // Two ways for the button to vanish without its own window being hidden by a call: a sibling
    // page takes its place, or the whole window is minimised.
    const struct {
        const char* way;
        std::function<void(QWidget& window, QStackedWidget& pages)> act;
    } cases[] = {
        {"its page switched away",
         [](QWidget&, QStackedWidget& pages) { pages.setCurrentIndex(1); }},
        {"the window minimised", [](QWidget& window, QStackedWidget&) { window.showMinimized(); }},
    };
    for (const auto& [way, act] : cases) {
        SCOPED_TRACE(way);
        // The button on the first of two pages, as the chat page sits among the main window's.
        window = chat_input_test::designWindow({1920, 400});
        auto* pages = new QStackedWidget(window.get());
        pages->setGeometry(window->rect());
        auto* page = new QWidget;
        pages->addWidget(page);
        pages->addWidget(new QWidget);
        // Replacing the fixture's window deleted the button made in SetUp() together with its
        // connections. The pointer has to lead to the new button before watch() connects it.
        button = new TalkButton(page);
        button->move(900, 200);
        ASSERT_TRUE(chat_input_test::showAndWait(*window));
        pointer.moveTo(button->mapToGlobal(QPoint(25, 25)));
        // The list belongs to the fixture and still holds the previous pass's three names.
        seen.clear();
        watch();
        pointer.press();
        ASSERT_TRUE(test::waitUntil([&] { return button->isLongPressed(); }));

        act(*window, *pages);
        // Polled, unlike the hide() case, because minimising goes through the window manager and
        // may take effect later.
        ASSERT_TRUE(test::waitUntil([&] { return seen.size() == 3; }));
        EXPECT_EQ(signalsSeen(),
                  (QStringList{"talkPressed", "longPressTriggered", "talkReleased"}));
        const InputArrival arrival;
        pointer.release();
        // A minimised window cannot be counted on to receive the release, so this branch restores
        // it instead of waiting for an arrival. Either way the list must still hold three names,
        // with no second end.
        if (window->isMinimized()) {
            // The release goes to whatever lies under the pointer; back on the screen, the
            // button has nothing left to end.
            window->showNormal();
            ASSERT_TRUE(chat_input_test::showAndWait(*window));
        } else {
            ASSERT_TRUE(test::waitUntil([&] { return arrival.buttonReleases() == 1; }));
        }
        EXPECT_EQ(seen.size(), 3);
        EXPECT_FALSE(button->isPressed());
    }
}

TEST_F(TalkButtonPress, ARightPressDoesNothing)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    watch();
    // Sent straight to the widget at its centre, so the place of the desktop's pointer has no part
    // in the result.
    QTest::mousePress(button, Qt::RightButton, {}, QPoint(25, 25));
    // Held past a long press: the time held is what is tested.
    QTest::qWait(TalkButton::kLongPressMs + 100);
    QTest::mouseRelease(button, Qt::RightButton, {}, QPoint(25, 25));
    // Neither a talk nor a rejected short press may be raised: the right button is ignored from
    // the start, even when held past the long-press time.
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_FALSE(button->isPressed());
}

TEST_F(TalkButtonPress, WithoutAMicrophoneAPressOnlyShowsTheToast)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    // The watcher must have seen a microphone first. Otherwise the wait for its absence could
    // succeed merely because the watcher had not looked yet.
    ASSERT_TRUE(chat_input_test::removeMicrophone());
    watch();
    pointer.press();
    // Held past a long press, then the release: the time held is tested.
    QTest::qWait(TalkButton::kLongPressMs + 100);
    const InputArrival arrival;
    pointer.release();
    ASSERT_TRUE(test::waitUntil([&] { return arrival.buttonReleases() == 1; }));
    // Nothing at all is recorded, so the refusal covers the press, the long-press timer and the
    // release. A rejected short press would have shown up here too.
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(toastText(), kNoMicrophone);
}

/// The whole panel at the bottom of a 1920 × 1080 window, where the chat page puts it.
class Panel : public testing::Test {
protected:
    // The panel is centred across the window, 575 + 770 / 2 = 960, and ends at y 986, 94 pixels
    // above the bottom. The layer and the call button are the panel's own, fetched once here for
    // the cases to use.
    void SetUp() override
    {
        window = chat_input_test::designWindow();
        panel = new ChatInputWidget(play, callVolume, globalVolume, window.get());
        panel->setGeometry(575, 695, 770, 291);
        ASSERT_TRUE(chat_input_test::showAndWait(*window));
        layer = panel->floatingLayer();
        callButton = layer->callButton();
    }

    /// A blocker that a case set reads that case's locals; a case that ended early must not leave
    /// it to the next one's clicks.
    void TearDown() override { CurrentTypeButton::setCallBlocker({}); }

    // The play record and both volume services come before the window, so they are destroyed after
    // it and the panel built from them never outlives them.
    lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    std::unique_ptr<QWidget> window;
    ChatInputWidget* panel = nullptr;
    ChatInputFloatingLayer* layer = nullptr;
    CurrentTypeButton* callButton = nullptr;
};

TEST_F(Panel, AtDesignScaleTheFrameAndTheLayerTakeTheirPlaces)
{
    EXPECT_EQ(panel->frame()->geometry(), QRect(6, 140, 757, 150));
    // The layer reaches five pixels past the panel on both sides: 770 + 2 × 5 = 780. The call
    // button is centred in it, as 335 + 110 / 2 = 390.
    EXPECT_EQ(layer->geometry(), QRect(-5, 0, 780, 291));
    EXPECT_EQ(callButton->geometry(), QRect(335, 66, 110, 115));
    // With the mask cut down to the call button, the layer takes no clicks elsewhere and the frame
    // beneath stays usable.
    EXPECT_EQ(layer->mask(), QRegion(callButton->geometry()));
}

TEST_F(Panel, TheSmallestRatioScalesAShrunkPanel)
{
    // The width ratio is 616 / 770 = 0.8 and the height ratio 233 / 291 is slightly more, so 0.8
    // applies: y is 140 × 0.8 = 112 and the height 150 × 0.8 = 120.
    panel->resize(616, 233);
    EXPECT_EQ(panel->frame()->geometry(), QRect(5, 112, 605, 120));
    panel->enterTalkDisplay();
    EXPECT_EQ(panel->talkHintLabel()->font().pixelSize(), 16);
    EXPECT_EQ(panel->talkHintLabel()->y(), 153);

    // The width is back at full size, a ratio of 1, while the height gives about 0.687. The
    // frame's height is then 150 × 0.687, rounded to 103.
    panel->resize(770, 200);
    const double s = 200 / 291.0;
    EXPECT_EQ(panel->frame()->height(), qRound(150 * s)) << "the height ratio wins";
}

TEST_F(Panel, AnEmptyCornerLetsClicksThrough)
{
    // Both refused points lie above the frame, which starts at y 140, and to either side of the
    // call button.
    EXPECT_FALSE(panel->mask().contains(QPoint(5, 5)));
    EXPECT_FALSE(panel->mask().contains(QPoint(760, 100)));
    EXPECT_TRUE(panel->mask().contains(QPoint(20, 200)));
    // In the panel's coordinates the call button starts at x 335 − 5 = 330 and spans 110 pixels,
    // so this point falls on it although the frame starts lower down.
    EXPECT_TRUE(panel->mask().contains(QPoint(385, 100))) << "the call button";
}

TEST_F(Panel, TheCallButtonTogglesTheCallAndItsWaveform)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    ASSERT_TRUE(chat_input_test::microphoneReady());
    QSignalSpy toggled(panel, &ChatInputWidget::callToggled);
    QSignalSpy typeChanged(panel, &ChatInputWidget::inputTypeChanged);
    // The spies keep the arguments of each signal but not the order between the two signals, so a
    // shared list records that.
    QStringList order;
    QObject::connect(panel, &ChatInputWidget::inputTypeChanged, panel, [&] { order << "type"; });
    QObject::connect(panel, &ChatInputWidget::callToggled, panel, [&] { order << "call"; });
    RealPointer pointer;

    panel->setCallActive(true);
    ASSERT_TRUE(panel->isCallActive());
    EXPECT_EQ(panel->inputType(), ChatInputWidget::InputType::Voice);
    EXPECT_FALSE(panel->frame()->textEdit()->isVisible());
    // The call's waveform is centred in the layer, 126 + 528 / 2 = 390, and sits below the call
    // button.
    EXPECT_EQ(layer->waveform()->geometry(), QRect(126, 189, 528, 60));
    // The mask grows by the waveform while the call runs; a child outside its parent's mask would
    // not be seen.
    EXPECT_EQ(layer->mask(), QRegion(callButton->geometry()) + layer->waveform()->geometry());
    order.clear();

    ASSERT_TRUE(pointer.click(callButton));
    ASSERT_TRUE(test::waitUntil([&] { return !panel->isCallActive(); }));
    // The input type changes before the call is announced, so whoever handles callToggled already
    // finds the panel in its new type.
    EXPECT_EQ(order, (QStringList{"type", "call"}));
    EXPECT_EQ(typeChanged.last().at(0).value<ChatInputWidget::InputType>(),
              ChatInputWidget::InputType::Text);
    EXPECT_FALSE(toggled.last().at(0).toBool());
    EXPECT_TRUE(panel->frame()->textEdit()->isVisible());
    // The waveform's part has to leave the mask again, or it would go on catching clicks meant for
    // the text edit.
    EXPECT_EQ(layer->mask(), QRegion(callButton->geometry()));

    // A second click within the double-click interval would be the first one's double click.
    RealPointer::outlastDoubleClick();
    ASSERT_TRUE(pointer.click(callButton));
    ASSERT_TRUE(test::waitUntil([&] { return panel->isCallActive(); }));
    EXPECT_TRUE(toggled.last().at(0).toBool());
}

TEST_F(Panel, ADoubleClickOnTheCallButtonSwitchesTheCallOnceEitherWay)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    ASSERT_TRUE(chat_input_test::microphoneReady());
    RealPointer::returnToStart();
    QSignalSpy toggled(panel, &ChatInputWidget::callToggled);
    RealPointer pointer;
    const QPoint centre = callButton->mapToGlobal(callButton->rect().center());

    // Starts with true because the panel begins idle; the second pass then ends the call that the
    // first one started. A button that acted on both clicks would be back where it began.
    for (const bool on : {true, false}) {
        toggled.clear();
        pointer.doubleClickAt(centre);
        ASSERT_TRUE(test::waitUntil([&] { return !toggled.isEmpty(); }));
        // The first toggle ends the wait above, so events run on for a while to let an unwanted
        // second one appear before the count is read.
        test::runEventsFor(std::chrono::milliseconds(300));
        EXPECT_EQ(panel->isCallActive(), on);
        ASSERT_EQ(toggled.size(), 1) << (on ? "the call started went on" : "the call ended stays");
        EXPECT_EQ(toggled.first().at(0).toBool(), on);
        // Keeps the next pass, or the closing single click, from being joined to this double
        // click.
        RealPointer::outlastDoubleClick();
    }

    ASSERT_TRUE(pointer.click(callButton));
    EXPECT_TRUE(test::waitUntil([&] { return panel->isCallActive(); }))
        << "a click after the double click acts again";
}

TEST_F(Panel, CallDoesNotStartWhileThePushToTalkKeyIsHeldButAlwaysEnds)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    ASSERT_TRUE(chat_input_test::microphoneReady());
    const QString busy = QString::fromUtf8("按键对话进行中，请先松开F11后再重试");
    bool held = true;
    // A non-empty text from the blocker refuses the start and is shown as the toast; an empty one
    // allows it. The lambda reads the flag by reference, so the case can change the answer without
    // setting a new blocker.
    CurrentTypeButton::setCallBlocker([&] { return held ? busy : QString(); });
    RealPointer pointer;
    ASSERT_TRUE(pointer.click(callButton));
    // The toast is the sign that the click was handled. Checking the call before it appeared would
    // pass even if the click had not arrived yet.
    ASSERT_TRUE(test::waitUntil([&] { return toastText() == busy; }));
    EXPECT_FALSE(panel->isCallActive());

    held = false;
    RealPointer::outlastDoubleClick();
    ASSERT_TRUE(pointer.click(callButton));
    ASSERT_TRUE(test::waitUntil([&] { return panel->isCallActive(); }));
    // The blocker objects again while the call is running, yet the next click must still end it:
    // only starting is blocked.
    held = true;
    RealPointer::outlastDoubleClick();
    ASSERT_TRUE(pointer.click(callButton));
    EXPECT_TRUE(test::waitUntil([&] { return !panel->isCallActive(); }));
    CurrentTypeButton::setCallBlocker({});
}

TEST_F(Panel, SwitchingAnIdleCallOffRaisesNothingButShowsTheControls)
{
    QSignalSpy toggled(panel, &ChatInputWidget::callToggled);
    // Hidden by hand with no call running, so the text edit can only return if
    // setCallActive(false) restores the controls even when the call's state does not change.
    panel->frame()->setControlsVisible(false);
    panel->setCallActive(false);
    EXPECT_TRUE(toggled.isEmpty());
    EXPECT_TRUE(panel->frame()->textEdit()->isVisible());
}

TEST_F(Panel, WithoutAMicrophoneNoCallStartsButAnyCallCanEnd)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    // The call has to start while the microphone is still there, since a start without one is
    // refused.
    panel->setCallActive(true);
    ASSERT_TRUE(panel->isCallActive());
    ASSERT_TRUE(chat_input_test::removeMicrophone());

    // The first click hangs up and the second, the same in every way, tries to start. Only the
    // second meets the microphone check.
    QTest::mouseClick(callButton, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(panel->isCallActive()) << "hanging up is never refused";

    QTest::mouseClick(callButton, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_FALSE(panel->isCallActive());
    EXPECT_EQ(toastText(), kNoMicrophone);
    // Starting from code meets the same check as the click, and the input type must not be left on
    // voice after the refusal.
    panel->setCallActive(true);
    EXPECT_FALSE(panel->isCallActive());
    EXPECT_EQ(panel->inputType(), ChatInputWidget::InputType::Text);
}

TEST_F(Panel, TheEndOfAPlaySessionEndsTheCall)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    play.SetPlaying(true);
    panel->setCallActive(true);
    // Set up after the call has started, so it records nothing but the end.
    QSignalSpy layerToggled(layer, &ChatInputFloatingLayer::callToggled);

    play.SetPlaying(false);

    // Read straight after SetPlaying(false), with no wait: the call ends within that call.
    EXPECT_FALSE(panel->isCallActive());
    ASSERT_EQ(layerToggled.size(), 1);
    EXPECT_FALSE(layerToggled.first().at(0).toBool());
    EXPECT_EQ(panel->inputType(), ChatInputWidget::InputType::Text);
}

TEST_F(Panel, FollowingTheSessionTheCallEndsWithPlayNotWithAWaitThatEnds)
{
    ASSERT_TRUE(chat_input_test::microphoneReady());
    lumiaro::game::GameListManager games;
    test::AudioOutputStandIn audioOutput;
    // The session is built on the same play record as the panel, so SetPlaying() below reaches the
    // layer's call by way of that shared record.
    lumiaro::PlaySession session{play, games, audioOutput};
    layer->setPlaySession(&session);
    panel->setCallActive(true);
    QSignalSpy layerToggled(layer, &ChatInputFloatingLayer::callToggled);

    // The session is idle again without having played: the record never said play ended.
    session.noteAudioWait(QStringLiteral("7"), true);
    session.noteAudioWait(QStringLiteral("7"), false);
    EXPECT_TRUE(panel->isCallActive());

    play.SetPlaying(true);
    play.SetPlaying(false);

    EXPECT_FALSE(panel->isCallActive());
    // A single toggle shows that the end of play is not announced twice, although the layer now
    // follows a session as well.
    ASSERT_EQ(layerToggled.size(), 1);
    EXPECT_FALSE(layerToggled.first().at(0).toBool());
}

TEST_F(Panel, ALongPressShowsTheHintAndTheReleaseBringsTheTextBack)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    ASSERT_TRUE(chat_input_test::microphoneReady());
    QSignalSpy started(panel, &ChatInputWidget::talkCaptureStarted);
    QSignalSpy released(panel, &ChatInputWidget::talkCaptureReleased);
    auto* talk = panel->frame()->talkButton();
    RealPointer pointer;
    // Worked out from the button's present size, as the panel may have scaled it.
    pointer.moveTo(talk->mapToGlobal(QPoint(talk->width() / 2, talk->height() / 2)));

    pointer.press();
    ASSERT_TRUE(test::waitUntil([&] { return started.size() == 1; }));
    EXPECT_TRUE(panel->talkHintLabel()->isVisible());
    EXPECT_FALSE(panel->frame()->textEdit()->isVisible());
    EXPECT_TRUE(layer->waveform()->isVisible());
    // While talking, the waveform stands above the call button, with the same x and width: it ends
    // at y 60 and the button starts at y 66. During a call it lies below and is much wider.
    EXPECT_EQ(layer->waveform()->geometry(), QRect(335, 0, 110, 60));

    pointer.release();
    ASSERT_TRUE(test::waitUntil([&] { return released.size() == 1; }));
    EXPECT_FALSE(panel->talkHintLabel()->isVisible());
    EXPECT_TRUE(panel->frame()->textEdit()->isVisible());
    // Enabled is checked apart from visible, since a text edit that came back but stayed disabled
    // could not be typed in.
    EXPECT_TRUE(panel->frame()->textEdit()->isEnabled());
    EXPECT_FALSE(layer->waveform()->isVisible());
}

TEST_F(Panel, ACallStartedUnderAHeldTalkEndsTheTakeOnceAndThenShowsItself)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no pointer input";
    ASSERT_TRUE(chat_input_test::microphoneReady());
    QStringList order;
    QObject::connect(panel, &ChatInputWidget::talkCaptureStarted, panel, [&] { order << "talk"; });
    QObject::connect(panel, &ChatInputWidget::talkCaptureReleased, panel, [&] { order << "take"; });
    QObject::connect(panel, &ChatInputWidget::callToggled, panel, [&] { order << "call"; });
    auto* talk = panel->frame()->talkButton();
    RealPointer pointer;
    // Made before the press, which is harmless because the case reads only its count of releases.
    InputArrival arrival;
    pointer.moveTo(talk->mapToGlobal(QPoint(talk->width() / 2, talk->height() / 2)));
    pointer.press();
    ASSERT_TRUE(test::waitUntil([&] { return order == QStringList{"talk"}; }));

    // The start of play turns the call on while the button is still held.
    panel->setCallActive(true);
    // The take is closed before the call is announced, so the two never overlap for a listener.
    // Nothing waits here, so both must happen inside setCallActive().
    EXPECT_EQ(order, (QStringList{"talk", "take", "call"}));
    // The end of a talk normally brings the text edit back; here the call takes over at once, so
    // it stays hidden and the waveform moves to the call's place.
    EXPECT_FALSE(panel->frame()->textEdit()->isVisible());
    EXPECT_FALSE(panel->talkHintLabel()->isVisible());
    EXPECT_TRUE(layer->waveform()->isVisible());
    EXPECT_EQ(layer->waveform()->geometry(), QRect(126, 189, 528, 60));
    EXPECT_EQ(layer->mask(), QRegion(callButton->geometry()) + layer->waveform()->geometry());

    pointer.release();
    ASSERT_TRUE(test::waitUntil([&] { return arrival.buttonReleases() == 1; }));
    // The take has already ended, so the late release must add no second one and must not disturb
    // the call.
    EXPECT_EQ(order, (QStringList{"talk", "take", "call"}));
    EXPECT_TRUE(panel->isCallActive());
}

TEST_F(Panel, SettingTheSameInputTypeLeavesThePlaceholderAlone)
{
    panel->setPlaceholderTexts(QStringLiteral("分享你的趣事吧"), QStringLiteral("通话中"));
    // A text that neither input type uses serves as a marker. It would be overwritten if
    // setInputType() applied the placeholder again for a type already set.
    panel->frame()->textEdit()->setPlaceholderText(QStringLiteral("别的"));
    panel->setInputType(ChatInputWidget::InputType::Text);
    EXPECT_EQ(panel->frame()->textEdit()->placeholderText(), QStringLiteral("别的"));
    panel->setInputType(ChatInputWidget::InputType::Voice);
    EXPECT_EQ(panel->frame()->textEdit()->placeholderText(), QStringLiteral("通话中"));
}

}
