"""What has arrived, in order, for tests to look at."""

from .protocol import now_ms, to_base64


class Record:
    def __init__(self, control, enabled):
        self._enabled = enabled
        self._entries = []
        control.command("record", self._select)
        control.command("clear_record", self._entries.clear)

    def add(self, name, *, body=b"", headers=None, ext=None, user="", socket=""):
        """Returns the entry, so that the caller can add the user and the result once known."""
        if not self._enabled:
            return {}
        entry = {"name": name, "time_ms": now_ms(), "user": user, "socket": socket,
                 "body": to_base64(body), "ext": dict(ext or {}),
                 "headers": {key.lower(): value for key, value in (headers or {}).items()}}
        self._entries.append(entry)
        return entry

    def _select(self, name=""):
        return {"entries": [entry for entry in self._entries if name in ("", entry["name"])]}
