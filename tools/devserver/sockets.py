"""GET /ws: the main, voice-call and commerce websockets."""

import asyncio
import base64
import contextlib
import enum
import logging

from aiohttp import WSMsgType, web
from e_connect_pb2 import Reply, Request

from .accounts import decode_credential
from .control import result_of
from .protocol import Code, Refusal, find_method, method_name, open_envelope, parse, push_message

LARGEST_FRAME = 64 * 1024 * 1024
log = logging.getLogger(__name__)


class Kind(enum.StrEnum):
    MAIN = "main"
    VOICE = "voice"
    COMMERCE = "commerce"


def kind_of(headers):
    kinds = {(None, "1"): Kind.MAIN, (None, "0"): Kind.VOICE, ("1", None): Kind.COMMERCE}
    kind = kinds.get((headers.get("CommerceConnect"), headers.get("MainConnect")))
    if kind is None:
        raise web.HTTPBadRequest(text="expected either CommerceConnect or MainConnect")
    return kind


class Connection:
    """One open websocket. What is sent after it has closed, or while it is mute, is lost."""

    def __init__(self, kind, user_id, socket, transport):
        self.kind = kind
        self.user_id = user_id
        self.mute = False
        self.state = {}  # for services, under their own names; gone with the connection
        self._socket = socket
        self._transport = transport
        self._tasks = set()

    async def send_frame(self, frame):
        await self._send(self._socket.send_bytes, frame)

    async def pong(self, payload):
        await self._send(self._socket.pong, payload)

    async def reply(self, message):
        """Sends `message` as the buffer of a successful `Reply`."""
        await self.send_frame(Reply(buffer=message.SerializeToString()).SerializeToString())

    async def push(self, push_type, message=None):
        """Sends `message` as a push of an `EPushMsgType`."""
        body = message.SerializeToString() if message is not None else b""
        await self.reply(push_message(push_type, body))

    def spawn(self, coroutine):
        """Runs `coroutine` in a task that is cancelled when the connection closes."""
        task = asyncio.create_task(coroutine)
        self._tasks.add(task)
        task.add_done_callback(self._tasks.discard)
        return task

    def cancel_tasks(self):
        for task in self._tasks:
            task.cancel()

    def drop(self):
        """Cuts the connection without a closing handshake."""
        self._transport.abort()

    async def _send(self, send, data):
        if not self.mute:
            with contextlib.suppress(ConnectionError):
                await send(data)


class SocketHub:
    def __init__(self, accounts, faults, record, control):
        self._accounts = accounts
        self._faults = faults
        self._record = record
        self._routes = {}
        self._connections = []
        control.command("sockets", lambda **which: {"count": len(self.connections(**which))})
        control.command("send_frame", self._send_frame)
        control.command("drop_sockets", self.drop_all)
        control.command("mute_sockets", self._mute)

    def serve(self, kind, name, handler):
        """Routes the method `name` on one kind of socket to `handler(connection, request)`.

        A connection's frames are handled one by one, so long work belongs in `Connection.spawn`.
        A response that the handler returns is sent back, and so is a `Refusal` that it raises.
        """
        self._routes[kind, name] = (find_method(name), handler)

    def connections(self, kind="", user=""):
        """The open connections, narrowed to a kind and a user where given."""
        return [connection for connection in self._connections
                if kind in ("", connection.kind) and user in ("", connection.user_id)]

    async def push(self, user_id, push_type, message=None):
        """Pushes to the user's main connections."""
        for connection in self.connections(Kind.MAIN, user_id):
            await connection.push(push_type, message)

    def drop_all(self, **which):
        for connection in self.connections(**which):
            connection.drop()

    async def handle(self, request):
        kind = kind_of(request.headers)
        entry = self._record.add(f"ws/{kind}", headers=request.headers, socket=kind)
        await self._faults.strike_request(f"ws/{kind}", request)
        user_id = entry["user"] = self._admit(request.headers, entry)

        socket = web.WebSocketResponse(autoping=False, compress=False, max_msg_size=LARGEST_FRAME)
        await socket.prepare(request)
        connection = Connection(kind, user_id, socket, request.transport)
        self._connections.append(connection)
        try:
            async for message in socket:
                await self._receive(connection, message)
        finally:
            self._connections.remove(connection)
            connection.cancel_tasks()
            self._note(connection, f"ws/{kind}/close", ext={"code": str(socket.close_code)})
        return socket

    def _admit(self, headers, entry):
        try:
            user_id = self._accounts.verify(decode_credential(headers.get("auth_info")))
            self._accounts.require_invitation(user_id)
            if headers.get("userid") != user_id:
                raise Refusal(Code.BAD_SIGNATURE, "the userid header names another user")
        except Refusal as refusal:
            entry["fun_ret"] = refusal.code
            log.info("socket refused: %s", refusal)
            raise web.HTTPUnauthorized(text=str(refusal)) from None
        return user_id

    def _note(self, connection, name, **details):
        return self._record.add(name, user=connection.user_id, socket=connection.kind, **details)

    async def _receive(self, connection, message):
        if message.type == WSMsgType.PING:
            self._note(connection, f"ws/{connection.kind}/ping")
            await connection.pong(message.data)
        elif message.type == WSMsgType.BINARY:
            try:
                await self._receive_envelope(connection, parse(message.data, Request))
            except Refusal as refusal:
                log.info("%s frame refused: %s", connection.kind, refusal)
                await connection.send_frame(refusal.reply().SerializeToString())

    async def _receive_envelope(self, connection, envelope):
        name = method_name(envelope)
        self._note(connection, name, body=envelope.buffer, ext=envelope.internal_ext_data)
        fault = await self._faults.strike(name)
        if fault.mute:
            connection.mute = True
        if fault.drop:
            connection.drop()
        elif (frame := fault.frame()) is not None:
            await connection.send_frame(frame)
        elif not connection.mute:
            await self._dispatch(connection, name, envelope)

    async def _dispatch(self, connection, name, envelope):
        route = self._routes.get((connection.kind, name))
        if route is None:
            raise Refusal(Code.UNKNOWN_METHOD, f"{name} is not served on this socket")
        method, handler = route
        response = await result_of(handler, connection, open_envelope(envelope, method))
        if response is not None:
            await connection.reply(response)

    async def _send_frame(self, frame, kind=Kind.MAIN, user=""):
        connections = self.connections(kind, user)
        for connection in connections:
            await connection.send_frame(base64.b64decode(frame))
        return {"count": len(connections)}

    def _mute(self, mute=True, **which):
        for connection in self.connections(**which):
            connection.mute = mute
