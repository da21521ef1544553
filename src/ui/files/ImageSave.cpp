#include "ui/files/ImageSave.h"

#include "ui/files/FilePicker.h"

#include <QDir>
#include <QFileInfo>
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
    return picture.save(path) ? ImageSaveResult::Saved : ImageSaveResult::Failed;
}
