// CSScomb for style sheets, Less and Sass. The syntax comes from the
// document's extension, CSS for anything else (style blocks of a page).
(function () {
    "use strict";
    var syntaxes = { css: "css", less: "less", scss: "scss", sass: "sass" };

    function syntaxFor(fileName) {
        var m = /\.([A-Za-z]+)$/.exec(fileName || "");
        return (m && syntaxes[m[1].toLowerCase()]) || "css";
    }

    function lineOf(e) {
        if (e && typeof e.line === "number")
            return e.line;
        var m = /from line #([0-9]+)/.exec(e && e.message ? e.message : "");
        return m ? parseInt(m[1], 10) : 0;
    }

    window.CorvaneTools.MZ_EXEC_CSSCOMB = {
        withHeader: true,
        run: function (req) {
            var config = {};
            for (var k in req.settings)
                if (Object.prototype.hasOwnProperty.call(req.settings, k) && k.indexOf("-mirovel-") !== 0)
                    config[k] = req.settings[k];
            // Paths to skip only mean something to the command line.
            delete config.exclude;
            var comb = window.CSScomb.create(config);
            return Promise.resolve(comb.processString(req.text, { syntax: syntaxFor(req.fileName) }))
                .catch(function (e) {
                    var msg = e && e.message ? String(e.message) : String(e);
                    // The comb appends its version and a copy of the source.
                    msg = msg.split("\n").filter(function (l) {
                        return l.trim() !== "" && l.indexOf("CSScomb Core version") !== 0 &&
                               !/^\s*[0-9]+\*?\s*\|/.test(l);
                    }).join("\n");
                    var line = lineOf(e);
                    throw new Error(line ? "[" + line + "] " + msg : msg);
                });
        }
    };
})();
