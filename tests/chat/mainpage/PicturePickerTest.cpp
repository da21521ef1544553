/*
 * Checks how PicturePicker takes a picture from the file dialog to the upload and then to the
 * input. The dialog is replaced by AnsweringPicker, installed as the process's FilePicker, and the
 * room by three callbacks that Picking supplies. An upload in progress is looked for both before
 * the dialog opens and after it returns, and the page may disappear in between.
 */
#include "chat/mainpage/PicturePicker.h"
#include "ui/files/FilePicker.h"
#include "ui/toast/ToastWidget.h"

#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using lumiaro::chatpage::PicturePicker;

namespace {

/// Answers each question for a path with `answer`, after running `whileOpen` as the dialog's
/// event loop would.
struct AnsweringPicker : FilePicker {
    QString openFile(const Request& request) override
    {
        asked.append(request);
        // Runs after the request is recorded and before the answer is returned, so a test can
        // change the world at the moment the dialog would be open.
        if (whileOpen)
            whileOpen();
        return answer;
    }
    QString saveFile(const Request&) override { return {}; }
    QString chooseFolder(const Request&) override { return {}; }

    QString answer;
    std::function<void()> whileOpen;
    QList<Request> asked;
};

/// A page with its picker over a room whose uploads are written down.
struct Picking {
    Picking()
    {
        FilePicker::install(&files);
        page->resize(640, 480);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
    }
    // Takes the picker out before the member it points to is destroyed.
    ~Picking() { FilePicker::install(nullptr); }

    QString toast() const
    {
        return ToastWidget::current() ? ToastWidget::current()->text() : QString();
    }

    AnsweringPicker files;
    // Held by a unique_ptr so that a test can destroy the page in the middle of a pick.
    std::unique_ptr<QWidget> page = std::make_unique<QWidget>();
    bool uploading = false;
    bool accepts = true;
    QStringList uploaded;
    QStringList attached;
    PicturePicker* picker = new PicturePicker(
        page.get(), {.isUploading = [this] { return uploading; },
                     .upload =
                         [this](const QString& path) {
                             uploaded.append(path);
                             // The path is written down before the answer, so a refused picture
                             // appears in uploaded but must not appear in attached.
                             return accepts;
                         },
                     .attach = [this](const QString& path) { attached.append(path); }});
};

}

TEST(ChatPagePicture, AChosenPictureGoesUpAndIntoTheInput)
{
    const struct {
        const char* name;
        QString answer;
        bool accepts;
        QStringList uploaded;
        QStringList attached;
    } cases[] = {
        {"chosen", "/pictures/cat.png", true, {"/pictures/cat.png"}, {"/pictures/cat.png"}},
        {"refused by the room", "/pictures/huge.png", false, {"/pictures/huge.png"}, {}},
        {"cancelled", "", true, {}, {}},
    };
    for (const auto& c : cases) {
        Picking p;
        p.files.answer = c.answer;
        p.accepts = c.accepts;
        p.picker->pick();
        // The dialog is asked exactly once even when cancelled; the empty path it then returns
        // must reach neither the upload nor the input.
        ASSERT_EQ(p.files.asked.size(), 1) << c.name;
        EXPECT_EQ(p.files.asked[0].parent, p.page.get());
        EXPECT_EQ(p.files.asked[0].caption, "选择图片");
        EXPECT_EQ(p.files.asked[0].filter, "图片文件 (*.png *.jpg *.jpeg *.gif *.webp)");
        EXPECT_EQ(p.uploaded, c.uploaded) << c.name;
        EXPECT_EQ(p.attached, c.attached) << c.name;
    }
}

TEST(ChatPagePicture, WhileAPictureGoesUpTheUserIsToldToWait)
{
    // Before the dialog, none opens.
    {
        Picking p;
        p.uploading = true;
        p.files.answer = "/pictures/cat.png";
        p.picker->pick();
        EXPECT_TRUE(p.files.asked.isEmpty());
        EXPECT_EQ(p.toast(), "图片正在上传，请稍候");
        EXPECT_TRUE(p.uploaded.isEmpty());
    }
    // An upload that began while the dialog was open: the chosen picture waits its turn.
    {
        Picking p;
        p.files.answer = "/pictures/cat.png";
        // uploading is still false when pick begins, so the dialog opens; it turns true before the
        // path comes back, and the second look must stop the upload.
        p.files.whileOpen = [&p] { p.uploading = true; };
        p.picker->pick();
        EXPECT_EQ(p.files.asked.size(), 1);
        EXPECT_EQ(p.toast(), "图片正在上传，请稍候");
        EXPECT_TRUE(p.uploaded.isEmpty());
        EXPECT_TRUE(p.attached.isEmpty());
    }
}

TEST(ChatPagePicture, APageThatWentWhileTheDialogWasOpenTakesNothing)
{
    Picking p;
    p.files.answer = "/pictures/cat.png";
    // Destroys the page while pick is still on the stack, so once the dialog returns pick must not
    // touch the page.
    p.files.whileOpen = [&p] { p.page.reset(); };
    p.picker->pick();
    EXPECT_FALSE(p.page);
    EXPECT_TRUE(p.uploaded.isEmpty());
    EXPECT_TRUE(p.attached.isEmpty());
}
