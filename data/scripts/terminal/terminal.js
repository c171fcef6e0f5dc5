// The terminal page: xterm.js draws what the host streams from the pty and
// sends keystrokes, size changes and clipboard requests back on the terminal
// channel. Output arrives as Base64 chunks; each is acknowledged with the
// running byte count and byte sum once xterm.js has taken it, which is how
// the host paces a fast program.
(function () {
    "use strict";
    var CHANNEL = "Terminal Channel";
    var term = null, fit = null;
    var received = 0, sum = 0;
    var shiftEnterNewline = false;
    var exited = false;
    var light = /[?&]light=1\b/.test(location.search);
    if (light)
        document.body.classList.add("light");

    function send(obj) {
        if (window.MirovelData && typeof MirovelData.Send === "function")
            MirovelData.Send(CHANNEL, JSON.stringify(obj));
    }
    function parse(text) {
        try { return JSON.parse(text); } catch (e) { return {}; }
    }
    function decode(b64) {
        var bin = atob(b64), bytes = new Uint8Array(bin.length);
        for (var i = 0; i < bin.length; i++)
            bytes[i] = bin.charCodeAt(i);
        return bytes;
    }
    function fitNow() {
        if (!term || !fit)
            return;
        try { fit.fit(); } catch (e) { /* not laid out yet */ }
    }

    // Links in the terminal text: web addresses, and file names with an
    // optional ":line", ":line:column" or "(line,column)". The page only
    // finds them; the host decides what a click may open.
    var URL_RE = /\bhttps?:\/\/[^\s"'<>`\u0000-\u001f]+/g;
    var SEG = "[\\w@+~-][\\w.@+~-]*";
    var PATH_RE = new RegExp(
        "(?<![\\w/.~:@+-])(?:" +
        // A rooted path ("/", "./", "../", "~/" or a file address) of any names,
        "(?:file:\\/\\/\\/?|~\\/|(?:\\.{1,2}\\/)+|\\/)(?:" + SEG + "\\/)*" + SEG +
        // or a relative one whose last name has an extension.
        "|(?:" + SEG + "\\/)*[\\w@+~-][\\w@+~-]*(?:\\.[\\w@+~-]+)*\\.[A-Za-z][\\w-]{0,11}" +
        ")(?::\\d+(?::\\d+)?|\\(\\d+(?:, ?\\d+)?\\))?", "g");
    var TRAIL_RE = /[.,;:!?'"\]}>]+$/;

    // The text of the logical line around buffer line y (the rows a long
    // line wraps over), with, for each character, its cell.
    function lineCells(y) {
        var buf = term.buffer.active;
        var first = y, last = y, line;
        if (!buf.getLine(y))
            return null;
        while (first > 0 && buf.getLine(first).isWrapped)
            first--;
        while ((line = buf.getLine(last + 1)) && line.isWrapped)
            last++;
        var text = "", xs = [], ys = [], widths = [];
        for (var row = first; row <= last; row++) {
            line = buf.getLine(row);
            for (var x = 0; x < line.length; x++) {
                var cell = line.getCell(x);
                if (!cell)
                    break;
                var w = cell.getWidth();
                if (w === 0)
                    continue;
                var ch = cell.getChars() || " ";
                for (var k = 0; k < ch.length; k++) {
                    text += ch[k];
                    xs.push(x);
                    ys.push(row);
                    widths.push(w);
                }
            }
        }
        return { text: text, xs: xs, ys: ys, widths: widths, first: first };
    }
    function trimLink(text) {
        var t = text.replace(TRAIL_RE, "");
        // An unbalanced closing bracket belongs to the sentence around it.
        while (t.endsWith(")") && (t.split(")").length > t.split("(").length))
            t = t.slice(0, -1).replace(TRAIL_RE, "");
        return t;
    }
    // The links of the logical line that holds buffer line y (0-based):
    // {text, start: {x, y}, end: {x, y}} in cells, end inclusive.
    function findLinks(y) {
        var lc = lineCells(y), found = [], taken = [];
        if (!lc)
            return found;
        function add(index, text) {
            if (!text)
                return;
            var last = index + text.length - 1;
            for (var i = 0; i < taken.length; i++)
                if (index <= taken[i][1] && last >= taken[i][0])
                    return;
            taken.push([index, last]);
            found.push({ text: text, start: { x: lc.xs[index], y: lc.ys[index] },
                         end: { x: lc.xs[last] + lc.widths[last] - 1, y: lc.ys[last] } });
        }
        var m;
        URL_RE.lastIndex = 0;
        while ((m = URL_RE.exec(lc.text)) !== null)
            add(m.index, trimLink(m[0]));
        PATH_RE.lastIndex = 0;
        while ((m = PATH_RE.exec(lc.text)) !== null) {
            if (m[0].length === 0) {
                PATH_RE.lastIndex++;
                continue;
            }
            add(m.index, trimLink(m[0]));
        }
        return found;
    }
    function openLink(text) {
        send({ command: "OpenFile", text: text });
    }

    function create(opts) {
        term = new Terminal({
            allowProposedApi: true,
            cursorBlink: true,
            scrollback: 5000,
            fontFamily: (opts.fontFamily ? "'" + opts.fontFamily + "', " : "") + "monospace",
            fontSize: opts.fontSize || 13,
            theme: opts.theme || {}
        });
        fit = new FitAddon.FitAddon();
        term.loadAddon(fit);
        term.open(document.getElementById("term"));
        term.onData(function (text) {
            if (exited) {
                if (text === "\r")
                    send({ command: "Restart" });
                return;
            }
            send({ command: "Input", text: text });
        });
        term.onBinary(function (text) { send({ command: "Input", text: text }); });
        term.onResize(function (size) { send({ command: "Resize", cols: size.cols, rows: size.rows }); });
        term.onTitleChange(function (title) { send({ command: "Title", text: title }); });
        term.attachCustomKeyEventHandler(function (ev) {
            if (ev.type !== "keydown")
                return true;
            if (ev.key === "Enter" && ev.shiftKey && shiftEnterNewline) {
                send({ command: "Input", text: "\x1b\r" });
                return false;
            }
            if (ev.ctrlKey && ev.shiftKey && (ev.key === "C" || ev.key === "c")) {
                send({ command: "Copy", text: term.getSelection() });
                return false;
            }
            if (ev.ctrlKey && ev.shiftKey && (ev.key === "V" || ev.key === "v")) {
                send({ command: "Paste" });
                return false;
            }
            return true;
        });
        term.registerLinkProvider({
            provideLinks: function (lineNumber, callback) {
                var y = lineNumber - 1;
                var links = findLinks(y).filter(function (l) {
                    return l.start.y <= y && l.end.y >= y;
                }).map(function (l) {
                    return {
                        range: { start: { x: l.start.x + 1, y: l.start.y + 1 },
                                 end: { x: l.end.x + 1, y: l.end.y + 1 } },
                        text: l.text,
                        decorations: { pointerCursor: true, underline: true },
                        activate: function (ev, text) { openLink(text); }
                    };
                });
                callback(links.length ? links : undefined);
            }
        });
        var host = document.getElementById("term");
        host.addEventListener("drop", function (ev) {
            ev.preventDefault();
            var text = ev.dataTransfer ? ev.dataTransfer.getData("text/plain") : "";
            send({ command: "Drop", text: text || "" });
        });
        host.addEventListener("dragover", function (ev) { ev.preventDefault(); });
        if (window.ResizeObserver)
            new ResizeObserver(fitNow).observe(host);
        window.addEventListener("resize", fitNow);
    }

    function writeNote(text, colour) {
        if (term)
            term.write("\r\n\x1b[" + colour + "m" + text + "\x1b[0m\r\n");
    }

    window.Mirovel_OnData = function (command, data) {
        switch (command) {
        case "init": {
            var opts = parse(data);
            shiftEnterNewline = !!opts.shiftEnterNewline;
            document.body.style.background = (opts.theme && opts.theme.background) || "";
            if (!term)
                create(opts);
            else {
                term.options.theme = opts.theme || {};
                if (opts.fontSize)
                    term.options.fontSize = opts.fontSize;
            }
            fitNow();
            send({ command: "Ready", cols: term.cols, rows: term.rows });
            break;
        }
        case "term_data": {
            var bytes = decode(data);
            for (var i = 0; i < bytes.length; i++)
                sum = (sum + bytes[i]) % 4294967296;
            received += bytes.length;
            var n = received, c = sum;
            term.write(bytes, function () { send({ command: "Ack", n: n, c: c }); });
            break;
        }
        case "session_started":
            exited = false;
            break;
        case "status":
            writeNote(parse(data).text || "", "31");
            break;
        case "session_exited":
            exited = true;
            writeNote("[Process exited with code " + parse(data).code + " - press Enter to restart]", "90");
            break;
        case "copy_selection":
            if (term && term.hasSelection())
                send({ command: "Copy", text: term.getSelection() });
            break;
        case "paste":
            if (term)
                term.paste(data);
            break;
        case "focus":
            if (term)
                term.focus();
            break;
        }
    };

    // What is on the screen, for the host's own checks.
    window.Mirovel_TermText = function () {
        if (!term)
            return "";
        var buf = term.buffer.active, lines = [];
        for (var y = 0; y < buf.length; y++)
            lines.push(buf.getLine(y).translateToString(true));
        return lines.join("\n");
    };
    // The palette index of the foreground of the first cell showing Text, or -1.
    window.Mirovel_TermColorOf = function (text) {
        if (!term)
            return -1;
        var buf = term.buffer.active;
        for (var y = 0; y < buf.length; y++) {
            var line = buf.getLine(y), x = line.translateToString(false).indexOf(text);
            if (x >= 0) {
                var cell = line.getCell(x);
                return cell.isFgPalette() ? cell.getFgColor() : -1;
            }
        }
        return -1;
    };

    // The links on the screen, as a click would find them.
    window.Mirovel_TermLinks = function () {
        if (!term)
            return [];
        var buf = term.buffer.active, out = [];
        for (var y = 0; y < buf.length; y++)
            if (!buf.getLine(y).isWrapped)
                findLinks(y).forEach(function (l) {
                    out.push({ text: l.text, x: l.start.x, y: l.start.y,
                               endX: l.end.x, endY: l.end.y });
                });
        return out;
    };
    // Where the middle of cell (x, y) of the buffer is on the page, or null
    // when it is scrolled out of view.
    window.Mirovel_TermCellPoint = function (x, y) {
        var screen = term && term.element && term.element.querySelector(".xterm-screen");
        var row = y - term.buffer.active.viewportY;
        if (!screen || row < 0 || row >= term.rows)
            return null;
        var r = screen.getBoundingClientRect();
        var w = r.width / term.cols, h = r.height / term.rows;
        return { x: Math.round(r.left + (x + 0.5) * w), y: Math.round(r.top + (row + 0.5) * h) };
    };

    document.title = "mz-terminal page loaded";
    send({ command: "Loaded" });
})();
