"""The character's replies on the main socket, streamed as a real reply streams.

A message gets a scripted Chinese answer about what it said, never the text itself: the growing
text under one element id with MSG_EVENT_TXT_GENERATING, then one MSG_EVENT_FINISH with the whole
reply. A cancel stops the reply and is always answered with MSG_EVENT_CANCEL. The pace is natural
by default; `chat_reply_pace` changes it for tests.
"""

import asyncio
import logging

import e_common_pb2 as common
import push_common_pb2 as push
from e_chat_pb2 import SendMessageRsp

from ..protocol import now_ms
from ..sockets import Kind
from .agents import character_of_room
from .chat_history import new_id, record_message
from .chat_media import keyword_reply

log = logging.getLogger(__name__)

# Characters added to the reply with each frame, and the time between frames.
CHARS_PER_STEP = 2
STEP_MS = 90
# The character thinks a little before the first frame.
FIRST_DELAY_MS = 400

# Words in the user's message, and what the character answers to them.
TOPICS = (
    (("你好", "嗨", "哈喽", "早上好", "晚上好", "hello", "hi"),
     "你好呀！见到你真开心。今天过得怎么样？"),
    (("游戏", "上分", "排位", "开黑", "对局", "这把", "这局"),
     "说到游戏我就来劲了！刚才那局打得怎么样？要不要一起复盘一下关键的那几波？"),
    (("输", "连败", "掉分", "坑"),
     "输了也别太往心里去，谁都有手感不好的时候。先喝口水歇一歇，下一把我们稳一点打。"),
    (("赢", "胜利", "吃鸡", "五杀", "超神"),
     "太厉害了！这波赢得漂亮，我都替你高兴。"),
    (("累", "困", "睡", "休息"),
     "听起来你有点累了。早点休息吧，身体最重要，我一直都在。"),
    (("吃", "饿", "饭", "外卖"),
     "说到吃的我也馋了……记得按时吃饭哦，别光顾着打游戏。"),
    (("谢谢", "感谢", "辛苦"),
     "不用客气呀，能帮上你我就很开心了。"),
    (("再见", "拜拜", "下线", "晚安"),
     "好的，那我们下次见！玩得开心，晚安。"),
    (("图片", "照片", "视频", "表情"),
     "好呀，给你看看这个。"),
)
QUESTION_MARKS = ("？", "?", "吗", "呢", "怎么", "为什么", "什么", "哪")
QUESTION_REPLY = "这个问题问得好，我认真想了想：慢慢来，一步一步试试看，有我陪着你。"
PICTURE_REPLY = "收到你发的图片啦！看起来很不错，跟我说说它的故事吧。"
DEFAULT_REPLY = "嗯嗯，我在认真听。再多和我说说吧？"


class Pace:
    def __init__(self):
        self.chars_per_step = CHARS_PER_STEP
        self.step_ms = STEP_MS
        self.first_delay_ms = FIRST_DELAY_MS

    def set(self, chars_per_step=None, step_ms=None, first_delay_ms=None):
        if chars_per_step is not None:
            self.chars_per_step = max(1, int(chars_per_step))
        if step_ms is not None:
            self.step_ms = max(0, int(step_ms))
        if first_delay_ms is not None:
            self.first_delay_ms = max(0, int(first_delay_ms))
        return {"chars_per_step": self.chars_per_step, "step_ms": self.step_ms,
                "first_delay_ms": self.first_delay_ms}


def said_text(message):
    return "".join(element.text.text for element in message.msg_detail.msg_elements
                   if element.msg_type == common.MSG_TYPE_TEXT)


def has_picture(message):
    return any(element.msg_type == common.MSG_TYPE_IMAGE
               for element in message.msg_detail.msg_elements)


def compose_reply(text, picture=False):
    """What the character says to `text`: up to two answers to its topics, or to its form."""
    lowered = text.lower()
    answers = [answer for words, answer in TOPICS if any(word in lowered for word in words)]
    if picture:
        answers.insert(0, PICTURE_REPLY)
    if not answers:
        answers = [QUESTION_REPLY if any(mark in text for mark in QUESTION_MARKS)
                   else DEFAULT_REPLY]
    return "".join(answers[:2])


class Replies:
    def __init__(self, server):
        self._server = server
        self.pace = Pace()

    def _new_id(self):
        return new_id(self._server)

    def _record(self, user_id, message):
        return record_message(self._server, user_id, message)

    def _keyword_reply(self, text):
        extra = keyword_reply(self._server, text)
        return list(extra.elements), extra.ret_code

    # The stream.

    def _running(self, connection):
        return connection.state.setdefault("chat_reply", {})

    async def receive(self, connection, request):
        if request.send_event == common.SEND_EVENT_CANCEL:
            await self._cancel(connection, request)
            return
        message = request.msg_info
        character = character_of_room(connection.user_id, message.chat_room_id)
        for running in list(self._running(connection).values()):
            running.finish_now()
        self._record(connection.user_id, message)
        reply = Reply(self, connection, request, character)
        self._running(connection)[request.req_id] = reply
        reply.task = connection.spawn(reply.run())

    async def _cancel(self, connection, request):
        reply = self._running(connection).pop(request.req_id, None)
        if reply is not None:
            reply.task.cancel()
            reply.keep_partial()
        log.info("cancel of %s: %s", request.req_id, "stopped" if reply else "nothing running")
        await connection.push(push.ETT_CHAT_MESSAGE, SendMessageRsp(
            msg_event=common.MSG_EVENT_CANCEL, req_id=request.req_id,
            msg_info=common.MsgInfo(chat_room_id=request.msg_info.chat_room_id)))


class Reply:
    """One reply of the character, from the first frame to its end."""

    def __init__(self, replies, connection, request, character):
        self._replies = replies
        self._connection = connection
        self._request = request
        said = request.msg_info
        self.text = compose_reply(said_text(said), has_picture(said))
        self.extra, self.ret_code = replies._keyword_reply(said_text(said))
        self.shown = ""
        self.task = None
        self._ended = False
        self._info = common.MsgInfo(chat_room_id=said.chat_room_id, sender_id=character.agent_id,
                                    msg_id=replies._new_id(), msg_time=now_ms(),
                                    chat_mode=common.CHAT_MODE_TXT)
        self._element_id = replies._new_id()
        for element in self.extra:
            element.element_msg_id = element.element_msg_id or replies._new_id()

    def _message(self, text, final):
        info = common.MsgInfo()
        info.CopyFrom(self._info)
        element = info.msg_detail.msg_elements.add(msg_type=common.MSG_TYPE_TEXT,
                                                   element_msg_id=self._element_id)
        element.text.text = text
        if final:
            info.msg_detail.msg_elements.extend(self.extra)
        return info

    async def _push(self, event, info, ret_code=0):
        response = SendMessageRsp(msg_info=info, msg_event=event, req_id=self._request.req_id)
        if ret_code:
            response.ret_status.ret_code = ret_code
            response.ret_status.ret_msg = "内容安全审核未通过"
        await self._connection.push(push.ETT_CHAT_MESSAGE, response)

    async def run(self):
        pace = self._replies.pace
        if has_picture(self._request.msg_info) and self.ret_code != -104:
            await self._push(common.MSG_EVENT_REQ_AUDIT_PASS,
                             common.MsgInfo(chat_room_id=self._info.chat_room_id))
        await asyncio.sleep(pace.first_delay_ms / 1000)
        while len(self.shown) < len(self.text):
            self.shown = self.text[:len(self.shown) + pace.chars_per_step]
            await self._push(common.MSG_EVENT_TXT_GENERATING, self._message(self.shown, False))
            await asyncio.sleep(pace.step_ms / 1000)
        await self._finish()

    async def _finish(self):
        if self._ended:
            return
        self._ended = True
        self._replies._running(self._connection).pop(self._request.req_id, None)
        final = self._message(self.text, True)
        # Kept before the end is told: a restart right after the end still has the reply.
        if self.ret_code != -101:
            self._replies._record(self._connection.user_id, final)
        await self._push(common.MSG_EVENT_FINISH, final, self.ret_code)

    def finish_now(self):
        """A new message arrived without a cancel: this reply ends at once, whole."""
        if self.task is not None:
            self.task.cancel()
        self._connection.spawn(self._finish())

    def keep_partial(self):
        """Stores what the user saw of a cancelled reply."""
        self._ended = True
        if self.shown and self.ret_code != -101:
            self._replies._record(self._connection.user_id, self._message(self.shown, False))


def install(server):
    replies = server.chat_replies = Replies(server)
    server.sockets.serve(Kind.MAIN, "SendMessageFullStream", replies.receive)
    server.control.command("chat_reply_pace", replies.pace.set)
