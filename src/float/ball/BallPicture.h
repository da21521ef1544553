#pragma once

#include <QFuture>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace lumiaro {

/// The character's picture on the ball: the built-in one of the character, chosen by name and
/// read only for its size, decoded when first asked for (or ahead, on a worker), or one that
/// was downloaded in its place. GUI thread.
class BallPicture {
public:
    /// Chooses the built-in picture of `agentId` (the common one where it has none or its own
    /// cannot be read); the pixels wait until they are asked for.
    void choose(const QString& agentId);
    /// The picture as shown now; a chosen built-in one is decoded here unless decoded ahead.
    const QPixmap& picture() const;
    /// Whether a chosen picture still waits to be decoded.
    bool pending() const { return !file_.isEmpty(); }
    /// From now on every chosen picture is decoded on a worker at once.
    void decodeAhead();
    /// A downloaded picture takes the place of the built-in one.
    void replace(const QPixmap& picture);

private:
    void startDecoding();

    mutable QPixmap picture_;
    /// The built-in picture chosen but not decoded yet; empty once `picture_` holds it.
    mutable QString file_;
    bool ahead_ = false;
    mutable QFuture<QImage> decoding_;
    mutable QString decoding_file_;
};

}
