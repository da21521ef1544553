#include "float/notify/DesktopNotifier.h"
#include "platform/Registry.h"
#include "platform/desktop/SystemNotifications.h"
#include "support/LogCapture.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

constexpr int kWaitMs = 5000;

/// What the desktop's notification service has shown, one bubble to a line.
QString shownBubbles()
{
    QFile log(qEnvironmentVariable("LUMIARO_NOTIFY_LOG"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool runDunstctl(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("dunstctl"), arguments) == 0;
}

class Bubbles : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("LUMIARO_NOTIFY_LOG"))
            << "the private desktop runs a notification service";
    }
    void TearDown() override { runDunstctl({QStringLiteral("close-all")}); }

    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
};

TEST_F(Bubbles, ABubbleShowsUnderTheProgramsNameAndItsClickRunsTheConfirmOnce)
{
    ASSERT_TRUE(notifier.registerIdentity());
    int confirmed = 0;
    QSignalSpy activated(&notifier, &DesktopNotifier::activated);
    const std::size_t pending = notifier.pendingToastCount();
    ASSERT_TRUE(notifier.submitToast({.title = QStringLiteral("续费提醒"),
                                      .text = QStringLiteral("会员即将到期"),
                                      .onConfirm = [&] { ++confirmed; }}));
    EXPECT_TRUE(QTest::qWaitFor([] { return shownBubbles().contains(u"续费提醒"); }, kWaitMs));
    const QString line = shownBubbles().split(u'\n').filter(u"续费提醒").value(0);
    EXPECT_TRUE(line.startsWith(QString::fromUtf8(DesktopNotifier::kDisplayName)))
        << line.toStdString();
    EXPECT_TRUE(line.contains(u"会员即将到期")) << line.toStdString();

    ASSERT_TRUE(runDunstctl({QStringLiteral("action"), QStringLiteral("0")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return confirmed == 1; }, kWaitMs));
    EXPECT_EQ(notifier.pendingToastCount(), pending);
    // A bubble without an action of its own brings the program forward instead.
    EXPECT_EQ(activated.count(), 0);
    ASSERT_TRUE(
        notifier.submitToast({.title = QStringLiteral("提醒"), .text = QStringLiteral("二")}));
    EXPECT_TRUE(QTest::qWaitFor([] { return shownBubbles().contains(u"提醒\t二"); }, kWaitMs));
    ASSERT_TRUE(runDunstctl({QStringLiteral("action"), QStringLiteral("0")}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return activated.count() == 1; }, kWaitMs));
    EXPECT_EQ(confirmed, 1);
}

TEST_F(Bubbles, OnlyTheNewestSixteenBubblesAreAwaited)
{
    for (int i = 0; i < 17; ++i)
        ASSERT_TRUE(notifier.submitToast({.title = QStringLiteral("第%1条").arg(i)}));
    EXPECT_EQ(notifier.pendingToastCount(), DesktopNotifier::kPendingToastsKept);
}

TEST_F(Bubbles, SwitchedOffBubblesAreRefusedAndAnythingButZeroCountsAsOn)
{
    const struct {
        const char* key;
        const char* name;
        const char* value;
        bool shown;
    } cases[] = {
        {DesktopNotifier::kToastSwitchKey, "ToastEnabled", "0", false},
        {DesktopNotifier::kToastSwitchKey, "ToastEnabled", "1", true},
        {DesktopNotifier::kToastSwitchKey, "ToastEnabled", "off", true},
        {DesktopNotifier::kAppSwitchKey, "Enabled", "0", false},
        {DesktopNotifier::kAppSwitchKey, "Enabled", "", true},
    };
    testing_support::LogCapture log;
    for (const auto& c : cases) {
        ASSERT_TRUE(platform::registry::write(c.key, c.name, c.value));
        EXPECT_EQ(notifier.submitToast({.title = QStringLiteral("开关")}), c.shown)
            << c.name << "=" << c.value;
        platform::registry::remove(c.key, c.name);
    }
    EXPECT_EQ(log.count("toast disabled globally (PushNotifications\\ToastEnabled=0)"), 1);
    EXPECT_EQ(log.count("toast disabled for this app "
                        "(Notifications\\Settings\\Corvane.Lumiaro\\Enabled=0)"),
              1);
}

TEST(DesktopNotifierIdentity, TheProgramsNameAndIconAreWrittenOncePerProcess)
{
    platform::SystemNotifications bubbles;
    DesktopNotifier notifier{bubbles};
    ASSERT_TRUE(notifier.registerIdentity());
    const std::string key = DesktopNotifier::kIdentityKey;
    EXPECT_EQ(platform::registry::read(key, "displayname"),
              std::string(DesktopNotifier::kDisplayName));
    EXPECT_EQ(platform::registry::read(key, "IconUri"),
              DesktopNotifier::extractToastIcon().toStdString());

    ASSERT_TRUE(platform::registry::remove(key, "DisplayName"));
    EXPECT_TRUE(notifier.registerIdentity());
    EXPECT_FALSE(platform::registry::read(key, "DisplayName"));
}

/// Points the user's configuration folder below a plain file while it lives, so that no registry
/// value can be stored; reading stays as it was.
class UnwritableRegistry {
public:
    UnwritableRegistry()
        : m_had(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
        , m_saved(qgetenv("XDG_CONFIG_HOME"))
    {
        if (m_blocker.open())
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_blocker.fileName() + "/config"));
    }
    ~UnwritableRegistry()
    {
        if (m_had)
            qputenv("XDG_CONFIG_HOME", m_saved);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    bool active() const { return m_blocker.isOpen(); }

private:
    bool m_had;
    QByteArray m_saved;
    QTemporaryFile m_blocker;
};

TEST(DesktopNotifierIdentity, AnUnstoredNameLeavesItUnregisteredAndTheIconIsStillWritten)
{
    const struct {
        QString icon;
        int iconWrites;
    } cases[] = {{QStringLiteral("/icons/toast_icon.png"), 1}, {QString(), 0}};
    for (const auto& c : cases) {
        testing_support::LogCapture log;
        bool answer = true;
        {
            UnwritableRegistry registry;
            ASSERT_TRUE(registry.active());
            answer = DesktopNotifier::registerAppUserModelId(c.icon);
        }
        EXPECT_FALSE(answer) << c.icon.toStdString();
        EXPECT_EQ(log.count("RegSetValueExW failed, value=DisplayName status=0"), 1);
        EXPECT_EQ(log.count("RegSetValueExW failed, value=IconUri status=0"), c.iconWrites)
            << c.icon.toStdString();
    }
}

TEST(DesktopNotifierIcon, TheToastIconIsCopiedOnceAndReplacedWhenItsSizeDiffers)
{
    const QString path = DesktopNotifier::extractToastIcon();
    ASSERT_FALSE(path.isEmpty());
    QFile icon(path);
    const qint64 size = icon.size();
    EXPECT_EQ(size, QFile(QStringLiteral(":/Lumiaro/resources/app_icon.png")).size());
    EXPECT_EQ(DesktopNotifier::extractToastIcon(), path);

    ASSERT_TRUE(icon.open(QIODevice::WriteOnly | QIODevice::Truncate));
    icon.write("stale");
    icon.close();
    EXPECT_EQ(DesktopNotifier::extractToastIcon(), path);
    EXPECT_EQ(QFile(path).size(), size);
}

}
