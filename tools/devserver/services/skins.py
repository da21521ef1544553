"""Each character's wardrobe: a default skin, skins the user owns, locked skins with a price and a
timed skin that counts down; each user's applied skin and the skins they unlocked."""

import time

import e_common_pb2 as common
from e_proxy_pb2 import GetAgentSkinListRsp

from ..characters import CHARACTERS
from ..protocol import Code, Refusal
from .agents import find_character

HOUR_MS = 3_600_000
TIMED_HOURS = 30


class Skin:
    def __init__(self, number, name, summary, state, price=0.0, default=False, video=False,
                 timed=False):
        self.number = number
        self.name = name
        self.summary = summary
        self.state = state
        self.price = price
        self.default = default
        self.video = video
        self.timed = timed


# The same wardrobe for every character; the pictures differ by character.
WARDROBE = (
    Skin(0, "初见", "第一次见面的那个傍晚。", common.SKIN_STATE_UNLOCKED, default=True),
    Skin(1, "晴空", "", common.SKIN_STATE_UNLOCKED),
    Skin(2, "星夜", "夜色里，和你一起看星星。", common.SKIN_STATE_UNLOCKED, video=True),
    Skin(3, "花火", "夏日祭的花火，只为你绽放。", common.SKIN_STATE_LOCKED, price=60),
    Skin(4, "雪境", "", common.SKIN_STATE_LOCKED, price=120, video=True),
    Skin(5, "灵感·潮汐", "限时的灵感造型，随潮汐而来。", common.SKIN_STATE_TIMED_UNLOCKED,
         price=30, timed=True),
)


def skin_id(character, skin):
    return f"skin-{character.key}-{skin.number}"


def skin_files(skin):
    """The picture and, for some, the video that the media folder holds for a skin."""
    names = [f"skin{skin.number}.jpg"]
    if skin.video:
        names.append(f"skin{skin.number}.mp4")
    return names


def find_skin(character, wanted):
    for skin in WARDROBE:
        if skin_id(character, skin) == wanted:
            return skin
    raise Refusal(Code.NOT_FOUND, "no such skin")


def install(server):
    def state_of(user_id, character):
        return server.store.of_user("skins", user_id).setdefault(
            character.agent_id, {"selected": skin_id(character, WARDROBE[0]), "unlocked": []})

    def material(user_id, character, skin, now_ms):
        def url(name):
            return server.media_url(f"{character.key}/{name}")

        unlocked = skin_id(character, skin) in state_of(user_id, character)["unlocked"]
        item = common.AgentSkinMaterial(
            id=skin_id(character, skin), agent_id=character.agent_id, name=skin.name,
            desc=skin.summary, cover=url(f"skin{skin.number}.jpg"), price=skin.price,
            is_default=skin.default, skin_type=common.SKIN_TYPE_INSPIRATION if skin.timed
            else common.SKIN_TYPE_PGC, now_time=now_ms,
            state=common.SKIN_STATE_UNLOCKED if unlocked else skin.state, summary=skin.summary)
        if skin.timed:
            item.valid_end_time = now_ms + TIMED_HOURS * HOUR_MS
        page = item.materials["home_page"].data
        page["home_page_pic"].url = url(f"skin{skin.number}.jpg")
        if skin.video:
            page["home_page_video"].url = url(f"skin{skin.number}.mp4")
        return item

    def get_skin_list(call, request):
        character = find_character(request.agent_id)
        now_ms = int(time.time() * 1000)
        listed = common.AgentSkinMaterialList(
            selected=state_of(call.user_id, character)["selected"],
            material_list=[material(call.user_id, character, skin, now_ms) for skin in WARDROBE])
        response = GetAgentSkinListRsp()
        response.agent_skin_materials[character.agent_id].CopyFrom(listed)
        return response

    def set_skin(call, request):
        character = find_character(request.agent_id)
        skin = find_skin(character, request.id)
        state = state_of(call.user_id, character)
        if skin.state == common.SKIN_STATE_LOCKED and request.id not in state["unlocked"]:
            raise Refusal(Code.BAD_REQUEST, "the skin is locked")
        state["selected"] = request.id
        server.store.save()

    def unlock(user, agent_id, skin):
        character = find_character(agent_id)
        find_skin(character, skin)
        state = state_of(user, character)
        if skin not in state["unlocked"]:
            state["unlocked"].append(skin)
        server.store.save()

    def priced_skin(user, wanted):
        """The price of a skin the user may buy, and how to hand it over once paid."""
        for character in CHARACTERS:
            for skin in WARDROBE:
                if skin_id(character, skin) != wanted:
                    continue
                owned = wanted in state_of(user, character)["unlocked"]
                if owned or skin.state == common.SKIN_STATE_UNLOCKED:
                    raise Refusal(Code.BAD_REQUEST, "the skin is owned already")
                return skin.price, lambda: unlock(user, character.agent_id, wanted)
        raise Refusal(Code.NOT_FOUND, "no such skin")

    def selected(user, agent_id):
        return {"selected": state_of(user, find_character(agent_id))["selected"]}

    server.gateway.serve("GetAgentSkinList", get_skin_list)
    server.gateway.serve("SetAgentSkin", set_skin)
    server.control.command("skin_unlock", unlock)
    server.skin_goods = priced_skin
    server.control.command("skin_selected", selected)


__all__ = ["CHARACTERS", "WARDROBE", "skin_files", "install"]
