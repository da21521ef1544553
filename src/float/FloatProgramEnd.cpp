/*
 * Stops the play clock and the pet's warm-up on aboutToQuit; releasing the pet's framework is a
 * separate static call, which needs no instance and so can follow once the ball is gone.
 */
#include "float/FloatProgramEnd.h"

#include "game/BuddyPlayStatus.h"
#include "game/PlayTimer.h"
#include "pet/model/ModelWarmUp.h"
#include "pet/render/LAppDelegate.h"

#include <QCoreApplication>

namespace lumiaro {

FloatProgramEnd::FloatProgramEnd(const buddy::BuddyPlayStatus& play, QObject* parent)
    : QObject(parent)
    , m_play(play)
{
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
            &FloatProgramEnd::onQuit);
}

void FloatProgramEnd::onQuit()
{
    m_play.clock().stop();
    // No warm-up round of the pet may outlive the program's end.
    live2d::shutdownWarmUp();
}

void FloatProgramEnd::releasePet()
{
    LAppDelegate::ReleaseInstance();
}

}
