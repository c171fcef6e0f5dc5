// What scripts call at run time: the helpers the emitter writes for
// translated scripts ("$" names, which no script name can be) and the common
// routines every script syntax has, JScript included (IntToStr, UpperCase,
// Copy, Pos ...). Strings count from 1 in these routines, as the Pascal and
// C-like syntaxes count them.

#include "extensibility/translate/scripttranslator.h"

namespace extensibility {

namespace {

// This text is evaluated as JavaScript, so backslashes in the raw string reach the engine
// unchanged, and the text must not contain the closing delimiter. $callv publishes a frame in a
// global while f runs; the finally block clears it even on a throw, but only if the global still
// holds this same frame. If something filled fr.a meanwhile, back receives those values before the
// result is returned. $out copies members of a result into the references that have a Value; the
// key '' stands for the result itself, and a lone '' key also makes $out return it.
const char kRuntime[] = R"JS(
var $lastException = null;
function $ref(get, set) { return { get Value() { return get(); }, set Value(v) { set(v); } }; }
function $out(m, keys, refs) {
  for (var i = 0; i < keys.length; i++) {
    var v = keys[i] === '' ? m : (m === null || m === undefined ? undefined : m[keys[i]]);
    if (refs[i] !== null && typeof refs[i] === 'object' && 'Value' in refs[i]) refs[i].Value = v;
  }
  return keys.length === 1 && keys[0] === '' ? m : undefined;
}
function $callv(f, a, back) {
  var fr = { f: f, a: null, r: undefined };
  __corvane_pending = fr;
  try { fr.r = f.apply(null, a); }
  finally { if (__corvane_pending === fr) __corvane_pending = null; }
  if (fr.a) back(fr.a);
  return fr.r;
}
function $pv(o, n) { var v = o[n]; return typeof v === 'function' ? v.call(o) : v; }
function $nil(v, what) { if (v === null || v === undefined) throw new TypeError('Cannot index ' + what + ' of nil'); }
function $ix(v, i, base) {
  if (typeof v === 'string') { if (i - base < 0 || i - base >= v.length) throw new RangeError('Character index ' + i + ' out of range'); return v.charAt(i - base); }
  $nil(v, 'an element');
  if (Array.isArray(v)) return v[i];
  if (typeof v.Tab === 'function') return v.Tab(i);
  if (typeof v.Get === 'function') return v.Get(i);
  if (v.Lines !== undefined && v.Lines !== null && typeof v.Lines === 'object') return v.Lines[i];
  return v[i];
}
function $ixm(o, n, i, base) { $nil(o, n); var v = o[n]; return typeof v === 'function' ? v.call(o, i) : $ix(v, i, base); }
function $sx(s, i, base) { return $ix(String(s), i, base); }
function $ssx(s, i, v, base) { s = String(s); var k = i - base; if (k < 0 || k >= s.length) throw new RangeError('Character index ' + i + ' out of range'); return s.substring(0, k) + String(v) + s.substring(k + 1); }
function $six(o, i, v) { $nil(o, 'an element'); if (typeof o === 'string') throw new TypeError('Assign characters to a text variable'); if (!Array.isArray(o) && typeof o.Put === 'function') o.Put(i, v); else if (o.Lines !== undefined && typeof o.Lines === 'object' && !Array.isArray(o)) o.Lines[i] = v; else o[i] = v; }
function $sixm(o, n, i, v) { $nil(o, n); var t = o[n]; if (typeof t === 'function' && n === 'Strings' && typeof o.Put === 'function') return o.Put(i, v); if (typeof t === 'function') throw new TypeError(n + ' cannot be assigned by index'); $six(t, i, v); }
function $free(x) { if (x !== null && x !== undefined && typeof x.Free === 'function') x.Free(); }
function $rg(lo, hi) { return { $range: true, lo: lo, hi: hi }; }
function $in(v, set) {
  if (!Array.isArray(set)) return false;
  for (var i = 0; i < set.length; i++) {
    var s = set[i];
    if (s !== null && typeof s === 'object' && s.$range) { if (v >= s.lo && v <= s.hi) return true; }
    else if (s == v) return true;
  }
  return false;
}
function $case(v, labels) { return $in(v, labels); }
function $zero(b) { if (b == 0) throw new RangeError('Division by zero'); }
function $div(a, b) { $zero(b); return Math.trunc(a / b); }
function $mod(a, b) { $zero(b); return a % b; }
function $fdiv(a, b) { if (typeof a === 'number' && typeof b === 'number' && b === 0 && Number.isInteger(a)) $zero(b); return a / b; }
function $and(a, b) { return typeof a === 'number' && typeof b === 'number' ? a & b : !!(a && b); }
function $or(a, b) { return typeof a === 'number' && typeof b === 'number' ? a | b : !!(a || b); }
function $xor(a, b) { return typeof a === 'number' && typeof b === 'number' ? a ^ b : !!a !== !!b; }
function $not(a) { return typeof a === 'number' ? ~a : !a; }
function $array(lo, hi) { var n = Math.floor(hi) + 1; if (!(n >= 0) || n > 16777216) throw new RangeError('Array bounds ' + lo + '..' + hi + ' are out of range'); var a = new Array(n); for (var i = 0; i < n; i++) a[i] = null; return a; }
function $setlength(a, n) {
  n = Math.floor(n); if (!(n >= 0) || n > 16777216) throw new RangeError('Length ' + n + ' is out of range');
  if (typeof a === 'string') { return a.length >= n ? a.substring(0, n) : a + ' '.repeat(n - a.length); }
  if (!Array.isArray(a)) a = [];
  var old = a.length; a.length = n; for (var i = old; i < n; i++) a[i] = null; return a;
}
function $delete(s, i, n) { s = String(s); if (i < 1 || i > s.length || n <= 0) return s; return s.substring(0, i - 1) + s.substring(i - 1 + n); }
function $insert(sub, s, i) { s = String(s); if (i < 1) i = 1; if (i > s.length + 1) i = s.length + 1; return s.substring(0, i - 1) + String(sub) + s.substring(i - 1); }
function $raise(x) { return typeof x === 'string' ? new Error(x) : x; }
function $caught(e) { $lastException = e; }
Object.defineProperty(Error.prototype, 'Message', { get: function () { return this.message; }, set: function (v) { this.message = v; }, configurable: true });
Object.defineProperty(Error.prototype, 'ClassName', { get: function () { return 'Exception'; }, configurable: true });
var Exception = { Create: function (m) { return new Error(_t(m)); } };
function ExceptionMessage() { return $lastException === null ? '' : ($lastException instanceof Error ? $lastException.message : _t($lastException)); }
function IntToStr(n) { return String(Math.trunc(Number(n))); }
function $int(s) { var t = String(s).trim(), m = /^([+-]?)(\d+|\$[0-9a-f]+|0x[0-9a-f]+)$/i.exec(t); if (!m) return null; var d = m[2].charAt(0) === '$' ? parseInt(m[2].substring(1), 16) : Number(m[2]); return m[1] === '-' ? -d : d; }
function StrToInt(s) { var n = $int(s); if (n === null) throw new Error("'" + _t(s) + "' is not a valid integer value"); return n; }
function StrToIntDef(s, d) { var n = $int(s); return n === null ? d : n; }
function FloatToStr(f) { return String(Number(f)); }
function StrToFloat(s) { var t = String(s).trim(); var f = t === '' ? NaN : Number(t); if (isNaN(f)) throw new Error("'" + _t(s) + "' is not a valid floating point value"); return f; }
function StrToFloatDef(s, d) { var t = String(s).trim(); var f = t === '' ? NaN : Number(t); return isNaN(f) ? d : f; }
function IntToHex(n, digits) { var h = (Number(n) >>> 0).toString(16).toUpperCase(); while (h.length < (digits | 0)) h = '0' + h; return h; }
function BoolToStr(b) { return b ? 'True' : 'False'; }
function UpperCase(s) { return _t(s).toUpperCase(); }
function LowerCase(s) { return _t(s).toLowerCase(); }
var AnsiUpperCase = UpperCase, AnsiLowerCase = LowerCase;
function Trim(s) { return _t(s).replace(/^[\x00-\x20]+|[\x00-\x20]+$/g, ''); }
function TrimLeft(s) { return _t(s).replace(/^[\x00-\x20]+/, ''); }
function TrimRight(s) { return _t(s).replace(/[\x00-\x20]+$/, ''); }
function Length(x) { if (x === null || x === undefined) return 0; if (typeof x === 'string' || Array.isArray(x)) return x.length; if (typeof x.Count === 'number') return x.Count; return _t(x).length; }
function Copy(s, i, n) { s = _t(s); if (i < 1) i = 1; if (n === undefined) n = s.length; if (n <= 0) return ''; return s.substr(i - 1, n); }
function Pos(sub, s) { return _t(s).indexOf(_t(sub)) + 1; }
function PosEx(sub, s, from) { if (from === undefined || from < 1) from = 1; return _t(s).indexOf(_t(sub), from - 1) + 1; }
function Chr(n) { return String.fromCharCode(n); }
function Ord(c) { if (typeof c === 'string') return c.length ? c.charCodeAt(0) : 0; if (typeof c === 'boolean') return c ? 1 : 0; return Math.trunc(Number(c)); }
function Abs(x) { return Math.abs(x); }
function Round(x) { var r = Math.round(x); return (Math.abs(x % 1) === 0.5 && r % 2 !== 0) ? r - 1 : r; }
function Trunc(x) { return Math.trunc(x); }
function Int(x) { return Math.trunc(x); }
function Frac(x) { return x - Math.trunc(x); }
function Sqrt(x) { return Math.sqrt(x); }
function Sqr(x) { return x * x; }
function Power(a, b) { return Math.pow(a, b); }
function Odd(n) { return (n & 1) === 1; }
function Min(a, b) { return a < b ? a : b; }
function Max(a, b) { return a > b ? a : b; }
function Random(n) { return n === undefined ? Math.random() : Math.floor(Math.random() * n); }
function Randomize() {}
function ShowMessage(s) { Alert(s); }
function Assigned(x) { return x !== null && x !== undefined; }
function High(a) { return typeof a === 'string' ? a.length : (a === null || a === undefined ? -1 : a.length - 1); }
function Low(a) { return typeof a === 'string' ? 1 : 0; }
function QuotedStr(s) { return "'" + _t(s).replace(/'/g, "''") + "'"; }
var rfReplaceAll = 1, rfIgnoreCase = 2;
function StringReplace(s, from, to, flags) {
  var f = Array.isArray(flags) ? flags.reduce(function (a, b) { return a | b; }, 0) : (flags | 0);
  s = _t(s); from = _t(from); to = _t(to);
  if (from === '') return s;
  var esc = from.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return s.replace(new RegExp(esc, ((f & 1) ? 'g' : '') + ((f & 2) ? 'i' : '')), function () { return to; });
}
function CompareStr(a, b) { a = _t(a); b = _t(b); return a < b ? -1 : (a > b ? 1 : 0); }
function CompareText(a, b) { return CompareStr(_t(a).toUpperCase(), _t(b).toUpperCase()); }
var AnsiCompareText = CompareText, AnsiCompareStr = CompareStr;
function SameText(a, b) { return CompareText(a, b) === 0; }
function VarToStr(v) { return _t(v); }
function VarIsNull(v) { return v === null || v === undefined; }
function Format(fmt, args) {
  var k = 0; args = Array.isArray(args) ? args : [];
  return _t(fmt).replace(/%(-?)(\d*)(?:\.(\d+))?([sdxfgeSDXFGE%])/g, function (all, left, width, prec, kind) {
    if (kind === '%') return '%';
    var v = args[k++], t;
    switch (kind.toLowerCase()) {
      case 'd': t = String(Math.trunc(Number(v))); break;
      case 'x': t = (Number(v) >>> 0).toString(16).toUpperCase(); break;
      case 'f': t = Number(v).toFixed(prec === undefined ? 2 : Number(prec)); break;
      case 'g': case 'e': t = String(Number(v)); break;
      default: t = _t(v); if (prec !== undefined) t = t.substring(0, Number(prec));
    }
    while (t.length < Number(width || 0)) t = left ? t + ' ' : ' ' + t;
    return t;
  });
}
function Now() { return Date.now() / 86400000 + 25569 - new Date().getTimezoneOffset() / 1440; }
)JS";

} // namespace

// Returns a pointer to static storage: it stays valid for the whole run and must not be freed.
// Evaluate the text at global scope before a translated script that uses the helpers, since its
// functions and variables have to become globals. If CollectScriptNames runs on the engine
// afterwards, it picks up routines such as IntToStr with this spelling and skips the "$" helpers.
const char *TranslatedScriptRuntime()
{
    return kRuntime;
}

} // namespace extensibility
