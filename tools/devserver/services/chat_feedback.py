"""The feedback web page, with the user's context that the program has the server encipher.

`GetFendoEncryptData` seals the program's context text; the page opens it again and shows a form
whose reports the control command `feedback_reports` lists.
"""

import html

from aiohttp import web
from cryptography.fernet import Fernet, InvalidToken
from e_proxy_pb2 import GetFendoEncryptDataRsp

from ..html_page import html_page
from ..protocol import Code, Refusal, now_ms

PAGE = "/pc/fendo/submit"
APP_ID = "9tq4mzh2xe"
LARGEST_CONTEXT = 2048
LARGEST_REPORT = 4000
SECTION = "feedback"


class Feedback:
    def __init__(self, server):
        self._server = server
        section = server.store.section(SECTION)
        if "key" not in section:
            section["key"] = Fernet.generate_key().decode()
            server.store.save()
        self._section = section
        self._cipher = Fernet(section["key"].encode())

    def seal(self, call, request):
        if not request.data or len(request.data) > LARGEST_CONTEXT:
            raise Refusal(Code.BAD_REQUEST, "the context is empty or too long")
        context = dict(item.partition("=")[::2] for item in request.data.split("&"))
        if context.get("userid") != call.user_id:
            raise Refusal(Code.BAD_REQUEST, "the context names another user")
        return GetFendoEncryptDataRsp(data=self._cipher.encrypt(request.data.encode()).decode())

    def opened(self, app_id, data):
        """The context of the page's `data`, or a 403 when this server did not seal it."""
        if app_id != APP_ID:
            raise web.HTTPForbidden(text="unknown appid")
        try:
            return self._cipher.decrypt(data.encode()).decode()
        except InvalidToken:
            raise web.HTTPForbidden(text="the data were not sealed here") from None

    async def page(self, request):
        context = self.opened(request.query.get("appid"), request.query.get("data", ""))
        items = "".join(f"<li>{html.escape(item)}</li>" for item in context.split("&"))
        return html_page("问题反馈", (
            f'<p>遇到了什么问题？告诉我们，我们会尽快处理。</p><form method="post">'
            f'<input type="hidden" name="data" value="{html.escape(request.query["data"])}">'
            '<textarea name="report" rows="5" maxlength="4000" required></textarea>'
            f"<p>随反馈附上的信息：</p><ul>{items}</ul><button>提交</button></form>"))

    async def submit(self, request):
        form = await request.post()
        context = self.opened(request.query.get("appid"), str(form.get("data", "")))
        report = str(form.get("report", "")).strip()[:LARGEST_REPORT]
        if not report:
            raise web.HTTPBadRequest(text="the report is empty")
        self._section.setdefault("reports", []).append(
            {"time": now_ms(), "context": context, "report": report})
        self._server.store.save()
        return html_page("感谢反馈", "<p>已收到你的反馈。</p>")

    def reports(self):
        return {"reports": self._section.get("reports", [])}


def install(server):
    feedback = Feedback(server)
    server.gateway.serve("GetFendoEncryptData", feedback.seal)
    server.app.router.add_get(PAGE, feedback.page)
    server.app.router.add_post(PAGE, feedback.submit)
    server.control.command("feedback_reports", feedback.reports)
    server.client_settings["feedback"] = {"site": server.gateway_url, "app_id": APP_ID}
