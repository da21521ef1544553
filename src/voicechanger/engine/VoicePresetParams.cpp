/*
 * Holds the built-in voices; VoiceChangerPreview identifies a preset by its address in this array
 * and shows the name part in parentheses.
 */
#include "voicechanger/engine/VoicePresetParams.h"

namespace lumiaro {

const std::array<VoicePresetParams, 4> kVoicePresets = {{
    {L"Minion (小黄人)", 12, 0.85f, 0, 0, 0, 0, 0, 16, 1, 0, 8, 0.35f, 0.25f, 0.12f},
    {L"Demon (恶魔)", -8, 1.18f, 0, 0, 17, 0.55f, 0.3f, 16, 1, 0, 0, 0, 0.55f, 0.25f},
    {L"Helium Squeak (氦气尖叫)", 14, 0.8f, 0, 0, 0, 0, 0, 16, 1, 0, 0, 0, 0, 0},
    {L"Robot (机器人)", 0, 1.0f, 50, 0.55f, 0, 0, 0, 6, 2, 0.3f, 0, 0, 0, 0},
}};

}
