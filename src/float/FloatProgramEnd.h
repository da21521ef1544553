#pragma once

#include <QObject>

namespace lumiaro {

namespace buddy {
class BuddyPlayStatus;
}

/// The float window's part in the program's end: as the application is about to quit, the play
/// clock stops and no warm-up round of the pet may outlive it; once the ball is gone, the pet's
/// framework goes too.
class FloatProgramEnd : public QObject {
    Q_OBJECT

public:
    /// Stops the clock of `play`, which outlives this, as the application is about to quit.
    explicit FloatProgramEnd(const buddy::BuddyPlayStatus& play, QObject* parent = nullptr);

    void onQuit();
    /// After the ball has gone: the pet's framework is released.
    static void releasePet();

private:
    const buddy::BuddyPlayStatus& m_play;
};

}
