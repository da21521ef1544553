"""The demo users, the tokens issued to them, and the check of every signature."""

import base64
import enum
import hashlib
import hmac
import secrets
from typing import NamedTuple

import e_common_pb2 as common
from e_proxy_pb2 import AuthRsp

from .protocol import Code, Refusal, now_ms, parse, to_base64
from .store import from_json, to_json

MINUTE_MS = 60 * 1000
DAY_MS = 24 * 60 * MINUTE_MS
# The client renews an access token that has less than six hours left.
ACCESS_LIFETIME_MS = 7 * DAY_MS
REFRESH_LIFETIME_MS = 90 * DAY_MS
LARGEST_CLOCK_SKEW_MS = 10 * MINUTE_MS


class DemoUser(NamedTuple):
    name: str
    gender: int
    phone: str
    invited: bool


DEMO_USERS = {
    "u1001": DemoUser("阿澈", common.GENDER_TYPE_MALE, "10000001001", invited=True),
    "u1002": DemoUser("小满", common.GENDER_TYPE_FEMALE, "10000001002", invited=True),
    "u1003": DemoUser("新朋友", common.GENDER_TYPE_UNKNWON, "10000001003", invited=False),
}


class TokenKind(enum.StrEnum):
    ACCESS = "access"
    REFRESH = "refresh"


def decode_credential(text):
    """The `AuthInfo` of an "auth_info" entry or header."""
    if text is None:
        raise Refusal(Code.NO_CREDENTIAL, "auth_info is missing")
    try:
        return parse(base64.b64decode(text, validate=True), common.AuthInfo)
    except ValueError:
        raise Refusal(Code.NO_CREDENTIAL, "auth_info is not Base64") from None


def signature(credential, token):
    user = credential.user_info
    text = f"{user.user_id}{user.tamsel36}{credential.timestamp}{token}"
    return hashlib.sha256(text.encode()).hexdigest()


class Accounts:
    def __init__(self, store, control):
        self._store = store
        control.command("sign_in", self._sign_in_directly)
        control.command("expire_tokens", self._expire_tokens)
        control.command("token_lifetimes", self._set_lifetimes)
        self._lifetimes = {TokenKind.ACCESS: ACCESS_LIFETIME_MS,
                           TokenKind.REFRESH: REFRESH_LIFETIME_MS}

    def profile(self, user_id):
        """The user's `UserInfo`."""
        return from_json(self._account(user_id)["profile"], common.UserInfo)

    def save_profile(self, profile):
        self._account(profile.user_id)["profile"] = to_json(profile)
        self._store.save()

    def is_invited(self, user_id):
        return self._account(user_id)["invited"]

    def invite(self, user_id):
        self._account(user_id)["invited"] = True
        self._store.save()

    def require_invitation(self, user_id):
        if not self.is_invited(user_id):
            raise Refusal(Code.INVITATION_NEEDED, "an invitation is needed")

    def start_session(self, user_id, device_id, access_ms=None, refresh_ms=None):
        """New `AuthTokens`. The user's sessions on other devices end."""
        account = self._account(user_id)
        if device_id and account.get("device", device_id) != device_id:
            for token in account["tokens"]:
                token["superseded"] = True
        if device_id:
            account["device"] = device_id
        return common.AuthTokens(access_token=self.issue(user_id, TokenKind.ACCESS, access_ms),
                                 refresh_token=self.issue(user_id, TokenKind.REFRESH, refresh_ms))

    def issue(self, user_id, kind, lifetime_ms=None):
        """A new token of `kind`, valid for `lifetime_ms` or for the lifetime of its kind."""
        lifetime_ms = self._lifetimes[kind] if lifetime_ms is None else lifetime_ms
        token = common.TokenInfo(token=secrets.token_hex(24), expire_time=now_ms() + lifetime_ms)
        self._account(user_id)["tokens"].append(
            {"kind": kind, "text": token.token, "expiry": token.expire_time, "superseded": False})
        self._store.save()
        return token

    def verify(self, credential, kind=TokenKind.ACCESS):
        """The id of the user who signed `credential` with a live token of that kind."""
        if credential.ByteSize() == 0 and kind == TokenKind.ACCESS:
            raise Refusal(Code.TOKEN_EXPIRED, "the client has no valid access token")
        user_id = credential.user_info.user_id
        token = self._signing_token(credential, kind) if user_id in DEMO_USERS else None
        if token is None:
            raise Refusal(Code.BAD_SIGNATURE, f"no {kind} token gives this signature")
        if token["superseded"]:
            raise Refusal(Code.SIGNED_IN_ELSEWHERE, "signed in on another device")
        if abs(now_ms() - credential.timestamp) > LARGEST_CLOCK_SKEW_MS:
            raise Refusal(Code.STALE_CREDENTIAL, "the timestamp is not the current time")
        if now_ms() >= token["expiry"]:
            code = Code.TOKEN_EXPIRED if kind == TokenKind.ACCESS else Code.STALE_CREDENTIAL
            raise Refusal(code, f"the {kind} token has expired")
        return user_id

    def _signing_token(self, credential, kind):
        given = credential.signature.encode()
        for token in self._account(credential.user_info.user_id)["tokens"]:
            expected = signature(credential, token["text"]).encode()
            if token["kind"] == kind and hmac.compare_digest(given, expected):
                return token
        return None

    def _account(self, user_id):
        demo = DEMO_USERS[user_id]
        account = self._store.of_user("accounts", user_id)
        if not account:
            profile = common.UserInfo(
                user_id=user_id, name=demo.name, gender=demo.gender, phone_num=demo.phone,
                user_id_type=common.USER_ID_TYPE_YQ, business_id=common.BUSINESS_ID_KELVO,
                has_auth=True, create_time=now_ms(), update_time=now_ms())
            account.update(profile=to_json(profile), invited=demo.invited, tokens=[])
        return account

    def _sign_in_directly(self, user, device="", **lifetimes):
        tokens = self.start_session(user, device, **lifetimes)
        answer = AuthRsp(user_info=self.profile(user), auth_tokens=tokens)
        return {"auth_rsp": to_base64(answer.SerializeToString())}

    def _set_lifetimes(self, access_ms=ACCESS_LIFETIME_MS, refresh_ms=REFRESH_LIFETIME_MS):
        """How long the tokens issued from now on last; without arguments, as usual."""
        self._lifetimes = {TokenKind.ACCESS: access_ms, TokenKind.REFRESH: refresh_ms}

    def _expire_tokens(self, user, kind=TokenKind.ACCESS):
        for token in self._account(user)["tokens"]:
            if token["kind"] == kind:
                token["expiry"] = 0
        self._store.save()
