#include "documents/preview/previewpage.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "documents/hooks/dochooks.h"
#include "editor/EasyParserStyles.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/procthread.h"
#include "foundation/services.h"
#include "foundation/sysprocs.h"
#include "language/langutil.h"
#include "language/langutil_cssitems.h"
#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"
#include "platform/ColorPalette.h"
#include "platform/NamedMutex.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <memory>

#include <unistd.h>

namespace documents {

int PreviewFileCounter = 0;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

QSet<QString> &generatedFiles()
{
    static QSet<QString> files;
    return files;
}

// The generated files of this run are listed on disk while the run lasts, in
// a list its process holds a lock on: a run that ends without its clean-up
// (a crash, a kill, a power cut) leaves the list unlocked, and the next start
// removes the files it names, most of all those beside the user's documents.
const QString kListPrefix = QStringLiteral("previews-");

struct TGeneratedList {
    std::unique_ptr<platform::NamedMutex> Owner;
    QString Path;
};

TGeneratedList &generatedList()
{
    static TGeneratedList list;
    return list;
}

QString listFolder()
{
    try {
        const QString folder = platform::privateCacheFolder() + QStringLiteral("/previews");
        return platform::ensurePrivateFolder(folder) ? folder : QString();
    } catch (const std::exception &) {
        return {};
    }
}

void writeGeneratedList()
{
    TGeneratedList &list = generatedList();
    if (!list.Owner) {
        const QString folder = listFolder();
        if (folder.isEmpty())
            return;
        const QString name = kListPrefix + QString::number(QCoreApplication::applicationPid());
        auto owner = std::make_unique<platform::NamedMutex>(folder, name);
        if (!owner->create())
            return;
        list.Owner = std::move(owner);
        list.Path = folder + u'/' + name + QStringLiteral(".lst");
    }
    QByteArray bytes;
    for (const QString &path : std::as_const(generatedFiles()))
        if (!path.contains(u'\n'))
            bytes += path.toUtf8() + '\n';
    // A list that cannot be written only means a crash could leave a page behind.
    platform::writeFileChecked(list.Path, bytes, nullptr, 0600);
}

void dropListFiles(const QString &Base)
{
    for (const char *suffix : {".lst", ".lock", ".gate"})
        QFile::remove(Base + QLatin1String(suffix));
}

QString fileNamePart(const QString &Path)
{
    const qsizetype slash = Path.lastIndexOf(u'/');
    return slash < 0 ? Path : Path.mid(slash + 1);
}

bool isElementName(QStringView Name)
{
    if (Name.isEmpty() || Name[0] < u'a' || Name[0] > u'z')
        return false;
    for (QChar c : Name)
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-'))
            return false;
    return true;
}

QString attr(const QString &Value)
{
    return Value.toHtmlEscaped();
}

} // namespace

// ---------------------------------------------------------------------------
// Generated files

QString GeneratedFileName(const QString &Folder, const QString &Prefix, int Number,
                          const QString &Extension)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QString random;
    for (int i = 0; i < 8; ++i)
        random += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(36)]);
    return Folder + foundation::GeneratedPreviewName(Prefix, Number, random, Extension);
}

QString PreviewTempFolder()
{
    const QString chosen = foundation::Options.TempDir;
    if (!chosen.isEmpty() && foundation::FolderExists(chosen))
        return foundation::IncludeTrailingSlash(QDir::cleanPath(chosen));
    try {
        return foundation::GetTempDir();
    } catch (const std::exception &) {
        return {};
    }
}

void RegisterGeneratedFile(const QString &Path)
{
    if (generatedFiles().contains(Path))
        return;
    generatedFiles().insert(Path);
    writeGeneratedList();
}

bool IsGeneratedFile(const QString &Path)
{
    return fileNamePart(Path).contains(u'~') && generatedFiles().contains(Path);
}

void DeleteGeneratedFiles()
{
    for (const QString &path : std::as_const(generatedFiles()))
        QFile::remove(path);
    generatedFiles().clear();
    TGeneratedList &list = generatedList();
    if (list.Owner) {
        list.Owner->close();
        list.Owner.reset();
        dropListFiles(list.Path.chopped(4));
        list.Path.clear();
    }
}

int RemoveLeftoverGeneratedFiles()
{
    const QString folder = listFolder();
    if (folder.isEmpty())
        return 0;
    int removed = 0;
    const QStringList lists =
        QDir(folder).entryList({kListPrefix + QStringLiteral("*.lst")}, QDir::Files);
    for (const QString &entry : lists) {
        const QString name = entry.chopped(4);
        // A list whose run still goes on (another instance) is that run's own.
        if (platform::NamedMutex::exists(folder, name))
            continue;
        QFile file(folder + u'/' + entry);
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray &line : file.readAll().split('\n')) {
                const QString path = QString::fromUtf8(line);
                const QFileInfo info(path);
                // Only what the preview names and writes: never anything else,
                // whatever the list was made to hold.
                if (info.isAbsolute() && info.isFile() && !info.isSymLink() &&
                    foundation::IsGeneratedPreviewName(info.fileName()) && QFile::remove(path))
                    ++removed;
            }
        file.close();
        dropListFiles(folder + u'/' + name);
    }
    return removed;
}

bool WriteGeneratedFile(const QString &Path, const QString &Text,
                        const foundation::TEncoding *Encoding)
{
    if (!Encoding)
        Encoding = foundation::TEncoding::Default();
    try {
        QByteArray bytes = Encoding->GetPreamble();
        bytes += Encoding->GetBytes(Text);
        const QString folder = QFileInfo(Path).absolutePath() + u'/';
        // Beside a document a file keeps the usual mode, so a local web server
        // can serve it; in the temporary folder it is the user's alone.
        const int mode = folder == PreviewTempFolder() ? 0600 : -1;
        // Still written whole and checked, but not flushed to disk: the page is made
        // again from the editor at every refresh, and waiting for the disk here (three
        // flushes a refresh, tens of milliseconds on a busy disk) held the keys typed
        // beside the preview.
        platform::CheckedFile file(Path);
        file.setNewFileMode(mode);
        file.setSyncDeferred(true);
        return file.open(QIODevice::WriteOnly) &&
               file.write(bytes.constData(), bytes.size()) == bytes.size() && file.commit();
    } catch (const std::exception &) {
        return false;
    }
}

void RemoveFileWithin(const QString &Path, int TimeoutMs)
{
    foundation::CallProcedureInThread(
        [name = QFile::encodeName(Path)] { ::unlink(name.constData()); }, TimeoutMs);
}

// ---------------------------------------------------------------------------
// The style-sheet page

QString SampleImageUrl()
{
    // A path from the root, not a file address: the preview serves the page
    // and the program's pictures under one address, and a browser that opens
    // the page from its file finds the picture all the same.
    return QUrl::fromLocalFile(foundation::GetExeDir() +
                               QStringLiteral("data/resources/preview.png"))
        .path(QUrl::FullyEncoded);
}

namespace {

QString sampleAttributes(const language::TCSSSelectorPart &Part)
{
    QString attributes = QStringLiteral(" style=\"position: static;\"");
    if (!Part.ClassNames.isEmpty())
        attributes += QStringLiteral(" class=\"") + attr(Part.ClassNames.join(u' ')) + u'"';
    if (!Part.ID.isEmpty())
        attributes += QStringLiteral(" id=\"") + attr(Part.ID) + u'"';
    return attributes;
}

// A style sheet's text never becomes markup: a name that is not a plain
// element name ("*", "@font-face", garbage) gets a div.
QString sampleTag(const language::TCSSSelectorPart &Part)
{
    const QString name = Part.TagName.toLower();
    return isElementName(name) ? name : QStringLiteral("div");
}

bool nestsChild(const QString &Relation)
{
    return Relation.isEmpty() || Relation == QLatin1String(">");
}

bool nestsSibling(const QString &Relation)
{
    return Relation == QLatin1String("+") || Relation == QLatin1String("~");
}

// The captioned sample that ends a chain; empty for the elements a page has
// only once (body, html) and for applet.
QString sampleElement(const QString &Selector, const language::TCSSSelectorPart &Part)
{
    const QString attributes = sampleAttributes(Part);
    const QString name = Part.TagName.toLower();
    const bool plain = isElementName(name);
    const QString caption = Selector.toHtmlEscaped();
    auto wrap = [&](const char *Before, const char *BeforeCaption, const char *After) {
        return QString::fromLatin1(Before) + attributes + QString::fromLatin1(BeforeCaption) +
               caption + QString::fromLatin1(After);
    };
    if (name == QLatin1String("body") || name == QLatin1String("html") ||
        name == QLatin1String("applet"))
        return {};
    if (name == QLatin1String("img"))
        return QStringLiteral("<img src=\"") + attr(SampleImageUrl()) + u'"' + attributes +
               QStringLiteral("> ") + caption;
    if (name == QLatin1String("input"))
        return QStringLiteral("<input value=\"") + caption + u'"' + attributes + u'>';
    if (name == QLatin1String("select"))
        return wrap("<select", "><option>", "</option></select>");
    if (name == QLatin1String("option"))
        return wrap("<select><option", ">", "</option></select>");
    if (name == QLatin1String("textarea"))
        return wrap("<textarea", ">", "</textarea>");
    if (name == QLatin1String("table"))
        return wrap("<table", "><tr><td>", "</td></tr></table>");
    if (name == QLatin1String("tr"))
        return wrap("<table><tr", "><td>", "</td></tr></table>");
    if (name == QLatin1String("td"))
        return wrap("<table><tr><td", ">", "</td></tr></table>");
    if (name == QLatin1String("th"))
        return wrap("<table><tr><th", ">", "</th></tr></table>");
    if (name == QLatin1String("ul"))
        return wrap("<ul", "><li>", "</li></ul>");
    if (name == QLatin1String("ol"))
        return wrap("<ol", "><li>", "</li></ol>");
    if (name == QLatin1String("li"))
        return wrap("<ul><li", ">", "</li></ul>");
    if (name == QLatin1String("a"))
        return wrap("<a href=\"https://example.com/\" target=\"_blank\"", ">", "</a>");
    if (name == QLatin1String("hr"))
        return QStringLiteral("<hr") + attributes + u'>';
    if (!plain)
        return wrap("<div", ">", "</div>") + kCrLf;
    return u'<' + name + attributes + u'>' + caption + QStringLiteral("</") + name + u'>';
}

} // namespace

QString BuildSelectorMarkup(const QString &Selector, const language::TCSSSelectorParts &Parts,
                            int Depth)
{
    const int count = int(Parts.size());
    if (Depth < 0 || Depth >= count)
        return {};
    // One pass along the parts, not one call per part: a selector of ten
    // thousand parts is text a user may paste, and must neither exhaust the
    // stack nor copy the markup built so far at every level.
    int last = Depth;
    while (last + 1 < count &&
           (nestsChild(Parts[last].Relation) || nestsSibling(Parts[last].Relation)))
        ++last;
    // An element whose follower shows nothing is itself the captioned sample.
    QString sample = sampleElement(Selector, Parts[last]);
    while (sample.isEmpty() && last > Depth)
        sample = sampleElement(Selector, Parts[--last]);

    QString result;
    QStringList closing; // end tags of the elements still open around the sample
    for (int k = Depth; k < last; ++k) {
        const QString tag = sampleTag(Parts[k]);
        result += u'<' + tag + sampleAttributes(Parts[k]) + u'>';
        if (nestsChild(Parts[k].Relation))
            closing.append(QStringLiteral("</") + tag + u'>');
        else
            result += QStringLiteral("</") + tag + u'>';
    }
    result += sample;
    for (qsizetype k = closing.size() - 1; k >= 0; --k)
        result += closing[k];
    if (Depth == 0)
        result += QStringLiteral("<br style=\"clear: both\">") + kCrLf;
    return result;
}

namespace {

// Characters a single-byte encoding cannot hold, as CSS escapes.
QString escapeForEncoding(const QString &Css, const foundation::TEncoding *Encoding)
{
    QHash<char32_t, bool> fits;
    QString out;
    out.reserve(Css.size());
    for (qsizetype i = 0; i < Css.size(); ++i) {
        const QChar c = Css[i];
        if (c.unicode() < 0x80) {
            out += c;
            continue;
        }
        char32_t code = c.unicode();
        QString one(c);
        if (c.isHighSurrogate() && i + 1 < Css.size() && Css[i + 1].isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, Css[i + 1]);
            one += Css[++i];
        }
        auto known = fits.constFind(code);
        if (known == fits.constEnd())
            known = fits.insert(code, Encoding->GetString(Encoding->GetBytes(one)) == one);
        if (*known)
            out += one;
        else
            out += u'\\' + QString::number(uint(code), 16) + u' ';
    }
    return out;
}

// A lower-case copy with the same length, so positions found in it hold in
// the original.
QString lowerSameLength(const QString &S)
{
    QString out = S;
    for (QChar &c : out)
        c = c.toLower();
    return out;
}

} // namespace

QString StyleBlock(const QString &CssText, const foundation::TEncoding *PageEncoding)
{
    QString css = CssText;
    css.replace(QLatin1String("</"), QLatin1String("<\\/"));
    if (PageEncoding && PageEncoding->IsSingleByte())
        css = escapeForEncoding(css, PageEncoding);
    return QStringLiteral("<style type=\"text/css\"><!--") + kCrLf + css + kCrLf +
           QStringLiteral("--></style>");
}

namespace {

// The members of a selector group ("h1, .title"), split at the commas that
// are not inside parentheses, brackets or quotes.
QStringList groupMembers(const QString &Selector)
{
    QStringList members;
    QString current;
    int depth = 0;
    QChar quote;
    for (const QChar c : Selector) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'(' || c == u'[') {
            ++depth;
        } else if ((c == u')' || c == u']') && depth > 0) {
            --depth;
        } else if (c == u',' && depth == 0) {
            members.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    members.append(current.trimmed());
    members.removeAll(QString());
    return members;
}

} // namespace

QString BuildCssPreviewPage(const QString &CssText)
{
    language::TStyleSelectors rules;
    language::ParseStyleSheet(CssText, false, rules);
    QString body;
    for (int i = 0; i < rules.size(); ++i) {
        body += QStringLiteral("<a name=\"%1\"></a>").arg(i);
        // Each member of a group gets its own sample: parsed as one selector,
        // "img.logo, .card" would give an img with the class "logo,".
        for (const QString &member : groupMembers(rules[i].Name)) {
            language::TCSSSelectorParts parts;
            language::ParseCssSelector(member, parts);
            body += BuildSelectorMarkup(member, parts, 0);
        }
    }
    // One buffer for the whole page: style sheets run to megabytes, and every
    // intermediate copy of them costs.
    const QString style = StyleBlock(CssText, nullptr);
    QString page;
    page.reserve(style.size() + body.size() + 160);
    page += QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\">"
                           "<title>Preview</title>\r\n");
    page += style;
    page += QStringLiteral("\r\n</head>\r\n<body>\r\n");
    page += body;
    page += QStringLiteral("\r\n</body></html>");
    return page;
}

namespace {

// A reference that names a file beside the sheet: no scheme, no root, no
// fragment of the page itself.
bool isRelativeReference(const QString &Ref)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    return !Ref.isEmpty() && !Ref.startsWith(u'/') && !Ref.startsWith(u'#') &&
           !Ref.startsWith(u'\\') && !scheme.match(Ref).hasMatch();
}

} // namespace

QString RebaseStyleSheetUrls(const QString &CssText, const QString &SheetFolder,
                             const QString &PageFolder)
{
    if (QDir::cleanPath(SheetFolder) == QDir::cleanPath(PageFolder))
        return CssText;
    // url( ref ), url("ref"), url('ref'), and @import "ref" / 'ref'.
    static const QRegularExpression ref(
        QStringLiteral("(\\burl\\(\\s*)(\"([^\"]*)\"|'([^']*)'|([^)\"'\\s]+))"
                       "|(@import\\s+)(\"([^\"]*)\"|'([^']*)')"),
        QRegularExpression::CaseInsensitiveOption);
    const QDir sheet(SheetFolder), page(PageFolder);
    QString out;
    qsizetype done = 0;
    for (auto it = ref.globalMatch(CssText); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        int group = 0;
        for (int g : {3, 4, 5, 8, 9})
            if (m.capturedStart(g) >= 0)
                group = g;
        if (group == 0)
            continue;
        const QString target = m.captured(group);
        if (!isRelativeReference(target))
            continue;
        const QString rebased =
            page.relativeFilePath(QDir::cleanPath(sheet.absoluteFilePath(target)));
        out += CssText.mid(done, m.capturedStart(group) - done) + rebased;
        done = m.capturedEnd(group);
    }
    return done == 0 ? CssText : out + CssText.mid(done);
}

QString InjectStyleIntoPage(const QString &Page, const QString &PageFileName,
                            const QString &CssFileName, const QString &CssText,
                            const foundation::TEncoding *PageEncoding)
{
    QString page = Page;
    int start = 0, length = 0;
    if (language::FindStylesheetLink(page, PageFileName, CssFileName, start, length) && start > 0 &&
        length > 0)
        page.remove(start - 1, length);
    language::TMarkupTag head;
    if (language::FindNextTag(lowerSameLength(page), 1, QStringLiteral("/head"), head) &&
        head.Position > 0)
        page.insert(head.Position - 1, StyleBlock(CssText, PageEncoding));
    return page;
}

// ---------------------------------------------------------------------------
// The Markdown page

QString ColorToCssHex(int Color)
{
    const platform::TColor rgb = platform::colorToRGB(Color);
    return QString::asprintf("#%.2x%.2x%.2x", platform::redOf(rgb), platform::greenOf(rgb),
                             platform::blueOf(rgb));
}

TMarkdownPageColors MarkdownPageColors()
{
    TMarkdownPageColors c;
    if (editor::TEasyEditorParser *parser = SharedParser(QStringLiteral("MarkdownParser"))) {
        const editor::TEasyColor background = parser->GetDefaultColor();
        if (background != editor::clEasyNone)
            c.Background = ColorToCssHex(background);
        if (parser->Styles().Count() > 0) {
            const int text = parser->Styles().Items(0)->FontColor();
            c.Text = ColorToCssHex(text);
            const platform::TColor rgb = platform::colorToRGB(text);
            c.TextRgb = QString::asprintf("%d,%d,%d", platform::redOf(rgb), platform::greenOf(rgb),
                                          platform::blueOf(rgb));
        }
    }
    const bool dark = foundation::ShellServices().DarkThemeFlag;
    c.Link = dark ? QStringLiteral("#4db8ff") : QStringLiteral("#0366d6");
    int focused = (dark ? foundation::Options.ColorsDark : foundation::Options.Colors).FocusedColor;
    if (platform::isNoColor(focused))
        focused =
            (dark ? foundation::DarkEditorColors() : foundation::LightEditorColors()).FocusedColor;
    c.Highlight = ColorToCssHex(focused);
    return c;
}

QString BuildMarkdownPage(const QString &RenderedHtml, const TMarkdownPageColors &Colors)
{
    const QString &rgb = Colors.TextRgb;
    const QStringList lines = {
        QStringLiteral("<!DOCTYPE html>"),
        QStringLiteral("<html>"),
        QStringLiteral("<head>"),
        QStringLiteral("<meta charset=\"utf-8\">"),
        QStringLiteral("<title>Markdown Preview</title>"),
        QStringLiteral("<style>"),
        QStringLiteral("body { font-family: -apple-system, BlinkMacSystemFont, \"Segoe UI\", "
                       "Helvetica, Arial, sans-serif; font-size: 16px; line-height: 1.6; padding: "
                       "20px; max-width: 900px; margin: 0 auto; background-color: ") +
            Colors.Background + QStringLiteral("; color: ") + Colors.Text + QStringLiteral("; }"),
        QStringLiteral(
            "h1, h2, h3, h4, h5, h6 { margin-top: 24px; margin-bottom: 16px; font-weight: 600; }"),
        QStringLiteral("h1 { font-size: 2em; border-bottom: 1px solid rgba(") + rgb +
            QStringLiteral(", 0.2); padding-bottom: .3em; }"),
        QStringLiteral("h2 { font-size: 1.5em; border-bottom: 1px solid rgba(") + rgb +
            QStringLiteral(", 0.2); padding-bottom: .3em; }"),
        QStringLiteral("h3 { font-size: 1.25em; }"),
        QStringLiteral("code { background-color: rgba(") + rgb +
            QStringLiteral(", 0.07); padding: 0.2em 0.4em; border-radius: 3px; font-family: "
                           "Consolas, \"Courier New\", monospace; font-size: 85%; }"),
        QStringLiteral("pre { background-color: rgba(") + rgb +
            QStringLiteral(", 0.05); padding: 16px; overflow: auto; border-radius: 3px; }"),
        QStringLiteral("pre code { background-color: transparent; padding: 0; }"),
        QStringLiteral("blockquote { padding: 0 1em; color: rgba(") + rgb +
            QStringLiteral(", 0.7); border-left: 0.25em solid rgba(") + rgb +
            QStringLiteral(", 0.3); margin: 0; }"),
        QStringLiteral("table { border-collapse: collapse; width: 100%; }"),
        QStringLiteral("table, th, td { border: 1px solid rgba(") + rgb +
            QStringLiteral(", 0.2); }"),
        QStringLiteral("th, td { padding: 6px 13px; }"),
        QStringLiteral("th { background-color: rgba(") + rgb +
            QStringLiteral(", 0.05); font-weight: 600; }"),
        QStringLiteral("tr:nth-child(even) { background-color: rgba(") + rgb +
            QStringLiteral(", 0.03); }"),
        QStringLiteral("ul, ol { padding-left: 2em; }"),
        QStringLiteral("a { color: ") + Colors.Link + QStringLiteral("; text-decoration: none; }"),
        QStringLiteral("a:hover { text-decoration: underline; }"),
        QStringLiteral("img { max-width: 100%; }"),
        QStringLiteral("hr { height: 0.25em; padding: 0; margin: 24px 0; background-color: rgba(") +
            rgb + QStringLiteral(", 0.2); border: 0; }"),
        QStringLiteral(".mz-markdown-highlight { background-color: ") + Colors.Highlight +
            QStringLiteral(" !important; transition: background-color 0.3s ease; }"),
        QStringLiteral("</style>"),
        QStringLiteral("</head>"),
        QStringLiteral("<body class=\"mz-markdown-preview\">"),
        RenderedHtml,
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    };
    return lines.join(kCrLf);
}

// ---------------------------------------------------------------------------
// Taking a new version of a page in place

namespace {

// What both in-place scripts share, in the world of their own the scripts
// run in: a style sheet link is swapped for a fresh one by putting the fresh
// one in first and taking the old one out only once the fresh one has
// loaded (or failed), so no frame is drawn without the page's styles, and
// with them the pictures they place. A link on its way out is marked and
// left out of every later count of the page's parts.
const char kSheetSwap[] = R"JS(
  function mzIsSheet(n) {
    return n && n.nodeType === 1 && n.localName === "link" &&
           /(^|\s)stylesheet(\s|$)/i.test(n.getAttribute("rel") || "");
  }
  function mzParts(parent) {
    return Array.prototype.filter.call(parent.childNodes, function (n) { return !n.__mzLeaving; });
  }
  // A fresh address for a link of this page's own files: the browser keeps
  // what it fetched once under an address for the page's whole life.
  function mzFresh(link) {
    var href = link.getAttribute("href");
    if (!href) return;
    var u;
    try { u = new URL(href, document.baseURI); } catch (e) { return; }
    if (u.protocol !== location.protocol || u.host !== location.host) return;
    window.__mzSheetStamp = (window.__mzSheetStamp || 0) + 1;
    u.searchParams.set("mz-refresh", Date.now() + "." + window.__mzSheetStamp);
    link.setAttribute("href", u.href);
  }
  // Old links leave once every fresh one has loaded or failed.
  function mzAfterLoads(fresh, leaving) {
    var waiting = fresh.length;
    function drop() {
      leaving.forEach(function (n) { if (n.parentNode) n.parentNode.removeChild(n); });
    }
    if (!waiting) { drop(); return; }
    fresh.forEach(function (n) {
      var done = false;
      function one() { if (done) return; done = true; if (--waiting === 0) drop(); }
      n.addEventListener("load", one);
      n.addEventListener("error", one);
    });
  }
)JS";

} // namespace

QString PageUpdateScript(const QString &Shown, const QString &Next)
{
    // Both versions are parsed the same way (no scripts run in either), and
    // the shown page must still have, part for part, what Shown gave it: a
    // page that changed itself, or one whose scripts must run again, is loaded
    // anew by the caller instead.
    static const QString body = QStringLiteral(R"JS(
(function (texts) {
%2
  if (document.readyState !== "complete" || !document.head || !document.body)
    return "loading";
  var parser = new DOMParser();
  var was = parser.parseFromString(texts[0], "text/html");
  var next = parser.parseFromString(texts[1], "text/html");
  if (was.querySelector("script") || next.querySelector("script") ||
      document.querySelector("script"))
    return "scripts";
  if (was.compatMode !== next.compatMode || document.compatMode !== was.compatMode)
    return "mode";
  function sig(n) { return n.nodeType + ":" + (n.nodeType === 1 ? n.outerHTML : n.nodeValue); }
  function attrs(e) {
    return Array.prototype.map.call(e.attributes, function (a) {
      return a.name + "=" + a.value; }).join("\u0000");
  }
  function takeAttrs(into, from) {
    Array.prototype.slice.call(into.attributes).forEach(function (a) {
      if (!from.hasAttribute(a.name)) into.removeAttribute(a.name); });
    Array.prototype.forEach.call(from.attributes, function (a) {
      into.setAttribute(a.name, a.value); });
  }
  var plan = [];
  var parts = ["head", "body"];
  for (var k = 0; k < parts.length; ++k) {
    var live = document[parts[k]], old = was[parts[k]], now = next[parts[k]];
    var lc = mzParts(live), oc = old.childNodes;
    if (lc.length !== oc.length)
      return "changed";
    for (var i = 0; i < oc.length; ++i)
      if (lc[i].nodeType !== oc[i].nodeType || lc[i].nodeName !== oc[i].nodeName)
        return "changed";
    var os = Array.prototype.map.call(oc, sig);
    var ns = Array.prototype.map.call(now.childNodes, sig);
    var from = 0;
    while (from < os.length && from < ns.length && os[from] === ns[from])
      ++from;
    var tail = 0;
    while (tail < os.length - from && tail < ns.length - from &&
           os[os.length - 1 - tail] === ns[ns.length - 1 - tail])
      ++tail;
    plan.push({ live: live, parts: lc, from: from, to: os.length - tail,
                nodes: Array.prototype.slice.call(now.childNodes, from, ns.length - tail),
                attrs: attrs(old) !== attrs(now) ? now : null });
  }
  // All parts are checked before any is touched: a refusal leaves the page whole.
  var fresh = [], leaving = [];
  plan.forEach(function (p) {
    var after = p.parts[p.to] || null;
    for (var i = p.to - 1; i >= p.from; --i) {
      var gone = p.parts[i];
      if (mzIsSheet(gone)) {
        gone.__mzLeaving = true;
        leaving.push(gone);
      } else {
        p.live.removeChild(gone);
      }
    }
    p.nodes.forEach(function (n) {
      var copy = document.importNode(n, true);
      if (mzIsSheet(copy)) {
        mzFresh(copy);
        fresh.push(copy);
      }
      p.live.insertBefore(copy, after);
    });
    if (p.attrs)
      takeAttrs(p.live, p.attrs);
  });
  mzAfterLoads(fresh, leaving);
  if (attrs(was.documentElement) !== attrs(next.documentElement))
    takeAttrs(document.documentElement, next.documentElement);
  return "ok";
})(%1);
)JS");
    const QByteArray texts = QJsonDocument(QJsonArray{Shown, Next}).toJson(QJsonDocument::Compact);
    return body.arg(QString::fromUtf8(texts), QString::fromLatin1(kSheetSwap));
}

QString SheetRefreshScript(const QStringList &Paths)
{
    static const QString body = QStringLiteral(R"JS(
(function (paths) {
%2
  if (!document.head)
    return -1;
  var count = 0;
  Array.prototype.forEach.call(document.querySelectorAll("link"), function (l) {
    if (l.__mzLeaving || !mzIsSheet(l) || !l.parentNode)
      return;
    var u;
    try { u = new URL(l.getAttribute("href") || "", document.baseURI); } catch (e) { return; }
    var path = u.pathname;
    try { path = decodeURIComponent(path); } catch (e) {}
    if (paths.indexOf(path) < 0)
      return;
    var copy = l.cloneNode(false);
    mzFresh(copy);
    l.__mzLeaving = true;
    l.parentNode.insertBefore(copy, l.nextSibling);
    mzAfterLoads([copy], [l]);
    ++count;
  });
  return count;
})(%1);
)JS");
    const QByteArray paths = QJsonDocument(QJsonArray::fromStringList(Paths)).toJson(QJsonDocument::Compact);
    return body.arg(QString::fromUtf8(paths), QString::fromLatin1(kSheetSwap));
}

} // namespace documents
