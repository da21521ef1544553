"""The diagnosis server's log upload: one signed request to a file (docs/logging.md).

The files land in the state folder's "log_uploads/BATCH/"; the control command `log_uploads`
lists what arrived, and `clear_log_uploads` forgets it.
"""

import hashlib
import hmac
import re
import time

from aiohttp import web

APP_ID = "c3e91a7b52"
APP_KEY = "7d2f0b6e-41a8-4c93-9e15-b8a6f3d0c274"
PATH = "/trovik/v1/logs"
LARGEST_FILE = 524_288_000
CLOCK_SKEW_MS = 10 * 60 * 1000
HEX_ID = re.compile(r"[0-9a-f]{32}")
PLAIN_NAME = re.compile(r"[\w-][\w.-]*", re.ASCII)
NUMBER = re.compile(r"\d{1,19}")
REQUIRED = ("app_id", "bundle_id", "app_version", "sdk_version", "user_id", "tag", "batch",
            "index", "count", "file", "size", "time", "nonce", "key_hash")
OPTIONAL = ("description", "contact", "extra")


def signature(key, path, query, body_sha256):
    message = "\n".join(("POST", path, query, body_sha256)).encode()
    return hmac.new(key.encode(), message, hashlib.sha256).hexdigest()


def checked_fields(request):
    fields = {name: request.query.get(name) for name in REQUIRED + OPTIONAL}
    missing = [name for name in REQUIRED if fields[name] is None]
    if missing:
        raise web.HTTPBadRequest(text=f"missing {', '.join(missing)}")
    if fields["app_id"] != APP_ID:
        raise web.HTTPUnauthorized(text="unknown app id")
    if not HEX_ID.fullmatch(fields["batch"]) or not HEX_ID.fullmatch(fields["nonce"]):
        raise web.HTTPBadRequest(text="the batch and the nonce are 32 hexadecimal digits")
    if not PLAIN_NAME.fullmatch(fields["file"]):
        raise web.HTTPBadRequest(text="the file name is not a plain name")
    for name in ("index", "count", "size", "time"):
        if not NUMBER.fullmatch(fields[name]):
            raise web.HTTPBadRequest(text=f"{name} is not a number")
        fields[name] = int(fields[name])
    if abs(time.time() * 1000 - fields["time"]) > CLOCK_SKEW_MS:
        raise web.HTTPUnauthorized(text="the time is more than 10 minutes off")
    if fields["size"] > LARGEST_FILE:
        raise web.HTTPRequestEntityTooLarge(LARGEST_FILE, fields["size"])
    if request.content_length != fields["size"]:
        raise web.HTTPBadRequest(text="the body is not as long as the size says")
    return {name: value for name, value in fields.items() if value is not None}


async def receive(request, partial, size):
    digest = hashlib.sha256()
    received = 0
    with partial.open("wb") as file:
        async for chunk in request.content.iter_any():
            received += len(chunk)
            if received > size:
                break
            digest.update(chunk)
            file.write(chunk)
    return received, digest.hexdigest()


class LogUpload:
    def __init__(self, server):
        self._server = server
        self._folder = server.state_folder / "log_uploads"
        self._uploads = server.store.section("log_uploads")
        self._uploads.setdefault("files", [])
        self._nonces = set()

    async def upload(self, request):
        fields = checked_fields(request)
        if fields["nonce"] in self._nonces:
            raise web.HTTPConflict(text="the nonce was used before")
        folder = self._folder / fields["batch"]
        folder.mkdir(parents=True, exist_ok=True)
        partial = folder / (fields["file"] + ".partial")
        try:
            received, body_sha256 = await receive(request, partial, fields["size"])
            expected = signature(APP_KEY, request.rel_url.raw_path,
                                 request.rel_url.raw_query_string, body_sha256)
            if not hmac.compare_digest(request.headers.get("X-Trovik-Signature", ""), expected):
                raise web.HTTPUnauthorized(text="the signature is wrong")
            if received != fields["size"]:
                raise web.HTTPBadRequest(text="the body is not as long as the size says")
            self._nonces.add(fields["nonce"])
            partial.replace(folder / fields["file"])
        finally:
            partial.unlink(missing_ok=True)
        self._uploads["files"].append({**fields, "sha256": body_sha256})
        self._server.store.save()
        return web.json_response({})

    def list_uploads(self):
        return {"uploads": self._uploads["files"], "folder": str(self._folder)}

    def clear(self):
        self._uploads["files"] = []
        self._server.store.save()


def install(server):
    log_upload = LogUpload(server)
    server.app.router.add_post(PATH, log_upload.upload)
    server.control.command("log_uploads", log_upload.list_uploads)
    server.control.command("clear_log_uploads", log_upload.clear)
    server.client_settings["diagnosis"] = {
        "app_id": APP_ID, "app_key": APP_KEY, "log_upload": server.gateway_url + PATH}
