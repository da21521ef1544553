/*
 * Checks the update dialog and the shortening of version numbers. DialogHost gives a case its own
 * shown window, and its show helper puts the dialog on that window's content area, where a later
 * call reuses the one still there. The cases read what the user would see through visibleTexts and
 * button, and click with synthetic mouse events. Confirming hides a dialog and keeps it for reuse,
 * while discard or a click beside the up-to-date notice deletes it once the event loop turns.
 */
#include "updater/AppUpdateDialog.h"
#include "support/BuildFolders.h"

#include "support/LogCapture.h"
#include "ui/style/DesignScale.h"
#include "ui/window/WindowBase.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gmock/gmock.h>

using namespace testing;
using Mode = AppUpdateDialog::Mode;

namespace {

constexpr const char* kScene = ":/Lumiaro/resources/chat_bg.jpg";

/// A host window as the program has it, with the content area that the dialog covers.
class DialogHost : public Test {
protected:
    DialogHost()
    {
        window.resize(1280, 720);
        window.setBackgroundImage(kScene);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    QWidget* host() { return window.contentArea(); }

    AppUpdateDialog* show(Mode mode, bool cancelable, AppUpdateDialog::Callback confirm = {})
    {
        return AppUpdateDialog::show(host(), mode, cancelable, "0.1.9.600", std::move(confirm), {},
                                     1, cancelable);
    }

    // The caption sits in a label inside the button, so the button is found through it. Hidden
    // buttons are passed over, and null means that the dialog does not offer this caption now.
    QPushButton* button(AppUpdateDialog* dialog, const QString& caption)
    {
        for (QPushButton* each : dialog->findChildren<QPushButton*>()) {
            const auto* label = each->findChild<QLabel*>();
            if (label && label->text() == caption && each->isVisibleTo(dialog))
                return each;
        }
        return nullptr;
    }

    QStringList visibleTexts(AppUpdateDialog* dialog)
    {
        QStringList texts;
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // isVisibleTo asks what would show if the dialog did, so labels hidden within it drop
            // out even while the dialog itself is hidden.
            if (label->isVisibleTo(dialog) && !label->text().isEmpty())
                texts << label->text();
        }
        return texts;
    }

    /// Where a press dims the window but misses the card.
    void pressOutside(AppUpdateDialog* dialog)
    {
        QTest::mouseClick(dialog, Qt::LeftButton, {}, {5, 5});
    }

    void savePicture(const QString& name)
    {
        // The layouts that showing asked for, before the picture is taken.
        QCoreApplication::sendPostedEvents();
        const QString folder = QString::fromStdString((test::buildFolder() / "gallery").string());
        QDir().mkpath(folder);
        const QImage picture = window.grab().toImage();
        EXPECT_TRUE(picture.save(QString("%1/%2.png").arg(folder, name)));
    }

    lumiaro::WindowBase window;
};

}

TEST(DisplayVersion, KeepsThreePartsAndTheLeadingLetter)
{
    // The text is cut before its third dot, and empty parts count: 1..2.3 is 1, empty, 2 and 3, so
    // 1..2 stays. With fewer than three dots it comes back unchanged.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"0.1.9.600", "0.1.9"},
        {"V2.0.1.7", "V2.0.1"},
        {"v1.2.3.4.5", "v1.2.3"},
        {"1.2", "1.2"},
        {"", ""},
        {"1..2.3", "1..2"},
        {"1...", "1.."},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(formatDisplayVersion(text), shown) << text;
}

TEST_F(DialogHost, AnExposureIsReportedOnlyWhenWhatTheUserSeesChanges)
{
    const testing_support::LogCapture log;
    AppUpdateDialog* dialog = show(Mode::Downloading, true);
    EXPECT_EQ(show(Mode::Downloading, true), dialog);
    // Ready with the same choice is the same window to analytics.
    show(Mode::Ready, true);
    // Taking the choice away makes it the forced window. The notice shown next is logged twice,
    // since the hide in between ends its first exposure.
    show(Mode::Ready, false);
    AppUpdateDialog::showUpToDate(host(), {});
    dialog->hide();
    AppUpdateDialog::showUpToDate(host(), {});
    EXPECT_EQ(log.count("exposure=optional_update_window"), 1);
    EXPECT_EQ(log.count("exposure=none"), 2);
    EXPECT_EQ(log.count("exposure=force_update_window"), 1);
    EXPECT_EQ(log.count("exposure=lastest_version_window"), 2);
    EXPECT_EQ(host()->findChildren<AppUpdateDialog*>().size(), 1);
}

TEST_F(DialogHost, TheUpToDateNoticeHasOneConfirmButtonAndClosesOnAClickBeside)
{
    AppUpdateDialog* dialog = AppUpdateDialog::showUpToDate(host(), {});
    EXPECT_THAT(visibleTexts(dialog), UnorderedElementsAre("当前已是最新版本，无需更新", "确认"));
    savePicture("update-up-to-date");
    QPointer<AppUpdateDialog> watched(dialog);
    pressOutside(dialog);
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.isNull(); }));
}

TEST_F(DialogHost, ADialogOnItsWayOutIsNotShownAgain)
{
    // Closed by a click beside it, or put away, a dialog lingers until the event loop turns.
    const std::function<void(AppUpdateDialog*)> endings[] = {
        [this](AppUpdateDialog* dialog) { pressOutside(dialog); },
        [](AppUpdateDialog* dialog) { dialog->discard(); },
    };
    for (const auto& end : endings) {
        QPointer<AppUpdateDialog> closing(AppUpdateDialog::showUpToDate(host(), {}));
        end(closing);
        // Deletion is deferred, so the object still exists here, yet find already passes it over;
        // otherwise the next show would reuse a dialog about to vanish.
        ASSERT_FALSE(closing.isNull());
        EXPECT_EQ(AppUpdateDialog::find(host()), nullptr);
        const QPointer<AppUpdateDialog> shown(show(Mode::Downloading, true));
        EXPECT_TRUE(QTest::qWaitFor([&] { return closing.isNull(); }));
        ASSERT_FALSE(shown.isNull()) << "the dialog shown went with the closing one";
        EXPECT_TRUE(shown->isVisible());
        EXPECT_EQ(AppUpdateDialog::find(host()), shown);
        // Leaves the host without a dialog, as the next round expects.
        delete shown;
    }
}

TEST_F(DialogHost, AForcedUpdateOffersNoWayOutButTheUpdate)
{
    int confirmed = 0;
    AppUpdateDialog* dialog = show(Mode::Ready, false, [&] { ++confirmed; });
    EXPECT_THAT(visibleTexts(dialog),
                UnorderedElementsAre("发现新版本", "0.1.9", "新版本已准备就绪，点击“更新”立即体验",
                                     "更新"));
    QPushButton* update = button(dialog, "更新");
    ASSERT_NE(update, nullptr);
    const double s = DesignScale::scale(dialog);
    // The button's parent is placed 256 design units down, cut to whole pixels: at a scale of 1.5
    // that is 384. The optional layout uses 255, where 382.5 becomes 382.
    EXPECT_EQ(update->parentWidget()->y(), int(256 * s));
    savePicture("update-forced");

    pressOutside(dialog);
    EXPECT_TRUE(dialog->isVisible());

    QTest::mouseClick(update, Qt::LeftButton);
    // The first click disables the button and hides the dialog, so the second has no effect and
    // the update is confirmed once.
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(update->isEnabled());
    // Confirming did not delete the dialog: showing it again returns the same object and must
    // enable the button that the click disabled.
    EXPECT_EQ(show(Mode::Ready, false), dialog);
    EXPECT_TRUE(update->isEnabled());
}

TEST_F(DialogHost, AnOptionalUpdateCanBePutOff)
{
    AppUpdateDialog* dialog = show(Mode::Ready, true);
    QPushButton* cancel = button(dialog, "取消");
    ASSERT_NE(cancel, nullptr);
    const double s = DesignScale::scale(dialog);
    EXPECT_EQ(cancel->parentWidget()->y(), int(255 * s));
    savePicture("update-optional");
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(DialogHost, TheDownloadShowsItsProgressWithoutButtons)
{
    AppUpdateDialog* dialog = show(Mode::Downloading, false);
    dialog->setProgressPercent(42);
    EXPECT_EQ(dialog->progressPercent(), 42);
    EXPECT_EQ(button(dialog, "更新"), nullptr);
    EXPECT_EQ(button(dialog, "取消"), nullptr);
    savePicture("update-downloading");
    // Showing the same mode again starts the display afresh, so the 42 set above falls back to 0.
    EXPECT_EQ(show(Mode::Downloading, false)->progressPercent(), 0);
}
