// The comparison page: the left text read-only, the right text editable line
// by line. The host sends "do_diff" and asks for the right side with
// "request_contents"; the page answers on the diff channel.
(function () {
    "use strict";
    var CHANNEL = "Webkit Diff Channel";

    function send(obj) {
        if (window.MirovelData && typeof MirovelData.Send === "function")
            MirovelData.Send(CHANNEL, JSON.stringify(obj));
    }

    function lines(text) {
        var t = String(text || "").replace(/\r\n?/g, "\n");
        if (t.endsWith("\n"))
            t = t.substring(0, t.length - 1);
        return t === "" ? [] : t.split("\n");
    }

    // Line pairs by a longest common subsequence between the common head and
    // tail; very large middles are shown as one changed block.
    function diff(a, b) {
        var head = 0;
        while (head < a.length && head < b.length && a[head] === b[head])
            head++;
        var tail = 0;
        while (tail < a.length - head && tail < b.length - head &&
               a[a.length - 1 - tail] === b[b.length - 1 - tail])
            tail++;
        var ops = [], i;
        for (i = 0; i < head; i++)
            ops.push(["same", i, i]);
        var ma = a.slice(head, a.length - tail), mb = b.slice(head, b.length - tail);
        var n = ma.length, m = mb.length;
        if (n * m > 4000000) {
            for (i = 0; i < Math.max(n, m); i++)
                ops.push(["chg", i < n ? head + i : -1, i < m ? head + i : -1]);
        } else {
            var L = [];
            for (i = 0; i <= n; i++)
                L.push(new Uint32Array(m + 1));
            for (i = n - 1; i >= 0; i--)
                for (var j = m - 1; j >= 0; j--)
                    L[i][j] = ma[i] === mb[j] ? L[i + 1][j + 1] + 1 : Math.max(L[i + 1][j], L[i][j + 1]);
            var x = 0, y = 0, dels = [], adds = [];
            var flush = function () {
                var k;
                for (k = 0; k < Math.max(dels.length, adds.length); k++)
                    ops.push([k < dels.length && k < adds.length ? "chg" : (k < dels.length ? "del" : "add"),
                              k < dels.length ? dels[k] : -1, k < adds.length ? adds[k] : -1]);
                dels = [];
                adds = [];
            };
            while (x < n || y < m) {
                if (x < n && y < m && ma[x] === mb[y]) {
                    flush();
                    ops.push(["same", head + x, head + y]);
                    x++;
                    y++;
                } else if (y >= m || (x < n && L[x + 1][y] >= L[x][y + 1])) {
                    dels.push(head + x++);
                } else {
                    adds.push(head + y++);
                }
            }
            flush();
        }
        for (i = 0; i < tail; i++)
            ops.push(["same", a.length - tail + i, b.length - tail + i]);
        return ops;
    }

    function cell(cls, text) {
        var td = document.createElement("td");
        td.className = cls;
        td.textContent = text;
        return td;
    }

    // The colour variables the host sets ("--css-tcssresword-text" ...) by
    // the language of a file name's extension.
    function languageOf(name) {
        var ext = String(name || "").replace(/^.*\./, "").toLowerCase();
        if (/^(css|scss|sass|less)$/.test(ext)) return "css";
        if (/^(js|mjs|cjs|jsx|json|ts)$/.test(ext)) return "javascript";
        if (/^(php|php-template|phtml|inc)$/.test(ext)) return "php";
        if (/^(html|htm|xhtml|shtml|svg|xml|vue)$/.test(ext)) return "html";
        return "";
    }

    // A line in the styles of the host's highlighter: runs of [length, style];
    // runs that do not cover the line leave it plain.
    function paint(td, text, runs, language) {
        if (!language || !Array.isArray(runs) || !runs.length)
            return;
        var total = 0;
        runs.forEach(function (r) { total += Array.isArray(r) ? (r[0] | 0) : 0; });
        if (total !== text.length)
            return;
        td.textContent = "";
        var at = 0;
        runs.forEach(function (r) {
            var span = document.createElement("span");
            span.textContent = text.substr(at, r[0]);
            at += r[0];
            var style = String(r[1] || "").replace(/[^A-Za-z0-9_-]/g, "_");
            if (style) {
                var v = "--" + language + "-" + style + "-";
                span.style.color = "var(" + v + "text, inherit)";
                span.style.backgroundColor = "var(" + v + "background, transparent)";
                span.style.fontWeight = "var(" + v + "bold, inherit)";
                span.style.fontStyle = "var(" + v + "italic, inherit)";
                var root = getComputedStyle(document.documentElement);
                var lines = [root.getPropertyValue(v + "underline").trim(),
                             root.getPropertyValue(v + "strike").trim()]
                    .filter(function (x) { return x && x !== "none"; });
                if (lines.length)
                    span.style.textDecorationLine = lines.join(" ");
                span.dataset.style = style;
            }
            td.appendChild(span);
        });
    }

    var rightReadOnly = false;

    function show(d) {
        var a = lines(d.filetext1), b = lines(d.filetext2);
        var language = languageOf(d.filename2 || d.filename1);
        var runs1 = Array.isArray(d.highlight1) ? d.highlight1 : [];
        var runs2 = Array.isArray(d.highlight2) ? d.highlight2 : [];
        rightReadOnly = !!d.rightReadOnly;
        document.getElementById("title1").textContent = d.filetitle1 || d.filename1 || "";
        document.getElementById("title2").textContent = d.filetitle2 || d.filename2 || "";
        var body = document.getElementById("rows");
        body.textContent = "";
        diff(a, b).forEach(function (op) {
            var tr = document.createElement("tr");
            tr.className = op[0];
            tr.appendChild(cell("n", op[1] >= 0 ? String(op[1] + 1) : ""));
            var l = cell(op[1] >= 0 ? "l" : "l filler", op[1] >= 0 ? a[op[1]] : "");
            if (op[1] >= 0)
                paint(l, a[op[1]], runs1[op[1]], language);
            tr.appendChild(l);
            tr.appendChild(cell("n", op[2] >= 0 ? String(op[2] + 1) : ""));
            var r = cell(op[2] >= 0 ? "r" : "r filler", op[2] >= 0 ? b[op[2]] : "");
            if (op[2] >= 0)
                paint(r, b[op[2]], runs2[op[2]], language);
            if (op[2] < 0)
                r.dataset.filler = "1";
            if (!rightReadOnly)
                r.setAttribute("contenteditable", "plaintext-only");
            tr.appendChild(r);
            body.appendChild(tr);
        });
    }

    // The right side as lines; a filler row counts only once typed into.
    function rightLines() {
        var out = [];
        var cells = document.querySelectorAll("#rows td.r");
        for (var i = 0; i < cells.length; i++) {
            var text = cells[i].innerText.replace(/\r\n?/g, "\n").replace(/\n$/, "");
            if (cells[i].dataset.filler === "1" && text === "")
                continue;
            text.split("\n").forEach(function (l) { out.push(l); });
        }
        return out;
    }

    window.Mirovel_OnData = function (command, data) {
        if (command === "do_diff") {
            try { show(JSON.parse(data)); } catch (e) { /* malformed: keep what is shown */ }
        } else if (command === "request_contents") {
            send({ command: "DiffContents", filetext2: rightLines() });
        }
    };

    document.addEventListener("DOMContentLoaded", function () {
        send({ command: "AskDiffContents" });
    });
})();
