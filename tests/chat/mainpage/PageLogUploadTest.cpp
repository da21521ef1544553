/*
 * Checks which page events make PageLogUpload ask for an upload and which reason text goes with
 * each. The test hands it bare events directly, so the outcome rests on the event type together
 * with the window's shown state and the page's window state set up beforehand.
 */
#include "chat/mainpage/PageLogUpload.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

using lumiaro::chatpage::PageLogUpload;

namespace {

/// A page inside its window, whose uploads are written down rather than sent.
struct Page {
    Page() { window.resize(400, 300); }

    QWidget window;
    // Owned by the window. Being declared before logUpload, it is still alive when logUpload is
    // destroyed.
    QWidget* page = new QWidget(&window);
    QStringList uploads;
    PageLogUpload logUpload{page, [this](const QString& reason) { uploads.append(reason); }};
};

}

TEST(ChatPageLogUpload, LeavingThePageUploadsWithItsReason)
{
    const struct {
        QEvent::Type event;
        bool windowShown;
        bool minimized;
        QStringList uploads;
    } cases[] = {
        {QEvent::Close, true, false, {"ChatMainPage 关闭"}},
        {QEvent::Hide, false, false, {"ChatMainPage 隐藏"}},
        // The page hidden behind another page of a window still shown is not left.
        {QEvent::Hide, true, false, {}},
        {QEvent::WindowStateChange, true, true, {"ChatMainPage 最小化"}},
        {QEvent::WindowStateChange, true, false, {}},
        {QEvent::Show, true, false, {}},
        {QEvent::Resize, true, false, {}},
    };
    for (const auto& c : cases) {
        Page p;
        if (c.windowShown)
            p.window.show();
        // Set before the event is handed over, because a plain QEvent carries no window state of
        // its own.
        if (c.minimized)
            p.page->setWindowState(Qt::WindowMinimized);
        p.logUpload.onPageEvent(QEvent(c.event));
        EXPECT_EQ(p.uploads, c.uploads) << c.event << " shown=" << c.windowShown;
    }
}

TEST(ChatPageLogUpload, TheEndOfThePageUploadsOnce)
{
    Page p;
    p.logUpload.onPageDestroyed();
    EXPECT_EQ(p.uploads, QStringList{"ChatMainPage 析构"});
}
