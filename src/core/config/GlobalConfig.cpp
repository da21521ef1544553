/*
 * Gives typed access to installation-wide settings held in one key-value store. Each call fetches
 * that store from the `QvstConfig` singleton and goes straight to it, so no copy is kept here that
 * could grow stale. Setters write first and log afterwards, and a failed write returns before the
 * log line. Each value is stored on its own: replacing a login takes separate calls for the
 * tokens, their expiry times and the user.
 */
#include "core/config/GlobalConfig.h"

#include "core/config/ConfigKeys.h"
#include "core/config/QvstConfig.h"
#include "core/log/Log.h"

namespace GlobalConfig {

namespace {

constexpr const char* Tag = "GlobalConfig";

QvstStore& store()
{
    return QvstConfig::instance().globalStore();
}

}

QString accessToken()
{
    return store().getString(ConfigKeys::AccessToken);
}

bool setAccessToken(const QString& token)
{
    if (!store().setString(ConfigKeys::AccessToken, token))
        return false;
    // The line names the setting without its value, because whoever reads a token in a log could
    // use it.
    writeLog(LogInfo, Tag, "accessToken 已保存");
    return true;
}

QString refreshToken()
{
    return store().getString(ConfigKeys::RefreshToken);
}

bool setRefreshToken(const QString& token)
{
    if (!store().setString(ConfigKeys::RefreshToken, token))
        return false;
    writeLog(LogInfo, Tag, "refreshToken 已保存");
    return true;
}

qint64 accessTokenExpiry()
{
    return store().getInt64(ConfigKeys::AccessTokenExpiry);
}

bool setAccessTokenExpiry(qint64 expiryMs)
{
    if (!store().setInt64(ConfigKeys::AccessTokenExpiry, expiryMs))
        return false;
    // The cast gives the argument exactly the type that %lld expects, since a variadic call does
    // not convert it.
    writeLog(LogInfo, Tag, "accessTokenExpiry 已保存: %lld", static_cast<long long>(expiryMs));
    return true;
}

qint64 refreshTokenExpiry()
{
    return store().getInt64(ConfigKeys::RefreshTokenExpiry);
}

bool setRefreshTokenExpiry(qint64 expiryMs)
{
    if (!store().setInt64(ConfigKeys::RefreshTokenExpiry, expiryMs))
        return false;
    writeLog(LogInfo, Tag, "refreshTokenExpiry 已保存: %lld", static_cast<long long>(expiryMs));
    return true;
}

QString userInfo()
{
    return store().getString(ConfigKeys::UserInfo);
}

bool setUserInfo(const QString& json)
{
    if (!store().setString(ConfigKeys::UserInfo, json))
        return false;
    // The JSON itself stays out of the log, as it describes the user.
    writeLog(LogInfo, Tag, "userInfo 已保存");
    return true;
}

bool rememberMe()
{
    return store().getBool(ConfigKeys::RememberMe, true);
}

bool setRememberMe(bool remember)
{
    if (!store().setBool(ConfigKeys::RememberMe, remember))
        return false;
    writeLog(LogInfo, Tag, "rememberMe 已保存: %s", remember ? "true" : "false");
    return true;
}

bool isRoomSceneDebugToolsEnabled()
{
    return store().getBool(ConfigKeys::RoomSceneDebugTools, false);
}

bool setRoomSceneDebugToolsEnabled(bool enabled)
{
    if (!store().setBool(ConfigKeys::RoomSceneDebugTools, enabled))
        return false;
    writeLog(LogInfo, Tag, "场景房间调试工具开关已保存: %s", enabled ? "ON" : "OFF");
    return true;
}

QSize mainWindowSize()
{
    // Zero stands for a missing value, so one missing half voids the whole size: a width of 1280
    // without a height gives an empty `QSize`.
    const int width = store().getInt(ConfigKeys::MainWindowWidth, 0);
    const int height = store().getInt(ConfigKeys::MainWindowHeight, 0);
    if (width <= 0 || height <= 0)
        return {};
    return {width, height};
}

bool setMainWindowSize(QSize size)
{
    // The getter takes such sizes for nothing remembered, so they are refused before they can
    // overwrite a usable one.
    if (size.width() <= 0 || size.height() <= 0)
        return false;
    // The height is written only once the width has been stored, and the log line needs both.
    const bool stored = store().setInt(ConfigKeys::MainWindowWidth, size.width())
                        && store().setInt(ConfigKeys::MainWindowHeight, size.height());
    if (stored)
        writeLog(LogInfo, Tag, "主窗口尺寸已记忆: %dx%d", size.width(), size.height());
    return stored;
}

}
