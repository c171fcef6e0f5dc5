/* Lays an 8-pixel baseline grid with a stronger line every 24 pixels over the
   page. Run again to remove it. */
(function () {
    var id = "mz-bookmarklet-grid";
    var old = document.getElementById(id);
    if (old) {
        old.parentNode.removeChild(old);
        return;
    }
    var grid = document.createElement("div");
    grid.id = id;
    grid.style.cssText =
        "position:absolute;left:0;top:0;pointer-events:none;z-index:2147483640;" +
        "width:" + document.documentElement.scrollWidth + "px;" +
        "height:" + document.documentElement.scrollHeight + "px;" +
        "background-image:linear-gradient(rgba(0,120,255,0.35) 1px, transparent 1px)," +
        "linear-gradient(rgba(0,120,255,0.12) 1px, transparent 1px);" +
        "background-size:100% 24px, 100% 8px;";
    document.documentElement.appendChild(grid);
})();
