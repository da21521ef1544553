/*
 * Holds the server, signed-in user and main connection that the page benchmarks share, and gathers
 * their closing lines. signedInServer and mainConnection create their object on first use and hand
 * the same one back until stopServer ends both. addVerdict appends to the list that verdicts
 * returns, in call order.
 */
#include "PageBench.h"

#include "core/config/UserConfig.h"
#include "net/MainConnection.h"
#include "net/UserSession.h"
#include "proto/e_common.pb.h"
#include "support/server/LocalServer.h"
#include "support/server/Wait.h"

#include <QEventLoop>
#include <QTimer>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>

#include <sys/resource.h>

namespace pagebench {

namespace {

std::unique_ptr<test::LocalServer> server;
std::unique_ptr<MainConnection> connection;

}

test::LocalServer& signedInServer()
{
    if (server)
        return *server;
    server = std::make_unique<test::LocalServer>();
    UserSession::instance().init([](const auto& give) { give(QStringLiteral("bench-device")); });
    // Empty until the answer comes, so a refusal ends the wait at once instead of using up the 20
    // seconds.
    std::optional<bool> signedIn;
    UserSession::instance().authWithCode(nexo::qz::common::AUTH_TYPE_YQ, server->signInCode(), {},
                                         [&](bool ok, int) { signedIn = ok; });
    if (!test::waitUntil([&] { return signedIn.has_value(); }, std::chrono::seconds(20))
        || !*signedIn)
        throw std::runtime_error("the demo user could not sign in");
    UserConfig::setUserId(UserSession::instance().userId());
    return *server;
}

MainConnection& mainConnection()
{
    if (!connection)
        connection = std::make_unique<MainConnection>();
    return *connection;
}

void stopServer()
{
    // The connection goes first, and the logout runs while the server still exists.
    connection.reset();
    if (!server)
        return;
    UserSession::instance().logout();
    server.reset();
}

std::vector<std::string>& verdicts()
{
    static std::vector<std::string> lines;
    return lines;
}

void addVerdict(const char* format, ...)
{
    char line[512];
    va_list arguments;
    va_start(arguments, format);
    // Text past 511 characters is cut, as the closing null takes the last byte.
    std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    verdicts().emplace_back(line);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void runIdleFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

}
