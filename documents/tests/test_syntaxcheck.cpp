// The background syntax check's readers: the first error and its line, and
// no error on valid text that trips naive readers (regular expressions,
// template literals, JSX, heredocs, interpolation, markup around PHP).

#include "documents/syntax/syntaxcheck.h"
#include "documents/window/childdoc.h"

#include "foundation/proclib.h"

#include <gtest/gtest.h>

namespace {

using documents::TSyntaxProblem;

struct Case {
    const char *what;
    const char *text;
    int line; // -1: no error
    const char *message = "";
};

void expectCases(TSyntaxProblem (*Check)(const QString &), const std::vector<Case> &Cases)
{
    for (const Case &c : Cases) {
        const TSyntaxProblem p = Check(QString::fromUtf8(c.text));
        EXPECT_EQ(p.Line, c.line) << c.what << ": " << p.Message.toStdString();
        if (c.line >= 0) {
            EXPECT_TRUE(p.Message.contains(QString::fromUtf8(c.message)))
                << c.what << ": " << p.Message.toStdString();
        }
    }
}

TEST(SyntaxCheck, ScriptErrorsAndTheirLines)
{
    expectCases(
        documents::ScanScriptSyntax,
        {
            {"an unclosed parameter list", "function f( {\r\n  return 1;\r\n}\r\n", 0,
             "'(' is never closed"},
            {"a mismatched closer", "let a = [1,\n 2);\n", 1,
             "')' does not close the '[' opened on line 1"},
            {"a closer with nothing open", "a();\n}\n", 1, "Unexpected '}'"},
            {"a string cut by the line end", "x = 1;\ny = 'abc;\nz = 2;\n", 1,
             "Unterminated string"},
            {"an open comment", "a();\n/* note\nb();\n", 1, "Unterminated comment"},
            {"an open template literal", "s = `a ${b}\nc\n", 0, "Unterminated template literal"},
            {"a brace left open in a template", "s = `${a`;\n", 0, "Unterminated template"},
            {"lone CR breaks count", "a();\rb();\r)", 2, "Unexpected ')'"},
            // Valid text.
            {"regular expressions with slashes, quotes and brackets",
             "if (/^[/'(]+$/.test(s)) x = s.replace(/\\)/g, \"\");\n"
             "return /[\"`]/i;\n",
             -1},
            {"division is not a regular expression", "a = b / c / d;\nx = (y) / 2 + z[1] / 3;\n",
             -1},
            {"template literals nest", "s = `a ${f(`b ${c + '}'}`)} d`;\n", -1},
            {"an escaped line break continues a string", "s = 'a\\\nb';\n", -1},
            {"JSX text with an apostrophe",
             "function A() {\n  return <p className=\"x\">Don't {name}</p>;\n}\n", -1},
            {"comparisons are not JSX", "if (a <b && c > d) f(a < b);\n", -1},
            {"private fields, optional chains, numbers",
             "class A { #x = 1e-3; m() { return this.#x?.y ?? .5; } }\n", -1},
            {"a hashbang line", "#!/usr/bin/env node\nrun();\n", -1},
            {"JSON", "{\"a\": [1, {\"b\": \"}\"}]}\n", -1},
        });
}

// Scripts go through a real parser: what only a grammar knows is found
// (a missing expression, a declaration twice), modern syntax is not
// flagged, and what the parser cannot read falls to the scanner.
TEST(SyntaxCheck, ScriptsAreReadByTheParser)
{
    const QString data = foundation::GetExeDir() + QStringLiteral("data/");
    ASSERT_TRUE(documents::ParseJavaScript(QStringLiteral("a;"), data))
        << "the parser is missing from " << data.toStdString();
    const auto check = [&](const char *Text) {
        return documents::CheckJavaScriptSyntax(QString::fromUtf8(Text), data);
    };
    const Case cases[] = {
        {"a missing expression", "let y = 1;\nlet x = ;\n", 1, "Unexpected token (column 9)"},
        {"a function without its name and parameters", "function(\n", 0, "Unexpected token"},
        {"a call cut short", "var a = 1;\nif (a) {\n  foo(;\n}\n", 2, "Unexpected token"},
        {"a declaration twice", "const a = 1;\r\nconst a = 2;\r\n", 1,
         "'a' has already been declared"},
        {"an operator without its operand", "x = 1 +\n;\n", 1, "Unexpected token"},
        {"an invalid regular expression", "const r = /(?<n>a)\\k<m>/u;\n", 0,
         "Invalid regular expression"},
        // At the end of the text the scanner names the bracket left open.
        {"a block left open", "function f() {\n  return 1;\n", 0, "'{' is never closed"},
        // Valid text.
        {"modern syntax",
         "#!/usr/bin/env node\n"
         "import { a } from './a.js';\n"
         "export default class Shape extends Base {\n"
         "  static count = 0;\n  #secret = 42;\n  static { Shape.count = 1; }\n"
         "  get area() { return this.#secret ** 2; }\n"
         "  async *items() { for await (const x of this.list) yield x; }\n}\n"
         "const user = data?.user?.name ?? 'anon';\n"
         "const re = /ab+c/giu, re2 = /(?<=\\$)(?<year>\\d{4})[/]/d;\n"
         "if (ok) /x/.test(s);\n"
         "const t = `Hello ${user} ${`nested ${1 + 2}`}`;\n"
         "let n = 1_000_000n; x ||= 1; y &&= 2; z ??= 3;\n"
         "const f = async ({ p = 1, ...more } = {}) => { await fetch(`/api/${p}`); };\n"
         "const obj = { ...rest, [key]: value, method() {}, get g() { return 1; } };\n"
         "label: for (const [k, v] of Object.entries(obj)) { if (k) continue label; }\n"
         "const result = await Promise.all([f()]);\n"
         "console.log(import.meta.url);\n",
         -1},
        {"a script of the old kind", "with (o) { x = 010; }\nfunction g(a, a) { return 1; }\n", -1},
        {"JSX, which the scanner reads",
         "function A() {\n  return <p className=\"x\">Don't {name}</p>;\n}\n", -1},
    };
    for (const Case &c : cases) {
        const TSyntaxProblem p = check(c.text);
        EXPECT_EQ(p.Line, c.line) << c.what << ": " << p.Message.toStdString();
        EXPECT_TRUE(p.Message.contains(QString::fromUtf8(c.message)))
            << c.what << ": " << p.Message.toStdString();
    }
    // Nesting deeper than the engine goes, and no parser at all: the
    // scanner answers.
    EXPECT_EQ(check(QByteArray(20000, '[').constData()).Message, "'[' is never closed.");
    EXPECT_FALSE(documents::ParseJavaScript(QStringLiteral("a;"), QStringLiteral("/nonexistent/")));
    const TSyntaxProblem scanned =
        documents::CheckJavaScriptSyntax(QStringLiteral("f(\n"), QStringLiteral("/nonexistent/"));
    EXPECT_EQ(scanned.Message, "'(' is never closed.");
}

TEST(SyntaxCheck, PhpErrorsAndTheirLines)
{
    expectCases(
        documents::ScanPhpSyntax,
        {
            {"a brace left open over markup",
             "<ul>\n<?php foreach ($a as $b) { ?>\n<li><?= $b ?></li>\n", 1, "'{' is never closed"},
            {"an open string", "<?php\n$a = 'x;\necho 1;\n", 1, "Unterminated string"},
            {"an open heredoc", "<?php\n$s = <<<EOT\ntext\n", 1, "EOT"},
            {"a mismatched closer", "<?php\nf(1];\n", 1, "']' does not close the '('"},
            {"an open comment", "<?php\n/* x\n", 1, "Unterminated comment"},
            // Valid text.
            {"data after __halt_compiler",
             "<?php\necho 1;\n__halt_compiler();\n\x01{ ( \"binary' data <?php {\n", -1},
            {"an attribute with code after it on its line",
             "<?php\n#[Route('/x')] class Ctl { #[Pure] private int $d; }\n", -1},
            {"markup, short echo and a closed block",
             "<p>(</p>\n<?php if ($a) { ?>\n<b><?= $a['x'] ?></b>\n<?php } ?>\n"
             "<?xml version=\"1.0\"?>\n",
             -1},
            {"interpolation holding quotes", "<?php\necho \"Hi {$u[\"name\"]} and ${b} \\\" }\";\n",
             -1},
            {"heredoc and nowdoc with brackets in them",
             "<?php\n$a = <<<EOT\n  ( { [ \"\n  EOT;\n$b = <<<'X'\n)\nX;\n", -1},
            {"comments end at ?>", "<?php // a ( ?>\n<p>)</p>\n", -1},
            {"attributes and hash comments", "<?php\n#[Attr(1)]\n# (\nfunction f() {}\n", -1},
        });
}

TEST(SyntaxCheck, StyleSheetsCountOnlyStructuralErrors)
{
    const QString data = foundation::GetExeDir() + QStringLiteral("data/");
    const QString profile = QStringLiteral("CSS Actual");
    auto check = [&](const char *Text) {
        return documents::CheckCssSyntax(QString::fromUtf8(Text), profile, data);
    };
    EXPECT_EQ(check("a { color: red; }\r\nb {\r\n  margin: 0;\r\n").Line, 1);
    EXPECT_EQ(check("a {\n  font-family: \"Open Sans;\n}\n").Line, 1);
    // Unknown properties and values are the validator's business, not a
    // syntax error.
    EXPECT_FALSE(check("a { colr: bleu; }\n@media (width > 600px) { b { x: 1 } }\n").Found());
    EXPECT_FALSE(documents::CheckSyntax("function f( {", documents::dtText, profile, data).Found());
    EXPECT_TRUE(documents::HasSyntaxCheck(documents::dtPHP));
    EXPECT_FALSE(documents::HasSyntaxCheck(documents::dtHTML));
}

} // namespace
