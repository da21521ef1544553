"""The site messages of each user's mailbox, the rewards they carry, and the account link code."""

import secrets
import time

import push_common_pb2 as push
from e_proxy_pb2 import (GetLinkAccessCodeRsp, GetSiteMsgDetailRsp, GetSiteMsgListRsp,
                         HandleSiteMsgJumpRsp)

from ..characters import CHARACTERS
from ..protocol import Code, Refusal
from ..store import from_json, to_json

CLAIMABLE = 2
CLAIMED = 3
DAY = 24 * 60 * 60


def _welcome(server, now):
    """What a new user finds: a reward to claim, a link, a notice and one that has expired."""
    icon = server.media_url(f"{CHARACTERS[0].key}/face0.png")
    sender = "澜屿境运营团队"
    return [
        push.SiteMsgInfo(
            site_msg_type=push.SITE_MSG_TYPE_REWARD, msg_id=1001, timestamp=now - DAY,
            sender_name=sender, title="新人见面礼", valid_period="7天后过期",
            content="欢迎来到澜屿境！\\n这是给你的见面礼，记得领取哦。", icon_url=icon,
            reward=push.RewardSiteMsgContent(reward_status=CLAIMABLE, rewards=[
                push.RewardAttachItem(icon=server.media_url("shop/reward_coin.png"), amount=100,
                                      goods_name="星光币", valid_period="30天"),
                push.RewardAttachItem(icon=server.media_url("shop/reward_potion.png"), amount=3,
                                      goods_name="体力药水")])),
        push.SiteMsgInfo(
            site_msg_type=push.SITE_MSG_TYPE_HYPER_NOTIFY, msg_id=1002, timestamp=now - 2 * DAY,
            sender_name=sender, title="版本更新说明", content="新版本上线了。\n点击下方按钮查看详情。",
            icon_url=icon, hyper_link=push.HyperSiteMsgContent(
                hyper_link_url="https://example.com/notes",
                jump_type=push.SITE_MSG_JUMP_TYPE_WEBVIEW)),
        push.SiteMsgInfo(
            site_msg_type=push.SITE_MSG_TYPE_COMMON_NOTIFY, msg_id=1003, timestamp=now - 3 * DAY,
            sender_name=sender, title="服务器维护公告", status=push.SITE_MSG_STATUS_READ,
            content="今晚 02:00 至 04:00 停机维护，届时将无法登录。", icon_url=icon),
        push.SiteMsgInfo(
            site_msg_type=push.SITE_MSG_TYPE_COMMON_NOTIFY, msg_id=1004, timestamp=now - 30 * DAY,
            title="过期活动", status=push.SITE_MSG_STATUS_INVALID, content="已结束"),
    ]


class Mailbox:
    def __init__(self, server):
        self._server = server

    def messages(self, user_id):
        box = self._server.store.of_user("mailbox", user_id)
        if "messages" not in box:
            box["messages"] = [to_json(m) for m in _welcome(self._server, int(time.time()))]
            self._server.store.save()
        return [from_json(data, push.SiteMsgInfo) for data in box["messages"]]

    def replace(self, user_id, messages):
        self._server.store.of_user("mailbox", user_id)["messages"] = [to_json(m) for m in messages]
        self._server.store.save()

    def find(self, messages, msg_id):
        for message in messages:
            if message.msg_id == msg_id:
                return message
        raise Refusal(Code.NOT_FOUND, f"no message {msg_id}")


def install(server):
    mailbox = Mailbox(server)

    def get_list(call, request):
        messages = mailbox.messages(call.user_id)
        # The time of the oldest message pages on; it also keeps an empty mailbox's body non-empty.
        oldest = min((m.timestamp for m in messages), default=int(time.time()))
        return GetSiteMsgListRsp(msg_infos=messages, next_max_time=oldest, total=len(messages))

    def get_detail(call, request):
        messages = mailbox.messages(call.user_id)
        return GetSiteMsgDetailRsp(msg_infos=[mailbox.find(messages, i) for i in request.msg_ids])

    def update_status(call, request):
        messages = mailbox.messages(call.user_id)
        for msg_id in request.msg_ids:
            message = mailbox.find(messages, msg_id)
            if message.status != push.SITE_MSG_STATUS_INVALID:
                message.status = request.status
        mailbox.replace(call.user_id, messages)

    def claim(call, request):
        messages = mailbox.messages(call.user_id)
        message = mailbox.find(messages, request.msg_id)
        if message.WhichOneof("msg_data") != "reward" or message.reward.reward_status != CLAIMABLE:
            raise Refusal(Code.BAD_REQUEST, "nothing to claim")
        message.reward.reward_status = CLAIMED
        mailbox.replace(call.user_id, messages)
        return HandleSiteMsgJumpRsp(msg_info=message)

    def link_code(call, request):
        link = server.store.of_user("account_link", call.user_id)
        if not link.get("linked"):
            link["code"] = f"LM-{secrets.randbelow(10 ** 6):06d}"
            server.store.save()
        return GetLinkAccessCodeRsp(link_access_code=link.get("code", ""),
                                    build_linked=bool(link.get("linked")))

    def set_mail(user, messages):
        mailbox.replace(user, [from_json(data, push.SiteMsgInfo) for data in messages])

    def set_linked(user, linked=True):
        server.store.of_user("account_link", user)["linked"] = linked
        server.store.save()

    server.gateway.serve("GetSiteMsgList", get_list)
    server.gateway.serve("GetSiteMsgDetail", get_detail)
    server.gateway.serve("UpdateSiteMsgStatus", update_status)
    server.gateway.serve("HandleSiteMsgJump", claim)
    server.gateway.serve("GetLinkAccessCode", link_code)
    server.control.command("mailbox", set_mail)
    server.control.command("account_link", set_linked)
