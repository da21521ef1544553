#include "core/ChannelId.h"

#include "platform/Registry.h"

#include <algorithm>

namespace {

constexpr const char* kChannelValue = "ChannelId";
constexpr const char* kDefaultChannel = "100100100";
constexpr qsizetype kLongestChannel = 16;
/// The installer's value is read into a buffer of this many UTF-16 units.
constexpr qsizetype kReadLimit = 63;

bool isChannel(const QString& text)
{
    return !text.isEmpty() && text.size() <= kLongestChannel
           && std::ranges::all_of(text, [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}

QString readChannelId()
{
    const auto stored = platform::registry::read(kProductRegistryKey, kChannelValue);
    if (!stored)
        return QString::fromLatin1(kDefaultChannel);
    const QString text = QString::fromStdString(*stored).left(kReadLimit).trimmed();
    return isChannel(text) ? text : QString::fromLatin1(kDefaultChannel);
}

QString channelId()
{
    static const QString channel = readChannelId();
    return channel;
}
