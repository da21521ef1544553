"""What a play session asks of the server: the recognition models, their key, the energy check,
and the strategy hints pushed while the user plays."""

import hashlib
import secrets

import commerce_common_pb2 as cc
import commerce_proxy_pb2 as commerce
import e_common_pb2 as common
import e_proxy_pb2 as proxy
import privilege_common_pb2 as privilege
import push_common_pb2 as push
from e_chat_pb2 import SendMessageRsp

from ..protocol import Code, Refusal, now_ms
from ..characters import CHARACTERS
from .agents import room_id
from .commerce import check_signature
from .chat_media import VIDEO, VIDEO_COVER, VIDEO_SIZE
from .file_host import file_url, files_folder

# Recognition models by game id: (version, status), in the order the server lists them.
MODELS = {
    "1": [("1.9.0", proxy.MODEL_STATUS_ONLINE), ("1.10.0", proxy.MODEL_STATUS_ONLINE)],
    "3": [("2.0.1", proxy.MODEL_STATUS_ONLINE), ("2.1.0", proxy.MODEL_STATUS_OFFLINE)],
    "4": [("1.0.0", proxy.MODEL_STATUS_ONLINE), ("1.1.0-rc", proxy.MODEL_STATUS_EXPERIMENT)],
    "5": [("3.2.0", proxy.MODEL_STATUS_ONLINE)],
}
BUNDLE_BYTES = 4096
BUNDLE_MARK = b"GRSD\x01"
ENERGY_TIP = "能量不足，陪玩已暂停。充值后可以继续陪你打游戏。"
GAME_GUIDE = 15  # IntentAnswerType GAME_GUIDE


def common_bundle(version):
    return f"recognize/common-{version}.bin"


def game_bundle(game, version):
    return f"recognize/game-{game}-{version}.bin"


class Play:
    def __init__(self, server):
        self._server = server
        self._energy = server.store.section("play_energy")
        self._key = server.store.section("play_model_key")
        if "hex" not in self._key:
            self._key["hex"] = secrets.token_hex(32)
            server.store.save()
        self._reports = server.store.section("play_reports")
        self.energy_checks = 0
        self._write_bundles()

    def _write_bundles(self):
        folder = files_folder(self._server)
        for game, versions in MODELS.items():
            for version, _status in versions:
                for name in (common_bundle(version), game_bundle(game, version)):
                    path = folder / name
                    # A recognition container's mark and version begin it; no key opens the rest.
                    seed = hashlib.sha256(name.encode()).digest()
                    content = (BUNDLE_MARK + seed * (BUNDLE_BYTES // len(seed) + 1))[:BUNDLE_BYTES]
                    if not path.exists() or path.read_bytes() != content:
                        path.parent.mkdir(parents=True, exist_ok=True)
                        path.write_bytes(content)

    def model_resource_config(self, _call, request):
        if request.action == proxy.MRAT_GET_VERSION:
            answer = proxy.GetModelResourceConfigRsp()
            versions = answer.get_version_rsp.versions
            for game in request.get_version_req.resource_ids:
                for version, status in MODELS.get(game, []):
                    versions.add(resource_id=game, version=version, model_status=status)
            return answer
        if request.action == proxy.MRAT_PULL_CONFIG:
            answer = proxy.GetModelResourceConfigRsp()
            items = answer.pull_config_list_rsp.items
            for wanted in request.pull_config_list_req.items:
                listed = dict(MODELS.get(wanted.resource_id, []))
                if wanted.version not in listed:
                    continue
                item = items.add(resource_id=wanted.resource_id, version=wanted.version,
                                 model_status=listed[wanted.version])
                item.config["common_file_url"] = file_url(self._server,
                                                          common_bundle(wanted.version))
                item.config["game_zip_url"] = file_url(
                    self._server, game_bundle(wanted.resource_id, wanted.version))
            return answer
        raise Refusal(Code.BAD_REQUEST, f"no action {request.action}")

    def decry_info(self, _call, request):
        if request.scene != proxy.DECRY_SCENE_GAME_CV_MODEL:
            raise Refusal(Code.BAD_REQUEST, f"no scene {request.scene}")
        listed = dict(MODELS.get(str(request.cv_model.game_id), []))
        if request.cv_model.model_version not in listed:
            raise Refusal(Code.NOT_FOUND, "no such model")
        return proxy.GetDecryInfoRsp(decry_key=self._key["hex"])

    def consume_qualify(self, call, request):
        check_signature("CheckConsumeQualify", call.user_id, request)
        if request.scenes != privilege.CONSUME_SCENE_GAME_COMPANY:
            raise Refusal(Code.BAD_REQUEST, f"no scene {request.scenes}")
        self.energy_checks += 1
        refused = self._energy.get(call.user_id, 0)
        if refused:
            self._energy[call.user_id] = refused - 1
            self._server.store.save()
        tip = push.ConsumeQualifyContent(
            qualified=not refused, content="" if not refused else ENERGY_TIP,
            consume_scene=privilege.CONSUME_SCENE_GAME_COMPANY)
        return commerce.CheckConsumeQualifyRsp(tip=tip)

    def note_action(self, user, request):
        """Keeps a play session's start or end as the commerce service hears of it."""
        if request.action in (cc.CART_KELVO_START, cc.CART_KELVO_END):
            self._note(user, {"kind": "start" if request.action == cc.CART_KELVO_START else "end",
                              "session": request.session_id, "agent": request.agent_id})

    def note_timing(self, user, request):
        """Keeps a room's game start and end."""
        if request.scene in (push.REPORT_SCENE_GAME_START, push.REPORT_SCENE_GAME_END):
            self._note(user, {"kind": "scene", "scene": int(request.scene),
                              "events": [event.content for event in request.events],
                              "agent": request.agent_id, "room": request.room_id,
                              "game": request.game_id})

    def _note(self, user, report):
        report["time"] = now_ms()
        self._reports.setdefault(user, []).append(report)
        self._server.store.save()

    def play_reports(self, user):
        """What the user's client reported of its play sessions, oldest first."""
        return {"reports": self._reports.get(user, [])}

    def refuse_energy(self, user, times=1):
        """The next `times` energy checks of `user` find no energy left."""
        self._energy[user] = times
        self._server.store.save()

    async def push_strategy(self, user, kind="video", character=None):
        """A strategy hint for the game being played, as the character's message."""
        agent = next((c for c in CHARACTERS if c.agent_id == character), CHARACTERS[0])
        element = common.MsgElement(element_msg_id=now_ms(), intent_answer_type=GAME_GUIDE)
        if kind == "video":
            element.msg_type = common.MSG_TYPE_VIDEO
            element.video.video_url = self._server.media_url(VIDEO)
            element.video.cover_url = self._server.media_url(VIDEO_COVER)
            element.video.video_desc = "攻略：三连闪避接反击"
            element.video.width, element.video.height = VIDEO_SIZE
        else:
            element.msg_type = common.MSG_TYPE_IMAGE
            element.image.image_url = self._server.media_url(VIDEO_COVER)
            element.image.image_desc = "攻略：Boss 二阶段站位"
            element.image.audit_status = common.AUDIT_STATUS_PASS
        info = common.MsgInfo(chat_room_id=room_id(user, agent), sender_id=agent.agent_id,
                              msg_id=now_ms(), msg_time=now_ms())
        info.msg_detail.msg_elements.append(element)
        await self._server.sockets.push(user, push.ETT_CHAT_MESSAGE, SendMessageRsp(
            msg_event=common.MSG_EVENT_FINISH, msg_info=info))
        return {"url": element.video.video_url or element.image.image_url}


def install(server):
    play = server.play = Play(server)
    server.gateway.serve("GetModelResourceConfig", play.model_resource_config)
    server.gateway.serve("GetDecryInfo", play.decry_info)
    server.gateway.serve("CheckConsumeQualify", play.consume_qualify)
    server.control.command("refuse_energy", play.refuse_energy)
    server.control.command("play_reports", play.play_reports)
    server.control.command("push_strategy", play.push_strategy)
