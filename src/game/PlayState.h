#pragma once

namespace lumiaro {

/// Where the play session stands. Only the owner of the session moves it.
enum class PlayState {
    Idle,
    /// The page holds a start until the first audio output probe answers.
    WaitingForAudio,
    /// A start was asked for: the character's model is fetched and the sign-in checked before
    /// the launch is announced.
    Preparing,
    /// The launch was announced: the user's consent to share the screen is asked and the capture
    /// set up.
    Starting,
    Playing,
    /// An end was asked for and the session has not yet said it ended.
    Stopping,
};

/// Who asked for play to start or end.
enum class PlayOrigin {
    /// The page saw a known game start.
    DetectedByPage,
    /// The page started the game itself.
    LaunchedByPage,
    /// The ball's play button or the games card's toggle.
    Ball,
    /// The play hotkey.
    Hotkey,
    /// The automatic play switch of the settings was turned on while a known game ran.
    Settings,
    /// The screen permission was granted or revoked.
    Permission,
    /// The game's last process ended.
    GameStopped,
    /// The main window went away, and the ball with it left play.
    WindowClosed,
};

/// What happened to the session.
enum class PlayInput {
    AudioWaitBegan,
    AudioWaitEnded,
    /// The session was asked to start.
    StartRequested,
    /// The launch was announced.
    StartAsked,
    StartRefused,
    PlayingBegan,
    StopAsked,
    PlayingEnded,
};

/// The state after `input`. An input that means nothing in `state` leaves it as it is.
PlayState nextPlayState(PlayState state, PlayInput input);

}
