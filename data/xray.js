/*
 * Corvane live preview: marks the element the editor's caret stands in and
 * tells the editor which element was clicked.
 *
 * The editor runs this file in the previewed page before each of its calls,
 * so running it again must keep what it set up: its state lives on the page's
 * window, the click handler is added once per page, and the mark is one
 * element of its own outside the page's body.
 *
 * Messages to the editor (console messages):
 *   "MZ Sync:" n ":" tag   the n-th element (1-based, document order) named tag
 *   "MD Sync:" line ":" tag  a Markdown block, by its data-source-line
 */

function __mzXRayState() {
    var s = window.__mzXRay;
    if (s && s.doc === document)
        return s;
    s = {
        doc: document,
        mode: 2,
        box: null,
        label: null,
        target: null,
        highlighted: null,
        clicks: false,
        frame: 0,
        // Kept from the start: a page that replaces console.log later must not
        // silence the messages to the editor.
        log: console.log.bind(console)
    };
    try {
        Object.defineProperty(window, "__mzXRay", { value: s, configurable: true, writable: true });
    } catch (e) {
        window.__mzXRay = s;
    }
    return s;
}

function __mzSvgRoot() {
    var root = document.documentElement;
    return root && root.namespaceURI === "http://www.w3.org/2000/svg" ? root : null;
}

function __mzXRayBox(s) {
    if (s.box && s.box.isConnected)
        return s.box;
    var root = document.documentElement;
    if (!root)
        return null;
    var svg = __mzSvgRoot();
    if (svg) {
        // A prefixed name: it draws as a rectangle, yet the page's own
        // rectangles, counted by name, never include it.
        s.box = document.createElementNS("http://www.w3.org/2000/svg", "mzxray:rect");
        s.box.setAttribute("fill", "rgba(255,152,0,0.15)");
        s.box.setAttribute("stroke", "#ff9800");
        s.box.setAttribute("stroke-width", "2");
        s.box.setAttribute("vector-effect", "non-scaling-stroke");
        s.box.setAttribute("pointer-events", "none");
        s.label = null;
    } else {
        s.box = document.createElement("mz-xray-box");
        s.box.style.cssText =
            "all:initial;position:fixed;display:none;pointer-events:none;" +
            "z-index:2147483647;box-sizing:border-box;outline:2px solid #ff9800;" +
            "outline-offset:0;background:rgba(255,152,0,0.12);";
        s.label = document.createElement("mz-xray-label");
        s.label.style.cssText =
            "all:initial;position:absolute;left:-2px;display:block;white-space:nowrap;" +
            "pointer-events:none;font:11px/16px sans-serif;color:#fff;" +
            "background:#e65100;padding:0 5px;border-radius:2px;";
        s.box.appendChild(s.label);
    }
    root.appendChild(s.box);
    if (!s.listening) {
        s.listening = true;
        var later = function () { __mzXRayLater(); };
        window.addEventListener("scroll", later, true);
        window.addEventListener("resize", later);
    }
    return s.box;
}

function __mzXRayLater() {
    var s = __mzXRayState();
    if (s.frame)
        return;
    s.frame = requestAnimationFrame(function () {
        s.frame = 0;
        __mzXRayPlace(s);
    });
}

function __mzDescribe(el) {
    var text = el.tagName.toLowerCase();
    if (el.id)
        text += "#" + el.id;
    var cls = typeof el.className === "string" ? el.className.trim() : "";
    if (cls)
        text += "." + cls.split(/\s+/).join(".");
    return text;
}

function __mzXRayPlace(s) {
    var el = s.target;
    var box = s.box;
    if (!box)
        return;
    if (!el || !el.isConnected) {
        __mzHide(box);
        return;
    }
    var r = el.getBoundingClientRect();
    if (r.width === 0 && r.height === 0) {
        __mzHide(box);
        return;
    }
    var svg = __mzSvgRoot();
    if (svg) {
        var m = svg.getScreenCTM();
        if (!m) {
            __mzHide(box);
            return;
        }
        m = m.inverse();
        var a = new DOMPoint(r.left, r.top).matrixTransform(m);
        var b = new DOMPoint(r.right, r.bottom).matrixTransform(m);
        box.setAttribute("x", Math.min(a.x, b.x));
        box.setAttribute("y", Math.min(a.y, b.y));
        box.setAttribute("width", Math.abs(b.x - a.x));
        box.setAttribute("height", Math.abs(b.y - a.y));
        box.removeAttribute("display");
        return;
    }
    box.style.display = "block";
    box.style.left = r.left + "px";
    box.style.top = r.top + "px";
    box.style.width = r.width + "px";
    box.style.height = r.height + "px";
    if (s.label) {
        s.label.textContent = __mzDescribe(el) + "  " + Math.round(r.width) + " \u00d7 " +
            Math.round(r.height);
        // Above the element, or below it when there is no room: never over the
        // text of the element it names.
        s.label.style.top = r.top >= 18 ? "-18px" : Math.round(r.height + 2) + "px";
    }
}

function __mzHide(box) {
    if (!box)
        return;
    if (box.namespaceURI === "http://www.w3.org/2000/svg")
        box.setAttribute("display", "none");
    else
        box.style.display = "none";
}

function __mzMark(el) {
    var s = __mzXRayState();
    s.target = el;
    __mzXRayBox(s);
    __mzXRayPlace(s);
    var r = el.getBoundingClientRect();
    var h = window.innerHeight || document.documentElement.clientHeight;
    var w = window.innerWidth || document.documentElement.clientWidth;
    // Brought into view only when none of it shows.
    if ((r.width || r.height) && (r.bottom < 0 || r.top > h || r.right < 0 || r.left > w)) {
        el.scrollIntoView({ block: "center", inline: "nearest" });
        __mzXRayPlace(s);
    }
}

// The element an XPath of the form "(//name)[n]" names: the n-th element of
// that name in document order, counted as the editor counts tags. Other
// XPaths are evaluated as they are.
function __mzFind(xpath) {
    var m = /^\(\/\/([^\/\[\]()\s]+)\)\[(\d+)\]$/.exec(xpath);
    if (m) {
        var list = document.getElementsByTagName(m[1]);
        var n = parseInt(m[2], 10);
        return n >= 1 && n <= list.length ? list[n - 1] : null;
    }
    try {
        return document.evaluate(xpath, document, null, XPathResult.FIRST_ORDERED_NODE_TYPE,
                                 null).singleNodeValue;
    } catch (e) {
        return null;
    }
}

function __mzOwn(el) {
    var s = window.__mzXRay;
    return s && (el === s.box || el === s.label);
}

function __mzOnClick(e) {
    var s = __mzXRayState();
    var el = e.target;
    if (el && el.nodeType !== 1)
        el = el.parentElement;
    if (!el || __mzOwn(el))
        return;
    var body = document.body;
    if (body && body.classList && body.classList.contains("mz-markdown-preview") && el.closest) {
        var block = el.closest("[data-source-line]");
        if (block) {
            // The caret the click moves does not call back: mark the block here.
            if (s.highlighted && s.highlighted !== block)
                s.highlighted.classList.remove("mz-markdown-highlight");
            block.classList.add("mz-markdown-highlight");
            s.highlighted = block;
            s.log("MD Sync:" + block.getAttribute("data-source-line") + ":" +
                  block.tagName.toLowerCase());
            return;
        }
    }
    var list = document.getElementsByTagName(el.tagName);
    var n = Array.prototype.indexOf.call(list, el) + 1;
    if (n < 1)
        return;
    __mzMark(el);
    s.log("MZ Sync:" + n + ":" + el.tagName.toLowerCase());
}

function hideAll2() {
    var s = window.__mzXRay;
    if (!s || s.doc !== document)
        return;
    s.target = null;
    __mzHide(s.box);
}

function xRayInit(mode) {
    var s = __mzXRayState();
    s.mode = mode;
    if (!s.clicks) {
        s.clicks = true;
        document.addEventListener("click", __mzOnClick, true);
    }
    return s;
}

function xRayElementByXPath(xpath, mode) {
    xRayInit(mode);
    var el = __mzFind(String(xpath));
    if (!el) {
        hideAll2();
        return false;
    }
    __mzMark(el);
    return true;
}

function xRayElementBySourceIdx(sourceIndex, mode) {
    xRayInit(mode);
    var all = document.getElementsByTagName("*");
    var el = sourceIndex >= 0 && sourceIndex < all.length ? all[sourceIndex] : null;
    if (!el) {
        hideAll2();
        return false;
    }
    __mzMark(el);
    return true;
}

function syncMarkdownToElement(line, highlight) {
    var s = xRayInit(2);
    var el = document.querySelector("[data-source-line='" + line + "']");
    if (!el) {
        var best = 0;
        var all = document.querySelectorAll("[data-source-line]");
        for (var i = 0; i < all.length; i++) {
            var k = parseInt(all[i].getAttribute("data-source-line"), 10);
            if (k <= line && k > best) {
                best = k;
                el = all[i];
            }
        }
    }
    if (s.highlighted && s.highlighted !== el)
        s.highlighted.classList.remove("mz-markdown-highlight");
    s.highlighted = null;
    if (!el)
        return false;
    if (highlight) {
        el.classList.add("mz-markdown-highlight");
        s.highlighted = el;
    }
    var r = el.getBoundingClientRect();
    var h = window.innerHeight || document.documentElement.clientHeight;
    if (r.top < 0 || r.bottom > h)
        el.scrollIntoView({ block: "center" });
    return true;
}
