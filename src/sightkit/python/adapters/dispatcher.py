"""The entries for calls that name no loaded version.

The library sends its general questions here and, in debug mode, the stages of a request without a
version. Those go to the game's newest version or, without one, only report the detections.
"""

from adapters import _version_loader, table_adapter

ADAPTER_VERSION = "1.0.0"

_DETECTIONS_ONLY = table_adapter.TableAdapter({})


def _adapter_for(game_id):
    newest_first = reversed(_version_loader.loaded_versions())
    return next((each.adapter for each in newest_first if each.game_id == game_id),
                _DETECTIONS_ONLY)


def _stage(name):
    return _version_loader.json_entry(
        lambda arguments: getattr(_adapter_for(arguments.get("game_id")), name)(arguments))


def _describe(versions):
    return [{"game_id": version.game_id, "version": version.number} for version in versions]


@_version_loader.json_entry
def get_adapter_version(_):
    games = _describe(_version_loader.loaded_versions())
    return {"adapter_version": ADAPTER_VERSION, "games": games}


@_version_loader.json_entry
def reload_games(_):
    """Reads the versions that came from folders again; those from bundles cannot change."""
    versions = [version for version in _version_loader.loaded_versions() if version.folder]
    for version in versions:
        version.reload()
    return {"ok": True, "reloaded": _describe(versions)}


route = _stage("route")
plan_crops = _stage("plan_crops")
decide_recog_tasks = _stage("decide_recog_tasks")
assemble = _stage("assemble")
build_output = _stage("build_output")
