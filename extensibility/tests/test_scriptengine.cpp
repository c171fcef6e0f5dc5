#include "extensibility/script/refparams.h"
#include "extensibility/script/scriptengine.h"
#include "extensibility/script/scriptwatchdog.h"

#include <QElapsedTimer>
#include <QJSEngine>

#include <gtest/gtest.h>

using namespace extensibility;
using namespace std::chrono_literals;

namespace {

class ScriptEngine : public ::testing::Test {
protected:
    void SetUp() override { SetScriptTimeLimit(300ms); }
    void TearDown() override { SetScriptTimeLimit(10s); }

    TScriptStatus run(const QString &Source)
    {
        return engine.Run(Source, QStringLiteral("init.js"), error);
    }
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
    ASSERT_EQ(run("function OnKey(ch, shift) { if (ch == 'a') ch = 'b'; shift = 7; }\n"
                  "function Untouched(x) { var y = x; y = 'z'; }\n"
                  "function Returns(t) { t = t + '!'; return t.length; }\n"
                  "var Closure = (function() { var n = 0;"
                  " return function(v) { n++; v = v + n; }; })();\n"),
              TScriptStatus::Ok)
        << error.Message.toStdString();
    QVariantList args{QStringLiteral("a"), 1};
    ASSERT_EQ(call("OnKey", args), TScriptStatus::Ok);
    EXPECT_EQ(args, (QVariantList{QStringLiteral("b"), 7}));

    args = {QStringLiteral("x")};
    ASSERT_EQ(call("Untouched", args), TScriptStatus::Ok);
    EXPECT_EQ(args, QVariantList{QStringLiteral("x")});

    args = {QStringLiteral("ab")};
    ASSERT_EQ(call("Returns", args), TScriptStatus::Ok);
    EXPECT_EQ(args, QVariantList{QStringLiteral("ab!")});
    EXPECT_EQ(result, QVariant(3));

    // A function value kept in a variable keeps its closure and writes back too.
    args = {10};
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
    EXPECT_EQ(args, (QVariantList{QStringLiteral("in"), QStringLiteral("helper")}));
}

TEST_F(ScriptEngine, CodeThatCannotHandValuesBackStillRuns)
{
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
        TScriptEngine e;
        ASSERT_EQ(e.Run(QString::fromUtf8(c.Source), "init.js", error), TScriptStatus::Ok)
            << error.Message.toStdString();
        QVariantList args{1};
        ASSERT_EQ(e.Call("F", args, result, error), TScriptStatus::Ok)
            << error.Message.toStdString();
        EXPECT_TRUE(result.toString().startsWith("ran"));
    }
}

TEST(ReferenceParameters, TheRewriteKeepsLinesAndLeavesNonCodeAlone)
{
    const QString source = "// function inComment(a) {\n"
                           "var s = \"function inString(a) {\";\n"
                           "function f(a,\n b) {\n  return a;\n}\n";
    const QString out = AddReferenceParameters(source);
    EXPECT_EQ(out.count('\n'), source.count('\n'));
    EXPECT_EQ(out.count("__corvane_take"), 1);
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
    EXPECT_EQ(error.Line, 3);
    EXPECT_EQ(error.Message, "Error: boom");
    EXPECT_EQ(engine.LastSourcePos(), "3");
    EXPECT_EQ(call("ThrowsText", args), TScriptStatus::Error);
    EXPECT_EQ(error.Line, 6);
    EXPECT_EQ(error.Message, "plain text");
    EXPECT_EQ(call("Missing", args), TScriptStatus::Error);
    EXPECT_EQ(error.Line, 8);
    EXPECT_TRUE(error.Message.startsWith("ReferenceError"));
    EXPECT_EQ(call("NotDefined", args), TScriptStatus::NoFunction);
    // The engine goes on working after errors.
    ASSERT_EQ(run("function Fine() { return 5; }"), TScriptStatus::Ok);
    EXPECT_EQ(call("Fine", args), TScriptStatus::Ok);
    EXPECT_EQ(result, QVariant(5));
}

TEST_F(ScriptEngine, CompileAndRunErrorsOfTheMainProgramDiffer)
{
    EXPECT_EQ(run("var a = 1;\nvar b = ;\n"), TScriptStatus::Error);
    EXPECT_TRUE(error.Compile);
    EXPECT_EQ(error.Line, 2);
    // Nothing of a text that does not compile has run.
    QVariantList args;
    EXPECT_EQ(run("function Ran() {}\nvar c = ;"), TScriptStatus::Error);
    EXPECT_EQ(call("Ran", args), TScriptStatus::NoFunction);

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
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(engine.Stopped());
    EXPECT_EQ(call("Fine", args), TScriptStatus::Refused);
    // Other engines are not affected.
    TScriptEngine other;
    ASSERT_EQ(other.Run("function Fine() { return 1; }", "b.js", error), TScriptStatus::Ok);
    EXPECT_EQ(other.Call("Fine", args, result, error), TScriptStatus::Ok);
}

TEST_F(ScriptEngine, AMainProgramThatLoopsIsInterruptedToo)
{
    EXPECT_EQ(run("var i = 0;\nwhile (true) { i++; }\n"), TScriptStatus::TimedOut);
    EXPECT_TRUE(engine.Stopped());
}

namespace {

// What a script reaches of the program: a call that runs another plug-in's
// handler, and one that waits for the user.
class TNestingHost : public QObject {
    Q_OBJECT
public:
    TScriptEngine *Inner = nullptr;
    Q_INVOKABLE void nested()
    {
        QVariantList a;
        QVariant r;
        TScriptError e;
        Statuses << Inner->Call("Busy", a, r, e) << Inner->Call("Busy", a, r, e);
    }
    Q_INVOKABLE void askUser()
    {
        TScriptWaitGuard waiting;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 800) {
        }
    }
    QList<TScriptStatus> Statuses;
};

} // namespace

TEST_F(ScriptEngine, OnlyTheInnermostCallRunsAgainstTheClock)
{
    SetScriptTimeLimit(600ms);
    TScriptEngine inner;
    ASSERT_EQ(inner.Run("function Busy() { var t = Date.now(); while (Date.now() - t < 400) {} }",
                        "inner.js", error),
              TScriptStatus::Ok);
    TNestingHost host;
    host.Inner = &inner;
    KeepProgramOwnership(&host);
    engine.JS().globalObject().setProperty("Host", engine.JS().newQObject(&host));
    ASSERT_EQ(run("function spin(ms) { var t = Date.now(); while (Date.now() - t < ms) {} }\n"
                  "function Outer() { spin(150); Host.nested(); spin(150); }\n"
                  "function Waits() { spin(150); Host.askUser(); spin(150); }\n"),
              TScriptStatus::Ok);
    QVariantList args;
    EXPECT_EQ(call("Outer", args), TScriptStatus::Ok) << error.Message.toStdString();
    EXPECT_EQ(host.Statuses, (QList<TScriptStatus>{TScriptStatus::Ok, TScriptStatus::Ok}));
    EXPECT_EQ(call("Waits", args), TScriptStatus::Ok) << error.Message.toStdString();
}

TEST_F(ScriptEngine, EndlessRecursionEndsInAnError)
{
    ASSERT_EQ(run("function Deep(n) { return Deep(n + 1) + 1; }"), TScriptStatus::Ok);
    QVariantList args{0};
    EXPECT_EQ(call("Deep", args), TScriptStatus::Error);
    EXPECT_TRUE(error.Message.startsWith("RangeError")) << error.Message.toStdString();
    EXPECT_FALSE(engine.Stopped());
}

#include "test_scriptengine.moc"
