"""The games that the client knows: how each is recognised running, started and filmed."""

import copy
import json

import e_common_pb2 as common
from e_proxy_pb2 import GetGameListRsp

# A launcher's registry key names its install folder; the client adds the relative path.
STEAM_KEY = "HKEY_CURRENT_USER\\Software\\Valve\\Steam"
VIDEO = {"target_width": 1280, "target_height": 720, "target_fps": 1,
         "sample_interval_ms": 1000, "begin_ms": 3000, "end_ms": 0}


def steam_launcher():
    return {
        "id": "steam", "display_name": "Steam",
        "icon_path": "games/launcher_steam.png",
        "icon_path_selected": "games/launcher_steam_selected.png",
        "icon_path_hover": "games/launcher_steam_hover.png",
        "registry_path": STEAM_KEY, "registry_value": "SteamPath", "relative_path": "steam.exe",
        "process_name": "steam.exe", "fallback_paths": ["C:\\Program Files (x86)\\Steam"],
        "arguments": [],
    }


# Id, shown name, the game's own name, its processes, its window, its launchers.
GAMES = (
    (1, "锋线誓约", "korvessa", ["KORVESSA-Win64-Shipping.exe"], "KORVESSA",
     "UnrealWindow", [{
         "id": "brask", "display_name": "Brask Client", "icon_path": "games/launcher_brask.png",
         "registry_path": "HKEY_CURRENT_USER\\Software\\Corvane\\korvessa",
         "registry_value": "InstallPath", "relative_path": "live/KORVESSA.exe",
         "process_name": "BraskClientServices.exe",
         "arguments": ["--launch-product=korvessa", "--launch-patchline=live"]}]),
    (3, "CS2", "cs2", ["cs2.exe"], "Counter-Strike 2", "SDL_app", [{
        **steam_launcher(), "arguments": ["-applaunch", "730"]}]),
    (4, "星弧战域", "aster", ["Aster Dominion.exe"], "Aster Dominion", "UnityWndClass",
     [steam_launcher(), {
         "id": "vexora", "display_name": "Vexora", "icon_path": "games/launcher_vexora.png",
         "registry_path": "HKEY_CURRENT_USER\\Software\\Corvane\\Vexora",
         "registry_value": "InstallPath", "relative_path": "Vexora.exe",
         "process_name": "Vexora.exe", "arguments": ["--game", "aster"]}]),
    (5, "影之刃零", "pbz", ["PBZ.exe"], "Phantom Blade Zero", "UnrealWindow", [{
        **steam_launcher(), "arguments": ["-applaunch", "4115450"]}]),
    (6, "原神", "genshin", ["YuanShen.exe", "GenshinImpact.exe"], "原神", "UnityWndClass", [{
        "id": "mihoyo", "display_name": "米哈游启动器",
        "icon_path": "games/launcher_mihoyo.png",
        "registry_path": "HKEY_CURRENT_USER\\Software\\miHoYo\\HYP",
        "registry_value": "InstallPath",
        "relative_path": "launcher.exe", "process_name": "HYP.exe"}]),
)


def operate_data(server, key, name, processes, title, window_class, launchers):
    def url(path):
        return server.media_url(path)

    launchers = copy.deepcopy(launchers)
    for launcher in launchers:
        stem = launcher["icon_path"].removesuffix(".png")
        launcher.setdefault("icon_path_selected", f"{stem}_selected.png")
        launcher.setdefault("icon_path_hover", f"{stem}_hover.png")
        for field in ("icon_path", "icon_path_selected", "icon_path_hover"):
            if field in launcher:
                launcher[field] = url(launcher[field])
    first = launchers[0]
    return json.dumps({
        "name": key, "display_name": name,
        "icon_path": url(f"games/{key}.png"), "icon_path_hover": url(f"games/{key}_hover.png"),
        "permission_icon": url(f"games/{key}_permission.png"),
        "is_anti_cheat": key == "korvessa",
        "process_names": processes, "window_titles": [title], "window_classes": [window_class],
        "launcher_config": {"executable_name": processes[0], "entrance_list": [processes[0]]},
        "login_launcher": {key_: first.get(key_, "") for key_ in
                           ("registry_path", "registry_value", "relative_path", "process_name")}
        | {"arguments": first.get("arguments", [])},
        "launchers": launchers,
        "video": VIDEO,
    }, ensure_ascii=False)


def game_list(server):
    return [common.GameInfo(game_id=game_id, game_name=name,
                            operate_data=operate_data(server, key, name, processes, title,
                                                      window_class, launchers))
            for game_id, name, key, processes, title, window_class, launchers in GAMES]


def install(server):
    def get_game_list(_call, _request):
        return GetGameListRsp(game_datas=game_list(server))

    server.gateway.serve("GetGameList", get_game_list)
