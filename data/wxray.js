/*
 * Corvane X-Ray: shows the box of the element under the mouse in the preview
 * (margin, border, padding and content in their own colours) with its name,
 * size and a few of its computed styles. Run it again, or press Escape, to
 * turn it off.
 */
(function () {
    "use strict";
    var key = "__mzWXRay";
    var old = window[key];
    if (old) {
        old.stop();
        return;
    }
    var root = document.documentElement;
    if (!root || root.namespaceURI !== "http://www.w3.org/1999/xhtml")
        return;

    function layer(color) {
        var d = document.createElement("mz-wxray-layer");
        d.style.cssText = "all:initial;position:fixed;pointer-events:none;z-index:2147483646;" +
            "display:none;box-sizing:border-box;background:" + color + ";";
        root.appendChild(d);
        return d;
    }
    var margin = layer("rgba(246,178,107,0.45)");
    var border = layer("rgba(255,229,153,0.55)");
    var padding = layer("rgba(147,196,125,0.5)");
    var content = layer("rgba(111,168,220,0.5)");
    var tip = document.createElement("mz-wxray-tip");
    tip.style.cssText = "all:initial;position:fixed;pointer-events:none;z-index:2147483647;" +
        "display:none;font:11px/15px sans-serif;color:#fff;background:rgba(33,33,33,0.92);" +
        "padding:4px 7px;border-radius:3px;white-space:pre;";
    root.appendChild(tip);

    function px(v) {
        return parseFloat(v) || 0;
    }
    function place(d, l, t, w, h) {
        d.style.display = w > 0 && h > 0 ? "block" : "none";
        d.style.left = l + "px";
        d.style.top = t + "px";
        d.style.width = Math.max(0, w) + "px";
        d.style.height = Math.max(0, h) + "px";
    }
    function name(el) {
        var t = el.tagName.toLowerCase();
        if (el.id)
            t += "#" + el.id;
        var c = typeof el.className === "string" ? el.className.trim() : "";
        if (c)
            t += "." + c.split(/\s+/).join(".");
        return t;
    }
    function show(el) {
        var r = el.getBoundingClientRect();
        var cs = getComputedStyle(el);
        var m = [px(cs.marginTop), px(cs.marginRight), px(cs.marginBottom), px(cs.marginLeft)];
        var b = [px(cs.borderTopWidth), px(cs.borderRightWidth), px(cs.borderBottomWidth),
                 px(cs.borderLeftWidth)];
        var p = [px(cs.paddingTop), px(cs.paddingRight), px(cs.paddingBottom), px(cs.paddingLeft)];
        place(margin, r.left - m[3], r.top - m[0], r.width + m[1] + m[3], r.height + m[0] + m[2]);
        place(border, r.left, r.top, r.width, r.height);
        place(padding, r.left + b[3], r.top + b[0], r.width - b[1] - b[3], r.height - b[0] - b[2]);
        place(content, r.left + b[3] + p[3], r.top + b[0] + p[0],
              r.width - b[1] - b[3] - p[1] - p[3], r.height - b[0] - b[2] - p[0] - p[2]);
        tip.textContent = name(el) + "  " + Math.round(r.width) + " \u00d7 " +
            Math.round(r.height) + "\n" +
            "margin " + m.join(" ") + "  padding " + p.join(" ") + "\n" +
            "display " + cs.display + "  position " + cs.position + "\n" +
            "font " + cs.fontSize + " " + cs.fontFamily.split(",")[0] + "  color " + cs.color;
        tip.style.display = "block";
        var top = r.bottom + 6;
        if (top + 70 > window.innerHeight)
            top = Math.max(0, r.top - 70);
        tip.style.top = top + "px";
        tip.style.left = Math.max(0, Math.min(r.left, window.innerWidth - 320)) + "px";
    }
    function over(e) {
        var el = e.target;
        if (el && el.nodeType === 1 && el.tagName.indexOf("MZ-") !== 0)
            show(el);
    }
    function keys(e) {
        if (e.key === "Escape")
            state.stop();
    }
    var state = {
        stop: function () {
            document.removeEventListener("mouseover", over, true);
            document.removeEventListener("keydown", keys, true);
            [margin, border, padding, content, tip].forEach(function (d) {
                if (d.parentNode)
                    d.parentNode.removeChild(d);
            });
            try {
                delete window[key];
            } catch (e) {
                window[key] = undefined;
            }
        }
    };
    Object.defineProperty(window, key, { value: state, configurable: true });
    document.addEventListener("mouseover", over, true);
    document.addEventListener("keydown", keys, true);
})();
