#include "documents/preview/previewsync.h"

#include "documents/window/childdoc.h"
#include "foundation/proclib.h"
#include "language/langutil.h"
#include "language/langutil_htmlitems.h"
#include "language/langutil_style.h"
#include "platform/AppPaths.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <climits>
#include <limits>

namespace documents {

bool IsSyncApplicableFor(bool SyncTicked, int Tab, int DocType)
{
    return SyncTicked && (Tab == 2 || Tab == 3) &&
           (DocType == dtHTML || DocType == dtSVG || DocType == dtMarkdown);
}

// ---------------------------------------------------------------------------
// Editor to preview

bool ElementAtCaret(const QString &Text, int SelStart, QString &Tag, int &Count)
{
    Tag.clear();
    Count = 0;
    language::THtmlItems items;
    language::ParseHtmlItems(Text, true, items);
    int last = -1;
    for (int i = 0; i < items.size() && items[i].Start <= SelStart; ++i)
        if (items[i].ItemType == language::htTag)
            last = i;
    if (last < 0)
        return false;
    Tag = items[last].Text;
    // The browser knows element names without their letter case: <P> and <p>
    // are both the page's paragraphs.
    for (int i = 0; i <= last; ++i)
        if (items[i].ItemType == language::htTag &&
            items[i].Text.compare(Tag, Qt::CaseInsensitive) == 0)
            ++Count;
    return true;
}

QString ElementXPath(const QString &Tag, int Count)
{
    return QStringLiteral("(//%1)[%2]").arg(Tag).arg(Count);
}

namespace {

// A name the page could have an element of: letters, digits and the few
// marks element names use. Anything else comes from broken markup and would
// only make the page script fail.
bool isTagName(const QString &Tag)
{
    if (Tag.isEmpty() || !Tag.at(0).isLetter())
        return false;
    for (QChar c : Tag)
        if (!(c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' || c == u':'))
            return false;
    return true;
}

// A JavaScript string literal for any text.
QString jsString(const QString &Text)
{
    const QByteArray json = QJsonDocument(QJsonArray{Text}).toJson(QJsonDocument::Compact);
    QString s = QString::fromUtf8(json.mid(1, json.size() - 2));
    // Line and paragraph separators end a statement in older script engines.
    s.replace(QChar(0x2028), QLatin1String("\\u2028"));
    s.replace(QChar(0x2029), QLatin1String("\\u2029"));
    return s;
}

const QString kSyncCrLf = QStringLiteral("\r\n");

} // namespace

QString XRayElementScript(const QString &XRayText, const QString &Tag, int Count)
{
    if (!isTagName(Tag) || Count < 1)
        return XRayInitScript(XRayText);
    return QStringLiteral("if (hideAll2) {hideAll2();}") + kSyncCrLf + XRayText + kSyncCrLf +
           QStringLiteral("xRayElementByXPath(") + jsString(ElementXPath(Tag, Count)) +
           QStringLiteral(", 2);");
}

QString XRayInitScript(const QString &XRayText)
{
    return XRayText + kSyncCrLf + QStringLiteral("xRayInit(2);");
}

int MarkdownPreviewLine(int CaretLine, int FrontMatterLines)
{
    return std::max(1, CaretLine - FrontMatterLines + 1);
}

QString MarkdownSyncScript(const QString &XRayText, int Line, bool Highlight)
{
    // The Markdown page does not carry the script itself; bringing it along
    // makes the call work on a page that has just loaded.
    return XRayText + kSyncCrLf +
           QStringLiteral("syncMarkdownToElement(%1, %2);")
               .arg(Line)
               .arg(Highlight ? QStringLiteral("true") : QStringLiteral("false"));
}

QString ScrollMarkdownScript(int Line)
{
    return QStringLiteral(
               "try{(function(n){var e=document.querySelector(\"[data-source-line='\"+n+\"']\");"
               "if(!e){var a=document.querySelectorAll(\"[data-source-line]\"),b=0;"
               "for(var i=0;i<a.length;i++){var "
               "k=parseInt(a[i].getAttribute(\"data-source-line\"));"
               "if(k<=n&&k>b){b=k;e=a[i];}}}if(e)e.scrollIntoView({block:\"start\"});})(%1);}"
               "catch(x){}")
        .arg(Line);
}

// ---------------------------------------------------------------------------
// Preview to editor

TSyncMessage ParseSyncMessage(const QString &Text)
{
    TSyncMessage m;
    const bool element = Text.startsWith(QLatin1String(kElementSyncPrefix));
    const bool markdown = Text.startsWith(QLatin1String(kMarkdownSyncPrefix));
    if (!element && !markdown)
        return m;
    const QString rest = Text.mid(8);
    const qsizetype colon = rest.indexOf(u':');
    if (colon < 0)
        return m;
    bool ok = false;
    const int n = rest.left(colon).trimmed().toInt(&ok);
    if (element) {
        m.Kind = TSyncMessage::Element;
        m.Number = ok ? n : 0;
        m.Tag = rest.mid(colon + 1).trimmed().toLower();
    } else {
        m.Kind = TSyncMessage::Markdown;
        m.Number = ok ? n : 1;
    }
    return m;
}

bool ElementSourcePosition(const QString &Text, int Number, const QString &Tag, int &Offset)
{
    Offset = 0;
    if (Number < 1 || Tag.isEmpty())
        return false;
    language::THtmlItems items;
    language::ParseHtmlItems(Text, true, items);
    int seen = 0;
    int p = 0;
    for (const language::THtmlItem &item : items)
        if (item.ItemType == language::htTag && item.Text.toLower() == Tag && ++seen == Number) {
            p = item.Start;
            break;
        }
    if (p <= 0)
        return false;
    // The tag read from its "<" gives the end of the start tag: the caret goes
    // just after its ">".
    language::TMarkupTag tag;
    if (language::FindNextTag(Text, std::max(1, p - 1), QString(), tag, true) &&
        tag.Position == p && tag.Length > 0)
        p = p + tag.Length - 1;
    Offset = std::min<int>(p, Text.size());
    return true;
}

int MarkdownSourceLine(int Line, int FrontMatterLines)
{
    if (Line <= 0)
        return -1;
    return Line - 1 + FrontMatterLines;
}

int CssRuleAtCaret(const QString &Text, int SelStart)
{
    language::TStyleSelectors rules;
    language::ParseStyleSheet(Text, false, rules);
    for (int i = 0; i < rules.size(); ++i)
        if (rules[i].StyleStart <= SelStart && SelStart < rules[i].StyleEnd)
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// The caret sync reading only the beginning of a document

bool TCaretSyncMemo::holds(TKind Kind, quint64 Version, int SelStart) const
{
    return FKind == Kind && FVersion == Version && SelStart < FStable;
}

QString TCaretSyncMemo::read(const TTextPrefixReader &Read, int MinChars, bool &Whole)
{
    Whole = false;
    QString text = Read(MinChars, Whole);
    FCharsRead += text.size();
    return text;
}

int TCaretSyncMemo::CssRule(quint64 Version, int SelStart, const TTextPrefixReader &Read)
{
    if (!holds(TKind::Css, Version, SelStart)) {
        // A rule cut at the end of what was read still encloses every place before
        // the cut, and every rule after it starts after the place: rules come in the
        // order their blocks open, nested ones after the rule around them.
        bool whole = false;
        const qint64 want = std::max<qint64>(qint64(SelStart) + FMargin, 4 * qint64(FMargin));
        const QString text = read(Read, int(std::min<qint64>(want, INT_MAX)), whole);
        language::TStyleSelectors rules;
        language::ParseStyleSheet(text, false, rules);
        FRules.clear();
        FRules.reserve(size_t(rules.size()));
        for (const language::TStyleSelector &r : std::as_const(rules))
            FRules.emplace_back(r.StyleStart, r.StyleEnd);
        FKind = TKind::Css;
        FVersion = Version;
        FStable = whole ? std::numeric_limits<qint64>::max() : text.size();
    }
    for (size_t i = 0; i < FRules.size(); ++i)
        if (FRules[i].first <= SelStart && SelStart < FRules[i].second)
            return int(i);
    return -1;
}

bool TCaretSyncMemo::Element(quint64 Version, int SelStart, const TTextPrefixReader &Read,
                             QString &Tag, int &Count)
{
    Tag.clear();
    Count = 0;
    if (!holds(TKind::Html, Version, SelStart)) {
        // An item that starts after the place shows that the parser went past every
        // item that starts at or before it: those read the same in the whole text. A
        // tag longer than the margin (an inline drawing's path) makes the read longer.
        qint64 margin = FMargin;
        for (;;) {
            bool whole = false;
            const QString text =
                read(Read, int(std::min<qint64>(qint64(SelStart) + margin, INT_MAX)), whole);
            language::THtmlItems items;
            language::ParseHtmlItems(text, true, items);
            const bool past = !items.isEmpty() && items.constLast().Start > SelStart;
            if (!whole && !past && text.size() < INT_MAX / 2) {
                margin *= 4;
                continue;
            }
            FTags.clear();
            QHash<QString, int> counts;
            // Up to the last item only: it may be cut.
            const qsizetype usable = whole ? items.size() : items.size() - 1;
            for (qsizetype i = 0; i < usable; ++i)
                if (items[i].ItemType == language::htTag)
                    FTags.push_back(
                        {items[i].Start, ++counts[items[i].Text.toCaseFolded()], items[i].Text});
            FKind = TKind::Html;
            FVersion = Version;
            FStable = whole ? std::numeric_limits<qint64>::max() : items.constLast().Start;
            break;
        }
    }
    // The last start tag at or before the place.
    const auto after = std::upper_bound(FTags.begin(), FTags.end(), SelStart,
                                        [](int S, const TTag &T) { return S < T.Start; });
    if (after == FTags.begin())
        return false;
    Tag = std::prev(after)->Name;
    Count = std::prev(after)->Count;
    return true;
}

// ---------------------------------------------------------------------------

QString PreviewDataFile(const QString &Name)
{
    return platform::programFolder() + QStringLiteral("/data/") + Name;
}

QString PreviewScriptText(const QString &FileName)
{
    struct TCached {
        QDateTime Modified;
        qint64 Size = -1;
        QString Text;
    };
    static QHash<QString, TCached> cache;
    const QFileInfo info(FileName);
    if (!info.isFile()) {
        cache.remove(FileName);
        return {};
    }
    TCached &c = cache[FileName];
    if (c.Size != info.size() || c.Modified != info.lastModified()) {
        c.Text = foundation::LoadTextFromFile(FileName);
        c.Size = info.size();
        c.Modified = info.lastModified();
    }
    return c.Text;
}

} // namespace documents
