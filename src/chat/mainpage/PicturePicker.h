#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace lumiaro::chatpage {

/// What attaching a picture needs of the room and of the input.
struct PictureHooks {
    /// Whether a picture is on its way up now; only one goes at a time.
    std::function<bool()> isUploading;
    /// Starts sending the file up; false when the room refused it.
    std::function<bool(const QString& path)> upload;
    /// Shows the picture in the input as the one to go with the next message.
    std::function<void(const QString& path)> attach;
};

/// The input's picture button: asks the user for a picture, sends it up and shows it in the input.
/// While another picture is going up it says so instead, before the dialog and again after it,
/// since an upload may have begun while the dialog was open. GUI thread.
class PicturePicker : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kCaption = "选择图片";
    static constexpr const char* kFilter = "图片文件 (*.png *.jpg *.jpeg *.gif *.webp)";
    static constexpr const char* kUploadingNotice = "图片正在上传，请稍候";

    /// `page` parents the dialog and the notices, and owns the picker.
    PicturePicker(QWidget* page, PictureHooks hooks);

    void pick();

private:
    bool refuseWhileUploading();

    QPointer<QWidget> m_page;
    PictureHooks m_hooks;
};

}
