/* Switches every style sheet and style attribute of the page off, to check the
   order and meaning of the bare markup. Run again to switch them back on. */
(function () {
    var key = "__mzNoStyles";
    var off = !window[key];
    window[key] = off;
    for (var i = 0; i < document.styleSheets.length; i++) {
        try {
            document.styleSheets[i].disabled = off;
        } catch (e) {}
    }
    var styled = document.querySelectorAll("[style], [data-mz-style]");
    for (var j = 0; j < styled.length; j++) {
        var el = styled[j];
        if (off && el.hasAttribute("style")) {
            el.setAttribute("data-mz-style", el.getAttribute("style"));
            el.removeAttribute("style");
        } else if (!off && el.hasAttribute("data-mz-style")) {
            el.setAttribute("style", el.getAttribute("data-mz-style"));
            el.removeAttribute("data-mz-style");
        }
    }
})();
