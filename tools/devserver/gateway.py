"""POST /client: one `Request` in, one `Reply` out, routed by `func_name`."""

import dataclasses
import enum
import logging

from aiohttp import web
from e_common_pb2 import AuthInfo
from e_connect_pb2 import Reply, Request

from .accounts import decode_credential
from .control import result_of
from .faults import ANY_CALL
from .protocol import Code, Refusal, find_method, method_name, open_envelope, parse

CONTENT_TYPE = "application/x-protobuf"
log = logging.getLogger(__name__)


class Access(enum.Enum):
    USER = enum.auto()  # signed with the access token of an invited user
    OPEN = enum.auto()  # the handler judges `Call.credential` itself


@dataclasses.dataclass
class Call:
    """Who is calling."""

    credential: AuthInfo
    ext: dict
    user_id: str = ""


class Gateway:
    def __init__(self, accounts, faults, record):
        self._accounts = accounts
        self._faults = faults
        self._record = record
        self._routes = {}

    def serve(self, name, handler, access=Access.USER):
        """Routes the method `name` to `handler(call, request)`, which may be a coroutine function.

        The handler returns the response message (None for an empty one) or raises `Refusal`.
        """
        self._routes[name] = (find_method(name), handler, access)

    async def handle(self, request):
        if request.content_type != CONTENT_TYPE:
            raise web.HTTPUnsupportedMediaType()
        try:
            envelope = parse(await request.read(), Request)
        except Refusal as refusal:
            raise web.HTTPBadRequest(text=str(refusal)) from None

        name = method_name(envelope)
        entry = self._record.add(name, body=envelope.buffer, headers=request.headers,
                                 ext=envelope.internal_ext_data)
        fault = await self._faults.strike_request(name, request, ANY_CALL)
        body = fault.frame()
        if body is None:
            body = (await self._answer(envelope, entry)).SerializeToString()
        return web.Response(body=body, content_type=CONTENT_TYPE)

    async def _answer(self, envelope, entry):
        try:
            response = await self._dispatch(envelope, entry)
            reply = Reply(buffer=response.SerializeToString() if response is not None else b"")
        except Refusal as refusal:
            reply = refusal.reply()
        reply.servant_name = envelope.servant_name
        reply.func_name = envelope.func_name
        entry["fun_ret"] = reply.fun_ret
        log.info("%s: %d %s", method_name(envelope), reply.fun_ret, reply.err_msg)
        return reply

    async def _dispatch(self, envelope, entry):
        route = self._routes.get(method_name(envelope))
        if route is None:
            raise Refusal(Code.UNKNOWN_METHOD, f"{envelope.func_name} is not served")
        method, handler, access = route
        request = open_envelope(envelope, method)

        ext = dict(envelope.internal_ext_data)
        call = Call(decode_credential(ext.get("auth_info")), ext)
        if not ext.get("channel_id"):
            raise Refusal(Code.BAD_REQUEST, "channel_id is missing")
        if access == Access.USER:
            call.user_id = entry["user"] = self._accounts.verify(call.credential)
            self._accounts.require_invitation(call.user_id)
        return await result_of(handler, call, request)
