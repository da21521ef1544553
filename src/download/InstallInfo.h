#pragma once

#include <QString>

/// How the running version got here, from what earlier runs left in the registry.
struct InstallInfo {
    enum class Type { Fresh = 0, Upgrade = 1 };

    /// Evaluated on first use, so that every reader in one run sees the same answer.
    static const InstallInfo& instance();

    /// Compares `currentVersion` with the version that ran last, and records a first launch.
    static InstallInfo evaluate(const QString& currentVersion);

    Type installType = Type::Fresh; ///< Any change of version counts as an upgrade.
    bool firstLaunch = true; ///< Of this version, for this user.
    QString currentVersion;
    QString previousVersion; ///< Empty for a fresh install.
};
