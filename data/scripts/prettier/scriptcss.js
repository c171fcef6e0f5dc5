// Prettier for style sheets: CSS, Less and SCSS through Prettier's PostCSS
// plug-in. The parser comes from the settings when they name one, else from
// the document's extension, CSS for anything else (style blocks of a page).
(function () {
    "use strict";
    var parsers = { css: "css", less: "less", scss: "scss", sass: "scss" };

    function parserFor(fileName, settings) {
        if (typeof settings.parser === "string" && parsers[settings.parser])
            return parsers[settings.parser];
        var m = /\.([A-Za-z]+)$/.exec(fileName || "");
        return (m && parsers[m[1].toLowerCase()]) || "css";
    }

    window.CorvaneTools.MZ_EXEC_CSSPRETTIER = {
        withHeader: true,
        run: function (req) {
            var options = {};
            for (var k in req.settings)
                if (Object.prototype.hasOwnProperty.call(req.settings, k))
                    options[k] = req.settings[k];
            options.parser = parserFor(req.fileName, req.settings);
            options.plugins = [window.prettierPlugins.postcss];
            // Options that only make sense on disk must not reach the page.
            delete options.filepath;
            delete options.overrides;
            return window.prettier.format(req.text, options).catch(function (e) {
                // "[line] message" lets the document jump to the fault.
                var line = e && e.loc && e.loc.start && e.loc.start.line;
                var msg = e && e.message ? e.message : String(e);
                throw new Error(line ? "[" + line + "] " + msg : msg);
            });
        }
    };
})();
