"""Speech in and speech out: voice calls on the voice socket, push-to-talk recognition, spoken
replies as streamed PCM, and the same speech as WAV files at the `tts_url` of their text.

The server understands no words. It hears whether a frame holds sound, and answers each stretch
of speech that ends in a pause with a scripted transcript and a scripted spoken reply.
"""

import array
import asyncio
import hashlib
import itertools
import logging
import math
import time
import wave

import e_common_pb2 as common
from aiohttp import web
from e_chat_pb2 import SendMessageRsp
from e_proxy_pb2 import SentenceRecognitionRsp
from push_common_pb2 import ETT_CHAT_MESSAGE

from ..protocol import Code, Refusal, now_ms
from ..sockets import Kind

log = logging.getLogger(__name__)

SPEECH_RATE = 16000
SPEECH_BIT_DEPTH = 16
# A frame whose RMS passes this (of full scale) holds sound; 0.01 is about -40 dBFS.
SOUND_RMS = 0.01
# This much silence after sound ends a stretch of speech.
PAUSE_MS = 600
# Spoken reply chunks: their length, and how long the server waits between them.
CHUNK_MS = 200
CHUNK_GAP_S = 0.1

TRANSCRIPTS = ("喂，听得到吗？", "我刚才说的你听见了吗？", "那我们接着聊吧。")
CALL_REPLIES = ("听到啦，你的声音很清楚。", "嗯嗯，我在听，你继续说。", "好呀，我们接着聊。")
RECOGNISED_TEXT = "今天打什么游戏好呢"

_element_ids = itertools.count(int(time.time()) * 1000)


def rms(pcm):
    """RMS of 16-bit little-endian samples, as a fraction of full scale."""
    samples = array.array("h")
    samples.frombytes(pcm[: len(pcm) // 2 * 2])
    if not samples:
        return 0.0
    return math.sqrt(sum(s * s for s in samples) / len(samples)) / 32768


def is_speech_format(parameter):
    return (parameter.format == common.AudioParam.AUDIO_FORMAT_PCM
            and parameter.sample_rate == SPEECH_RATE and parameter.bit_depth == SPEECH_BIT_DEPTH
            and parameter.channels == 1)


class Speaker:
    """espeak-ng's Mandarin, spoken once for each text and kept as WAV in the state folder."""

    def __init__(self, folder):
        self._folder = folder
        self._lock = asyncio.Lock()

    def name_of(self, text):
        return hashlib.sha256(text.encode()).hexdigest()[:24] + ".wav"

    def path_of(self, name):
        return self._folder / name

    async def wav(self, text):
        path = self.path_of(self.name_of(text))
        async with self._lock:
            if not path.exists():
                self._folder.mkdir(parents=True, exist_ok=True)
                process = await asyncio.create_subprocess_exec(
                    "espeak-ng", "-v", "cmn", "-w", str(path), text,
                    stdout=asyncio.subprocess.DEVNULL, stderr=asyncio.subprocess.PIPE)
                _, errors = await process.communicate()
                if process.returncode != 0:
                    path.unlink(missing_ok=True)
                    raise RuntimeError(f"espeak-ng failed: {errors.decode(errors='replace')}")
        return path

    async def pcm(self, text):
        """The samples, the rate and the channel count."""
        with wave.open(str(await self.wav(text)), "rb") as file:
            return file.readframes(file.getnframes()), file.getframerate(), file.getnchannels()


class Hearing:
    """What one voice socket has heard: a stretch of speech, and when it went quiet."""

    def __init__(self):
        self.heard_sound = False
        self.silent_ms = 0
        self.stretches = 0

    def hear(self, pcm):
        """True when this frame ends a stretch of speech."""
        if rms(pcm) >= SOUND_RMS:
            self.heard_sound = True
            self.silent_ms = 0
            return False
        self.silent_ms += len(pcm) * 1000 // (SPEECH_RATE * 2)
        if self.heard_sound and self.silent_ms >= PAUSE_MS:
            self.heard_sound = False
            self.stretches += 1
            return True
        return False


def stream_rsp(request, event, streaming=None, elements=()):
    """A response of the stream: the element streaming now, and the reply's elements so far."""
    info = common.MsgInfo(chat_room_id=request.msg_info.chat_room_id, msg_time=now_ms(),
                          chat_mode=request.chat_mode)
    if streaming is not None:
        info.msg_id = streaming.element_msg_id
        info.msg_detail.stream_msg_element.CopyFrom(streaming)
    for element in elements:
        info.msg_id = element.element_msg_id
        info.msg_detail.msg_elements.append(element)
    return SendMessageRsp(msg_info=info, msg_event=event, req_id=request.req_id)


async def speak_reply(server, speaker, connection, request, transcript, reply):
    """Announces what was heard, then streams the reply's text and speech under one element id."""
    await connection.push(ETT_CHAT_MESSAGE, stream_rsp(
        request, common.MSG_EVENT_TXT_GENERATING, streaming=common.MsgElement(
            msg_type=common.MSG_TYPE_AUDIO_STREAM_TEXT, element_msg_id=next(_element_ids),
            text=common.TextMsgContent(text=transcript))))

    element_id = next(_element_ids)
    pcm, rate, channels = await speaker.pcm(reply)
    parameter = common.AudioParam(format=common.AudioParam.AUDIO_FORMAT_PCM, sample_rate=rate,
                                  bit_depth=SPEECH_BIT_DEPTH, channels=channels, speaking_rate=1.0,
                                  pitch=1.0, volume=1.0)
    text = common.MsgElement(msg_type=common.MSG_TYPE_TEXT, element_msg_id=element_id,
                             text=common.TextMsgContent(text=reply))
    text.text.voice.tts_url = server.gateway_url + "/tts/" + speaker.name_of(reply)
    text.text.voice.tts_param.CopyFrom(parameter)
    await connection.push(ETT_CHAT_MESSAGE,
                          stream_rsp(request, common.MSG_EVENT_TXT_GENERATING, elements=[text]))

    chunk_bytes = rate * channels * 2 * CHUNK_MS // 1000
    chunks = [pcm[start:start + chunk_bytes] for start in range(0, len(pcm), chunk_bytes)]
    for index, chunk in enumerate(chunks):
        last = index == len(chunks) - 1
        audio = common.MsgElement(msg_type=common.MSG_TYPE_AUDIO_STREAM, element_msg_id=element_id,
                                  audio=common.AudioStreamContent(audio_content=chunk,
                                                                  audio_param=parameter,
                                                                  text=reply if index == 0 else ""))
        event = common.MSG_EVENT_REPLY_FINISH if last else common.MSG_EVENT_VOICE_GENERATING
        await connection.push(ETT_CHAT_MESSAGE, stream_rsp(request, event, streaming=audio))
        if not last:
            await asyncio.sleep(CHUNK_GAP_S)
    await connection.push(ETT_CHAT_MESSAGE,
                          stream_rsp(request, common.MSG_EVENT_FINISH, elements=[text]))


def install(server):
    speaker = Speaker(server.state_folder / "tts")

    def hear_call_frame(connection, request):
        elements = request.msg_info.msg_detail.msg_elements
        if (len(elements) != 1 or elements[0].msg_type != common.MSG_TYPE_AUDIO_STREAM
                or not is_speech_format(elements[0].audio.audio_param)):
            raise Refusal(Code.BAD_REQUEST, "a call frame is one element of 16 kHz mono PCM")
        if not request.voice_session_id:
            raise Refusal(Code.BAD_REQUEST, "a call frame names its voice session")
        hearing = connection.state.setdefault("voice", Hearing())
        if hearing.hear(elements[0].audio.audio_content):
            turn = hearing.stretches - 1
            connection.spawn(speak_reply(server, speaker, connection, request,
                                         TRANSCRIPTS[turn % len(TRANSCRIPTS)],
                                         CALL_REPLIES[turn % len(CALL_REPLIES)]))

    def recognise(call, request):
        if not is_speech_format(request.audio_param):
            raise Refusal(Code.BAD_REQUEST, "recognition takes 16 kHz mono 16-bit PCM")
        heard = rms(request.audio_content) >= SOUND_RMS
        return SentenceRecognitionRsp(text=RECOGNISED_TEXT if heard else "")

    async def tts_file(request):
        name = request.match_info["name"]
        path = speaker.path_of(name)
        if len(name) != len(speaker.name_of("")) or not name.endswith(".wav") or not path.exists():
            raise web.HTTPNotFound()
        return web.FileResponse(path, headers={"Content-Type": "audio/wav"})

    async def say(text):
        path = await speaker.wav(text)
        return {"url": server.gateway_url + "/tts/" + path.name, "bytes": path.stat().st_size}

    server.sockets.serve(Kind.VOICE, "SendMessageFullStream", hear_call_frame)
    server.gateway.serve("SentenceRecognition", recognise)
    server.app.router.add_get("/tts/{name}", tts_file)
    server.control.command("say", say)
