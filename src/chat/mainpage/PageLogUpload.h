#pragma once

#include <QString>

#include <functional>

class QEvent;
class QWidget;

namespace lumiaro::chatpage {

/// Sends the recent log up when the user leaves the chat page: the window hidden, the page closed
/// or minimized, the page destroyed. Each upload names its reason; the uploader decides how often
/// one really goes.
class PageLogUpload {
public:
    using Upload = std::function<void(const QString& reason)>;

    static constexpr const char* kHidden = "ChatMainPage 隐藏";
    static constexpr const char* kClosed = "ChatMainPage 关闭";
    static constexpr const char* kMinimized = "ChatMainPage 最小化";
    static constexpr const char* kDestroyed = "ChatMainPage 析构";

    /// `page` must outlive this. Without `upload`, the program's own log upload.
    explicit PageLogUpload(const QWidget* page, Upload upload = {});

    /// The page passes each event it receives, before it handles it. A hide uploads only when
    /// the page's window is hidden too.
    void onPageEvent(const QEvent& event);
    /// The page calls this first thing as it is destroyed.
    void onPageDestroyed();

private:
    const QWidget* m_page;
    Upload m_upload;
};

}
