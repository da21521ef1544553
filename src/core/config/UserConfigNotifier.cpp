#include "core/config/UserConfigNotifier.h"

UserConfigNotifier& UserConfigNotifier::instance()
{
    static UserConfigNotifier notifier;
    return notifier;
}
