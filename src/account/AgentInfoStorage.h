#pragma once

#include "account/ListFile.h"

#include <memory>
#include <vector>

namespace nexo::qz::common {
class AgentInfo;
}

/// One user's list of agents on disk, to be shown before the server has answered.
class AgentInfoStorage {
public:
    /// Touches nothing on disk. Null when `userId` cannot name a folder.
    static std::unique_ptr<AgentInfoStorage> forUser(const QString& userId);

    const QString& path() const { return m_file.path(); }
    std::vector<nexo::qz::common::AgentInfo> load() const;
    bool save(const std::vector<nexo::qz::common::AgentInfo>& agents) const;

private:
    explicit AgentInfoStorage(const QString& folder);

    ListFile m_file;
};
