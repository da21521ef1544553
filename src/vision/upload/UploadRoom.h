#pragma once

#include <QString>

#include <functional>

namespace lumiaro::vision {

/// The chat room that the uploads go to.
struct UploadRoom {
    QString roomId;
    QString agentId;

    friend bool operator==(const UploadRoom&, const UploadRoom&) = default;
};

/// Read on the GUI thread only.
using UploadRoomSource = std::function<UploadRoom()>;

}
