"""The in-app pushes of the operating content: a common notification for the tray's preview."""

import push_common_pb2 as push


async def send_common_notify(server, user, title="", content="", jump_url="", icon_url="",
                             arrival=(), exposure=(), click=()):
    """Pushes one common notification to the user, with the pings of its arrival, exposure and
    click."""
    notify = push.CommonInnerPushNotifyMsg(app_title="澜屿境", title=title, content=content,
                                           jump_url=jump_url, icon_url=icon_url)
    for key, urls in ((5, arrival), (2, exposure), (3, click)):
        if urls:
            notify.stat_infos[key].stat_urls.extend(urls)
    await server.sockets.push(user, push.ETT_INNER_PUSH, push.InnerPushMsg(
        msg_type=push.IPMT_COMMON_NOTIFY_MSG, common_notify=notify))


def install(server):
    server.control.command(
        "common_notify", lambda user, **fields: send_common_notify(server, user, **fields))
