#pragma once

#include "proto/e_common.pb.h"

#include <QString>

namespace lumiaro::chatpage {

/// The chat page's own copy of its room. A room that becomes ready replaces it, but the copy's
/// background and pictures stay where the ready room brings none; a background the page adopts
/// fills only an empty one.
class PageRoomInfo {
public:
    const nexo::qz::common::ChatRoomInfo& info() const { return m_info; }

    void assign(const nexo::qz::common::ChatRoomInfo& room);
    /// Takes the ready `room` of the character `agentId`, and logs what it kept.
    void ready(const nexo::qz::common::ChatRoomInfo& room, const QString& agentId);
    void adoptBackground(const QString& picture);

private:
    nexo::qz::common::ChatRoomInfo m_info;
};

}
