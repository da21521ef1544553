/*
 * Checks showInFolder against a real session bus, with one object playing the file manager and
 * another catching the addresses that would open on the desktop. The single test goes through both
 * outcomes in a fixed order: while nobody owns the file manager's bus name, the folder's address
 * must reach the URL handler; once StandInFileManager has claimed it, the file's address must
 * arrive in ShowItems and the handler's list must stay at one entry.
 */
#include "platform/desktop/FileManager.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

constexpr int kAnswerMs = 15000;

/// A file manager on the session bus that notes what it was asked to select.
class StandInFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    StandInFileManager()
    {
        // The object is exported before the name is claimed, so a caller that finds the name also
        // finds ShowItems behind it.
        m_registered = m_bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), this,
                                            QDBusConnection::ExportAllSlots)
                       && m_bus.registerService(QStringLiteral("org.freedesktop.FileManager1"));
    }
    ~StandInFileManager() override { QDBusConnection::disconnectFromBus(kConnection); }

    bool registered() const { return m_registered; }

    QStringList shown;

public slots:
    void ShowItems(const QStringList& uris, const QString& /*startupId*/) { shown << uris; }

private:
    static constexpr char kConnection[] = "file-manager-stand-in";
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnection);
    bool m_registered = false;
};

/// Takes the addresses that would go to the desktop's default handler.
class OpenedUrls : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

}

TEST(FileManager, SelectsTheFileWhereTheDesktopOffersItAndElseOpensItsFolder)
{
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("diagnosis 1.zip"));
    QFile created(file);
    ASSERT_TRUE(created.open(QIODevice::WriteOnly));
    created.close();
    OpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opened, "open");

    EXPECT_FALSE(platform::filemanager::showInFolder(folder.filePath(QStringLiteral("gone.zip"))));
    EXPECT_FALSE(platform::filemanager::showInFolder(folder.path())) << "a folder is no file";

    // This desktop's bus has no file manager: the folder itself opens.
    ASSERT_TRUE(platform::filemanager::showInFolder(file));
    // The wait runs the event loop, which lets a late bus reply and the resulting open be
    // delivered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !opened.urls.isEmpty(); }, kAnswerMs));
    EXPECT_EQ(opened.urls, QList<QUrl>{QUrl::fromLocalFile(folder.path())});

    StandInFileManager manager;
    ASSERT_TRUE(manager.registered());
    ASSERT_TRUE(platform::filemanager::showInFolder(file));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !manager.shown.isEmpty(); }, kAnswerMs));
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(file).toString()});
    QTest::qWait(100); // Time for the folder to open as well, which it must not.
    EXPECT_EQ(opened.urls.size(), 1) << "the folder opens only when no file manager answers";
    // URL handlers are process-wide, so a later test would otherwise inherit this one.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

#include "FileManagerTest.moc"
