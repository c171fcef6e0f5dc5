/*
 * Carries out the file tags in a model's reply whose markup is HTML-escaped. ProcessIDEFileTags
 * walks the text from the front, hands each tag to ProcessWriteTag or ProcessDiffTag, whichever
 * kind opens first, and joins their results and statuses. Markers are matched in escaped form, and
 * names and contents are unescaped only after they have been cut out, so unescaped text cannot be
 * mistaken for a marker.
 */
#include "agents/tags/idefiletags.h"

#include "agents/diffs/diffblocks.h"
#include "agents/tools/AITools.h"
#include "agents/writes/filewrites.h"

namespace agents {

namespace {

const QString kTagsCrLf = QStringLiteral("\r\n");
const QString kWriteOpen = QStringLiteral("&lt;write_to_ide_file_content");
const QString kWriteClose = QStringLiteral("&lt;/write_to_ide_file_content&gt;");
const QString kDiffOpen = QStringLiteral("&lt;apply_diff_content");
const QString kDiffClose = QStringLiteral("&lt;/apply_diff_content&gt;");
const QString kGt = QStringLiteral("&gt;");

// The value after Name + '="' up to the next '"'. In escaped HTML the quote
// may itself be escaped; both forms are read.
QString Attribute(const QString &OpeningTag, const QString &Name)
{
    // With name=&quot;a.txt&quot; the first round finds no plain quote, and the second cuts out
    // a.txt. A missing attribute, an unclosed one and an empty value all give an empty string.
    for (const QString &quote : {QStringLiteral("\""), QStringLiteral("&quot;")}) {
        const QString key = Name + u'=' + quote;
        const int at = int(OpeningTag.indexOf(key));
        if (at < 0)
            continue;
        const int start = at + int(key.size());
        const int end = int(OpeningTag.indexOf(quote, start));
        if (end < 0)
            continue;
        return UnescapeHtmlEntities(OpeningTag.mid(start, end - start));
    }
    return QString();
}

// Removes one line break at most, with CR LF counted as one: two of them at the end leave one.
QString DropTrailingBreak(const QString &S)
{
    if (S.endsWith(kTagsCrLf))
        return S.chopped(2);
    if (S.endsWith(u'\n') || S.endsWith(u'\r'))
        return S.chopped(1);
    return S;
}

// Holds a name in the set of files being written for the tag's run.
class TWriteGuard {
public:
    explicit TWriteGuard(const QString &Name) : FName(Name), FHeld(BeginFileWrite(Name)) {}
    ~TWriteGuard()
    {
        // If BeginFileWrite refused the name, this guard holds no entry and must not end one that
        // belongs to another run.
        if (FHeld)
            EndFileWrite(FName);
    }
    bool Held() const { return FHeld; }

private:
    QString FName;
    bool FHeld;
};

} // namespace

QString UnescapeHtmlEntities(const QString &Text)
{
    QString s = Text;
    s.replace(QLatin1String("&lt;"), QLatin1String("<"));
    s.replace(QLatin1String("&gt;"), QLatin1String(">"));
    s.replace(QLatin1String("&quot;"), QLatin1String("\""));
    s.replace(QLatin1String("&#039;"), QLatin1String("'"));
    s.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // Must come last: &amp;lt; stands for the literal text &lt;, and replacing the ampersand
    // earlier would turn it into an angle bracket.
    s.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return s;
}

// Looks for opening markers only, so a tag that is never closed counts too, although it will not
// be processed.
bool ContainsIDEFileTags(const QString &ReplyText)
{
    return ReplyText.contains(kWriteOpen) || ReplyText.contains(kDiffOpen);
}

// True means the write was attempted, with its outcome in Result. False with an empty Result means
// an incomplete tag or a name already being written; a missing name returns false with an error
// text.
bool ProcessWriteTag(const QString &Text, QString &Result, QString &Status)
{
    Result.clear();
    Status.clear();
    const int open = int(Text.indexOf(kWriteOpen));
    if (open < 0)
        return false;
    const int close = int(Text.indexOf(kWriteClose, open));
    const int gt = int(Text.indexOf(kGt, open));
    // The closing marker itself ends in &gt;, so an opening tag without its own end finds that
    // one, and gt lies behind close.
    if (close < 0 || gt < 0 || gt > close)
        return false;
    const QString opening = Text.mid(open, gt - open);
    const int contentStart = gt + int(kGt.size());
    QString content =
        UnescapeHtmlEntities(RemoveLeadingLineBreak(Text.mid(contentStart, close - contentStart)));
    const QString name = Attribute(opening, QStringLiteral("name"));
    if (name.isEmpty()) {
        Result =
            QStringLiteral("Error: No filename provided in the write_to_ide_file_content tag.");
        Status = QStringLiteral("Response error: No filename provided");
        return false;
    }
    // Held until the function returns, so the name stays marked for the whole of
    // WriteEntireFileTool.
    TWriteGuard guard(name);
    if (!guard.Held())
        return false;
    // Lets the model ask for a file without a final line break, since the break before the closing
    // marker would otherwise end up in the file.
    const QString ends = Attribute(opening, QStringLiteral("ends_without_newline")).toLower();
    if (ends == QLatin1String("true") || ends == QLatin1String("yes"))
        content = DropTrailingBreak(content);
    const TToolOutput out = WriteEntireFileTool(name, content);
    Result = out.Result;
    Status = out.Status;
    return true;
}

bool ProcessDiffTag(const QString &Text, QString &Result, QString &Status)
{
    Result.clear();
    Status.clear();
    const int open = int(Text.indexOf(kDiffOpen));
    if (open < 0)
        return false;
    const int close = int(Text.indexOf(kDiffClose, open));
    const int gt = int(Text.indexOf(kGt, open));
    if (close < 0 || gt < 0 || gt > close)
        return false;
    const QString opening = Text.mid(open, gt - open);
    const int bodyStart = gt + int(kGt.size());
    const QString body = Text.mid(bodyStart, close - bodyStart);
    const QString diffOpen = QStringLiteral("&lt;diff&gt;");
    const QString diffClose = QStringLiteral("&lt;/diff&gt;");
    const int d1 = int(body.indexOf(diffOpen));
    // The last closing tag is taken, so a diff that itself contains this marker is kept whole.
    const int d2 = int(body.lastIndexOf(diffClose));
    // The opening tag is 12 characters long: found at 2, it needs the closing one at 14 or later,
    // where 14 means an empty diff.
    if (d1 < 0 || d2 < 0 || d2 < d1 + diffOpen.size()) {
        Result = QStringLiteral("Error: Invalid apply_diff_content tag structure - missing <diff> "
                                "tags.");
        Status = QStringLiteral("Response error: Invalid diff structure");
        return false;
    }
    const int diffStart = d1 + int(diffOpen.size());
    const QString diff =
        UnescapeHtmlEntities(RemoveLeadingLineBreak(body.mid(diffStart, d2 - diffStart)));
    const QString name = Attribute(opening, QStringLiteral("name"));
    if (name.isEmpty()) {
        Result = QStringLiteral("Error: No filename provided in the apply_diff_content tag.");
        Status = QStringLiteral("Response error: No filename provided");
        return false;
    }
    TWriteGuard guard(name);
    if (!guard.Held())
        return false;
    const TToolOutput out = ApplyDiffText(name, diff);
    Result = out.Result;
    Status = out.Status;
    // Unlike a write tag, a diff counts as done only if the tool's text does not begin with an
    // error.
    return !Result.startsWith(QLatin1String("Error:"));
}

// Returns true if at least one tag succeeded and left a result text; failures of other tags do not
// change that.
bool ProcessIDEFileTags(const QString &ReplyText, QString &Results, QString &Statuses)
{
    Results.clear();
    Statuses.clear();
    bool any = false;
    QString rest = ReplyText;
    for (;;) {
        const int w = int(rest.indexOf(kWriteOpen));
        const int d = int(rest.indexOf(kDiffOpen));
        if (w < 0 && d < 0)
            break;
        // The earlier opening wins: w = 10 and d = 40 gives a write, w = -1 and d = 5 a diff.
        const bool isWrite = w >= 0 && (d < 0 || w < d);
        QString result;
        QString status;
        const bool ok =
            isWrite ? ProcessWriteTag(rest, result, status) : ProcessDiffTag(rest, result, status);
        if (!result.isEmpty()) {
            Results += (Results.isEmpty() ? QString() : kTagsCrLf) + result;
            any = any || ok;
        }
        if (!status.isEmpty())
            Statuses += (Statuses.isEmpty() ? QString() : kTagsCrLf) + status;
        const QString &closeMarker = isWrite ? kWriteClose : kDiffClose;
        // The loop moves past a tag even if it failed, so one bad tag does not block the next.
        // Without a closing marker there is no place to go on from, and the walk ends.
        const int close = int(rest.indexOf(closeMarker, isWrite ? w : d));
        if (close < 0)
            break;
        const int after = close + int(closeMarker.size());
        if (after >= rest.size())
            break;
        // Each round cuts off at least one closing marker, so the text shrinks and the loop ends.
        rest = rest.mid(after);
    }
    return any;
}

} // namespace agents
