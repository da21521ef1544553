"""The account's adjustable parameters: a short list that the server defines, with the candidate
text models, and the values each user chose."""

import e_common_pb2 as common
from e_proxy_pb2 import GetPreferencesRsp

from ..protocol import Code, Refusal

TEXT_MODEL = common.PreferenceSettingType.PST_TEXT_MODEL
CLIENT_SETTING = common.PreferenceSettingType.PST_CLIENT_SETTING

MODELS = [(101, "灵犀标准版", False), (102, "灵犀进阶版", True), (103, "灵犀极速版", False)]


def defaults():
    model = common.Preferences(key="text_model", value="102", name="文本模型", set_type=TEXT_MODEL)
    for model_id, model_name, is_default in MODELS:
        model.model_infos.infos.add(model_id=model_id, model_name=model_name,
                                    is_default=is_default)
    reply = common.Preferences(key="reply_style", value="轻松", name="回复风格",
                               set_type=CLIENT_SETTING)
    return [model, reply]


def install(server):
    stored = server.store.section("preferences")

    def preferences_of(call):
        chosen = stored.get(str(call.user_id), {})
        listed = defaults()
        for preference in listed:
            preference.value = chosen.get(preference.key, preference.value)
        return listed

    def get_preferences(call, _request):
        return GetPreferencesRsp(preferences=preferences_of(call))

    def set_preferences(call, request):
        known = {preference.key for preference in defaults()}
        chosen = dict(stored.get(str(call.user_id), {}))
        for preference in request.setting_info:
            if preference.key not in known:
                raise Refusal(Code.BAD_REQUEST, f"no parameter {preference.key!r}")
            chosen[preference.key] = preference.value
        stored[str(call.user_id)] = chosen
        server.store.save()

    server.gateway.serve("GetPreferences", get_preferences)
    server.gateway.serve("SetPreferences", set_preferences)
