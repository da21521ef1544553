#pragma once

#include "float/ball/AgentLayoutDeferral.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class QWidget;

namespace lumiaro {

class AvatarZoom;
class BallPetView;
class PopupBallModel;

/// The character's layout on the ball: the zoom stored for it, the sizes and side that follow
/// from the zoom, and the place where the user left it. It is applied at once, or, while the
/// character's content is not yet on show, once it is (`AgentLayoutDeferral`); the docked ball
/// takes the zoom only. GUI thread.
class BallAgentLayout : public QObject {
    Q_OBJECT

public:
    /// What the layout follows and drives; all of it outlives this.
    struct Parts {
        const PopupBallModel& model;
        AvatarZoom& zoom;
        /// The window and its avatar, told in the log as a wait ends.
        const QWidget& window;
        const QWidget& avatar;
    };
    /// What the layout asks of the ball.
    struct Ball {
        /// Whether the model shows the character now.
        std::function<bool()> modelShown;
        /// The model loaded now; empty before one is.
        std::function<QString()> loadedModel;
        /// The open ball takes its sizes and side for the zoom it has now.
        std::function<void()> layOut;
        /// The window goes towards `stored`, where the user left the character's ball.
        std::function<void(QPoint stored)> goTo;
    };

    BallAgentLayout(const Parts& parts, Ball ball, QObject* parent);

    /// A wait ends as `pet`'s model settles while it shows the character, or as the pet falls
    /// back to the picture; either way `restyle` shows the character's form anew after it.
    /// `pet` outlives this.
    void followPet(BallPetView& pet, std::function<void()> restyle);

    /// Whether a layout waits.
    bool pending() const { return deferral_.pending(); }
    /// Whether the layout of `agentId`, whose model is at `live2dUrl`, waits for its content.
    bool shouldDefer(const QString& agentId, const QString& live2dUrl) const;
    /// Holds the layout of `agentId` back until `flush`, or for 10 s.
    void defer(const QString& agentId);
    /// Drops a layout that waits.
    void cancel();
    /// Lays the ball out for `agentId` now; a layout that waited is dropped.
    void apply(const QString& agentId);
    /// Ends a wait: the character it was for is laid out now. Nothing without a wait.
    void flush();

private:
    Parts parts_;
    Ball ball_;
    AgentLayoutDeferral deferral_;
};

}
