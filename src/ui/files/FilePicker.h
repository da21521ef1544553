#pragma once

#include <QString>

class QWidget;

/// Asks the user for a path; an empty answer means cancelled. The system's dialogs run an event
/// loop, so whatever the caller uses afterwards must be held in a `QPointer`.
class FilePicker {
public:
    struct Request {
        QWidget* parent = nullptr;
        QString caption;
        /// The folder to start in, or the file to propose.
        QString start;
        /// As in "图片 (*.png *.jpg);;所有文件 (*)".
        QString filter;
    };

    virtual ~FilePicker() = default;

    virtual QString openFile(const Request& request) = 0;
    virtual QString saveFile(const Request& request) = 0;
    /// Symbolic links are not resolved.
    virtual QString chooseFolder(const Request& request) = 0;

    /// The system's dialogs, unless another picker is installed. GUI thread only.
    static FilePicker& current();

    /// Does not take ownership; null brings the system's dialogs back.
    static void install(FilePicker* picker);
};
