#include "../../audio/PlaybackSound.h"
#include "audio/bridge/AudioBridgeManager.h"
#include "support/AtScale.h"
#include "support/server/Wait.h"
#include "ui/toast/ToastWidget.h"
#include "voicechanger/VoiceChanger.h"
#include "voicechanger/views/VoiceChangerPreview.h"
#include "voicechanger/views/VoiceChangerSuccessDialog.h"

#include <QCoreApplication>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using lumiaro::kVoicePresets;
using lumiaro::VoiceChanger;
using lumiaro::VoiceChangerPreview;
using lumiaro::VoiceChangerSuccessDialog;

class Preview : public testing::Test {
protected:
    /// The case's own, outliving the pages over `host`.
    lumiaro::AudioBridgeManager bridges;
    VoiceChanger changer{bridges};
    QWidget host;
    int cable = -1;

    void SetUp() override
    {
        cable = sound::loadNullSink("cable", "CABLE Input");
        host.resize(1238, 696);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    void TearDown() override { VoiceChangerPreview::setStopHotkeyText({}); }

    VoiceChangerPreview* open(QWidget* parent)
    {
        auto* preview = new VoiceChangerPreview(changer, parent);
        preview->show();
        return preview;
    }
};

TEST_F(Preview, OpenedWhileTheVoiceChangerRunsShowsItsVoiceAndDimsTheOthers)
{
    VoiceChangerPreview::setStopHotkeyText([] { return QStringLiteral("Ctrl+F9"); });
    changer.setAudioEffect(&kVoicePresets[2], 1.5f);
    ASSERT_EQ(changer.setEnabled(true), "");

    VoiceChangerPreview* preview = open(&host);
    ASSERT_TRUE(preview->isPreviewing());
    EXPECT_EQ(preview->selection(), 2);
    EXPECT_FALSE(preview->isApplyMode());
    EXPECT_EQ(preview->actionButton()->text(), "结束变声");
    EXPECT_EQ(preview->hint()->text(), "快捷键Ctrl+F9：单击即可结束变声");
    EXPECT_EQ(preview->volumeSlider()->value(), 150);
    for (int item = 0; item < 5; ++item)
        EXPECT_EQ(preview->isDimmed(item), item != 3) << item;

    // Another voice while it runs: only the notice.
    preview->card(1)->click();
    EXPECT_EQ(preview->selection(), 2);
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), "请先结束变声，再选择新的音色");
    EXPECT_EQ(changer.currentPreset(), &kVoicePresets[2]);
    preview->close();
}

TEST_F(Preview, TheOriginalVoiceClearsThePresetAndHidesTheActionBar)
{
    changer.setAudioEffect(&kVoicePresets[1], 1.0f);
    VoiceChangerPreview* preview = open(&host);
    ASSERT_EQ(preview->selection(), 1);
    EXPECT_TRUE(preview->actionBar()->isVisible());
    preview->card(0)->click();
    EXPECT_EQ(preview->selection(), -1);
    EXPECT_EQ(changer.currentPreset(), nullptr);
    EXPECT_FALSE(preview->actionBar()->isVisible());
    preview->close();
}

TEST_F(Preview, TheCardsStayRoundWhenTheWindowGrows)
{
    VoiceChangerPreview* preview = open(&host);
    host.resize(2476, 1392);
    ASSERT_TRUE(
        test::waitUntil([&] { return preview->card(0)->width() == 180; }, std::chrono::seconds(5)));
    for (int item = 0; item < 5; ++item)
        EXPECT_TRUE(preview->card(item)->styleSheet().contains("border-radius: 90px;")) << item;
    preview->close();
}

TEST_F(Preview, TheFloatingShadowsAndTheButtonsGapGrowWithTheWindow)
{
    const struct {
        QSize window;
        int card;
        int blur;
        int offset;
        int gap;
    } cases[] = {
        {{1238, 696}, 90, 48, 2, 6},
        {{2476, 1392}, 180, 96, 4, 12},
    };
    VoiceChangerPreview* preview = open(&host);
    for (const auto& [window, card, blur, offset, gap] : cases) {
        host.resize(window);
        ASSERT_TRUE(test::waitUntil([&] { return preview->card(0)->width() == card; },
                                    std::chrono::seconds(5)))
            << window.width();
        // The microphone's holder and the action bar float over the panel on the same shadow.
        int shadows = 0;
        for (QWidget* child :
             preview->panel()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            const auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(child->graphicsEffect());
            if (!shadow)
                continue;
            ++shadows;
            EXPECT_EQ(shadow->blurRadius(), blur) << window.width();
            EXPECT_EQ(shadow->offset(), QPointF(0, offset)) << window.width();
        }
        EXPECT_EQ(shadows, 2) << window.width();
        const auto* button = dynamic_cast<const lumiaro::GapIconButton*>(preview->actionButton());
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->iconTextGap(), gap) << window.width();
    }
    preview->close();
}

TEST_F(Preview, ItsPanelFadesFromWhiteToCreamWithinRoundCorners)
{
    VoiceChangerPreview* preview = open(&host);
    // The panel's own painting over nothing, without the background of the window under it.
    QImage panel(preview->panel()->size(), QImage::Format_ARGB32_Premultiplied);
    panel.fill(Qt::transparent);
    preview->panel()->render(&panel, {}, {}, QWidget::DrawChildren);
    // Within a step of the gradient's colour at that height.
    const auto near = [&](int x, int y, QColor wanted) {
        const QColor seen = panel.pixelColor(x, y);
        return seen.alpha() == 255 && std::abs(seen.red() - wanted.red()) <= 2
               && std::abs(seen.green() - wanted.green()) <= 2
               && std::abs(seen.blue() - wanted.blue()) <= 2;
    };
    const int inside = panel.width() / 40;
    EXPECT_TRUE(near(inside, 1, Qt::white)) << "white along the top";
    EXPECT_TRUE(near(inside, panel.height() - 2, QColor(0xFF, 0xF4, 0xE3)))
        << "cream at the bottom";
    EXPECT_EQ(panel.pixelColor(0, 0).alpha(), 0) << "a round corner";
    EXPECT_EQ(panel.pixelColor(panel.width() - 1, panel.height() - 1).alpha(), 0);
    preview->close();
}

TEST_F(Preview, AppliesTheVolumeOnceAfterTheSliderStops)
{
    changer.setAudioEffect(&kVoicePresets[0], 1.0f);
    ASSERT_EQ(changer.setEnabled(true), "");
    VoiceChangerPreview* preview = open(&host);
    QSignalSpy presets(&changer, &VoiceChanger::presetChanged);
    for (const int value : {120, 140, 160, 180})
        preview->volumeSlider()->setValue(value);
    EXPECT_TRUE(presets.isEmpty());
    ASSERT_TRUE(presets.wait(1000));
    test::runEventsFor(std::chrono::milliseconds(150));
    EXPECT_EQ(presets.count(), 1);
    EXPECT_FLOAT_EQ(changer.volume(), 1.8f);
    preview->close();
}

TEST_F(Preview, ApplyingStartsTheVoiceChangerAndOpensTheGuideOnTheParent)
{
    VoiceChangerPreview* preview = open(&host);
    ASSERT_EQ(preview->selection(), -1);
    preview->card(4)->click();
    EXPECT_TRUE(preview->isApplyMode());
    EXPECT_EQ(preview->actionButton()->text(), "应用变声");
    const QPointer<VoiceChangerPreview> guarded(preview);
    preview->actionButton()->click();
    EXPECT_TRUE(changer.isEnabled());
    EXPECT_EQ(changer.currentPreset(), &kVoicePresets[3]);
    ASSERT_TRUE(test::waitUntil([&] { return guarded.isNull(); }));
    EXPECT_NE(host.findChild<VoiceChangerSuccessDialog*>(), nullptr);
}

TEST_F(Preview, ApplyingWithoutAParentOnlyCloses)
{
    VoiceChangerPreview::setStopHotkeyText({});
    VoiceChangerPreview* preview = open(nullptr);
    preview->card(1)->click();
    const QPointer<VoiceChangerPreview> guarded(preview);
    preview->actionButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return guarded.isNull(); }));
    EXPECT_TRUE(changer.isEnabled());
    EXPECT_EQ(host.findChild<VoiceChangerSuccessDialog*>(), nullptr);
}

TEST_F(Preview, AFailedApplySaysWhyAndStaysOpen)
{
    sound::unload(cable);
    VoiceChangerPreview* preview = open(&host);
    preview->card(2)->click();
    preview->actionButton()->click();
    EXPECT_FALSE(changer.isEnabled());
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), "变声启动失败，未找到 VB-Cable 虚拟声卡");
    EXPECT_TRUE(preview->isVisible());
    preview->close();
}

TEST_F(Preview, StartingWithoutAVoiceOpensTheChoiceAndWithOneStartsAtOnce)
{
    VoiceChangerPreview* chooser = VoiceChangerPreview::startOrChoose(changer, &host);
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->parentWidget(), &host);
    EXPECT_FALSE(changer.isEnabled());
    // Asked again while it is open, the same page comes forward: a second would play the
    // microphone back beside it.
    EXPECT_EQ(VoiceChangerPreview::startOrChoose(changer, &host), chooser);
    host.hide();
    EXPECT_EQ(VoiceChangerPreview::startOrChoose(changer, &host), chooser);
    host.show();
    EXPECT_EQ(host.findChildren<VoiceChangerPreview*>().size(), 1);
    const QPointer<VoiceChangerPreview> closed(chooser);
    chooser->close();
    ASSERT_TRUE(test::waitUntil([&] { return closed.isNull(); }));
    VoiceChangerPreview* again = VoiceChangerPreview::startOrChoose(changer, &host);
    ASSERT_NE(again, nullptr);
    again->close();

    changer.setAudioEffect(&kVoicePresets[0], 1.0f);
    EXPECT_EQ(VoiceChangerPreview::startOrChoose(changer, &host), nullptr);
    EXPECT_TRUE(changer.isEnabled());

    changer.setEnabled(false);
    sound::unload(cable);
    EXPECT_EQ(VoiceChangerPreview::startOrChoose(changer, &host), nullptr);
    ASSERT_NE(ToastWidget::current(), nullptr);
    EXPECT_EQ(ToastWidget::current()->text(), "变声启动失败，未找到 VB-Cable 虚拟声卡");
}

TEST(PreviewNames, ShowsWhatThePresetNameHoldsInParentheses)
{
    const QStringList expected{"小黄人", "恶魔", "氦气尖叫", "机器人"};
    QStringList names;
    for (const auto& preset : kVoicePresets)
        names << VoiceChangerPreview::shortName(preset);
    EXPECT_EQ(names, expected);
}

TEST(PreviewPictures, AreDrawnAtTheScreensPixels)
{
    // The scale is the application's, read once as it starts: the check runs in a process of its
    // own at twice the scale.
    EXPECT_TRUE(test::passesAtScale("PreviewPictures.DISABLED_*", "2"));
}

/// Started by the case above only.
TEST(PreviewPictures, DISABLED_AtTwiceTheScale)
{
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    lumiaro::AudioBridgeManager bridges;
    VoiceChanger changer{bridges};
    QWidget host;
    host.resize(1238, 696);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto* preview = new VoiceChangerPreview(changer, &host);
    preview->show();

    int pictures = 0;
    for (const QLabel* label : preview->findChildren<QLabel*>()) {
        const QPixmap picture = label->pixmap();
        if (picture.isNull())
            continue;
        ++pictures;
        EXPECT_EQ(picture.devicePixelRatio(), 2.0) << label->size().width();
        EXPECT_EQ(picture.size(), label->size() * 2) << "drawn without blur at its full size";
    }
    EXPECT_EQ(pictures, 2) << "the microphone and the volume";
    preview->close();
}

/// Started by the first case above only.
TEST(PreviewPictures, DISABLED_OfTheGuideAfterwardsAtTwiceTheScale)
{
    ASSERT_EQ(qGuiApp->devicePixelRatio(), 2.0);
    QWidget host;
    host.resize(940, 530);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    auto* dialog = new VoiceChangerSuccessDialog(&host);
    dialog->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QTest::mouseClick(dialog->guideImage(), Qt::LeftButton);
    ASSERT_TRUE(dialog->previewOverlay()->isVisible());

    int pictures = 0;
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        const QPixmap picture = label->pixmap();
        if (picture.isNull())
            continue;
        ++pictures;
        EXPECT_EQ(picture.devicePixelRatio(), 2.0) << label->size().width();
        EXPECT_GE(picture.width(), label->width() * 2 - 1) << "drawn without blur at its full size";
        EXPECT_GE(picture.height(), label->height() * 2 - 1) << label->size().width();
    }
    EXPECT_EQ(pictures, 3) << "the tip, the screenshot and the screenshot enlarged";
    dialog->close();
}
