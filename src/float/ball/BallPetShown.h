#pragma once

namespace lumiaro {

struct FloatPageMaterials;

/// What the open ball shows of the character.
enum class BallPetShown { Model, Loading, Still };

/// The character's model where it has one and models render; the model's loading view while the
/// character's materials are not known yet; else the still picture, which the comic style always
/// shows.
BallPetShown ballPetShown(bool comic, bool renderUnavailable, const FloatPageMaterials& materials);

}
