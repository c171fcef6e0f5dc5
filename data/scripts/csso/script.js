// CSSO: minifies a style sheet with its default restructuring.
(function () {
    "use strict";
    window.CorvaneTools.MZ_EXEC_CSSO = {
        withHeader: false,
        run: function (req) {
            try {
                return window.csso.minify(req.text).css;
            } catch (e) {
                var msg = e && e.message ? e.message : String(e);
                if (e && typeof e.line === "number")
                    msg += " (line " + e.line + ", column " + (e.column || 1) + ")";
                throw new Error(msg);
            }
        }
    };
})();
