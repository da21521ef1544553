/*
 * Runs the picture button from the file dialog to the input, checking for a running upload on both
 * sides of the dialog.
 */
#include "chat/mainpage/PicturePicker.h"

#include "ui/files/FilePicker.h"
#include "ui/toast/ToastWidget.h"

#include <QWidget>

namespace lumiaro::chatpage {

PicturePicker::PicturePicker(QWidget* page, PictureHooks hooks)
    : QObject(page)
    , m_page(page)
    , m_hooks(std::move(hooks))
{
}

void PicturePicker::pick()
{
    if (refuseWhileUploading())
        return;
    // The dialog runs an event loop, in which the page may go.
    const QPointer<PicturePicker> self(this);
    const QString path = FilePicker::current().openFile(
        {m_page, QString::fromUtf8(kCaption), {}, QString::fromUtf8(kFilter)});
    // The picker itself is tested first, since m_page is its member and cannot be read once it is
    // gone. An empty path means nothing was chosen.
    if (!self || !m_page || path.isEmpty())
        return;
    if (refuseWhileUploading())
        return;
    if (m_hooks.upload(path))
        m_hooks.attach(path);
}

bool PicturePicker::refuseWhileUploading()
{
    if (!m_hooks.isUploading())
        return false;
    ToastWidget::show(m_page, QString::fromUtf8(kUploadingNotice));
    return true;
}

}
