// Terser: minifies a script with its default compression and mangling.
(function () {
    "use strict";
    window.CorvaneTools.MZ_EXEC_TERSER = {
        withHeader: false,
        run: function (req) {
            return window.Terser.minify(req.text).then(function (r) {
                return r.code;
            }, function (e) {
                var msg = e && e.message ? e.message : String(e);
                if (e && typeof e.line === "number")
                    throw new Error("[" + e.line + "] " + msg + " (line " + e.line + ", column " +
                                    ((e.col || 0) + 1) + ")");
                throw new Error(msg);
            });
        }
    };
})();
