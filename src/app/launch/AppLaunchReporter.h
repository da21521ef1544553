#pragma once

#include <QFuture>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace lumiaro {
class LoginCoordinator;
class MainWindowManager;
}

/// Sends "appin" once for each signed-in user after a cold start, and "appin_hot" whenever the
/// user brings the running program back, holding both until the analytics kit has started. Each
/// report waits for a scan of the installed games of its own, made off the GUI thread, and the
/// reports go out in the order they were made. GUI thread, except `currentHotTriggerName`.
class AppLaunchReporter : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 kHotLaunchSpacingMs = 1000;

    /// What the reporter reads of the world.
    struct Sources {
        /// The signed-in user's id; empty unless a user is logged in with an id.
        std::function<QString()> reportableUserId;
        /// Starts a scan of the installed known games away from the calling thread; its result
        /// is their ids, joined with ",".
        std::function<QFuture<QString>()> installedGames;
        /// Milliseconds since the epoch, by the wall clock.
        std::function<qint64()> nowMs;
    };

    /// What the program's reporter reads: the user of the session, the games on this computer,
    /// the wall clock.
    static Sources programSources();
    /// Hears the sessions of `login`, once however often it is asked.
    void followLogin(lumiaro::LoginCoordinator& login);
    /// Hears the host window of `windows` come back, once however often it is asked.
    void followWindows(lumiaro::MainWindowManager& windows);

    explicit AppLaunchReporter(Sources sources, QObject* parent = nullptr);
    ~AppLaunchReporter() override;

    bool canReport() const;
    void reportHotLaunch(int trigger);
    /// The host window came back after being hidden or minimised.
    void reportWindowRestore();
    /// The analytics kit is ready; set once, never cleared.
    void setAnalyticsReady() { m_analyticsReady = true; }
    void flushPending();
    /// Reports made that still wait for their scan of the installed games.
    bool hasUnsentReports() const { return !m_outbox.empty(); }

    void onSessionEstablished();
    void onSessionCleared();

    /// The name of the trigger of the last hot report that passed ("unknown" after a cold start)
    /// of the process's reporter. Any thread: the analytics kit asks from threads of its own.
    static const char* currentHotTriggerName();

private:
    /// A report on its way out; it leaves once its scan and those of all before it are done.
    struct Outgoing {
        enum class Kind { ColdStart, FlushedColdStart, HotLaunch };
        Kind kind = Kind::ColdStart;
        QString userId;
        int trigger = 0;
        const char* logFormat = nullptr;
        std::optional<QString> installedGames;
    };

    void send(Outgoing report);
    void sendReady();
    void deliver(const Outgoing& report);

    Sources m_sources;
    bool m_coldStartReported = false;
    bool m_sessionCleared = true;
    QString m_lastReportedUserId;
    qint64 m_lastHotReportMs = 0;
    bool m_analyticsReady = false;
    bool m_coldStartPending = false;
    bool m_hotLaunchPending = false;
    int m_pendingHotTrigger = 0;
    std::deque<std::shared_ptr<Outgoing>> m_outbox;
};
