#include "sdk/services/AppFolders.h"

#include <QCoreApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

std::filesystem::path qtFolder(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location).toStdString();
}

}

TEST(AppFolders, AreTheFoldersThatQtGivesTheProgram)
{
    // The program names itself so on start.
    QCoreApplication::setApplicationName(QString::fromUtf8(lumiaro::kAppFolderName));
    EXPECT_EQ(lumiaro::appConfigFolder(), qtFolder(QStandardPaths::AppConfigLocation));
    EXPECT_EQ(lumiaro::appDataFolder(), qtFolder(QStandardPaths::AppDataLocation));
    EXPECT_EQ(lumiaro::appDataFolder(), qtFolder(QStandardPaths::AppLocalDataLocation));
    EXPECT_EQ(lumiaro::appCacheFolder(), qtFolder(QStandardPaths::CacheLocation));
}
