#pragma once

#include <QString>

/// The registry key that the program shares with its installer.
inline constexpr const char* kProductRegistryKey = "Software\\Corvane\\Lumiaro";

/// The channel this copy was installed from, read once. Any thread.
QString channelId();

/// The registry's value when it is 1 to 16 digits, else the default channel.
QString readChannelId();
