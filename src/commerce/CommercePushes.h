#pragma once

class CommerceService;
class PushRouter;
class QObject;

namespace commerce {

/// Hears the server's word that the user's privileges changed, for as long as `context` lives, and
/// has `service`, which outlives it, fetch them again.
void subscribeCommercePushes(PushRouter& router, QObject* context, CommerceService& service);

}
