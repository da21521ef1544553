#pragma once

#include "float/menu/SpeakingState.h"

#include <optional>

namespace lumiaro {

/// What the ball's speaking animation shows. In the open ball, words shown in its input name
/// their speaker; while none are up, whoever speaks now does, and with neither the effect goes.
/// Beside the docked ball it keeps whether words are up, which hold the docked speaking frame.
/// Plain state; GUI thread.
class BallSpeakEffect {
public:
    /// Words of `role` (a `SpeakingState`, 0 for a hint) are shown in the open ball's input.
    void showText(int role);
    /// The words shown are gone; false when there were none to clear.
    bool clearText();
    bool textShown() const { return text_shown_; }

    /// The speaker whose frames the effect shows while `speaking` speaks; nothing when the
    /// effect goes. A hint shows the effect without a speaker (`Idle`).
    std::optional<SpeakingState> shown(SpeakingState speaking) const;

    bool dockedWordsUp() const { return docked_words_up_; }
    void setDockedWordsUp(bool up) { docked_words_up_ = up; }

private:
    bool text_shown_ = false;
    int text_role_ = 0;
    bool docked_words_up_ = false;
};

}
