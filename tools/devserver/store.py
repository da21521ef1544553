"""Everything the server remembers, in one JSON file."""

import json
import os

from google.protobuf import json_format


def write_atomically(path, text):
    """Replaces `path` with a file that only this user can read."""
    path.parent.mkdir(parents=True, exist_ok=True)
    partial = path.with_name(path.name + ".partial")
    descriptor = os.open(partial, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    with open(descriptor, "w", encoding="utf-8") as file:
        file.write(text)
    partial.replace(path)


def to_json(message):
    """A protobuf message as a dictionary that the store can hold."""
    return json_format.MessageToDict(message, preserving_proto_field_name=True)


def from_json(data, message_class):
    return json_format.ParseDict(data, message_class())


class Store:
    """Dictionaries that outlive the process. Change one in place, then call `save`."""

    def __init__(self, path):
        self._path = path
        self._data = json.loads(path.read_text(encoding="utf-8")) if path.exists() else {}

    def section(self, name):
        return self._data.setdefault(name, {})

    def of_user(self, name, user_id):
        """One user's share of a section."""
        return self.section(name).setdefault(user_id, {})

    def save(self):
        write_atomically(self._path, json.dumps(self._data, ensure_ascii=False))
