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


# Id, shown name, the game's own name, its process, its window, its launchers.
GAMES = (
    (1, "英雄联盟", "lol", ["League of Legends.exe"], "League of Legends (TM) Client",
     "RiotWindowClass", [{
         "id": "wegame", "display_name": "WeGame", "icon_path": "games/launcher_wegame.png",
         "registry_path": "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tencent\\WeGame",
         "registry_value": "InstallPath", "relative_path": "wegame.exe",
         "process_name": "wegame.exe", "arguments": ["--start-game", "26"]}]),
    (3, "无畏契约", "valorant", ["VALORANT-Win64-Shipping.exe"], "VALORANT",
     "UnrealWindow", [{
         "id": "riot", "display_name": "Riot Client", "icon_path": "games/launcher_riot.png",
         "registry_path": "HKEY_CURRENT_USER\\Software\\Riot Games\\Riot Client",
         "registry_value": "InstallLocation", "relative_path": "RiotClientServices.exe",
         "process_name": "RiotClientServices.exe",
         "arguments": ["--launch-product=valorant", "--launch-patchline=live"]}]),
    (4, "永劫无间", "naraka", ["NarakaBladepoint.exe"], "Naraka", "UnityWndClass",
     [steam_launcher(), {
         "id": "netease", "display_name": "网易启动器",
         "icon_path": "games/launcher_netease.png",
         "registry_path": "HKEY_CURRENT_USER\\Software\\Netease\\Naraka",
         "registry_value": "InstallPath", "relative_path": "NarakaLauncher.exe",
         "process_name": "NarakaLauncher.exe"}]),
    (5, "反恐精英2", "cs2", ["cs2.exe"], "Counter-Strike 2", "SDL_app", [steam_launcher()]),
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
        for field in ("icon_path", "icon_path_selected", "icon_path_hover"):
            if field in launcher:
                launcher[field] = url(launcher[field])
    first = launchers[0]
    return json.dumps({
        "name": key, "display_name": name,
        "icon_path": url(f"games/{key}.png"), "icon_path_hover": url(f"games/{key}_hover.png"),
        "permission_icon": url(f"games/{key}_permission.png"),
        "is_anti_cheat": key in ("valorant", "lol"),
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
