#include "sdk/services/AppFolders.h"
#include "sdk/services/ServiceSettings.h"

#include <QProcess>

#include <nlohmann/json.hpp>

#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>

using namespace testing;
using nlohmann::json;

namespace {

constexpr const char* kAppKey = "QZ7TRM3HAPLE9V8D";

struct Event {
    std::string code;
    std::map<std::string, std::string> params;
    std::map<std::string, std::string> common;
    std::string appKey;
};

class InstallerAnalytics : public Test {
protected:
    InstallerAnalytics()
    {
        const auto settings = lumiaro::appConfigFolder() / lumiaro::ServiceSettings::kFileName;
        std::filesystem::create_directories(settings.parent_path());
        std::ofstream(settings) << json{{"analytics", {{"app_key", kAppKey}}}}.dump();
        // Each case is a new installation: no journal and no device id of an earlier one.
        std::filesystem::remove_all(lumiaro::appDataFolder() / "pharox");
    }

    /// Runs the C installer and answers what it printed.
    static QString runInstaller(const QString& scenario, const QStringList& more = {},
                                const QString& readyAfter = {})
    {
        QProcess installer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (!readyAfter.isEmpty())
            environment.insert("DEVICE_ID_READY_AFTER", readyAfter);
        installer.setProcessEnvironment(environment);
        installer.start(CLIENT_FILE, QStringList{scenario} + more);
        EXPECT_TRUE(installer.waitForFinished(30'000));
        EXPECT_EQ(installer.exitCode(), 0) << installer.readAllStandardError().toStdString();
        return QString::fromUtf8(installer.readAllStandardOutput()).trimmed();
    }

    static std::vector<Event> journal()
    {
        std::vector<Event> events;
        std::ifstream in(lumiaro::appDataFolder() / "pharox" / "events.jsonl");
        for (std::string line; std::getline(in, line);) {
            const json entry = json::parse(line);
            events.push_back(
                {entry["event_code"], entry["params"], entry["common"], entry["app_key"]});
        }
        return events;
    }

    static std::map<std::string, std::string> standard(const std::string& code,
                                                       const std::string& name,
                                                       const std::string& page,
                                                       const std::string& element)
    {
        return {{"event_code", code}, {"event_name", name}, {"pgid", page}, {"eid", element}};
    }
};

}

TEST_F(InstallerAnalytics, AClickOfTheInstallButtonLandsInTheJournalUnderItsCode)
{
    EXPECT_EQ(runInstaller("click"), "init=0");
    const auto events = journal();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].code, "click#install_page#install_btn");
    EXPECT_EQ(events[0].params,
              standard("click#install_page#install_btn", "click", "install_page", "install_btn"));
    EXPECT_EQ(events[0].appKey, kAppKey);
    EXPECT_THAT(events[0].common,
                IsSupersetOf({Pair("app_version", "1.2.3"), Pair("A23", "ch-7")}));
}

TEST_F(InstallerAnalytics, InstallPagesReportTheirEventsAndOnlyTheCallersUsablePairs)
{
    runInstaller("install");
    const auto events = journal();
    std::vector<std::string> codes;
    for (const Event& event : events)
        codes.push_back(event.code);
    EXPECT_THAT(codes,
                ElementsAre("pgin#install_page", "expose#install_page",
                            "click#install_page#install_btn", "click#install_page#reinstall_btn",
                            "install_success#install_page#install",
                            "install_fail#install_page#install",
                            "install_fail#install_page#install", "pgout#install_page"));
    EXPECT_EQ(events[0].params, standard("pgin#install_page", "pgin", "install_page", ""));

    auto success = standard("install_success#install_page#install", "install_success",
                            "install_page", "install");
    success["step"] = "copy";
    EXPECT_EQ(events[4].params, success);
    // The last of a repeated key counts, a null value is empty, and "eid" stays the element's.
    auto fail =
        standard("install_fail#install_page#install", "install_fail", "install_page", "install");
    fail["step"] = "";
    EXPECT_EQ(events[5].params, fail);
    EXPECT_EQ(events[6].params, standard("install_fail#install_page#install", "install_fail",
                                         "install_page", "install"));
}

TEST_F(InstallerAnalytics, UninstallPagesReportTheReasonOnlyWhenThereIsOne)
{
    runInstaller("uninstall");
    const auto events = journal();
    ASSERT_EQ(events.size(), 10u);
    EXPECT_EQ(events[0].params, standard("pgin#uninstall_page", "pgin", "uninstall_page", ""));
    EXPECT_EQ(events[2].code, "click#uninstall_page#cancel_uninstall");
    EXPECT_EQ(events[3].code, "click#uninstall_page#uninstall_btn");
    const std::string reasonCode = "click#uninstall_page#uninstall_reason_btn";
    auto withReason = standard(reasonCode, "click", "uninstall_page", "uninstall_reason_btn");
    const auto withoutReason = withReason;
    withReason["uninstall_reason"] = "too loud";
    EXPECT_EQ(events[4].params, withReason);
    EXPECT_EQ(events[5].params, withoutReason);
    EXPECT_EQ(events[6].params, withoutReason);
    EXPECT_EQ(events[7].params.at("why"), "slow");
    EXPECT_EQ(events[7].code, "uninstall_success#uninstall_page#uninstall");
    EXPECT_EQ(events[8].params, standard("uninstall_fail#uninstall_page#uninstall",
                                         "uninstall_fail", "uninstall_page", "uninstall"));
    EXPECT_EQ(events[9].code, "pgout#uninstall_page");
}

TEST_F(InstallerAnalytics, EmptyVersionAndChannelLeaveTheCommonParametersEmpty)
{
    runInstaller("bare");
    const auto events = journal();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_THAT(events[0].common, IsEmpty());
}

TEST_F(InstallerAnalytics, WithoutTheAppKeySettingTheKitDoesNotStart)
{
    std::filesystem::remove(lumiaro::appConfigFolder() / lumiaro::ServiceSettings::kFileName);
    EXPECT_EQ(runInstaller("click"), "init=1");
    EXPECT_THAT(journal(), IsEmpty());
}

TEST_F(InstallerAnalytics, InitWaitsForTheDeviceIdOfALoadedKitAndGivesUpAfterItsLastQuery)
{
    const struct {
        QString readyAfter;
        QString printed;
    } cases[] = {
        {"3", "init=0\nqueries=3"},
        {"1000", "init=0\nqueries=76"},
    };
    for (const auto& [readyAfter, printed] : cases)
        EXPECT_EQ(runInstaller("click", {DEVICE_ID_KIT}, readyAfter), printed);
}

TEST(InstallerLibrary, ExportsExactlyItsSeventeenFunctionsAndNeedsNoQt)
{
    QProcess nm;
    nm.start("nm", {"--dynamic", "--defined-only", "--format=just-symbols", LIBRARY_FILE});
    ASSERT_TRUE(nm.waitForFinished(10'000));
    QStringList symbols =
        QString::fromUtf8(nm.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    symbols.sort();
    EXPECT_EQ(symbols, QStringList({
                           "pharox_ffi_click_cancel_uninstall",
                           "pharox_ffi_click_install_btn",
                           "pharox_ffi_click_reinstall_btn",
                           "pharox_ffi_click_uninstall_btn",
                           "pharox_ffi_click_uninstall_reason",
                           "pharox_ffi_expose_install",
                           "pharox_ffi_expose_uninstall",
                           "pharox_ffi_init",
                           "pharox_ffi_install_fail",
                           "pharox_ffi_install_success",
                           "pharox_ffi_page_in_install",
                           "pharox_ffi_page_in_uninstall",
                           "pharox_ffi_page_out_install",
                           "pharox_ffi_page_out_uninstall",
                           "pharox_ffi_uninit",
                           "pharox_ffi_uninstall_fail",
                           "pharox_ffi_uninstall_success",
                       }));

    QProcess readelf;
    readelf.start("readelf", {"--dynamic", LIBRARY_FILE});
    ASSERT_TRUE(readelf.waitForFinished(10'000));
    const QString needed = QString::fromUtf8(readelf.readAllStandardOutput());
    EXPECT_TRUE(needed.contains("(NEEDED)"));
    EXPECT_FALSE(needed.contains("Qt")) << needed.toStdString();
}
