"""The pay service's cashier: the script that the program's pay page loads, the payment it makes,
and the commerce pushes that follow.

The cashier answers as the `cashier_mode` command says: "succeed" pays the order and reports
success, "fail" reports an error, "close" closes the page (the user's cancel), "wait" shows its
buttons and lets the user choose, and "mute" never answers. A paid order pushes the commerce
update (push 5) to its user; `energy_reminder` pushes the reminder that the energy has run out.
"""

import json

import push_common_pb2 as push
from aiohttp import web

from . import commerce

CASHIER_PATH = "/kasso/tessalo_v2/jsapi/cashier.js"
PAY_PATH = "/kasso/pay"
REPORT_PATH = "/report/log_data"
MODES = ("succeed", "fail", "close", "wait", "mute")
FAIL_CODE = "2001"
FAIL_TEXT = "支付失败"
CASHIER_SIZE = (480, 420)

CASHIER_SCRIPT = r"""
(function () {
    var mode = %(mode)s, delay = %(delay)d, payUrl = %(pay)s, size = %(size)s;
    function pay(params, done, failed) {
        var request = new XMLHttpRequest();
        request.open("POST", payUrl, true);
        request.setRequestHeader("Content-Type", "text/plain");
        request.onload = function () {
            if (request.status === 200) done(); else failed(request.status);
        };
        request.onerror = function () { failed(0); };
        request.send(JSON.stringify({order_id: params.order_id || "",
                                     pay_token: params.pay_token || ""}));
    }
    function element(tag, id, text, css) {
        var made = document.createElement(tag);
        if (id) made.id = id;
        if (text) made.textContent = text;
        if (css) made.style.cssText = css;
        return made;
    }
    function render(node, params, methods) {
        var page = element("div", "kasso-cashier", "",
            "font-family:sans-serif;padding:28px;color:#333;background:#fff7ec;height:100%%;" +
            "box-sizing:border-box");
        page.appendChild(element("h2", "", "收银台", "margin:0 0 18px;color:#6b4912"));
        page.appendChild(element("div", "kasso-goods", "商品：" + (params.goods_id || ""),
                                 "margin:8px 0"));
        page.appendChild(element("div", "kasso-order", "订单：" + (params.order_id || ""),
                                 "margin:8px 0;color:#888"));
        var row = element("div", "", "", "margin-top:36px;display:flex;gap:16px");
        var payButton = element("button", "kasso-pay", "确认支付",
            "flex:1;height:44px;border:0;border-radius:22px;background:#f0a030;color:#fff");
        var cancel = element("button", "kasso-cancel", "取消",
            "flex:1;height:44px;border:1px solid #caa;border-radius:22px;background:#fff");
        payButton.onclick = function () {
            pay(params, methods.onSuccess, function (status) { methods.onError({code: status,
                                                                              msg: "支付失败"}); });
        };
        cancel.onclick = function () { methods.onClose(); };
        row.appendChild(payButton);
        row.appendChild(cancel);
        page.appendChild(row);
        node.innerHTML = "";
        node.style.margin = "0";
        node.style.background = "#fff7ec";
        document.documentElement.style.height = node.style.height = "100%%";
        node.appendChild(page);
    }
    window.kasso = window.kasso || {};
    window.kasso.__for_tessalosdk_api = {
        init: function () {},
        back: function () {},
        close: function () {},
        buyGame: function (opt, params) { this.buyGoods(opt, params); },
        service: function () {},
        recharge: function (opt, params) { this.buyGoods(opt, params); },
        buyGoods: function (opt, params) {
            var methods = opt.methods || {};
            if (mode === "mute") return;
            render(opt.targetNode || document.body, params, methods);
            methods.onResize({w: size[0], h: size[1]});
            if (mode === "wait") return;
            setTimeout(function () {
                if (mode === "succeed")
                    pay(params, methods.onSuccess, function (status) {
                        methods.onError({code: status, msg: "支付失败"});
                    });
                else if (mode === "fail")
                    methods.onError({code: %(fail_code)s, msg: %(fail_text)s});
                else
                    methods.onClose();
            }, delay);
        }
    };
})();
"""


def install(server):
    state = {"mode": "succeed", "delay_ms": 300}
    server.client_settings["pay"] = {
        "cashier_hosts": server.site_url,
        "report_host": server.site_url.split("//", 1)[1],
    }
    cors = {"Access-Control-Allow-Origin": "*"}

    async def cashier_script(_request):
        text = CASHIER_SCRIPT % {
            "mode": json.dumps(state["mode"]), "delay": state["delay_ms"],
            "pay": json.dumps(server.site_url + PAY_PATH), "size": json.dumps(CASHIER_SIZE),
            "fail_code": json.dumps(FAIL_CODE),
            "fail_text": json.dumps(FAIL_TEXT, ensure_ascii=False),
        }
        return web.Response(text=text, content_type="application/javascript", headers=cors)

    async def pay(request):
        try:
            body = json.loads(await request.text())
            order_id, token = str(body["order_id"]), str(body["pay_token"])
        except (ValueError, KeyError, TypeError):
            return web.Response(status=400, headers=cors)
        user = commerce.order_owner(server, order_id)
        if user is None:
            return web.Response(status=404, headers=cors)
        try:
            result = commerce.pay_order(server, user, order_id, token)
        except KeyError:
            return web.Response(status=404, headers=cors)
        if result["credited"]:
            await server.sockets.push(user, push.ETT_COMMERCE_INFO_UPDATE)
        return web.json_response(result, headers=cors)

    async def report(_request):
        return web.Response(text="ok", headers=cors)

    def set_mode(mode, delay_ms=None):
        if mode not in MODES:
            raise ValueError(f"no cashier mode {mode}")
        state["mode"] = mode
        if delay_ms is not None:
            state["delay_ms"] = int(delay_ms)

    async def commerce_update(user):
        await server.sockets.push(user, push.ETT_COMMERCE_INFO_UPDATE)

    async def energy_reminder(user, content="", icon_url="", consume_scene=1):
        tip = push.ConsumeQualifyContent(qualified=False, content=content, icon_url=icon_url,
                                         consume_scene=consume_scene)
        await server.sockets.push(user, push.ETT_SYSTEM_MSG_REMIND, push.SystemRemindMsg(
            msg_type=push.SMT_CONSUME_NO_ENERGY, consume_qualify=tip))

    server.app.router.add_get(CASHIER_PATH, cashier_script)
    server.app.router.add_post(PAY_PATH, pay)
    server.app.router.add_post(REPORT_PATH, report)
    server.control.command("cashier_mode", set_mode)
    server.control.command("commerce_update", commerce_update)
    server.control.command("energy_reminder", energy_reminder)
