#pragma once

#include "sdk/dispra/Client.h"

namespace dispra {

/// Unpacks the zip file `archive` as `folder`, provided that its SHA-256 is `sha256` (hexadecimal)
/// and that it holds only files and folders that stay inside. The folder appears whole or not at
/// all, and programs stay executable. Blocks.
Error unpackPackage(const QString& archive, const QByteArray& sha256, const QString& folder);

}
