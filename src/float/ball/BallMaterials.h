#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace lumiaro {

class BallAgentLayout;
class BallPetView;
class BallPicture;
class BallRemotePictures;
class FrameAnimationController;

/// The character's float-page materials as they come: they are kept, the remote pictures are held
/// for the character and its built-in picture chosen, its layout is applied at once or held until
/// its content shows, the pet loads its model, and the listed remote pictures load. The large
/// picture takes the built-in one's place as it lands, and the open ball's speaking frames play
/// once they are in. GUI thread.
class BallMaterials : public QObject {
    Q_OBJECT

public:
    /// What the materials reach; all of it outlives this.
    struct Parts {
        BallPetView& pet;
        BallRemotePictures& pictures;
        BallPicture& picture;
        BallAgentLayout& layout;
        FrameAnimationController& frames;
    };
    /// What the materials ask of the ball.
    struct Ball {
        /// The character on show.
        std::function<QString()> agentId;
        /// The avatars show the chosen picture anew.
        std::function<void()> refreshPicture;
        /// The pet's style is shown anew.
        std::function<void()> restyle;
        /// Whether the model shows the character now.
        std::function<bool()> modelShown;
    };

    BallMaterials(const Parts& parts, Ball ball, QObject* parent);

    /// The materials of the character on show, as the server's text has them.
    void take(const QString& materialsJson);
    /// Downloads the large picture at `url`; with none, the built-in picture stays.
    void loadLargePicture(const QString& url);
    /// The large picture is in, or will not be: it shows, and a layout held for it goes ahead
    /// unless the model shows the character.
    void largePictureReady();

private:
    Parts parts_;
    Ball ball_;
};

}
