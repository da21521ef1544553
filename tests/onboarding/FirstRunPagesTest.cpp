/*
 * Checks the pages of a first run: the nickname rule, the passport card, the tutorial cards, the
 * promotion video and the window that leads through them. The tests use real widgets and a test
 * server whose answers can be failed or held back, and read the outcome from signals, toasts,
 * stored settings, pixels and the journal of reports. Several pages can be ended in more than one
 * way, so many tests keep events running after the first finish to prove that no second one
 * follows. The picture tests compare exact pixels, and repeat themselves in child processes to
 * cover other screen ratios.
 */
#include "OnboardingServer.h"
#include "SessionHost.h"
#include "audio/SoundServer.h"
#include "audio/devices/AudioDeviceWatcher.h"
#include "float/AnalyticsJournal.h"

#include "core/config/UserConfig.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/passport/NicknamePattern.h"
#include "onboarding/passport/PassportInfoWidget.h"
#include "onboarding/passport/PassportWindow.h"
#include "onboarding/tutorial/PromotionVideoWindow.h"
#include "onboarding/tutorial/TutorialWindow.h"
#include "proto/e_proxy.pb.h"
#include "sdk/pharox/EventIds.h"
#include "sdk/pharox/Events.h"
#include "support/LogCapture.h"
#include "support/server/Wait.h"
#include "ui/dialogs/ConfirmDialog.h"
#include "ui/toast/ToastWidget.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

/// The tip's finishing fade and the skip button's delay, short.
constexpr int kQuickFadeMs = 40;
constexpr int kQuickSkipDelayMs = 50;

// Takes the page over and hands it back once it is exposed. It records a failed exposure with
// EXPECT because ASSERT returns without a value, which a function that returns the page cannot do;
// the test then goes on.
template <typename Page>
std::unique_ptr<Page> shown(std::unique_ptr<Page> page)
{
    page->resize(1280, 720);
    page->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    return page;
}

}

TEST(NicknamePattern, TakesLettersDigitsAndIdeographsOnly)
{
    // The refusals cover separate risks: a space or underscore inside an otherwise good name, an
    // emoji that takes two UTF-16 units, half-width kana, which are letters but not accepted ones,
    // and the empty name, since a match needs at least one character.
    const struct {
        const char* name;
        bool valid;
    } cases[] = {
        {"小明A1", true},   {"Mika", true},    {"㐀丂豈", true},
        {"小明 A1", false}, {"小明_1", false}, {"小明\U0001F600", false},
        {"ｱｲｳ", false},     {"", false},
    };
    for (const auto& [name, valid] : cases)
        EXPECT_EQ(NicknamePattern::matches(QString::fromUtf8(name)), valid) << name;
}

// Names the suite; the server and its controls come from the base fixture, as they do for
// Onboarding below.
class Passport : public SignedIn {};

TEST_F(Passport, ConfirmsOnlyWithANicknameAndAGender)
{
    auto card = std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding);
    card->resize(1084, 700);
    // A default name that breaks the nickname rule is dropped whole, while one that is merely too
    // long is cut: ten letters become the first seven.
    card->setDefaultNickname(QStringLiteral("Tom Lee"));
    EXPECT_TRUE(card->nickname().isEmpty()) << "a name with a space is not offered";
    card->setDefaultNickname(QStringLiteral("ABCDEFGHIJ"));
    EXPECT_EQ(card->nickname(), "ABCDEFG") << "the field keeps seven characters";
    EXPECT_FALSE(card->confirmButton()->isEnabled()) << "a filled name alone is not enough";
    card->selectGender(PassportInfoWidget::Undisclosed);
    EXPECT_TRUE(card->confirmButton()->isEnabled());
    // The gender is still chosen here, so the three spaces alone disable the button: a name of
    // blanks counts as none.
    card->nicknameField()->setText(QStringLiteral("   "));
    EXPECT_FALSE(card->confirmButton()->isEnabled());
}

TEST_F(Passport, SaysWhatItCutsOffAndWhatConfirmingStillNeeds)
{
    // Gives an empty string when there is no toast, so a comparison fails with a readable message
    // instead of reading through null.
    const auto toastText = [] {
        const ToastWidget* toast = ToastWidget::current();
        return toast ? toast->text() : QString();
    };
    auto card = std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding);
    card->resize(1084, 700);
    card->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    QPushButton* confirm = card->confirmButton();

    // The press must be answered although the card is not ready to be confirmed. With both the
    // name and the gender missing, the name is asked for first.
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(toastText(), QStringLiteral("请先填写昵称"));

    // Typed key by key, as a user would: of eleven letters seven stay, and the limit is told at
    // the moment it cuts something off.
    QTest::keyClicks(card->nicknameField(), QStringLiteral("Alexandrina"));
    EXPECT_EQ(card->nickname(), QStringLiteral("Alexand"));
    EXPECT_EQ(toastText(), QStringLiteral("昵称最多7个字"));

    // The name is filled now, so the same press moves on to the next thing missing.
    QTest::mouseClick(confirm, Qt::LeftButton);
    EXPECT_EQ(toastText(), QStringLiteral("请先选择性别"));
}

namespace {

/// The card's picture `name` scaled to `device` pixels, as the card scales it.
QImage cardPicture(const char* name, QSize device)
{
    // Stretched to the exact size with the same smooth scaling as the card's, because the
    // comparison allows no tolerance: another mode would differ in nearly any detail. The fixed
    // format lets pixels from different sources be compared as plain numbers.
    return QPixmap(QStringLiteral(":/Lumiaro/resources/") + QLatin1String(name))
        .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

/// The opaque pixels of `expected` that `painted` differs in, where no field or button lies: left
/// of the fields' column and above the nickname field, a little inside their design edges.
int differencesBesideTheFields(const QImage& painted, const QImage& expected)
{
    const QImage card = painted.convertToFormat(QImage::Format_ARGB32);
    // The limits scale with the card. At the design size they are 310 and 195; at 813 x 525 they
    // are 813 * 310 / 1084 = 232 and 525 * 195 / 700 = 146, rounded down.
    const int fieldsLeft = expected.width() * 310 / 1084;
    const int fieldsTop = expected.height() * 195 / 700;
    int differences = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const bool besideTheFields = x < fieldsLeft || y < fieldsTop;
            const QRgb want = expected.pixel(x, y);
            // Pixels that are not fully opaque are skipped, as they blend with what lies behind
            // the card and would differ on the desktop without any fault of the picture.
            if (besideTheFields && qAlpha(want) == 255 && card.pixel(x, y) != want)
                ++differences;
        }
    }
    return differences;
}

/// What the desktop shows of `card`, through the compositor, in device pixels.
QImage onScreen(const QWidget& card)
{
    // Takes the whole primary screen, so the card has to lie on it with nothing in front.
    const QPixmap desktop = QGuiApplication::primaryScreen()->grabWindow(0);
    const double dpr = desktop.devicePixelRatio();
    // The desktop image is in device pixels while the widget reports logical ones. At a ratio of 2
    // a card at (10, 10) is cut out from (20, 20), and 813 x 525 becomes 1626 x 1050.
    const QPoint at = (QPointF(card.mapToGlobal(QPoint())) * dpr).toPoint();
    return desktop.toImage().copy(QRect(at, card.size() * dpr));
}

// Like shown, but at a size of the caller's choosing, which here decides the picture to expect.
std::unique_ptr<PassportInfoWidget> shownCard(QSize size)
{
    auto card = std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding);
    card->resize(size);
    card->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(card.get()));
    return card;
}

// The tests tell the two pictures apart by comparing pointers with these arrays, not by comparing
// text. A table row has to name the array itself; a literal with the same letters would not be
// equal to it.
constexpr char kSmallCard[] = "tutorial_passer_1x.png";
constexpr char kLargeCard[] = "tutorial_passer.png";

/// Card sizes at a device ratio of one: the usual window's, the design's, and wider.
const struct {
    QSize size;
    const char* picture;
} kCardSizes[] = {
    {{813, 525}, kSmallCard},
    {{1084, 700}, kSmallCard},
    {{1300, 840}, kLargeCard},
};

}

TEST_F(Passport, AGrabOfACardThatNeverShowedPaintsItFromThePictureThatCoversIt)
{
    for (const auto& [size, picture] : kCardSizes) {
        const QImage expected = cardPicture(picture, size);
        const QImage other = cardPicture(picture == kSmallCard ? kLargeCard : kSmallCard, size);
        // If the two pictures were equal outside the fields at this size, finding no differences
        // later would not show which one was painted.
        ASSERT_GT(differencesBesideTheFields(other, expected), 0) << "the pictures look alike";
        auto card = std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding);
        card->resize(size);
        // No event runs between the creation and this grab, so a card that needs the large picture
        // must have it at once here and cannot leave it to a later reading.
        EXPECT_EQ(differencesBesideTheFields(card->grab().toImage(), expected), 0)
            << size.width() << "x" << size.height() << " from " << picture;
    }
}

TEST_F(Passport, AShownCardWiderThanItsDesignTurnsToTheLargePictureOnceItIsRead)
{
    {
        // Closed before its large picture is read: the reading must not reach it afterwards.
        const auto closed = shownCard({1300, 840});
    }
    for (const auto& [size, picture] : kCardSizes) {
        const QImage expected = cardPicture(picture, size);
        const auto card = shownCard(size);
        // A shown card may start with the other picture and change once the large one is read,
        // hence a wait instead of a single look.
        const bool painted = test::waitUntil(
            [&] { return differencesBesideTheFields(onScreen(*card), expected) == 0; });
        EXPECT_TRUE(painted) << size.width() << "x" << size.height() << " from " << picture;
        // The match above may be reached at once, so the card is watched a little longer and
        // compared again: a late change to the large picture would show here.
        if (picture == kSmallCard) {
            test::runEventsFor(std::chrono::milliseconds(200));
            EXPECT_EQ(differencesBesideTheFields(onScreen(*card), expected), 0)
                << "a card the small picture covers keeps it";
        }
    }
}

namespace {

// Tells a child process that it is one and which ratio it has to check. When it is not set, the
// test runs as the parent.
constexpr const char* kScaledScreenVariable = "PASSPORT_TEST_SCREEN_RATIO";
constexpr QPoint kWholeDevicePixels{10, 10};

/// The usual window's card and the design's, on screens of each ratio.
const struct {
    // The width in device pixels decides, and the small picture covers up to 1084: 813 * 1.25 is
    // 1016, still small, while 813 * 1.5 is 1219 and 1084 * 1.5 is 1626, both large.
    double ratio;
    QSize size;
    const char* picture;
} kCardsOnScreens[] = {
    {1, {813, 525}, kSmallCard},   {1, {1084, 700}, kSmallCard},   {1.25, {813, 525}, kSmallCard},
    {1.5, {813, 525}, kLargeCard}, {1.5, {1084, 700}, kLargeCard}, {2, {813, 525}, kLargeCard},
};

/// Shows a card of each size of the table at this process's screen ratio: its first paint is
/// already the picture that covers it, and the screen keeps that picture.
void paintCardsAtTheScreensRatio(double ratio)
{
    for (const auto& [rowRatio, size, picture] : kCardsOnScreens) {
        // Comparing doubles exactly is sound for these ratios: 1, 1.25, 1.5 and 2 have exact
        // binary values and survive the trip through the environment as text.
        if (rowRatio != ratio)
            continue;
        const std::string what = std::to_string(ratio) + " " + std::to_string(size.width()) + "x"
                                 + std::to_string(size.height()) + " from " + picture;
        auto card = std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding);
        // Proves that the process really runs at the ratio it was started for; otherwise the rows
        // would be checked against the wrong picture.
        ASSERT_DOUBLE_EQ(card->devicePixelRatioF(), ratio);
        // Where the card lies on whole device pixels, and fits the screen at every ratio.
        card->setWindowFlags(Qt::FramelessWindowHint);
        // The flags and the position are set before show(), since changing the flags of a shown
        // widget hides it again, and without a frame the card itself starts at this point.
        card->move(kWholeDevicePixels);
        card->resize(size);
        card->show();
        // Before any event: this paint is the first the shown card makes.
        const QImage first = card->grab().toImage();
        // Scaled to the size the grab really has, so rounding of fractional device sizes, such as
        // 813 * 1.25, cannot make the images differ in size.
        const QImage expected = cardPicture(picture, first.size());
        const QImage other =
            cardPicture(picture == kSmallCard ? kLargeCard : kSmallCard, first.size());
        ASSERT_GT(differencesBesideTheFields(other, expected), 0) << "the pictures look alike";
        EXPECT_EQ(differencesBesideTheFields(first, expected), 0) << "first paint, " << what;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(card.get()));
        // The first paint was right; after this pause the screen must still agree, so a later
        // repaint with another picture would be caught.
        test::runEventsFor(std::chrono::milliseconds(200));
        EXPECT_EQ(differencesBesideTheFields(onScreen(*card), expected), 0)
            << "on screen, " << what;
    }
}

}

TEST_F(Passport, ACardIsSharpFromItsFirstPaintAtEveryScreenRatio)
{
    // The child runs this very test. Returning here keeps it from starting children of its own.
    if (qEnvironmentVariableIsSet(kScaledScreenVariable)) {
        paintCardsAtTheScreensRatio(qEnvironmentVariable(kScaledScreenVariable).toDouble());
        return;
    }
    // The parent checks ratio 1 in its own process, so the tests have to be started on an unscaled
    // screen.
    paintCardsAtTheScreensRatio(1);
    // The ratio is chosen when the application starts, so each other one runs in a process of its
    // own.
    for (const double ratio : {1.25, 1.5, 2.0}) {
        const QString text = QString::number(ratio);
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Qt reads this variable while the application starts, so setting it in the running
        // process would have no effect.
        environment.insert("QT_SCALE_FACTOR", text);
        environment.insert(kScaledScreenVariable, text);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        // Starts the same program with just this test. The filter repeats the test's name as text,
        // so the two have to be renamed together.
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=Passport.ACardIsSharpFromItsFirstPaintAtEveryScreenRatio"});
        ASSERT_TRUE(child.waitForFinished(60000)) << "ratio " << ratio;
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << "ratio " << ratio << "\n" << output.toStdString();
        // An exit code of 0 is not enough: a filter that matches no test also ends with 0. The
        // count shows that the child did run one.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

TEST_F(Passport, ARefusalKeepsTheCardOpenAndAForcedLogoutStaysSilent)
{
    // A refusal without words gets the general text with its code, one with words shows those, and
    // the code of a forced logout shows no toast even though words came with it. The HTTP case
    // carries Qt's error number, not the status: 500 arrives as InternalServerError, which is 401,
    // so the toast ends in 401.
    const struct {
        int funRet;
        QString message;
        QString toast;
        int httpStatus = 0;
    } cases[] = {
        {-20, {}, QStringLiteral("用户信息更新失败（-20）")},
        {-21, QStringLiteral("昵称重复"), QStringLiteral("昵称重复")},
        {-3000023, QStringLiteral("登录失效"), {}},
        // The transport's own words (English, with the address) belong in the log.
        {0,
         {},
         QStringLiteral("用户信息更新失败（%1）").arg(QNetworkReply::InternalServerError),
         500},
    };
    for (const auto& each : cases) {
        auto card = shown(std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding));
        QSignalSpy finished(card.get(), &PassportInfoWidget::passportFinished);
        card->nicknameField()->setText(QStringLiteral("小明"));
        card->selectGender(PassportInfoWidget::Male);
        // Set before the confirm, because it shapes the answer to the request that the confirm
        // sends.
        server.fault(
            "UpdUserInfo",
            {.httpStatus = each.httpStatus, .funRet = each.funRet, .errMsg = each.message});
        testing_support::LogCapture log;
        card->onConfirmClicked();
        server.waitFor("UpdUserInfo");
        // The session logs the failure just before it hands it to the card.
        ASSERT_TRUE(test::waitUntil([&] { return log.count("用户信息更新") > 0; })) << each.funRet;
        // The log line comes first and the card hears of it afterwards, so the toast needs a
        // moment. For the silent case the same pause gives an unwanted toast time to appear.
        test::runEventsFor(std::chrono::milliseconds(300));
        EXPECT_TRUE(finished.isEmpty());
        EXPECT_FALSE(UserConfig::isPassportShown());
        ToastWidget* toast = ToastWidget::current();
        EXPECT_EQ(toast ? toast->text() : QString(), each.toast) << each.funRet;
        // A toast left open would still be the current one in the next round and could pass for
        // its result.
        if (toast)
            toast->close();
        server.clearRecord();
    }
}

TEST_F(Passport, AForbiddenNameIsRefusedHereAndAnAcceptedOneIsSaved)
{
    auto card = shown(std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding));
    QSignalSpy finished(card.get(), &PassportInfoWidget::passportFinished);
    card->nicknameField()->setText(QStringLiteral("小明_1"));
    // With a gender chosen, the underscore is the one thing left that can stop the confirm.
    card->selectGender(PassportInfoWidget::Female);
    card->onConfirmClicked();
    ASSERT_TRUE(ToastWidget::current());
    EXPECT_EQ(ToastWidget::current()->text(), "昵称仅支持中英文与数字");
    // The name is refused on this side, before any request is sent.
    EXPECT_TRUE(server.record("UpdUserInfo").isEmpty());

    // A space inside a name is refused, but those around it are cut off first: the name passes and
    // reaches the server as two characters.
    card->nicknameField()->setText(QStringLiteral(" 小明 "));
    card->onConfirmClicked();
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    const auto sent = server.record("UpdUserInfo").last().as<nexo::qz::e_proxy::UpdUserInfoReq>();
    EXPECT_EQ(sent.user_info().name(), "小明");
    EXPECT_EQ(sent.user_info().gender(), nexo::qz::common::GENDER_TYPE_FEMALE);
    // Nothing touched the minor mode in this test, so it has to be sent as off.
    EXPECT_FALSE(sent.user_info().is_teenager());
    EXPECT_TRUE(UserConfig::isPassportShown());
}

TEST_F(Passport, ASecondConfirmWhileTheFirstIsOnItsWaySendsNothing)
{
    float_tests::AnalyticsJournal journal;
    auto card = shown(std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding));
    QSignalSpy finished(card.get(), &PassportInfoWidget::passportFinished);
    card->nicknameField()->setText(QStringLiteral("Mika"));
    card->selectGender(PassportInfoWidget::Male);
    // Holding the answer keeps the first request open while the further presses arrive; with a
    // quick answer they might come too late to test anything.
    holdNext("UpdUserInfo");
    QTest::mouseClick(card->confirmButton(), Qt::LeftButton);
    server.waitFor("UpdUserInfo");
    // Both ways in are tried while the request is open: presses on the button and a direct call of
    // the handler.
    QTest::mouseDClick(card->confirmButton(), Qt::LeftButton);
    card->onConfirmClicked();
    server.release("UpdUserInfo");
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    // Time for a second request or a second finish to turn up after the release.
    test::runEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(server.record("UpdUserInfo").size(), 1);
    EXPECT_EQ(finished.size(), 1) << "the step would finish twice";
    int submits = 0;
    // Adds 1 for each report whose code contains the submit button's name. Presses that send
    // nothing must not be reported as submits either.
    for (const auto& event : journal.events())
        submits += event.code.find(elementName(ElementId::SubmitBtn)) != std::string::npos;
    EXPECT_EQ(submits, 1);

    // Once answered, the card may be confirmed again.
    server.fault("UpdUserInfo", {.funRet = -20});
    card->onConfirmClicked();
    // Waits for the second request in all, as the accepted first one is still in the record.
    server.waitFor("UpdUserInfo", 2);
    // The refusal has to reach the card before the next confirm, since a card still waiting for
    // its answer ignores it. The record is then cleared, so the count below is of the last confirm
    // alone.
    test::runEventsFor(std::chrono::milliseconds(300));
    server.clearRecord();
    card->onConfirmClicked();
    server.waitFor("UpdUserInfo");
    EXPECT_EQ(server.record("UpdUserInfo").size(), 1) << "a refusal lets the user try again";
}

TEST_F(Passport, ALateAnswerForAClosedCardDoesNothing)
{
    auto card = shown(std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding));
    card->nicknameField()->setText(QStringLiteral("Mika"));
    card->selectGender(PassportInfoWidget::Male);
    // The order is the point: the request is sent and held, the card destroyed, and only then the
    // answer let through.
    holdNext("UpdUserInfo");
    card->onConfirmClicked();
    server.waitFor("UpdUserInfo");
    card.reset();
    server.release("UpdUserInfo");
    test::runEventsFor(std::chrono::milliseconds(500));
    // The answer is a success, yet nothing may be stored for a card that is gone. A callback that
    // still reached into the card would also do its harm during the wait above.
    EXPECT_FALSE(UserConfig::isPassportShown());
}

namespace {

/// The picture the button shows, at its device pixels.
QImage shownPicture(QPushButton* button)
{
    // Asks the icon for its pixels at the button's own ratio. Both helpers end in the same
    // premultiplied format, so that equal pictures compare as equal images.
    return button->icon()
        .pixmap(button->size(), button->devicePixelRatioF())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

/// The resource `name` at the button's device pixels.
QImage pictureFor(QPushButton* button, const char* name)
{
    const double dpr = button->devicePixelRatioF();
    // Rounded to the nearest pixel: a button 45 wide at a ratio of 1.25 gives 56.25 and so 56.
    const QSize device(qRound(button->width() * dpr), qRound(button->height() * dpr));
    return QPixmap(QStringLiteral(":/Lumiaro/resources/") + QLatin1String(name))
        .scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}

TEST_F(Passport, TheButtonsShowTheirPicturesWhetherTheCardShowsOrIsOnlyGrabbed)
{
    // A card that is only grabbed never gets a show event, so pictures prepared on showing alone
    // would be missing in the first round.
    for (const bool show : {false, true}) {
        auto card = std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding);
        card->resize(1280, 720);
        if (show)
            card = shown(std::move(card));
        else
            card->grab();
        EXPECT_EQ(shownPicture(card->genderButton(PassportInfoWidget::Male)),
                  pictureFor(card->genderButton(PassportInfoWidget::Male), "gender_male.png"))
            << "shown=" << show;
        EXPECT_EQ(shownPicture(card->confirmButton()),
                  pictureFor(card->confirmButton(), "tutorial_confirm.png"));

        // With a name and a gender the confirm button changes to its other picture, and the gender
        // buttons show one selection at a time: female turns to its selected picture, male keeps
        // the plain one.
        card->nicknameField()->setText(QStringLiteral("Tom"));
        card->selectGender(PassportInfoWidget::Female);
        EXPECT_EQ(shownPicture(card->genderButton(PassportInfoWidget::Female)),
                  pictureFor(card->genderButton(PassportInfoWidget::Female),
                             "gender_famale_selected.png"))
            << "shown=" << show;
        EXPECT_EQ(shownPicture(card->genderButton(PassportInfoWidget::Male)),
                  pictureFor(card->genderButton(PassportInfoWidget::Male), "gender_male.png"));
        EXPECT_EQ(shownPicture(card->confirmButton()),
                  pictureFor(card->confirmButton(), "tutorial_confirm_hover.png"));
    }
}

TEST_F(Passport, MinorModeGoesOffAtOnceButOnOnlyThroughTheDialog)
{
    auto card = shown(std::make_unique<PassportInfoWidget>(nullptr, PassportFromOnboarding));
    ASSERT_FALSE(card->isMinorModeOn());
    // The pointer may be null when no dialog came up; callers assert on it, because the EXPECT in
    // here does not end the test.
    const auto openDialog = [&] {
        card->minorToggle()->click();
        auto* dialog = card->findChild<ConfirmDialog*>();
        EXPECT_TRUE(dialog && dialog->isVisible()) << "switching on asks first";
        return dialog;
    };
    // The buttons are found by object name. An ASSERT in here leaves just the lambda, not the
    // test, so a missing button shows in the checks that follow.
    const auto press = [](ConfirmDialog* dialog, const char* button) {
        auto* target = dialog->findChild<QWidget*>(button);
        ASSERT_TRUE(target) << button;
        QTest::mouseClick(target, Qt::LeftButton);
    };

    // The pointer turns null when the dialog is deleted. Waiting for that matters for the next
    // round: openDialog takes the first dialog it finds under the card, which could otherwise be
    // the old one.
    QPointer<ConfirmDialog> dialog = openDialog();
    ASSERT_TRUE(dialog);
    press(dialog, "cancelBtn");
    ASSERT_TRUE(test::waitUntil([&] { return dialog.isNull(); }));
    EXPECT_FALSE(card->isMinorModeOn()) << "cancelling changes nothing";

    dialog = openDialog();
    ASSERT_TRUE(dialog);
    press(dialog, "confirmBtn");
    EXPECT_TRUE(card->isMinorModeOn());
    // The toggle carries the state a second time as a property, which has to agree with the card's
    // own.
    EXPECT_TRUE(card->minorToggle()->property("isMinorModeOn").toBool());
    ASSERT_TRUE(test::waitUntil([&] { return dialog.isNull(); }));

    card->minorToggle()->click();
    EXPECT_FALSE(card->isMinorModeOn()) << "switching off needs no confirmation";
    // This holds because the confirmed dialog was waited out above; any dialog found now would be
    // a new question.
    EXPECT_EQ(card->findChild<ConfirmDialog*>(), nullptr);
}

TEST_F(Passport, ItsMinorModeQuestionGoesWithTheCard)
{
    QWidget host;
    host.resize(1280, 720);
    // Owned by the host, so it is freed even if an assertion ends the test before the delete
    // below.
    auto* card = new PassportInfoWidget(&host, PassportFromOnboarding);
    card->setGeometry(0, 0, 1084, 700);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    card->minorToggle()->click();
    // Searched from the host, which finds the question whether it hangs on the card or on the
    // window around it.
    QPointer<ConfirmDialog> dialog = host.findChild<ConfirmDialog*>();
    ASSERT_TRUE(dialog && dialog->isVisible()) << "asked over the card's window";
    delete card;
    // Either end will do, deleted or just hidden; the guarded pointer makes the first check safe
    // to read after a deletion.
    EXPECT_TRUE(test::waitUntil([&] { return !dialog || !dialog->isVisible(); }))
        << "the question stays over whatever page comes next";
}

class Onboarding : public SignedIn {};

TEST_F(Onboarding, AWindowOfItsOwnHasRoundedCorners)
{
    auto window = shown(std::make_unique<OnboardingWindow>());
    const QRegion shape = window->windowHandle()->mask();
    EXPECT_FALSE(shape.contains(QPoint(0, 0)));
    EXPECT_FALSE(shape.contains(QPoint(window->width() - 1, window->height() - 1)));
    // The centre is checked as well, because an empty shape would pass the two corner checks.
    EXPECT_TRUE(shape.contains(QPoint(window->width() / 2, window->height() / 2)));
}

TEST_F(Onboarding, OnTheLastCardAKeyFinishesOnceButAModifierOrARepeatDoesNot)
{
    auto tutorial = shown(std::make_unique<TutorialWindow>());
    // Shortened before any key is pressed, so that the pauses of three fades, 120 ms, are enough
    // to see a finish that should not happen.
    tutorial->setFinishFadeMs(kQuickFadeMs);
    QSignalSpy finished(tutorial.get(), &TutorialWindow::tutorialFinished);
    // Pressed on the first card, before the last one has been seen, where a key has no effect.
    QTest::keyClick(tutorial.get(), Qt::Key_Space);
    tutorial->rightZone()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !tutorial->isSliding(); }));
    ASSERT_TRUE(tutorial->finishButton()->isVisible());
    EXPECT_TRUE(!tutorial->leftZone()->isHidden() && tutorial->rightZone()->isHidden())
        << "the last card can only go back";

    for (const Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt, Qt::Key_Meta})
        QTest::keyClick(tutorial.get(), modifier);
    // Built by hand because keyClick sends no auto-repeat; the last argument marks it as one. It
    // stands for a key still held down from an earlier page.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(tutorial.get(), &repeat);
    test::runEventsFor(std::chrono::milliseconds(3 * kQuickFadeMs));
    EXPECT_TRUE(finished.isEmpty()) << "a key before the last card, a modifier or a repeat";
    EXPECT_TRUE(tutorial->isVisible());

    QTest::keyClick(tutorial.get(), Qt::Key_Return);
    // Arrives while the fade started by Return is running, so it must not start a second finish.
    QTest::keyClick(tutorial.get(), Qt::Key_Space);
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    test::runEventsFor(std::chrono::milliseconds(3 * kQuickFadeMs));
    EXPECT_EQ(finished.size(), 1) << "a second key during the fade finishes nothing more";
    EXPECT_FALSE(tutorial->isVisible()) << "the page closes itself";
}

TEST_F(Onboarding, TheCardShownFollowsTheSlidesAndTheSizeOfItsPlace)
{
    auto tutorial = shown(std::make_unique<TutorialWindow>());
    // Asks for the current card at each call, as a slide puts another one in its place.
    const auto picture = [&] { return tutorial->currentCard()->pixmap(); };
    const auto fits = [&] {
        // The picture has to fill its place in device pixels, so that it is neither stretched nor
        // blurred on a scaled screen.
        const QSize place = tutorial->currentCard()->size() * tutorial->devicePixelRatioF();
        return picture().size() == place;
    };
    EXPECT_TRUE(fits());
    tutorial->resize(960, 540);
    ASSERT_TRUE(test::waitUntil(fits)) << "the card keeps its size after a resize";
    // Taken after the resize, so it can be compared with what the same card shows at the same size
    // when the slides return to it.
    const QImage first = picture().toImage();

    tutorial->rightZone()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !tutorial->isSliding(); }));
    ASSERT_EQ(tutorial->currentIndex(), 1);
    EXPECT_TRUE(fits());
    EXPECT_NE(picture().toImage(), first) << "the second card shows the first card's picture";

    tutorial->leftZone()->click();
    ASSERT_TRUE(test::waitUntil([&] { return !tutorial->isSliding(); }));
    EXPECT_EQ(picture().toImage(), first);
}

TEST_F(Onboarding, ShowsTheListedStepsInOrderAndFinishesAfterTheLast)
{
    // An empty list and a list whose number leads to no page both finish inside showPage, with no
    // page shown. Where a page is shown, finishing waits for the user.
    const struct {
        QList<int> pages;
        int finishedAtOnce;
        const char* firstPage;
    } cases[] = {
        {{}, 1, nullptr},
        {{7}, 1, nullptr},
        {{PassportPage}, 0, "PassportWindow"},
        {{TutorialCarouselPage, PassportPage}, 0, "TutorialWindow"},
    };
    for (const auto& each : cases) {
        auto window = shown(std::make_unique<OnboardingWindow>());
        // Connected before showPage, since the first two cases emit during that call.
        QSignalSpy finished(window.get(), &OnboardingWindow::finished);
        window->showPage(each.pages);
        EXPECT_EQ(finished.size(), each.finishedAtOnce);
        QWidget* page = window->currentPage();
        // The comparison takes null as equal to null alone, so one check covers both no page and
        // the expected class.
        EXPECT_STREQ(page ? page->metaObject()->className() : nullptr, each.firstPage);
    }
}

TEST_F(Onboarding, TheCardsComeBeforeThePassportAndTheCloseButtonOnlyTells)
{
    auto window = shown(std::make_unique<OnboardingWindow>());
    QSignalSpy finished(window.get(), &OnboardingWindow::finished);
    QSignalSpy closed(window.get(), &OnboardingWindow::userClosed);
    window->showPage({TutorialCarouselPage, PassportPage});
    EXPECT_TRUE(UserConfig::isTutorialCarouselShown()) << "recorded as soon as it shows";
    auto* tutorial = qobject_cast<TutorialWindow*>(window->currentPage());
    ASSERT_TRUE(tutorial);

    // The close button is handled and passed on as userClosed; the window stays open, leaving the
    // decision to the receiver.
    EXPECT_TRUE(window->handleCloseButton());
    EXPECT_EQ(closed.size(), 1);
    EXPECT_TRUE(window->isVisible());

    tutorial->rightZone()->click();
    tutorial->rightZone()->click();
    EXPECT_TRUE(tutorial->isSliding());
    ASSERT_TRUE(test::waitUntil([&] { return !tutorial->isSliding(); }));
    EXPECT_EQ(tutorial->currentIndex(), 1) << "a click during the slide starts no second one";
    // The fade keeps its normal length in this test. Right after the key the window is not
    // finished, and the end of the fade brings the passport, not the end of the whole run.
    QTest::keyClick(tutorial, Qt::Key_Space);
    EXPECT_TRUE(finished.isEmpty()) << "the tip fades out first";
    ASSERT_TRUE(
        test::waitUntil([&] { return qobject_cast<PassportWindow*>(window->currentPage()); }));
    EXPECT_TRUE(finished.isEmpty());

    auto* passport = qobject_cast<PassportWindow*>(window->currentPage());
    // Emitted by hand to stand for a confirmed passport, so the order of the pages is tested
    // without a request. As the last listed step, it finishes the window within the call.
    emit passport->passportFinished();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(Onboarding, SkippingThePromotionVideoStopsItAndFinishesOnce)
{
    auto video = shown(std::make_unique<PromotionVideoWindow>());
    QSignalSpy finished(video.get(), &PromotionVideoWindow::finished);
    // Waits for both: the video plays from the start, while the skip button appears later and its
    // overlay may not exist yet, hence the null check.
    ASSERT_TRUE(test::waitUntil([&] {
        return video->player()->playbackState() == QMediaPlayer::PlayingState
               && video->skipOverlay() && video->skipOverlay()->isVisible();
    })) << "the skip button shows once the video plays";
    // The overlay's position is compared in screen coordinates, measured back from the page's
    // lower right corner.
    const QPoint corner = video->mapToGlobal(QPoint(video->width(), video->height()));
    EXPECT_EQ(video->skipOverlay()->pos(), corner - PromotionVideoWindow::kSkipInset);
    // Read before the skip. A player that ran on would pass this position during the wait below; a
    // stopped one stays at or under it.
    const qint64 playedTo = video->player()->position();

    video->skipButton()->click();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(video->player()->playbackState(), QMediaPlayer::StoppedState);
    EXPECT_FALSE(video->skipOverlay()->isVisible());
    test::runEventsFor(std::chrono::milliseconds(600));
    EXPECT_LE(video->player()->position(), playedTo) << "nothing plays on behind the next page";
    // Closing finishes a page that is still open, but the skip has already done so, and the count
    // must stay at one.
    video->close();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(Onboarding, ThePromotionVideosSoundMovesToTheDefaultOutputTheUserChooses)
{
    AudioDeviceWatcher* devices = AudioDeviceWatcher::instance();
    // As long as the first output is pending, a change could come from the start of the audio
    // rather than from the headset.
    ASSERT_TRUE(test::waitUntil([&] { return !devices->isInitialOutputPending(); }));
    auto video = shown(std::make_unique<PromotionVideoWindow>());
    auto* output = video->findChild<QAudioOutput*>();
    ASSERT_NE(output, nullptr);
    QSignalSpy changes(devices, &AudioDeviceWatcher::defaultOutputChanged);
    sound_server::plugInDefaultOutput(QStringLiteral("headset"));
    ASSERT_TRUE(test::waitUntil([&] { return !changes.isEmpty(); }));
    EXPECT_EQ(output->device().id(), QByteArray("headset"));
}

TEST_F(Onboarding, ASkipBeforeTheButtonShowsKeepsItHidden)
{
    auto quick = std::make_unique<PromotionVideoWindow>();
    // Set before the page shows, so that the short delay is the one its timer uses.
    quick->setSkipDelayMs(kQuickSkipDelayMs);
    auto video = shown(std::move(quick));
    QSignalSpy finished(video.get(), &PromotionVideoWindow::finished);
    video->onSkipClicked();
    EXPECT_EQ(finished.size(), 1);
    // 150 ms, three times the delay: the timer has run out by now if the skip did not stop it. The
    // overlay may exist, but must stay hidden on a page that is finished.
    test::runEventsFor(std::chrono::milliseconds(3 * kQuickSkipDelayMs));
    ASSERT_TRUE(video->skipOverlay());
    EXPECT_FALSE(video->skipOverlay()->isVisible()) << "the pending timer shows nothing";
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(Onboarding, ThePromotionVideoFinishesAtItsEndOrWhenClosed)
{
    {
        auto video = shown(std::make_unique<PromotionVideoWindow>());
        QSignalSpy finished(video.get(), &PromotionVideoWindow::finished);
        video->close();
        EXPECT_EQ(finished.size(), 1);
        // Closed before the normal skip delay had passed, so no overlay was made at all.
        EXPECT_EQ(video->skipOverlay(), nullptr);
    }
    auto video = shown(std::make_unique<PromotionVideoWindow>());
    QSignalSpy finished(video.get(), &PromotionVideoWindow::finished);
    ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); })) << "the video ends";
    // An error reported after the end is one more way to finish, and must add nothing to the one
    // already counted.
    video->onPlaybackError();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(Onboarding, EveryReportOfTheCardsAndTheVideoCarriesTheSessionOfTheirPage)
{
    // Created before the pages, since the first card is reported as soon as it shows.
    float_tests::AnalyticsJournal journal;
    SessionHost host;
    host.resize(1280, 720);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    {
        // A block for each page ends the tutorial before the video opens, which keeps the reports
        // of the two in a fixed order.
        TutorialWindow tutorial(&host);
        tutorial.setFinishFadeMs(kQuickFadeMs);
        tutorial.resize(host.size());
        tutorial.show();
        tutorial.rightZone()->click();
        ASSERT_TRUE(test::waitUntil([&] { return !tutorial.isSliding(); }));
        tutorial.leftZone()->click();
        ASSERT_TRUE(test::waitUntil([&] { return !tutorial.isSliding(); }));
        QSignalSpy finished(&tutorial, &TutorialWindow::tutorialFinished);
        // The tutorial is back on its first card here. The key still finishes it, because the last
        // card has been seen by now; before that, a key on the first card does nothing.
        QTest::keyClick(&tutorial, Qt::Key_Space);
        ASSERT_TRUE(test::waitUntil([&] { return !finished.isEmpty(); }));
    }
    {
        auto video = std::make_unique<PromotionVideoWindow>(&host);
        video->resize(host.size());
        video->show();
        video->onSkipClicked();
    }

    const char* page = pageName(PageId::NewUserGuidePage);
    const auto code = [&](const char* name, ElementId element) {
        return buildEventCode(name, page, elementName(element));
    };
    const std::string session = SessionHost::sessionOf(int(PageId::NewUserGuidePage));
    // Each pair is an event code and its pos_id, which numbers the cards from 1. A slide reports
    // the card it goes to before the click that caused it, so "2" stands ahead of the next button.
    // The prompt to continue follows when the last card has arrived.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {code("expose", ElementId::NewuserTutorialModule), "1"},
        {code("expose", ElementId::NewuserTutorialModule), "2"},
        {code("click", ElementId::NextBtn), ""},
        {code("expose", ElementId::SpaceContniueBtn), ""},
        {code("expose", ElementId::NewuserTutorialModule), "1"},
        {code("click", ElementId::PreBtn), ""},
        {code("click", ElementId::Contniue), ""},
        {code("expose", ElementId::TeaserTrailer), ""},
        {code("click", ElementId::SkipBtn), ""},
    };
    std::vector<std::pair<std::string, std::string>> reported;
    for (const auto& event : journal.events()) {
        reported.emplace_back(event.code, event.param("pos_id"));
        // The tutorial and the video count as one page in the reports, so their events share a
        // single session.
        EXPECT_EQ(event.param(paramKeyName(ReportParamKey::PageSession)), session) << event.code;
    }
    EXPECT_EQ(reported, expected);
}
