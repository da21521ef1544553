/*
 * Tests the web feedback page from the text describing the user and machine, through its
 * encryption by the server, to the dialog that shows the page. The first tests check the text
 * alone; the others sign in to a local server whose answer is set beforehand. Where an answer is
 * held back, a test waits for the request to arrive, changes the anchor or the session, and then
 * releases the answer. The results are read from the visible dialog, the toast and the captured
 * log.
 */
#include "InputFixture.h"

#include "chat/input/feedback/FeedbackUtils.h"
#include "net/NyoPbRequest.h"
#include "proto/e_common.pb.h"
#include "proto/e_proxy.pb.h"
#include "sdk/services/ServiceSettings.h"
#include "support/LogCapture.h"
#include "support/server/LocalServer.h"
#include "support/session/SignedIn.h"
#include "ui/dialogs/LoadingWidget.h"
#include "ui/toast/ToastWidget.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScreen>

using lumiaro::FeedbackContext;
using lumiaro::FeedbackUtils;

namespace {

const QString kFailed = QStringLiteral("获取数据失败，请稍后再试");
const QString kAppId = QStringLiteral("9tq4mzh2xe");

TEST(FeedbackContextText, OptionalPairsAreDroppedWhenEmpty)
{
    // The values are positional: user, version, hardware, system, device, brand and time. Here
    // device and brand are empty and their pairs vanish; in the second text hardware and system
    // do. The user pair stays even when its value is empty.
    FeedbackContext context{QStringLiteral("u1001"),
                            QStringLiteral("0.1.8.513"),
                            QStringLiteral("Board X"),
                            QStringLiteral("11"),
                            {},
                            {},
                            1700000000123};
    EXPECT_EQ(context.text(),
              "userid=u1001&version=0.1.8.513&hardware=Board X&os=11&t=1700000000123");
    context = {{}, QStringLiteral("0.1.8.513"), {},
               {}, QStringLiteral("d-1"),       QStringLiteral("Maker & Co"),
               5};
    EXPECT_EQ(context.text(), "userid=&version=0.1.8.513&deviceId=d-1&brand=Maker & Co&t=5")
        << "values go in as they are";
}

// Windows 11 still reports major version 10, so the build number decides: 22000 gives "11" and
// 19045 gives "10". Elsewhere the major number is used as it is, and a negative one gives an empty
// name.
TEST(FeedbackContextText, WindowsElevenIsNamedByItsBuild)
{
    const struct {
        bool windows;
        int major, micro;
        const char* name;
    } cases[] = {
        {true, 10, 22000, "11"}, {true, 10, 22631, "11"}, {true, 10, 19045, "10"},
        {true, 6, 9600, "6"},    {false, 12, 0, "12"},    {false, -1, 0, ""},
    };
    for (const auto& [windows, major, micro, name] : cases)
        EXPECT_EQ(FeedbackUtils::osName(windows, major, micro), QString::fromLatin1(name))
            << major << "." << micro;
}

TEST(FeedbackContextText, TheRealContextNamesThisVersionAndTheTime)
{
    // No one is signed in here, so the user is empty. The time changes from run to run, so the
    // test looks for its key and not its value.
    const QString text = FeedbackUtils::buildContext();
    EXPECT_TRUE(text.startsWith(QStringLiteral("userid=&version=0.1.8.513"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("&t="))) << text.toStdString();
}

/// The local server answers the encryption; the page's settings are added to its services.json.
class FeedbackPage : public testing::Test {
protected:
    void SetUp() override
    {
        // The settings go in before the session starts and the user signs in, so both already run
        // with the page's address.
        addPageSettings();
        test::startSession();
        ASSERT_TRUE(test::signIn(server).first);
        window = chat_input_test::designWindow();
        ASSERT_TRUE(chat_input_test::showAndWait(*window));
    }

    // Runs before the fixture's members are destroyed. A dialog left open by one test would
    // otherwise be found by pageDialog() in the next.
    void TearDown() override
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog*>(top))
                delete top;
    }

    // Reads the whole settings file, adds one key and writes everything back, so the server's
    // other entries survive. The reload at the end is what makes the running settings match the
    // file.
    void addPageSettings()
    {
        const auto path = lumiaro::ServiceSettings::current()->source();
        QFile file(QString::fromStdString(path.string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject settings = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        settings[QStringLiteral("feedback")] =
            QJsonObject{{QStringLiteral("site"), server.siteUrl().toString()},
                        {QStringLiteral("app_id"), kAppId}};
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(settings).toJson());
        file.close();
        lumiaro::ServiceSettings::reload();
    }

    // The answer is a serialised reply holding the given text. It goes into the buffer of the
    // fault passed in, whose other fields, such as a refusal or a hold, stay as the caller set
    // them.
    void answerWith(const QString& encrypted, test::Fault fault = {})
    {
        nexo::qz::e_proxy::GetFendoEncryptDataRsp answer;
        answer.set_data(encrypted.toStdString());
        fault.buffer = answer.SerializeAsString();
        server.fault(QStringLiteral("GetFendoEncryptData"), fault);
    }

    // Finds the page by its window title among the visible top-level dialogs and returns null when
    // there is none, so it serves both to wait for the page and to prove its absence.
    static QDialog* pageDialog()
    {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->windowTitle() == QStringLiteral("问题反馈")
                && dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }

    // Declared before the window and so destroyed after it: the server is still there while the
    // window and its children go.
    test::LocalServer server;
    std::unique_ptr<QWidget> window;
};

TEST_F(FeedbackPage, TheEncryptedTextIsAppendedUnchanged)
{
    // The text has the three Base64 signs that percent-encoding would turn into %2B, %2F and %3D.
    // They must come out as they went in.
    const QUrl address = FeedbackUtils::pageAddress(QStringLiteral("a+b/c=="));
    EXPECT_EQ(
        address.toString(QUrl::FullyEncoded),
        server.siteUrl().toString().chopped(server.siteUrl().toString().endsWith(u'/') ? 1 : 0)
            + QStringLiteral("/pc/fendo/submit?appid=9tq4mzh2xe&mode=0&darkMode=0&"
                             "questionFirst=0&locale=zh-hans&scale=1&"
                             "feedbackLevelSelectDropdownHeight=180&pcHomeType=0&data=a+b/c=="));
}

TEST_F(FeedbackPage, TheContextGoesToTheServerAndOnlyItsCipherToThePage)
{
    answerWith(QStringLiteral("c1ph3r+/x"));
    testing_support::LogCapture log;

    FeedbackUtils::openFeedbackPage(window.get());

    const auto arrival = server.waitFor(QStringLiteral("GetFendoEncryptData")).first();
    const auto sent = arrival.as<nexo::qz::e_proxy::GetFendoEncryptDataReq>();
    // Takes the first two pairs, since the rest depends on the machine and the time.
    EXPECT_EQ(QString::fromStdString(sent.data()).section(u'&', 0, 1),
              QStringLiteral("userid=u1001&version=0.1.8.513"));
    ASSERT_TRUE(test::waitUntil([] { return pageDialog() != nullptr; }));
    QDialog* dialog = pageDialog();
    EXPECT_EQ(dialog->size(), QSize(1300, 800));
    // Where the window manager finally puts it: its first report may still be the creation place.
    const QPoint centred = window->frameGeometry().center() - QPoint(650, 400);
    EXPECT_TRUE(test::waitUntil([&] { return dialog->pos() == centred; })) << dialog->pos().x();
    // The nine characters of the cipher are logged as a length, not as text.
    EXPECT_EQ(log.count("GetFendoEncryptData 成功, encryptedData length=9"), 1);
    EXPECT_EQ(log.count("/pc/fendo/submit"), 1);
    EXPECT_EQ(log.count("c1ph3r"), 0) << "what identifies the user stays out of the log";
    EXPECT_EQ(log.count("u1001"), 0);
}

// All three answers carry an empty text. The refusal and the garbage must be reported as what they
// are, and the plain empty answer by its own log line. The user sees the same toast for each.
TEST_F(FeedbackPage, AFailureShowsTheToastOnTheAnchor)
{
    const struct {
        const char* what;
        test::Fault fault;
        const char* line;
    } cases[] = {
        {"refused", {.funRet = 12}, "GetFendoEncryptData 业务失败 fun_ret=12"},
        {"garbage", {.garbage = true}, "GetFendoEncryptData 请求失败"},
        {"empty", {}, "GetFendoEncryptData 返回的加密串为空"},
    };
    for (const auto& [what, fault, line] : cases) {
        answerWith({}, fault);
        // Created anew in each round, so the expected count of one covers that round alone.
        testing_support::LogCapture log;
        FeedbackUtils::openFeedbackPage(window.get());
        ASSERT_TRUE(test::waitUntil([&] { return log.count(line) == 1; })) << what;
        ASSERT_TRUE(ToastWidget::current()) << what;
        EXPECT_EQ(ToastWidget::current()->text(), kFailed) << what;
        EXPECT_EQ(pageDialog(), nullptr) << what;
        // Closed before the next round, which expects a toast of its own.
        ToastWidget::current()->close();
    }
}

TEST_F(FeedbackPage, AnAnchorGoneBeforeTheAnswerGetsNoToastAndThePageCentresOnTheScreen)
{
    answerWith(QStringLiteral("late"), {.hold = true});
    auto* anchor = new QWidget(window.get());
    // At this width a living anchor would give a page of 975 by 600. The full 1300 by 800 expected
    // below shows that the lost anchor no longer counts.
    anchor->resize(1440, 600);
    anchor->show();
    FeedbackUtils::openFeedbackPage(anchor);
    // The request has to reach the server before the anchor is deleted, or the test would not
    // cover an anchor lost while the answer is pending.
    server.waitFor(QStringLiteral("GetFendoEncryptData"));
    delete anchor;
    server.release();

    ASSERT_TRUE(test::waitUntil([] { return pageDialog() != nullptr; }));
    QDialog* dialog = pageDialog();
    EXPECT_EQ(dialog->size(), QSize(1300, 800));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QPoint centred = screen.center() - QPoint(650, 400);
    EXPECT_TRUE(test::waitUntil([&] { return dialog->pos() == centred; })) << dialog->pos().x();
    EXPECT_EQ(ToastWidget::current(), nullptr);
}

TEST_F(FeedbackPage, ThePageOfAUserWhoSignedOutIsNotShown)
{
    // An answer that comes after the sign-out opens nothing.
    answerWith(QStringLiteral("late"), {.hold = true});
    testing_support::LogCapture log;
    FeedbackUtils::openFeedbackPage(window.get());
    server.waitFor(QStringLiteral("GetFendoEncryptData"));
    test::signOut();
    server.release();
    // Waiting for this line proves that the late answer was handled. Without it the check for no
    // dialog could pass before the answer arrived.
    ASSERT_TRUE(test::waitUntil(
        [&] { return log.count("反馈页数据返回时用户已退出登录，不再打开反馈页") == 1; }));
    EXPECT_EQ(pageDialog(), nullptr);

    // A page open at the sign-out closes with it.
    ASSERT_TRUE(test::signIn(server).first);
    FeedbackUtils::showFeedbackDialog(QUrl(QStringLiteral("about:blank")), window.get());
    ASSERT_NE(pageDialog(), nullptr);
    test::signOut();
    // Checked without waiting: the page must be gone from view by the time the sign-out returns.
    EXPECT_EQ(pageDialog(), nullptr);
}

TEST_F(FeedbackPage, WithoutAnAnchorNoOverlayWindowShowsAndThePageCentresOnTheScreen)
{
    // Counts the requests that are direct children of the application object, which is where a
    // request without an anchor is expected to hang. The count is compared with an earlier one, so
    // requests that are already there do not matter.
    const auto owned = [] {
        return QCoreApplication::instance()
            ->findChildren<NyoPbRequest*>(Qt::FindDirectChildrenOnly)
            .size();
    };
    const auto before = owned();
    answerWith(QStringLiteral("c1ph3r"), {.hold = true});
    FeedbackUtils::openFeedbackPage(nullptr);
    server.waitFor(QStringLiteral("GetFendoEncryptData"));
    // The answer is still held at this point, so a busy overlay would be on screen now if one had
    // been made.
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && qobject_cast<LoadingWidget*>(top))
            << "a busy overlay with nothing under it";
    EXPECT_EQ(owned(), before + 1) << "a request nothing owns outlives the quit";
    server.release();

    ASSERT_TRUE(test::waitUntil([] { return pageDialog() != nullptr; }));
    EXPECT_TRUE(test::waitUntil([&] { return owned() == before; })) << "and its answer frees it";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(pageDialog()->pos(), screen.center() - QPoint(650, 400));
}

TEST_F(FeedbackPage, TheDialogFollowsTheAnchorsWidth)
{
    auto* anchor = new QWidget(window.get());
    anchor->resize(1440, 600);
    FeedbackUtils::showFeedbackDialog(QUrl(QStringLiteral("about:blank")), anchor);
    ASSERT_TRUE(pageDialog());
    // The page scales with the anchor's width against 1920: 1440 / 1920 = 0.75, which turns 1300
    // by 800 into 975 by 600. The anchor's height plays no part; 600 / 1080 would give a width of
    // about 722.
    EXPECT_EQ(pageDialog()->size(), QSize(975, 600));
}

}
