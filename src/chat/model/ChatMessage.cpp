#include "chat/model/ChatMessage.h"

namespace lumiaro {

ChatMessage chatMessageFromVariant(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<ChatMessage>())
        return value.value<ChatMessage>();
    ChatMessage message;
    if (value.isValid())
        QMetaType::convert(value.metaType(), value.constData(), QMetaType::fromType<ChatMessage>(),
                           &message);
    return message;
}

} // namespace lumiaro
