#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <chrono>
#include <filesystem>
#include <memory>

namespace apptest {

/// The folders of one user profile of the program: configuration, data and runtime folders of
/// its own unless they are shared on purpose.
struct Profile {
    std::filesystem::path root;
    std::filesystem::path runtime; ///< Shared between profiles when a test says so.

    static Profile fresh();
    std::filesystem::path logFolder() const { return root / "config" / "lumiaro" / "logs"; }
    QProcessEnvironment environment() const;
    /// Every line the profile's program copies have logged so far, in file order.
    QString log() const;
    /// How many logged lines contain `part`.
    int count(const QString& part) const;
};

/// The real program, started in a profile.
class RunningProgram {
public:
    explicit RunningProgram(const Profile& profile,
                            const QProcessEnvironment& extra = QProcessEnvironment());
    ~RunningProgram();

    /// Waits until the profile's log holds `part` `times` times.
    bool waitForLog(const QString& part, int times = 1,
                    std::chrono::milliseconds patience = std::chrono::seconds(30));
    /// Runs to its end; the exit code, or -1 when it did not end within `patience`.
    int waitForExit(std::chrono::milliseconds patience = std::chrono::seconds(20));
    bool running() const { return m_process->state() != QProcess::NotRunning; }
    void killHard();
    /// Delivers the system's signal `number`, as a terminal or a service manager would.
    void signal(int number);

private:
    const Profile m_profile;
    std::unique_ptr<QProcess> m_process;
};

std::filesystem::path programFile();

}
