"""The delivery server: remote configuration and versioned resources (docs/delivery.md)."""

import hashlib
import hmac
import json
import re

import dispra_signing
from aiohttp import web

from ..store import write_atomically
from .file_host import file_url, files_folder

APP_ID = "5b90a1c4e2"
APP_KEY = "e81d3f5c-9a24-47c1-b6e0-2d94c7a3f158"
REFRESH_SECONDS = 14400
JSON_TYPE = 1
RESOURCE_ID = re.compile(r"[\w-]+", re.ASCII)


def package_name(manifest):
    return f"resources/{manifest['id']}-{manifest['version']}.zip"


async def signed_arguments(request):
    body = await request.read()
    signature = request.headers.get("X-Dispra-Signature", "")
    if request.headers.get("X-Dispra-App") != APP_ID or not hmac.compare_digest(
            signature.encode(), dispra_signing.request_signature(APP_KEY, body).encode()):
        raise web.HTTPUnauthorized()
    return json.loads(body)


async def receive_package(request, path, sha256):
    path.parent.mkdir(parents=True, exist_ok=True)
    partial = path.with_suffix(".partial")
    digest = hashlib.sha256()
    with partial.open("wb") as file:
        async for chunk in request.content.iter_any():
            digest.update(chunk)
            file.write(chunk)
    if digest.hexdigest() != sha256:
        partial.unlink()
        raise web.HTTPBadRequest(text="the package does not have the signed SHA-256")
    partial.replace(path)


class Delivery:
    def __init__(self, server):
        self._server = server
        self._items = server.store.section("remote_config")
        self._resources = server.store.section("resources")
        key_file = server.state_folder / "publisher.pem"
        if not key_file.exists():
            write_atomically(key_file, dispra_signing.new_key_pem())
        self.key = dispra_signing.load_key(key_file)

    def set_config(self, key, value=None, switch=1):
        text = "" if value is None else json.dumps(value, ensure_ascii=False)
        self._items[key] = {"type": JSON_TYPE, "value": text, "switch": switch}
        self._server.store.save()

    def remove_config(self, key):
        del self._items[key]
        self._server.store.save()

    def alter_manifest(self, resource, **members):
        """Does what someone who broke into the server could."""
        self._resources[resource].update(members)

    async def config(self, request):
        keys = (await signed_arguments(request)).get("keys", self._items)
        items = {key: self._items[key] for key in keys if key in self._items}
        return web.json_response({"interval": REFRESH_SECONDS, "items": items})

    async def resource(self, request):
        manifest = self._resources.get((await signed_arguments(request)).get("id"))
        if manifest is None:
            raise web.HTTPNotFound()
        url = file_url(self._server, package_name(manifest))
        return web.json_response({**manifest, "url": url})

    async def publish(self, request):
        manifest = json.loads(request.headers.get("X-Dispra-Manifest", "{}"))
        if not dispra_signing.is_signed_by(self.key.public_key(), manifest):
            raise web.HTTPForbidden(text="the manifest is not signed with the publisher's key")
        if not RESOURCE_ID.fullmatch(manifest["id"]):
            raise web.HTTPBadRequest(text="the resource id is not a plain name")
        if manifest["version"] <= self._resources.get(manifest["id"], {}).get("version", 0):
            raise web.HTTPConflict(text="the version is not newer than the published one")

        path = files_folder(self._server) / package_name(manifest)
        await receive_package(request, path, manifest["sha256"])
        self._resources[manifest["id"]] = manifest
        self._server.store.save()
        return web.json_response({})


def install(server):
    delivery = Delivery(server)
    server.app.router.add_post("/dispra/v1/config", delivery.config)
    server.app.router.add_post("/dispra/v1/resource", delivery.resource)
    server.app.router.add_post("/dispra/v1/publish", delivery.publish)
    server.control.command("set_remote_config", delivery.set_config)
    server.control.command("remove_remote_config", delivery.remove_config)
    server.control.command("alter_manifest", delivery.alter_manifest)

    settings = server.client_settings
    settings["delivery"] = {"app_id": APP_ID, "app_key": APP_KEY,
                            "publisher_key": dispra_signing.public_key_text(delivery.key)}
    for environment in settings["environments"].values():
        environment["delivery"] = server.gateway_url
