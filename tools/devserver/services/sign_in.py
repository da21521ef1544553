"""Signing in: the two messengers' pages, their one-time codes, invitations and tokens."""

import html
import secrets
from typing import NamedTuple
from urllib.parse import urlencode

import e_common_pb2 as common
from aiohttp import web
from e_proxy_pb2 import AuthRsp, LoginRsp, RefreshTokenRsp

from ..accounts import DEMO_USERS, TokenKind
from ..client_settings import PARLEX_APP_ID, PARLEX_PAGE, YQ_CLIENT_ID, YQ_PAGE
from ..gateway import Access
from ..html_page import html_page
from ..protocol import Code, Refusal

INVITATION_CODE = "LUMIARO"


class Messenger(NamedTuple):
    name: str
    colour: str
    auth_type: int
    user_id_type: int
    path: str
    client_parameter: str
    client_id: str
    redirect_path: str


MESSENGERS = {
    "yq": Messenger("YQ", "#3d8bfd", common.AUTH_TYPE_YQ, common.USER_ID_TYPE_YQ,
                    YQ_PAGE, "client_id", YQ_CLIENT_ID, "/yqcallback"),
    "parlex": Messenger("语链", "#2fae7d", common.AUTH_TYPE_PX, common.USER_ID_TYPE_PX,
                        PARLEX_PAGE, "appid", PARLEX_APP_ID, ""),
}


class SignIn:
    def __init__(self, server):
        self._accounts = server.accounts
        self._site_url = server.site_url
        self._codes = {}

    def issue_code(self, user, messenger):
        code = secrets.token_hex(16)
        self._codes[code] = (user, MESSENGERS[messenger])
        return {"code": code}

    def authorisation_page(self, key):
        """A messenger's page: it lists the users, and redirects once one is chosen."""
        messenger = MESSENGERS[key]
        redirect = self._site_url + messenger.redirect_path

        async def handle(request):
            query = request.query
            expected = {messenger.client_parameter: messenger.client_id,
                        "redirect_uri": redirect, "response_type": "code"}
            wrong = [name for name, value in expected.items() if query.get(name) != value]
            if wrong or not query.get("state"):
                raise web.HTTPBadRequest(text=f"bad {', '.join(wrong) or 'state'}")
            if query.get("user") in DEMO_USERS:
                answer = {**self.issue_code(query["user"], key), "state": query["state"]}
                raise web.HTTPFound(f"{redirect}?{urlencode(answer)}")
            links = "".join(self._user_link(request, user_id) for user_id in DEMO_USERS)
            return html_page(f"{messenger.name}账号登录",
                             f"<p>选择一个演示账号，授权登录澜屿境。</p>{links}", messenger.colour)

        return handle

    def auth(self, call, request):
        if request.type == common.AUTH_TYPE_INVITE_CODE:
            return self._redeem_invitation(call, request.invite_code_info.code)
        info = request.px_info if request.type == common.AUTH_TYPE_PX else request.yq_info
        user_id, messenger = self._codes.pop(info.code, (None, None))
        if user_id is None or messenger.auth_type != request.type:
            raise Refusal(Code.BAD_SIGN_IN_CODE, "the code is unknown, used or another messenger's")

        profile = self._accounts.profile(user_id)
        profile.user_id_type = messenger.user_id_type
        self._accounts.save_profile(profile)
        tokens = self._accounts.start_session(user_id, call.credential.user_info.tamsel36)
        response = AuthRsp(user_info=profile, auth_tokens=tokens)
        if not self._accounts.is_invited(user_id):
            response.ret_status.ret_code = Code.INVITATION_NEEDED
        return response

    def login(self, call, _request):
        return LoginRsp(user_info=self._accounts.profile(call.user_id))

    def refresh_token(self, call, request):
        if request.auth_info != call.credential:
            raise Refusal(Code.BAD_REQUEST, "the body and the envelope must hold one credential")
        user_id = self._accounts.verify(call.credential, TokenKind.REFRESH)
        # A new refresh token comes along, as a real server may send one. The one that signed
        # this request stays good: the client keeps its own and takes only the access token.
        tokens = common.AuthTokens(access_token=self._accounts.issue(user_id, TokenKind.ACCESS),
                                   refresh_token=self._accounts.issue(user_id, TokenKind.REFRESH))
        return RefreshTokenRsp(tokens=tokens)

    def _redeem_invitation(self, call, code):
        user_id = self._accounts.verify(call.credential)
        # Typed by hand from a chat group: the letter case is no part of the code.
        if code.upper() != INVITATION_CODE:
            return AuthRsp(ret_status=common.StatusInfo(ret_code=Code.BAD_INVITATION,
                                                        ret_msg="no such invitation"))
        self._accounts.invite(user_id)
        return AuthRsp(user_info=self._accounts.profile(user_id))

    def _user_link(self, request, user_id):
        name = html.escape(self._accounts.profile(user_id).name)
        address = html.escape(str(request.rel_url.update_query(user=user_id)))
        invited = self._accounts.is_invited(user_id)
        note = "可直接登录" if invited else f"需要邀请码：{INVITATION_CODE}"
        return (f'<a class="row" id="{user_id}" href="{address}"><span class="badge">{name[:1]}'
                f'</span><b>{name}</b><small>{note}</small></a>')


def install(server):
    sign_in = SignIn(server)
    for key, messenger in MESSENGERS.items():
        server.app.router.add_get(messenger.path, sign_in.authorisation_page(key))
    server.gateway.serve("Auth", sign_in.auth, Access.OPEN)
    server.gateway.serve("RefreshToken", sign_in.refresh_token, Access.OPEN)
    server.gateway.serve("Login", sign_in.login)
    server.control.command("sign_in_code", sign_in.issue_code)
