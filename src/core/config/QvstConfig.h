#pragma once

#include "core/config/QvstStore.h"

#include <QString>

#include <string>

/// The folder of the stores' files.
QString qvstRootDir();

/// The program's two configuration stores. The first call of `instance()`, from any thread,
/// opens and loads them; they stay open until the process ends.
class QvstConfig {
public:
    static QvstConfig& instance();

    /// Values of the installation; `GlobalConfig` has accessors for the shared ones.
    QvstStore& globalStore() { return m_globalStore; }
    /// Every user's values, under the keys that `UserConfig::scopedKey` makes.
    QvstStore& userStore() { return m_userStore; }

private:
    explicit QvstConfig(const std::string& key);
    Q_DISABLE_COPY_MOVE(QvstConfig)

    QvstStore m_globalStore;
    QvstStore m_userStore;
};
