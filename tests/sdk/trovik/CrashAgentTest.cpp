#include "Crashing.h"
#include "LogFiles.h"
#include "platform/CrashSignals.h"
#include "platform/ProcessId.h"
#include "sdk/trovik/TrovikAgent.h"
#include "support/BuildFolders.h"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace trovik_tests;
using Trovik::TrovikAgent;
using Trovik::TrovikAgentConfig;

namespace {

std::filesystem::path agentFolder()
{
    return test::buildFolder() / "bin";
}
constexpr char kAppKey[] = "0f8c1a52-93d4-4b6e-a1f7-5c2e8d90b3a4";
constexpr char kMarkerName[] = "callback.txt";

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

/// The texts of one agent record, kept alive for the call.
struct AgentSetup {
    std::wstring folder;
    std::wstring appId = L"a1b2c3d4e5";
    std::wstring appKey = L"0f8c1a52-93d4-4b6e-a1f7-5c2e8d90b3a4";
    std::wstring user = L"5b0e6a2c-7f31-4d8e-9c44-1e2f3a4b5c6d";
    std::uint32_t callbackTimeoutMs = 5000;

    explicit AgentSetup(const std::filesystem::path& reports)
        : folder(reports.wstring())
    {
    }

    TrovikAgentConfig record() const
    {
        TrovikAgentConfig config;
        config.handlerProgram = L"/opt/lumiaro/crashpad_handler";
        config.databaseFolder = folder.c_str();
        config.metricsFolder = folder.c_str();
        config.appId = appId.c_str();
        config.appKey = appKey.c_str();
        config.appVersion = L"0.1.8.513";
        config.bundleId = L"com.corvane.vel.lumiaro";
        config.productName = L"Lumiaro";
        config.displayName = L"澜屿境";
        config.buildNumber = L"513";
        config.userId = user.empty() ? nullptr : user.c_str();
        config.callbackTimeoutMs = callbackTimeoutMs;
        return config;
    }
};

TrovikAgent* loadedAgent()
{
    std::string error;
    TrovikAgent* agent = Trovik::loadTrovikAgent(agentFolder(), &error);
    EXPECT_NE(agent, nullptr) << error;
    return agent;
}

std::vector<std::filesystem::path> reportsIn(const std::filesystem::path& folder,
                                             const std::string& prefix)
{
    std::vector<std::filesystem::path> reports;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix))
            reports.push_back(entry.path());
    }
    std::sort(reports.begin(), reports.end());
    return reports;
}

// What the callback may do in a crashed process: write with the system, nothing else.
char markerFile[4096];
std::atomic<bool> callbackHangs{false};

void onCrashForTest(int signal, const char* reportFile, void*)
{
    {
        platform::CrashFile marker(markerFile);
        marker.write("signal ");
        marker.writeDecimal(signal);
        marker.write(" report ");
        marker.write(reportFile);
    }
    while (callbackHangs.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // A callback that hangs.
}

volatile int recursionGuard = 1;

int overflowTheStack(int depth)
{
    volatile char filler[4096];
    filler[0] = char(depth);
    if (recursionGuard)
        return overflowTheStack(depth + 1) + filler[0];
    return filler[0];
}

// A page that may not be touched: a real fault, which no sanitizer sees coming.
void touchForbiddenMemory()
{
    void* page = ::mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED)
        ::_exit(94);
    *static_cast<volatile int*>(page) = 1;
}

/// Starts the agent as the program does and then crashes in the way given.
void crashWithAgent(const AgentSetup& setup, void (*crash)())
{
    std::snprintf(markerFile, sizeof markerFile, "%s/%s",
                  std::filesystem::path(setup.folder).c_str(), kMarkerName);
    TrovikAgent* agent = Trovik::loadTrovikAgent(agentFolder());
    if (!agent)
        ::_exit(90);
    const TrovikAgentConfig record = setup.record();
    if (agent->init(&record) != 0)
        ::_exit(91);
    agent->setBacktraceEnabled(true);
    if (!agent->installHandlers())
        ::_exit(92);
    agent->setReportCountLimit(0);
    agent->setExtraHandler(true, L"/opt/lumiaro/trovik_extra_handler");
    agent->setCrashCallback(onCrashForTest, nullptr);
    agent->setSizeLimit(true, 10485760);
    agent->setAnnotation("app_channel", "100100100");
    agent->setAnnotation(
        ("procname_by_procid_" + std::to_string(platform::currentProcessId())).c_str(),
        "Lumiaro.exe");
    crash();
    ::_exit(93);
}

void expectEndedBy(const Ending& ending, int signal)
{
    if (kSanitized) {
        // The sanitizer's own handler, which the agent hands the fault on to, ends with a code.
        EXPECT_TRUE(ending.signal || ending.exitCode.value_or(0) != 0);
        return;
    }
    ASSERT_TRUE(ending.signal.has_value()) << "exit code " << ending.exitCode.value_or(-1);
    EXPECT_EQ(*ending.signal, signal);
}

}

TEST(TrovikAgent, ACrashIsReportedCalledBackAndStillEndsTheProcess)
{
    const struct {
        const char* name;
        void (*crash)();
        int signal;
        const char* signalName;
    } cases[] = {
        {"forbidden-memory", touchForbiddenMemory, SIGSEGV, "SIGSEGV"},
        {"abort", [] { std::abort(); }, SIGABRT, "SIGABRT"},
        {"trap", [] { __builtin_trap(); }, SIGILL, "SIGILL"},
        {"stack-overflow", [] { recursionGuard = overflowTheStack(0); }, SIGSEGV, "SIGSEGV"},
        {"raised", [] { std::raise(SIGFPE); }, SIGFPE, "SIGFPE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (kSanitized && std::strcmp(c.name, "stack-overflow") == 0)
            continue; // the sanitizer reports a stack overflow before any handler of ours
        const LoggerFolders folders(c.name);
        const AgentSetup setup(folders.logs);
        expectEndedBy(runInChild([&] { crashWithAgent(setup, c.crash); }), c.signal);

        const auto reports = reportsIn(folders.logs, "crash-");
        ASSERT_EQ(reports.size(), 1u);
        const std::string report = readText(reports[0]);
        EXPECT_EQ(report.rfind("kind: crash\nsignal: " + std::string(c.signalName) + "\n", 0), 0u)
            << report;
        for (const char* line : {"display_name: 澜屿境\n", "version: 0.1.8.513\n",
                                 "bundle_id: com.corvane.vel.lumiaro\n", "app_id: a1b2c3d4e5\n",
                                 "user_id: 5b0e6a2c-7f31-4d8e-9c44-1e2f3a4b5c6d\n",
                                 "app_channel: 100100100\n", ": Lumiaro.exe\n", "\nbacktrace:\n"})
            EXPECT_NE(report.find(line), std::string::npos) << line << " in\n" << report;
        EXPECT_EQ(report.find(kAppKey), std::string::npos);
        EXPECT_GT(report.size(), report.find("backtrace:\n") + 12) << "no frame in\n" << report;
        EXPECT_EQ(readText(folders.logs / kMarkerName),
                  "signal " + std::to_string(c.signal) + " report " + reports[0].string());
    }
}

TEST(TrovikAgent, ACallbackThatHangsDoesNotKeepACrashedProcessAlive)
{
    const LoggerFolders folders("hang");
    AgentSetup setup(folders.logs);
    setup.callbackTimeoutMs = 300;
    const auto started = std::chrono::steady_clock::now();
    const Ending ending = runInChild([&] {
        callbackHangs = true;
        crashWithAgent(setup, touchForbiddenMemory);
    });
    EXPECT_TRUE(ending.signal.has_value() || kSanitized);
    if (!kSanitized) {
        EXPECT_EQ(ending.signal.value_or(0), SIGSEGV);
    }
    EXPECT_EQ(reportsIn(folders.logs, "crash-").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folders.logs / kMarkerName));
    // Far below the test's own time limit, which is all that ended it before.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
}

TEST(TrovikAgent, OneReportWhenTwoThreadsCrashAtOnce)
{
    const LoggerFolders folders("two-threads");
    const AgentSetup setup(folders.logs);
    const Ending ending = runInChild([&] {
        crashWithAgent(setup, [] {
            std::thread other([] { touchForbiddenMemory(); });
            touchForbiddenMemory();
            other.join();
        });
    });
    expectEndedBy(ending, SIGSEGV);
    EXPECT_EQ(reportsIn(folders.logs, "crash-").size(), 1u);
}

TEST(TrovikAgent, RefusesARecordItCannotUse)
{
    TrovikAgent* agent = loadedAgent();
    ASSERT_NE(agent, nullptr);
    const LoggerFolders folders("refusals");
    EXPECT_FALSE(agent->installHandlers());
    EXPECT_EQ(agent->init(nullptr), int(Trovik::TrovikAgentStatus::BadConfig));

    AgentSetup setup(folders.logs);
    TrovikAgentConfig shorter = setup.record();
    shorter.size = 128;
    EXPECT_EQ(agent->init(&shorter), int(Trovik::TrovikAgentStatus::BadConfig));

    setup.appKey.clear();
    TrovikAgentConfig keyless = setup.record();
    EXPECT_EQ(agent->init(&keyless), int(Trovik::TrovikAgentStatus::NoAppId));

    const std::filesystem::path file = folders.logs / "a-file";
    std::ofstream(file) << "x";
    AgentSetup blocked(file / "reports");
    TrovikAgentConfig unmakeable = blocked.record();
    EXPECT_EQ(agent->init(&unmakeable), int(Trovik::TrovikAgentStatus::NoDatabase));

    // A failed start leaves room for the second attempt that the program makes.
    AgentSetup good(folders.logs);
    TrovikAgentConfig record = good.record();
    EXPECT_EQ(agent->init(&record), int(Trovik::TrovikAgentStatus::Ok));
    EXPECT_TRUE(agent->installHandlers());
    platform::uninstallCrashHandler();
}

TEST(TrovikAgent, ReportsErrorsOfTheProgramWithItsAnnotations)
{
    TrovikAgent* agent = loadedAgent();
    ASSERT_NE(agent, nullptr);
    const LoggerFolders folders("errors");
    agent->reportCustomError("Before::init", "dropped", "Early", "", "main");
    const AgentSetup setup(folders.logs);
    const TrovikAgentConfig record = setup.record();
    ASSERT_EQ(agent->init(&record), 0);
    EXPECT_TRUE(reportsIn(folders.logs, "error-").empty());

    agent->setAnnotation("app_channel", "1");
    agent->setAnnotation("app_channel", "100100100");
    agent->reportCustomError("ChatRoomViewModel::shouldSuppressPushForBotMismatch",
                             "inner push suppressed:\nline two", "InnerPushBotIdMismatch", "",
                             "main");
    const auto reports = reportsIn(folders.logs, "error-");
    ASSERT_EQ(reports.size(), 1u);
    std::string text = readText(reports[0]);
    const std::size_t time = text.find("time: ") + 6;
    ASSERT_GT(text.find('\n', time), time);
    text.replace(time, text.find('\n', time) - time, "T");
    EXPECT_EQ(text, "kind: error\n"
                    "type: InnerPushBotIdMismatch\n"
                    "location: ChatRoomViewModel::shouldSuppressPushForBotMismatch\n"
                    "thread: main\n"
                    "time: T\n"
                    "message: inner push suppressed: line two\n"
                    "extra: \n"
                    "product: Lumiaro\n"
                    "display_name: 澜屿境\n"
                    "version: 0.1.8.513\n"
                    "build: 513\n"
                    "bundle_id: com.corvane.vel.lumiaro\n"
                    "app_id: a1b2c3d4e5\n"
                    "user_id: 5b0e6a2c-7f31-4d8e-9c44-1e2f3a4b5c6d\n"
                    "app_channel: 100100100\n");
}

TEST(TrovikAgent, KeepsTheNewestReportsWithinItsLimits)
{
    TrovikAgent* agent = loadedAgent();
    ASSERT_NE(agent, nullptr);
    const LoggerFolders folders("limits");
    const AgentSetup setup(folders.logs);
    const TrovikAgentConfig record = setup.record();
    ASSERT_EQ(agent->init(&record), 0);
    const std::string big(3000, 'x');
    for (int i = 0; i < 5; ++i)
        agent->reportCustomError("Limits", big.c_str(), "Big", std::to_string(i).c_str(), "main");
    std::ofstream(folders.logs / "qz_20250101_000000.ledra") << big << big;
    EXPECT_EQ(reportsIn(folders.logs, "error-").size(), 5u);

    // Each report is a little over 3000 bytes: two fit in 7000.
    agent->setSizeLimit(true, 7000);
    auto kept = reportsIn(folders.logs, "error-");
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(readText(kept[0]).find("extra: 3\n"), std::string::npos);
    EXPECT_NE(readText(kept[1]).find("extra: 4\n"), std::string::npos);

    agent->setReportCountLimit(1);
    kept = reportsIn(folders.logs, "error-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_NE(readText(kept[0]).find("extra: 4\n"), std::string::npos);

    // The newest report stays even when it alone is over the limit; other files are not touched.
    agent->setSizeLimit(true, 10);
    EXPECT_EQ(reportsIn(folders.logs, "error-").size(), 1u);
    EXPECT_TRUE(std::filesystem::exists(folders.logs / "qz_20250101_000000.ledra"));
}
