"""The characters with their materials, and each user's room with each of them."""

import e_common_pb2 as common
from e_proxy_pb2 import CreateChatRsp, GetAgentInfoRsp, GetAgentListRsp

from ..characters import CHARACTERS
from ..protocol import Code, Refusal
from .file_host import pet_model_url

SPEAKING_FRAMES = 4

# Page module, material key, file in the character's media folder.
MATERIALS = (
    ("home_page", "home_page_pic", "room.jpg"),
    ("bot_select_page", "bot_select_page_card_bg", "card.png"),
    ("bot_select_page", "bot_select_page_card_avatar", "standing.png"),
    ("bot_detail_page", "bot_detail_page_bg", "room.jpg"),
    ("bot_detail_page", "bot_detail_page_sound", "voice.wav"),
    ("bot_detail_page", "bot_detail_page_top_card_bg", "card.png"),
    ("bot_detail_page", "bot_detail_page_middle_card_bg", "card.png"),
    ("bot_detail_page", "bot_detail_page_bottom_card_bg", "card.png"),
    ("float_page", "float_max", "bust0.png"),
    ("float_page", "float_min", "face0.png"),
    ("float_page", "float_live2d_first_frame", "standing.png"),
    ("agent_qr_code", "agent_qr_code", "qr.png"),
)
ANIMATIONS = {"float_max": "bust{}.png", "float_min": "face{}.png"}


def find_character(agent_id):
    for character in CHARACTERS:
        if character.agent_id == agent_id:
            return character
    raise Refusal(Code.NOT_FOUND, "no such character")


def room_id(user_id, character):
    """Derived, not stored, so that a room the client remembers outlives the state."""
    return f"room-{user_id}-{character.key}"


def character_of_room(user_id, chat_room_id):
    """Refuses a room that is not this user's."""
    for character in CHARACTERS:
        if room_id(user_id, character) == chat_room_id:
            return character
    raise Refusal(Code.NOT_FOUND, "no such room")


def agent_info(server, character):
    def url(name):
        return server.media_url(f"{character.key}/{name}")

    gender = common.GENDER_TYPE_FEMALE if character.female else common.GENDER_TYPE_MALE
    info = common.AgentInfo(
        agent_id=character.agent_id, name=character.name, nick_name=character.name, gender=gender,
        short_desc=character.description, greeting=character.greeting,
        avatar=url("face0.png"), bg_img=url("room.jpg"),
        voice_info=common.VoiceInfo(gender_type=gender, example_url=url("voice.wav")))
    for module, key, name in MATERIALS:
        info.materials[module].data[key].url = url(name)
    # The pet on the desktop wears the character's first model.
    info.materials["float_page"].data["float_live2d"].url = pet_model_url(server, character.key, 0)
    for key, pattern in ANIMATIONS.items():
        info.materials["float_page"].data[key].animation.extend(
            url(pattern.format(frame)) for frame in range(SPEAKING_FRAMES))
    return info


def install(server):
    def get_agent_list(_call, request):
        page = CHARACTERS[request.pos:][:request.limit_cnt or None]
        group = common.AgentInfos(tag="全部", tag_en="all", next_pos=request.pos + len(page),
                                  agent_info_list=[agent_info(server, each) for each in page])
        return GetAgentListRsp(agent_list=[group])

    def get_agent_info(_call, request):
        return GetAgentInfoRsp(agent_info=agent_info(server, find_character(request.agent_id)))

    def create_chat(call, request):
        character = find_character(request.agent_id)
        return CreateChatRsp(room_info=common.ChatRoomInfo(
            chat_room_id=room_id(call.user_id, character), agent_id=character.agent_id,
            name=character.name, creator=call.user_id, bg_img=agent_info(server, character).bg_img))

    server.gateway.serve("GetAgentList", get_agent_list)
    server.gateway.serve("GetAgentInfo", get_agent_info)
    server.gateway.serve("CreateChat", create_chat)
