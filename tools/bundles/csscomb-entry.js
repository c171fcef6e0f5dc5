// CSScomb for the tool page: the comb with every option, in the order its
// command line loads them (by file name), and its presets; the file-system
// half only its command line uses stays out.
var Comb = require("csscomb/lib/core");
var options = [
    require("csscomb/lib/options/always-semicolon"),
    require("csscomb/lib/options/block-indent"),
    require("csscomb/lib/options/color-case"),
    require("csscomb/lib/options/color-shorthand"),
    require("csscomb/lib/options/element-case"),
    require("csscomb/lib/options/eof-newline"),
    require("csscomb/lib/options/leading-zero"),
    require("csscomb/lib/options/lines-between-rulesets"),
    require("csscomb/lib/options/quotes"),
    require("csscomb/lib/options/remove-empty-rulesets"),
    require("csscomb/lib/options/sort-order-fallback"),
    require("csscomb/lib/options/sort-order"),
    require("csscomb/lib/options/space-after-colon"),
    require("csscomb/lib/options/space-after-combinator"),
    require("csscomb/lib/options/space-after-opening-brace"),
    require("csscomb/lib/options/space-after-selector-delimiter"),
    require("csscomb/lib/options/space-before-closing-brace"),
    require("csscomb/lib/options/space-before-colon"),
    require("csscomb/lib/options/space-before-combinator"),
    require("csscomb/lib/options/space-before-opening-brace"),
    require("csscomb/lib/options/space-before-selector-delimiter"),
    require("csscomb/lib/options/space-between-declarations"),
    require("csscomb/lib/options/strip-spaces"),
    require("csscomb/lib/options/tab-size"),
    require("csscomb/lib/options/unitless-zero"),
    require("csscomb/lib/options/vendor-prefix-align"),
];

window.CSScomb = {
    create: function (config) {
        var comb = new Comb();
        options.forEach(function (o) { comb.use(o); });
        if (config && typeof config === "object")
            comb.configure(config);
        return comb;
    },
    presets: {
        csscomb: require("csscomb/config/csscomb.json"),
        zen: require("csscomb/config/zen.json"),
        yandex: require("csscomb/config/yandex.json")
    }
};
