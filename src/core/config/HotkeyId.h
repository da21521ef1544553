#pragma once

#include <QMetaType>

namespace lumiaro {

/// The actions that a global hotkey can trigger. The numbers appear in log lines.
enum class HotkeyId {
    None = 0,
    EndPlay = 1,
    PressVoice = 2,
    VoiceCall = 3,
    ToggleVoiceChange = 4, ///< never stored
};

}

Q_DECLARE_METATYPE(lumiaro::HotkeyId)
