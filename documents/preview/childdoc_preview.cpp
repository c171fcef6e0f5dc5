// Which address a document's preview shows, and the file written behind it.

#include "documents/preview/MarkdownProcessorLineNumbers.h"
#include "documents/preview/previewpage.h"
#include "documents/window/childdoc.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "language/langutil_markers.h"

#include <QFile>
#include <QFileInfo>

namespace documents {

namespace {

// A deletion stuck on a slow share holds the main thread at most this long.
constexpr int kRemoveWaitMs = 500;

bool isWebAddress(const QString &Address)
{
    return Address.startsWith(QLatin1String("http"));
}

// The extension of a local, untitled ("*.css") or remote ("FTP::site\dir|a.htm")
// name, with its dot; empty without one.
QString extensionOf(const QString &Name)
{
    const qsizetype sep = std::max({Name.lastIndexOf(u'/'), Name.lastIndexOf(u'\\'),
                                    Name.lastIndexOf(u'|'), Name.lastIndexOf(u':')});
    const qsizetype dot = Name.lastIndexOf(u'.');
    return dot > sep ? Name.mid(dot) : QString();
}

} // namespace

void TChildDocument::UpdatePreviewFile(bool ReWriteOnSave, const QString &OldFName,
                                       bool WriteFile)
{
    PreviewPageText.clear();
    RemovePreviewFile(OldFName);
    GetPreviewFileName(ReWriteOnSave);
    if (ReWriteOnSave)
        FlagReloadWebBrowser = true;
    if (!WriteFile)
        return;
    switch (DocType) {
    case dtHTML:
    case dtXML:
    case dtPHP:
    case dtSVG:
        WriteDocumentPreviewFile();
        break;
    case dtCSS:
        if (!isWebAddress(PName))
            WriteCssPreviewPage();
        break;
    case dtMarkdown:
        if (!isWebAddress(PName))
            WriteMarkdownPreviewPage();
        break;
    default:
        break;
    }
}

void TChildDocument::GetPreviewFileName(bool ReWriteOnSave)
{
    const bool page = DocType == dtCSS || DocType == dtMarkdown;
    const QString extension = page ? QStringLiteral(".htm") : extensionOf(FName);
    const bool remote = FName.startsWith(QLatin1String("FTP:"));
    const bool web = isWebAddress(PName);
    // A saved page is shown from its own file, the unsaved text of the style
    // sheets it links included (the preview's page scheme serves them).
    const bool separate = remote || IsUntitled() || IsModified() || page || web;
    if (!separate) {
        PName = FName;
        return;
    }
    // During a save a page (style sheet or Markdown) without an address gets
    // none: the next refresh of a shown preview chooses one, and saving a file
    // nobody previews leaves no page beside it.
    if (page && PName.isEmpty() && ReWriteOnSave)
        return;
    if (web || !(PName.isEmpty() || ReWriteOnSave || PName == FName))
        return;

    if (remote && foundation::Options.Tools.UseMappings) {
        const QString mapped = foundation::MapPathToURL(FName);
        if (mapped != FName) {
            PName = mapped;
            return;
        }
    }
    // Beside the document, relative links of the page resolve as in the
    // document itself; untitled and remote documents have no folder of their own.
    QString folder = remote || IsUntitled() ? PreviewTempFolder()
                                            : QFileInfo(FName).absolutePath() + QLatin1Char('/');
    // A style sheet shown in a page of its site: the copy of that page sits
    // beside it, so the page's images, scripts and other sheets still load
    // (unless that folder cannot be written, as the program's own sample page's).
    if (DocType == dtCSS) {
        const QFileInfo chosen(PreviewSourceText());
        if (chosen.isAbsolute() && chosen.isFile() && QFileInfo(chosen.absolutePath()).isWritable())
            folder = chosen.absolutePath() + QLatin1Char('/');
    }
    if (folder.isEmpty())
        return;
    QString name;
    do {
        name = GeneratedFileName(folder, QStringLiteral("prev"), PreviewFileCounter, extension);
        ++PreviewFileCounter;
    } while (QFileInfo::exists(name));
    RegisterGeneratedFile(name);
    PName = name;
}

void TChildDocument::RemovePreviewFile(const QString &FNameToCheck)
{
    const QString check = FNameToCheck.isEmpty() ? FName : FNameToCheck;
    if (PName.isEmpty() || PName == check || !IsGeneratedFile(PName) || !QFileInfo::exists(PName))
        return;
    RemoveFileWithin(PName, kRemoveWaitMs);
}

void TChildDocument::SetNewPreviewFile(const QString &NewPName)
{
    if (PName != NewPName)
        FlagReloadWebBrowser = true;
    RemovePreviewFile(QString());
    PName = NewPName;
}

QString TChildDocument::SaveTempFile()
{
    const QString folder = PreviewTempFolder();
    if (folder.isEmpty())
        return {};
    const QString extension = extensionOf(FName);
    QString name;
    for (int n = 1;; ++n) {
        name = GeneratedFileName(folder, QStringLiteral("tmp"), n, extension);
        if (!QFileInfo::exists(name))
            break;
    }
    RegisterGeneratedFile(name);
    // Later refreshes keep the copy current, where the preview file is the
    // text itself; a style sheet's or Markdown preview is a page, which must
    // not land in the copy an outside tool reads.
    if (DocType != dtCSS && DocType != dtMarkdown)
        PName = name;
    TempFiles.append(name);
    const QString text =
        foundation::ApplyLineBreakStyle(TextWithBreaks(), foundation::Options.Files.TextFormat);
    return WriteGeneratedFile(name, text, TextEncoding) ? name : QString();
}

void TChildDocument::WriteDocumentPreviewFile()
{
    if (PName == FName || isWebAddress(PName) || !IsGeneratedFile(PName))
        return;
    QString text = TextWithBreaks();
    // Every address the mending reads has "=\"//" or "='//": a page without one (most)
    // is not scanned letter by letter at every refresh.
    if ((DocType == dtHTML || DocType == dtSVG) &&
        (text.contains(u"=\"//") || text.contains(u"='//")))
        text = language::FixProtocolRelativeUrls(text);
    if (WriteGeneratedFile(PName, text, TextEncoding) && DocType == dtHTML)
        PreviewPageText = text;
}

void TChildDocument::WriteCssPreviewPage()
{
    if (PName.isEmpty())
        return;
    const QString css = RebaseStyleSheetUrls(TextWithBreaks(), QFileInfo(FName).absolutePath(),
                                             QFileInfo(PName).absolutePath());
    QString page;
    const foundation::TEncoding *encoding = nullptr;
    bool loaded = false;
    const QString chosen = PreviewSourceText();
    const QFileInfo chosenInfo(chosen);
    if (!chosen.isEmpty() && chosenInfo.isAbsolute() && chosenInfo.isFile()) {
        try {
            page = foundation::LoadTextFromFileWithEncoding(chosen, encoding, true);
            loaded = true;
        } catch (const std::exception &) {
            loaded = false;
        }
        if (loaded && !page.isEmpty())
            page = InjectStyleIntoPage(page, chosen, FName, css, encoding);
    }
    if (!loaded || page.isEmpty()) {
        page = BuildCssPreviewPage(css);
        encoding = foundation::NoBOMUtf8Encoding();
    }
    // A chosen page is shown from disk as it is until the style sheet is saved;
    // only a generated copy carries the injected rules.
    if (IsGeneratedFile(PName) && WriteGeneratedFile(PName, page, encoding))
        PreviewPageText = page;
}

void TChildDocument::WriteMarkdownPreviewPage()
{
    // Unlike the other pages this one replaces whatever the address names, so
    // it too writes only files it generated: a page chosen as the preview
    // source is never overwritten with the rendered Markdown.
    if (PName == FName || isWebAddress(PName) || !IsGeneratedFile(PName))
        return;
    QString rest;
    int count = 0;
    StripFrontMatter(TextWithBreaks(), rest, count);
    MarkdownYAMLFrontMatterLines = count;
    TCommonMarkProcessorLineNumbers processor;
    processor.AllowUnsafe = foundation::Options.Tools.MarkdownRawHtml;
    const QString html = processor.process(rest);
    const QString page = BuildMarkdownPage(html, MarkdownPageColors());
    if (WriteGeneratedFile(PName, page, foundation::MyUtf8Encoding()))
        PreviewPageText = page;
}

} // namespace documents
