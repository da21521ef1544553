#include "net/Envelope.h"

#include "core/log/Log.h"

#include <google/protobuf/message.h>

QByteArray serializeMessage(const google::protobuf::Message& message)
{
    QByteArray bytes(qsizetype(message.ByteSizeLong()), Qt::Uninitialized);
    if (!message.SerializeToArray(bytes.data(), int(bytes.size()))) {
        writeLog(LogWarning, "NyoPbRequest", "protobuf 序列化失败");
        return {};
    }
    return bytes;
}
