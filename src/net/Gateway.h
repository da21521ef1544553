#pragma once

#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <string>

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

/// `tls`, also trusting the extra certificate authority if one is configured.
QSslConfiguration withServiceTrust(QSslConfiguration tls);

/// The channel this copy was installed from, as every credential and connection names it. Set
/// once at start-up; "100100100" until then.
void setChannelId(const QString& channelId);
QString channelId();

}
