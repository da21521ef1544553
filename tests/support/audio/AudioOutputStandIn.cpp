/*
 * Ties a waiter's callback to the `answered` signal until `context` is destroyed or the connection
 * is cut.
 */
#include "support/audio/AudioOutputStandIn.h"

namespace test {

QMetaObject::Connection AudioOutputStandIn::whenAnswered(const QObject* context,
                                                         std::function<void()> answered)
{
    return connect(this, &AudioOutputStandIn::answered, context, std::move(answered));
}

}
