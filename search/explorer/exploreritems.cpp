/*
 * Turns the text of a document into a flat list of explorer items, in which each item names its
 * parent by index. The CSS and HTML builders take their entries from the language parsers, while
 * the Markdown builder uses the line scanner defined here. All three append through one helper
 * that returns the new item's index, and that index serves as the parent of later items, so a
 * parent must be added before its children. The builders keep no state between calls; only the
 * constant title lists are shared. LimitExplorerItems works on a finished list and can shorten it.
 */
#include "search/explorer/exploreritems.h"

#include "language/langutil_htmlitems.h"
#include "language/langutil_style.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace search {

// Values without a case, elNone among them, give a null string, so a caller can tell that there is
// no key.
QString ExplorerLangKey(int Lang)
{
    switch (Lang) {
    case elHTML:
        return QStringLiteral("HTML");
    case elCSS:
        return QStringLiteral("CSS");
    case elJS:
        return QStringLiteral("JS");
    case elPHP:
        return QStringLiteral("PHP");
    case elRuby:
        return QStringLiteral("Ruby");
    case elMarkdown:
        return QStringLiteral("Markdown");
    default:
        return {};
    }
}

// The order is a contract: BuildCssItems uses the position of a title as the selector kind, with 3
// for custom properties.
const QStringList &CssCategoryTitles()
{
    static const QStringList titles{QStringLiteral("Elements"), QStringLiteral("Classes"),
                                    QStringLiteral("Identifiers"), QStringLiteral("Variables")};
    return titles;
}

// BuildHtmlItems uses an item's type directly as the index of its category, so reordering or
// inserting a title would move items under the wrong heading.
const QStringList &HtmlCategoryTitles()
{
    static const QStringList titles{QStringLiteral("Images"),       QStringLiteral("Hyperlinks"),
                                    QStringLiteral("Style Sheets"), QStringLiteral("Scripts"),
                                    QStringLiteral("IDs"),          QStringLiteral("Classes"),
                                    QStringLiteral("Form Elements")};
    return titles;
}

// ---------------------------------------------------------------------------
// Markdown headings

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A line of the text: [Start, End) without its break.
struct TLine {
    int Start;
    int End;
};

// CR LF, a lone CR and a lone LF each count as one break. Text that ends in a break yields no
// extra empty line, and empty text yields no lines at all. The offsets index the original text,
// which lets headings report caret positions.
QList<TLine> splitLines(const QString &Text)
{
    QList<TLine> lines;
    const int n = int(Text.size());
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append({start, i});
        if (c == u'\r' && i + 1 < n && Text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines.append({start, n});
    return lines;
}

// The length of a run of one character at the start of S.
int runOf(QStringView S, QChar C)
{
    int k = 0;
    while (k < S.size() && S.at(k) == C)
        ++k;
    return k;
}

} // namespace

TMdHeadings ParseMarkdownHeadings(const QString &Text)
{
    TMdHeadings headings;
    const QList<TLine> lines = splitLines(Text);
    // Returns a view into Text rather than a copy; whatever goes into a heading is copied with
    // toString.
    const auto lineText = [&](int I) {
        return QStringView(Text).mid(lines[I].Start, lines[I].End - lines[I].Start);
    };
    int first = 0;
    // Front matter counts only when the very first line opens it and a later line closes it.
    // Without a closing line, first stays 0 and the whole text is scanned as ordinary Markdown.
    if (!lines.isEmpty() && lineText(0).trimmed() == u"---")
        for (int i = 1; i < lines.size(); ++i) {
            const QStringView t = lineText(i).trimmed();
            if (t == u"---" || t == u"...") {
                first = i + 1;
                break;
            }
        }

    QChar fence;        // the opening fence's character while in a block
    int paragraph = -1; // the line before, when it is a paragraph line
    for (int i = first; i < lines.size(); ++i) {
        const QStringView line = lineText(i);
        int indent = 0;
        while (indent < line.size() && isBlank(line.at(indent)))
            ++indent;
        const QStringView rest = line.mid(indent);
        const bool blank = rest.isEmpty();
        // Four or more leading blanks rule a line out as a fence, heading or underline.
        const bool considered = !blank && indent <= 3;
        const QChar c = rest.isEmpty() ? QChar() : rest.at(0);
        const bool fenceLine = considered && (c == u'`' || c == u'~') && runOf(rest, c) >= 3;

        // Inside a block everything is skipped until a fence line of the same character, so a #
        // comment in a code sample makes no heading and a ~~~ line does not end a ``` block.
        if (!fence.isNull()) {
            if (fenceLine && c == fence)
                fence = QChar();
            continue;
        }
        if (!considered) {
            // Deeply indented text is a paragraph line too; a blank line
            // ends the paragraph.
            paragraph = blank ? -1 : i;
            continue;
        }
        if (fenceLine) {
            fence = c;
            paragraph = -1;
            continue;
        }
        const int hashes = runOf(rest, u'#');
        // The run must be followed by a blank or the end of the line: "#tag" is plain text, and
        // seven hashes are no heading.
        if (hashes >= 1 && hashes <= 6 && (hashes == rest.size() || isBlank(rest.at(hashes)))) {
            QStringView t = rest.mid(hashes).trimmed();
            // Closing hashes go when a blank stands before them or they are
            // all that is left.
            int closing = 0;
            // Traced on "## Title ##": t is "Title ##", closing is 2, and the character before the
            // run is a blank, so "Title" remains. For "# C#" the character before the run is "C",
            // so the hash stays.
            while (closing < t.size() && t.at(t.size() - 1 - closing) == u'#')
                ++closing;
            if (closing > 0 && (closing == t.size() || isBlank(t.at(t.size() - closing - 1))))
                t = t.left(t.size() - closing).trimmed();
            QString text = t.toString();
            // An empty heading shows its own hashes, so that its item is not a blank row.
            if (text.isEmpty())
                text = QString(hashes, u'#');
            headings.append({text, lines[i].Start, hashes});
            paragraph = -1;
            continue;
        }
        // A line made only of = or -, with optional blanks after it, underlines the paragraph line
        // before it. "- item" fails the test and becomes a paragraph line itself.
        if (c == u'=' || c == u'-') {
            const int run = runOf(rest, c);
            bool underline = true;
            for (int k = run; k < rest.size(); ++k)
                if (!isBlank(rest.at(k)))
                    underline = false;
            if (underline) {
                // The heading starts at its text line, not at the underline. With no paragraph
                // line before it, the run makes no heading, as with a rule drawn by "---" after a
                // blank line.
                if (paragraph >= 0) {
                    const QString text = lineText(paragraph).trimmed().toString();
                    if (!text.isEmpty())
                        headings.append({text, lines[paragraph].Start, c == u'=' ? 1 : 2});
                }
                paragraph = -1;
                continue;
            }
        }
        paragraph = i;
    }
    return headings;
}

// ---------------------------------------------------------------------------
// Item lists

namespace {

// The returned index stays valid while the list is built, since items are only appended.
int add(TExplorerItems &Out, const QString &Text, int Image, int Parent, int Start = -1,
        int End = -1, int Kind = -1)
{
    Out.Items.append({Text, Image, Parent, Start, End, Kind});
    return int(Out.Items.size()) - 1;
}

// The 1-based line of each offset, from the places of the text's line feeds
// found once: a sheet can hold thousands of variable references.
class TLineIndex {
public:
    explicit TLineIndex(const QString &Text)
    {
        const QChar *p = Text.constData();
        for (int i = 0, n = int(Text.size()); i < n; ++i)
            if (p[i] == u'\n')
                FFeeds.push_back(i);
    }
    int LineOf(int Offset) const
    {
        return 1 + int(std::lower_bound(FFeeds.begin(), FFeeds.end(), Offset) - FFeeds.begin());
    }

private:
    std::vector<int> FFeeds;
};

} // namespace

TExplorerItems BuildCssItems(const QString &Text, bool Page, const TCssExplorerOptions &Options,
                             int Caret)
{
    TExplorerItems out;
    language::TStyleSelectors selectors;
    // The tree shows rules and custom properties, never a declaration's text.
    const auto texts = language::TStyleTexts::Places;
    if (Page)
        language::ParseHtmlStyleBlocks(Text, Options.SeparateGroups, selectors, texts);
    else
        language::ParseStyleSheet(Text, Options.SeparateGroups, selectors, texts, Options.Dialect);
    // Stays at -1 when not categorizing, which makes the items that use it as parent top-level.
    std::array<int, 4> category{-1, -1, -1, -1};
    if (Options.Categorize)
        for (int k = 0; k < 4; ++k)
            category[size_t(k)] = add(out, CssCategoryTitles()[k], 0, -1);
    // The end is exclusive, so a caret between two adjoining extents belongs to the second one
    // only.
    const auto holdsCaret = [&](int Start, int End) { return Caret >= Start && Caret < End; };

    out.Items.reserve(out.Items.size() + selectors.size());
    // Nesting and categories exclude each other because an item has just one parent.
    const bool nest = Options.Dialect != language::TStyleDialect::Css && !Options.Categorize;
    // The item of each selector, for the rules nested in it.
    std::vector<int> itemOf;
    if (nest)
        itemOf.reserve(size_t(selectors.size()));
    for (const language::TStyleSelector &s : selectors) {
        // Keeps the kind within the first three categories; the fourth is filled by the variables
        // below.
        const int kind = std::clamp(s.SType, 0, 2);
        // s.Parent is an index into selectors, while an item's parent is an index into out.Items;
        // itemOf translates between them. The size check accepts only a parent that has already
        // been added.
        const int parent = nest && s.Parent >= 0 && size_t(s.Parent) < itemOf.size()
                               ? itemOf[size_t(s.Parent)]
                               : category[size_t(kind)];
        const int i = add(out, s.Name, kind + 2, parent, s.StyleStart, s.StyleEnd, kind);
        if (nest)
            itemOf.push_back(i);
        // A later match replaces an earlier one, so a nested rule listed after its parent takes
        // the focus from it. A variable that holds the caret wins over its rule in the same way.
        if (holdsCaret(s.StyleStart, s.StyleEnd))
            out.Focused = i;
    }

    language::TStyleSelectors variables;
    language::CollectCssVariables(selectors, Options.VariableReferences, variables);
    qsizetype more = variables.size();
    if (Options.VariableReferences)
        for (const language::TStyleSelector &v : variables)
            more += v.SubStyles.size();
    out.Items.reserve(out.Items.size() + more);
    // Built at the first reference, so a text without any is not scanned for line feeds.
    std::optional<TLineIndex> lines;
    for (const language::TStyleSelector &v : variables) {
        const int start = v.StyleStart - 1;
        const int i = add(out, v.Name, v.SType + 2, category[3], start, v.StyleEnd, 3);
        if (holdsCaret(start, v.StyleEnd))
            out.Focused = i;
        if (!Options.VariableReferences)
            continue;
        // The first occurrence is the property itself; the others are where
        // it is set again or used, told apart by their lines.
        for (const language::TStyleSelector &r : v.SubStyles) {
            const int rs = r.StyleStart - 1;
            if (!lines)
                lines.emplace(Text);
            const QString text =
                r.Name + QStringLiteral(" (line ") + QString::number(lines->LineOf(rs)) + u')';
            add(out, text, r.SType + 2, i, rs, r.StyleEnd, 3);
        }
    }
    return out;
}

TExplorerItems LimitExplorerItems(TExplorerItems Items, bool Cut)
{
    const bool over = Items.Items.size() > kExplorerMaxItems;
    if (over) {
        // Items come in tree order, parents first: the first ones keep their parents.
        Items.Items.resize(kExplorerMaxItems);
        if (Items.Focused >= kExplorerMaxItems)
            Items.Focused = -1;
    }
    // The note comes on top of the limit, so a full list has kExplorerMaxItems + 1 entries. Having
    // no Start, it counts as a category and offers no caret position.
    if (over || Cut)
        add(Items, QStringLiteral("(more in the document: it is too large to list whole)"), 0, -1);
    return Items;
}

TExplorerItems BuildHtmlItems(const QString &Text)
{
    TExplorerItems out;
    language::THtmlItems items;
    language::ParseHtmlItems(Text, false, items);
    // Must come before any other item: the titles then take indexes 0 to 6, and a type can be used
    // as a parent index.
    for (const QString &title : HtmlCategoryTitles())
        add(out, title, 0, -1);
    // Form fields go under the latest form seen so far, judged by order alone; those before the
    // first form become top-level items.
    int lastForm = -1;
    for (const language::THtmlItem &h : items) {
        const int type = int(h.ItemType);
        if (type <= int(language::hltForm)) {
            const int i = add(out, h.Text, type + 2, type, h.Start - 1, -1, type);
            if (type == int(language::hltForm))
                lastForm = i;
        } else if (type <= int(language::hltFormImage)) {
            add(out, h.Text, type + 2, lastForm, h.Start - 1, -1, type);
        }
    }
    return out;
}

TExplorerItems BuildMarkdownItems(const QString &Text, int Caret)
{
    TExplorerItems out;
    const TMdHeadings headings = ParseMarkdownHeadings(Text);
    // The latest item at each heading level, with -1 for none; slot 0 is unused because levels
    // start at 1.
    std::array<int, 7> last{};
    last.fill(-1);
    for (int h = 0; h < headings.size(); ++h) {
        const TMdHeading &m = headings[h];
        int parent = -1;
        // Takes the nearest shallower level that is present, so a level 3 heading directly after a
        // level 1 goes under that level 1.
        for (int l = m.Level - 1; l >= 1 && parent < 0; --l)
            parent = last[size_t(l)];
        const int i = add(out, m.Text, 2, parent, m.Start, -1, 0);
        last[size_t(m.Level)] = i;
        // Forgets deeper headings of the section just ended. With levels 1, 3, 1, 4, the last
        // heading would otherwise land under the level 3 of the first section instead of the
        // second level 1.
        for (int l = m.Level + 1; l <= 6; ++l)
            last[size_t(l)] = -1;
        // A heading holds the caret up to the start of the next heading of any level, and the last
        // one to the end of the text. A caret before the first heading leaves Focused at -1.
        if (Caret >= m.Start && (h + 1 == headings.size() || Caret < headings[h + 1].Start))
            out.Focused = i;
    }
    return out;
}

} // namespace search
