/*
 * Drives the character selection page and its cards against a test server and checks what reaches
 * the user, the caller and the server. A typical test opens the window with openWindow, waits
 * until the server's list has become cards, presses through a handler, a synthetic event or a real
 * pointer, and reads the outcome from signals, widgets, pixels, the log or the server's record.
 * The list, the pictures and the opening slide arrive over time, so a test waits for the state it
 * depends on before it measures. Prepared answers, spies and captures have to be in place before
 * the action they concern. The tests of a lone card need neither server nor window.
 */
#include "OnboardingServer.h"
#include "SessionHost.h"
#include "audio/SoundServer.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "float/AnalyticsJournal.h"

#include "account/AgentInfoManager.h"
#include "core/config/UserConfig.h"
#include "onboarding/BotFiltrateWidget.h"
#include "onboarding/BotSelectionCard.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/pharox/Events.h"
#include "ui/controls/LoadStateWidget.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/strips/WindowBackWidget.h"
#include "ui/toast/ToastWidget.h"

#include "onboarding/BotSelectionWindow.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"
#include "support/LogCapture.h"
#include "support/desktop/RealPointer.h"
#include "support/server/Vouching.h"
#include "support/server/Wait.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QDir>
#include <QEnterEvent>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QMediaPlayer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// The id that the first card reports when it is chosen. Stored as the current agent, it makes card
// 0 the selected one and turns a choice of another card into a switch.
constexpr const char* kLin = "Af1d04e04a3c44a1c390424542794072c";

// Returns right after show() without running events, so the caller sees the window as it is at its
// opening and has to wait for cards, pictures or the end of the slide itself. The window has no
// parent; the returned pointer owns it.
std::unique_ptr<BotSelectionWindow> openWindow(AgentInfoManager& agents,
                                               BotSelectionWindow::Mount mount)
{
    auto window = std::make_unique<BotSelectionWindow>(agents, nullptr, mount);
    // The expected sizes further down are worked out for this width: 1280 is two thirds of the
    // 1920 design width, so 42 design pixels become 28.
    window->resize(1280, 720);
    window->show();
    return window;
}

}

// Gives these tests their suite name; the server, the agents and answerNext come from the base
// fixture.
class SelectionWindow : public SignedIn {};

TEST_F(SelectionWindow, ShowsFourOfTheServersCharactersAndKeepsThemAll)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() == 4; }));
    // The page picks four to show, but the agent cache must still hold the six that were sent: the
    // choice of cards may not trim the list.
    EXPECT_EQ(agents.getAllCachedAgents().size(), 6u);
    // The slide has to be over, or the saved picture would show the cards on their way. No
    // assertion rests on that picture.
    ASSERT_TRUE(test::waitUntil([&] { return !window->isOpening(); }));
    window->grab().save(QString::fromStdString(
        (std::filesystem::path(QDir::tempPath().toStdString()) / "selection.png").string()));
}

TEST_F(SelectionWindow, EveryCardShowsItsCharactersPictures)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() == 4; }));
    // The result is kept instead of asserted at once, so that after a timeout the loop below can
    // still name the background of each card that lacks its pictures.
    const bool arrived = test::waitUntil([&] {
        return std::ranges::all_of(window->cards(), [](auto* card) { return card->hasPictures(); });
    });
    for (BotSelectionCard* card : window->cards())
        EXPECT_TRUE(card->hasPictures()) << card->backgroundSource().toStdString();
    EXPECT_TRUE(arrived);
}

TEST_F(SelectionWindow, TheProductsOwnCharactersWearThePicturesOfTheirBuiltInIndex)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() == 4; }));
    QStringList sources;
    for (BotSelectionCard* card : window->cards())
        sources << card->backgroundSource();
    // The first character of the server's list is the first built-in one; the server also gives
    // it a card picture of its own, which the program's picture replaces.
    EXPECT_TRUE(sources.contains(":/Lumiaro/resources/bot_selection_card_01.png"))
        << sources.join(' ').toStdString();
    // The plain background would show up here if a card had found no picture of its own; none of
    // the four may fall back to it.
    EXPECT_FALSE(sources.contains(":/Lumiaro/resources/bot_selection_card_bg.png"));
}

TEST_F(SelectionWindow, PickingTheCurrentCharacterOpensItAfterSignInAndGoesBackOtherwise)
{
    // Stored before a window opens, so that the card of this character comes up selected, which
    // both cases take for granted.
    UserConfig::setCurrentAgentId(kLin);
    // The same press on the current character has two meanings. As the only page there is nothing
    // to go back to, so the choice counts: one botSelected, no goBackRequested. Over another page
    // nothing changes, so the window just asks to leave: none and one.
    const struct {
        BotSelectionWindow::Mount mount;
        int selected;
        int back;
    } cases[] = {
        {BotSelectionWindow::Mount::OnlyPage, 1, 0},
        {BotSelectionWindow::Mount::OverPage, 0, 1},
    };
    for (const auto& each : cases) {
        // A new window and new spies for each case keep the counts of the first mount out of the
        // second.
        auto window = openWindow(agents, each.mount);
        ASSERT_TRUE(test::waitUntil([&] { return !window->cards().empty(); }));
        QSignalSpy selected(window.get(), &BotSelectionWindow::botSelected);
        QSignalSpy back(window.get(), &BotSelectionWindow::goBackRequested);
        ASSERT_TRUE(window->cards()[0]->isSelected());
        // The counts are read straight after this call, with no event loop in between, so the
        // window has to emit its signal inside the handler.
        window->onCardUseBotClicked(0);
        EXPECT_EQ(selected.size(), each.selected);
        EXPECT_EQ(back.size(), each.back);
    }
}

TEST_F(SelectionWindow, TheFirstChoiceIsSelectedWithoutAsking)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return !window->cards().empty(); }));
    QSignalSpy selected(window.get(), &BotSelectionWindow::botSelected);
    window->onCardUseBotClicked(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0][0].toString(), kLin);
    // The fixture must start without a stored id for this to mean anything. The window reports the
    // choice through the signal and leaves the storing to whoever receives it.
    EXPECT_TRUE(UserConfig::getCurrentAgentId().isEmpty()) << "the room decides, not the window";
}

TEST_F(SelectionWindow, ADoubleClickOnTheUseButtonChoosesOnce)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return !window->cards().empty(); }));
    // The button moves with the page while it slides in; its global position is only good for a
    // real press once the slide is over.
    ASSERT_TRUE(test::waitUntil([&] { return !window->isOpening(); }));
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no input";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    RealPointer::returnToStart();
    QSignalSpy selected(window.get(), &BotSelectionWindow::botSelected);
    // The press goes through the real button and the desktop, unlike the direct handler calls
    // elsewhere, because the two presses of a double click are what is being tested.
    QPushButton* use = window->cards().first()->useButton();
    RealPointer pointer;
    pointer.doubleClickAt(use->mapToGlobal(use->rect().center()));
    ASSERT_TRUE(test::waitUntil([&] { return !selected.isEmpty(); }));
    // The wait above ends at the first signal. Running events a little longer gives the second
    // press time to produce a second choice, which the count would then show.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(selected.size(), 1);
}

TEST_F(SelectionWindow, ADoubleClickThatAsksToSwitchLeavesTheQuestionOpen)
{
    if (!RealPointer::available())
        GTEST_SKIP() << "the desktop takes no input";
    auto window = openWindow(agents, BotSelectionWindow::Mount::OverPage);
    // Card 0 is the current character, so a second card is needed to ask for a switch.
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() > 1; }));
    ASSERT_TRUE(test::waitUntil([&] { return !window->isOpening(); }));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // With a current character stored, choosing card 1 is a switch and has to be confirmed. The
    // first press opens the question; the second lands while it is open and must not dismiss it.
    UserConfig::setCurrentAgentId(kLin);
    RealPointer::returnToStart();
    QPushButton* use = window->cards().at(1)->useButton();
    ASSERT_TRUE(window->cards().at(1)->isUsable());
    RealPointer pointer;
    pointer.doubleClickAt(use->mapToGlobal(use->rect().center()));
    // Long enough for both presses to be handled. Checking earlier could find the dialog before
    // the second press had its chance to close it.
    test::runEventsFor(std::chrono::milliseconds(500));
    // A null result covers a question that was never asked or is already deleted, a hidden one
    // covers a question that was closed; both fail below.
    auto* question = window->findChild<ConfirmDialog*>();
    EXPECT_TRUE(question && question->isVisible()) << "the second press closed it at once";
}

TEST_F(SelectionWindow, ItsShowingThePreviewAndTheChoiceAreReportedUnderThePagesSession)
{
    // Has to exist before the window does, since showing the page is the first report expected.
    float_tests::AnalyticsJournal journal;
    SessionHost host;
    host.resize(1280, 720);
    {
        // The inner block ends the window before the journal is read, so a report made while it
        // closes would be counted too. The host outlives it, as a parent must outlive a child that
        // lives on the stack.
        BotSelectionWindow window(agents, &host, BotSelectionWindow::Mount::OnlyPage);
        window.resize(host.size());
        // Showing the host shows the child window with it, which is why the window has no show()
        // of its own.
        host.show();
        ASSERT_TRUE(test::waitUntil([&] { return !window.cards().empty(); }));
        window.onCardPreviewClicked(0);
        window.onCardUseBotClicked(0);
    }

    const char* page = pageName(PageId::BotChoosePage);
    const std::vector<std::string> expected = {
        buildEventCode("expose", page, elementName(ElementId::None)),
        buildEventCode("click", page, elementName(ElementId::AudioPreviewBtn)),
        buildEventCode("click", page, elementName(ElementId::ChooseBtn)),
    };
    // The session comes from the host the window sits in. Each event must carry it, not just the
    // first one.
    const std::string session = SessionHost::sessionOf(int(PageId::BotChoosePage));
    std::vector<std::string> reported;
    for (const auto& event : journal.events()) {
        reported.push_back(event.code);
        EXPECT_EQ(event.param(paramKeyName(ReportParamKey::PageSession)), session) << event.code;
    }
    // Comparing the whole lists catches a missing, doubled or misplaced report: showing, then
    // preview, then choice.
    EXPECT_EQ(reported, expected);
}

namespace {

/// `seconds` of silence, 16-bit mono at 16 kHz, as a WAV file at `path`.
bool writeSilence(const QString& path, quint32 seconds)
{
    constexpr quint32 kRate = 16000;
    // Two bytes a sample: 10 seconds make 16000 * 2 * 10 = 320000 bytes, 1 second makes 32000.
    const quint32 kBytes = kRate * 2 * seconds;
    QByteArray wav;
    // Writes the lowest byte first whatever the byte order of the machine: 16000 is 0x3E80 and
    // becomes 80 3E 00 00.
    const auto u32 = [&wav](quint32 value) {
        for (int shift = 0; shift < 32; shift += 8)
            wav.append(char((value >> shift) & 0xff));
    };
    const auto u16 = [&wav](quint16 value) {
        wav.append(char(value & 0xff));
        wav.append(char(value >> 8));
    };
    wav.append("RIFF");
    // The length counts what follows it: 4 bytes of "WAVE", 8 + 16 for the format chunk, 8 for the
    // head of the data chunk, then the samples. One second gives 32036, in a file of 32044 bytes.
    u32(36 + kBytes);
    wav.append("WAVEfmt ");
    // The order of the next fields is fixed by the format: chunk length, PCM, one channel, sample
    // rate, bytes a second (32000), bytes a frame and bits a sample. The last four must agree with
    // each other and with kRate, or a player reads the wrong duration.
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(kBytes);
    wav.append(QByteArray(kBytes, '\0'));
    QFile file(path);
    // False when the file cannot be opened or is written short. The file closes as the function
    // returns, so the caller can hand the path to a player at once.
    return file.open(QIODevice::WriteOnly) && file.write(wav) == wav.size();
}

}

TEST_F(SelectionWindow, APreviewShowsItsSpinnerUntilItPlaysOrCannotPlay)
{
    // Declared before the window, so it is destroyed after it: the player has let go of the files
    // when the folder is removed.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QDir temp(folder.path());
    const QString missing = temp.filePath(QStringLiteral("no-such-voice.wav"));
    const QString longer = temp.filePath(QStringLiteral("preview-silence-long.wav"));
    const QString shorter = temp.filePath(QStringLiteral("preview-silence-short.wav"));
    // Ten seconds keep this voice playing while the test moves on to the third card; with a short
    // one there might be no playback left to stop.
    ASSERT_TRUE(writeSilence(longer, 10));
    ASSERT_TRUE(writeSilence(shorter, 1));
    nexo::qz::e_proxy::GetAgentListRsp list;
    nexo::qz::common::AgentInfos* group = list.add_agent_list();
    // The order fixes the cards: 0 has the missing file, 1 the long voice, 2 the short one. The
    // size is read after the agent is added, so the ids run from Apreview1 to Apreview3.
    for (const QString& voice : {missing, longer, shorter}) {
        nexo::qz::common::AgentInfo* agent = group->add_agent_info_list();
        agent->set_agent_id("Apreview" + std::to_string(group->agent_info_list_size()));
        agent->set_name(agent->agent_id());
        agent->mutable_voice_info()->set_example_url(
            QUrl::fromLocalFile(voice).toString().toStdString());
    }
    // Prepared before the window opens, because opening it is what asks for the list.
    answerNext(QStringLiteral("GetAgentList"), list.SerializeAsString());
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() == 3; }));
    const QList<BotSelectionCard*> cards = window->cards();

    // The second press must try the voice again, not wait on the source that failed.
    for (int press = 1; press <= 2; ++press) {
        window->onCardPreviewClicked(0);
        EXPECT_TRUE(test::waitUntil([&] { return !cards[0]->isLoading(); }))
            << "the spinner stays on press " << press << " of a voice that will never play";
    }

    window->onCardPreviewClicked(1);
    ASSERT_TRUE(test::waitUntil([&] { return !cards[1]->isLoading(); }));
    // The first voice still plays: stopping it is no answer to the second.
    window->onCardPreviewClicked(2);
    // Read right after the press, before events run. Card 2's press stops card 1's voice, and that
    // stop must not be taken for the start or failure of card 2's.
    EXPECT_TRUE(cards[2]->isLoading()) << "the stop of the voice before took the spinner away";
    EXPECT_TRUE(test::waitUntil([&] { return !cards[2]->isLoading(); }));
}

TEST_F(SelectionWindow, ASampleVoicePlaysOnlyFromAServerThatServicesVouchFor)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() == 4; }));
    BotSelectionCard* const card = window->cards().first();
    // Starts before the first press, so the counts below cover both presses and nothing earlier.
    testing_support::LogCapture log;

    // Without vouching the press must end in a logged failure before any request for the voice:
    // the spinner is off, the player has no source and the server's record shows no fetch.
    test::vouchFor(server, false);
    window->onCardPreviewClicked(0);
    ASSERT_TRUE(test::waitUntil([&] { return log.count("Preview audio failed: ") == 1; }));
    EXPECT_FALSE(card->isLoading());
    auto* const player = window->findChild<QMediaPlayer*>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->source().isEmpty());
    // Counts afresh from the server's record at each call, so the same lambda serves before and
    // after vouching.
    const auto voices = [&] {
        return std::ranges::count_if(server.record(), [](const test::Arrival& arrival) {
            return arrival.name.endsWith("/voice.wav");
        });
    };
    EXPECT_EQ(voices(), 0);

    // The refusal must not stick to the card: the same press now shows the spinner until playback
    // begins, and fetches the voice once.
    test::vouchFor(server, true);
    window->onCardPreviewClicked(0);
    EXPECT_TRUE(card->isLoading());
    ASSERT_TRUE(
        test::waitUntil([&] { return player->playbackState() == QMediaPlayer::PlayingState; }));
    EXPECT_FALSE(card->isLoading());
    EXPECT_EQ(player->source().scheme(), "https");
    EXPECT_EQ(voices(), 1);
    // Still the one failure of the first press; the second added none.
    EXPECT_EQ(log.count("Preview audio failed: "), 1);
}

TEST_F(SelectionWindow, AnEmptyListThatTakesTheStoredCardsAwayOffersARetry)
{
    {
        // This window is there to fill the stored list and is gone before the next one opens.
        auto first = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
        ASSERT_TRUE(test::waitUntil([&] { return first->cards().size() == 4; }));
    }
    // The stored list shows at once; the server then has no character to offer.
    answerNext(QStringLiteral("GetAgentList"),
               nexo::qz::e_proxy::GetAgentListRsp().SerializeAsString());
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    // No wait here on purpose: the four cards have to come from the stored list, before the
    // server's answer can arrive.
    EXPECT_EQ(window->cards().size(), 4);
    auto* state = window->findChild<LoadStateWidget*>();
    ASSERT_NE(state, nullptr);
    // The empty answer replaces the stored cards. The page must then show its failed state rather
    // than stay blank, so the wait for the cards to go comes before the one for the state.
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().empty(); }));
    EXPECT_TRUE(test::waitUntil([&] { return state->state() == LoadStateWidget::State::Failed; }))
        << "an empty page with nothing to press";
    EXPECT_TRUE(state->isVisible());
}

TEST_F(SelectionWindow, TheBackStripFollowsThePagesScale)
{
    UserConfig::setCurrentAgentId(kLin);
    auto window = openWindow(agents, BotSelectionWindow::Mount::OverPage);
    auto* back = window->findChild<WindowBackWidget*>();
    // The strip is expected at once in the mount over another page, before any card has arrived.
    ASSERT_TRUE(back && back->isVisible());
    ASSERT_TRUE(test::waitUntil([&] { return !window->isOpening(); }));
    // 60 design pixels high: 40 at a width of 1280, 60 at 1920. The window manager answers a
    // resize well within the wait.
    constexpr std::chrono::seconds kResized{10};
    EXPECT_TRUE(test::waitUntil([&] { return back->height() == 40; }, kResized)) << back->height();
    window->resize(1920, 1080);
    EXPECT_TRUE(test::waitUntil([&] { return back->height() == 60; }, kResized)) << back->height();
    // Read once the height has reached 60, so this is the position at the full design scale, not
    // one left over from 1280.
    EXPECT_EQ(back->pos(), QPoint(22, 22));
}

TEST_F(SelectionWindow, APreviewsSoundMovesToTheDefaultOutputTheUserChooses)
{
    AudioDeviceWatcher* devices = AudioDeviceWatcher::instance();
    // The watcher must have settled on its first output. Otherwise the change recorded below could
    // be that one instead of the headset.
    ASSERT_TRUE(test::waitUntil([&] { return !devices->isInitialOutputPending(); }));
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() == 4; }));
    // The press comes before the search so that the window's audio output exists when it is looked
    // up.
    window->onCardPreviewClicked(0);
    auto* const output = window->findChild<QAudioOutput*>();
    ASSERT_NE(output, nullptr);
    // Listening has to begin before the device is plugged in, or the change could pass unseen.
    QSignalSpy changes(devices, &AudioDeviceWatcher::defaultOutputChanged);
    sound_server::plugInDefaultOutput(QStringLiteral("headset"));
    ASSERT_TRUE(test::waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(output->device().id(), QByteArray("headset"));
}

TEST(SelectionCard, ItsButtonsKeepTheirPlaceUnderThePointerAndThePreviewWaitsForAVoice)
{
    BotSelectionCard card(0);
    card.resize(576, 804);
    card.setName(QStringLiteral("林\n夕"));
    card.show();
    QPushButton* use = card.useButton();
    QPushButton* preview = nullptr;
    // The preview button is found by elimination: it is the card's one button besides the use
    // button.
    for (QPushButton* button : card.findChildren<QPushButton*>())
        if (button != use)
            preview = button;
    ASSERT_TRUE(preview);
    EXPECT_FALSE(preview->isVisible()) << "hidden until the window knows of a voice";
    card.setPreviewVisible(true);
    EXPECT_TRUE(preview->isVisible());

    for (QPushButton* button : {use, preview}) {
        const QRect normal = button->geometry();
        // A synthetic enter event is handled inside sendEvent, so the geometry can be compared
        // right after it, without moving the real pointer.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), button->mapToGlobal(QPointF(5, 5)));
        QCoreApplication::sendEvent(button, &enter);
        EXPECT_EQ(button->geometry(), normal) << "a flat button does not grow";
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        EXPECT_EQ(button->geometry(), normal);
    }

    int names = 0;
    for (QLabel* label : card.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // Labels without text are the card's pictures. The count afterwards makes sure the loop
        // did check the two name labels and did not pass by finding none.
        if (label->text().isEmpty())
            continue;
        ++names;
        EXPECT_TRUE(label->wordWrap());
        EXPECT_EQ(label->alignment(), Qt::AlignCenter);
    }
    EXPECT_EQ(names, 2) << "the name and its shadow";
}

TEST(SelectionCard, ANameThatLooksLikeMarkupIsShownAsTheServerSentIt)
{
    BotSelectionCard card(0);
    card.resize(576, 804);
    const QString sent = QStringLiteral("<Big Boss>");
    card.setName(sent);
    int names = 0;
    for (QLabel* label : card.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        // text() gives back the raw string even when the label draws it as markup, so finding it
        // proves nothing about the display. The width does: as an unknown tag the name would draw
        // nothing, and the size hint would fall below the width of "Boss".
        if (label->text() != sent)
            continue;
        ++names;
        EXPECT_GE(label->sizeHint().width(),
                  QFontMetrics(label->font()).horizontalAdvance(QStringLiteral("Boss")))
            << "read as a tag, the name would take no room at all";
    }
    EXPECT_EQ(names, 2) << "the name and its shadow";
}

TEST_F(SelectionWindow, OnlyTheFemaleCharactersCanBeFilteredForNow)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    BotFiltrateWidget* filter = window->filter();
    ASSERT_TRUE(filter && filter->isVisible());
    QSignalSpy changed(filter, &BotFiltrateWidget::genderChanged);
    // Female is already chosen, so this click changes nothing; the click on male is answered with
    // a toast and leaves the choice as it was. Hence no genderChanged from either.
    filter->femaleButton()->click();
    filter->maleButton()->click();
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(filter->gender(), BotGender::Female);
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "连接中，敬请期待");
    // 68 x 42 buttons at 1280 / 1920, with room for them to grow on hover.
    EXPECT_EQ(filter->maleButton()->size(), QSize(45, 28));
    EXPECT_EQ(filter->height(), 28 + 2 * (2 + 1));
}

namespace {

/// The card's plate as it is on screen: its background label, drawn at its size.
QImage plateOf(const BotSelectionCard* card)
{
    // The background is recognised by its place, not by a name: it starts at the card's corner and
    // is as wide as the card. Because of that, positions in its image are positions in the card. A
    // card without such a label gives a null image.
    for (QLabel* label : card->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (label->geometry().topLeft().isNull() && label->width() == card->width())
            return label->grab().toImage();
    return {};
}

/// True where the plate is drawn, not where the cards behind or the backdrop show through.
bool onPlate(const QImage& plate, QPoint point)
{
    constexpr int kOpaque = 200;
    // The bounds are tested first, since a pixel may only be read inside the image; a null image
    // therefore answers false. The soft edge of the plate, below 200 of 255, counts as outside.
    return plate.rect().contains(point) && qAlpha(plate.pixel(point)) >= kOpaque;
}

/// Points just inside a rounded widget's outline: its ends and its top and bottom middle.
QList<QPoint> outlineOf(const QRect& box)
{
    // The corners of the box are left out because a rounded shape does not reach them. A 45 x 28
    // box at (0, 0) has end 14 and gives (14, 13), (30, 13), (22, 1) and (22, 26).
    const int end = box.height() / 2;
    return {{box.left() + end, box.center().y()},
            {box.right() - end, box.center().y()},
            {box.center().x(), box.top() + 1},
            {box.center().x(), box.bottom() - 1}};
}

}

TEST_F(SelectionWindow, EachCardsButtonsAndNameLieOnItsPlateAndTheRowIsCentred)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() == 4; }));
    // The plate is judged by its drawn pixels, so the pictures have to be there first.
    ASSERT_TRUE(test::waitUntil([&] {
        return std::ranges::all_of(window->cards(), [](auto* card) { return card->hasPictures(); });
    }));
    // The plates are measured where the page ends its slide.
    ASSERT_TRUE(test::waitUntil([&] { return !window->isOpening(); }));
    for (BotSelectionCard* card : window->cards()) {
        const QImage plate = plateOf(card);
        ASSERT_FALSE(plate.isNull());
        QList<QWidget*> parts{card->useButton()};
        for (QLabel* label : card->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (!label->text().isEmpty())
                parts.append(label);
        // Guards the loop below: without it, a missing name label would simply not be checked.
        ASSERT_EQ(parts.size(), 3) << "the use button, the name and its shadow";
        for (QWidget* part : parts)
            for (const QPoint point : outlineOf(part->geometry()))
                EXPECT_TRUE(onPlate(plate, point))
                    << "card " << card->cardIndex() << ": " << part->metaObject()->className()
                    << " off its plate at " << point.x() << "," << point.y();
    }

    // The row of plates leaves as much of the page free on the left as on the right.
    const auto plateEdge = [](const BotSelectionCard* card, bool left) {
        // Walks along the middle row from the chosen side to the first opaque pixel, skipping the
        // transparent margin of the picture, and adds the card's own x. If the row has no such
        // pixel it returns the far side of the card, which makes the margins differ and the test
        // fail.
        const QImage plate = plateOf(card);
        const int y = plate.height() / 2;
        for (int step = 0; step < plate.width(); ++step) {
            const int x = left ? step : plate.width() - 1 - step;
            if (onPlate(plate, {x, y}))
                return card->x() + x;
        }
        return left ? card->x() + plate.width() : card->x();
    };
    const int leftFree = plateEdge(window->cards().first(), true);
    // The last column is width - 1: in a page 1280 wide, a plate ending at column 1249 leaves 30
    // columns free, as does one starting at column 30 on the left.
    const int rightFree = window->width() - 1 - plateEdge(window->cards().last(), false);
    // One percent of the width may be lost to rounding and soft edges, 12 pixels at 1280.
    EXPECT_LE(std::abs(leftFree - rightFree), window->width() / 100)
        << "free on the left " << leftFree << ", on the right " << rightFree;
}

TEST_F(SelectionWindow, EachFigureStandsClearOfItsPlatesEdgeAndTheCardLightsUnderThePointer)
{
    auto window = openWindow(agents, BotSelectionWindow::Mount::OnlyPage);
    ASSERT_TRUE(test::waitUntil([&] { return window->cards().size() == 4; }));
    ASSERT_TRUE(test::waitUntil([&] {
        return std::ranges::all_of(window->cards(), [](auto* card) { return card->hasPictures(); });
    }));
    for (BotSelectionCard* card : window->cards()) {
        // The figure is the tallest picture on the card after the background.
        QLabel* figure = nullptr;
        for (QLabel* label : card->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (!label->geometry().topLeft().isNull() && label->text().isEmpty()
                && (!figure || label->height() > figure->height()))
                figure = label;
        }
        ASSERT_TRUE(figure);
        const QImage drawn = figure->grab().toImage();
        const QImage plate = plateOf(card);
        int figureLeft = -1;
        // Goes column by column from the left and stops both loops at the first opaque pixel, so x
        // is the leftmost drawn column, not the label's edge. The result is scaled back from image
        // to widget pixels: column 50 of a 400 pixel image of a 200 pixel label is 25.
        for (int x = 0; x < drawn.width() && figureLeft < 0; ++x)
            for (int y = 0; y < drawn.height() && figureLeft < 0; ++y)
                if (qAlpha(drawn.pixel(x, y)) >= 200)
                    figureLeft = figure->x() + x * figure->width() / drawn.width();
        int plateLeft = -1;
        for (int x = 0; x < plate.width() && plateLeft < 0; ++x)
            if (onPlate(plate, {x, plate.height() / 2}))
                plateLeft = x * card->width() / plate.width();
        // -1 means that nothing opaque was drawn, which would make the distance below meaningless.
        ASSERT_GE(figureLeft, 0);
        // 12 pixels of a design 576 wide, scaled with the card: a card 288 wide needs 6.
        EXPECT_GE(figureLeft - plateLeft, card->width() * 12 / 576)
            << "card " << card->cardIndex() << ": the figure touches its plate's edge";
    }

    BotSelectionCard* card = window->cards().first();
    EXPECT_FALSE(card->isHovered());
    // Sent straight to the card, so the hover state and the rim can be read at once and do not
    // depend on where the real pointer is.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), card->mapToGlobal(QPointF(10, 10)));
    QCoreApplication::sendEvent(card, &enter);
    EXPECT_TRUE(card->isHovered());
    const auto* rim = card->findChild<QWidget*>(QStringLiteral("botSelectionCardRim"));
    ASSERT_TRUE(rim && rim->isVisible());
    const QImage plate = plateOf(card);
    const QRect around = rim->geometry();
    // The middle of each side, one pixel in. The rim has to follow the plate that is drawn rather
    // than the card's rectangle, which includes a transparent margin.
    for (const QPoint edge : {QPoint(around.center().x(), around.top() + 1),
                              QPoint(around.center().x(), around.bottom() - 1),
                              QPoint(around.left() + 1, around.center().y()),
                              QPoint(around.right() - 1, around.center().y())})
        EXPECT_TRUE(onPlate(plate, edge))
            << "the rim leaves the plate at " << edge.x() << "," << edge.y();
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    EXPECT_FALSE(card->isHovered());
}
