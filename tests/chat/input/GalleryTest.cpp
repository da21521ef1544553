/*
 * Puts the chat input panel and the feedback dialog into set states over a painted backdrop and
 * saves a picture of each state in the build folder. The pictures are for looking at; the tests
 * themselves count the distinct colours in the area of a control, which tells a drawn control from
 * a blank one. The fixture builds the window and panel, shoot() saves the panel's part of the
 * window, and areaOf() finds a control within that picture.
 */
#include "InputFixture.h"
#include "audio/volume/CallModeVolumeService.h"
#include "audio/volume/GlobalVolumeService.h"
#include "game/BuddyPlayStatus.h"
#include "support/BuildFolders.h"

#include "chat/input/ChatInputFloatingLayer.h"
#include "chat/input/ChatInputFrame.h"
#include "chat/input/ChatInputWidget.h"
#include "chat/input/CurrentTypeButton.h"
#include "chat/input/ImageThumbnailWidget.h"
#include "chat/input/SpeakerAttachGroup.h"
#include "chat/input/TalkButton.h"
#include "chat/input/feedback/FeedbackDialog.h"
#include "chat/input/feedback/TagButton.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTextEdit>

using lumiaro::ChatInputWidget;

namespace {

/// Stands in for the chat page behind the panel: a dusk gradient.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient sky(0, 0, 0, height());
        sky.setColorAt(0, QColor(72, 58, 150));
        sky.setColorAt(1, QColor(214, 130, 160));
        painter.fillRect(rect(), sky);
    }
};

// Creates the folder when it is not there yet. The names are fixed, so a new run overwrites the
// pictures of the last one.
QString galleryPath(const QString& name)
{
    const QString folder = QString::fromStdString((test::buildFolder() / "gallery").string());
    QDir().mkpath(folder);
    return QStringLiteral("%1/%2.png").arg(folder, name);
}

// The area is clipped to the picture first, so no pixel outside it is read. An area wholly outside
// counts 0 and a flat fill counts 1, and both fail the thresholds used below.
int colourCount(const QImage& picture, const QRect& area)
{
    QSet<QRgb> colours;
    const QRect inside = area & picture.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            colours.insert(picture.pixel(x, y));
    return int(colours.size());
}

class Gallery : public testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Backdrop>();
        window->setWindowFlag(Qt::FramelessWindowHint);
        window->setGeometry(0, 0, 1920, 1080);
        panel = new ChatInputWidget(play, callVolume, globalVolume, window.get());
        // Centred across the window: (1920 - 770) / 2 = 575.
        panel->setGeometry(575, 695, 770, 291);
        panel->setPlaceholderTexts(QStringLiteral("分享你的趣事吧"),
                                   QStringLiteral("分享你的趣事吧"));
        ASSERT_TRUE(chat_input_test::showAndWait(*window));
    }

    /// The panel's part of the window, saved under `name`.
    QImage shoot(const QString& name)
    {
        QTest::qWait(80); // Pictures only: time for the posted layouts and the first paint.
        // The window is grabbed, not the panel, so the backdrop shows wherever the panel is
        // see-through. The picture's origin is the panel's top left corner, which areaOf() relies
        // on.
        const QImage picture = window->grab(panel->geometry()).toImage();
        EXPECT_TRUE(picture.save(galleryPath(name)));
        return picture;
    }

    /// Where `widget` lies in the panel's picture.
    QRect areaOf(const QWidget* widget) const
    {
        // The widget must be a descendant of the panel, at any depth, because mapTo() works up
        // through the parents.
        return QRect(widget->mapTo(panel, QPoint(0, 0)), widget->size());
    }

    // These three are declared before the window, so they are destroyed after it and outlive the
    // panel that was handed them.
    const lumiaro::buddy::BuddyPlayStatus play;
    lumiaro::CallModeVolumeService callVolume;
    lumiaro::GlobalVolumeService globalVolume;
    std::unique_ptr<Backdrop> window;
    ChatInputWidget* panel = nullptr;
};

TEST_F(Gallery, TypingWithAPicture)
{
    QTemporaryDir folder;
    QImage photo(320, 200, QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.fillRect(photo.rect(), QColor(90, 160, 230));
    painter.setBrush(QColor(255, 210, 90));
    painter.drawEllipse(QPoint(160, 100), 60, 60);
    // Painting has to end before the picture is saved, and the painter would otherwise stay active
    // on it for the rest of the test.
    painter.end();
    const QString path = folder.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(photo.save(path));

    // Taken before any text or picture goes in, so it shows the controls in their first state.
    const QImage empty = shoot(QStringLiteral("chat_input_empty"));
    auto* frame = panel->frame();
    for (QWidget* control :
         {static_cast<QWidget*>(frame->sendButton()), static_cast<QWidget*>(frame->talkButton()),
          static_cast<QWidget*>(frame->speakerAttachGroup()),
          static_cast<QWidget*>(panel->floatingLayer()->callButton())})
        EXPECT_GT(colourCount(empty, areaOf(control)), 20) << control->metaObject()->className();

    frame->textEdit()->setPlainText(QStringLiteral("今天终于通关了！那个最后的首领打了我一个小时，"
                                                   "你猜我是怎么赢的？"));
    // Set by hand, so the picture says nothing about when the panel enables the button itself.
    frame->sendButton()->setEnabled(true);
    ASSERT_TRUE(frame->setImage(path));
    const QImage typed = shoot(QStringLiteral("chat_input_text_and_picture"));
    EXPECT_GT(colourCount(typed, areaOf(frame->imageThumbnail())), 20);
    EXPECT_GT(colourCount(typed, areaOf(frame->textEdit())), 20);
}

TEST_F(Gallery, PushToTalkAndCall)
{
    panel->showTalkWaveform();
    panel->enterTalkDisplay();
    panel->startTalkWaveform();
    const QImage talking = shoot(QStringLiteral("chat_input_push_to_talk"));
    EXPECT_GT(colourCount(talking, QRect(panel->talkHintLabel()->geometry())), 10);
    // Leaves the talk state and hides the waveform, so that neither appears in the picture of the
    // call.
    panel->restoreTextInput();
    panel->floatingLayer()->hideWaveform();

    panel->floatingLayer()->callButton()->setActive(true);
    const QImage calling = shoot(QStringLiteral("chat_input_call"));
    EXPECT_GT(colourCount(calling, areaOf(panel->floatingLayer()->callButton())), 20);
}

TEST_F(Gallery, FeedbackDialog)
{
    // Without reasons of its own the dialog has the built-in ones, so a second tag is there to be
    // checked.
    auto* dialog = new lumiaro::FeedbackDialog(window.get(), {}, {});
    dialog->show();
    dialog->tags()[1]->setChecked(true);
    dialog->textEdit()->setPlainText(QStringLiteral("回答和我问的不是一回事"));
    QTest::qWait(100); // Pictures only: time for the posted layouts and the first paint.
    const QImage picture = window->grab().toImage();
    ASSERT_TRUE(picture.save(galleryPath(QStringLiteral("feedback_dialog"))));
    // The dialog lies at the window's origin, so its panel's geometry can be used directly in the
    // picture of the whole window.
    EXPECT_GT(colourCount(picture, dialog->panel()->geometry()), 30);
}

}
