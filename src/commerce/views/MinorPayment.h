#pragma once

class QObject;

/// True, with a toast on `parent` (on the screen when there is none), when the signed-in user is
/// a minor, who may not pay. GUI thread.
bool blockPaymentForMinor(QObject* parent);
