#include "platform/desktop/Wallpaper.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QFile>
#include <QJSEngine>
#include <QObject>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <thread>

namespace {

constexpr int kAnswerMs = 15000;

/// A desktop shell on the session bus that keeps the scripts it was given.
class StandInPlasmaShell : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.PlasmaShell")

public:
    StandInPlasmaShell()
    {
        m_registered = m_bus.registerObject(QStringLiteral("/PlasmaShell"), this,
                                            QDBusConnection::ExportAllSlots)
                       && m_bus.registerService(QStringLiteral("org.kde.plasmashell"));
    }
    ~StandInPlasmaShell() override { QDBusConnection::disconnectFromBus(kConnection); }

    bool registered() const { return m_registered; }

    QStringList scripts;

public slots:
    QString evaluateScript(const QString& script)
    {
        scripts << script;
        return {};
    }

private:
    static constexpr char kConnection[] = "plasma-shell-stand-in";
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    bool m_registered = false;
};

/// The picture address that `script` gives each desktop, as the shell's scripting runs it.
QString imageWritten(const QString& script)
{
    // The fake offers one desktop whose writeConfig keeps just the value for the key 'Image'. If
    // the script never writes it, the result is an empty string and the caller's comparison fails.
    QJSEngine engine;
    engine.evaluate(QStringLiteral(
        "var written = ''; function desktops() { return [{ writeConfig: function(key, value) "
        "{ if (key === 'Image') written = value; } }]; }"));
    const QJSValue result = engine.evaluate(script);
    EXPECT_FALSE(result.isError()) << result.toString().toStdString();
    return engine.globalObject().property(QStringLiteral("written")).toString();
}

}

TEST(Wallpaper, PlasmaIsGivenAnAddressThatNamesThePictureWhateverItsName)
{
    qputenv("XDG_CURRENT_DESKTOP", "KDE");
    StandInPlasmaShell shell;
    ASSERT_TRUE(shell.registered());
    QTemporaryDir folder;
    // Left unescaped in an address, '#' would start a fragment and '%25' would decode to '%'; the
    // quotes in the third name could end a string inside the script.
    for (const QString& name : {QStringLiteral("plain.png"), QStringLiteral("春#1 100%25.png"),
                                QStringLiteral("it's \"a\" picture.jpg")}) {
        const QString file = folder.filePath(name);
        QFile created(file);
        ASSERT_TRUE(created.open(QIODevice::WriteOnly));
        created.close();

        // The change blocks on the shell's answer, so it runs where a worker would.
        std::atomic<bool> done = false;
        platform::WallpaperChange change;
        std::thread worker([&] {
            change = platform::setDesktopWallpaper(file);
            done = true;
        });
        const bool answered = QTest::qWaitFor([&] { return done.load(); }, kAnswerMs);
        // Joined before the assertion, since a test that returned with the thread still joinable
        // would end the program. After it, `change` can be read without a race.
        worker.join();
        ASSERT_TRUE(answered);
        EXPECT_EQ(change.outcome, platform::WallpaperChange::Outcome::Set);
        ASSERT_FALSE(shell.scripts.isEmpty());
        // Taking the script out leaves the list empty, so the next name cannot pass on an old
        // script.
        EXPECT_EQ(QUrl(imageWritten(shell.scripts.takeLast())).toLocalFile().toStdString(),
                  file.toStdString());
    }
}

#include "WallpaperTest.moc"
