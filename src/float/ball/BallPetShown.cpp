/*
 * Picks what shows of the character by the first rule that matches; known materials without a
 * model address give the still picture.
 */
#include "float/ball/BallPetShown.h"

#include "float/ball/FloatPageMaterials.h"

namespace lumiaro {

BallPetShown ballPetShown(bool comic, bool renderUnavailable, const FloatPageMaterials& materials)
{
    if (comic || renderUnavailable)
        return BallPetShown::Still;
    if (!materials.float_live2d_url.isEmpty())
        return BallPetShown::Model;
    return materials.isEmpty() ? BallPetShown::Loading : BallPetShown::Still;
}

}
