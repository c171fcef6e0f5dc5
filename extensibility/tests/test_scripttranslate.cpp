// The C++Script and PascalScript translators: what translated programs
// compute, the line and column of what the front ends cannot read, the
// lines errors raised while running name, and that no text, however broken,
// crashes or hangs them.

#include "extensibility/script/scriptengine.h"
#include "extensibility/translate/scripttranslator.h"

#include <QJSEngine>
#include <QObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace extensibility;

namespace {

// A host object with a method, a property and a method whose var
// parameters come back as members of a map.
class THost : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    Q_INVOKABLE QString Hello() const { return QStringLiteral("hi"); }
    // Splits Pos into a remainder and a quotient by 5, so the two outputs differ and a swap is
    // noticed: 7 gives X = 2, Y = 1 and 13 gives X = 3, Y = 2.
    Q_INVOKABLE QVariantMap TextPosToCursorPos(int Pos) const
    {
        return {{QStringLiteral("X"), Pos % 5}, {QStringLiteral("Y"), Pos / 5}};
    }
    int Count() const { return 3; }
};

// Holds one engine and one set of known names per test. Translating and running are separate
// steps, so tests can call TranslateScript alone or go through result() to do both.
class ScriptTranslate : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Alert does nothing here but has to exist: the error cases call it, and an unknown name
        // would be reported in place of the mistake they are about.
        engine.JS().evaluate(QStringLiteral(
            "function _t(v) { return (v === null || v === undefined || typeof v === 'object') ? "
            "'' : String(v); }\nfunction Alert(s) {}\n"));
        engine.JS().evaluate(QString::fromLatin1(TranslatedScriptRuntime()));
        engine.JS().globalObject().setProperty(QStringLiteral("Host"),
                                               engine.JS().newQObject(&host));
        // The host is a member of the fixture and has no parent. The script engine's garbage
        // collector must not take it for its own and delete it.
        KeepProgramOwnership(&host);
        // Names are collected last, once the runtime and Host are in the global object. Anything
        // added to the engine afterwards is missing from this set, and the translator reports
        // names it does not know as errors.
        names = CollectScriptNames(engine.JS(), {});
    }

    // Translates and runs Source; the value of its global R as text.
    QString result(TDialect Dialect, const QString &Source)
    {
        QString js;
        try {
            js = TranslateScript(Source, Dialect, names);
        } catch (const ETranslateError &e) {
            return QStringLiteral("compile error %1:%2 %3")
                .arg(e.Line)
                .arg(e.Column)
                .arg(e.Message);
        }
        TScriptError error;
        if (engine.Run(js, QStringLiteral("script"), error) != TScriptStatus::Ok)
            return QStringLiteral("error at %1: %2\n%3").arg(error.Line).arg(error.Message, js);
        // Globals outlive a run, and one test runs many programs in this engine. Each program must
        // set R itself, or the value left by the one before would be read.
        return engine.JS().globalObject().property(QStringLiteral("R")).toString();
    }

    // Declared before the engine so that it is destroyed after it; the engine's global object
    // refers to it until then.
    THost host;
    TScriptEngine engine;
    TScriptNames names;
};

struct TProgramCase {
    const char *What;
    TDialect Dialect;
    const char *Source;
    const char *Expected;
};

// The fuzzing test below takes its starting texts from here by index (2, 3 and 6), so inserting or
// reordering entries changes what it mutates. As a worked case, entry 2 adds 1 + 3 + 5 + 7 = 16,
// appends the digits 3, 2, 1, takes the 3..4 branch for 7 div 2 = 3, and gets 2 from 6 and 3 bit
// by bit.
const TProgramCase kPrograms[] = {
    {"routines, Result, var parameters, recursion", TDialect::Pascal, R"(
var R: string;
function Fact(N: Integer): Integer;
begin
  if N <= 1 then Fact := 1 else Result := N * Fact(N - 1);
end;
procedure Twice(var X: Integer; Y: Integer);
begin X := X * 2; Y := 0; end;
var A, B: Integer;
begin
  A := 5; B := 3; Twice(A, B);
  R := IntToStr(Fact(5)) + ',' + IntToStr(A) + ',' + IntToStr(B);
end.)",
     "120,10,3"},
    {"text counts from 1, is changed in place, and has character codes", TDialect::Pascal, R"(
var S: string; R: string;
begin
  S := 'Hello';
  S[1] := 'J';
  Delete(S, 2, 1); Insert('e', S, 2);
  R := S + '|' + Copy(S, 2, 3) + '|' + IntToStr(Pos('l', S)) + '|' + IntToStr(Length(S)) + #33 + 'it''s' + S[5];
end.)",
     "Jello|ell|3|5!it'so"},
    {"loops, case with ranges, sets and both meanings of and", TDialect::Pascal, R"(
var I, N: Integer; R: string;
begin
  N := 0;
  for I := 1 to 10 do begin if I mod 2 = 0 then Continue; if I > 7 then Break; N := N + I; end;
  for I := 3 downto 1 do N := N * 10 + I;
  R := IntToStr(N);
  I := 0; repeat Inc(I, 2) until I >= 5;
  while I > 0 do Dec(I);
  case 7 div 2 of 1, 2: R := R + 'a'; 3..4: R := R + 'b'; else R := R + 'c'; end;
  if (6 and 3 = 2) and not (1 > 2) and ('x' in ['a'..'z']) then R := R + 'T';
  R := R + IntToStr(I);
end.)",
     "16321bT0"},
    {"try, except, finally and raise", TDialect::Pascal, R"(
var R: string;
begin
  R := '';
  try
    try raise Exception.Create('boom'); finally R := R + 'f'; end;
  except on E: Exception do R := R + E.Message; end;
  try StrToInt('x1') except R := R + '/' + ExceptionMessage; end;
end.)",
     "fboom/'x1' is not a valid integer value"},
    {"host names in any case, methods without brackets, var parameters of the host",
     TDialect::Pascal, R"(
var R: string; X, Y: Integer;
procedure Show;
begin
  R := HOST.hello + ':' + IntToStr(Host.COUNT) + ':' + IntToStr(X) + ',' + IntToStr(Y);
end;
begin
  host.textpostocursorpos(7, X, Y);
  show;
end.)",
     "hi:3:2,1"},
    {"functions, reference parameters and the main block", TDialect::Cpp, R"(
string R;
int fact(int n) { if (n <= 1) return 1; return n * fact(n - 1); }
void twice(int &x, int y) { x *= 2; y = 0; }
{
  int a = 5, b = 3;
  twice(a, b);
  R = IntToStr(fact(5)) + "," + IntToStr(a) + "," + IntToStr(b);
})",
     "120,10,3"},
    {"loops, switch, try and the conditional", TDialect::Cpp, R"(
string R = "";
int n = 0;
for (int i = 0; i < 10; i++) { if (i % 2 == 0) continue; n += i; }
do { n--; } while (n > 20);
switch (n / 10) { case 2: R = R + "two"; break; default: R = R + "other"; }
try { throw "bad"; } catch (e) { R += "|" + e.Message; }
R += "|" + (n > 5 ? "big" : "small") + IntToStr(n) + '\x21';
)",
     "two|bad|big20!"},
    {"host objects and their var parameters", TDialect::Cpp, R"(
int x, y;
Host.TextPosToCursorPos(13, x, y);
string R = Host.Hello() + IntToStr(Host.Count) + ":" + IntToStr(x) + IntToStr(y);
)",
     "hi3:32"},
};

// Line and Column count from 1, and Message is only the start of the text expected.
struct TErrorCase {
    TDialect Dialect;
    const char *Source;
    int Line, Column;
    const char *Message;
};

const TErrorCase kErrors[] = {
    {TDialect::Pascal, "begin\n  x := 1;\nend.", 2, 3, "Unknown identifier \"x\""},
    {TDialect::Pascal, "var a: Integer;\nbegin\n  a := 1\n  a := 2;\nend.", 4, 3, "\";\" expected"},
    {TDialect::Pascal, "begin\n  if 1 = 1 then\n    Alert('open;\nend.", 3, 11,
     "Unterminated string"},
    {TDialect::Pascal, "procedure P;\nbegin\nend;\nbegin\n  P;\n", 6, 1, "\"end\" expected"},
    {TDialect::Pascal, "begin\n  if True then Alert('a'); else Alert('b');\nend.", 2, 28,
     "\"else\" is not allowed here"},
    {TDialect::Pascal, "var a: Integer;\nbegin\n  a = 2;\nend.", 3, 5, "\":=\" expected"},
    {TDialect::Cpp, "int f() {\n  return 1\n}", 3, 1, "\";\" expected"},
    {TDialect::Cpp, "void f() {\n  y = 2;\n}", 2, 3, "Unknown identifier \"y\""},
    {TDialect::Cpp, "/* open\ncomment", 1, 1, "Unterminated comment"},
    {TDialect::Cpp, "int a = 1;\n  a = @;", 2, 7, "Unexpected character \"@\""},
};

} // namespace

TEST_F(ScriptTranslate, TranslatedProgramsComputeWhatTheirSyntaxMeans)
{
    for (const TProgramCase &c : kPrograms)
        EXPECT_EQ(result(c.Dialect, QString::fromUtf8(c.Source)), QString::fromUtf8(c.Expected))
            << c.What << "\n"
            << result(c.Dialect, QString::fromUtf8(c.Source)).toStdString();
}

TEST_F(ScriptTranslate, WhatCannotBeReadIsNamedByLineAndColumn)
{
    for (const TErrorCase &c : kErrors) {
        try {
            const QString js = TranslateScript(QString::fromUtf8(c.Source), c.Dialect, names);
            // Reaching this line means that the broken text was accepted; the translation is
            // printed to show how it was read.
            ADD_FAILURE() << "translated: " << c.Source << "\n" << js.toStdString();
        } catch (const ETranslateError &e) {
            EXPECT_EQ(e.Line, c.Line) << c.Source;
            EXPECT_EQ(e.Column, c.Column) << c.Source;
            EXPECT_TRUE(e.Message.startsWith(QString::fromUtf8(c.Message)))
                << c.Source << ": " << e.Message.toStdString();
        }
    }
}

TEST_F(ScriptTranslate, ErrorsWhileRunningNameTheScriptsOwnLine)
{
    // Each raises on line 6, below routines and blocks that span lines.
    const std::pair<TDialect, const char *> scripts[] = {
        {TDialect::Pascal, "var A: Integer;\nfunction F(X: Integer): Integer;\nbegin\n"
                           "  Result := X;\nend;\nbegin A := 10 div (F(0)); end."},
        {TDialect::Cpp, "int a;\nint f(int x)\n{\n  return x;\n}\n"
                        "a = 10 % f(0);\n"},
    };
    for (const auto &[dialect, source] : scripts) {
        const QString js = TranslateScript(QString::fromUtf8(source), dialect, names);
        // The translation may not have more line breaks than the source. Added lines would push
        // later statements down, and the engine's line numbers would no longer fit the script.
        EXPECT_LE(js.count(QLatin1Char('\n')), QString::fromUtf8(source).count(QLatin1Char('\n')));
        TScriptError error;
        EXPECT_EQ(engine.Run(js, QStringLiteral("init"), error), TScriptStatus::Error);
        EXPECT_EQ(error.Line, 6) << js.toStdString();
        EXPECT_TRUE(error.Message.contains(QLatin1String("Division by zero")))
            << error.Message.toStdString();
    }
}

TEST_F(ScriptTranslate, BrokenAndHostileTextEndsInATranslationOrAnError)
{
    // Two programs are joined to give the edits more constructs to break. The "end." of the second
    // is turned into "end;", while the first keeps its own in the middle of the text.
    const QString pascal = QString::fromUtf8(kPrograms[2].Source) +
                           QString::fromUtf8(kPrograms[3].Source).replace("end.", "end;");
    const QString cpp = QString::fromUtf8(kPrograms[6].Source);
    // The fixed seed makes every run produce the same texts, so a failure can be repeated.
    QRandomGenerator random(97);
    const QString pieces[] = {"begin", "end",  "(",    ")",  "{", "}", "'",  "\"", ";",  ":=", "[",
                              "if",    "then", "else", "..", "#", "$", "//", "/*", "(*", "\n"};
    // Even rounds use Pascal and odd ones C++, 1500 each. The results are only translated, not
    // run, since a damaged loop might never end.
    for (int round = 0; round < 3000; ++round) {
        const bool isPascal = round % 2 == 0;
        QString text = isPascal ? pascal : cpp;
        // One to four edits are made per round. Each removes at most 11 characters, so the text
        // cannot become empty, which bounded() with its size as the limit depends on.
        for (int edits = 1 + random.bounded(4); edits > 0; --edits) {
            const int at = random.bounded(int(text.size()));
            switch (random.bounded(3)) {
            case 0:
                text.remove(at, random.bounded(12));
                break;
            case 1:
                text.insert(at, pieces[random.bounded(int(std::size(pieces)))]);
                break;
            default:
                // Copies up to 20 characters from elsewhere in the text, which doubles keywords
                // and brackets in places where they may nearly fit.
                text.insert(at, text.mid(random.bounded(int(text.size())), 20));
                break;
            }
        }
        const int lines = int(text.count(QLatin1Char('\n'))) + 1;
        try {
            const QString js =
                TranslateScript(text, isPascal ? TDialect::Pascal : TDialect::Cpp, names);
            ASSERT_LE(js.count(QLatin1Char('\n')) + 1, lines) << text.toStdString();
        } catch (const ETranslateError &e) {
            ASSERT_GE(e.Line, 1) << text.toStdString();
            ASSERT_LE(e.Line, lines) << text.toStdString();
            ASSERT_GE(e.Column, 1);
            ASSERT_FALSE(e.Message.isEmpty());
        }
    }
    // Nesting deep enough to exhaust a stack is refused, not followed.
    for (const auto &[dialect, open, close] :
         {std::tuple{TDialect::Pascal, "(", ")"}, std::tuple{TDialect::Cpp, "{", "}"},
          std::tuple{TDialect::Pascal, "begin ", "end "}}) {
        // Builds 50000 openings, a 1 and as many closings, so the depth is the first thing in the
        // way and not a missing bracket.
        QString deep = QString(QLatin1String(open)).repeated(50000) + QStringLiteral("1") +
                       QString(QLatin1String(close)).repeated(50000);
        // Round brackets need a place where an expression may stand, so they become the right side
        // of an assignment. The block forms can open a program as they are.
        if (dialect == TDialect::Pascal && QLatin1String(open) == QLatin1String("("))
            deep = QStringLiteral("var R: Integer;\nbegin R := ") + deep + QStringLiteral(" end.");
        try {
            TranslateScript(deep, dialect, names);
            ADD_FAILURE() << "deep nesting was translated";
        } catch (const ETranslateError &e) {
            // The message is checked because another syntax error would also throw, without
            // showing that the depth limit was what stopped the translator.
            EXPECT_TRUE(e.Message.contains(QLatin1String("too deep"))) << e.Message.toStdString();
        }
    }
}

#include "test_scripttranslate.moc"
