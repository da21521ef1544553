#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <string>

class QLocalServer;

namespace lumiaro {

/// Identifies this program on the machine; part of both single-instance names.
inline constexpr char kSingleInstanceGuid[] = "{8B3F2E94-7C1A-4F0D-9B62-2D5A6C7E1F08}";
inline constexpr char kActivationMessage[] = "activate\n";
inline constexpr std::chrono::milliseconds kActivationTimeout{1500};
/// Set by `VyrApp::restartApp` for the copy it starts: the process id of the copy that ends.
inline constexpr char kHandOverVariable[] = "LUMIARO_RESTART_HANDOVER";
inline constexpr std::chrono::milliseconds kHandOverTimeout{15000};

/// The lock that one running copy holds for the user's profile: two profiles of one user (two
/// configuration folders) each run a copy of their own.
std::string singleInstanceLockName();

/// The activation socket of the profile, in the user's private runtime folder.
QString activationServerPath();

/// Takes the profile's lock and keeps it in one process-wide holder (dropping one kept before).
/// False only when another process holds it; true also when the system cannot make the lock at
/// all, so that the program then runs without the guard. Main thread only.
bool acquireSingleInstanceMutex();

/// Lets the lock go, for a relaunch that must take it.
void releaseSingleInstanceMutex();

/// A second start that was handed over by `VyrApp::restartApp` waits here for the old process to
/// end and give the lock free; true when it got the lock within `timeout`.
bool awaitHandedOverLock(std::chrono::milliseconds timeout);

/// Asks the running copy to come to the front: connects, writes "activate\n" and waits for both
/// at most `kActivationTimeout`. False when that failed or the server runs as another user.
bool sendActivation();

/// What a start that found the lock taken made of the copy that holds it.
enum class RunningCopy {
    Activated, ///< It took the activation.
    Ended, ///< It ended meanwhile, and the lock is this process's now.
    Unreachable, ///< Neither within the patience.
};

/// A start that found the lock taken: asks the copy that holds it to come to the front and, while
/// no copy listens (one that is still starting or already ending), keeps asking and waits for the
/// lock, for at most `patience`.
RunningCopy reachRunningCopy(std::chrono::milliseconds patience);

/// The running copy's end of the activation socket. Every complete line from a client of this
/// user that begins with "activate" emits `activateRequested`; clients of other users are cut off.
class ActivationServer : public QObject {
    Q_OBJECT

public:
    explicit ActivationServer(QObject* parent = nullptr);

    /// Tries `attempts` times, `pause` apart; false, with a log line, when none succeeded.
    bool listen(int attempts, std::chrono::milliseconds pause);
    bool isListening() const;

signals:
    void activateRequested();

private:
    void onNewConnection();

    QLocalServer* m_server;
};

}
