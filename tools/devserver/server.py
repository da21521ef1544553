"""The parts of the server, put together and listening on loopback."""

import random
import socket

from aiohttp import web

from . import services, tls
from .accounts import Accounts
from .client_settings import client_settings
from .control import Control
from .faults import Faults
from .gateway import Gateway
from .record import Record
from .sockets import SocketHub
from .store import Store

LOOPBACK = "127.0.0.1"
LARGEST_REQUEST = 32 * 1024 * 1024
SHUTDOWN_SECONDS = 0.2
PORT_DRAWS = 50


def _first_outgoing_port():
    """Where the system starts drawing the local ports of outgoing connections."""
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range", encoding="ascii") as limits:
            return int(limits.read().split()[0])
    except (OSError, ValueError, IndexError):
        return 32768


def listen(preferred_port=0):
    """A loopback listener on `preferred_port` while it is free. A new port is drawn below the
    ports of outgoing connections, so that no client's connection can take it while the server is
    down and a restarted server gets it back."""
    if preferred_port:
        try:
            return socket.create_server((LOOPBACK, preferred_port))
        except OSError:
            pass
    ceiling = _first_outgoing_port()
    floor = max(1024, ceiling - 12000)
    for _ in range(PORT_DRAWS):
        try:
            return socket.create_server((LOOPBACK, random.randrange(floor, ceiling)))
        except OSError:
            continue
    return socket.create_server((LOOPBACK, 0))


class Server:
    """What a module of `services` builds on. It listens inside `async with`."""

    def __init__(self, state_folder, media_folder, record=False):
        self.state_folder = state_folder.resolve()
        self.media_folder = media_folder.resolve()
        self.store = Store(self.state_folder / "state.json")
        self.ca_file, self._tls = tls.prepare(self.state_folder / "tls")
        self._bind()

        self.control = Control()
        self.record = Record(self.control, enabled=record)
        self.faults = Faults(self.control)
        self.accounts = Accounts(self.store, self.control)
        self.gateway = Gateway(self.accounts, self.faults, self.record)
        self.sockets = SocketHub(self.accounts, self.faults, self.record, self.control)
        self.client_settings = client_settings(self)

        self.app = web.Application(client_max_size=LARGEST_REQUEST, middlewares=[self._observe])
        self.app.router.add_post("/client", self.gateway.handle)
        self.app.router.add_get("/ws", self.sockets.handle)
        services.install_all(self)
        self._runners = []

    def media_url(self, name):
        """The address of a file that the build put in the media folder."""
        return f"{self.gateway_url}/media/{name}"

    async def __aenter__(self):
        await self._serve(self.app, self._public_socket, self._tls)
        await self._serve(self.control.app, self._control_socket, None)
        return self

    async def __aexit__(self, *_):
        self.sockets.drop_all()
        for runner in self._runners:
            await runner.cleanup()

    def _bind(self):
        # The client caches addresses, so the port stays the same for as long as it is free.
        network = self.store.section("network")
        self._public_socket = listen(network.get("port", 0))
        port = network["port"] = self._public_socket.getsockname()[1]
        self.store.save()
        # One listener under two names: the client knows a sign-in redirect by its host.
        self.gateway_url = f"https://localhost:{port}"
        self.site_url = f"https://{LOOPBACK}:{port}"

        self._control_socket = listen()
        self.control_url = f"http://{LOOPBACK}:{self._control_socket.getsockname()[1]}"

    async def _serve(self, app, listener, context):
        runner = web.AppRunner(app, access_log=None, shutdown_timeout=SHUTDOWN_SECONDS)
        await runner.setup()
        await web.SockSite(runner, listener, ssl_context=context).start()
        self._runners.append(runner)

    @web.middleware
    async def _observe(self, request, handler):
        """Records and disturbs plain requests by path, as calls and sockets are by name."""
        if request.path not in ("/client", "/ws"):
            self.record.add(request.path, headers=request.headers, ext=request.query)
            fault = await self.faults.strike_request(request.path, request)
            if fault.garbage:
                return web.Response(body=fault.frame())
        return await handler(request)
