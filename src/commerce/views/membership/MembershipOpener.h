#pragma once

class QObject;
class QWidget;

/// Opens the membership page in the host window, or brings back the one in its stack. A plan is
/// paid with real money: with purchases switched off only a notice shows, and minors are refused.
/// The page on show, or null. GUI thread.
QWidget* openMembershipWindow(QObject* parent, int fromId, bool purchasesOpen);
