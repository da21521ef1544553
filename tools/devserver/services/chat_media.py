"""Pictures in the chat: the user's uploads, and what keywords bring into a reply.

The reply module asks `keyword_reply` what a message's keywords add: pictures, a video,
emoticons, or a moderation result. docs/local-server.md lists the keywords.
"""

import functools
import hashlib
import io
import re
from typing import NamedTuple

import e_common_pb2 as common
from aiohttp import web
from e_proxy_pb2 import UploadFileRsp
from PIL import Image, ImageDraw

from ..protocol import Code, Refusal

LARGEST_UPLOAD = 10 * 1024 * 1024
UPLOADS = "chat_uploads"
UPLOAD_NAME = re.compile(r"[0-9a-f]{32}\.(png|jpg|gif|webp|bmp)")
SIGNATURES = ((b"\x89PNG\r\n\x1a\n", "png"), (b"\xff\xd8\xff", "jpg"), (b"GIF8", "gif"),
              (b"BM", "bmp"))
PICTURE_SIZE = (640, 400)
EMOTICON_SIZE = 120
# Face colours of the emoticons, by name.
EMOTICONS = {"开心": "#f6c342", "眨眼": "#f29e4c", "害羞": "#f28b9b"}
VIDEO = "chat/clip.mp4"
VIDEO_COVER = "chat/clip.jpg"
VIDEO_SIZE = (640, 360)
# Keyword, then the result code of the reply's `ret_status`.
MODERATION = {f"安审{code}": code for code in (-100, -101, -102, -103, -104)}


class KeywordReply(NamedTuple):
    """Elements without ids, in the order they go after the reply's text, and a result code."""

    elements: list
    ret_code: int = 0


def image_type(content):
    if content[:4] == b"RIFF" and content[8:12] == b"WEBP":
        return "webp"
    for signature, suffix in SIGNATURES:
        if content.startswith(signature):
            return suffix
    return None


def png(image):
    buffer = io.BytesIO()
    image.save(buffer, "PNG")
    return buffer.getvalue()


@functools.cache
def picture():
    """A dusk over hills: something to look at, with edges that show a bad scaling."""
    width, height = PICTURE_SIZE
    image = Image.new("RGB", PICTURE_SIZE)
    draw = ImageDraw.Draw(image)
    for y in range(height):
        share = y / height
        draw.line([(0, y), (width, y)],
                  fill=(int(40 + 200 * share), int(60 + 90 * share), int(140 - 60 * share)))
    draw.ellipse([400, 90, 520, 210], fill="#ffd27a")
    draw.polygon([(0, 300), (180, 180), (360, 290), (520, 200), (640, 280), (640, 400), (0, 400)],
                 fill="#2f3b52")
    return png(image)


@functools.cache
def emoticon(name):
    size = EMOTICON_SIZE
    image = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse([4, 4, size - 4, size - 4], fill=EMOTICONS[name], outline="#6b4a1e", width=4)
    left_eye = [38, 40, 50, 58]
    if name == "眨眼":
        draw.line([(34, 50), (54, 50)], fill="#6b4a1e", width=5)
    else:
        draw.ellipse(left_eye, fill="#6b4a1e")
    draw.ellipse([70, 40, 82, 58], fill="#6b4a1e")
    if name == "害羞":
        draw.ellipse([20, 64, 42, 78], fill="#e8617a")
        draw.ellipse([78, 64, 100, 78], fill="#e8617a")
    draw.arc([34, 50, 86, 96], 20, 160, fill="#6b4a1e", width=5)
    return png(image)


class ChatMedia:
    def __init__(self, server):
        self._server = server
        self._folder = server.state_folder / UPLOADS

    def url(self, path):
        return f"{self._server.gateway_url}/chat-media/{path}"

    def upload(self, _call, request):
        content = request.content
        if request.header.type != common.FILE_TYPE_IMG:
            raise Refusal(Code.BAD_REQUEST, "only pictures are taken")
        if request.file_scene != common.UPLOAD_FILE_SCENE_ROOM:
            raise Refusal(Code.BAD_REQUEST, "pictures are taken for the room only")
        if len(content) > LARGEST_UPLOAD:
            raise Refusal(Code.BAD_REQUEST, "the picture is larger than 10M")
        md5 = hashlib.md5(content).hexdigest()
        if request.header.size != len(content) or request.header.checksum != md5:
            raise Refusal(Code.BAD_REQUEST, "the size or checksum does not match the content")
        suffix = image_type(content)
        if suffix is None:
            raise Refusal(Code.BAD_REQUEST, "the file is not a picture")
        name = f"{md5}.{suffix}"
        self._folder.mkdir(parents=True, exist_ok=True)
        (self._folder / name).write_bytes(content)
        return UploadFileRsp(file_url=self.url(f"uploads/{name}"))

    async def serve_upload(self, request):
        name = request.match_info["name"]
        path = self._folder / name
        if not UPLOAD_NAME.fullmatch(name) or not path.is_file():
            raise web.HTTPNotFound()
        return web.FileResponse(path)

    async def serve_picture(self, _request):
        return web.Response(body=picture(), content_type="image/png")

    async def serve_emoticon(self, request):
        name = request.match_info["name"]
        if name not in EMOTICONS:
            raise web.HTTPNotFound()
        return web.Response(body=emoticon(name), content_type="image/png")

    def picture_element(self):
        element = common.MsgElement(msg_type=common.MSG_TYPE_IMAGE)
        element.image.image_url = self.url("picture.png")
        element.image.image_desc = "黄昏的山"
        element.image.audit_status = common.AUDIT_STATUS_PASS
        return element

    def video_element(self):
        element = common.MsgElement(msg_type=common.MSG_TYPE_VIDEO)
        video = element.video
        video.video_url = self._server.media_url(VIDEO)
        video.cover_url = self._server.media_url(VIDEO_COVER)
        video.video_desc = "一段小动画"
        video.width, video.height = VIDEO_SIZE
        video.cover_width, video.cover_height = VIDEO_SIZE
        return element

    def emoticon_content(self, name):
        return common.EmoticonMsgContent(
            icon_url=self.url(f"emoticons/{name}.png"), icon_desc=name,
            emoticon_type=common.EMOTICON_TYPE_ICON, width=EMOTICON_SIZE, height=EMOTICON_SIZE,
            input_desc=f"[{name}]")

    def emoticon_elements(self):
        """One emoticon of its own, and a text with the others inline."""
        single = common.MsgElement(msg_type=common.MSG_TYPE_EMOTICON)
        single.icon.CopyFrom(self.emoticon_content("开心"))
        inline = common.MsgElement(msg_type=common.MSG_TYPE_TEXT)
        inline.text.text = "送你两个表情[眨眼][害羞]"
        for name in ("眨眼", "害羞"):
            inline.text.emoticon_map[f"[{name}]"].CopyFrom(self.emoticon_content(name))
        return [single, inline]

    def keyword_reply(self, text):
        elements = []
        if "图片" in text or "照片" in text:
            elements.append(self.picture_element())
        if "视频" in text:
            elements.append(self.video_element())
        if "表情" in text:
            elements.extend(self.emoticon_elements())
        codes = [code for keyword, code in MODERATION.items() if keyword in text]
        return KeywordReply(elements, codes[0] if codes else 0)


def keyword_reply(server, text):
    """What the keywords of the user's `text` add to the character's reply."""
    return server.chat_media.keyword_reply(text)


def install(server):
    media = server.chat_media = ChatMedia(server)
    server.gateway.serve("UploadFile", media.upload)
    server.app.router.add_get("/chat-media/uploads/{name}", media.serve_upload)
    server.app.router.add_get("/chat-media/picture.png", media.serve_picture)
    server.app.router.add_get("/chat-media/emoticons/{name}.png", media.serve_emoticon)
