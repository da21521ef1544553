#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

class QObject;

/// Where the current environment's server is, according to `services.json`, and how the client
/// introduces itself to it. Any thread.
namespace gateway {

/// The `environments/NAME` group of `services.json` that the addresses come from: "production"
/// (the default), "test" or "gray". Set once at start-up, before the first call.
void setEnvironmentName(const std::string& name);

/// The address that calls are posted to; empty when none is configured.
QUrl clientUrl();

/// The address of the websockets; empty when none is configured.
QUrl websocketUrl();

/// True when `url` is reached over TLS ("https", "wss"): only those connections need the trust
/// below, and only they pay for reading the system's authorities.
bool usesTls(const QUrl& url);

/// `tls`, also trusting the extra certificate authority if one is configured. Call it only for a
/// TLS connection: the first call reads the system's authorities, or waits for the worker that
/// `trustServicesByDefault` set to read them.
QSslConfiguration withServiceTrust(QSslConfiguration tls);

/// Runs `send`, which gives a TLS connection the services' trust, once that no longer waits for
/// the system's authorities. On the application's thread while `trustServicesByDefault`'s worker
/// still reads them, it runs once the read is done, in the order asked, so that the thread goes on
/// meanwhile and the request leaves when it would have; nothing runs if `context` is gone by then.
/// Otherwise at once. Any thread.
void whenTrustReady(QObject* context, std::function<void()> send);

/// Makes Qt's default configuration trust the extra authority as well, for the connections made
/// outside this layer (a Qt Quick scene's pictures). It takes effect with the first call of
/// `withServiceTrust`; the system's authorities are read once, on a worker from this call on, so
/// that neither the start-up nor the first TLS request waits on the GUI thread while they are.
/// Any thread.
void trustServicesByDefault();

/// The channel this copy was installed from, as every credential and connection names it. Set
/// once at start-up; "100100100" until then.
void setChannelId(const QString& channelId);
QString channelId();

}
