#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace lumiaro {

class FloatAudioCueService;

/// The bound chat page's voice call as the ball sees it: switched from the ball, its hotkeys and
/// play, mirrored on the ball, with a cue when the user switched it and play ended with it. A call
/// the program switches sounds no cue of its own. GUI thread.
class FloatPageCall : public QObject {
    Q_OBJECT

public:
    /// The bound page's call; both set while a page is bound.
    struct Page {
        /// Whether the page's call runs.
        std::function<bool()> active;
        /// Switches the call through the page's chat input; false when the page has none.
        std::function<bool(bool active)> switchCall;
    };

    /// What the call needs of the ball and of play; all must be set.
    struct Ball {
        /// Builds the ball when it is not yet; false when it cannot be.
        std::function<bool()> ready;
        /// Whether the ball has been built, without building it.
        std::function<bool()> built;
        /// The call state the ball shows.
        std::function<bool()> callActive;
        std::function<void(bool active)> showCallActive;
        std::function<bool()> playing;
        /// Ends play as the ball's toggle does.
        std::function<void()> endPlay;
    };

    /// `cues` outlives the call.
    FloatPageCall(FloatAudioCueService& cues, Ball ball, QObject* parent = nullptr);

    /// The call of `page` from now on; null unbinds. A page destroyed counts as unbound.
    void bind(QObject* page, Page calls);
    bool bound() const { return !m_page.isNull(); }
    /// The page's call flag; false without a page.
    bool active() const;
    /// Switches the page's call with the call cues held back.
    void setActive(bool active);
    /// Starts the page's call as play begins, unless it runs already.
    void startForPlay();
    /// The ball's call state was switched by its sender: the page's call follows it.
    void followBall();
    /// The page's call started or ended.
    void onCallActiveChanged(bool active);

private:
    void playCue(const char* cue);

    FloatAudioCueService& m_cues;
    Ball m_ball;
    QPointer<QObject> m_page;
    Page m_calls;
    bool m_endingPlay = false;
};

}
