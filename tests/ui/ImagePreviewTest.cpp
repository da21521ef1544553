/*
 * Drives the image preview and the save function with simulated input and checks what the user
 * would see: size, zoom, focus, the file on disk. Previews close and delete themselves, so the
 * tests hold them in QPointer and wait for it to become null. ScriptedPicker stands in for the
 * file dialog while it exists, giving a prepared answer and optionally running code at the moment
 * a real dialog would be open. Most positions follow from the page's 1000 × 600 size.
 */
#include "ui/dialogs/ImagePreviewDialog.h"
#include "ui/files/FilePicker.h"
#include "ui/files/ImageSave.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

namespace {

QPixmap picture(QSize size)
{
    QPixmap pixmap(size);
    pixmap.fill(QColor("#4A90E2"));
    return pixmap;
}

/// Answers the save dialog as the test says, and may do something while it is "open".
class ScriptedPicker : public FilePicker {
public:
    // Returned as the chosen path; empty means that the user cancelled.
    QString answer;
    std::function<void()> whileOpen;
    Request asked;

    // The picker is in force from construction to destruction. Removing it in the destructor keeps
    // later code from reaching a dead object, so it must be alive around each save.
    ScriptedPicker() { install(this); }
    ~ScriptedPicker() override { install(nullptr); }

    QString openFile(const Request&) override { return {}; }
    QString chooseFolder(const Request&) override { return {}; }
    QString saveFile(const Request& request) override
    {
        // Copied, because the reference need not outlive the call and the test looks at it
        // afterwards.
        asked = request;
        // Runs before the answer is returned, so the callback may destroy the widgets that asked;
        // the caller then carries on without them.
        if (whileOpen)
            whileOpen();
        return answer;
    }
};

// A visible page for previews to cover. Changing its size changes the expected sizes and the
// points taken as outside the picture.
struct Page {
    QWidget widget;
    Page()
    {
        widget.resize(1000, 600);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

void wheel(QWidget* target, QPoint position, int delta)
{
    QWheelEvent event(position, target->mapToGlobal(position), {}, {0, delta}, Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Delivered synchronously, so zoom and offset can be checked right after the call. The angle
    // delta is vertical, and 120 is one notch of an ordinary wheel.
    QApplication::sendEvent(target, &event);
}

}

TEST(ImagePreviewDialog, FitsThePictureAndClosesOnAClickOrEscape)
{
    Page page;
    EXPECT_EQ(ImagePreviewDialog::showPreview(QPixmap(), &page.widget), nullptr);
    EXPECT_EQ(ImagePreviewDialog::showPreview(picture({400, 300}), nullptr), nullptr);

    QPointer dialog = ImagePreviewDialog::showPreview(picture({2000, 1000}), &page.widget);
    ASSERT_TRUE(dialog);
    // The width is 0.85 of the page's 1000, and the height follows from the 2:1 shape: 850 / 2 =
    // 425.
    EXPECT_EQ(dialog->imageRect().size(), QSize(850, 425));
    EXPECT_EQ(dialog->imageRect().center(), dialog->rect().center());
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->rect().center());
    // Closing may finish in a later turn of the event loop, so the test waits for the deletion
    // instead of expecting it at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));

    dialog = ImagePreviewDialog::showPreview(picture({400, 300}), &page.widget);
    QTest::keyClick(dialog, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
}

TEST(ImagePreviewDialog, ClosedTheKeyboardGoesBackToTheFieldThatHadIt)
{
    Page page;
    // A second field gives the focus somewhere wrong to go, so finding it back in the other one
    // proves that it was remembered.
    auto* other = new QLineEdit(&page.widget);
    auto* typing = new QLineEdit(&page.widget);
    other->show();
    typing->show();
    page.widget.activateWindow();
    // Keyboard focus is reported only for an active window; being exposed is not enough.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.widget));
    const std::function<void(QWidget*)> closings[] = {
        [](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); },
        [](QWidget* dialog) { QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5)); },
    };
    for (const auto& close : closings) {
        typing->setFocus();
        QPointer dialog = ImagePreviewDialog::showPreview(picture({400, 300}), &page.widget);
        ASSERT_TRUE(dialog);
        ASSERT_EQ(QApplication::focusWidget(), dialog.data()) << "the preview takes the keys";
        close(dialog);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
        EXPECT_EQ(QApplication::focusWidget(), typing);
    }
}

TEST(ImagePreviewDialog, ZoomsAroundThePointerWithinItsLimitsAndPansOnlyWhatIsLarger)
{
    Page page;
    QPointer dialog = ImagePreviewDialog::showPreview(picture({2000, 1000}), &page.widget);
    ASSERT_TRUE(dialog);

    wheel(dialog, dialog->rect().center(), 120);
    EXPECT_DOUBLE_EQ(dialog->zoom(), 1.15);
    // A press and a release without a drag still closes a zoomed picture.
    QTest::mouseClick(dialog, Qt::LeftButton, {}, dialog->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));

    dialog = ImagePreviewDialog::showPreview(picture({2000, 1000}), &page.widget);
    // More notches than are needed, so the zoom runs into its upper limit. The pointer is off
    // centre, which makes the zoom shift the picture as well.
    for (int step = 0; step < 40; ++step)
        wheel(dialog, {100, 100}, 120);
    EXPECT_DOUBLE_EQ(dialog->zoom(), ImagePreviewDialog::kMaxZoom);
    const QRect shown = dialog->displayedRect();
    // The picture must reach both the left and the right edge, however far off centre the zoom
    // was.
    EXPECT_LE(shown.left(), 0);
    EXPECT_GE(shown.right(), dialog->rect().right()) << "the zoomed picture shows a gap";

    const QPoint middle = dialog->rect().center();
    const QPoint panBefore = dialog->panOffset();
    QTest::mousePress(dialog, Qt::LeftButton, {}, middle);
    QTest::mouseMove(dialog, middle + QPoint(30, 20));
    QTest::mouseRelease(dialog, Qt::LeftButton, {}, middle + QPoint(30, 20));
    ASSERT_FALSE(dialog.isNull()) << "a drag closed the preview";
    EXPECT_NE(dialog->panOffset(), panBefore);
    // Clamping the offset again must not change it, which shows that the drag already left it
    // within its bounds.
    EXPECT_EQ(dialog->clampPan(dialog->panOffset()), dialog->panOffset());

    for (int step = 0; step < 60; ++step)
        wheel(dialog, middle, 0);
    EXPECT_DOUBLE_EQ(dialog->zoom(), ImagePreviewDialog::kMinZoom);
    EXPECT_EQ(dialog->panOffset(), QPoint()) << "a picture smaller than the page was panned";
    dialog->close();
}

TEST(ImagePreviewDialog, ARightClickAsksForTheMenuOnThePictureAndClosesBesideIt)
{
    Page page;
    QPointer dialog = ImagePreviewDialog::showPreview(picture({400, 300}), &page.widget);
    QSignalSpy menu(dialog.data(), &ImagePreviewDialog::menuRequested);
    // A right click on the picture emits the signal and leaves the preview open; the one at (5, 5)
    // misses the picture and closes it.
    QTest::mouseClick(dialog, Qt::RightButton, {}, dialog->rect().center());
    ASSERT_EQ(menu.count(), 1);
    EXPECT_FALSE(dialog.isNull());
    QTest::mouseClick(dialog, Qt::RightButton, {}, {5, 5});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }));
}

TEST(SavePixmapWithDialog, ProposesAFreeNameAndSavesWhereTheUserSays)
{
    QTemporaryDir folder;
    // The first free name is proposed, not the one after the highest number: with only "图片(1).png"
    // present, the plain name is still free.
    const struct {
        QStringList existing;
        QString proposed;
    } cases[] = {
        {{}, "图片.png"},
        {{"图片.png"}, "图片(1).png"},
        {{"图片.png", "图片(1).png"}, "图片(2).png"},
        {{"图片(1).png"}, "图片.png"},
    };
    for (const auto& [existing, proposed] : cases) {
        QTemporaryDir desk;
        // Opening for writing creates an empty file, which is enough: only the names matter.
        for (const QString& name : existing)
            QFile(desk.filePath(name)).open(QIODevice::WriteOnly);
        EXPECT_EQ(freeImageFileName(desk.path()), proposed);
    }

    ScriptedPicker picker;
    EXPECT_EQ(savePixmapWithDialog(QPixmap(), nullptr), ImageSaveResult::Failed);
    picker.answer = {};
    EXPECT_EQ(savePixmapWithDialog(picture({20, 10}), nullptr), ImageSaveResult::Cancelled);
    EXPECT_EQ(picker.asked.caption, "另存为");
    // Either form is accepted, because the proposal depends on what the real folder on this
    // machine already holds.
    EXPECT_TRUE(picker.asked.start.endsWith("图片.png") || picker.asked.start.contains("图片("));

    picker.answer = folder.filePath("saved.jpg");
    EXPECT_EQ(savePixmapWithDialog(picture({20, 10}), nullptr), ImageSaveResult::Saved);
    EXPECT_EQ(QImage(picker.answer).size(), QSize(20, 10));

    // The missing folders are not created on the user's behalf, so the save fails.
    picker.answer = folder.filePath("no/such/folder/saved.png");
    EXPECT_EQ(savePixmapWithDialog(picture({20, 10}), nullptr), ImageSaveResult::Failed);
}

// A small picture fits in the file's buffer, so the disk's refusal comes only as the file is
// closed; the user is told the truth, and a file the user chose to replace is still whole.
TEST(SavePixmapWithDialog, AFullDiskGivesFailedAndKeepsTheFileThatWasThere)
{
    QTemporaryDir folder;
    ScriptedPicker picker;
    for (const QString& name : {QStringLiteral("new.png"), QStringLiteral("old.png")}) {
        SCOPED_TRACE(name.toStdString());
        picker.answer = folder.filePath(name);
        const bool replacing = name == "old.png";
        if (replacing) {
            ASSERT_TRUE(picture({30, 30}).save(picker.answer));
        }

        rlimit saved{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Writing past the size limit raises SIGXFSZ, which ends the process by default. Ignored,
        // it leaves the write to fail with an error, as on a full disk.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit full = saved;
        // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft
        // one again afterwards.
        full.rlim_cur = 0;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        const ImageSaveResult result = savePixmapWithDialog(picture({20, 10}), nullptr);
        // Restored before any check, so that the limit covers the save alone and does not stop the
        // test from writing its own output to a file.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        EXPECT_EQ(result, ImageSaveResult::Failed);
        // The old file must still be the 30 × 30 picture, not the 20 × 10 one or a truncated mix.
        // For the new name no readable image may exist, and a null image has size 0 × 0.
        EXPECT_EQ(QImage(picker.answer).size(), replacing ? QSize(30, 30) : QSize(0, 0));
    }
}

TEST(ImagePreviewDialog, APageClosedWhileTheSaveDialogIsOpenLeavesNothingBehind)
{
    QTemporaryDir folder;
    ScriptedPicker picker;
    // Held by pointer so that the callback can destroy the page, and the preview with it, in the
    // middle of the save.
    auto page = std::make_unique<Page>();
    QPointer dialog = ImagePreviewDialog::showPreview(picture({400, 300}), &page->widget);
    ASSERT_TRUE(dialog);
    QSignalSpy dismissed(dialog.data(), &ImagePreviewDialog::menuDismissRequested);
    picker.answer = folder.filePath("kept.png");
    picker.whileOpen = [&] { page.reset(); };

    // The preview is deleted while its own method is still running. After the picker returns, that
    // method may use only what it holds itself, such as the pixmap to be written.
    dialog->onMenuAction(ImagePreviewDialog::Save);
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(QFile::exists(folder.filePath("kept.png"))) << "the chosen file was not written";
    // The one signal was sent before the page went away; the spy keeps its count after the sender
    // is gone.
    EXPECT_EQ(dismissed.count(), 1) << "the gone dialog was used after the picker";
}

TEST(ImagePreviewDialog, OutlinesThePictureWithHardEdges)
{
    Page page;
    QPointer dialog = ImagePreviewDialog::showPreview(picture({400, 300}), &page.widget);
    ASSERT_TRUE(dialog);
    const QImage shot = dialog->grab().toImage();
    const QRect shown = dialog->displayedRect();
    // Taken outside the picture as the reference colour. The pixels just above and just left of
    // the picture must match it exactly, while the picture's own top row must differ.
    const QColor overlay = shot.pixelColor(5, 5);
    // Drawn without antialiasing, the outline stays on the picture's own edge rows.
    EXPECT_EQ(shot.pixelColor(shown.center().x(), shown.top() - 1), overlay);
    EXPECT_EQ(shot.pixelColor(shown.left() - 1, shown.center().y()), overlay);
    EXPECT_NE(shot.pixelColor(shown.center().x(), shown.top()), overlay);
    dialog->close();
}
