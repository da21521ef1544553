/*
 * Works out, stores and recalls positions, but leaves moving the window to the caller. Dragged
 * places go to the user's configuration under the character's id, while the open place lives only
 * in this object.
 */
#include "float/ball/BallWindowPlace.h"

#include "core/config/UserConfig.h"
#include "core/log/Log.h"
#include "float/ball/BallGeometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace lumiaro {

BallWindowPlace::BallWindowPlace(QWidget& window)
    : window_(window)
{
}

QScreen* BallWindowPlace::screenAt(QPoint point)
{
    QScreen* screen = QGuiApplication::screenAt(point);
    return screen ? screen : QGuiApplication::primaryScreen();
}

QPoint BallWindowPlace::keepingVisible(QPoint proposed, const QWidget* content) const
{
    if (!content)
        return proposed;
    // With the content at (40, 10) in the window and the second term zero, a proposed (200, 100)
    // puts the candidate at (240, 110).
    const QPoint offset =
        content->mapTo(&window_, QPoint()) + (window_.pos() - window_.frameGeometry().topLeft());
    const QRect candidate(proposed + offset, content->size());
    // Chosen by where the content would land, so a move to another screen is held to that one.
    const QScreen* screen = screenAt(candidate.center());
    if (!screen)
        return proposed;
    return ballgeometry::clampToKeepVisible(proposed, offset, content->size(),
                                            screen->availableGeometry());
}

void BallWindowPlace::storeDragged(const QString& agentId) const
{
    const QPoint pos = window_.pos();
    writeLog(LogInfo, "FloatReport", "move float_ball end, pos=(%d,%d), bot_id=%s", pos.x(),
             pos.y(), qUtf8Printable(agentId));
    if (agentId.isEmpty())
        return;
    // Read first and then written back, so that the layout's other fields are kept.
    UserConfig::AvatarLayout layout = UserConfig::getAvatarLayout(agentId);
    layout.position = pos;
    layout.hasPosition = true;
    UserConfig::setAvatarLayout(agentId, layout);
}

std::optional<QPoint> BallWindowPlace::stored(const QString& agentId)
{
    const UserConfig::AvatarLayout layout = UserConfig::getAvatarLayout(agentId);
    if (!layout.hasPosition)
        return std::nullopt;
    return layout.position;
}

void BallWindowPlace::rememberOpen()
{
    // Has to run before docking moves the window; until then the open place is (0, 0).
    open_ = window_.frameGeometry().topLeft();
}

}
