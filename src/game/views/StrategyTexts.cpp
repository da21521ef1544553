/*
 * Returns the strategy window's messages as string literals laid out at compile time; those that
 * take a code put it in place of `%1`, so a translation must keep that mark.
 */
#include "game/views/StrategyTexts.h"

namespace lumiaro::StrategyTexts {

QString choose()
{
    return QStringLiteral("请选择视频或图片");
}

QString loading()
{
    return QStringLiteral("正在加载…");
}

QString retry()
{
    return QStringLiteral("视频/图片加载失败，点击重试");
}

QString videoRefused()
{
    return QStringLiteral("无法播放视频");
}

QString imageAddressInvalid()
{
    return QStringLiteral("图片地址无效。");
}

QString imageFailed(int code)
{
    return QStringLiteral("图片加载失败（ImageKit 错误码：%1）。").arg(code);
}

QString taskbarHidingFailed(int code)
{
    return QStringLiteral("无法隐藏播放器任务栏入口（错误码：%1）。").arg(code);
}

QString toolStyleRefreshFailed(int code)
{
    return QStringLiteral("无法刷新播放器工具窗口样式（错误码：%1）。").arg(code);
}

}
