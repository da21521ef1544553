#pragma once

class QNetworkAccessManager;
class QObject;

/// The access manager for every HTTP request of the program; never null. It offers HTTP/2 unless
/// a request forbids it, gives up after 30 s without progress and logs each reply.
///
/// The GUI thread shares one, and `owner` is ignored. On any other thread each call makes a new
/// one, a child of `owner`.
QNetworkAccessManager* sharedNetworkAccessManager(QObject* owner = nullptr);

/// Ends the GUI thread's shared manager, its replies and its network thread. The manager is a
/// child of the application, and as such would go only once the application is no more, while
/// its thread may still be handling an event that has no application left to go through: the
/// program calls this at its end, after the last request, while the application still stands.
/// A later `sharedNetworkAccessManager` makes a new one.
void endSharedNetworkAccessManager();
