/*
 * Checks the choice between model, loading state and still picture as a table of inputs to one
 * free function, with no widgets involved.
 */
#include "float/ball/BallPetShown.h"

#include "float/ball/FloatPageMaterials.h"

#include <gtest/gtest.h>

namespace {

using lumiaro::BallPetShown;
using lumiaro::FloatPageMaterials;

TEST(BallPetShown, TheModelWhereThereIsOneItsLoadingUntilTheMaterialsAreKnownElseThePicture)
{
    FloatPageMaterials model;
    model.float_live2d_url = QStringLiteral("https://cdn.example/model.zip");
    FloatPageMaterials pictureOnly;
    pictureOnly.float_max_url = QStringLiteral("https://cdn.example/max.png");
    // Neither address is set, which stands for materials not known yet. A picture address alone
    // already counts as known, so pictureOnly gives Still rather than Loading.
    const FloatPageMaterials unknown;
    // Either flag outranks the materials: the same model address gives Model with both flags off,
    // but Still once comic or renderUnavailable is set.
    const struct {
        bool comic;
        bool renderUnavailable;
        FloatPageMaterials materials;
        BallPetShown shown;
    } cases[] = {
        {false, false, model, BallPetShown::Model},
        {false, false, unknown, BallPetShown::Loading},
        {false, false, pictureOnly, BallPetShown::Still},
        {true, false, model, BallPetShown::Still},
        {true, false, unknown, BallPetShown::Still},
        {false, true, model, BallPetShown::Still},
        {false, true, unknown, BallPetShown::Still},
    };
    for (const auto& [comic, renderUnavailable, materials, shown] : cases) {
        SCOPED_TRACE(testing::Message() << "comic " << comic << " unavailable " << renderUnavailable
                                        << " model " << !materials.float_live2d_url.isEmpty());
        EXPECT_EQ(lumiaro::ballPetShown(comic, renderUnavailable, materials), shown);
    }
}

}
