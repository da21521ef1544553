#pragma once

#include <QString>

/// The desktop's file manager. GUI thread.
namespace platform::filemanager {

/// Opens the folder of `file` with the file selected, or the bare folder when the desktop offers
/// no file manager that selects. False, with nothing opened, when `file` is no existing file.
bool showInFolder(const QString& file);

}
