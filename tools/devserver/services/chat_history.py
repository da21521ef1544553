"""Each user's conversation with each character: stored, paged, rated and deleted.

The reply module records what is said through `record_message`, so that a restart shows it.
"""

import json
import re

import e_common_pb2 as common
from e_proxy_pb2 import (DeleteMessagesRsp, GetChatHistoryRsp, GetMsgListRsp,
                         MessageFeedBackRsp)

from ..protocol import Code, Refusal, now_ms
from ..store import from_json, to_json, write_atomically
from .agents import character_of_room, find_character, room_id

PAGE_SIZE = 100
FOLDER = "chat_history"
# A user id becomes a folder name; the accounts only issue ids like these.
SAFE_USER_ID = re.compile(r"[A-Za-z0-9_-]{1,64}")
FIRST_ID = 10_000_000
SEED_STEP_MS = 60 * 1000


class Conversation:
    """The messages of one room, oldest first, each later than the one before."""

    def __init__(self, path):
        self._path = path
        data = json.loads(path.read_text(encoding="utf-8")) if path.exists() else []
        self.messages = [from_json(each, common.MsgInfo) for each in data]

    def save(self):
        write_atomically(self._path,
                         json.dumps([to_json(each) for each in self.messages], ensure_ascii=False))

    def append(self, message):
        """Keeps the order strict, which paging by time relies on."""
        last = self.messages[-1].msg_time if self.messages else 0
        message.msg_time = max(message.msg_time or now_ms(), last + 1)
        self.messages.append(message)

    def page(self, max_time, limit):
        """The newest `limit` messages before `max_time` (0: the newest), and the next cursor.

        The cursor is 0 when the page reaches the first message: there is nothing older.
        """
        older = [each for each in self.messages if not max_time or each.msg_time < max_time]
        page = older[-limit:]
        more = len(older) > len(page)
        return page, page[0].msg_time if page and more else 0

    def elements(self):
        for message in self.messages:
            for element in message.msg_detail.msg_elements:
                yield message, element


class ChatHistory:
    def __init__(self, server):
        self._server = server
        self._open = {}

    def conversation(self, user_id, chat_room_id):
        """Refuses a room that is not the user's."""
        character = character_of_room(user_id, chat_room_id)
        if not SAFE_USER_ID.fullmatch(user_id):
            raise Refusal(Code.BAD_REQUEST, "no such user")
        key = (user_id, character.key)
        if key not in self._open:
            path = self._server.state_folder / FOLDER / user_id / f"{character.key}.json"
            self._open[key] = Conversation(path)
        return self._open[key]

    def new_id(self, save=True):
        """Ids of messages and elements, unique across restarts once saved."""
        section = self._server.store.section(FOLDER)
        section["next_id"] = section.get("next_id", FIRST_ID) + 1
        if save:
            self._server.store.save()
        return section["next_id"]

    def record(self, user_id, message, save=True):
        """Stores a copy of `message`, giving it the ids it lacks; answers the copy.

        Without `save` the copy waits in memory for the caller's one write of the conversation
        and of the ids."""
        stored = common.MsgInfo()
        stored.CopyFrom(message)
        stored.sender_id = stored.sender_id or user_id
        stored.msg_id = stored.msg_id or self.new_id(save)
        for element in stored.msg_detail.msg_elements:
            element.element_msg_id = element.element_msg_id or self.new_id(save)
        conversation = self.conversation(user_id, stored.chat_room_id)
        conversation.append(stored)
        if save:
            conversation.save()
        return stored

    def seed(self, user, agent_id, count, first_ms=0, step_ms=SEED_STEP_MS):
        """Adds `count` messages in turns, oldest first, `step_ms` apart, ending now by default."""
        character = find_character(agent_id)
        chat_room_id = room_id(user, character)
        first_ms = first_ms or now_ms() - count * step_ms
        ids = []
        for number in range(count):
            from_user = number % 2 == 0
            message = common.MsgInfo(chat_room_id=chat_room_id,
                                     sender_id=user if from_user else character.agent_id,
                                     msg_time=first_ms + number * step_ms)
            element = message.msg_detail.msg_elements.add(msg_type=common.MSG_TYPE_TEXT)
            element.text.text = f"第 {number + 1} 条：" + ("我说的话" if from_user else "角色的回答")
            stored = self.record(user, message, save=False)
            ids.append(stored.msg_detail.msg_elements[0].element_msg_id)
        # One write for the whole history: a write for each message rewrote the growing file
        # thousands of times.
        self._server.store.save()
        self.conversation(user, chat_room_id).save()
        return {"chat_room_id": chat_room_id, "element_ids": ids}

    def page(self, call, request):
        conversation = self.conversation(call.user_id, request.chat_room_id)
        limit = min(request.limit_cnt or PAGE_SIZE, PAGE_SIZE)
        page, cursor = conversation.page(request.max_time, limit)
        page = [each for each in page if each.msg_time >= request.min_time]
        return GetChatHistoryRsp(msg_infos=page, next_max_time=cursor,
                                 total=len(conversation.messages))

    def messages_of_elements(self, call, request):
        wanted = set(request.element_msg_id)
        conversation = self.conversation(call.user_id, request.room_id)
        found = [message for message in conversation.messages
                 if any(each.element_msg_id in wanted for each in message.msg_detail.msg_elements)]
        return GetMsgListRsp(msg_infos=found)

    def delete(self, call, request):
        conversation = self.conversation(call.user_id, request.chat_room_id)
        if character_of_room(call.user_id, request.chat_room_id).agent_id != request.agent_id:
            raise Refusal(Code.BAD_REQUEST, "the room is another character's")
        wanted = set(request.element_msg_ids)
        if not wanted:
            raise Refusal(Code.BAD_REQUEST, "no element ids")
        known = {element.element_msg_id for _, element in conversation.elements()}
        if not wanted <= known:
            raise Refusal(Code.NOT_FOUND, f"no such messages: {sorted(wanted - known)}")
        for message in conversation.messages:
            kept = [each for each in message.msg_detail.msg_elements
                    if each.element_msg_id not in wanted]
            del message.msg_detail.msg_elements[:]
            message.msg_detail.msg_elements.extend(kept)
        conversation.messages = [each for each in conversation.messages
                                 if each.msg_detail.msg_elements]
        conversation.save()
        return DeleteMessagesRsp()

    def rate(self, call, request):
        chat_room_id = request.chat_room_info.chat_room_id
        conversation = self.conversation(call.user_id, chat_room_id)
        agent_id = character_of_room(call.user_id, chat_room_id).agent_id
        if request.agent_id != agent_id or not request.msg_element_feed_back:
            raise Refusal(Code.BAD_REQUEST, "feedback names another character or nothing")
        elements = {element.element_msg_id: (message, element)
                    for message, element in conversation.elements()
                    if message.msg_id == request.msg_id}
        for feedback in request.msg_element_feed_back:
            message, element = elements.get(feedback.msg_element_id, (None, None))
            if element is None:
                raise Refusal(Code.NOT_FOUND, "no such message")
            if message.sender_id != agent_id:
                raise Refusal(Code.BAD_REQUEST, "only the character's replies are rated")
            if feedback.type == common.FT_CONTENT:
                element.feedback.feedback_content = feedback.feedback.feedback_content
            else:
                element.feedback.rating = feedback.feedback.rating if feedback.selected else 0
        conversation.save()
        return MessageFeedBackRsp()


def record_message(server, user_id, message):
    """Stores a message of the user's room, said by the user or the character, for history.

    Ids left at 0 are given; the stored copy is answered, so that a stream can carry its ids.
    """
    return server.chat_history.record(user_id, message)


def new_id(server):
    """An id for a message or an element that `record_message` will keep."""
    return server.chat_history.new_id()


def install(server):
    history = server.chat_history = ChatHistory(server)
    server.gateway.serve("GetChatHistory", history.page)
    server.gateway.serve("GetMsgList", history.messages_of_elements)
    server.gateway.serve("DeleteMessages", history.delete)
    server.gateway.serve("MessageFeedBack", history.rate)
    server.control.command("seed_history", history.seed)
