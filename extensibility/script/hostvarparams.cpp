/*
 * Keeps the tables of host routines that hand values back, and builds the JavaScript that does the
 * handing back at run time. AddHostVarArguments looks calls up in the tables and inserts the names
 * __corvane_var and __corvane_out_ plus the method name into the script. The helper text defines
 * those same names, so the two must change together and the helpers must be present before a
 * rewritten script runs.
 */
#include "extensibility/script/hostvarparams.h"

namespace extensibility {

namespace {

// Only the keys are lowered: the Out names keep their case, and the host's spelling of the key is
// lost. Two keys differing only in case would collapse into one.
template <class T> QHash<QString, T> byLowerName(const QHash<QString, T> &Table)
{
    QHash<QString, T> out;
    for (auto it = Table.cbegin(); it != Table.cend(); ++it)
        out.insert(it.key().toLower(), it.value());
    return out;
}

// Escapes nothing, so S must hold no quote, backslash or line break.
QString jsString(const QString &S)
{
    return QLatin1Char('\'') + S + QLatin1Char('\'');
}

} // namespace

const QHash<QString, QList<int>> &HostRefArguments()
{
    // Positions count from 0; a call too short to reach one is still accepted.
    static const QHash<QString, QList<int>> table = {
        {QStringLiteral("ExecuteCommand"), {1}},
        {QStringLiteral("ExecuteCommandAnsi"), {1}},
        {QStringLiteral("BrowseForFolder"), {0}},
        {QStringLiteral("LoadStringFromFileDetectEncoding"), {1}},
        {QStringLiteral("RegexMatchAll"), {3, 4}},
        {QStringLiteral("ExecutePhpScript"), {3}},
    };
    return table;
}

const QHash<QString, THostOutMethod> &HostOutMethods()
{
    // In plus the number of Out names must equal the argument count exactly, or the call stays
    // unrewritten: GetFunctionData needs 1 + 6 = 7. Out names are case-sensitive.
    static const QHash<QString, THostOutMethod> table = {
        {QStringLiteral("TextPosToCursorPos"), {1, {QStringLiteral("X"), QStringLiteral("Y")}}},
        {QStringLiteral("CursorPosToTextPos"), {2, {QString()}}},
        {QStringLiteral("GetSelectionForUnixNewlines"),
         {0, {QStringLiteral("SelStart"), QStringLiteral("SelLen")}}},
        {QStringLiteral("GetFunctionData"),
         {1,
          {QStringLiteral("Name"), QStringLiteral("ObjName"), QStringLiteral("ObjClass"),
           QStringLiteral("ObjSignature"), QStringLiteral("Param"), QStringLiteral("Start")}}},
        {QStringLiteral("GetCaretPos"), {0, {QStringLiteral("x"), QStringLiteral("y")}}},
    };
    return table;
}

const QHash<QString, QList<int>> &HostRefArgumentsByLowerName()
{
    static const QHash<QString, QList<int>> table = byLowerName(HostRefArguments());
    return table;
}

const QHash<QString, THostOutMethod> &HostOutMethodsByLowerName()
{
    static const QHash<QString, THostOutMethod> table = byLowerName(HostOutMethods());
    return table;
}

// For GetCaretPos(a, b), n is 0, so the host gets no arguments; then r.x goes to a and r.y to b. A
// null result hands back undefined.
QString HostVarHelpersScript()
{
    // __corvane_back hands a value to what a script passed for a var
    // parameter: an array is filled, an object (a holder of the script's
    // own, or the reference __corvane_var makes) gets it as Value.
    QString js = QStringLiteral(
        "function __corvane_back(v, x) { if (Array.isArray(v)) { v.length = 0; "
        "if (Array.isArray(x)) { for (var i = 0; i < x.length; i++) v.push(x[i]); } "
        "else v.push(x); } else if (v !== null && typeof v === 'object') v.Value = x; }\n"
        "function __corvane_var(cur, set) { if (cur !== null && typeof cur === 'object') "
        "return cur; return { get Value() { return cur; }, set Value(v) { cur = v; set(v); } }; "
        "}\n"
        "function __corvane_outcall(o, name, n, keys, a) {\n"
        "  var r = o[name].apply(o, Array.prototype.slice.call(a, 0, n));\n"
        "  for (var i = 0; i < keys.length; i++)\n"
        "    __corvane_back(a[n + i], keys[i] === '' ? r : (r === null || r === undefined "
        "? undefined : r[keys[i]]));\n"
        "  return r;\n"
        "}\n");
    // One method on every object for each host method: it reaches the
    // object the call names without the rewrite having to find where that
    // expression starts.
    for (auto it = HostOutMethods().cbegin(); it != HostOutMethods().cend(); ++it) {
        QStringList keys;
        for (const QString &k : it.value().Out)
            keys << jsString(k);
        // defineProperty leaves the method non-enumerable, so a script's for-in loops don't meet
        // it.
        js += QStringLiteral("Object.defineProperty(Object.prototype, '__corvane_out_%1', "
                             "{ configurable: true, writable: true, value: function () "
                             "{ return __corvane_outcall(this, %2, %3, [%4], arguments); } });\n")
                  .arg(it.key(), jsString(it.key()))
                  .arg(it.value().In)
                  .arg(keys.join(QLatin1String(", ")));
    }
    return js;
}

} // namespace extensibility
