#pragma once

#include <QList>
#include <QString>

namespace lumiaro {

/// An uploaded picture waiting to be sent as an image message.
struct PendingImage {
    QString url; ///< the address the server gave the upload
    QString localPath; ///< the file that was uploaded
};

} // namespace lumiaro
