#pragma once

#include <QString>

#include <string>
#include <vector>

class MainConnection;

namespace test {
class LocalServer;
}

namespace pagebench {

/// The first character of the local server.
inline constexpr const char* kAgentId = "Af1d04e04a3c44a1c390424542794072c";

/// The local server, with the demo user signed in on it, for the rest of the run.
test::LocalServer& signedInServer();
/// The main connection that the rooms of the run share, as the program's do.
MainConnection& mainConnection();
/// Ends that server and the connection, if they were started; before the application goes.
void stopServer();

/// Lines printed after the runs, each saying whether a measurement meets its mark.
std::vector<std::string>& verdicts();
void addVerdict(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// User and system time of the whole process, all threads.
double cpuSeconds();

/// Runs the event loop, and nothing else, for `ms`: no polling of its own.
void runIdleFor(int ms);

}
