// js-beautify's HTML beautifier, which also formats <style> and <script>.
(function () {
    "use strict";
    window.CorvaneTools.MZ_EXEC_HTMLBEAUTIFY = {
        withHeader: true,
        run: function (req) {
            return window.html_beautify(req.text, req.settings);
        }
    };
})();
