/*
 * Runs small JavaScript programs through TScriptEngine and checks what comes back: the status, the
 * error's text and line, the result and the values handlers leave in their parameters. A test
 * first passes a program to Run, which defines its functions, and then names one for Call. The two
 * functions that rewrite a source are also tested on text alone. The time and memory limits are
 * shared by the engines, so a test that changes one has to leave a usable value behind. An engine
 * stopped at a limit refuses further calls, so such cases get an engine of their own.
 */
#include "extensibility/script/refparams.h"
#include "extensibility/script/scriptengine.h"
#include "extensibility/script/scriptwatchdog.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>

#include <gtest/gtest.h>

using namespace extensibility;
using namespace std::chrono_literals;

namespace {

class ScriptEngine : public ::testing::Test {
protected:
    // The short limit keeps tests with endless loops quick. The engine member already exists when
    // this runs, so the limit also has to reach engines made earlier.
    void SetUp() override { SetScriptTimeLimit(300ms); }
    void TearDown() override { SetScriptTimeLimit(10s); }

    TScriptStatus run(const QString &Source)
    {
        return engine.Run(Source, QStringLiteral("init.js"), error);
    }
    // Args goes both ways: it carries the arguments in, and after the call holds the values the
    // parameters ended with.
    TScriptStatus call(const QString &Name, QVariantList &Args)
    {
        return engine.Call(Name, Args, result, error);
    }

    TScriptEngine engine;
    TScriptError error;
    QVariant result;
};

} // namespace

TEST_F(ScriptEngine, HandlersHandValuesBackThroughTheirParameters)
{
    // Untouched assigns only to its local copy y, so x must come back as it went in.
    ASSERT_EQ(run("function OnKey(ch, shift) { if (ch == 'a') ch = 'b'; shift = 7; }\n"
                  "function Untouched(x) { var y = x; y = 'z'; }\n"
                  "function Returns(t) { t = t + '!'; return t.length; }\n"
                  "var Closure = (function() { var n = 0;"
                  " return function(v) { n++; v = v + n; }; })();\n"),
              TScriptStatus::Ok)
        << error.Message.toStdString();
    QVariantList args{QStringLiteral("a"), 1};
    ASSERT_EQ(call("OnKey", args), TScriptStatus::Ok);
    // OnKey turns "a" into "b" and overwrites 1 with 7; both places in the list change although
    // nothing is returned.
    EXPECT_EQ(args, (QVariantList{QStringLiteral("b"), 7}));

    args = {QStringLiteral("x")};
    ASSERT_EQ(call("Untouched", args), TScriptStatus::Ok);
    EXPECT_EQ(args, QVariantList{QStringLiteral("x")});

    args = {QStringLiteral("ab")};
    ASSERT_EQ(call("Returns", args), TScriptStatus::Ok);
    EXPECT_EQ(args, QVariantList{QStringLiteral("ab!")});
    // The return value travels apart from the parameters: t ends as "ab!", and its length 3 is the
    // result.
    EXPECT_EQ(result, QVariant(3));

    // A function value kept in a variable keeps its closure and writes back too.
    args = {10};
    // The first call raises the hidden n from 0 to 1, so v becomes 10 + 1 = 11; that works only if
    // the function keeps the n it was made with.
    ASSERT_EQ(call("Closure", args), TScriptStatus::Ok);
    EXPECT_EQ(args, QVariantList{11});
}

TEST_F(ScriptEngine, OnlyTheFunctionTheProgramCalledHandsItsValuesBack)
{
    // The handler calls a helper that assigns to its own parameter: the
    // helper's values must not land in the handler's array.
    ASSERT_EQ(run("function helper(a) { a = 'helper'; return a; }\n"
                  "function Handler(a, b) { b = helper(a); }\n"),
              TScriptStatus::Ok);
    QVariantList args{QStringLiteral("in"), QString()};
    ASSERT_EQ(call("Handler", args), TScriptStatus::Ok);
    // helper sets its own a to 'helper' and returns it into Handler's b. Were the inner values
    // handed back too, the first entry would read "helper" and not "in".
    EXPECT_EQ(args, (QVariantList{QStringLiteral("in"), QStringLiteral("helper")}));
}

TEST_F(ScriptEngine, CodeThatCannotHandValuesBackStillRuns)
{
    // Forms in which writing parameters back is impossible or the text is hard to scan: a slash
    // may start a regular expression or divide, as in (4) / 2 / 1, and a brace may belong to a
    // template. The values left in args are not checked, only that F runs.
    const struct {
        const char *What;
        const char *Source;
    } cases[] = {
        {"strict script", "'use strict';\nfunction F(a) { a = 2; return 'ran'; }"},
        {"strict function", "function F(a) { 'use strict'; a = 2; return 'ran'; }"},
        {"function inside a strict one",
         "function Outer() { \"use strict\"; return function(a) { a = 2; return 'ran'; }; }\n"
         "var F = Outer();"},
        {"class method body",
         "class K { m() { function inner(a) { a = 1; return 'ran'; } return inner; } }\n"
         "var F = new K().m();"},
        {"default value", "function F(a = 1) { a = 2; return 'ran'; }"},
        {"rest parameter", "function F(...a) { return 'ran'; }"},
        {"generator", "function* G(a) { yield 1; }\nfunction F(a) { a = 2; G(1).next(); "
                      "return 'ran'; }"},
        {"regular expressions and templates",
         "var re = /[{}]/g, t = `a${ {b: 1}.b }}`;\n"
         "function F(a) { a = 2; return 'ran' + '}'.replace(re, '') + t.length; }"},
        {"division after a call", "function F(a) { var x = (4) / 2 / 1; a = x; return 'ran'; }"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        // The cases all define F, so each gets a new engine and cannot pass by means of an earlier
        // F.
        TScriptEngine e;
        ASSERT_EQ(e.Run(QString::fromUtf8(c.Source), "init.js", error), TScriptStatus::Ok)
            << error.Message.toStdString();
        QVariantList args{1};
        ASSERT_EQ(e.Call("F", args, result, error), TScriptStatus::Ok)
            << error.Message.toStdString();
        // Only the start is compared because the template case adds a length: its t is "a1}",
        // giving "ran3".
        EXPECT_TRUE(result.toString().startsWith("ran"));
    }
}

TEST(ReferenceParameters, TheRewriteKeepsLinesAndLeavesNonCodeAlone)
{
    // Two of the three "function" words stand in a comment and a string; only f is code. Its
    // parameter list runs over two lines to show that the place of the brace counts.
    const QString source = "// function inComment(a) {\n"
                           "var s = \"function inString(a) {\";\n"
                           "function f(a,\n b) {\n  return a;\n}\n";
    const QString out = AddReferenceParameters(source);
    // An equal number of line breaks is what lets error lines in the rewritten text hold for the
    // script as written.
    EXPECT_EQ(out.count('\n'), source.count('\n'));
    EXPECT_EQ(out.count("__corvane_take"), 1);
    // The added code follows the opening brace on the same line, before the function's first
    // statement.
    EXPECT_TRUE(out.contains("b) {var __corvaneF"));
    // A text the scanner cannot follow to its end is left as it is.
    EXPECT_EQ(AddReferenceParameters("function f(a) { var s = 'open;\n}"),
              "function f(a) { var s = 'open;\n}");
}

TEST_F(ScriptEngine, ErrorsComeBackWithTheirLine)
{
    ASSERT_EQ(run("var x = 1;\n"
                  "function Throws() {\n"
                  "  throw new Error('boom');\n"
                  "}\n"
                  "function ThrowsText() {\n"
                  "  throw 'plain text';\n"
                  "}\n"
                  "function Missing() { return nothing.here; }\n"),
              TScriptStatus::Ok);
    QVariantList args;
    EXPECT_EQ(call("Throws", args), TScriptStatus::Error);
    // Lines count from 1 within the whole text given to Run, not from the start of the function.
    EXPECT_EQ(error.Line, 3);
    EXPECT_EQ(error.Message, "Error: boom");
    EXPECT_EQ(engine.LastSourcePos(), "3");
    EXPECT_EQ(call("ThrowsText", args), TScriptStatus::Error);
    EXPECT_EQ(error.Line, 6);
    EXPECT_EQ(error.Message, "plain text");
    EXPECT_EQ(call("Missing", args), TScriptStatus::Error);
    EXPECT_EQ(error.Line, 8);
    EXPECT_TRUE(error.Message.startsWith("ReferenceError"));
    // A name that is not defined has its own status, so a caller can tell a handler that is absent
    // from one that failed.
    EXPECT_EQ(call("NotDefined", args), TScriptStatus::NoFunction);
    // The engine goes on working after errors.
    ASSERT_EQ(run("function Fine() { return 5; }"), TScriptStatus::Ok);
    EXPECT_EQ(call("Fine", args), TScriptStatus::Ok);
    EXPECT_EQ(result, QVariant(5));
}

TEST_F(ScriptEngine, CompileAndRunErrorsOfTheMainProgramDiffer)
{
    // The valid first line does not hide the mistake: the text is compiled as a whole before any
    // of it runs.
    EXPECT_EQ(run("var a = 1;\nvar b = ;\n"), TScriptStatus::Error);
    EXPECT_TRUE(error.Compile);
    EXPECT_EQ(error.Line, 2);
    // Nothing of a text that does not compile has run.
    QVariantList args;
    EXPECT_EQ(run("function Ran() {}\nvar c = ;"), TScriptStatus::Error);
    // Function declarations are set up before the first statement runs, so Ran would exist if any
    // part of this text had been executed.
    EXPECT_EQ(call("Ran", args), TScriptStatus::NoFunction);

    // JSON.parse throws a SyntaxError while the program runs, so the error's name cannot tell the
    // two kinds apart; only Compile does.
    EXPECT_EQ(run("var a = 1;\n\nJSON.parse('{');\n"), TScriptStatus::Error);
    EXPECT_FALSE(error.Compile);
    EXPECT_EQ(error.Line, 3);
}

TEST_F(ScriptEngine, ALoopIsInterruptedAtTheTimeLimitAndTheEngineStops)
{
    ASSERT_EQ(run("function Spin() { for (;;) {} }\nfunction Fine() { return 1; }"),
              TScriptStatus::Ok);
    QVariantList args;
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(call("Spin", args), TScriptStatus::TimedOut);
    // Far above the 300 ms limit, to leave room for a busy machine while still failing if the loop
    // is not cut off promptly.
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(engine.Stopped());
    // Fine is harmless and was defined before the timeout, but a stopped engine turns down every
    // call, not just the one that looped.
    EXPECT_EQ(call("Fine", args), TScriptStatus::Refused);
    // Other engines are not affected.
    TScriptEngine other;
    ASSERT_EQ(other.Run("function Fine() { return 1; }", "b.js", error), TScriptStatus::Ok);
    EXPECT_EQ(other.Call("Fine", args, result, error), TScriptStatus::Ok);
}

TEST_F(ScriptEngine, AMainProgramThatLoopsIsInterruptedToo)
{
    // Here the loop is in the top-level code, so the limit has to cover Run as well as Call.
    EXPECT_EQ(run("var i = 0;\nwhile (true) { i++; }\n"), TScriptStatus::TimedOut);
    EXPECT_TRUE(engine.Stopped());
}

namespace {

// What a script reaches of the program: a call that runs another plug-in's
// handler, and one that waits for the user.
class TNestingHost : public QObject {
    Q_OBJECT
public:
    // Borrowed, not owned; it has to be set before a script calls nested().
    TScriptEngine *Inner = nullptr;
    // Q_INVOKABLE makes the method callable from scripts as Host.nested(); the moc file included
    // at the end of this source supplies the code for that.
    Q_INVOKABLE void nested()
    {
        QVariantList a;
        QVariant r;
        TScriptError e;
        // Busy takes 500 ms, so the two calls together use up the whole 1,000 ms limit. Each must
        // still succeed, and none of that time may count against the script outside.
        Statuses << Inner->Call("Busy", a, r, e) << Inner->Call("Busy", a, r, e);
    }
    Q_INVOKABLE void askUser()
    {
        // While the guard is in scope the running script's clock does not count; it has to exist
        // before the waiting starts.
        TScriptWaitGuard waiting;
        QElapsedTimer t;
        t.start();
        // Spins for a second in place of a real dialog, so the test needs neither a user nor an
        // event loop.
        while (t.elapsed() < 1000) {
        }
    }
    // Collected here and compared after the outer call has returned, since the nested calls happen
    // deep inside the script.
    QList<TScriptStatus> Statuses;
};

} // namespace

TEST_F(ScriptEngine, OnlyTheInnermostCallRunsAgainstTheClock)
{
    // Each call's own time (300 ms) stays well inside the limit on a busy machine; the
    // calls with what they wait for or nest (1,300 ms) go past it.
    SetScriptTimeLimit(1000ms);
    TScriptEngine inner;
    ASSERT_EQ(inner.Run("function Busy() { var t = Date.now(); while (Date.now() - t < 500) {} }",
                        "inner.js", error),
              TScriptStatus::Ok);
    TNestingHost host;
    host.Inner = &inner;
    // host lives on the stack and has no parent, so newQObject would otherwise let the script's
    // garbage collector delete it. This has to come before the object is handed over.
    KeepProgramOwnership(&host);
    engine.JS().globalObject().setProperty("Host", engine.JS().newQObject(&host));
    // Outer takes 150 + 2 × 500 + 150 = 1,300 ms in total and Waits 150 + 1,000 + 150, both over
    // the limit, but each spends only 300 ms in its own code.
    ASSERT_EQ(run("function spin(ms) { var t = Date.now(); while (Date.now() - t < ms) {} }\n"
                  "function Outer() { spin(150); Host.nested(); spin(150); }\n"
                  "function Waits() { spin(150); Host.askUser(); spin(150); }\n"),
              TScriptStatus::Ok);
    QVariantList args;
    EXPECT_EQ(call("Outer", args), TScriptStatus::Ok) << error.Message.toStdString();
    EXPECT_EQ(host.Statuses, (QList<TScriptStatus>{TScriptStatus::Ok, TScriptStatus::Ok}));
    EXPECT_EQ(call("Waits", args), TScriptStatus::Ok) << error.Message.toStdString();
}

TEST_F(ScriptEngine, EndlessRecursionEndsInAnErrorAtTheCallThatRecurses)
{
    ASSERT_EQ(run("var unused = 0;\n"
                  "function Deep(n) {\n"
                  "  var next = n + 1;\n"
                  "  return Deep(next) + 1;\n"
                  "}\n"),
              TScriptStatus::Ok);
    QVariantList args{0};
    EXPECT_EQ(call("Deep", args), TScriptStatus::Error);
    EXPECT_TRUE(error.Message.startsWith("RangeError")) << error.Message.toStdString();
    EXPECT_EQ(error.Line, 4);
    // Running out of stack is an ordinary script error; unlike a timeout it leaves the engine
    // usable.
    EXPECT_FALSE(engine.Stopped());
}

TEST_F(ScriptEngine, AStoppedScriptNamesTheLineItWasStuckAt)
{
    // Every case below runs until the limit, so a shorter one keeps the whole test quick.
    SetScriptTimeLimit(200ms);
    const struct {
        const char *What;
        const char *Source; // defines Stuck(); the expected line holds "@"
    } cases[] = {
        {"loop with a block", "function Stuck() {\n  var n = 0;\n  for (;;) { n++; } // @\n}"},
        {"while without a block", "function Stuck() {\n  var n = 0;\n  while (true) n++; // @\n}"},
        {"counting loop without a block or condition",
         "function Stuck() {\n  var n = 0;\n  for (var i = 0;; i++) n++; // @\n}"},
        {"do loop", "function Stuck() {\n  var n = 0;\n  do { n++; } // @\n  while (n > 0);\n}"},
        {"for-of over an endless iterator",
         "var all = {[Symbol.iterator]() { return {next: () => ({done: false})}; }};\n"
         "function Stuck() {\n  for (const x of all) { // @\n    x;\n  }\n}"},
        {"loop in a helper the handler calls",
         "var spin = (ms) => {\n  for (;;) {} // @\n};\nfunction Stuck() {\n  spin(1);\n}"},
        {"strict script",
         "'use strict';\nfunction Stuck() {\n  let n = 0;\n  while (n >= 0) { n++; } // @\n}"},
        {"loop in a string is no loop",
         "var s = 'while (1) {';\nfunction Stuck() {\n  var n = 0;\n  for (;;) { n++; } // @\n}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        const QString source = QString::fromUtf8(c.Source);
        const int expected = source.left(source.indexOf('@')).count('\n') + 1;
        TScriptEngine e;
        ASSERT_EQ(e.Run(source, "init.js", error), TScriptStatus::Ok)
            << error.Message.toStdString();
        QVariantList args;
        EXPECT_EQ(e.Call("Stuck", args, result, error), TScriptStatus::TimedOut);
        EXPECT_EQ(error.Line, expected);
        // The position is kept as text and has to agree with the error's line.
        EXPECT_EQ(e.LastSourcePos(), QString::number(expected));
    }
    // The main program is noted as well.
    EXPECT_EQ(run("var i = 0;\n\nwhile (i >= 0)\n  i++;\n"), TScriptStatus::TimedOut);
    EXPECT_EQ(error.Line, 3);
}

TEST(LineNotes, KeepLinesAndLeaveWhatIsNoLoopAlone)
{
    const QString source = "var o = {for: 1, while: 2};\n"
                           "// while (x) {\n"
                           "var t = `for (;;) {`;\n"
                           "o.for(1);\n"
                           "switch (o.for) { case 1: break; }\n"
                           "for (var k in o) {\n  k;\n}\n"
                           "do {\n} while (o.x);\n";
    const QString out = AddLineNotes(source);
    // The notes carry line numbers of the original text, so adding them must not move any line.
    EXPECT_EQ(out.count('\n'), source.count('\n'));
    // One note per loop: a do loop's "while" is no loop of its own.
    EXPECT_EQ(out.count("__corvane_l="), 2) << out.toStdString();
    // The note is an assignment of the loop's line placed first in its body, so it is renewed on
    // each pass.
    EXPECT_TRUE(out.contains("for (var k in o) {__corvane_l=6;"));
    EXPECT_TRUE(out.contains("do {__corvane_l=9;\n} while (o.x);"));
}

TEST_F(ScriptEngine, ATextThatDoesNotCompileIsToldWithItsLineAndColumn)
{
    // Lines and columns count from 1, and the column is that of the unexpected sign: in "  var b =
    // ;" the semicolon is the 11th character. For the string left open it is the opening quote,
    // column 9.
    const struct {
        const char *Source;
        int Line, Column;
    } cases[] = {
        {"var a = 1;\n  var b = ;\n", 2, 11},
        {"function f() {\n  return (1;\n}\n", 2, 12},
        {"var s = 'abc\n';\n", 1, 9},
        {"x = 1;\nif (x == ) {\n}\n", 2, 10},
        // A block left open: the last line, no column.
        {"function h() {\n  var x = 1;\n", 3, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Source);
        // A new engine for each text, so no error or name from an earlier case can play a part.
        TScriptEngine e;
        EXPECT_EQ(e.Run(QString::fromLatin1(c.Source), "init.js", error), TScriptStatus::Error);
        EXPECT_TRUE(error.Compile);
        EXPECT_EQ(error.Line, c.Line);
        EXPECT_EQ(error.Column, c.Column);
        EXPECT_TRUE(error.Message.startsWith("SyntaxError")) << error.Message.toStdString();
    }
}

TEST_F(ScriptEngine, JScriptCallsOfHostRoutinesWriteIntoTheVariablesTheyName)
{
    // Stand-ins of the host's routines with var parameters, as the host
    // registers them: outside the script's own text.
    const auto hostRoutines = [](TScriptEngine &E) {
        // ExecuteCommand writes through __corvane_back into whatever its second argument refers
        // to. The position routines return their values instead, so there the rewritten call has
        // to share them out to the variables named.
        E.JS().evaluate("function ExecuteCommand(c, out) { __corvane_back(out, 'hello\\n');"
                        " return true; }\n"
                        "var Ed = { TextPosToCursorPos: function (p) {"
                        " return {X: p % 10, Y: Math.floor(p / 10)}; },"
                        " CursorPosToTextPos: function (x, y) { return y * 10 + x; } };\n");
        // Has to be switched on before Run, because the script's text is what gets rewritten.
        E.SetRewriteHostVarArguments(true);
    };
    hostRoutines(engine);
    // The targets differ on purpose: a plain variable, an object with Value, an array, a property
    // and an array element. One call spans two lines, and the last one names no variable.
    const QString source = "function Run() {\n"
                           "  var out = 'none', r = ExecuteCommand('x', out);\n"
                           "  var holder = {Value: ''}; ExecuteCommand('x', holder);\n"
                           "  var arr = []; ExecuteCommand('x', arr);\n"
                           "  var o = {t: ''}; ExecuteCommand('x', o.t);\n"
                           "  var list = ['', '']; ExecuteCommand('x', list[1]);\n"
                           "  var x = 0, y = 0; Ed.TextPosToCursorPos(42, x,\n"
                           "    y);\n"
                           "  var p = 0, q = Ed.CursorPosToTextPos(3, 4, p);\n"
                           "  var z = Ed.TextPosToCursorPos(17);\n"
                           "  return [out, holder.Value, arr[0], o.t, list[1], x, y, p, q, r,"
                           " z.X].join('|');\n"
                           "}\n"
                           "function Fail() {\n  undefinedCall();\n}\n";
    ASSERT_EQ(run(source), TScriptStatus::Ok) << error.Message.toStdString();
    QVariantList none;
    ASSERT_EQ(call("Run", none), TScriptStatus::Ok) << error.Message.toStdString();
    // Position 42 gives X = 42 % 10 = 2 and Y = 4, and (3, 4) gives 4 * 10 + 3 = 43, both in p and
    // as the result q. Without a variable to fill, z stays the returned object, with X = 7.
    EXPECT_EQ(result.toString(), "hello\n|hello\n|hello\n|hello\n|hello\n|2|4|43|43|true|7");
    // The rewrite keeps every line where it was.
    EXPECT_EQ(call("Fail", none), TScriptStatus::Error);
    EXPECT_EQ(error.Line, 14);

    // A script with a routine of that name of its own calls its own, as it wrote it.
    TScriptEngine own;
    hostRoutines(own);
    ASSERT_EQ(own.Run("function ExecuteCommand(c, out) { return typeof out; }\n"
                      "function Run() { var s = ''; return ExecuteCommand('x', s); }\n",
                      "init.js", error),
              TScriptStatus::Ok);
    ASSERT_EQ(own.Call("Run", none, result, error), TScriptStatus::Ok);
    // Had the argument been wrapped for writing back, typeof would give "object" here.
    EXPECT_EQ(result.toString(), "string");
}

TEST_F(ScriptEngine, AScriptIsBoundInMemory)
{
    // Memory is the limit under test: the fixture's short time limit would
    // race it on a busy machine, where growing to the limit takes longer.
    SetScriptTimeLimit(10s);
    // 96 shifted left by 20 is 96 MB in bytes, the figure the out-of-memory message below has to
    // name.
    SetScriptMemoryLimit(qint64(96) << 20);
    // A single request for more than the limit is refused before anything is
    // taken: an ordinary error at the script's line, and the engine goes on.
    const struct {
        // Each asks for far more than 96 MB: Float64Array(2 ** 28) needs eight bytes an element, 2
        // GB in all. In the last one setting length must pass, and fill, which would have to write
        // the elements, must be refused.
        const char *Source;
        // Name of the refused routine, which has to follow "RangeError: " in the message.
        const char *Refused;
    } requests[] = {
        {"function Big() {\n  var s = 'x'.repeat(2 ** 30);\n}", "repeat"},
        {"function Big() {\n  var s = ''.padEnd(2 ** 29, 'ab');\n}", "padEnd"},
        {"function Big() {\n  var b = new ArrayBuffer(2 ** 31);\n}", "ArrayBuffer"},
        {"function Big() {\n  var b = new Float64Array(2 ** 28);\n}", "Float64Array"},
        {"function Big() {\n  var a = []; a.length = 2 ** 30; a.fill(0);\n}", "fill"},
    };
    for (const auto &r : requests) {
        SCOPED_TRACE(r.Source);
        TScriptEngine e;
        ASSERT_EQ(e.Run(r.Source, "init.js", error), TScriptStatus::Ok);
        QVariantList args;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(e.Call("Big", args, result, error), TScriptStatus::Error);
        // A quick answer shows that the request was turned down beforehand, not after the memory
        // had been filled.
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_TRUE(error.Message.startsWith(QStringLiteral("RangeError: ") + r.Refused))
            << error.Message.toStdString();
        EXPECT_EQ(error.Line, 2);
        EXPECT_FALSE(e.Stopped());
    }
    // Small requests and the wrapped constructors still work as before.
    ASSERT_EQ(run("function Small() { return 'ab'.repeat(3) + 'x'.padStart(3, '-') +"
                  " [1, 2].join('+') + new Uint8Array(4).length +"
                  " (new Uint8Array(2) instanceof Uint8Array) + new ArrayBuffer(8).byteLength; }"),
              TScriptStatus::Ok);
    QVariantList none;
    ASSERT_EQ(call("Small", none), TScriptStatus::Ok) << error.Message.toStdString();
    // In order: "ababab", "--x", "1+2", the length 4, "true" and 8 bytes. The instanceof part
    // checks that objects from a wrapped constructor still count as its instances.
    EXPECT_EQ(result.toString(), "ababab--x1+24true8");

    // Growing step by step, the script is stopped at the limit.
    ASSERT_EQ(run("function Grow() {\n"
                  "  var parts = [];\n"
                  "  for (var i = 0; ; i++)\n"
                  "    parts.push('x'.repeat(1 << 20) + i);\n"
                  "}\n"),
              TScriptStatus::Ok);
    // Each piece is only about 1 MB and passes as a single request; it is their sum that crosses
    // the limit, and this time the engine is stopped for good.
    EXPECT_EQ(call("Grow", none), TScriptStatus::OutOfMemory);
    EXPECT_EQ(error.Line, 3);
    EXPECT_TRUE(error.Message.contains("96 MB")) << error.Message.toStdString();
    EXPECT_TRUE(engine.Stopped());
    // TearDown restores only the time limit, so the memory limit has to be raised again here for
    // the tests that follow.
    SetScriptMemoryLimit(qint64(512) << 20);
}

namespace {

// The process's peak resident memory since the last reset, in bytes.
qint64 peakResident()
{
    // Linux keeps the peak in the VmHWM line in units of 1,024 bytes: "VmHWM:  2048 kB" gives 2048
    // * 1024 = 2,097,152. Where the file or the line is absent the result is -1.
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

bool resetPeakResident()
{
    QFile refs("/proc/self/clear_refs");
    // On Linux, writing 5 to this file sets the recorded peak back to the memory resident now.
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace

TEST_F(ScriptEngine, AScriptThatGrowsInBigStepsIsStoppedNearItsBound)
{
#ifdef CORVANE_SCRIPT_ALLOCATIONS_UNWATCHED
    GTEST_SKIP() << "the sanitizers' allocators are not watched: sampling alone bounds scripts";
#endif
    // Without a reset, the highest use by any earlier test would hide the growth measured here, so
    // the test is skipped.
    if (!resetPeakResident())
        GTEST_SKIP() << "the peak resident memory cannot be reset here";
    // Growing to the bound must end by memory and not by time, so the fixture's 300 ms would be
    // too short.
    SetScriptTimeLimit(30s);
    const qint64 limit = qint64(96) << 20;
    SetScriptMemoryLimit(limit);
    const char *growers[] = {
        // Each step copies the whole string into a block twice its size.
        "function Grow() {\n  var s = 'x';\n  while (true) s = s + s;\n}\n",
        // Pieces, then from time to time a block for all of them.
        "function Grow() {\n  var s = '';\n  for (var i = 0; ; i++) s += 'abcdefghijklmnopq' + "
        "i;\n}\n",
        "function Grow() {\n  var a = [1];\n  while (true) a = a.concat(a);\n}\n",
        "function Grow() {\n  var parts = [];\n  for (var i = 0; ; i++) parts.push('x'.repeat(1 << "
        "20) + i);\n}\n",
    };
    for (const char *source : growers) {
        SCOPED_TRACE(source);
        // An engine of its own for each grower, since the one before was stopped; it is released
        // at the end of the round so that its memory does not weigh on the next.
        auto e = std::make_unique<TScriptEngine>();
        ASSERT_EQ(e->Run(source, "init.js", error), TScriptStatus::Ok);
        QVariantList none;
        ASSERT_TRUE(resetPeakResident());
        // Right after the reset the peak equals the present use, so the difference taken later
        // covers only what the call added.
        const qint64 before = peakResident();
        EXPECT_EQ(e->Call("Grow", none, result, error), TScriptStatus::OutOfMemory);
        const qint64 growth = peakResident() - before;
        // An eighth on top allows for the step during which the limit is noticed: 96 + 12 = 108
        // MB. Doubling the string unwatched would overshoot this.
        EXPECT_LT(growth, limit + limit / 8) << "grew " << (growth >> 20) << " MB";
        e.reset();
    }
    SetScriptMemoryLimit(qint64(512) << 20);
}

#include "test_scriptengine.moc"
