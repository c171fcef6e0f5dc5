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

    document.title = "mz-terminal page loaded";
    send({ command: "Loaded" });
})();
