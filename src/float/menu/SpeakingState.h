#pragma once

#include <QMetaType>

namespace lumiaro {

/// Who is speaking, as the ball, the mini menu and the tray show it. The numbers double as the
/// role of a shown text (1 the user's words, 2 the character's).
enum class SpeakingState { Idle = 0, UserSpeaking = 1, BotSpeaking = 2 };

}

Q_DECLARE_METATYPE(lumiaro::SpeakingState)
