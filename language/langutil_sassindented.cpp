#include "language/langutil_styledialect.h"

namespace language {

namespace {

bool isIndent(QChar c)
{
    return c == u' ' || c == u'\t';
}

bool isNameStart(QChar c)
{
    return c.isLetter() || c == u'_' || c == u'-' || c == u'\\';
}

// One line of the indented text, 0-based, its break excluded.
struct TLine {
    int Start = 0;
    int End = 0;
    int Indent = 0;       // blanks and tabs before its content
    int Content = 0;      // its first character that is not one
    int CodeEnd = 0;      // past its code: before a "//" comment and trailing blanks
    int OpenBrackets = 0; // "(" and "[" its code leaves open, those before it counted
    bool Blank = false;
    bool Comment = false; // it starts with "//" or "/*"
};

// Where a line's code ends, and the brackets it leaves open. Strings and
// interpolations are passed whole (a "//" or a bracket in them is text), as
// is a url(...), whose address may hold "//".
void readCode(const QString &text, TLine &line, int openBefore)
{
    const QChar *t = text.constData();
    int depth = openBefore;
    int interpolation = 0;
    QChar quote;
    int end = line.Content;
    for (int i = line.Content; i < line.End; ++i) {
        const QChar c = t[i];
        if (!quote.isNull()) {
            if (c == u'\\')
                ++i;
            else if (c == quote)
                quote = QChar();
            end = i + 1;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'/' && i + 1 < line.End && t[i + 1] == u'/' && interpolation == 0) {
            break;
        } else if (c == u'#' && i + 1 < line.End && t[i + 1] == u'{') {
            ++interpolation;
            ++i;
        } else if (c == u'}' && interpolation > 0) {
            --interpolation;
        } else if (c == u'(' || c == u'[') {
            ++depth;
            const bool url =
                c == u'(' && i >= 3 && text.mid(i - 3, 3).compare(u"url", Qt::CaseInsensitive) == 0;
            if (url) {
                // The address runs to its ")" on this line.
                int e = i + 1;
                while (e < line.End && t[e] != u')')
                    ++e;
                if (e < line.End) {
                    --depth;
                    i = e;
                }
            }
        } else if ((c == u')' || c == u']') && depth > 0) {
            --depth;
        }
        if (!isIndent(c))
            end = i + 1;
    }
    line.CodeEnd = std::max(end, line.Content);
    line.OpenBrackets = depth;
}

std::vector<TLine> splitLines(const QString &text)
{
    std::vector<TLine> lines;
    const int n = int(text.size());
    int open = 0;
    for (int s = 0; s <= n;) {
        int e = s;
        while (e < n && text.at(e) != u'\n' && text.at(e) != u'\r')
            ++e;
        TLine line;
        line.Start = s;
        line.End = e;
        int c = s;
        while (c < e && isIndent(text.at(c)))
            ++c;
        line.Indent = c - s;
        line.Content = c;
        line.Blank = c == e;
        line.Comment = !line.Blank && c + 1 < e && text.at(c) == u'/' &&
                       (text.at(c + 1) == u'/' || text.at(c + 1) == u'*');
        if (!line.Blank && !line.Comment) {
            readCode(text, line, open);
            open = line.OpenBrackets;
        } else {
            line.CodeEnd = line.Content;
            line.OpenBrackets = open;
        }
        lines.push_back(line);
        if (e >= n)
            break;
        s = e + (text.at(e) == u'\r' && e + 1 < n && text.at(e + 1) == u'\n' ? 2 : 1);
    }
    return lines;
}

// One statement or rule head: lines joined by an open bracket or a selector
// list's trailing ",".
struct TItem {
    int Indent = 0;
    int Content = 0;
    int CodeEnd = 0;
};

} // namespace

TSassBraced BraceSassIndented(const QString &text)
{
    const std::vector<TLine> lines = splitLines(text);
    const int n = int(text.size());

    // Comment blocks (a comment line and every line indented under it) are
    // blanked; the rest is read as items.
    std::vector<bool> blanked(size_t(n), false);
    std::vector<TItem> items;
    for (size_t k = 0; k < lines.size();) {
        const TLine &line = lines[k];
        if (line.Blank) {
            ++k;
            continue;
        }
        if (line.Comment) {
            size_t e = k + 1;
            while (e < lines.size() && (lines[e].Blank || lines[e].Indent > line.Indent))
                ++e;
            for (size_t j = k; j < e; ++j)
                std::fill(blanked.begin() + lines[j].Content, blanked.begin() + lines[j].End, true);
            k = e;
            continue;
        }
        TItem item{line.Indent, line.Content, line.CodeEnd};
        size_t e = k;
        // A selector list may go on below its ",", and brackets below their
        // opening one; a bracket left open at the end of the text stops there.
        while (e + 1 < lines.size() &&
               (lines[e].OpenBrackets > 0 ||
                (lines[e].CodeEnd > lines[e].Content && text.at(lines[e].CodeEnd - 1) == u',')) &&
               !lines[e + 1].Blank) {
            ++e;
            if (!lines[e].Comment)
                item.CodeEnd = std::max(item.CodeEnd, lines[e].CodeEnd);
        }
        items.push_back(item);
        k = e + 1;
    }

    // What goes before each character: inserted at an index of the text, in
    // the order written.
    struct TInsert {
        int At;
        QString Text;
    };
    std::vector<TInsert> inserts;
    // A line's leading "=" or "+" stands for @mixin or @include; the character
    // itself is dropped.
    std::vector<int> dropped;
    std::vector<int> open; // indents of the blocks open
    for (size_t i = 0; i < items.size(); ++i) {
        const TItem &item = items[i];
        while (!open.empty() && open.back() >= item.Indent) {
            open.pop_back();
            inserts.push_back({items[i - 1].CodeEnd, QStringLiteral("}")});
        }
        const QChar first = text.at(item.Content);
        const QChar second = item.Content + 1 < n ? text.at(item.Content + 1) : QChar();
        if ((first == u'=' || first == u'+') && isNameStart(second)) {
            inserts.push_back({item.Content, first == u'=' ? QStringLiteral("@mixin ")
                                                           : QStringLiteral("@include ")});
            dropped.push_back(item.Content);
        }
        const bool block = i + 1 < items.size() && items[i + 1].Indent > item.Indent;
        inserts.push_back({item.CodeEnd, block ? QStringLiteral(" {") : QStringLiteral(";")});
        if (block)
            open.push_back(item.Indent);
    }
    for (; !open.empty(); open.pop_back())
        inserts.push_back({items.back().CodeEnd, QStringLiteral("}")});
    std::stable_sort(inserts.begin(), inserts.end(),
                     [](const TInsert &a, const TInsert &b) { return a.At < b.At; });

    TSassBraced out;
    out.Text.reserve(n + int(inserts.size()) * 2);
    out.Origin.reserve(size_t(n) + inserts.size() * 2 + 1);
    size_t next = 0, drop = 0;
    for (int i = 0; i <= n; ++i) {
        for (; next < inserts.size() && inserts[next].At == i; ++next)
            for (QChar c : inserts[next].Text) {
                out.Text += c;
                out.Origin.push_back(i);
            }
        if (i == n)
            break;
        if (drop < dropped.size() && dropped[drop] == i) {
            ++drop;
            continue;
        }
        out.Text += blanked[size_t(i)] ? QChar(u' ') : text.at(i);
        out.Origin.push_back(i);
    }
    out.Origin.push_back(n);
    return out;
}

} // namespace language
