/* Shows the page's heading outline (h1 to h6) in a panel, indented by level,
   with skipped levels marked. Run again to close it. */
(function () {
    var id = "mz-bookmarklet-headings";
    var old = document.getElementById(id);
    if (old) {
        old.parentNode.removeChild(old);
        return;
    }
    var panel = document.createElement("div");
    panel.id = id;
    panel.style.cssText =
        "position:fixed;right:8px;top:8px;max-width:45%;max-height:80%;overflow:auto;" +
        "z-index:2147483647;background:#fff;color:#222;font:12px/1.5 sans-serif;" +
        "border:1px solid #999;box-shadow:0 2px 8px rgba(0,0,0,0.25);padding:6px 10px;";
    var headings = document.querySelectorAll("h1, h2, h3, h4, h5, h6");
    var last = 0;
    if (!headings.length)
        panel.textContent = "No headings on this page.";
    for (var i = 0; i < headings.length; i++) {
        var level = parseInt(headings[i].tagName.charAt(1), 10);
        var line = document.createElement("div");
        line.style.paddingLeft = (level - 1) * 14 + "px";
        line.textContent = "h" + level + "  " + headings[i].textContent.trim().slice(0, 80);
        if (last && level > last + 1) {
            line.style.color = "#c62828";
            line.title = "A heading level is skipped here";
        }
        last = level;
        panel.appendChild(line);
    }
    panel.addEventListener("click", function () {
        panel.parentNode.removeChild(panel);
    });
    document.documentElement.appendChild(panel);
})();
