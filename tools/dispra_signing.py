"""The two signatures of the delivery protocol, for the publisher and the local server."""

import base64
import hashlib
import hmac

from cryptography.exceptions import InvalidSignature
from cryptography.hazmat.primitives import serialization
from cryptography.hazmat.primitives.asymmetric.ed25519 import Ed25519PrivateKey


def request_signature(app_key, body):
    return hmac.new(app_key.encode(), body, hashlib.sha256).hexdigest()


def new_key_pem():
    return Ed25519PrivateKey.generate().private_bytes(
        serialization.Encoding.PEM, serialization.PrivateFormat.PKCS8,
        serialization.NoEncryption()).decode()


def load_key(path):
    return serialization.load_pem_private_key(path.read_bytes(), password=None)


def public_key_text(key):
    """The public half as services.json holds it."""
    return base64.b64encode(key.public_key().public_bytes_raw()).decode()


def _signed_bytes(manifest):
    return "dispra-resource-v1\n{id}\n{version}\n{sha256}\n{file_extra}".format(**manifest).encode()


def sign_manifest(key, manifest):
    return {**manifest, "signature": base64.b64encode(key.sign(_signed_bytes(manifest))).decode()}


def is_signed_by(public_key, manifest):
    try:
        public_key.verify(base64.b64decode(manifest["signature"]), _signed_bytes(manifest))
    except (InvalidSignature, KeyError, ValueError):
        return False
    return True
