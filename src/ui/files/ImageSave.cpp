#include "ui/files/ImageSave.h"

#include "ui/files/FilePicker.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

QString freeImageFileName(const QString& folder)
{
    const QDir dir(folder);
    QString name = "图片.png";
    for (int number = 1; dir.exists(name); ++number)
        name = QString("图片(%1).png").arg(number);
    return name;
}

ImageSaveResult savePixmapWithDialog(const QPixmap& picture, QWidget* parent)
{
    if (picture.isNull())
        return ImageSaveResult::Failed;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString path = FilePicker::current().saveFile(
        {.parent = parent,
         .caption = "另存为",
         .start = QDir(folder).filePath(freeImageFileName(folder)),
         .filter = "图片文件 (*.png *.jpg *.jpeg *.bmp *.webp);;所有文件 (*.*)"});
    if (path.isEmpty())
        return ImageSaveResult::Cancelled;
    // Written beside the chosen file and put in its place only when whole: a disk that refuses
    // the last bytes, which come only as the file is closed, gives a failure and leaves a file
    // that was there as it was.
    QSaveFile file(path);
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    const bool saved = file.open(QIODevice::WriteOnly)
                       && picture.save(&file, format.isEmpty() ? nullptr : format.constData())
                       && file.commit();
    return saved ? ImageSaveResult::Saved : ImageSaveResult::Failed;
}
