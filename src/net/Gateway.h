#pragma once

#include <QSslConfiguration>
#include <QUrl>

/// Where the current environment's server is, according to `services.json`. Any thread.
namespace gateway {

/// The address that calls are posted to; empty when none is configured.
QUrl clientUrl();

/// The address of the websockets; empty when none is configured.
QUrl websocketUrl();

/// `tls`, also trusting the extra certificate authority if one is configured.
QSslConfiguration withServiceTrust(QSslConfiguration tls);

}
