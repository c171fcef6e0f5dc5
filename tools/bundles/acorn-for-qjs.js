// Writes acorn's browser build for Qt's JavaScript engine (V4), which runs the
// program's own script syntax check. Two spots of acorn are put in a form V4
// reads as acorn means them:
// - "return prop.key = <a> || <b> ? <c> : <d>" left prop.key unset in V4
//   (Qt 6.4), so every object literal and class body failed to parse;
// - the FUNC_* flags are declared after the functions that use them, which V4
//   reports as a warning every time the script is loaded.
// Either spot not found (another acorn) stops the build rather than shipping
// a parser that fails on valid scripts.
"use strict";
const fs = require("fs");
const [from, to] = process.argv.slice(2);
let text = fs.readFileSync(from, "utf8");

function replaceOnce(what, by) {
  const at = text.indexOf(what);
  if (at < 0 || text.indexOf(what, at + 1) >= 0) {
    console.error(`acorn-for-qjs: ${from} is not the acorn this script knows: ${what.slice(0, 60)}`);
    process.exit(1);
  }
  text = text.slice(0, at) + by + text.slice(at + what.length);
}

replaceOnce(
  '    return prop.key = this.type === types$1.num || this.type === types$1.string ? this.parseExprAtom() : this.parseIdent(this.options.allowReserved !== "never")\n',
  '    var key = this.type === types$1.num || this.type === types$1.string ? this.parseExprAtom() : this.parseIdent(this.options.allowReserved !== "never");\n' +
    "    prop.key = key;\n    return key\n");
const flags = "  var FUNC_STATEMENT = 1, FUNC_HANGING_STATEMENT = 2, FUNC_NULLABLE_ID = 4;\n";
replaceOnce(flags, "");
replaceOnce("  var pp$8 = Parser.prototype;\n", flags + "  var pp$8 = Parser.prototype;\n");

const old = fs.existsSync(to) ? fs.readFileSync(to, "utf8") : null;
if (old !== text) fs.writeFileSync(to, text);
