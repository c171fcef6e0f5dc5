// Inputs the fuzzers (language/fuzz/) found to crash, hang or blow up a
// parser, kept as they were found: each runs through the code that failed on
// it, the same way its fuzzer calls it, and everything read must lie inside
// the text. A regression shows as a crash or as the test's time-out.

#include "language/langutil_htmlitems.h"
#include "language/langutil_jsitems.h"
#include "language/langutil_style.h"
#include "language/validcss.h"
#include "testing/TestFolders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <vector>

using namespace language;

namespace {

// The found inputs of one fuzzer: the first byte holds the fuzzer's switches,
// the rest is the text.
std::vector<std::pair<QString, QByteArray>> found(const char *fuzzer)
{
    std::vector<std::pair<QString, QByteArray>> inputs;
    const QDir dir(testing_support::testDir() + "/fixtures/fuzz/" + QLatin1String(fuzzer));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            inputs.emplace_back(name, f.readAll());
    }
    return inputs;
}

QString textOf(const QByteArray &input, int skip)
{
    return QString::fromUtf8(input.mid(skip));
}

} // namespace

TEST(FuzzFindings, StyleSheetOutline)
{
    for (const auto &[name, input] : found("css_outline")) {
        const QString text = textOf(input, 1);
        for (bool split : {false, true}) {
            for (TStyleDialect dialect : {TStyleDialect::Css, TStyleDialect::Scss,
                                          TStyleDialect::Less, TStyleDialect::Sass}) {
                TStyleSelectors rules;
                ParseStyleSheet(text, split, rules, TStyleTexts::Full, dialect);
                for (const TStyleSelector &r : rules) {
                    EXPECT_GE(r.Start, 1) << qPrintable(name);
                    EXPECT_LE(r.StyleStart, text.size() + 1) << qPrintable(name);
                    EXPECT_LE(r.StyleEnd, text.size() + 1) << qPrintable(name);
                    TCSSSelectorParts parts;
                    ParseCssSelector(r.Name, parts);
                }
            }
            TStyleSelectors rules;
            ParseHtmlStyleBlocks(text, split, rules);
        }
    }
}

TEST(FuzzFindings, Validator)
{
    for (const auto &[name, input] : found("css_validator")) {
        const QString text = textOf(input, 1);
        for (bool html : {false, true}) {
            bool nothing = false;
            TCSSVldtnRslts results;
            ValidateCssText(text, QStringLiteral("CSS Actual"), html, nothing,
                            testing_support::sourceDir() + "/data", results);
            for (const TCSSVldtnRslt &r : results)
                for (const TVldtnMsg &m : r.Messages)
                    EXPECT_LE(m.Start, text.size() + 1) << qPrintable(name);
        }
    }
}

TEST(FuzzFindings, PageItems)
{
    for (const auto &[name, input] : found("html_items")) {
        const QString text = textOf(input, 1);
        for (bool tags : {false, true}) {
            THtmlItems items;
            ParseHtmlItems(text, tags, items);
            for (const THtmlItem &i : items)
                EXPECT_LE(i.Start, text.size() + 1) << qPrintable(name);
        }
    }
}

TEST(FuzzFindings, ScriptOutline)
{
    for (const auto &[name, input] : found("js_outline")) {
        const QString text = textOf(input, 2);
        for (bool html : {false, true}) {
            int caret = int(text.size() / 2);
            TPArrJsItems items;
            ParseJsItems(text, html, caret, QString(), true, items);
            for (const auto &i : items)
                EXPECT_LE(i->Start, text.size() + 1) << qPrintable(name);
            FreeJsItems(items);
        }
    }
}
