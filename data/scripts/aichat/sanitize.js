// Turns HTML from outside (rendered model replies, error texts, tool titles)
// into DOM nodes that cannot run anything: the text is parsed in an inert
// document, and only known harmless elements are rebuilt, with only the
// attributes listed below. Links keep web and mail addresses only.
(function () {
    "use strict";
    var ELEMENTS = {
        P: 1, BR: 1, HR: 1, H1: 1, H2: 1, H3: 1, H4: 1, H5: 1, H6: 1, STRONG: 1, B: 1, EM: 1,
        I: 1, U: 1, S: 1, DEL: 1, CODE: 1, PRE: 1, BLOCKQUOTE: 1, UL: 1, OL: 1, LI: 1, A: 1,
        TABLE: 1, THEAD: 1, TBODY: 1, TR: 1, TH: 1, TD: 1, SPAN: 1, DIV: 1, SUB: 1, SUP: 1,
        "FILE_LINK": 1
    };
    // Their content goes too.
    var DROPPED = { SCRIPT: 1, STYLE: 1, IFRAME: 1, OBJECT: 1, EMBED: 1, TEMPLATE: 1, NOSCRIPT: 1,
                    SVG: 1, MATH: 1, TEXTAREA: 1, SELECT: 1, TITLE: 1, LINK: 1, META: 1 };

    function safeHref(value) {
        var v = String(value || "").trim();
        return /^(https?:|mailto:)/i.test(v) ? v : "";
    }

    function copyInto(target, source, doc) {
        for (var n = source.firstChild; n; n = n.nextSibling) {
            if (n.nodeType === 3) {
                target.appendChild(doc.createTextNode(n.nodeValue));
                continue;
            }
            if (n.nodeType !== 1)
                continue;
            var tag = n.tagName.toUpperCase();
            if (DROPPED[tag])
                continue;
            if (!ELEMENTS[tag]) {
                copyInto(target, n, doc); // unknown wrapper: keep its text
                continue;
            }
            var el;
            if (tag === "FILE_LINK") {
                el = doc.createElement("a");
                el.className = "file-link";
                el.setAttribute("href", "#");
                var line = n.getAttribute("line");
                el.dataset.file = n.textContent + (line && /^\d+$/.test(line) ? "|" + line : "");
            } else {
                el = doc.createElement(tag.toLowerCase());
            }
            if (tag === "A") {
                var href = safeHref(n.getAttribute("href"));
                if (href) {
                    el.setAttribute("href", href);
                    el.setAttribute("target", "_blank");
                    el.setAttribute("rel", "noopener noreferrer");
                }
            }
            if (tag === "CODE") {
                var cls = n.getAttribute("class") || "";
                var m = /(?:^|\s)language-([A-Za-z0-9_+#.-]+)/.exec(cls);
                if (m)
                    el.className = "language-" + m[1];
            }
            if ((tag === "TD" || tag === "TH") && /^(left|right|center)$/.test(n.getAttribute("align") || ""))
                el.style.textAlign = n.getAttribute("align");
            copyInto(el, n, doc);
            target.appendChild(el);
        }
    }

    // A fragment of safe nodes for Html.
    window.ChatSanitize = function (html) {
        var parsed = new DOMParser().parseFromString("<body>" + String(html == null ? "" : html) + "</body>", "text/html");
        var frag = document.createDocumentFragment();
        copyInto(frag, parsed.body, document);
        return frag;
    };
})();
