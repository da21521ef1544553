"""A certificate authority of the server's own, made on first run, and its loopback certificate."""

import datetime
import ipaddress
import ssl
import time

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import ExtendedKeyUsageOID, NameOID

from .store import write_atomically

LIFETIME = datetime.timedelta(days=365)
RENEWED_AFTER = datetime.timedelta(days=300)
PEM = serialization.Encoding.PEM


def prepare(folder):
    """Returns the authority's certificate file and a server context, making them if need be."""
    ca_file, server_file = folder / "ca.pem", folder / "server.pem"
    if not _is_fresh(ca_file):
        ca_pem, server_pem = _issue()
        write_atomically(server_file, server_pem)
        write_atomically(ca_file, ca_pem)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(server_file)
    context.set_alpn_protocols(["http/1.1"])
    return ca_file, context


def _is_fresh(file):
    return file.exists() and time.time() - file.stat().st_mtime < RENEWED_AFTER.total_seconds()


def _name(common_name):
    return x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, common_name)])


def _builder(subject, key, issuer, issuer_key):
    start = datetime.datetime.now(datetime.UTC) - datetime.timedelta(days=1)
    authority = x509.AuthorityKeyIdentifier.from_issuer_public_key(issuer_key.public_key())
    return (x509.CertificateBuilder(issuer, subject, key.public_key(), x509.random_serial_number(),
                                    start, start + LIFETIME)
            .add_extension(x509.SubjectKeyIdentifier.from_public_key(key.public_key()), False)
            .add_extension(authority, False))


def _issue():
    """The authority's key is never stored, so trusting it vouches for this one certificate."""
    ca_key, key = (ec.generate_private_key(ec.SECP256R1()) for _ in range(2))
    ca_name = _name("Lumiaro local server authority")
    signs_certificates = x509.KeyUsage(
        key_cert_sign=True, crl_sign=True, digital_signature=False, content_commitment=False,
        key_encipherment=False, data_encipherment=False, key_agreement=False,
        encipher_only=False, decipher_only=False)
    ca = (_builder(ca_name, ca_key, ca_name, ca_key)
          .add_extension(x509.BasicConstraints(ca=True, path_length=0), True)
          .add_extension(signs_certificates, True)
          .sign(ca_key, hashes.SHA256()))

    hosts = [x509.DNSName("localhost"), x509.IPAddress(ipaddress.ip_address("127.0.0.1"))]
    leaf = (_builder(_name("localhost"), key, ca_name, ca_key)
            .add_extension(x509.SubjectAlternativeName(hosts), False)
            .add_extension(x509.ExtendedKeyUsage([ExtendedKeyUsageOID.SERVER_AUTH]), False)
            .sign(ca_key, hashes.SHA256()))

    key_pem = key.private_bytes(PEM, serialization.PrivateFormat.PKCS8,
                                serialization.NoEncryption())
    return ca.public_bytes(PEM).decode(), (leaf.public_bytes(PEM) + key_pem).decode()
