// JSHint on the page: the request carries the file name, the options (a
// .jshintrc object, "globals" included) and the script. The answer is a JSON
// array of the findings, one object each: line and column (1-based), the
// message, and JSHint's code ("E..." errors, "W..." warnings, "I..." notes).
(function () {
    "use strict";
    window.CorvaneTools.MZ_EXEC_JSHINT = {
        withHeader: true,
        run: function (req) {
            var lint = typeof JSHINT !== "undefined" ? JSHINT : window.JSHINT;
            var options = {};
            var globals = {};
            for (var k in req.settings) {
                if (!Object.prototype.hasOwnProperty.call(req.settings, k))
                    continue;
                if (k === "globals")
                    globals = req.settings[k] || {};
                else
                    options[k] = req.settings[k];
            }
            lint(req.text, options, globals);
            var out = [];
            (lint.errors || []).forEach(function (e) {
                if (!e)
                    return; // JSHint ends with null after "Too many errors."
                out.push({ line: e.line || 0, column: e.character || 0,
                           message: e.reason || String(e.raw || ""), code: e.code || "" });
            });
            return JSON.stringify(out);
        }
    };
})();
