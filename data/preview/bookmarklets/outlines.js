/* Outlines every element of the page, so boxes that overflow, collapse or
   overlap show at a glance. Run again to remove the outlines. */
(function () {
    var id = "mz-bookmarklet-outlines";
    var old = document.getElementById(id);
    if (old) {
        old.parentNode.removeChild(old);
        return;
    }
    var style = document.createElement("style");
    style.id = id;
    style.textContent =
        "* { outline: 1px solid rgba(255, 0, 0, 0.35) !important; }" +
        "* * { outline-color: rgba(0, 128, 255, 0.35) !important; }" +
        "* * * { outline-color: rgba(0, 160, 0, 0.35) !important; }" +
        "* * * * { outline-color: rgba(200, 0, 200, 0.35) !important; }";
    (document.head || document.documentElement).appendChild(style);
})();
