"""Which places of the interface show a red dot."""

import push_common_pb2 as push
from e_proxy_pb2 import GetRedDotInfoRsp

from ..protocol import Code, Refusal

POSITIONS = (push.RED_POS_SITE_MSG, push.RED_POS_HOME_MSG)


async def set_red_dot(server, user_id, position, shown):
    """Remembers the state, and pushes it to the user."""
    _remember(server, user_id, position, shown)
    status = push.RED_DOT_STATUS_UNREAD if shown else push.RED_DOT_STATUS_READ
    await server.sockets.push(user_id, push.ETT_RED_DOT,
                              push.RedDotInfo(pos=position, status=status))


def _remember(server, user_id, position, shown):
    server.store.of_user("red_dots", user_id)[str(position)] = shown
    server.store.save()


def install(server):
    def get_red_dots(call, request):
        dots = server.store.of_user("red_dots", call.user_id)
        return GetRedDotInfoRsp(status={position: dots.get(str(position), False)
                                        for position in request.pos_ids or POSITIONS})

    def read_red_dot(call, request):
        if request.pos_id not in POSITIONS:
            raise Refusal(Code.BAD_REQUEST, f"no position {request.pos_id}")
        _remember(server, call.user_id, request.pos_id, False)

    server.gateway.serve("GetRedDotInfo", get_red_dots)
    server.gateway.serve("ReadRedDot", read_red_dot)
    server.control.command(
        "red_dot", lambda user, position, shown=True: set_red_dot(server, user, position, shown))
