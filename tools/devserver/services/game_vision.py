"""What the game vision sends while the user plays: one sampled frame of the game at a time.

`UploadData` takes one JPEG of the game's window with its `ext_info` (the play session's start,
the frame's time, the game mod's data and the recognition result). The server keeps the newest
uploads in memory for the control command `vision_uploads`, pictures and all, and answers the
JPEG's size so that a test sees the letterbox.
"""

import base64
import io
from collections import deque

import e_common_pb2 as common
from e_chat_pb2 import SendMessageRsp
from e_proxy_pb2 import UploadDataRsp
from PIL import Image
from push_common_pb2 import ETT_CHAT_MESSAGE

from ..protocol import Code, Refusal, now_ms

LARGEST_IMAGE = 8 * 1024 * 1024
KEPT = 32
JPEG = b"\xff\xd8\xff"


class GameVision:
    def __init__(self, server):
        self._server = server
        self._uploads = deque(maxlen=KEPT)

    def upload(self, call, request):
        if not request.room_id or not request.agent_id:
            raise Refusal(Code.BAD_REQUEST, "the room or the character is missing")
        if len(request.datas) != 1:
            raise Refusal(Code.BAD_REQUEST, "one frame at a time")
        item = request.datas[0]
        if (item.payload_type != common.PAYLOAD_DATA_TYPE_IMAGE
                or item.image.image_type != common.PAYLOAD_IMAGE_TYPE_JPG):
            raise Refusal(Code.BAD_REQUEST, "the frame is no JPEG image")
        data = item.image.image_data
        if not data.startswith(JPEG) or len(data) > LARGEST_IMAGE:
            raise Refusal(Code.BAD_REQUEST, "the image is no JPEG or too large")
        try:
            with Image.open(io.BytesIO(data)) as image:
                size = image.size
        except OSError:
            raise Refusal(Code.BAD_REQUEST, "the JPEG does not decode") from None
        self._uploads.append({
            "time": now_ms(), "user": call.user_id, "session_id": request.session_id,
            "room_id": request.room_id, "agent_id": request.agent_id,
            "ext_info": dict(request.ext_info), "width": size[0], "height": size[1],
            "jpeg": base64.b64encode(data).decode()})
        return UploadDataRsp()

    def uploads(self, clear=False):
        found = list(self._uploads)
        if clear:
            self._uploads.clear()
        return {"uploads": found}

    async def start_speaking(self, user, req_id="", room_id=""):
        info = common.MsgInfo(chat_room_id=room_id)
        await self._server.sockets.push(user, ETT_CHAT_MESSAGE, SendMessageRsp(
            msg_info=info, msg_event=common.MSG_EVENT_START_SPEAKING, req_id=req_id))


def install(server):
    vision = GameVision(server)
    server.gateway.serve("UploadData", vision.upload)
    server.control.command("vision_uploads", vision.uploads)
    server.control.command("start_speaking", vision.start_speaking)
