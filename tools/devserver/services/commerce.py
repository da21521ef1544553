"""The shop and the wallet: goods, balances, orders, records and the commerce socket's heartbeat.

Every request is signed with the shared secret; one whose signature does not check is refused.
Balances change only by orders: coin packs and plans are paid through the cashier (the cashier
page of `cashier.py`, or the `pay_order` command), energy is exchanged for coins at once. Each
cash order carries a secret of its own that the cashier must show to pay it, and it is credited
once. The energy check of a play session is the play service's.
"""

import hashlib
import json
import secrets
import time

import commerce_common_pb2 as cc
import e_common_pb2 as ec
import privilege_common_pb2 as pc
from commerce_proxy_pb2 import (ActionReportRsp, CreateOrderRsp, GetChargeRecordsRsp,
                                GetConsumeRatiosRsp, GetConsumeRecordsRsp, GetGoodsRsp,
                                GetOperatePosDataRsp, GetPrivilegeInfosRsp, HeartBeatRsp)

from ..protocol import Refusal
from ..sockets import Kind

SECRET_ID = "0123456789abcdef0123456789abcdef"
TEMPLATE = "secret_id={secret}&timestamp={timestamp}&nonce={nonce}&user_id={user}"
BAD_SIGN = -4100001  # the commerce service's own: a refusal that does not end the session
NOT_ENOUGH = -4100002
NO_GOODS = -4100003

START_COINS = 500
START_TOKENS = 200
EXCHANGE_RATIO = 1  # energy for one coin
ENERGY_GOODS = "token_exchange"
COIN_PACKS = [(f"coin_{amount}", amount, price) for amount, price in (
    (60, "6"), (120, "12"), (300, "30"), (680, "68"), (980, "98"), (1280, "128"),
    (1980, "198"), (3280, "328"), (6480, "648"))]
PLANS = [  # goods id, enquity type, name, price, months
    ("vip_free", 0, "体验卡", 0.0, 0),
    ("vip_month", pc.ENQUITY_TYPE_BASE, "月卡", 18.0, 1),
    ("vip_quarter", pc.ENQUITY_TYPE_BASE, "季卡", 45.0, 3),
    ("vip_year", pc.ENQUITY_TYPE_BASE, "年卡", 168.0, 12),
]
BANNER_POS = cc.COMMERCE_POSID_VIP_CENTRER_TOP_BANNER


def sign_pairs(name, request):
    """The request's own pairs of the text that is signed, as the client writes them."""
    if name == "GetGoods":
        return f"&scene=1&goods_type={request.goods_type}"
    if name == "GetPrivilegeInfos":
        return "&scene=1"
    if name == "CreateOrder":
        return f"&scene=1&goods_id={request.order_info.goods_id}"
    if name == "GetChargeRecords":
        return (f"&goods_id={request.goods_id}&flow_type=0&page_id=0"
                f"&cursor_id={request.page.cursor_id}")
    if name == "GetConsumeRecords":
        return f"&goods_type=0&scene=0&page_id=0&cursor_id={request.page.cursor_id}"
    if name == "GetConsumeRatios":
        return "&goods_type=0&scenes=" + ",".join(str(scene) for scene in request.scenes)
    if name == "GetOperatePosData":
        return "&pos_ids=" + ",".join(str(pos) for pos in request.pos_ids)
    if name == "CheckConsumeQualify":
        return "&scene=3"
    if name == "ActionReport":
        return (f"&action={request.action}&session_id={request.session_id}"
                f"&agent_id={request.agent_id}")
    info = request.heatbeat_info
    return (f"&heartbeat_type={info.heatbeat_type}&voice_session_id={info.voice_session_id}"
            f"&kelvo_session_id={info.kelvo_session_id}&agent_id={info.agent_id}")


def signature(sign, user_id, pairs):
    text = TEMPLATE.format(secret=sign.secret_id, timestamp=sign.timestamp, nonce=sign.nonce,
                           user=user_id) + pairs
    return hashlib.md5(text.encode("utf-8")).hexdigest()


def check_signature(name, user_id, request):
    sign = request.sign_info
    if sign.secret_id != SECRET_ID or len(sign.nonce) != 32 or not sign.timestamp:
        raise Refusal(BAD_SIGN, "签名校验失败")
    if sign.signature != signature(sign, user_id, sign_pairs(name, request)):
        raise Refusal(BAD_SIGN, "签名校验失败")


class Wallet:
    """One user's balances, membership and records, kept in the store."""

    def __init__(self, server, user_id):
        self._server = server
        self.user_id = user_id
        self.data = server.store.of_user("commerce", user_id)
        self.data.setdefault("coins", START_COINS)
        self.data.setdefault("tokens", START_TOKENS)
        self.data.setdefault("vip_status", pc.OPEN_STATUS_NONE)
        self.data.setdefault("vip_end", 0)
        self.data.setdefault("charges", [])
        self.data.setdefault("consumes", [])
        self.data.setdefault("orders", {})
        self.data.setdefault("next_record", 1)
        for kind in ("charges", "consumes"):
            for record in reversed(self.data[kind]):
                if "id" not in record:
                    record["id"] = self._next_record()

    def _next_record(self):
        number = self.data["next_record"]
        self.data["next_record"] = number + 1
        return number

    def save(self):
        self._server.store.save()

    def note(self, kind, desc, amount, goods_type=0):
        stamp = time.strftime("%Y-%m-%d %H:%M:%S", time.localtime())
        self.data[kind].insert(0, {"id": self._next_record(), "timestamp": stamp, "desc": desc,
                                   "amount": amount, "goods_type": goods_type})


# What each page of the shop says under its title.
SPU_DESCRIPTIONS = {
    pc.GOODS_TYPE_MULTI_MONTH: "会员尊享更多能量",
    pc.GOODS_TYPE_ASSET_TOKEN: "会员尊享更多能量",
    pc.GOODS_TYPE_ASSET_COIN: "星币可兑换能量与形象",
}


def goods_reply(goods_type, media=""):
    """The goods of a type; `media` is the address of the shop's pictures."""
    card = f"{media}/shop/vip_card.png" if media else ""
    desc = SPU_DESCRIPTIONS.get(goods_type, "")
    reply = GetGoodsRsp(spu_info=cc.SpuOperateInfo(goods_type=goods_type, name="商城", desc=desc,
                                                   bg_img_url=card))
    if goods_type == pc.GOODS_TYPE_MULTI_MONTH:
        for goods_id, enquity, name, price, months in PLANS:
            validity = f"{months}个月" if months else "7天"
            view = cc.MonthlyGoodsView(name=name, validity_display=validity,
                                       average_price=f"{price / max(months, 1):.1f}元/月",
                                       badge="推荐" if goods_id == "vip_quarter" else "",
                                       bg_img_url=f"{media}/shop/free_card.png" if media else "")
            view.agreement_info.CopyFrom(cc.MonthlyAgreementInfo(
                desc="开通即同意", agreement_name="会员服务协议",
                agreement_url="https://example.invalid/a"))
            view.sub_benefits.add(category_type=cc.SBCT_GIFT_ITEM,
                                  benefit_name=f"赠送{months * 100}能量")
            view.sub_benefits.add(category_type=cc.SBCT_PTRIVILEGE_ITEM, benefit_name="专属形象")
            reply.goods.add(base=pc.Goods(goods_type=goods_type, goods_id=goods_id, goods_name=name,
                                          price=price, enquity_type=enquity), monthly=view)
    elif goods_type == pc.GOODS_TYPE_ASSET_TOKEN:
        exchange = cc.TokenExchangeInfo(recommend_options=[60, 120, 300], min_exchange_num=10,
                                        exchange_ratio=EXCHANGE_RATIO,
                                        min_exchange_place_hold="最少兑换10星币")
        reply.goods.add(base=pc.Goods(goods_type=goods_type, goods_id=ENERGY_GOODS,
                                      goods_name="能量"),
                        token=cc.TokenGoodsView(validity_display="30天有效", exchange_info=exchange))
    elif goods_type == pc.GOODS_TYPE_ASSET_COIN:
        for goods_id, amount, price in COIN_PACKS:
            reply.goods.add(base=pc.Goods(goods_type=goods_type, goods_id=goods_id, amount=amount,
                                          goods_name=f"{amount}星币"),
                            coin=cc.CoinGoodsView(title=f"{amount}星币", price_display=f"¥{price}",
                                                  badge="热销" if amount == 680 else ""))
    return reply


def privilege_reply(wallet):
    data = wallet.data
    reply = GetPrivilegeInfosRsp()
    card = reply.cards.add()
    card.base.CopyFrom(pc.PrivilegedCard(name="会员", status=data["vip_status"],
                                         enquity_type=pc.ENQUITY_TYPE_BASE,
                                         end_time=data["vip_end"]))
    token = reply.assets.add()
    token.base.CopyFrom(pc.AssetItem(goods_type=pc.GOODS_TYPE_ASSET_TOKEN, name="能量",
                                     balance=data["tokens"]))
    if data["tokens"]:
        token.base.batches.add(balance=data["tokens"], expire_time=int(time.time()) + 30 * 86400)
    token.view.CopyFrom(cc.AssetView(desc="能量用于与角色互动"))
    coin = reply.assets.add()
    coin.base.CopyFrom(pc.AssetItem(goods_type=pc.GOODS_TYPE_ASSET_COIN, name="星币",
                                    balance=data["coins"]))
    coin.view.CopyFrom(cc.AssetView(desc="星币可兑换能量"))
    coin.view.items.add(title="充值星币", content=str(data["coins"]), color="#FFC542")
    return reply


def page_of(records, cursor, size, make):
    """Newest first. The cursor is the id of the last record sent, so that records added while
    the user pages through come neither twice nor in place of others."""
    after = [record for record in records if cursor <= 0 or record["id"] < cursor]
    chosen = after[:size]
    last = len(chosen) == len(after)
    next_cursor = chosen[-1]["id"] if chosen else 0
    page = ec.PageRsp(size=size, next_cursor_id=next_cursor, is_last_page=last,
                      total=len(records))
    return [make(record) for record in chosen], page


def pay_order(server, user, order_id, token=None):
    """The cashier's success: credits the goods once. With a token, only the order's own."""
    wallet = Wallet(server, user)
    order = wallet.data["orders"].get(order_id)
    if order is None or (token is not None and token != order.get("token")):
        raise KeyError(f"no order {order_id}")
    if order["paid"]:
        return {"credited": False}
    order["paid"] = True
    for goods_id, amount, price in COIN_PACKS:
        if goods_id == order["goods_id"]:
            wallet.data["coins"] += amount
            wallet.note("charges", f"购买{amount}星币", f"¥{price}")
    for goods_id, _, name, price, months in PLANS:
        if goods_id == order["goods_id"]:
            wallet.data["vip_status"] = pc.OPEN_STATUS_OPEN
            start = max(wallet.data["vip_end"], int(time.time()))
            days = months * 30 if months else 7
            wallet.data["vip_end"] = start + days * 86400
            wallet.note("charges", f"开通{name}", f"¥{price:g}")
    wallet.save()
    return {"credited": True}


def order_owner(server, order_id):
    """The user who placed a cash order; None for an order nobody placed."""
    return server.store.section("cashier_orders").get(order_id)


def install(server):
    server.client_settings["commerce"] = {"secret_id": SECRET_ID}
    state = {"interval": 10}

    def signed(name, handler):
        def serve(call, request):
            check_signature(name, call.user_id, request)
            return handler(Wallet(server, call.user_id), request)
        server.gateway.serve(name, serve)

    def get_goods(wallet, request):
        return goods_reply(request.goods_type, f"{server.site_url}/media")

    def create_order(wallet, request):
        order = request.order_info
        if order.goods_id == ENERGY_GOODS:
            if order.num <= 0 or order.num > wallet.data["coins"]:
                raise Refusal(NOT_ENOUGH, "星币余额不足")
            wallet.data["coins"] -= order.num
            wallet.data["tokens"] += order.num * EXCHANGE_RATIO
            wallet.note("consumes", "兑换能量", f"-{order.num}", goods_type=pc.GOODS_TYPE_ASSET_COIN)
            wallet.save()
            return CreateOrderRsp(pay_type=pc.PAY_TYPE_COIN)
        if order.goods_type == pc.GOODS_TYPE_SKIN:
            price, hand_over = server.skin_goods(wallet.user_id, order.goods_id)
            if price > wallet.data["coins"]:
                raise Refusal(NOT_ENOUGH, "星币余额不足")
            wallet.data["coins"] -= price
            wallet.note("consumes", "解锁皮肤", f"-{price:g}", goods_type=pc.GOODS_TYPE_SKIN)
            wallet.save()
            hand_over()
            return CreateOrderRsp(pay_type=pc.PAY_TYPE_COIN)
        known = {goods_id for goods_id, *_ in COIN_PACKS} | {plan[0] for plan in PLANS}
        if order.goods_id not in known:
            raise Refusal(NO_GOODS, f"no goods {order.goods_id}")
        order_id = f"o{len(wallet.data['orders']) + 1}-{secrets.token_hex(4)}"
        token = secrets.token_hex(16)
        wallet.data["orders"][order_id] = {"goods_id": order.goods_id, "paid": False,
                                           "token": token}
        server.store.section("cashier_orders")[order_id] = wallet.user_id
        wallet.save()
        reply = CreateOrderRsp(pay_type=pc.PAY_TYPE_CASH)
        reply.data.params.update({"order_id": order_id, "goods_id": order.goods_id,
                                  "pay_token": token})
        return reply

    def charge_records(wallet, request):
        records, page = page_of(wallet.data["charges"], request.page.cursor_id,
                                request.page.size or 10,
                                lambda r: cc.ChargeRecordDetail(timestamp=r["timestamp"],
                                                                desc=r["desc"],
                                                                amount_display=r["amount"]))
        return GetChargeRecordsRsp(records=records, page=page)

    def consume_records(wallet, request):
        records, page = page_of(wallet.data["consumes"], request.page.cursor_id,
                                request.page.size or 10,
                                lambda r: cc.ConsumeRecordDetail(timestamp=r["timestamp"],
                                                                 desc=r["desc"],
                                                                 amount_display=r["amount"],
                                                                 goods_type=r.get("goods_type",
                                                                                  0)))
        return GetConsumeRecordsRsp(records=records, page=page)

    def consume_ratios(wallet, request):
        reply = GetConsumeRatiosRsp()
        rules = ((1, "文字聊天", 1, "条", 1), (2, "语音通话", 1, "分钟", 5), (3, "陪玩", 10, "分钟", 20))
        for scene, name, amount, unit, cost in rules:
            if not request.scenes or scene in request.scenes:
                reply.ratios.add(view=cc.ConsumeRatioView(scene_name=name, scene_amount=amount,
                                                          scene_unit=unit, cosume_num=cost,
                                                          consume_unit="能量"))
        return reply

    def operate_pos(wallet, request):
        reply = GetOperatePosDataRsp()
        if BANNER_POS in request.pos_ids:
            data = reply.pos_datas[BANNER_POS]
            data.pos_id = BANNER_POS
            for index, jump in enumerate(("energy_exchange", "coin_purchase")):
                item = data.data_items.add(ui_type=cc.COMMERCE_UI_TOP_BANNER_PIC,
                                           material_id=f"m{index}", rule_id=f"r{index}",
                                           data=json.dumps({
                                               "pic": f"{server.site_url}/media/shop/"
                                                      f"banner{index}.png",
                                               "jump_url": jump}))
                item.stat_infos[2].stat_urls.append(f"{server.site_url}/stat/expose{index}")
                item.stat_infos[3].stat_urls.append(f"{server.site_url}/stat/click{index}")
        return reply

    signed("GetGoods", get_goods)
    signed("GetPrivilegeInfos", lambda wallet, request: privilege_reply(wallet))
    signed("CreateOrder", create_order)
    signed("GetChargeRecords", charge_records)
    signed("GetConsumeRecords", consume_records)
    signed("GetConsumeRatios", consume_ratios)
    signed("GetOperatePosData", operate_pos)

    def action_report(call, request):
        check_signature("ActionReport", call.user_id, request)
        server.play.note_action(call.user_id, request)
        return ActionReportRsp()

    server.gateway.serve("ActionReport", action_report)

    def heart_beat(connection, request):
        check_signature("HeartBeat", connection.user_id, request)
        return HeartBeatRsp(ret_code=0, interval=state["interval"])

    def set_interval(seconds):
        state["interval"] = seconds

    def wallet_of(user):
        data = Wallet(server, user).data
        return {"coins": data["coins"], "tokens": data["tokens"], "vip_status": data["vip_status"]}

    def set_wallet(user, coins=None, tokens=None, vip_days=None):
        wallet = Wallet(server, user)
        if coins is not None:
            wallet.data["coins"] = coins
        if tokens is not None:
            wallet.data["tokens"] = tokens
        if vip_days is not None:
            wallet.data["vip_status"] = pc.OPEN_STATUS_OPEN
            wallet.data["vip_end"] = int(time.time()) + vip_days * 86400
        wallet.save()

    server.sockets.serve(Kind.COMMERCE, "HeartBeat", heart_beat)
    server.control.command("pay_order", lambda user, order_id: pay_order(server, user, order_id))
    server.control.command("heartbeat_interval", set_interval)
    server.control.command("wallet", wallet_of)
    server.control.command("set_wallet", set_wallet)
