"""The envelope, the methods of the services and their result codes."""

import base64
import enum
import time
from typing import NamedTuple

import commerce_proxy_pb2
import e_chat_pb2
import e_proxy_pb2
from e_connect_pb2 import Reply
from google.protobuf.message import DecodeError
from push_common_pb2 import NotificationData, PushMsg


class Code(enum.IntEnum):
    """Values of `fun_ret`. The first four are this server's own."""

    BAD_REQUEST = -1000001
    UNKNOWN_METHOD = -1000002
    NOT_FOUND = -1000003
    BAD_SIGN_IN_CODE = -1000004
    TOKEN_EXPIRED = -3000002
    BAD_SIGNATURE = -3000003
    NO_CREDENTIAL = -3000004
    STALE_CREDENTIAL = -3000006
    INVITATION_NEEDED = -3000012
    BAD_INVITATION = -3000013
    SIGNED_IN_ELSEWHERE = -3000015


class Refusal(Exception):
    """Raised by a handler to answer with a non-zero `fun_ret`."""

    def __init__(self, code, reason):
        super().__init__(reason)
        self.code = code

    def reply(self):
        return Reply(fun_ret=self.code, err_msg=str(self))


class Method(NamedTuple):
    name: str
    servant: str
    request_class: type

    @property
    def func_name(self):
        return f"/{self.servant}/{self.name}"


def find_method(name):
    """The method called `name`. The proxy's hides a namesake of the chat service."""
    for module in (e_proxy_pb2, commerce_proxy_pb2, e_chat_pb2):
        for service in module.DESCRIPTOR.services_by_name.values():
            for method in service.methods:
                if method.name == name:
                    return Method(name, service.full_name, getattr(module, method.input_type.name))
    raise LookupError(f"no service has a method {name}")


def parse(data, message_class):
    try:
        return message_class.FromString(data)
    except DecodeError:
        raise Refusal(Code.BAD_REQUEST, f"not a {message_class.DESCRIPTOR.name}") from None


def method_name(envelope):
    return envelope.func_name.rpartition("/")[2]


def open_envelope(envelope, method):
    """The request inside, provided that the envelope is filled in as the protocol demands."""
    if (envelope.servant_name, envelope.func_name) != (method.servant, method.func_name):
        raise Refusal(Code.UNKNOWN_METHOD, f"expected {method.servant} and {method.func_name}")
    if envelope.context:
        raise Refusal(Code.BAD_REQUEST, "side data belong in internal_ext_data, not in context")
    return parse(envelope.buffer, method.request_class)


def push_message(push_type, body=b""):
    return PushMsg(msg_type=push_type, notification_data=NotificationData(msg_buff=body))


def to_base64(data):
    return base64.b64encode(data).decode()


def now_ms():
    return time.time_ns() // 1_000_000
