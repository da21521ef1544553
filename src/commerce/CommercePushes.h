#pragma once

class PushRouter;
class QObject;

namespace commerce {

/// Hears the server's word that the user's privileges changed, for as long as `context` lives.
void subscribeCommercePushes(PushRouter& router, QObject* context);

}
