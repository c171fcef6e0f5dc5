/* Marks the images that have no alt attribute (red) and those whose alt text
   is empty, as decorative images should be (dashed grey). Run again to remove
   the marks. */
(function () {
    var id = "mz-bookmarklet-alt";
    var old = document.getElementById(id);
    if (old) {
        old.parentNode.removeChild(old);
        return;
    }
    var style = document.createElement("style");
    style.id = id;
    style.textContent =
        "img:not([alt]) { outline: 4px solid #e53935 !important; outline-offset: -2px; }" +
        "img[alt=''] { outline: 2px dashed #9e9e9e !important; outline-offset: -1px; }";
    (document.head || document.documentElement).appendChild(style);
    var missing = document.querySelectorAll("img:not([alt])").length;
    console.info(missing + " image(s) without an alt attribute");
})();
