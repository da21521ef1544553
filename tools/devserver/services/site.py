"""The product site, the rule and survey pages, statistics pings and the generated media."""

from aiohttp import web

from ..html_page import html_page
from .sign_in import INVITATION_CODE

HOME = ("澜屿境", "<p>陪你聊天，也陪你开黑的桌面伙伴。</p>")
GAMES = ("射击竞技", "动作冒险", "策略对战")
PAGES = {
    "/": HOME,
    "/yqcallback": HOME,
    "/rule/202609260001": (
        "服务协议",
        "<p>这是本地服务器的演示页面，不构成任何协议。</p>"
        "<p>角色的回复由脚本生成，会员和金币均为模拟，不会产生费用。</p>"),
    "/rule/202609220001": (
        "隐私政策",
        "<p>这是本地服务器的演示页面。</p>"
        "<p>本地服务器只监听本机。账号、设置和聊天记录保存在它的状态文件夹中，删除该文件夹即可清除。</p>"),
    "/survey/recruit/": (
        "测试招募问卷",
        '<p>你平时玩哪些游戏？</p><form action="done">'
        + "".join(f'<label><input type="checkbox"> {game}</label>' for game in GAMES)
        + "<button>提交</button></form>"),
    "/survey/recruit/done": ("感谢参与", f"<p>你的邀请码是 <b>{INVITATION_CODE}</b>。</p>"),
}


async def show_page(request):
    return html_page(*PAGES[request.path])


async def count_ping(_request):
    return web.Response(status=204)


def install(server):
    for path in PAGES:
        server.app.router.add_get(path, show_page)
    server.app.router.add_get("/stat/{name}", count_ping)
    server.app.router.add_static("/media", server.media_folder)
