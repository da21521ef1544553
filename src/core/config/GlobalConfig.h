#pragma once

#include <QSize>
#include <QString>

/// Values of the installation as a whole, callable from any thread.
/// A setter answers whether the value was stored, and logs it only then.
namespace GlobalConfig {

QString accessToken();
bool setAccessToken(const QString& token);
QString refreshToken();
bool setRefreshToken(const QString& token);

/// In milliseconds since the epoch; 0 without a remembered login.
qint64 accessTokenExpiry();
bool setAccessTokenExpiry(qint64 expiryMs);
qint64 refreshTokenExpiry();
bool setRefreshTokenExpiry(qint64 expiryMs);

/// The remembered user as JSON text.
QString userInfo();
bool setUserInfo(const QString& json);

/// True until the user says otherwise.
bool rememberMe();
bool setRememberMe(bool remember);

bool isRoomSceneDebugToolsEnabled();
bool setRoomSceneDebugToolsEnabled(bool enabled);

/// Empty when no size is remembered.
QSize mainWindowSize();
/// Refuses an empty size.
bool setMainWindowSize(QSize size);

}
