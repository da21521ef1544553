// The pay page's script: a loader for the pay service's cashier and the glue that speaks with the
// program over the web view's messages. The program fills in the pay service's hosts.
(function () {
    "use strict";

    var CASHIER_HOSTS = "%KASSO_CASHIER_HOSTS%";
    var REPORT_HOST = "%KASSO_REPORT_HOST%";
    var CASHIER_PATH = "/kasso/tessalo_v2/jsapi/cashier.js";
    var REPORT_PATH = "/report/log_data";
    var API_VERSION = "tessalov2_api_1.0.2";
    var STACK_LIMIT = 500;

    function post(object) {
        if (window.chrome && window.chrome.webview)
            window.chrome.webview.postMessage(JSON.stringify(object));
    }

    function debug(level, text) {
        post({type: "jsDebug", level: level, message: String(text)});
    }

    function stackOf(error) {
        return error && error.stack ? " stack=" + String(error.stack).substring(0, STACK_LIMIT) : "";
    }

    // The cashier loader, the page's API object.
    var webpayAPI = (function () {
        var api = null;
        var loading = false;
        var queue = [];
        var ui = null;
        var delayed = false;
        var slowTimer = null;
        var failTimer = null;
        var loadedUrl = "";

        function known() {
            if (!api && window.kasso && window.kasso.__for_tessalosdk_api)
                api = window.kasso.__for_tessalosdk_api;
            return api;
        }

        function encode(text) {
            return encodeURIComponent(String(text));
        }

        function report(name, extra) {
            setTimeout(function () {
                try {
                    var now = Date.now();
                    var fields = {};
                    var key;
                    for (key in extra)
                        fields[key] = extra[key];
                    fields[6] = now;
                    fields[7] = 0;
                    fields[13] = 0;
                    fields[21] = name;
                    fields[31] = API_VERSION;
                    fields[36] = encode(location.href);
                    fields[38] = now;
                    fields[50] = encode(navigator.userAgent);
                    var keys = Object.keys(fields).sort(function (a, b) { return a - b; });
                    var record = keys.map(function (k) { return k + "=" + encode(fields[k]); })
                        .join("|");
                    if (!REPORT_HOST)
                        return;
                    var body = "num=1&record0=" + encode(record) + "&rr=" + Math.random();
                    var request = new XMLHttpRequest();
                    request.open("POST", location.protocol + "//" + REPORT_HOST + REPORT_PATH, true);
                    request.timeout = 10000;
                    request.setRequestHeader("Content-Type", "application/x-www-form-urlencoded");
                    request.send(body);
                } catch (ignored) {
                    // A report is never worth a failure of the payment.
                }
            }, 0);
        }

        function style() {
            var css = document.createElement("style");
            css.textContent = [
                ".webpay-api-mask{position:fixed;left:0;top:0;right:0;bottom:0;z-index:4000;" +
                    "background:#000;opacity:0.5;display:none;}",
                ".webpay-api-layer{position:fixed;left:0;top:0;right:0;bottom:0;z-index:4005;" +
                    "display:none;align-items:center;justify-content:center;flex-direction:column;}",
                ".webpay-api-dots{display:flex;}",
                ".webpay-api-dot{width:16px;height:16px;border-radius:50%;background:#efefef;" +
                    "margin:0 18px;animation:webpay-fade 1.5s linear infinite;}",
                ".webpay-api-dot+.webpay-api-dot{animation-delay:0.5s;}",
                "@keyframes webpay-fade{0%{opacity:0.8}50%{opacity:0.1}100%{opacity:0.8}}",
                "#webpay-loading-text{color:#efefef;margin-top:10px;text-align:center;}",
                ".webpay-api-error-box{background:#fff;color:#000;text-align:center;" +
                    "padding:24px 24px 76px;position:relative;}",
                "#webpay-error-button{width:80px;line-height:24px;border-radius:3px;" +
                    "background:#3a7fd2;color:#fff;position:absolute;left:50%;margin-left:-40px;" +
                    "bottom:22px;cursor:pointer;}"
            ].join("\n");
            document.head.appendChild(css);
        }

        function layer(className, id) {
            var element = document.createElement("div");
            element.className = className;
            if (id)
                element.id = id;
            return element;
        }

        function makeUi(container) {
            if (ui)
                return ui;
            style();
            var mask = layer("webpay-api-mask", "webpay-api-mask");
            var loadingLayer = layer("webpay-api-layer", "webpay-api-loading");
            var dots = layer("webpay-api-dots");
            for (var i = 0; i < 3; ++i)
                dots.appendChild(layer("webpay-api-dot"));
            var text = layer("", "webpay-loading-text");
            text.textContent = "加载中...";
            loadingLayer.appendChild(dots);
            loadingLayer.appendChild(text);
            var errorLayer = layer("webpay-api-layer", "webpay-api-loading-error");
            var box = layer("webpay-api-error-box");
            var message = document.createElement("div");
            message.textContent = "当前网络状态不佳，请稍后重试或切换网络环境后再试。";
            var button = layer("", "webpay-error-button");
            button.textContent = "确定";
            button.onclick = function () {
                errorLayer.style.display = "none";
                mask.style.display = "none";
            };
            box.appendChild(message);
            box.appendChild(button);
            errorLayer.appendChild(box);
            var parent = container || document.body;
            parent.appendChild(mask);
            parent.appendChild(loadingLayer);
            parent.appendChild(errorLayer);
            ui = {mask: mask, loading: loadingLayer, error: errorLayer, text: text};
            return ui;
        }

        function showUi() {
            if (!ui || !loading)
                return;
            ui.mask.style.display = "block";
            ui.loading.style.display = "flex";
        }

        function endLoad(success) {
            if (!loading)
                return;
            loading = false;
            clearTimeout(failTimer);
            clearTimeout(slowTimer);
            success = success && !!known();
            if (ui) {
                ui.loading.style.display = "none";
                if (success) {
                    ui.mask.style.display = "none";
                } else {
                    ui.mask.style.display = "block";
                    ui.error.style.display = "flex";
                }
            }
            var waiting = queue;
            queue = [];
            waiting.forEach(function (entry) {
                if (success)
                    entry.ready(loadedUrl);
                else
                    entry.failure();
            });
        }

        function tryAddress(index) {
            if (!loading)
                return;
            if (index >= CASHIER_HOSTS.length) {
                endLoad(false);
                return;
            }
            var address = CASHIER_HOSTS[index] + CASHIER_PATH;
            var script = document.createElement("script");
            var settled = false;
            var limit = setTimeout(function () { fail(); }, 10000);
            function fail() {
                if (settled)
                    return;
                settled = true;
                clearTimeout(limit);
                if (script.parentNode)
                    script.parentNode.removeChild(script);
                tryAddress(index + 1);
            }
            script.onload = function () {
                if (settled)
                    return;
                settled = true;
                clearTimeout(limit);
                loadedUrl = address;
                endLoad(true);
            };
            script.onerror = fail;
            script.src = address;
            document.head.appendChild(script);
        }

        function startLoad() {
            loading = true;
            slowTimer = setTimeout(function () {
                if (ui)
                    ui.text.textContent = "努力加载中，请稍候";
            }, 5000);
            failTimer = setTimeout(function () { endLoad(false); }, 15000);
            tryAddress(0);
        }

        function ensureLoaded(withUi, container, onReady, onFailure) {
            if (known()) {
                onReady(loadedUrl);
                return;
            }
            queue.push({ready: onReady, failure: onFailure});
            if (withUi) {
                makeUi(container);
                if (delayed)
                    setTimeout(showUi, 500);
                else
                    showUi();
            }
            if (!loading)
                startLoad();
        }

        function method(name) {
            return function (opt, params) {
                opt = opt || {};
                params = params || {};
                delayed = !!(opt.hideMask || opt.targetNode);
                ensureLoaded(true, opt.targetNode, function (address) {
                    params.api_version = API_VERSION;
                    known()[name](opt, params);
                    report("webpay.api.call." + name.toLowerCase() + ".success",
                           {8: encode("params=" + JSON.stringify(params)), succUrl: address || ""});
                }, function () {
                    var methods = opt.methods || {};
                    if (methods.onError)
                        methods.onError("1022", "cashier加载失败");
                    if (methods.onClose)
                        methods.onClose();
                    report("webpay.api.call." + name + ".error",
                           {8: encode("params=" + JSON.stringify(params))});
                });
            };
        }

        function direct(name) {
            return function () {
                if (!known())
                    throw new Error("请先初始化");
                return known()[name].apply(api, arguments);
            };
        }

        return {
            version: "1.0.2",
            init: function () {
                var args = arguments;
                ensureLoaded(false, null, function () {
                    if (known().init)
                        known().init.apply(api, args);
                }, function () {});
            },
            buyGame: method("buyGame"),
            buyGoods: method("buyGoods"),
            service: method("service"),
            recharge: method("recharge"),
            back: direct("back"),
            close: direct("close")
        };
    })();

    function codeAndMessage(argument) {
        if (typeof argument === "number" || typeof argument === "string")
            return {code: String(argument), message: "kasso_error_" + String(argument)};
        if (argument && typeof argument === "object") {
            var code = argument.code || argument.ret || argument.errcode;
            var message = argument.msg || argument.message || argument.errmsg;
            return {code: code ? String(code) : "unknown",
                    message: message ? String(message) : JSON.stringify(argument)};
        }
        return {code: "unknown", message: "payment_error"};
    }

    function buy(opt, params) {
        debug("info", "[BuyGoods] called, params keys: " + Object.keys(params).join(","));
        opt.targetNode = document.body;
        opt.methods = opt.methods || {};
        opt.methods.onSuccess = function () {
            debug("info", "[BuyGoods] onSuccess callback fired");
            post({type: "paySuccess"});
        };
        opt.methods.onClose = function () {
            debug("info", "[BuyGoods] onClose callback fired");
            post({type: "payClose"});
        };
        opt.methods.onError = function (argument) {
            var error = codeAndMessage(argument);
            debug("error", "[BuyGoods] onError callback: code=" + error.code + " msg=" + error.message);
            post({type: "payError", errorCode: error.code, errorMsg: error.message});
        };
        opt.methods.onResize = function (size) {
            size = size || {};
            var width = size.w || document.body.scrollWidth || 0;
            var height = size.h || 0;
            debug("info", "[BuyGoods] onResize callback: w=" + width + " h=" + height);
            post({type: "payResize", width: width, height: height});
        };
        opt.methods.onOpenWindow = function (address) {
            debug("info", "[BuyGoods] onOpenWindow: " + address);
            post({type: "openWindow", url: address});
        };
        try {
            webpayAPI.buyGoods(opt, params);
            debug("info", "[BuyGoods] webpayAPI.buyGoods() returned normally");
        } catch (error) {
            var text = error && error.message !== undefined ? error.message + stackOf(error)
                                                             : String(error);
            debug("error", "[BuyGoods] webpayAPI.buyGoods() THREW: " + text);
            post({type: "payError", errorCode: "buyGoods_exception", errorMsg: text});
        }
    }

    try {
        window.onerror = function (message, source, line, column, error) {
            debug("warn", "[GlobalError] " + message + " at " + (source || "unknown") + ":" + line +
                  ":" + column + stackOf(error));
        };
        window.addEventListener("unhandledrejection", function (event) {
            var reason = event.reason;
            debug("error", "[UnhandledRejection] " +
                  (reason && reason.message !== undefined ? reason.message + stackOf(reason)
                                                          : String(reason)));
        });
        var createElement = document.createElement.bind(document);
        document.createElement = function (name) {
            var element = createElement.apply(document, arguments);
            if (String(name).toLowerCase() !== "script")
                return element;
            var descriptor = Object.getOwnPropertyDescriptor(HTMLScriptElement.prototype, "src");
            Object.defineProperty(element, "src", {
                get: function () { return descriptor.get.call(element); },
                set: function (address) {
                    debug("info", "[ScriptLoader] loading: " + address);
                    var onload = element.onload;
                    var onerror = element.onerror;
                    element.onload = function (event) {
                        debug("info", "[ScriptLoader] loaded: " + address);
                        if (onload)
                            return onload.call(element, event);
                    };
                    element.onerror = function (event) {
                        debug("error", "[ScriptLoader] FAILED: " + address);
                        if (onerror)
                            return onerror.call(element, event);
                    };
                    descriptor.set.call(element, address);
                }
            });
            return element;
        };
        webpayAPI.init();
        window.chrome.webview.addEventListener("message", function (event) {
            var data = event.data;
            if (typeof data === "string")
                data = JSON.parse(data);
            if (data && data.type === "buyGoods")
                buy(data.opt || {}, data.params || {});
        });
        post({type: "bridgeReady"});
    } catch (error) {
        console.error("[KassoBridge] Init failed:", error);
        post({type: "payError", errorCode: "init_error", errorMsg: String(error)});
    }
})();
