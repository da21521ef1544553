#pragma once

#include <QObject>

#include <functional>

namespace lumiaro {

class ChatRoomViewModel;
class FloatPressTalk;

/// The ball's push-to-talk key over the bound chat page's capture: a press ends the ball's call
/// first and starts the capture, and the capture ends at the release or after the user's quiet,
/// when the ball's key goes back to its idle look. Without a page the key does nothing. GUI
/// thread.
class FloatPressTalkCapture : public QObject {
    Q_OBJECT

public:
    /// What the key needs of the page and the ball; all must be set.
    struct Links {
        /// Whether a chat page is bound now.
        std::function<bool()> hasPage;
        /// The bound page's room, whose user's voice puts off the quiet; null when none.
        std::function<ChatRoomViewModel*()> room;
        std::function<void()> startCapture;
        std::function<void()> stopCapture;
        /// Whether the page shows where the user sees it: hidden, the talk is not mirrored there.
        std::function<bool()> pageShown;
        /// Whether the ball is in a call now, and ends it with the page's.
        std::function<bool()> inCall;
        std::function<void()> endCall;
        /// Gives the ball's key its idle look back.
        std::function<void()> resetKey;
    };

    FloatPressTalkCapture(Links links, QObject* parent);

    void pressed();
    void released();
    /// The quiet that ends a held key.
    FloatPressTalk& talk() const { return *talk_; }

private:
    void onSilent();

    Links links_;
    FloatPressTalk* talk_ = nullptr;
    QMetaObject::Connection hearing_;
};

}
