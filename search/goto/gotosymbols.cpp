/*
 * Builds the symbol rows that go to anything searches or shows, from parser items or from plain
 * text. ParseTextSymbols runs one language's parser, hands the items to the matching Append
 * function and then sets line and column from the same text. The Append functions leave Line at
 * -1, because they see items without their text. FindWordOccurrences makes the same kind of rows
 * directly from a text, with HTML in their names.
 */
#include "search/goto/gotosymbols.h"

#include "foundation/proclib.h"
#include "language/index/externalLibraryAPI_dedup.h"

#include <algorithm>

namespace search {

namespace {

// The hyphen counts, so a name such as "font-size" is shown whole around a hit; letters outside
// ASCII end the word.
bool isWordChar(QChar c)
{
    return c == u'-' || c == u'_' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') ||
           (c >= u'a' && c <= u'z');
}

// Line starts (0-based offsets) of a text, for offset-to-point lookups of
// many symbols in one text.
class TLineStarts {
public:
    // A CR followed by an LF adds nothing, as the LF records the start: "a\r\nb" gives the starts
    // 0 and 3.
    explicit TLineStarts(const QString &Text)
    {
        FStarts.append(0);
        for (qsizetype i = 0; i < Text.size(); ++i) {
            const QChar c = Text.at(i);
            if (c == u'\n' || (c == u'\r' && (i + 1 >= Text.size() || Text.at(i + 1) != u'\n')))
                FStarts.append(int(i + 1));
        }
    }
    QPoint Point(int Position) const
    {
        const int offset = std::max(0, Position - 1);
        const auto it = std::upper_bound(FStarts.begin(), FStarts.end(), offset);
        const int line = int(it - FStarts.begin()) - 1;
        return QPoint(offset - FStarts[line], line);
    }

private:
    // Ascending and never empty, since 0 is always first; the binary search in Point needs both.
    QList<int> FStarts;
};

void setPoint(TProjectSymbol &S, const TLineStarts &Lines)
{
    const QPoint p = Lines.Point(S.Position);
    S.Line = p.y();
    S.Column = p.x();
}

} // namespace

QString EscapeAngles(const QString &S)
{
    if (!S.contains(u'<') && !S.contains(u'>') && !S.contains(u'&'))
        return S;
    QString r;
    r.reserve(S.size() + 16);
    // One pass over the source, so the "&" of an entity just written is not escaped again.
    for (const QChar c : S) {
        if (c == u'<')
            r += u"&lt;";
        else if (c == u'>')
            r += u"&gt;";
        else if (c == u'&')
            r += u"&amp;";
        else
            r += c;
    }
    return r;
}

// Scans the whole text for a single lookup; for many positions in one text, build one TLineStarts
// and reuse it as ParseTextSymbols does.
QPoint PointOfOffset(const QString &Text, int Position)
{
    return TLineStarts(Text).Point(Position);
}

void SetSymbolPath(TProjectSymbol &Symbol, const QString &FilePath, const QString &BasePath)
{
    const QString relative =
        BasePath.isEmpty() ? FilePath : foundation::GetRelativeToFolder(BasePath, FilePath);
    // The flag is set only when the path really got shorter to a non-empty relative one;
    // FilterSymbols joins BasePath back on when it is set.
    Symbol.IsRelativeFPath = !BasePath.isEmpty() && relative != FilePath && !relative.isEmpty();
    Symbol.FPath = Symbol.IsRelativeFPath ? relative : FilePath;
}

void AppendPhpSymbols(const language::TPhpItems &Items, const QString &BasePath,
                      QList<TProjectSymbol> &Out)
{
    using namespace language;
    for (const TPhpItem &item : Items) {
        TProjectSymbol s;
        switch (item.ItemType) {
        case pitClass:
            s.SymbolType = stClass;
            break;
        case pitFunction:
            // A class name alone makes a function a method, even the name "unknown", which is left
            // out of the shown text below.
            s.SymbolType = item.ClassName.isEmpty() ? stFunction : stClassMethod;
            break;
        case pitProperty:
            s.SymbolType = stClassProperty;
            break;
        case pitConstant:
            s.SymbolType = stOther;
            break;
        default:
            continue; // includes, variables, namespaces and aliases are no symbols to go to
        }
        // Name stays without the class, so FilterSymbols scores the member's own name; only
        // DispName carries the class, as in "Cart->add".
        s.Name = item.Name;
        s.DispName = item.Name;
        if (item.ItemType != pitClass && !item.ClassName.isEmpty() &&
            item.ClassName.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0)
            s.DispName = item.ClassName + QLatin1String(item.isStatic ? "::" : "->") + item.Name;
        s.Position = item.Start;
        SetSymbolPath(s, item.FilePath, BasePath);
        Out.append(s);
    }
}

// Null entries, references and unnamed items are skipped. Methods follow their class directly in
// Out, and that order decides between equal scores in FilterSymbols.
void AppendJsSymbols(const language::TPArrJsItems &Items, const QString &BasePath,
                     QList<TProjectSymbol> &Out)
{
    using namespace language;
    const auto listed = [](TJsItemType t) {
        return t == jitFunction || t == jitFunction2 || t == jitMethod || t == jitClass;
    };
    const auto append = [&](const TJsItem &item) {
        TProjectSymbol s;
        s.Name = s.DispName = item.Name;
        // Classes and methods are listed as functions too, so all of them get the same type bonus
        // of 7.
        s.SymbolType = stFunction;
        s.Position = item.Start;
        SetSymbolPath(s, item.FilePath, BasePath);
        Out.append(s);
    };
    for (const auto &item : Items) {
        if (!item || item->IsRef || !listed(item->ItemType) || item->Name.isEmpty())
            continue;
        append(*item);
        // A class's methods are what one looks for in a class-based script.
        if (item->ItemType == jitClass)
            for (const auto &child : item->Childs)
                if (child && !child->IsRef && child->ItemType == jitMethod &&
                    !child->Name.isEmpty())
                    append(*child);
    }
}

void AppendCssSymbols(const language::TCSSItems &Items, const QString &BasePath,
                      QList<TProjectSymbol> &Out)
{
    using namespace language;
    for (const TCSSItem &item : Items) {
        if (item.FilePath.isEmpty() || item.Name.isEmpty())
            continue;
        TProjectSymbol s;
        // The "." or "#" is part of the scored name, so it takes part in the match when the user
        // types it.
        s.Name = item.ItemType == citCSSClass ? u'.' + item.Name
                 : item.ItemType == citCSSId  ? u'#' + item.Name
                                              : item.Name;
        s.DispName = s.Name;
        s.SymbolType = stCss;
        s.Position = item.Start;
        SetSymbolPath(s, item.FilePath, BasePath);
        Out.append(s);
    }
}

QList<TProjectSymbol> ParseTextSymbols(TSymbolLanguage Language, const QString &Text, bool IsHtml,
                                       const QString &FilePath, const QString &BasePath)
{
    QList<TProjectSymbol> out;
    switch (Language) {
    case TSymbolLanguage::Php: {
        language::TPhpItems items;
        language::ParsePhpItems(Text, false, false, items);
        // The PHP parser is not given the path, so it is filled in here, before SetSymbolPath
        // reads it.
        for (language::TPhpItem &item : items)
            item.FilePath = FilePath;
        AppendPhpSymbols(items, BasePath, out);
        break;
    }
    case TSymbolLanguage::JavaScript: {
        language::TPArrJsItems items;
        int caretLevel = 0;
        language::ParseJsItems(Text, IsHtml, caretLevel, FilePath, false, items);
        AppendJsSymbols(items, BasePath, out);
        // Only after the symbols are made, since AppendJsSymbols reads the items through their
        // pointers.
        language::FreeJsItems(items);
        break;
    }
    case TSymbolLanguage::Css: {
        language::TCSSItems items;
        language::ParseCssTextItems(Text, IsHtml, FilePath, items, true);
        language::RemoveDuplicateCssItems(items);
        AppendCssSymbols(items, BasePath, out);
        break;
    }
    }
    // One table serves all symbols; their positions must count characters of this very Text.
    const TLineStarts lines(Text);
    for (TProjectSymbol &s : out)
        setPoint(s, lines);
    return out;
}

QList<TProjectSymbol> FindWordOccurrences(const QString &Word, const QString &Text,
                                          const QString &Path)
{
    QList<TProjectSymbol> out;
    const QString q = FoldAsciiCase(Word);
    // An empty needle would be found at every offset.
    if (q.isEmpty())
        return out;
    // Only the search runs on the folded copy. Its offsets fit Text, from which the shown pieces
    // are cut in their original case.
    const QString text = FoldAsciiCase(Text);
    const TLineStarts lines(Text);
    const auto isBreak = [](QChar c) { return c == u'\r' || c == u'\n'; };
    // Going on from at + 1 finds overlapping hits: "aa" in "aaa" is found at 0 and 1.
    for (qsizetype at = text.indexOf(q); at >= 0; at = text.indexOf(q, at + 1)) {
        const qsizetype end = at + q.size();
        // Each pair of bounds starts at the hit and grows outwards, the line up to a CR or LF and
        // the word while isWordChar holds. For "oo" in "x = foobar(1)" the word is "foobar".
        qsizetype lineStart = at, lineEnd = end, wordStart = at, wordEnd = end;
        while (lineStart > 0 && !isBreak(Text.at(lineStart - 1)))
            --lineStart;
        while (lineEnd < Text.size() && !isBreak(Text.at(lineEnd)))
            ++lineEnd;
        while (wordStart > 0 && isWordChar(Text.at(wordStart - 1)))
            --wordStart;
        while (wordEnd < Text.size() && isWordChar(Text.at(wordEnd)))
            ++wordEnd;
        // Keeps the n characters nearest the hit and marks the cut with dots; the dots come on top
        // of n.
        const auto before = [&](qsizetype from, qsizetype n) {
            const QString s = Text.mid(from, at - from);
            return s.size() > n ? QStringLiteral("...") + s.right(n) : s;
        };
        const auto after = [&](qsizetype to, qsizetype n) {
            const QString s = Text.mid(end, to - end);
            return s.size() > n ? s.left(n) + QStringLiteral("...") : s;
        };
        const QString hit =
            QStringLiteral("<b>") + EscapeAngles(Text.mid(at, q.size())) + QStringLiteral("</b>");
        TProjectSymbol s;
        // The pieces are cut first and escaped after, so no entity is split and the limits count
        // characters of the text, not of the HTML.
        s.Name = EscapeAngles(before(wordStart, 30)) + hit + EscapeAngles(after(wordEnd, 30));
        s.DispName = EscapeAngles(before(lineStart, 40)) + hit + EscapeAngles(after(lineEnd, 40));
        s.FPath = Path;
        // Positions are 1-based, and setPoint below takes the 1 off again.
        s.Position = int(at + 1);
        s.SymbolType = stOther;
        setPoint(s, lines);
        out.append(s);
        if (out.size() > kGotoMaxSymbols)
            break;
    }
    return out;
}

// Names keep their given order; unlike files and symbols they are not scored.
QStringList FilterProjectNames(const QString &Filter, const QStringList &Names)
{
    const QString q = FoldAsciiCase(Filter);
    QStringList out;
    for (const QString &name : Names)
        if (q.isEmpty() || FoldAsciiCase(name).contains(q))
            out << name;
    return out;
}

// Both strings go in as they stand, so plain text with angle brackets or "&" has to pass through
// EscapeAngles before it gets here.
QString ResultRow(const QString &First, const QString &Second)
{
    return QStringLiteral("<span style=\"font-size:11pt\">") + First +
           QStringLiteral("</span><br><span style=\"color:#999999\">") + Second +
           QStringLiteral("</span>");
}

} // namespace search
