/*
 * Sends requests for a path to the installed picker or, without one, to Qt's static file dialogs.
 * `current` looks the choice up on each call, so a later `install` takes effect for callers that
 * ask again.
 */
#include "ui/files/FilePicker.h"

#include <QFileDialog>

namespace {

class SystemFilePicker : public FilePicker {
public:
    QString openFile(const Request& request) override
    {
        return QFileDialog::getOpenFileName(request.parent, request.caption, request.start,
                                            request.filter);
    }

    QString saveFile(const Request& request) override
    {
        return QFileDialog::getSaveFileName(request.parent, request.caption, request.start,
                                            request.filter);
    }

    QString chooseFolder(const Request& request) override
    {
        return QFileDialog::getExistingDirectory(request.parent, request.caption, request.start,
                                                 QFileDialog::ShowDirsOnly
                                                     | QFileDialog::DontResolveSymlinks);
    }
};

// Not owned, so whoever installed a picker must install null or another before destroying it.
FilePicker* installed = nullptr;

}

FilePicker& FilePicker::current()
{
    // Made on the first call and kept for the rest of the run, so the reference stays valid.
    static SystemFilePicker system;
    return installed ? *installed : system;
}

void FilePicker::install(FilePicker* picker)
{
    installed = picker;
}
