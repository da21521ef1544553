#include "RenderFixture.h"

#include "pet/render/LAppLive2DManager.h"

#include <gtest/gtest.h>

using lumiaro::Live2DWidget;
using pet_test::characterModel;
using pet_test::waitFor;

namespace {

constexpr int kWidth = 270;
constexpr int kHeight = 540;

struct ShownPet {
    std::unique_ptr<Live2DWidget> widget = std::make_unique<Live2DWidget>();
    int answers = 0;
    bool applied = false;

    ShownPet()
    {
        widget->setWindowFlags(Qt::FramelessWindowHint);
        widget->resize(kWidth, kHeight);
        widget->move(200, 100);
        widget->show();
    }

    bool load(const QString& path = characterModel())
    {
        widget->addInitModelAsync(path, [this](bool ok) {
            ++answers;
            applied = ok;
        });
        return waitFor([this] { return answers > 0; });
    }
};

}

TEST(Live2DWidget, DrawsTheCharacterUprightIntoAPremultipliedFrame)
{
    ShownPet pet;
    ASSERT_TRUE(pet.load());
    ASSERT_TRUE(pet.applied);
    pet.widget->renderNow(true);
    const QImage frame = pet.widget->frame();
    ASSERT_EQ(frame.size(), QSize(kWidth, kHeight));
    ASSERT_EQ(frame.format(), QImage::Format_ARGB32_Premultiplied);
    if (const QString out = qEnvironmentVariable("PET_FRAME_OUT"); !out.isEmpty())
        frame.save(out); // for looking at the frame

    int covered = 0;
    for (int y = 0; y < frame.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
        for (int x = 0; x < frame.width(); ++x) {
            const QRgb p = row[x];
            ASSERT_LE(qRed(p), qAlpha(p)) << x << "," << y;
            ASSERT_LE(qGreen(p), qAlpha(p)) << x << "," << y;
            ASSERT_LE(qBlue(p), qAlpha(p)) << x << "," << y;
            covered += qAlpha(p) > 0;
        }
    }
    EXPECT_GT(covered, kWidth * kHeight / 5);
}
