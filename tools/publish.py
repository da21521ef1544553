#!/usr/bin/env python3
"""Packages a build, signs it and publishes it as the newest version (docs/delivery.md)."""

import argparse
import hashlib
import json
import re
import ssl
import sys
import tempfile
import urllib.error
import urllib.request
import zipfile
from pathlib import Path

import dispra_signing

ROOT = Path(__file__).resolve().parents[1]
RESOURCE_ID = "kelvo-install-payload"
PROGRAM = "Lumiaro"
LAUNCHER = "LumiaroLauncher"
TIMEOUT_SECONDS = 60


def build_package(binaries, version, archive):
    """Writes the version folder, with the launcher beside it, as a zip file."""
    if not (binaries / PROGRAM).is_file():
        sys.exit(f"{binaries} does not hold {PROGRAM}")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED, strict_timestamps=False) as package:
        for path in sorted(binaries.rglob("*")):
            name = path.relative_to(binaries).as_posix()
            package.write(path, name if name == LAUNCHER else f"{version}/{name}")


class DeliveryServer:
    def __init__(self, services_file, environment):
        settings = json.loads(services_file.read_text(encoding="utf-8"))
        self._base_url = settings["environments"][environment]["delivery"].rstrip("/")
        self._app = settings["delivery"]
        self._tls = ssl.create_default_context()
        if settings.get("extra_ca_file"):
            self._tls.load_verify_locations(services_file.parent / settings["extra_ca_file"])

    def published_version(self):
        body = json.dumps({"id": RESOURCE_ID}).encode()
        signature = dispra_signing.request_signature(self._app["app_key"], body)
        try:
            return self._post("resource", body, {"X-Dispra-App": self._app["app_id"],
                                                 "X-Dispra-Signature": signature})["version"]
        except urllib.error.HTTPError as error:
            if error.code == 404:
                return 0
            raise

    def trusts(self, key):
        return self._app["publisher_key"] == dispra_signing.public_key_text(key)

    def publish(self, manifest, archive):
        with archive.open("rb") as body:
            self._post("publish", body, {"X-Dispra-Manifest": json.dumps(manifest),
                                         "Content-Length": str(archive.stat().st_size)})

    def _post(self, method, body, headers):
        request = urllib.request.Request(f"{self._base_url}/dispra/v1/{method}", body, headers)
        with urllib.request.urlopen(request, timeout=TIMEOUT_SECONDS, context=self._tls) as answer:
            return json.load(answer)


def version_text(text):
    if not re.fullmatch(r"[0-9]+(\.[0-9]+)*", text):
        raise argparse.ArgumentTypeError("expected numbers separated by dots, as in 0.1.9.600")
    return text


def parse_arguments():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("version", type=version_text, help="the version the program was built as")
    parser.add_argument("--services", type=Path, required=True, help="the services.json to use")
    parser.add_argument("--key", type=Path, required=True,
                        help="the publisher's private Ed25519 key, as PEM")
    parser.add_argument("--binaries", type=Path, default=ROOT / "build/bin",
                        help="the folder to package (default: build/bin)")
    parser.add_argument("--environment", choices=("production", "test", "gray"),
                        default="production")
    parser.add_argument("--force-update", action="store_true",
                        help="users cannot put this update off")
    return parser.parse_args()


def publish(arguments):
    server = DeliveryServer(arguments.services, arguments.environment)
    key = dispra_signing.load_key(arguments.key)
    if not server.trusts(key):
        sys.exit(f"{arguments.key} is not the publisher's key that {arguments.services} names")

    with tempfile.TemporaryDirectory() as scratch:
        archive = Path(scratch) / "package.zip"
        build_package(arguments.binaries, arguments.version, archive)
        with archive.open("rb") as file:
            sha256 = hashlib.file_digest(file, "sha256").hexdigest()
        manifest = {"id": RESOURCE_ID, "version": server.published_version() + 1, "sha256": sha256,
                    "file_extra": json.dumps({"force_update": arguments.force_update})}
        server.publish(dispra_signing.sign_manifest(key, manifest), archive)
    print(f"published {arguments.version} as version {manifest['version']} of {RESOURCE_ID}")


if __name__ == "__main__":
    try:
        publish(parse_arguments())
    except urllib.error.HTTPError as refusal:
        sys.exit(f"the server refused: {refusal.read().decode(errors='replace')}")
    except OSError as failure:
        sys.exit(str(failure))
