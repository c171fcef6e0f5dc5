// The HTML commands on real documents in the main window: insert or edit
// mode chosen from the caret, the dialogs' answers applied, and the markup
// commands (style sheet and script links, stamps, picture sizes, style blocks
// moved out, entity conversion), each one undo step.

#include "webtools/charmap/frmChar.h"
#include "webtools/htmlcommands/htmlcommands.h"
#include "webtools/tagdialogs/formu.h"
#include "webtools/tagdialogs/imageu.h"
#include "webtools/tagdialogs/listboxu.h"
#include "webtools/tagdialogs/listu.h"
#include "webtools/tagdialogs/tagcommands.h"
#include "webtools/tagdialogs/tagform.h"

#include "TagCommandFixture.h"

#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "testing/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace webtools;

namespace {

// A page's text ends with this line break even when the string passed to page() has none, so
// expected texts built from the input add it.
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

// Each test opens a page, places the caret or selects text, registers a script that stands in for
// the user in the next dialog, runs the command by its action name and compares the whole text or
// a part of it. Prompts are caught here too, so no test waits on a message box: their texts
// collect in shown, and questions get the value of answer.
class HtmlCommands : public TagDialogCommands {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the prompt handlers live
        // entirely inside its lifetime.
        TagDialogCommands::SetUp();
        previousPrompts = std::make_unique<foundation::ScopedPromptHandlers>(
            [this](const QString &Text, foundation::MessageKind, const QString &) {
                shown << Text;
            },
            [this](const QString &Text, foundation::MessageKind, foundation::PromptButtons,
                   foundation::PromptAnswer, const QString &) {
                shown << Text;
                // Read when the question is asked, so a test can change answer up to the moment it
                // runs the command.
                return answer;
            });
    }
    void TearDown() override
    {
        // The hooks are reached through free functions and outlast a test. The lambdas tests store
        // in them capture locals by reference, so a hook left in place would refer to variables
        // that are gone.
        SetHtmlFileChooser({});
        SetViewportRunner({});
        ProjectRootResolver() = {};
        // The handlers write to members of this fixture, so they are released before the base
        // tears down and before those members are destroyed.
        previousPrompts.reset();
        TagDialogCommands::TearDown();
    }
    // Selects the first occurrence of What, so the string must be unique up to the wanted place. A
    // missing string fails the test but returns only from this helper; the caller goes on with the
    // old selection.
    static void select(documents::TChildForm *F, const QString &What)
    {
        const int at = int(text(F).indexOf(What));
        ASSERT_GE(at, 0) << What.toStdString();
        // The start is set before the length, which counts from it.
        F->Editor->SetSelStart(at);
        F->Editor->SetSelLength(int(What.size()));
    }
    // Runs the command, checks the text, then that one undo restores the page.
    void runOnce(documents::TChildForm *F, const char *Command, const QString &Expected)
    {
        // The page is back in this earlier state when the helper returns. A test that needs the
        // command's result for its next step has to run the command again with run(). A command
        // that wrote in two steps would pass the first check and fail the second.
        const QString before = text(F);
        run(Command);
        EXPECT_EQ(text(F).toStdString(), Expected.toStdString()) << Command;
        F->Editor->Undo();
        EXPECT_EQ(text(F).toStdString(), before.toStdString()) << Command << " undone";
    }
    // Messages and questions share this list in the order they appear. It is not emptied between
    // the commands of one test, so the index of a text also tells how many came before it.
    QStringList shown;
    foundation::PromptAnswer answer = foundation::PromptAnswer::Cancel;
    std::unique_ptr<foundation::ScopedPromptHandlers> previousPrompts;
};

TEST_F(HtmlCommands, EditModeFollowsTheCaret)
{
    documents::TChildForm *f = page("<form action=\"a.php\">\r\n"
                                    "<input type=\"email\" name=\"e\">\r\n"
                                    "<input type=\"search\" name=\"s\">\r\n"
                                    "<input name=\"plain\">\r\n"
                                    "<input type=\"CheckBox\" name=\"c\">\r\n"
                                    "<input type=\"radio\" name=\"r\">\r\n"
                                    "<input type=\"reset\">\r\n"
                                    "<input type=\"image\" src=\"go.png\">\r\n"
                                    "<input type=\"hidden\" name=\"h\">\r\n"
                                    "<select name=\"l\"><option>x</option></select>\r\n"
                                    "<textarea name=\"t\">hi</textarea>\r\n"
                                    "<iframe src=\"m.html\"></iframe>\r\n"
                                    "<ul><li>a</li></ul>\r\n"
                                    "</form>\r\n");
    // CaretAfter is the text the caret is put behind, Command the action run there, and Edit
    // whether the dialog must open to replace the element at the caret instead of inserting a new
    // one. An input without a type counts as a text box, and the type is matched without regard to
    // case, as "CheckBox" shows. The caret has to be in the element's own opening tag: inside an
    // option or a list item, the surrounding select or list is not edited.
    struct Case {
        const char *CaretAfter;
        const char *Command;
        bool Edit;
    } cases[] = {
        {"<for", "ActHTMLForm", true},
        {"<input type=\"em", "ActHTMLForm", false},
        {"<input type=\"em", "ActHTMLTextBox", true},
        {"<input type=\"se", "ActHTMLTextBox", false},
        {"<input name=\"pl", "ActHTMLTextBox", true},
        {"<input type=\"Ch", "ActHTMLCheckBox", true},
        {"<input type=\"Ch", "ActHTMLRadioButt", false},
        {"<input type=\"ra", "ActHTMLRadioButt", true},
        {"<input type=\"re", "ActHTMLButton", true},
        {"<input type=\"im", "ActHTMLFmImage", true},
        {"<input type=\"hi", "ActHTMLHidden", true},
        {"<input type=\"hi", "ActHTMLButton", false},
        {"<sel", "ActHTMLListBox", true},
        {"<option>", "ActHTMLListBox", false},
        {"<textarea n", "ActHTMLTextArea", true},
        {"<ifr", "ActHTMLIFrame", true},
        {"<ul", "ActHTMLList", true},
        {"<li", "ActHTMLList", false},
        // Frames and the base element are inserted only.
        {"<ifr", "ActHTMLFrame", false},
        {"<for", "ActHTMLBase", false},
    };
    for (const Case &c : cases) {
        caretAt(f, QString::fromLatin1(c.CaretAfter));
        // ran tells a dialog opened for inserting from one that never opened; replace is false in
        // both cases.
        bool ran = false, replace = false;
        SetTagDialogRunner([&](TTagForm &F) {
            ran = true;
            replace = F.DoingReplace();
            // The dialog is answered as cancelled, so the page stays as it was and the later cases
            // still find their texts in it.
            return false;
        });
        run(c.Command);
        EXPECT_TRUE(ran) << c.Command << " at " << c.CaretAfter;
        EXPECT_EQ(replace, c.Edit) << c.Command << " at " << c.CaretAfter;
    }
}

TEST_F(HtmlCommands, FormBuiltThroughTheDialogs)
{
    documents::TChildForm *f = page("<body>\r\n<p>Name</p>\r\n</body>");
    // The selected paragraph becomes the content of the new form.
    select(f, "<p>Name</p>");
    script<TFormForm>([](TFormForm &F) {
        F.edAction->setText(QStringLiteral("/send"));
        F.cbxMethod->setCurrentText(QStringLiteral("post"));
    });
    run("ActHTMLForm");
    EXPECT_TRUE(text(f).contains(
        QStringLiteral("<form action=\"/send\" method=\"post\">\r\n\r\n<p>Name</p></form>")))
        << text(f).toStdString();
    // Behind the paragraph means inside the form just made, since its closing tag follows
    // directly.
    caretAt(f, "<p>Name</p>");
    script<TTextBoxForm>([](TTextBoxForm &F) {
        F.edName->setText(QStringLiteral("name"));
        F.cbxType->setCurrentText(QStringLiteral("email"));
    });
    run("ActHTMLTextBox");
    // The caret is not moved between the two commands: the text box leaves it behind the new
    // input, and the select lands there.
    script<TListBoxForm>([](TListBoxForm &F) {
        F.edName->setText(QStringLiteral("size"));
        // Stands in for the item dialog that AddItem opens, so it has to be set before that call.
        // Returning true accepts the item.
        F.ItemEditorRunner = [](TListItemForm &E) {
            E.edChoice->setText(QStringLiteral("Large"));
            E.cbSelected->setChecked(true);
            return true;
        };
        F.AddItem();
    });
    run("ActHTMLListBox");
    EXPECT_TRUE(text(f).contains(QStringLiteral(
        "<p>Name</p><input name=\"name\" type=\"email\"><select name=\"size\" size=\"1\">\r\n"
        "<option selected=\"selected\">Large</option>\r\n</select></form>")))
        << text(f).toStdString();
    // Edit the select: its options stay.
    caretAt(f, "<sel");
    // Only the one box is ticked. The name, the size and the option must come from the select
    // already in the page, or the comparison of the whole text fails.
    script<TListBoxForm>([](TListBoxForm &F) { F.cbMultiple->setChecked(true); });
    runOnce(f, "ActHTMLListBox",
            QString(text(f)).replace(QStringLiteral("size=\"1\">"),
                                     QStringLiteral("size=\"1\" multiple=\"multiple\">")));
}

TEST_F(HtmlCommands, TextAreaContentEditedInOneStep)
{
    documents::TChildForm *f =
        page("<p><textarea name=\"t\" rows=\"2\">\r\none\r\ntwo\r\n</textarea></p>");
    caretAt(f, "<texta");
    QString seen;
    script<TTextAreaForm>([&](TTextAreaForm &F) {
        // Captured inside the script because the form is only at hand while it runs; it is
        // compared after the command.
        seen = F.edValue->toPlainText();
        F.edValue->setPlainText(QStringLiteral("uno\ndos\ntres"));
        // An emptied field removes its attribute: rows="2" is gone from the expected tag.
        F.edLines->clear();
    });
    runOnce(
        f, "ActHTMLTextArea",
        QStringLiteral("<p><textarea name=\"t\">\r\nuno\r\ndos\r\ntres\r\n</textarea></p>\r\n"));
    // The line breaks next to the two tags are not part of the value the dialog shows, and they
    // are put back on writing.
    EXPECT_EQ(seen, QStringLiteral("one\ntwo"));
    // One break at the start and one at the end are dropped, while the empty line between a and b
    // counts, which gives three lines.
    EXPECT_EQ(TextAreaContentLines(QStringLiteral("\r\na\r\n\r\nb\r\n")),
              QStringLiteral("value=a\r\nvalue=\r\nvalue=b\r\n"));
}

TEST_F(HtmlCommands, ListRenamedAndCreatedAroundLines)
{
    documents::TChildForm *f = page("<ul class=\"x\">\r\n  <li>a</li>\r\n</ul>\r\n<p>end</p>");
    caretAt(f, "<ul");
    // Both the opening and the closing tag change from ul to ol; the class and the items stay as
    // written.
    script<TListForm>([](TListForm &F) { F.rbNumbered->setChecked(true); });
    runOnce(f, "ActHTMLList",
            QStringLiteral("<ol class=\"x\">\r\n  <li>a</li>\r\n</ol>\r\n<p>end</p>\r\n"));

    documents::TChildForm *g = page("one\r\ntwo", "list.html");
    select(g, "one\r\ntwo");
    // An empty script accepts the dialog with its defaults, which give a bulleted list with one
    // item for each selected line.
    script<TListForm>([](TListForm &) {});
    run("ActHTMLList");
    EXPECT_TRUE(text(g).contains(QStringLiteral("<ul>")));
    EXPECT_TRUE(text(g).contains(QStringLiteral("<li>one</li>")));
    EXPECT_TRUE(text(g).contains(QStringLiteral("<li>two</li>")));
    EXPECT_TRUE(text(g).contains(QStringLiteral("</ul>")));
}

TEST_F(HtmlCommands, MetaElementsGoIntoTheHead)
{
    documents::TChildForm *f =
        page("<html>\r\n<head>\r\n<title>T</title>\r\n</head>\r\n<body>\r\n<p>x</p>\r\n</body>");
    // The caret is in the body on purpose: the element still has to land just before the closing
    // head tag.
    caretAt(f, "<p>");
    script<TMetaForm>([](TMetaForm &F) {
        F.Named->setCurrentText(QStringLiteral("description"));
        F.Contented->setText(QStringLiteral("A page"));
    });
    run("ActHTMLUserMetaVar");
    EXPECT_TRUE(text(f).contains(
        QStringLiteral("<meta name=\"description\" content=\"A page\">\r\n</head>")))
        << text(f).toStdString();
    // The two meta commands share one form, and iData 1 marks the http-equiv variant. Nothing is
    // filled in here, so both attributes are written empty.
    script<TMetaForm>([](TMetaForm &F) { EXPECT_EQ(F.Data.iData, 1); });
    run("ActHTMLSysMetaVar");
    EXPECT_TRUE(text(f).contains(QStringLiteral("<meta http-equiv=\"\" content=\"\">")));
    // This dialog has its own runner and is not reached by script(). The click on btnTypical fills
    // in the values expected below.
    SetViewportRunner([](TfmMetaViewport &F) {
        F.btnTypical->click();
        return true;
    });
    run("ActHTMLMetaViewport");
    EXPECT_TRUE(text(f).contains(
        QStringLiteral("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1.0, "
                       "maximum-scale=1.0\">\r\n</head>")));
    f->Editor->Undo();
    EXPECT_FALSE(text(f).contains(QStringLiteral("viewport")));
}

TEST_F(HtmlCommands, FramesetWrapsAndBaseInserts)
{
    documents::TChildForm *f = page("<frame src=\"a.html\">");
    select(f, "<frame src=\"a.html\">");
    // The ticked box is written as border="0". The cols value "0,0" is what the form gives when
    // its other fields are left alone.
    script<TFramesetForm>([](TFramesetForm &F) { F.cbBorder->setChecked(true); });
    runOnce(f, "ActHTMLFrameset",
            QStringLiteral("<frameset cols=\"0,0\" border=\"0\">\r\n<frame src=\"a.html\">\r\n"
                           "</frameset>\r\n"));
}

TEST_F(HtmlCommands, StyleSheetAndScriptLinks)
{
    // The space in the name shows that the path is percent-encoded in the link, as my%20site.css.
    const QString css = writeFile(QStringLiteral("css/my site.css"), "p{}");
    const QString js = writeFile(QStringLiteral("js/app.js"), "x()");
    documents::TChildForm *f = page("<html>\r\n<head>\r\n</head>\r\n<body>\r\n<p>x</p>\r\n</body>");
    QString filter;
    // One chooser serves both kinds of file and tells them apart by how the filter text begins.
    // Save must be false, since a file to link to has to exist already.
    SetHtmlFileChooser([&](const QString &, const QString &, const QString &Filter, bool Save) {
        filter = Filter;
        EXPECT_FALSE(Save);
        return Filter.startsWith(QLatin1String("CSS")) ? css : js;
    });
    // The link goes into the head although the caret is in the body, whereas the script further
    // down goes in at the caret.
    caretAt(f, "<p>");
    run("ActHTMLSSLink");
    EXPECT_TRUE(text(f).contains(QStringLiteral(
        "<link rel=\"stylesheet\" type=\"text/css\" href=\"css/my%20site.css\">\r\n</head>")))
        << text(f).toStdString();
    // On the link: re-pointed, not added again.
    const QString other = writeFile(QStringLiteral("other.css"), "a{}");
    SetHtmlFileChooser(
        [&](const QString &, const QString &, const QString &, bool) { return other; });
    caretAt(f, "<link rel");
    run("ActHTMLSSLink");
    // The count shows that the old link was changed in place; finding the new address alone would
    // also pass with two links.
    EXPECT_EQ(text(f).count(QStringLiteral("<link")), 1);
    EXPECT_TRUE(text(f).contains(QStringLiteral("href=\"other.css\"")));

    SetHtmlFileChooser([&](const QString &, const QString &, const QString &, bool) { return js; });
    caretAt(f, "<p>x</p>");
    run("ActScript");
    EXPECT_TRUE(text(f).contains(QStringLiteral("<p>x</p><script src=\"js/app.js\"")))
        << text(f).toStdString();
    // Cancelled: nothing changes.
    SetHtmlFileChooser(
        [](const QString &, const QString &, const QString &, bool) { return QString(); });
    const QString before = text(f);
    run("ActScript");
    run("ActHTMLSSLink");
    EXPECT_EQ(text(f), before);
}

TEST_F(HtmlCommands, JavaScriptAndStamps)
{
    documents::TChildForm *f = page("<!DOCTYPE html>\r\n<p>go()</p>");
    select(f, "go()");
    // The selection is put on lines of its own between the script tags.
    runOnce(f, "ActJavaScript",
            QStringLiteral("<!DOCTYPE html>\r\n<p><script>\r\ngo()\r\n</script></p>\r\n"));
    caretAt(f, "<p>");
    // runOnce has undone the script block, so the paragraph is as it was at the start.
    run("ActHTMLDateStamp");
    // A stamp is written between an opening marker comment and an empty closing one. The date
    // between them changes from day to day, so only the markers are checked.
    EXPECT_TRUE(text(f).contains(QStringLiteral("<p><!--%DateStamp%-->")));
    EXPECT_TRUE(text(f).contains(QStringLiteral("<!---->go()")));
    run("ActHTMLTimeStamp");
    EXPECT_TRUE(text(f).contains(QStringLiteral("<!--%TimeStamp%-->")));
}

TEST_F(HtmlCommands, ImageSizeFromTheDocumentOrTheProjectRoot)
{
    // Width and height differ, so swapping them would show in the expected text.
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The empty file only provides the path; the picture saved below replaces its content.
    const QString png = writeFile(QStringLiteral("site/img/a b.png"), QByteArray());
    ASSERT_TRUE(picture.save(png, "PNG"));
    // The page is in site, so the source is read relative to the page's own folder, with %20
    // decoded to the space in the file name.
    documents::TChildForm *f = page("<p><img src=\"img/a%20b.png\" alt=\"\"></p>", "site/p.html");
    caretAt(f, "<im");
    runOnce(
        f, "ActUpdateImageSize",
        QStringLiteral("<p><img src=\"img/a%20b.png\" alt=\"\" width=\"7\" height=\"5\"></p>\r\n"));

    // A root-relative path reads below the selected project's root.
    documents::TChildForm *g = page("<img src=\"/img/a%20b.png\">", "site/sub/q.html");
    // Chopping the 4 characters of "/img" off the picture's folder leaves the site folder.
    const QString root = QFileInfo(png).absolutePath().chopped(4);
    // Any other project name gives an empty root, so the size is found only if the command asks
    // for the selected project. The page is one folder deeper, in site/sub, so the path cannot be
    // found beside it either.
    ProjectRootResolver() = [root](const QString &Project) {
        return Project == QLatin1String("web") ? root + u'/' : QString();
    };
    window->SetProjectListSelection(QStringLiteral("web"));
    caretAt(g, "<im");
    run("ActUpdateImageSize");
    EXPECT_TRUE(text(g).contains(QStringLiteral("width=\"7\" height=\"5\"")))
        << text(g).toStdString();

    documents::TChildForm *h = page("<img src=\"missing.png\">", "site/r.html");
    caretAt(h, "<im");
    run("ActUpdateImageSize");
    // Index 0 also shows that the two earlier updates gave no message. value() returns an empty
    // string when the list is empty, so a missing message fails the test and does not crash it.
    EXPECT_EQ(shown.value(0), QStringLiteral("Unable to calculate image size. Image file does "
                                             "not exist or it is invalid."));
}

TEST_F(HtmlCommands, StyleBlocksMoveIntoASheet)
{
    // One block is wrapped in an HTML comment and the other in CDATA marks. Neither wrapper may
    // reach the sheet, where only the rules belong.
    const QByteArray html = "<html>\r\n<head>\r\n<style type=\"text/css\">\r\n<!--\r\n"
                            "p { color: red }\r\n-->\r\n</style>\r\n</head>\r\n<body>\r\n"
                            "<style>/*<![CDATA[*/ h1 { margin: 0 } /*]]>*/</style>\r\n<p>x</p>\r\n"
                            "</body>\r\n</html>";
    documents::TChildForm *f = page(html, "site/page.html");
    const QString sheet = QFileInfo(f->FName).absolutePath() + QStringLiteral("/css/all.css");
    QDir().mkpath(QFileInfo(sheet).absolutePath());
    SetHtmlFileChooser([&](const QString &, const QString &, const QString &, bool Save) {
        // The sheet is a file to be written, so the chooser is asked in its save form, unlike for
        // the link commands.
        EXPECT_TRUE(Save);
        return sheet;
    });
    run("ActHTMLConvertStyle");
    QFile written(sheet);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The rules of both blocks are joined in page order. The file is opened without text
    // translation, so its line breaks are compared exactly.
    EXPECT_EQ(QString::fromUtf8(written.readAll()),
              QStringLiteral("\r\np { color: red }\r\nh1 { margin: 0 }"));
    // The link takes the place of the first block. The second block goes together with its line
    // break, leaving no blank line in the body.
    EXPECT_EQ(text(f).toStdString(),
              "<html>\r\n<head>\r\n<link rel=\"stylesheet\" href=\"css/all.css\" "
              "type=\"text/css\">\r\n</head>\r\n<body>\r\n<p>x</p>\r\n</body>\r\n</html>\r\n");
    // One undo brings back both blocks and removes the link.
    f->Editor->Undo();
    EXPECT_EQ(text(f).toStdString(), (QString::fromLatin1(html) + kCrLf).toStdString());
}

TEST_F(HtmlCommands, StyleBlocksStayWhenTheSheetCannotBeWritten)
{
    const QByteArray html = "<head><style>p{}</style></head>";
    documents::TChildForm *f = page(html);
    // A folder that cannot be made: a file stands in its place.
    const QString blocker = writeFile(QStringLiteral("blocker"), "x");
    // The returned path lies below a plain file, so the sheet cannot be created.
    SetHtmlFileChooser([&](const QString &, const QString &, const QString &, bool) {
        return blocker + QStringLiteral("/all.css");
    });
    run("ActHTMLConvertStyle");
    // The blocks may leave the page only once their rules are stored elsewhere; otherwise a failed
    // write would lose them.
    EXPECT_EQ(text(f), QString::fromLatin1(html) + kCrLf);
    EXPECT_EQ(shown.size(), 1);
    // Nothing to move: said so, no file asked for.
    documents::TChildForm *g = page("<head><style> </style></head>", "empty.html");
    // This chooser fails the test if it is called at all, which proves that the check for content
    // comes first.
    SetHtmlFileChooser([](const QString &, const QString &, const QString &, bool) {
        ADD_FAILURE() << "no file is asked for";
        return QString();
    });
    run("ActHTMLConvertStyle");
    // Index 1, because the message about the failed write is still in the list at index 0.
    EXPECT_EQ(shown.value(1), QStringLiteral("There are no style blocks or they all are empty."));
    EXPECT_EQ(text(g), QStringLiteral("<head><style> </style></head>\r\n"));
}

TEST_F(HtmlCommands, EntitiesConvertedInTheSelection)
{
    documents::TChildForm *f = page("<p title=\"café\">café &amp; <b>crème</b></p>\r\n"
                                    "<script>s = 'é';</script>");
    // trimmed() leaves out the final line break, so the selection covers the whole markup.
    select(f, text(f).trimmed());
    // Text and attribute values are converted. The tags and the existing amp entity are not
    // escaped a second time, and the script keeps its é because entities are not decoded there.
    runOnce(f, "ActCharsToEntities",
            QStringLiteral("<p title=\"caf&eacute;\">caf&eacute; &amp; <b>cr&egrave;me</b></p>\r\n"
                           "<script>s = 'é';</script>\r\n"));
    // runOnce has put the plain characters back, so the conversion is run again to give the
    // reverse command something to work on.
    select(f, text(f).trimmed());
    run("ActCharsToEntities");
    ASSERT_TRUE(text(f).contains(QStringLiteral("cr&egrave;me")));
    // The text has to be selected afresh: each é grew from one character to eight, so the old
    // length no longer fits.
    select(f, text(f).trimmed());
    // The amp entity stays, since a bare ampersand would be read as markup.
    runOnce(f, "ActEntitiesToChars",
            QStringLiteral("<p title=\"café\">café &amp; <b>crème</b></p>\r\n"
                           "<script>s = 'é';</script>\r\n"));
}

TEST_F(HtmlCommands, EntitiesTheCodePageCannotHoldAreRefused)
{
    documents::TChildForm *f = page("<p>&alpha; &eacute;</p>");
    // Code page 1252 holds é but no Greek alpha, so just one of the two entities could be stored
    // as a character.
    f->TextEncoding = foundation::TEncoding::GetEncoding(1252);
    select(f, QStringLiteral("&alpha; &eacute;"));
    run("ActEntitiesToChars");
    // The refusal covers the whole selection: even the é that would fit stays an entity, so the
    // text is never half converted.
    EXPECT_EQ(text(f), QStringLiteral("<p>&alpha; &eacute;</p>\r\n"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("&alpha;"))) << shown[0].toStdString();
    // Into entities, what the code page cannot hold gets a number.
    documents::TChildForm *g = page("<p>Жé</p>", "cyr.html");
    g->TextEncoding = foundation::TEncoding::GetEncoding(1252);
    select(g, QStringLiteral("Жé"));
    run("ActCharsToEntities");
    // Ж is U+0416, which is 4 × 256 + 22 = 1046. The é has an entity name and gets that.
    EXPECT_EQ(text(g), QStringLiteral("<p>&#1046;&eacute;</p>\r\n"));
}

TEST_F(HtmlCommands, CharacterMapInsertsAtTheCaret)
{
    documents::TChildForm *f = page("<p></p>");
    caretAt(f, "<p>");
    run("ActHTMLChar");
    TfmChar *map = TfmChar::Instance();
    ASSERT_TRUE(map->isVisible());
    // Asserted, because the steps below use a cell and the current item, which need a filled list.
    ASSERT_GT(map->ItemCount(), 200);
    map->SelectCell(1, 0);
    // Column 1 of the list holds the entity text, and that text is what the button inserts.
    EXPECT_EQ(map->lvCharMap->currentItem()->text(1), QStringLiteral("&copy;"));
    map->InsertButt->click();
    EXPECT_EQ(text(f), QStringLiteral("<p>&copy;</p>\r\n"));
    // Inserting closes the map. The object stays, and the next run must show the same one with its
    // cell still selected.
    EXPECT_FALSE(map->isVisible());
    run("ActHTMLChar");
    EXPECT_EQ(TfmChar::Instance(), map);
    EXPECT_EQ(map->lvCharMap->currentItem()->text(1), QStringLiteral("&copy;"));
    // The map is a single instance that outlives this test, so it is not left open for the next
    // one.
    map->hide();
}
