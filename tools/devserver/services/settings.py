"""The synchronised settings: changed one field at a time, returned as whole groups."""

import e_common_pb2 as common
from e_proxy_pb2 import GetUserSettingInfoRsp

from ..protocol import Code, Refusal, now_ms
from ..store import from_json, to_json

FIRST_BOOKKEEPING_FIELD = 99

# The client applies every field of a group that is present, so a group starts from the client's
# own defaults: otherwise changing one hotkey would unbind the others.
DEFAULTS = common.UserSettingInfo(
    voice_setting=common.VoiceSetting(bot_voice_vol=80),
    hotkeys=common.Hotkeys(end_kelvo="F12", enable_mic_talk="F11", voice_call="F10"),
    active_companion=common.ActiveCompanionMode(auto_active_launch_game=True))


def field_name(message, number):
    field = message.DESCRIPTOR.fields_by_number.get(number)
    if field is None or number >= FIRST_BOOKKEEPING_FIELD:
        raise Refusal(Code.BAD_REQUEST, f"{message.DESCRIPTOR.name} has no setting {number}")
    return field.name


def merge_group(group, change):
    """Takes from `change` the fields that its `field_ids` name, default values included."""
    if not change.field_ids:
        raise Refusal(Code.BAD_REQUEST, f"{change.DESCRIPTOR.name} names no field")
    for number in change.field_ids:
        name = field_name(group, number)
        group.ClearField(name)
        group.MergeFrom(type(group)(**{name: getattr(change, name)}))
        group.modify_times[number] = now_ms()


def merge(settings, request):
    if not request.field_ids:
        raise Refusal(Code.BAD_REQUEST, "the request names no group")
    for number in request.field_ids:
        name = field_name(settings, number)
        group = getattr(settings, name)
        if not settings.HasField(name):
            group.CopyFrom(getattr(DEFAULTS, name))
        merge_group(group, getattr(request.setting_info, name))


def install(server):
    stored = server.store.section("settings")

    def settings_of(call):
        return from_json(stored.get(call.user_id, {}), common.UserSettingInfo)

    def get_settings(call, _request):
        response = GetUserSettingInfoRsp(setting_info=settings_of(call))
        # An empty body would count as a failure.
        response.setting_info.SetInParent()
        return response

    def set_settings(call, request):
        settings = settings_of(call)
        merge(settings, request)
        stored[call.user_id] = to_json(settings)
        server.store.save()

    server.gateway.serve("GetUserSettingInfo", get_settings)
    server.gateway.serve("SetUserSettingInfo", set_settings)
