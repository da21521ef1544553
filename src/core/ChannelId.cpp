/*
 * Reads a channel number from the registry and falls back to a fixed default when the value is
 * missing or malformed, keeping the first answer for the life of the process.
 */
#include "core/ChannelId.h"

#include "platform/Registry.h"

namespace {

constexpr char kDefaultChannelId[] = "100100100";
constexpr char kChannelIdValue[] = "ChannelId";
/// What the registry read takes of the value at most.
constexpr std::size_t kMaxValueBytes = 126;
constexpr qsizetype kMaxDigits = 16;

bool isChannelId(const QString& text)
{
    if (text.isEmpty() || text.size() > kMaxDigits)
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

}

QString readChannelId()
{
    const std::optional<std::string> value =
        platform::registry::read(kProductRegistryKey, kChannelIdValue);
    if (!value)
        return QString::fromLatin1(kDefaultChannelId);
    // The cut comes before the trim, so surrounding blanks use up part of the 126 bytes.
    const QString text = QString::fromUtf8(value->substr(0, kMaxValueBytes)).trimmed();
    return isChannelId(text) ? text : QString::fromLatin1(kDefaultChannelId);
}

QString channelId()
{
    // A function-local static is initialised once even when threads race here, so a later registry
    // change shows only after a restart.
    static const QString cached = readChannelId();
    return cached;
}
