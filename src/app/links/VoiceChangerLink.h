#pragma once

class FloatMiniMenuCoordinator;
class QObject;
class VyrPopupBall;

namespace lumiaro {

class FloatWindowCoordinator;
class HotkeyManager;
class IMouthSubstituteService;
class MainWindowManager;
class PlaySession;
class VoiceChanger;

namespace game {
class HostGameWatch;
}

/// The program's voice changer, made by the application, and the mouth substitute over it meet
/// the rest of the program here: the running game switches the processing, the float ball and its
/// menu switch both, the chat room feeds the mouth substitute, and "开始变声" without a voice opens
/// the voice selection page. Its dialogs go over the pages of the navigator `windows`, which
/// outlives the links. The preview names the voice changer's key of `keys`, which outlive the
/// program's windows.
void linkVoiceChanger(QObject& app, MainWindowManager& windows, VoiceChanger& changer,
                      FloatWindowCoordinator& floatWindow, PlaySession& session,
                      game::HostGameWatch& watch, HotkeyManager& keys);

/// Whenever `watch` starts or takes a changed list, `changer` runs its processing exactly when a
/// known game runs now. Part of `linkVoiceChanger`.
void followGameWatch(VoiceChanger& changer, game::HostGameWatch& watch);

/// A chat page of `windows` that goes switches `changer` off and clears its voice, as its room's
/// voice goes with it. Part of `linkVoiceChanger`.
void endVoiceChangeWithChatPages(VoiceChanger& changer, MainWindowManager& windows);

/// "结束变声" in the function list of `menu` switches `changer` off and clears `ball`'s voice
/// changer flag, with nothing counted as a click of the ball's own end button. Part of
/// `linkVoiceChanger`.
void endVoiceChangeFromMiniMenu(VoiceChanger& changer, FloatMiniMenuCoordinator& menu,
                                VyrPopupBall& ball);

/// Every room the navigator `windows` opens feeds `service` the character's speech; a drop of the
/// main connection, which carries that speech, switches its mouth off while it is on; the end of
/// the room stops it.
void linkMouthToRooms(IMouthSubstituteService* service, MainWindowManager& windows);

}
