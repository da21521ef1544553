"""Misbehaviour that tests order for the next calls, frames, handshakes or plain requests."""

import asyncio
import base64
import dataclasses

from aiohttp import web
from e_connect_pb2 import Reply

ANY_CALL = "*"
# An endless varint, which parses as no message at all.
GARBAGE = b"\xff" * 16


@dataclasses.dataclass
class Fault:
    target: str = ""
    times: int = 1  # 0: until cleared
    delay_ms: int = 0
    hold: bool = False  # no answer until released
    drop: bool = False
    mute: bool = False  # sockets: the connection stays open and says nothing more
    http_status: int = 0
    garbage: bool = False
    ret: int = 0
    fun_ret: int = 0
    err_msg: str = ""
    buffer: str | None = None  # Base64

    def frame(self):
        """The bytes to answer with in the handler's place, or None to let it answer."""
        if self.garbage:
            return GARBAGE
        if not (self.ret or self.fun_ret or self.buffer is not None):
            return None
        return Reply(ret=self.ret, fun_ret=self.fun_ret, err_msg=self.err_msg,
                     buffer=base64.b64decode(self.buffer or "")).SerializeToString()


class Faults:
    def __init__(self, control):
        self._pending = []
        self._held = []
        control.command("fault", lambda **fields: self._pending.append(Fault(**fields)))
        control.command("release", self._release)
        control.command("clear_faults", self._clear)

    async def strike(self, *targets):
        """Waits out the oldest fault ordered for one of `targets`, and returns it.

        Without one, the fault returned does nothing.
        """
        fault = self._take(targets)
        if fault.hold:
            released = asyncio.Event()
            self._held.append((fault.target, released))
            await released.wait()
        if fault.delay_ms:
            await asyncio.sleep(fault.delay_ms / 1000)
        return fault

    async def strike_request(self, target, request, *aliases):
        """Like `strike`, and ends an HTTP request when the fault drops or fails it."""
        fault = await self.strike(target, *aliases)
        if fault.drop:
            _drop(request)
        if fault.http_status:
            failure = web.HTTPInternalServerError()
            failure.set_status(fault.http_status)
            raise failure
        return fault

    def _take(self, targets):
        for index, fault in enumerate(self._pending):
            if fault.target in targets:
                if fault.times == 1:
                    del self._pending[index]
                elif fault.times > 1:
                    fault.times -= 1
                return fault
        return Fault()

    def _release(self, target=""):
        for held_target, released in self._held:
            if target in ("", held_target):
                released.set()
        self._held = [held for held in self._held if not held[1].is_set()]

    def _clear(self):
        self._pending.clear()
        self._release()


def _drop(request):
    # Clients silently repeat a request whose connection closes before any answer, so the cut
    # comes inside the body.
    if request.transport is not None:
        request.transport.write(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n\0")
        request.transport.close()
    raise web.HTTPServiceUnavailable()
