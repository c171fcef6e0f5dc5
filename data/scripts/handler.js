// Run before every tool request in the hidden tool page. Tool scripts add
// themselves to window.CorvaneTools under their request channel and stay
// there, so running this file again must never drop them.
(function () {
    "use strict";
    var tools = window.CorvaneTools || (window.CorvaneTools = {});

    function describe(e) {
        if (e && typeof e.message === "string" && e.message !== "")
            return e.message;
        var s = String(e);
        return s === "" ? "The tool failed without saying why." : s;
    }

    // Formatter payloads start with the document's file name and the settings
    // (one line of JSON); minifier payloads are the text alone. Every line,
    // the last too, ends with LF.
    function parse(payload, withHeader) {
        var req = { fileName: "", settings: {}, text: payload };
        if (!withHeader)
            return req;
        var first = payload.indexOf("\n");
        var second = first < 0 ? -1 : payload.indexOf("\n", first + 1);
        req.fileName = first < 0 ? payload : payload.substring(0, first);
        var settings = second < 0 ? payload.substring(first + 1) : payload.substring(first + 1, second);
        req.text = second < 0 ? "" : payload.substring(second + 1);
        if (settings.trim() !== "")
            req.settings = JSON.parse(settings);
        return req;
    }

    window.Mirovel_OnData = function (channel, payload) {
        var colon = channel.indexOf(":");
        var base = colon < 0 ? channel : channel.substring(0, colon);
        var reply = base + "_RESULTS" + (colon < 0 ? "" : channel.substring(colon));
        var answered = false;
        function send(value, error) {
            if (answered)
                return;
            answered = true;
            MirovelData.SendNative(reply, value == null ? "" : String(value),
                                   error == null ? "" : String(error));
        }
        var tool = tools[base];
        if (!tool || typeof tool.run !== "function") {
            send("", "No tool is loaded for " + base + ".");
            return;
        }
        try {
            var req = parse(String(payload), !!tool.withHeader);
            Promise.resolve(tool.run(req)).then(function (out) {
                if (typeof out !== "string")
                    send("", "The tool returned no text.");
                else
                    send(out, "");
            }, function (e) { send("", describe(e)); });
        } catch (e) {
            send("", describe(e));
        }
    };
})();
