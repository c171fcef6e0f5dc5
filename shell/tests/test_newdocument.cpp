/*
 * Checks the New Document wizard and the template dialog, from the text they generate up to the
 * forms themselves. The generator tests fill a TNewDocChoices by hand and compare the CSS and HTML
 * that come back, line ends included. The form tests set the fields of a TfmNewDocument and read
 * the result from FStyleSheet and FBody. The template tests build a shipped and a user folder in
 * the fixture's directory, and SetUp swaps the NewDocument service for a recorder, so an opened
 * template shows up as a line in a list.
 */
#include "ShellFixture.h"

#include "foundation/colorutils.h"
#include "shell/common/mz_swatches.h"
#include "shell/services.h"
#include "shell/wizards/frmNewDocument.h"
#include "shell/wizards/frmTemplates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

using namespace shell;

namespace {

// Red sits in the low byte, so 0x0000FF is written to the style sheet as #FF0000 and 0xFF0000 as
// #0000FF.
const int kRed = 0x0000FF; // 0x00BBGGRR
const int kBlue = 0xFF0000;
const QString CRLF = "\r\n";

// The neutral start of the generator tests: a page with no colour, font or margin, from which
// GenerateNewDocCss makes an empty text. A test of a bare style sheet has to turn IsHTML off
// itself.
TNewDocChoices none()
{
    TNewDocChoices c;
    c.IsHTML = true;
    return c;
}

} // namespace

// Format 0 keeps a rule on one line, 1 leaves the brace beside the selector and 2 gives it a line
// of its own. The indent is written in format 0 as well, hence the two spaces after its brace.
// Formats 1 and 2 end a rule with a blank line, format 0 with a plain line break.
TEST(NewDocumentCss, RulesFollowTheRuleFormat)
{
    TNewDocChoices c = none();
    c.TextColor = kRed;
    const struct {
        int Format;
        QString Expected;
    } cases[] = {
        {0, "body {  color: #FF0000; }\r\n"},
        {1, "body {\r\n  color: #FF0000;\r\n}\r\n\r\n"},
        {2, "body\r\n{\r\n  color: #FF0000;\r\n}\r\n\r\n"},
        {7, "body\r\n{\r\n  color: #FF0000;\r\n}\r\n\r\n"}, // above 2 reads as 2
    };
    for (const auto &k : cases)
        EXPECT_EQ(GenerateNewDocCss(c, k.Format, "  "), k.Expected) << k.Format;
}

TEST(NewDocumentCss, DeclarationsAndRulesComeInTheirOrder)
{
    TNewDocChoices c = none();
    EXPECT_EQ(GenerateNewDocCss(c, 0, "\t"), "") << "no choice, no style sheet";

    c.BgColor = kBlue;
    c.TextColor = kRed;
    c.Font = "Georgia, serif";
    c.FontSize = "14px";
    // The margin is given as a bare number and gets its unit from the generator: "0" becomes
    // "0px".
    c.Margin = "0";
    c.LinkColor = kRed;
    c.VisitedColor = kBlue;
    c.HoverColor = kRed;
    // The order is fixed by the generator. a:visited and a:hover weigh the same in CSS, so the
    // later one wins: with hover written first, a visited link would keep its visited colour under
    // the mouse.
    EXPECT_EQ(GenerateNewDocCss(c, 0, "\t"),
              "body {\tbackground-color: #0000FF; \tcolor: #FF0000; \tfont-family: Georgia, "
              "serif; \tfont-size: 14px; \tmargin: 0px; }\r\n"
              "a {\tcolor: #FF0000; }\r\n"
              "a:visited {\tcolor: #0000FF; }\r\n"
              "a:hover {\tcolor: #FF0000; }\r\n");
}

TEST(NewDocumentCss, UnderlineBoxesDecideTheLinkDecorations)
{
    // Browsers underline links by themselves, so two ticked boxes need no rule. With Links off and
    // Hover on, the underline is removed from "a" and has to be given back in "a:hover".
    const struct {
        bool Links, Hover;
        QString Expected;
    } cases[] = {
        {true, true, ""},
        {false, true,
         "a { text-decoration: none; }\r\na:hover { text-decoration: underline; }\r\n"},
        {true, false, "a:hover { text-decoration: none; }\r\n"},
        // Both off: "a" loses its underline and "a:hover" is left empty.
        {false, false, "a { text-decoration: none; }\r\na:hover {}\r\n"},
    };
    for (const auto &k : cases) {
        TNewDocChoices c = none();
        c.UnderlineLinks = k.Links;
        c.UnderlineHover = k.Hover;
        EXPECT_EQ(GenerateNewDocCss(c, 0, " "), k.Expected) << k.Links << k.Hover;
    }
}

TEST(NewDocumentCss, AStyleSheetStartsWithItsWebFont)
{
    TNewDocChoices c = none();
    // As a style sheet the text carries the @import itself, and it has to stand before the rules:
    // CSS ignores an @import that follows one.
    c.IsHTML = false;
    c.FontCode = "@import url('https://fonts.example/css?family=Inter');";
    c.Font = "Inter";
    EXPECT_EQ(GenerateNewDocCss(c, 0, " "),
              "@import url('https://fonts.example/css?family=Inter');\r\n\r\n"
              "body { font-family: Inter; }\r\n");
    // A page links the font from its head instead.
    c.IsHTML = true;
    EXPECT_FALSE(GenerateNewDocCss(c, 0, " ").contains("@import"));
}

TEST(NewDocumentBody, WithoutChoicesIsABareSkeleton)
{
    TNewDocChoices c = none();
    // An empty doctype leaves no blank lines at the top, and an empty style sheet leaves no style
    // block. The text ends at the closing html tag without a line break.
    EXPECT_EQ(GenerateNewDocBody(c, ""),
              "<html>\r\n\r\n<head>\r\n<title></title>\r\n</head>\r\n\r\n<body>\r\n\r\n"
              "<!-- page content goes here -->\r\n\r\n</body>\r\n\r\n</html>");
    // The STYLE box alone gives an empty comment.
    c.StyleBlock = true;
    EXPECT_TRUE(GenerateNewDocBody(c, "").contains(
        "<style type=\"text/css\">\r\n<!--\r\n\r\n-->\r\n</style>\r\n</head>"));
}

TEST(NewDocumentBody, HeadLinesEndAsTheDoctypeAsks)
{
    // The XHTML doctype is the row that closes the head's empty elements with " />" and wraps the
    // style sheet in CDATA marks. The two HTML rows share ">" and the comment marks, whatever the
    // case of the word "html".
    const struct {
        const char *Doctype;
        const char *End;
        const char *Open, *Close;
    } cases[] = {
        {"<!DOCTYPE html>", ">", "<!--", "-->"},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"", ">", "<!--", "-->"},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"", " />", "/*<![CDATA[*/",
         "/*]]>*/"},
    };
    for (const auto &k : cases) {
        TNewDocChoices c = none();
        c.DoctypeText = k.Doctype;
        c.Title = "Home";
        c.Charset = "utf-8";
        c.MetaTags = true;
        // The link in the head takes the bare address out of url(...), without the @import around
        // it.
        c.FontCode = "@import url(https://fonts.example/inter.css);";
        const QString end = k.End;
        // A style sheet that is not empty brings its style block along; StyleBlock is not set
        // here. The sheet's own line break and the one added after it make the blank line before
        // the closing mark.
        const QString body = GenerateNewDocBody(c, "body {}\r\n");
        const QString head =
            "<head>\r\n<title>Home</title>\r\n"
            "<meta http-equiv=\"content-type\" content=\"text/html; charset=utf-8\"" +
            end + "\r\n<meta name=\"description\" content=\"\"" + end +
            "\r\n<meta name=\"keywords\" content=\"\"" + end +
            "\r\n<link href=\"https://fonts.example/inter.css\" rel=\"stylesheet\" "
            "type=\"text/css\"" +
            end + "\r\n<style type=\"text/css\">\r\n" + k.Open + "\r\nbody {}\r\n\r\n" + k.Close +
            "\r\n</style>\r\n</head>";
        EXPECT_TRUE(body.contains(head)) << body.toStdString();
        EXPECT_TRUE(body.startsWith(QString(k.Doctype) + "\r\n\r\n<html>")) << k.Doctype;
    }
}

TEST(NewDocumentBody, DoctypeLineBreaksAreKept)
{
    TNewDocChoices c = none();
    // The doctype holds a backslash and an "n" for each line break, and both pairs turn into CRLF.
    // The last one comes on top of the usual blank line, so three line breaks stand before the
    // html tag.
    c.DoctypeText = "<!DOCTYPE a\\n   \"b\">\\n";
    EXPECT_TRUE(GenerateNewDocBody(c, "").startsWith("<!DOCTYPE a\r\n   \"b\">\r\n\r\n\r\n<html>"));
}

TEST(NewDocumentBody, PreviewAddsSampleTextAfterTheFirstBody)
{
    // The input has two body tags to show that the sample goes in after the first and the second
    // is left alone.
    const QString preview = NewDocPreviewText("<body>\r\n</body><body>");
    EXPECT_TRUE(preview.startsWith("<body>This is sample body text.<br><br>\r\nPlease, <a href="));
    EXPECT_TRUE(preview.endsWith("</body><body>"));
}

class NewDocumentForm : public ShellFixture {};

TEST_F(NewDocumentForm, FieldsBecomeChoicesAndEveryChangeRegenerates)
{
    // One-line rules and a two-space indent: the expected "body {  margin: 10px; }" below depends
    // on these three options.
    foundation::Options.CSS.RuleFormat = 0;
    foundation::Options.Settings.TabsToSpaces = true;
    foundation::Options.Settings.BlockIndent = 2;
    const QStringList doctypes{"HTML 5=<!DOCTYPE html>",
                               "XHTML 1.0 Strict=<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 "
                               "Strict//EN\""};
    // The lists hold name=value entries. The boxes show the name and the generated text uses the
    // value, so choosing "Unicode (UTF-8)" writes charset=utf-8.
    TfmNewDocument form(nullptr, true, doctypes, {"Unicode (UTF-8)=utf-8"}, {"Arial", "Verdana"});
    // The first doctype is chosen, no encoding.
    EXPECT_EQ(form.cbxDoctype->currentText(), "HTML 5");
    EXPECT_EQ(form.cbxEncoding->currentText(), "<none>");
    EXPECT_TRUE(form.FStyleSheet.isEmpty());
    EXPECT_TRUE(form.FBody.startsWith("<!DOCTYPE html>\r\n\r\n<html>"));
    EXPECT_NE(form.Pages->indexOf(form.tsGeneral), -1);

    form.cbxDoctype->setCurrentText("XHTML 1.0 Strict");
    form.cbxEncoding->setCurrentIndex(1);
    form.edTitle->setText("Shop");
    form.edMargin->setValue(10);
    EXPECT_EQ(form.FStyleSheet, "body {  margin: 10px; }\r\n");
    EXPECT_TRUE(form.FBody.contains("charset=utf-8\" />"));
    EXPECT_TRUE(form.FBody.contains("<title>Shop</title>"));
    EXPECT_TRUE(form.FBody.contains("/*<![CDATA[*/"));

    SetColorSwatch(form.pnlLinkColor, kRed);
    // Colouring a swatch from code does not count on a signal from it, so the texts are generated
    // anew by hand. The fields above needed no such call.
    form.Change();
    EXPECT_TRUE(form.FStyleSheet.contains("a {  color: #FF0000; }"));
    // The colour is cleared without a call to Change, because ticking off the box on the next line
    // regenerates. The rule expected after it holds the decoration alone, which shows that the
    // colour is gone too.
    SetColorSwatch(form.pnlLinkColor, foundation::kNoColor);
    form.cbUnderlineLinks->setChecked(false);
    EXPECT_TRUE(form.FStyleSheet.contains("a {  text-decoration: none; }"));
}

// The font button opens the web tools' font picker: a web font goes at the
// top of the style sheet, and into the page's head as a link.
TEST_F(NewDocumentForm, AWebFontFromTheFontPickerGoesIntoSheetAndPage)
{
    const QString import = "@import url(https://fonts.example/css?family=Inter);";
    QString offered;
    // Family goes both ways: it brings the font now in the box and takes back the chosen one.
    // Returning true means that the choice was accepted.
    Hooks().WebTools.SelectCssFont = [&](QWidget *, QString &Family, QString &WebFont) {
        offered = Family;
        Family = "Inter, sans-serif";
        WebFont = import;
        return true;
    };
    // The same pick is tried in the style sheet wizard (false) and the page wizard (true).
    for (const bool page : {false, true}) {
        TfmNewDocument form(nullptr, page, {}, {}, {"Arial"});
        form.cbxFont->setCurrentText("Arial");
        form.btnFont->click();
        EXPECT_EQ(offered, "Arial");
        EXPECT_EQ(form.cbxFont->currentText(), "Inter, sans-serif");
        EXPECT_TRUE(form.FStyleSheet.contains("font-family: Inter, sans-serif"));
        if (page) {
            EXPECT_TRUE(form.FBody.contains("<link ") && form.FBody.contains("fonts.example"))
                << form.FBody.toStdString();
        } else {
            EXPECT_TRUE(form.FStyleSheet.startsWith(import + "\r\n\r\n"))
                << form.FStyleSheet.toStdString();
        }
    }
    // The hook outlives this test while its lambda refers to the test's local variables, so it is
    // removed before they go.
    Hooks().WebTools.SelectCssFont = nullptr;
}

TEST_F(NewDocumentForm, TheStyleSheetWizardHasNoGeneralPage)
{
    TfmNewDocument form(nullptr, false, {}, {}, {});
    // The page is still a widget of the form, but it is no longer among the tabs, so indexOf gives
    // -1.
    EXPECT_EQ(form.Pages->indexOf(form.tsGeneral), -1);
    EXPECT_EQ(form.cbxDoctype->count(), 1); // "<none>" only without misc.ini
    EXPECT_EQ(form.windowTitle(), "New Style Sheet Wizard");
}

// ---------------------------------------------------------------------------

class Templates : public ShellFixture {
protected:
    void SetUp() override
    {
        // The base comes first, since the paths below are built on its directory. Neither
        // templates folder exists until a test writes a file into it.
        ShellFixture::SetUp();
        program = dir.filePath("program/templates/");
        user = dir.filePath("user/templates/");
        // Each opened document becomes one line, name|text|state, such as "*.js|let a = 1;|clean".
        foundation::DocumentServices().NewDocument = [this](const QString &Name,
                                                            const QString &Text, bool Modified) {
            opened << Name + "|" + Text + "|" + (Modified ? "modified" : "clean");
        };
    }
    void file(const QString &Path, const QByteArray &Text = "x") { writeFile(Path, Text); }
    QString program, user;
    QStringList opened;
};

TEST_F(Templates, TabsComeFromTheIniThenUserThenShippedFolders)
{
    EXPECT_TRUE(TemplateTabs(program, user, {"General"}).isEmpty())
        << "no shipped templates folder, no tabs";
    file("program/templates/General/a.html");
    file("program/templates/Pages/b.html");
    file("user/templates/Mine/c.css");
    file("user/templates/general/d.css"); // same tab as "General"
    // The tabs of the ini come first in their own order, even "Empty", which has no folder. The
    // user's "Mine" follows, then the shipped "Pages". "general" differs from "General" by case
    // alone and adds no second tab.
    EXPECT_EQ(TemplateTabs(program, user, {"General", "Empty"}),
              QStringList({"General", "Empty", "Mine", "Pages"}));
}

TEST_F(Templates, ATabListsNestedFilesAndTheUserCopyWins)
{
    file("program/templates/General/page.html", "shipped");
    file("program/templates/General/style.css");
    file("user/templates/General/page.html", "mine");
    file("user/templates/General/js/app.js");
    file("user/templates/General/x.php");
    file("user/templates/General/notes.txt");
    const QList<TTemplateItem> items = TemplatesOfTab(program, user, "General");
    QStringList names, captions;
    QList<int> icons;
    for (const TTemplateItem &i : items)
        names << i.FileName, captions << i.Caption, icons << i.Icon;
    // The list is sorted by the path inside the tab, so js/app.js comes before notes.txt.
    // page.html exists in both folders and is listed once.
    EXPECT_EQ(names, QStringList({"js/app.js", "notes.txt", "page.html", "style.css", "x.php"}));
    EXPECT_EQ(captions, QStringList({"app", "notes", "page", "style", "x"}));
    // The icon follows the extension: html gives 1, css 2, js 3, php 4, and another type such as
    // txt gives 0.
    EXPECT_EQ(icons, QList<int>({3, 0, 1, 2, 4}));
    EXPECT_TRUE(items[2].Path.startsWith(user));
    // The name would lead out of the tab and back to the templates folder itself; such a name
    // lists nothing.
    EXPECT_TRUE(TemplatesOfTab(program, user, "../templates").isEmpty());
}

TEST_F(Templates, OpeningMakesAnUntitledDocumentOfTheTemplatesType)
{
    file("user/templates/General/js/app.js", "let a = 1;");
    // The comma expression writes z.html before the program path is passed on, so the file is
    // there when the dialog fills its list.
    TfmTemplates dialog(nullptr, (file("program/templates/General/z.html", "<p>"), program), user,
                        {"General"});
    ASSERT_TRUE(dialog.HasTabs());
    EXPECT_EQ(dialog.TabControl->tabText(0), "General");
    ASSERT_EQ(dialog.TempList->count(), 2);
    // Nothing selected: the current (first) item opens.
    dialog.TempList->clearSelection();
    dialog.Exec();
    // js/app.js sorts before z.html and is therefore the first item. The document is named by a
    // star and the template's extension, which keeps it untitled but gives it its type.
    EXPECT_EQ(opened, QStringList({"*.js|let a = 1;|clean"}));

    // A template that cannot be read opens empty.
    TTemplateItem gone{"gone", "gone.css", dir.filePath("nowhere/gone.css"), 2};
    OpenTemplate(gone);
    EXPECT_EQ(opened.last(), "*.css||clean");
}

TEST_F(Templates, SwitchingTabsListsThatTabsTemplates)
{
    file("program/templates/General/a.html");
    file("program/templates/Pages/b.html");
    file("program/templates/Pages/c.css");
    TfmTemplates dialog(nullptr, program, user, {"General"});
    ASSERT_EQ(dialog.TabControl->count(), 2);
    EXPECT_EQ(dialog.TempList->count(), 1);
    // Tab 0 is "General" from the ini, tab 1 is "Pages", found in the shipped folder.
    dialog.TabControl->setCurrentIndex(1);
    ASSERT_EQ(dialog.TempList->count(), 2);
    EXPECT_EQ(dialog.TempList->item(0)->text(), "b");
}

// The templates the program finds beside itself, wherever it is started from
// (no user templates: an empty folder name is no folder).
TEST(ShippedTemplates, EveryTabHoldsReadableTemplates)
{
    const QString shipped = ProgramTemplatesFolder();
    const QString cwd = QDir::currentPath();
    QTemporaryDir elsewhere;
    // A folder with a subfolder in the working directory is the bait: if the empty user folder
    // were read as a relative path, "NotATab" would turn up among the tabs.
    QDir(elsewhere.path()).mkpath("NotATab/empty");
    QDir::setCurrent(elsewhere.path());
    const QStringList tabs = TemplateTabs(shipped, QString(), {"General"});
    EXPECT_TRUE(tabs.contains("General"));
    for (const QString &tab : tabs) {
        const QList<TTemplateItem> items = TemplatesOfTab(shipped, QString(), tab);
        EXPECT_FALSE(items.isEmpty()) << tab.toStdString();
        for (const TTemplateItem &i : items)
            EXPECT_GT(QFileInfo(i.Path).size(), 0) << i.Path.toStdString();
    }
    EXPECT_FALSE(tabs.contains("NotATab"));
    // The checks above are EXPECTs, so a failing one still gets here. The process has to leave the
    // temporary folder before that folder is deleted at the end of the test.
    QDir::setCurrent(cwd);
}
