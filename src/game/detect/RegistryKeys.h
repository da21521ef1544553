#pragma once

#include <QString>
#include <QStringList>

/// Where the games and their platforms keep their settings in the registry. The user's registry
/// holds both roots: the machine's keys under "HKEY_LOCAL_MACHINE\", and the keys of 32-bit
/// programs under "WOW6432Node" below "Software", as a 64-bit system shows them.
namespace lumiaro::game::registry_keys {

enum class Root { CurrentUser, LocalMachine };
enum class View { Default, Bits32, Bits64 };

/// Whether the key opens in `view`.
bool exists(Root root, const QString& subKey, View view);
/// Empty when the key or the value is absent.
QString read(Root root, const QString& subKey, View view, const QString& name);
/// The keys directly below one key.
QStringList subKeys(Root root, const QString& subKey, View view);

}
