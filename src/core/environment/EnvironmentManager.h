#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <string>
#include <string_view>

class QWidget;

namespace lumiaro {

/// Which of the three server environments the program talks to.
class EnvironmentManager : public QObject {
    Q_OBJECT

public:
    /// Stored by number.
    enum class Environment { Production = 0, Test = 1, Gray = 2 };

    static constexpr std::chrono::milliseconds kRestartDelay{1000};

    /// The sender of the signals. GUI thread.
    static EnvironmentManager& instance();

    /// The stored choice as it was when first asked for. A process stays in one environment, so
    /// that tokens never reach a server that did not issue them. Any thread.
    static Environment current();
    /// Makes `current()` follow the store again, as a restart does.
    static void reload();

    /// The current environment's setting `name` in `services.json`; empty when it has none.
    static std::string serviceSetting(std::string_view name);
    static QString displayName(Environment environment);

    /// Asks for the selection dialog over the window of `anchor` (none without one); whoever
    /// shows dialogs answers `switchRequested`. GUI thread.
    static void requestSwitch(QWidget* anchor);
    /// Signs the user out, deletes all local user data, stores `target` and asks for a restart.
    static void switchEnvironment(Environment target);
    static void clearUserData();

signals:
    /// The selection dialog is wanted over the window of `anchor`, which may be null.
    void switchRequested(QWidget* anchor);
    /// Sign out without opening the login page.
    void logoutRequested();
    /// Delete the databases of every user.
    void userDataRemovalRequested();
    void restartRequested();

private:
    EnvironmentManager() = default;
};

}
