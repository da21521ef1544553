"""Serves the state folder's "files" under /files/, the way a content network would.

Tests can script what happens to the next requests for a file.
"""

import asyncio
import collections
import dataclasses
import email.utils
import re
import shutil

from aiohttp import web

CHUNK_BYTES = 1024 * 1024
RANGE = re.compile(r"bytes=(\d+)-(\d*)")


@dataclasses.dataclass
class Traits:
    """How a file is always served."""

    etag: bool = True
    last_modified: bool = True
    disposition: str = ""


@dataclasses.dataclass
class Step:
    """How one request is answered."""

    status: int = 0  # in place of the file
    headers: dict = dataclasses.field(default_factory=dict)
    drop_after: int | None = None  # bytes of the body
    stall_after: int | None = None  # bytes of the body; the rest follows `resume_file`


def files_folder(server):
    return server.state_folder / "files"


def file_url(server, name):
    return f"{server.gateway_url}/files/{name}"


def requested_span(request, size, validators):
    """The first byte and the end of the range to send, or None for the whole file."""
    match = RANGE.fullmatch(request.headers.get("Range", ""))
    condition = request.headers.get("If-Range")
    if not match or (condition is not None and condition not in validators):
        return None
    start = int(match[1])
    end = min(int(match[2]) + 1, size) if match[2] else size
    if start >= end:
        raise web.HTTPRequestRangeNotSatisfiable(headers={"Content-Range": f"bytes */{size}"})
    return start, end


async def send(response, file, count):
    while count > 0 and (chunk := file.read(min(count, CHUNK_BYTES))):
        await response.write(chunk)
        count -= len(chunk)


class FileHost:
    def __init__(self, server):
        self._server = server
        self._folder = files_folder(server)
        self._traits = collections.defaultdict(Traits)
        self._scripts = collections.defaultdict(collections.deque)
        self._resumed = collections.defaultdict(asyncio.Event)
        # One handler for each connection, kept so that a closed one's identity is never reused.
        self._connections = []

    def host(self, name, source, **traits):
        path = self._path_of(name)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.unlink(missing_ok=True)
        shutil.copyfile(source, path)
        self._traits[name] = Traits(**traits)
        return {"url": file_url(self._server, name)}

    def script(self, name, steps):
        self._scripts[name].extend(Step(**step) for step in steps)

    def resume(self, name):
        self._resumed[name].set()

    def connections(self):
        """How many connections have asked for files: clients keep them open between requests."""
        return {"count": len(self._connections)}

    async def serve(self, request):
        # A closing slash gives an address that does not name its file.
        name = request.match_info["name"].rstrip("/")
        if all(handler is not request.protocol for handler in self._connections):
            self._connections.append(request.protocol)
        step = self._scripts[name].popleft() if self._scripts.get(name) else Step()
        if step.status:
            return web.Response(status=step.status, headers=step.headers)
        path = self._path_of(name)
        if not path.is_file():
            raise web.HTTPNotFound()

        response, start = self._response_for(request, path.stat(), self._traits[name])
        response.headers.update(step.headers)
        with path.open("rb") as file:
            file.seek(start)
            try:
                await response.prepare(request)
                await self._send_body(request, response, file, name, step)
            except ConnectionError:
                pass  # Clients hang up whenever they put a download aside.
        return response

    def _path_of(self, name):
        path = (self._folder / name).resolve()
        if not path.is_relative_to(self._folder):
            raise web.HTTPNotFound()
        return path

    @staticmethod
    def _response_for(request, stat, traits):
        headers = {}
        if traits.etag:
            headers["ETag"] = f'"{stat.st_mtime_ns:x}-{stat.st_size:x}"'
        if traits.last_modified:
            headers["Last-Modified"] = email.utils.formatdate(stat.st_mtime, usegmt=True)
        span = requested_span(request, stat.st_size, headers.values())
        start, end = span or (0, stat.st_size)

        headers["Accept-Ranges"] = "bytes"
        if span:
            headers["Content-Range"] = f"bytes {start}-{end - 1}/{stat.st_size}"
        if traits.disposition:
            headers["Content-Disposition"] = traits.disposition
        response = web.StreamResponse(status=206 if span else 200, headers=headers)
        response.content_length = end - start
        return response, start

    async def _send_body(self, request, response, file, name, step):
        remaining = response.content_length
        if step.drop_after is not None:
            await send(response, file, step.drop_after)
            if request.transport is not None:
                request.transport.close()
            return
        if step.stall_after is not None:
            await send(response, file, step.stall_after)
            remaining -= step.stall_after
            await self._resumed[name].wait()
        await send(response, file, remaining)


PET_MODELS = ("pet_a.zip", "pet_b.zip")


def pet_model_url(server, character_key, model):
    """The address of one of a character's two pet model zips; `model` is 0 or 1."""
    return file_url(server, f"pet/{character_key}/{PET_MODELS[model]}")


def host_pet_models(host, media_folder):
    """Serves the model zips that the build put beside each character's media."""
    for folder in sorted(p for p in media_folder.iterdir() if p.is_dir()):
        for name in PET_MODELS:
            if (folder / name).is_file():
                host.host(f"pet/{folder.name}/{name}", folder / name)


def install(server):
    host = FileHost(server)
    host_pet_models(host, server.media_folder)
    server.app.router.add_get("/files/{name:.+}", host.serve, allow_head=False)
    server.control.command("host_file", host.host)
    server.control.command("script_file", host.script)
    server.control.command("resume_file", host.resume)
    server.control.command("file_connections", host.connections)
