#pragma once

class PushRouter;
class QObject;

namespace lumiaro::buddy {

/// Hears what the server recognised in the game's video, for as long as `context` lives. The
/// results are only logged.
void subscribeVideoRecognitionPushes(PushRouter& router, QObject* context);

}
