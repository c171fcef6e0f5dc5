// Which address a document's preview shows and the files written behind it:
// the document itself, generated copies beside it or in the private temporary
// folder, a remote document's mapped address, style-sheet and Markdown pages.

#include "DocFixture.h"

#include "documents/preview/MarkdownProcessorLineNumbers.h"
#include "documents/preview/pagescheme.h"
#include "documents/preview/previewpage.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "foundation/proclib.h"
#include "foundation/sysprocs.h"
#include "language/langutil_markers.h"
#include "platform/AppPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace documents;

namespace {

// A document with a preview source box.
class TBoxDocument : public TChildDocument {
public:
    QString Box;
    QString PreviewSourceText() const override { return Box; }
};

int modeOf(const QString &Path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(Path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

QString folderOf(const QString &Path)
{
    return QFileInfo(Path).absolutePath() + u'/';
}

QString fileName(const QString &Path)
{
    return QFileInfo(Path).fileName();
}

class PreviewFiles : public DocFixture {
protected:
    void open(TChildDocument &Doc, const QString &Name, const QString &Text, bool Modified)
    {
        Doc.FName = Name;
        Doc.InitDocTypeCore(false);
        Doc.EditSource().SetText(Text);
        Doc.SetModified(Modified);
    }
    QString read(const QString &Path) { return QString::fromUtf8(testing_support::readFile(Path)); }
};

const QRegularExpression kPrevName(QStringLiteral("^prev\\d+-[a-z0-9]{8}~\\.[a-z]+$"));

} // namespace

TEST_F(PreviewFiles, SavedPageShowsItselfEditsGoToACopyBesideItSavingReturns)
{
    const QString page = write("site/index.html", "<p>saved</p>\r\n");
    TChildDocument doc;
    open(doc, page, QStringLiteral("<script src=\"//cdn.test/x.js\"></script><p>saved</p>"), false);
    doc.UpdatePreviewFile(false, QString());
    EXPECT_EQ(doc.PName, page);

    doc.SetModified(true);
    doc.UpdatePreviewFile(false, QString());
    const QString copy = doc.PName;
    EXPECT_EQ(folderOf(copy), folderOf(page)); // relative links resolve as in the page
    EXPECT_TRUE(kPrevName.match(fileName(copy)).hasMatch()) << copy.toStdString();
    EXPECT_TRUE(fileName(copy).endsWith(QLatin1String("~.html")));
    EXPECT_EQ(read(copy), QStringLiteral("<script src=\"http://cdn.test/x.js\"></script>"
                                         "<p>saved</p>\r\n"));

    // Every refresh rewrites the same copy.
    doc.EditSource().SetText(QStringLiteral("<p>edited</p>"));
    doc.SetModified(true);
    doc.UpdatePreviewFile(false, QString());
    EXPECT_EQ(doc.PName, copy);
    EXPECT_EQ(read(copy), QStringLiteral("<p>edited</p>\r\n"));

    // Saved: the page shows itself again, the copy is gone, the engine navigates.
    doc.SetModified(false);
    doc.FlagReloadWebBrowser = false;
    doc.UpdatePreviewFile(true, page);
    EXPECT_EQ(doc.PName, page);
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(doc.FlagReloadWebBrowser);
}

TEST_F(PreviewFiles, UntitledDocumentsGetPrivateUnguessableFiles)
{
    TChildDocument a, b;
    open(a, QStringLiteral("*.htm"), QStringLiteral("<p>a</p>"), true);
    open(b, QStringLiteral("*.htm"), QStringLiteral("<p>b</p>"), true);
    a.UpdatePreviewFile(false, QString());
    b.UpdatePreviewFile(false, QString());

    const QString temp = foundation::GetTempDir();
    ASSERT_NE(a.PName, b.PName);
    for (const QString &p : {a.PName, b.PName}) {
        EXPECT_EQ(folderOf(p), temp);
        EXPECT_TRUE(kPrevName.match(fileName(p)).hasMatch()) << p.toStdString();
        EXPECT_EQ(modeOf(p), 0600);
    }
    EXPECT_EQ(modeOf(temp), 0700);
    EXPECT_EQ(read(b.PName), QStringLiteral("<p>b</p>\r\n"));

    // A TempDir of the user's choosing takes the files when it exists.
    const QString chosen = dir.filePath("previews");
    QDir().mkpath(chosen);
    foundation::Options.TempDir = chosen;
    TChildDocument c;
    open(c, QStringLiteral("*.htm"), QStringLiteral("<p>c</p>"), true);
    c.UpdatePreviewFile(false, QString());
    EXPECT_EQ(folderOf(c.PName), chosen + u'/');
}

TEST_F(PreviewFiles, RemoteDocumentPreviewsItsMappedAddressOrAPrivateCopy)
{
    foundation::ShellServices().FolderMappingList = {
        QStringLiteral("FTP::site\\www/=http://www.example.test/")};
    TChildDocument mapped;
    open(mapped, QStringLiteral("FTP::site\\www|index.html"), QStringLiteral("<p>x</p>"), false);
    mapped.UpdatePreviewFile(false, QString());
    EXPECT_EQ(mapped.PName, QStringLiteral("http://www.example.test/index.html"));
    // A web address is never written to, nor replaced by a file.
    mapped.UpdatePreviewFile(true, QString());
    EXPECT_EQ(mapped.PName, QStringLiteral("http://www.example.test/index.html"));

    TChildDocument unmapped;
    open(unmapped, QStringLiteral("FTP::other\\www|page.php"), QStringLiteral("<?php ?>"), false);
    unmapped.UpdatePreviewFile(false, QString());
    EXPECT_EQ(folderOf(unmapped.PName), foundation::GetTempDir());
    EXPECT_TRUE(unmapped.PName.endsWith(QLatin1String("~.php")));
    EXPECT_EQ(read(unmapped.PName), QStringLiteral("<?php ?>\r\n"));
}

TEST_F(PreviewFiles, StyleSheetPageAndAChosenPage)
{
    const QString css = write("site/css/site.css", "p { color: red; }\r\n");
    TBoxDocument doc;
    open(doc, css, QStringLiteral("p { color: red; }"), false);
    doc.UpdatePreviewFile(false, QString());
    const QString generated = doc.PName;
    EXPECT_EQ(folderOf(generated), folderOf(css));
    EXPECT_TRUE(generated.endsWith(QLatin1String("~.htm")));
    EXPECT_EQ(read(generated), BuildCssPreviewPage(doc.TextWithBreaks()));

    // A page chosen in the preview source box is shown from disk as it is,
    // even when its name carries "~" like a generated one.
    const QByteArray chosenBytes = "<html><head><link rel=\"stylesheet\" href=\"css/site.css\">"
                                   "</head><body><p>caf\xe9</p></body></html>";
    const QString chosen = write("site/my~page.html", chosenBytes);
    doc.Box = chosen;
    doc.SetNewPreviewFile(chosen);
    EXPECT_FALSE(QFileInfo::exists(generated));
    EXPECT_TRUE(doc.FlagReloadWebBrowser);
    doc.EditSource().SetText(QStringLiteral("p::after { content: \"é →\"; }"));
    doc.SetModified(true);
    doc.UpdatePreviewFile(false, QString());
    EXPECT_EQ(doc.PName, chosen);
    EXPECT_EQ(testing_support::readFile(chosen), chosenBytes);

    // Once saved, a generated copy of the chosen page carries the rules in
    // place of its link, in the page's own encoding (Windows-1252 here): é
    // stays one byte, → becomes a CSS escape instead of "?".
    doc.SetModified(false);
    doc.UpdatePreviewFile(true, css);
    ASSERT_NE(doc.PName, chosen);
    EXPECT_TRUE(IsGeneratedFile(doc.PName));
    // Beside the chosen page, where its relative links resolve.
    EXPECT_EQ(folderOf(doc.PName), folderOf(chosen));
    const QByteArray copy = testing_support::readFile(doc.PName);
    EXPECT_EQ(copy, QByteArray("<html><head><style type=\"text/css\"><!--\r\n"
                               "p::after { content: \"\xe9 \\2192 \"; }\r\n\r\n"
                               "--></style></head><body><p>caf\xe9</p></body></html>"));
    EXPECT_EQ(testing_support::readFile(chosen), chosenBytes);
}

TEST_F(PreviewFiles, PagesSavedWithoutAnAddressGetOneAtTheNextRefresh)
{
    for (const char *name : {"a.css", "notes.md"}) {
        const QString file = write(QStringLiteral("pages/") + name, "b{}\r\n");
        TChildDocument doc;
        open(doc, file, QStringLiteral("b{}"), false);
        doc.UpdatePreviewFile(true, file);
        EXPECT_TRUE(doc.PName.isEmpty()) << name;
        doc.UpdatePreviewFile(false, QString());
        EXPECT_TRUE(IsGeneratedFile(doc.PName)) << name;
        doc.RemovePreviewFile(QString());
    }
    // Saving left nothing beside the files.
    EXPECT_EQ(QDir(dir.filePath("pages")).entryList(QDir::Files),
              (QStringList{"a.css", "notes.md"}));
}

TEST_F(PreviewFiles, WindowSavesAndClosesWithoutLeavingPreviewFiles)
{
    const QString page = write("w/page.html", "<p>x</p>\n");
    ASSERT_TRUE(OpenFile(page, false));
    TChildForm *f = form(0);
    type(f, QStringLiteral("<b>"));
    f->UpdatePreviewFile(false, QString());
    const QString copy = f->PName;
    ASSERT_TRUE(QFileInfo::exists(copy));

    ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
    EXPECT_EQ(f->PName, page);
    EXPECT_FALSE(QFileInfo::exists(copy));

    type(f, QStringLiteral("<i>"));
    f->UpdatePreviewFile(false, QString());
    const QString second = f->PName;
    ASSERT_TRUE(QFileInfo::exists(second));
    answers.push_back(foundation::PromptAnswer::No);
    EXPECT_TRUE(f->CloseWindow());
    flushDeletes();
    EXPECT_FALSE(QFileInfo::exists(second));
    EXPECT_EQ(QDir(dir.filePath("w")).entryList(QDir::Files), QStringList{"page.html"});
}

TEST_F(PreviewFiles, MarkdownPageCountsItsFrontMatterAndNeverOverwritesAChosenPage)
{
    const QString md = write("docs/notes.md", "");
    TChildDocument doc;
    open(doc, md, QStringLiteral("---\ntitle: x\n---\n\n# Notes\n\nText <b>raw</b>\n"), true);
    doc.UpdatePreviewFile(false, QString());
    EXPECT_EQ(doc.MarkdownYAMLFrontMatterLines, 4);
    const QByteArray page = testing_support::readFile(doc.PName);
    EXPECT_TRUE(page.startsWith("\xEF\xBB\xBF<!DOCTYPE html>\r\n<html>")); // UTF-8 with BOM
    EXPECT_TRUE(page.contains("<h1 data-source-line=\"1\">Notes</h1>"));
    EXPECT_TRUE(page.contains("Text <!-- raw HTML omitted -->raw<!-- raw HTML omitted -->"));

    foundation::Options.Tools.MarkdownRawHtml = true;
    doc.UpdatePreviewFile(false, QString());
    EXPECT_TRUE(testing_support::readFile(doc.PName).contains("Text <b>raw</b>"));

    const QByteArray mine = "<p>my own page</p>";
    const QString chosen = write("docs/view~.html", mine);
    doc.SetNewPreviewFile(chosen);
    doc.UpdatePreviewFile(false, QString());
    EXPECT_EQ(testing_support::readFile(chosen), mine);
}

TEST_F(PreviewFiles, TemporaryCopyForOutsideTools)
{
    foundation::Options.Files.TextFormat = 1; // LF
    TChildDocument html;
    open(html, QStringLiteral("*.html"), QStringLiteral("<p>one</p>\r\n<p>two</p>"), true);
    const QString copy = html.SaveTempFile();
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_EQ(folderOf(copy), foundation::GetTempDir());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tmp1-[a-z0-9]{8}~\\.html$"))
                    .match(fileName(copy))
                    .hasMatch())
        << copy.toStdString();
    EXPECT_EQ(read(copy), QStringLiteral("<p>one</p>\n<p>two</p>"));
    EXPECT_EQ(html.TempFiles, QStringList{copy});
    // The preview keeps the copy current from now on...
    EXPECT_EQ(html.PName, copy);
    html.UpdatePreviewFile(false, QString());
    EXPECT_EQ(html.PName, copy);

    // ...but never with a page in place of a style sheet's text.
    TChildDocument css;
    open(css, QStringLiteral("*.css"), QStringLiteral("p{}"), true);
    const QString cssCopy = css.SaveTempFile();
    css.UpdatePreviewFile(false, QString());
    EXPECT_NE(css.PName, cssCopy);
    EXPECT_EQ(read(cssCopy), QStringLiteral("p{}"));
}

TEST_F(PreviewFiles, OnlyGeneratedFilesAreEverDeleted)
{
    const QString mine = write("site/keep~me.html", "<p>mine</p>");
    TChildDocument doc;
    open(doc, QStringLiteral("*.htm"), QStringLiteral("<p>x</p>"), true);
    doc.SetNewPreviewFile(mine);
    doc.SetNewPreviewFile(QString());
    doc.RemovePreviewFile(QString());
    EXPECT_TRUE(QFileInfo::exists(mine));

    doc.UpdatePreviewFile(false, QString());
    const QString generated = doc.PName;
    ASSERT_TRUE(QFileInfo::exists(generated));
    DeleteGeneratedFiles();
    EXPECT_FALSE(QFileInfo::exists(generated));
    EXPECT_TRUE(QFileInfo::exists(mine));
}

// A run that ends without its clean-up leaves its list of generated files;
// the next start removes what the list names, but only files named as the
// preview names them, and never those of a run still going on.
TEST_F(PreviewFiles, PagesACrashedRunLeftBesideDocumentsGoAtTheNextStart)
{
    const QString lists = platform::privateCacheFolder() + QStringLiteral("/previews/");
    ASSERT_TRUE(QDir().mkpath(lists));

    TChildDocument doc;
    const QString page = write("site/index.html", "<p>x</p>");
    open(doc, page, QStringLiteral("<p>edited</p>"), true);
    doc.UpdatePreviewFile(false, QString());
    const QString mine = doc.PName;
    ASSERT_TRUE(QFileInfo::exists(mine));
    // This run's own list names its page, and a start meanwhile leaves it.
    const QStringList own = QDir(lists).entryList({QStringLiteral("previews-*.lst")});
    ASSERT_EQ(own.size(), 1);
    EXPECT_TRUE(read(lists + own.first()).split(u'\n').contains(mine));
    EXPECT_EQ(RemoveLeftoverGeneratedFiles(), 0);
    EXPECT_TRUE(QFileInfo::exists(mine));

    // A dead run's list: its pages go, whatever else it names stays.
    const QString left = write("site/css/prev3-k2x9q0ab~.htm", "<p>old</p>");
    const QString user = write("site/notes.html", "<p>mine</p>");
    const QString lookalike = write("site/prev-draft.html", "<p>mine</p>");
    const QString gone = folderOf(page) + QStringLiteral("prev7-aaaaaaaa~.html");
    testing_support::writeFile(lists + QStringLiteral("previews-1.lst"),
                               (left + '\n' + user + '\n' + lookalike + '\n' + gone + '\n' +
                                QStringLiteral("prev1-bbbbbbbb~.html\n"))
                                   .toUtf8());
    EXPECT_EQ(RemoveLeftoverGeneratedFiles(), 1);
    EXPECT_FALSE(QFileInfo::exists(left));
    EXPECT_TRUE(QFileInfo::exists(user));
    EXPECT_TRUE(QFileInfo::exists(lookalike));
    EXPECT_FALSE(QFileInfo::exists(lists + QStringLiteral("previews-1.lst")));

    // The ordinary end removes the pages and the list with them.
    DeleteGeneratedFiles();
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_TRUE(QDir(lists).entryList({QStringLiteral("previews-*")}).isEmpty());
}

TEST_F(PreviewFiles, GeneratedNamesAreKnownByTheirShape)
{
    const struct {
        const char *Name;
        bool Generated;
    } cases[] = {
        {"prev0-abcdefgh~.html", true},   {"tmp12-0a1b2c3d~.css", true},
        {"prev3-k2x9q0ab~", true},        {"prev-abcdefgh~.html", false},
        {"prev0-abcdefg~.html", false},   {"prev0-ABCDEFGH~.html", false},
        {"preview.html", false},          {"tmp.css", false},
        {"xprev0-abcdefgh~.html", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(foundation::IsGeneratedPreviewName(QString::fromLatin1(c.Name)), c.Generated)
            << c.Name;
    EXPECT_TRUE(foundation::IsGeneratedPreviewName(
        foundation::GeneratedPreviewName("prev", 4, "z9y8x7w6", ".htm")));
}

// A saved page whose open style sheet has unsaved edits previews those edits
// from its own file: the preview's page scheme serves the sheet's unsaved text
// under the sheet's own address (so its url(...) still resolve, and it keeps
// its place among the page's sheets), and nothing is written beside the
// user's files for it, neither at a refresh nor at a save.
TEST_F(PreviewFiles, APagePreviewsTheUnsavedEditsOfItsOpenStyleSheets)
{
    write("site/css/other.css", "p { }");
    TChildForm *page = openShown(
        "site/index.html", "<html><head><link rel=\"stylesheet\" href=\"css/theme.css\">"
                           "<link rel=\"stylesheet\" href=\"css/other.css\"></head>"
                           "<body></body></html>");
    ASSERT_TRUE(page);
    TChildForm *sheet = openShown("site/css/theme.css", "body { color: red }");
    ASSERT_TRUE(sheet);
    const QString sheetPath = QFileInfo(sheet->FName).canonicalFilePath();
    QByteArray body;

    // Nothing unsaved: the page itself is shown, the sheet read from disk.
    page->UpdatePreviewFile(false, QString());
    EXPECT_EQ(page->PName, page->FName);
    EXPECT_FALSE(UnsavedPageResource(sheetPath, body));

    type(sheet, QStringLiteral("h1 { color: green } "));
    ASSERT_TRUE(sheet->IsModified());
    page->UpdatePreviewFile(false, QString());
    EXPECT_EQ(page->PName, page->FName);
    ASSERT_TRUE(UnsavedPageResource(sheetPath, body));
    EXPECT_TRUE(body.startsWith("\xEF\xBB\xBFh1 { color: green } body { color: red }"))
        << body.toStdString();
    EXPECT_EQ(read(sheet->FName), "body { color: red }");
    // Only the sheet's own path is answered.
    EXPECT_FALSE(UnsavedPageResource(QFileInfo(path("site/css/other.css")).canonicalFilePath(), body));

    // A save of the page with no preview shown writes no preview file either.
    type(page, QStringLiteral(" "));
    ASSERT_TRUE(page->SaveFile(page->FName, 0, false));
    for (const char *folder : {"site", "site/css"})
        EXPECT_TRUE(QDir(path(folder)).entryList({QStringLiteral("*~*")}, QDir::Files).isEmpty())
            << folder;

    // Saved, the sheet is read from disk again.
    ASSERT_TRUE(sheet->SaveFile(sheet->FName, 0, false));
    EXPECT_FALSE(UnsavedPageResource(sheetPath, body));
    closeAll();
}
