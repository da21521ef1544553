#pragma once

#include <QString>

/// The desktop's file manager.
namespace FileExplorerUtils {

/// Shows the file selected in its folder; false for a missing path or a folder.
bool revealInExplorer(const QString& path);

}
