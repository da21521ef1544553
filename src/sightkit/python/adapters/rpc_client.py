"""The remote back-end's road to its recognisers when the host attaches no transport of its own.

A request is posted as it is to the HTTP(S) address configured for its kind, and the answer's body
is the reply. A failure is answered as {"__error__": reason}.
"""

import importlib
import json

_DEFAULT_TIMEOUT_MS = 3000

# Retrieval requests carry no targets, so they use those of their game's latest frame.
_targets_by_game = {}


def remember_targets(request):
    if request.get("_side") == "server":
        _targets_by_game[request.get("game_id")] = request["passthrough_data"]


def prewarm(version_key, folder):
    """Imports the HTTP client, which is slow enough to delay the first frame."""
    importlib.import_module("urllib.request")


def _post(target_key, text):
    import http.client
    import urllib.request

    request = json.loads(text)
    targets = request.get("passthrough_data") or _targets_by_game.get(request.get("game_id"), {})
    address = targets.get(target_key, "")
    if not address.startswith(("http://", "https://")):
        return json.dumps({"__error__": f"{target_key} is not an HTTP address"})
    try:
        timeout = int(targets.get("__timeout_ms__", _DEFAULT_TIMEOUT_MS)) / 1000
        post = urllib.request.Request(address, text.encode(), {"Content-Type": "application/json"})
        with urllib.request.urlopen(post, timeout=timeout) as answer:
            return answer.read().decode()
    except (OSError, ValueError, http.client.HTTPException) as error:
        return json.dumps({"__error__": str(error)})


def infer_detect(text):
    return _post("__detect_target__", text)


def infer_ocr(text):
    return _post("__ocr_target__", text)


def infer_vecsvc(text):
    return _post("__vecsvc_target__", text)
