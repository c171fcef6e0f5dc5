/*
 * Turns settings, addresses and typed text into decisions about a document preview: which page to
 * show, whether to reload it, what it may request, how far to zoom and where to place it. The
 * functions keep no changing state of their own between calls, so callers pass in the present
 * state and act on the answer. A typed source is first classed as generated, local or web; the
 * address in use is later compared with what the browser engine shows, to choose between
 * navigating and reloading. Size texts go through one tolerant reader whose callers differ only in
 * the defaults they set beforehand. The loaders read data files and answer with a list even when
 * the file is absent or reading it throws.
 */
#include "documents/preview/previewrules.h"

#include "documents/preview/pagescheme.h"

#include "documents/window/childdoc.h"
#include "foundation/datafiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace documents {

// A stored value that matches no known browser falls back to pbWebkit, so a damaged setting still
// gives a usable choice.
TPreviewBrowser PreviewBrowserFromSetting(int Value)
{
    switch (Value) {
    case pbIE:
        return pbIE;
    case pbEdge:
        return pbEdge;
    default:
        return pbWebkit;
    }
}

// ---------------------------------------------------------------------------
// Zoom

double ZoomFactorForStep(int Step)
{
    // Thirteen factors cover the steps from the lowest up to 5, which needs kMinZoomStep to be -7:
    // step 0 then picks index 7, the factor 1.0, and step 5 picks the last one, 2.0. Changing the
    // lowest step means changing this table too.
    static const double factors[] = {0.25, 1.0 / 3.0, 0.5,  2.0 / 3.0, 0.75, 0.8, 0.9,
                                     1.0,  1.1,       1.25, 1.5,       1.75, 2.0};
    Step = std::clamp(Step, kMinZoomStep, kMaxZoomStep);
    if (Step <= 5)
        return factors[Step - kMinZoomStep];
    // Carries on from the table's last factor without a jump: step 6 gives 2.5 and step 7 gives
    // 3.0.
    return 2.0 + 0.5 * (Step - 5);
}

QString ZoomStatusText(int Step)
{
    // Rounding matters for the thirds: 2/3 shows as 67%, not 66%.
    return QStringLiteral("Zoom %1%").arg(qRound(ZoomFactorForStep(Step) * 100.0));
}

int NextZoomStep(int Step, char Key)
{
    switch (Key) {
    case '0':
        return 0;
    case '+':
        return std::min(Step + 1, kMaxZoomStep);
    case '-':
        return std::max(Step - 1, kMinZoomStep);
    default:
        return Step;
    }
}

// ---------------------------------------------------------------------------
// Requests

bool PreviewRequestAllowed(const QUrl &Url, const QUrl &Initiator)
{
    // compare() answers zero on a match, so this lets through every address whose scheme is not
    // "file"; the checks below concern file addresses alone.
    if (!Url.isLocalFile() && Url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive))
        return true;
    // A host in a file address reaches out to a network share: the page of a
    // document being designed has no business there.
    if (!Url.host().isEmpty())
        return false;
    // Only a local page may load local files (those of its own folders, see
    // LocalPageRequestTarget); a network page never reads the disk, whatever
    // the browser would allow.
    if (Initiator.isValid() && !Initiator.isEmpty() &&
        Initiator.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) &&
        Initiator.scheme().compare(QLatin1String("qrc"), Qt::CaseInsensitive) &&
        !IsLocalPageUrl(Initiator))
        return false;
    return true;
}

// A short list of accepted schemes decides: mailto needs a recipient part, http and https need a
// host, and everything else, file addresses included, is refused.
bool MayOpenOutside(const QUrl &Url)
{
    if (!Url.isValid())
        return false;
    const QString scheme = Url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return !Url.path().isEmpty();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !Url.host().isEmpty();
}

// ---------------------------------------------------------------------------
// Refreshing

bool TimedRefreshDue(bool Active, int Tab, bool NeedRefresh, int DocType, bool CompletionOpen)
{
    return Active && Tab >= 1 && Tab <= 3 && NeedRefresh && DocType != dtPHP && !CompletionOpen;
}

// True when the engine still shows a generated file, recognised by the "~" just before its
// extension, while the address has moved on to an ordinary one: engine at "/tmp/a~.html", address
// "/home/u/a.html".
bool PreviewShowsStaleFile(const QString &EngineUrl, const QString &Address)
{
    return EngineUrl.contains(QLatin1String("~.")) && !Address.contains(QLatin1String("~."));
}

QUrl PreviewUrl(const QString &Address)
{
    if (Address.isEmpty())
        return QUrl(QStringLiteral("about:blank"));
    // fromLocalFile keeps a "#" or "%" in a file name as part of the path; parsing the name as an
    // address would take "#" for the start of a fragment.
    if (QDir::isAbsolutePath(Address) && !Address.contains(QLatin1String("://")))
        return QUrl::fromLocalFile(Address);
    return QUrl(Address);
}

namespace {

QUrl comparable(const QUrl &Url)
{
    QUrl u =
        Url.adjusted(QUrl::RemoveFragment | QUrl::StripTrailingSlash | QUrl::NormalizePathSegments);
    // A server's root is the same page with or without its slash.
    if (u.path() == QLatin1String("/"))
        u.setPath(QString());
    return u;
}

} // namespace

TRefreshAction DecideRefresh(const QString &OldAddress, const QString &Address,
                             const QString &EngineUrl, bool FlagReload)
{
    if (FlagReload || Address != OldAddress || PreviewShowsStaleFile(EngineUrl, Address))
        return TRefreshAction::Navigate;
    // The address may be unchanged while the engine is elsewhere, for example after a followed
    // link; a reload would then renew the wrong page.
    if (comparable(QUrl(EngineUrl)) != comparable(PreviewUrl(Address)))
        return TRefreshAction::Navigate;
    return TRefreshAction::Reload;
}

// ---------------------------------------------------------------------------
// The source box

namespace {

bool startsWithHttp(const QString &Text)
{
    return Text.startsWith(QLatin1String("http"), Qt::CaseInsensitive);
}

// A text the user meant as a path on this machine.
bool looksLocal(const QString &Text)
{
    return Text.startsWith(u'/') || Text.startsWith(QLatin1String("~/")) ||
           Text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
}

QString localPath(const QString &Text)
{
    if (Text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        return QUrl(Text).toLocalFile();
    // Only the "~" is cut, so the slash after it joins the home folder to the rest.
    if (Text.startsWith(QLatin1String("~/")))
        return QDir::homePath() + Text.mid(1);
    return Text;
}

} // namespace

TPreviewSourceChoice InterpretPreviewSource(int DocType, const QString &Text, bool FirstItem)
{
    using K = TPreviewSourceChoice;
    const bool htmlLike = DocType == dtHTML || DocType == dtPHP || DocType == dtSVG;
    if (!htmlLike && DocType != dtCSS)
        return {K::Unchanged, {}};
    const QString text = Text.trimmed();
    if (FirstItem || text.isEmpty() || text == QLatin1String(kGeneratePreviewFile))
        return {K::Generated, {}};
    if (looksLocal(text)) {
        const QString path = localPath(text);
        // isFile() is false for a folder, so a folder's path is answered as Missing just like a
        // path that does not exist.
        if (QFileInfo(path).isFile())
            return {K::LocalPage, QFileInfo(path).absoluteFilePath()};
        return {K::Missing, path};
    }
    if (startsWithHttp(text))
        return {K::WebAddress, text};
    // A style sheet's box keeps texts with another scheme out of the preview.
    static const QRegularExpression scheme(QStringLiteral("^[a-z]+\\:"));
    if (DocType == dtCSS && scheme.match(text).hasMatch())
        return {K::Reset, {}};
    return {K::WebAddress, QStringLiteral("http://") + text};
}

// ---------------------------------------------------------------------------
// Sizes and bookmarklets

bool ReadPreviewSizeText(const QString &Text, int &Width, int &Height)
{
    QString s = Text;
    // Cuts off a description along with the space before its dash: "800 x 600 - Small" becomes
    // "800 x 600". The lower bound of 0 covers a text that begins with the dash.
    if (const qsizetype dash = s.indexOf(u'-'); dash >= 0)
        s.truncate(std::max<qsizetype>(0, dash - 1));
    const qsizetype x = s.indexOf(QLatin1String(" x "));
    bool ok = false;
    const int w = (x < 0 ? s : s.left(x)).trimmed().toInt(&ok);
    if (!ok)
        return false;
    // Stored before the height is looked at, so "800" alone sets the width and still answers
    // false. Both callers ignore the answer and rely on the defaults they put in beforehand.
    Width = w;
    if (x < 0)
        return false;
    const int h = s.mid(x + 3).trimmed().toInt(&ok);
    if (!ok)
        return false;
    Height = h;
    return true;
}

bool ParsePreviewSize(const QString &Text, int &Width, int &Height)
{
    // Zero marks a part the text did not give, so the test below fails unless both numbers were
    // read and are positive.
    Width = 0;
    Height = 0;
    ReadPreviewSizeText(Text, Width, Height);
    return Width > 0 && Height > 0;
}

QSize ParsePreviewWindowSize(const QString &Text, QSize Screen)
{
    // The screen fills in what the text leaves out: "800" on a 1920 by 1080 screen gives 800 by
    // 1080.
    int w = Screen.width();
    int h = Screen.height();
    ReadPreviewSizeText(Text, w, h);
    return QSize(w, h);
}

QStringList LoadPreviewSizes(const QString &FileName)
{
    QStringList lines;
    if (!QFileInfo::exists(FileName))
        return lines;
    try {
        foundation::TMemDataFile file(FileName);
        file.ReadSectionValues(QStringLiteral("screen sizes"), lines);
    } catch (...) {
        // Drops whatever was read before the failure, so callers get a whole list or an empty one.
        lines.clear();
    }
    lines.removeIf(
        [](const QString &Line) { return Line.trimmed().isEmpty() || Line.startsWith(u';'); });
    return lines;
}

// Entries are numbered from 1 and reading stops at the first number lacking its name or script, so
// a gap after 2 hides number 4. Unlike the size list, entries read before an exception are kept.
QList<TBookmarklet> LoadBookmarklets(const QString &FileName)
{
    QList<TBookmarklet> list;
    if (!QFileInfo::exists(FileName))
        return list;
    try {
        foundation::TMemDataFile file(FileName);
        const QString section = QStringLiteral("Bookmarklets");
        for (int k = 1;; ++k) {
            const QString name = QStringLiteral("Name%1").arg(k);
            const QString script = QStringLiteral("Script%1").arg(k);
            if (!file.ValueExists(section, name) || !file.ValueExists(section, script))
                break;
            TBookmarklet b;
            b.Number = k;
            b.Name = file.ReadString(section, name, QString());
            if (b.Name.isEmpty())
                b.Name = QStringLiteral("Bookmarklet");
            b.Script = file.ReadString(section, script, QString());
            list.append(b);
        }
    } catch (...) {
    }
    return list;
}

QString BookmarkletScriptFile(const QString &Folder, int Number)
{
    if (Number <= 0)
        return QString();
    const QString dir = Folder.endsWith(u'/') ? Folder : Folder + u'/';
    for (const TBookmarklet &b : LoadBookmarklets(dir + QStringLiteral("bookmarklets.ini"))) {
        if (b.Number != Number)
            continue;
        if (b.Script.isEmpty())
            return QString();
        // The canonical form resolves links and ".." parts and is empty for a path that does not
        // exist, so the comparison below works on real locations.
        const QString folder = QFileInfo(dir).canonicalFilePath();
        const QString file = QFileInfo(dir + b.Script).canonicalFilePath();
        // The added slash keeps a folder "/data/marks" from matching "/data/marks2/a.js". Without
        // the test for an empty folder the prefix would be just "/", which every absolute path
        // has.
        return !folder.isEmpty() && file.startsWith(folder + u'/') ? file : QString();
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Placement

TPreviewLayout LayoutPreview(QSize Client, int Width, int Height, bool Rulers, int RulerSize)
{
    TPreviewLayout l;
    // Zero without rulers, so the same sums serve both cases.
    const int rs = Rulers ? RulerSize : 0;
    const int cw = std::max(0, Client.width());
    const int ch = std::max(0, Client.height());
    // Without a full size the browser fills the client area, less the strips the rulers take at
    // the top and left.
    if (Width <= 0 || Height <= 0) {
        l.Browser = QRect(rs, rs, std::max(0, cw - rs), std::max(0, ch - rs));
        if (Rulers) {
            l.RulerX = QRect(0, 0, cw, rs);
            l.RulerY = QRect(0, rs, rs, std::max(0, ch - rs));
        }
        l.Canvas = QSize(cw, ch);
        return l;
    }
    // Centres page and ruler as one block: a client width of 1000, a page of 600 and a ruler of 20
    // give 210, so the block runs from 190 to 810. A page too large for the client starts right
    // after the ruler instead of at a negative position.
    const int left = std::max(rs, (cw - Width + rs) / 2);
    const int top = std::max(rs, (ch - Height + rs) / 2);
    l.Browser = QRect(left, top, Width, Height);
    if (Rulers) {
        l.RulerX = QRect(left - rs, top - rs, Width + rs, rs);
        l.RulerY = QRect(left - rs, top, rs, Height);
    }
    // Grows past the client area when the page does not fit: a 1200 wide page behind a 20 ruler in
    // a 1000 wide client needs 1220.
    l.Canvas = QSize(std::max(cw, left + Width), std::max(ch, top + Height));
    return l;
}

} // namespace documents
