#include "voicechanger/views/VoiceChangerSuccessDialog.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using lumiaro::MouthSubstituteGuideDialog;
using lumiaro::VoiceChangerSuccessDialog;

class SuccessDialog : public testing::Test {
protected:
    QWidget host;
    void SetUp() override
    {
        host.resize(1920, 1080);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
};

TEST_F(SuccessDialog, APressWhileTheScreenshotIsEnlargedOnlyHidesIt)
{
    auto* dialog = new VoiceChangerSuccessDialog(&host);
    dialog->show();
    const QPointer<VoiceChangerSuccessDialog> guarded(dialog);
    QTest::mouseClick(dialog->guideImage(), Qt::LeftButton);
    ASSERT_TRUE(dialog->previewOverlay()->isVisible());
    QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(dialog->previewOverlay()->isVisible());
    ASSERT_FALSE(guarded.isNull()) << "outside the panel, but it only hid the screenshot";

    QTest::mousePress(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(QTest::qWaitFor([&] { return guarded.isNull(); }));
}

TEST_F(SuccessDialog, KeepsItsSmallestSizeAndTheButtonBelowTheFootnote)
{
    host.resize(640, 400);
    auto* dialog = new VoiceChangerSuccessDialog(&host);
    dialog->show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect panel = dialog->panel()->geometry();
    EXPECT_GE(panel.width(), 420);
    EXPECT_GE(panel.height(), 471);
    const auto* footnote = dialog->panel()->findChildren<QLabel*>().last();
    EXPECT_GE(dialog->confirmButton()->y(), footnote->geometry().bottom());
    dialog->confirmButton()->click();
}

TEST_F(SuccessDialog, TheMouthSubstituteGuideSaysItsOwnWordsAndLivesAsLongAsItsDialog)
{
    auto* guide = new MouthSubstituteGuideDialog(&host);
    const QPointer<MouthSubstituteGuideDialog> guarded(guide);
    VoiceChangerSuccessDialog* dialog = guide->dialog();
    ASSERT_NE(dialog, nullptr);
    QStringList texts;
    for (const QLabel* label : dialog->panel()->findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("嘴替驱动设置"));
    EXPECT_TRUE(texts.contains("已成功应用AI嘴替"));
    EXPECT_TRUE(dialog->plainPath().contains("输入设备  →  CABLE output"));
    EXPECT_FALSE(dialog->isVisible()) << "the guide does not show it";
    delete dialog;
    EXPECT_TRUE(QTest::qWaitFor([&] { return guarded.isNull(); }));
}
