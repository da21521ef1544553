"""What users may change of their own record, and the reports of what they do."""

from ..protocol import Code, Refusal, now_ms


def install(server):
    def update_user_info(call, request):
        edited = request.user_info
        if edited.user_id != call.user_id:
            raise Refusal(Code.BAD_REQUEST, "the record is another user's")
        if not edited.name.strip():
            raise Refusal(Code.BAD_REQUEST, "昵称不能为空")
        profile = server.accounts.profile(call.user_id)
        profile.name = edited.name
        profile.gender = edited.gender
        profile.is_teenager = edited.is_teenager
        profile.update_time = now_ms()
        server.accounts.save_profile(profile)

    def timing_report(call, request):
        if not (request.scene and request.agent_id and request.room_id):
            raise Refusal(Code.BAD_REQUEST, "a report names its scene, character and room")
        server.play.note_timing(call.user_id, request)

    server.gateway.serve("UpdUserInfo", update_user_info)
    server.gateway.serve("TimingReport", timing_report)
