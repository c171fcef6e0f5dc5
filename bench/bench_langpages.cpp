// The language knowledge the editor asks for on a 1 MB real style sheet and a
// 1 MB page: the style-sheet outline, the page's outline items, its style
// blocks and its script items, the validator on both, and the completion
// context at a caret in the middle of each (CSS and HTML), read over the
// shipped highlighter's styles. Targets as in bench_validcss: validation of
// 1 MB under 50-80 ms; the contexts well under a frame (a few ms).
//
// The sheet comes from bench/fetch_real_css.sh (CORVANE_BENCH_CSS) when it has
// been run, else from the sheets kept with the tests; the page wraps the same
// sheets and repeated real-world markup with inline scripts.

#include "BenchSupport.h"

#include "editor/EasyParser.h"
#include "language/langeditor.h"
#include "language/langutil_csscontext.h"
#include "language/langutil_htmlcontext.h"
#include "language/langutil_htmlitems.h"
#include "language/langutil_jsitems.h"
#include "language/langutil_style.h"
#include "language/validcss.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Used both as a byte limit when a file is read and as a count of UTF-16 units when a text is
// built up; for plain ASCII the two agree.
constexpr int kBytes = 1000000;

// A negative max reads the whole file. A file that can't be opened gives an empty string, which
// sheet() tests for. A read cut at max may split a UTF-8 sequence at the very end, leaving a
// replacement character there.
QString readFile(const QString &path, qint64 max = -1)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(max < 0 ? f.readAll() : f.read(max));
}

QString fixtureSheets()
{
    QString all;
    for (const char *name :
         {"bootstrap.css", "animate.css", "fontawesome-all.css", "normalize.css"})
        all += readFile(QStringLiteral(CORVANE_SOURCE_DIR "/language/tests/fixtures/") +
                        QLatin1String(name));
    // @charset is only valid at the very start of a sheet, and here the files are joined and the
    // result repeated, so it would otherwise turn up in the middle.
    all.remove(QStringLiteral("@charset \"UTF-8\";"));
    return all;
}

// Built once, on the first call, and handed out by reference. The benchmarks can therefore call it
// inside their loops and compute caret positions from it that stay valid between runs.
const QString &sheet()
{
    static const QString text = [] {
        const QString real = bench_support::RealCssFile(1);
        QString s = real.isEmpty() ? QString() : readFile(real, kBytes);
        if (s.isEmpty()) {
            const QString body = fixtureSheets();
            // Whole copies are appended until the size is reached, so the same rules occur several
            // times in the fallback sheet.
            while (s.size() < kBytes)
                s += body;
        }
        // Cuts just after the last closing brace found at or before index kBytes: a brace at
        // 999,990 leaves 999,991 characters. The text then never stops inside a declaration,
        // though an enclosing @media block may still be open.
        s.truncate(s.lastIndexOf(u'}', kBytes) + 1);
        return s;
    }();
    return text;
}

// The head carries the first 200,000 characters of the sheet, cut without regard to rule bounds,
// and numbered cards fill the rest. The middle of the page therefore lies among the cards, which
// BM_PageCompletionContext relies on.
const QString &page()
{
    static const QString text = [] {
        QString p = QStringLiteral(
                        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                        "<title>Dashboard</title>\n<link rel=\"stylesheet\" href=\"css/app.css\">\n"
                        "<style>\n") +
                    sheet().left(200000) +
                    QStringLiteral("\n</style>\n</head>\n<body class=\"hold-transition\">\n");
        // arg() replaces every %1 with the card's number: card 3 gets the ids card-3 and email3,
        // the line "var n = 3 / 2" and a function toggle3. Each script holds both a division and a
        // regular expression literal, so a script reader has to tell the two uses of the slash
        // apart.
        const QString card = QStringLiteral(
            "<div class=\"card card-primary\" id=\"card-%1\">\n"
            "  <div class=\"card-header\"><h3 class=\"card-title\">Quick Example %1</h3></div>\n"
            "  <form action=\"/save\" name=\"f%1\">\n    <div class=\"form-group\">\n"
            "      <label for=\"email%1\">Email address</label>\n"
            "      <input type=\"email\" class=\"form-control\" id=\"email%1\" name=\"email\" "
            "placeholder=\"Enter email\" required>\n    </div>\n"
            "    <div class=\"form-check\"><input type=\"checkbox\" class=\"form-check-input\" "
            "name=\"agree\" checked><label class=\"form-check-label\">Check me out</label></div>\n"
            "    <button type=\"submit\" class=\"btn btn-primary\">Submit</button>\n  </form>\n"
            "  <a href=\"pages/item-%1.html\"><img src=\"img/photo-%1.jpg\" alt=\"\"></a>\n</div>\n"
            "<script>\n  document.getElementById('card-%1').addEventListener('click', function (e) "
            "{\n"
            "    var n = %1 / 2; if (n < 3 && e.target) { toggle(e.target, /card-\\d+/); }\n"
            "  });\n  function toggle%1(el, re) { return re.test(el.id) ? "
            "el.classList.toggle('on') : "
            "null; }\n</script>\n");
        // Stops at the first card that reaches kBytes, so the page ends up longer than that by at
        // most one card plus the closing tags.
        for (int i = 0; p.size() < kBytes; ++i)
            p += card.arg(i);
        return p + QStringLiteral("</body>\n</html>\n");
    }();
    return text;
}

// An editor over a text with the styles the shipped highlighter gives it.
class StyledText : public language::LangEditor {
public:
    // Styles must hold one entry for each character of Text, line breaks included, because offsets
    // into Text index it directly. For "a{\nb" entries 0 and 1 are the first line, 2 the line
    // break and 3 the "b"; one more entry follows for the end of the text.
    StyledText(const char *parserName, const QString &text, int caret) : Text(text), Caret(caret)
    {
        editor::TEasyEditorParser &parser = bench_support::ShippedParser(parserName);
        // One context goes through all lines in order, so what a line leaves open, such as a
        // comment, carries into the next.
        editor::TEasyParseContext ctx;
        ctx.State = parser.InitialState();
        const QStringList lines = Text.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            std::vector<quint16> codes;
            editor::ParseLineCodes(parser, i, lines[i], ctx, codes);
            // Code 0xFFFF marks a character without a token and becomes an empty style name.
            for (quint16 c : codes)
                Styles << (c == 0xFFFF ? QString() : parser.Tokens().value(c));
            // Pads a line whose codes stop short of its end; without this the styles of all later
            // lines would shift.
            for (int k = int(codes.size()); k < lines[i].size(); ++k)
                Styles << QString();
            // Takes the place of the line break that split() removed.
            Styles << QStringLiteral("twhitespace");
        }
    }
    QString text() const override { return Text; }
    int selStart() const override { return Caret; }
    // An offset outside the list gives an empty style instead of failing.
    QString tokenStyleAt(int offset) const override { return Styles.value(offset); }

    QString Text;
    int Caret;
    QStringList Styles;
};

const QString data = QStringLiteral(CORVANE_SOURCE_DIR "/data");

void BM_SheetOutline(benchmark::State &state)
{
    language::TStyleSelectors rules;
    for (auto _ : state) {
        // Emptied so that no pass starts with the rules of the one before; the counter then shows
        // the last pass alone.
        rules.clear();
        language::ParseStyleSheet(sheet(), false, rules);
    }
    state.counters["rules"] = rules.size();
    state.counters["KB"] = sheet().size() / 1000.0;
}

void BM_SheetValidate(benchmark::State &state)
{
    bool nothing = false;
    language::TCSSVldtnRslts results;
    for (auto _ : state)
        language::ValidateCssText(sheet(), QStringLiteral("CSS Actual"), false, nothing, data,
                                  results);
    int errors, warnings;
    language::CountCssMessages(results, errors, warnings);
    state.counters["errors"] = errors;
    state.counters["warnings"] = warnings;
}

void BM_SheetCompletionContext(benchmark::State &state)
{
    // The caret on a property name, then in a value, in the middle of the sheet.
    const QString &css = sheet();
    // Finds the first opening brace past the middle, then the first colon after it. In ".a {
    // color: red; }" the colon is at 10, so the carets are 9, between "colo" and "r", and 13,
    // between "r" and "ed".
    const int colon = int(css.indexOf(u':', css.indexOf(u'{', css.size() / 2)));
    // Styling the whole sheet is far slower than one lookup, so it happens once, before the timed
    // loop, and is kept when the library calls this function again with another iteration count.
    static StyledText name("CSSParser", css, colon - 1);
    static StyledText value("CSSParser", css, colon + 3);
    int kinds = 0;
    for (auto _ : state) {
        for (StyledText *e : {&name, &value}) {
            language::TCssCompletionContext c;
            if (language::GetCssCompletionContext(e, false, false, c))
                kinds += c.Kind;
        }
    }
    // The sum of both carets' kinds per pass: kinds 2 and 3 would show as 5, however many passes
    // ran. A caret without a context adds nothing.
    state.counters["kinds"] = double(kinds) / double(state.iterations());
}

void BM_PageItems(benchmark::State &state)
{
    language::THtmlItems items;
    for (auto _ : state)
        language::ParseHtmlItems(page(), false, items);
    state.counters["items"] = items.size();
    state.counters["KB"] = page().size() / 1000.0;
}

void BM_PageStyleBlocks(benchmark::State &state)
{
    language::TStyleSelectors rules;
    for (auto _ : state) {
        rules.clear();
        language::ParseHtmlStyleBlocks(page(), false, rules);
    }
    state.counters["rules"] = rules.size();
}

void BM_PageScriptItems(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        // Caret and list are made anew in each pass, so nothing a call leaves in them reaches the
        // next.
        int caret = 1;
        language::TPArrJsItems items;
        language::ParseJsItems(page(), true, caret, QString(), true, items);
        // Read before FreeJsItems releases the items, which belong to the caller; the release is
        // part of the measured time.
        count = int(items.size());
        language::FreeJsItems(items);
    }
    state.counters["items"] = count;
}

void BM_PageValidate(benchmark::State &state)
{
    bool nothing = false;
    language::TCSSVldtnRslts results;
    for (auto _ : state)
        language::ValidateCssText(page(), QStringLiteral("CSS Actual"), true, nothing, data,
                                  results);
    state.counters["results"] = results.size();
}

void BM_PageCompletionContext(benchmark::State &state)
{
    // The caret in an attribute name, then in a class value, in the middle of the page.
    const QString &html = page();
    // Each card has one placeholder attribute, and its input's "form-control" stands a few dozen
    // characters earlier, so starting 200 back finds the one in the same tag. The carets fall
    // after "pla" and after "form".
    const int at = int(html.indexOf(QLatin1String("placeholder="), html.size() / 2));
    const int cls = int(html.indexOf(QLatin1String("form-control"), at - 200));
    static StyledText attr("HTMLParser", html, at + 3);
    static StyledText value("HTMLParser", html, cls + 4);
    int kinds = 0;
    for (auto _ : state) {
        for (StyledText *e : {&attr, &value}) {
            QString tag, name, word;
            int kind = 0, start = 0, length = 0, offset = 0, ac = 0;
            if (language::GetHtmlCompletionContext(e, false, tag, name, word, kind, start, length,
                                                   offset, ac))
                kinds += kind;
        }
    }
    state.counters["kinds"] = double(kinds) / double(state.iterations());
}

// Markup read as a script (a page opened with the wrong type, a template):
// 100,000 "<div>"s nested, and the same closed; linear in the text.
void BM_ScriptOutlineOfMarkup(benchmark::State &state)
{
    QString text = QStringLiteral("<div>").repeated(100000);
    // Argument 0 leaves 500,000 characters of opening tags; argument 1 adds 600,000 of closing
    // ones, so KB shows 500 or 1100.
    if (state.range(0))
        text += QStringLiteral("</div>").repeated(100000);
    int count = 0;
    for (auto _ : state) {
        int caret = 1;
        language::TPArrJsItems items;
        language::ParseJsItems(text, false, caret, QString(), true, items);
        count = int(items.size());
        language::FreeJsItems(items);
    }
    state.counters["items"] = count;
    state.counters["KB"] = text.size() / 1000.0;
}
BENCHMARK(BM_ScriptOutlineOfMarkup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_SheetOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetValidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SheetCompletionContext)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageStyleBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageScriptItems)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageValidate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCompletionContext)->Unit(benchmark::kMicrosecond);

} // namespace
