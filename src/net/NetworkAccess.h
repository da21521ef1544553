#pragma once

class QNetworkAccessManager;
class QObject;

/// The access manager for every HTTP request of the program; never null. It offers HTTP/2 unless
/// a request forbids it, gives up after 30 s without progress and logs each reply.
///
/// The GUI thread shares one, and `owner` is ignored. On any other thread each call makes a new
/// one, a child of `owner`.
QNetworkAccessManager* sharedNetworkAccessManager(QObject* owner = nullptr);
