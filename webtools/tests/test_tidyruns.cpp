// HTML Tidy runs: the configuration a task makes, the tasks' store, how
// Tidy's output becomes the Output panel's rows, and real runs of Debian's
// tidy on pages that are clean, have warnings, or have errors.

#include "webtools/tidy/tidyruns.h"

#include "webtools/codetools/externalexec.h"

#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"
#include "foundation/prompts.h"
#include "search/output/pnOutput.h"
#include "testing/TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

using namespace webtools;

namespace {

// Each test gets its own settings folder with a tidy.dat of three tasks, and message boxes are
// collected as text. The tests here need no installed Tidy: they check the configuration text, the
// task store and the parsing of canned output. RealTidy below builds on the same tasks for the
// tests that start the program.
class TidyRuns : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        saved = foundation::AppFolders.SettingsFolder;
        foundation::AppFolders.SettingsFolder = settings.path();
        // Clean has an empty option that must be dropped, Report brings its own input encoding and
        // no write-back, and Forced adds forced output. Clean and Forced are both marked as
        // default on purpose.
        testing_support::writeFile(settings.filePath("tidy.dat"),
                                   "[Clean]\r\ndefault=1\r\nwrite-back=yes\r\nindent=auto\r\n"
                                   "wrap=\r\n[Report]\r\ndefault=0\r\nwrite-back=no\r\n"
                                   "input-encoding=latin1\r\n[Forced]\r\ndefault=1\r\n"
                                   "write-back=yes\r\nforce-output=yes\r\n");
    }
    void TearDown() override
    {
        foundation::AppFolders.SettingsFolder = saved;
        foundation::Options.Settings.TidyErrorsOnly = false;
        // TidyProgram returns a reference to the program's name, so a test can point it elsewhere;
        // the usual name has to be put back for the next test.
        TidyProgram() = QStringLiteral("tidy");
    }
    QTemporaryDir settings;
    QString saved;
    QStringList messages;
    foundation::ScopedPromptHandlers prompts{[this](const QString &Text, foundation::MessageKind,
                                                    const QString &) { messages << Text; }};
};

// Runs of Debian's tidy, reported in an Output panel of their own.
class RealTidy : public TidyRuns {
protected:
    void SetUp() override
    {
        // The base goes first, since it sets up the folder and the tasks that each run reads.
        TidyRuns::SetUp();
        ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("tidy")).isEmpty())
            << "HTML Tidy is missing: run tools/setup.sh";
        // A fresh panel for each test, made before any run because the runs find it without being
        // handed it.
        panel.reset(search::CreateOutputPanel(nullptr));
    }
    std::unique_ptr<search::TpnOutput> panel;
    editor::TEasyEdit ed;
};

// Takes the first column only, top to bottom, which is the text of each message.
QStringList rows(const search::TpnOutput &Panel)
{
    QStringList out;
    for (int i = 0; i < Panel.lvOutput->topLevelItemCount(); ++i)
        out << Panel.lvOutput->topLevelItem(i)->text(0);
    return out;
}

} // namespace

TEST_F(TidyRuns, TheConfigurationComesFromTheTask)
{
    // The configuration text is compared whole, order and line ends included. It says "write-back:
    // yes" even for Report, whose own "no" comes back only through the flag, and a missing task
    // gives the same first line with both flags false.
    const struct {
        const char *Name, *Task;
        bool Utf8;
        const char *Config;
        bool WriteBack, Force;
    } cases[] = {
        {"utf-8 gains both encodings; empty options and default go", "Clean", true,
         "write-back: yes\r\nindent: auto\r\ninput-encoding: utf8\r\noutput-encoding: utf8\r\n",
         true, false},
        {"a task's own input encoding stays", "Report", true,
         "write-back: yes\r\ninput-encoding: latin1\r\noutput-encoding: utf8\r\n", false, false},
        {"a code page names its own encoding", "Clean", false,
         "write-back: yes\r\nindent: auto\r\ninput-encoding: win1252\r\n"
         "output-encoding: win1252\r\n",
         true, false},
        {"forced output", "Forced", false,
         "write-back: yes\r\nforce-output: yes\r\ninput-encoding: win1252\r\n"
         "output-encoding: win1252\r\n",
         true, true},
        {"no such task", "Missing", true,
         "write-back: yes\r\ninput-encoding: utf8\r\noutput-encoding: utf8\r\n", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both start as true, so a case that expects false shows that the function sets the flag
        // and does not just leave it alone.
        bool writeBack = true, force = true;
        // The encoding passed in fills only the gaps. Report with utf8 keeps its latin1 for input
        // and gains utf8 for output; Clean has neither and gains both.
        EXPECT_EQ(TidyConfigText(QLatin1String(c.Task), writeBack, force,
                                 c.Utf8 ? QStringLiteral("utf8") : QStringLiteral("win1252")),
                  QLatin1String(c.Config));
        EXPECT_EQ(writeBack, c.WriteBack);
        EXPECT_EQ(force, c.Force);
    }
}

TEST_F(TidyRuns, TheLastDefaultSectionIsTheDefaultTask)
{
    // Clean and Forced both say default=1, and the later section wins.
    EXPECT_EQ(GetDefaultTidyTask(), QStringLiteral("Forced"));
    QStringList names;
    ReadTidyTaskNames(names);
    EXPECT_EQ(names, (QStringList{"Clean", "Report", "Forced"}));
    EXPECT_TRUE(TidyTaskExists(QStringLiteral("Report")));
    // Task names are case-sensitive, so "report" is another task, and not one that exists.
    EXPECT_FALSE(TidyTaskExists(QStringLiteral("report")));
    SetDefaultTidyTask(QStringLiteral("Report"));
    // Forced stands after Report in the file, so had its old mark been left in place it would
    // still win as the last one. Setting a default therefore has to clear the others.
    EXPECT_EQ(GetDefaultTidyTask(), QStringLiteral("Report"));
    QTreeWidget list;
    list.setColumnCount(2);
    FillTidyTaskList(&list);
    ASSERT_EQ(list.topLevelItemCount(), 3);
    // The rows follow the file here, Clean, Report, Forced, so row 1 is Report. The mark is the
    // word "Yes" in the second column, and an empty text means no mark.
    EXPECT_EQ(list.topLevelItem(1)->text(1), QStringLiteral("Yes"));
    EXPECT_EQ(list.topLevelItem(0)->text(1), QString());
}

TEST_F(TidyRuns, OutputSplitsIntoMessagesAndTheClosingText)
{
    // The path of the temporary copy that Tidy was given; users must see the page's name in its
    // place.
    const QString copy = QStringLiteral("/private/tidy.htm.tmp");
    const QString output =
        QStringLiteral("\n/private/tidy.htm.tmp: line 1 column 1 - Warning: missing <!DOCTYPE>\n"
                       "line 2 column 3 - Error: <foo> is not recognized!\n"
                       "Tidy found 1 warning and 1 error!\n\n"
                       "First paragraph of\nthe closing text.\n\n\n\nAbout HTML Tidy: x\n");
    const QStringList m = TidyOutputMessages(output, copy, QStringLiteral("page.html"));
    // Fatal, since the indexes below would otherwise run past the end of a short list.
    ASSERT_GE(m.size(), 4);
    // The leading blank line gives no message, and the path in front of the first one has become
    // the page's name.
    EXPECT_EQ(m[0], QStringLiteral("page.html: line 1 column 1 - Warning: missing <!DOCTYPE>"));
    // The image goes by the kind of message: 1 for a warning, 2 for an error, and 3 for the
    // closing sentence about errors.
    EXPECT_EQ(TidyMessageImage(m[0]), 1);
    EXPECT_EQ(TidyMessageImage(m[1]), 2);
    // The summary line is the border: up to it each line is a message of its own, after it the
    // text is taken by paragraphs.
    EXPECT_EQ(m[2], QStringLiteral("Tidy found 1 warning and 1 error!"));
    EXPECT_TRUE(m.join(u'|').contains(QStringLiteral("First paragraph of")));
    EXPECT_EQ(TidyMessageImage(QStringLiteral("This document has errors that must be fixed")), 3);

    // Without a summary line every line is a message.
    EXPECT_EQ(TidyOutputMessages(QStringLiteral("a\nb\n"), copy, QString()),
              (QStringList{"a", "b"}));
}

TEST_F(TidyRuns, OnlyErrorsWantedLeavesThePanelAloneForACleanPage)
{
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    // A row from before, so that clearing the panel would show as well as adding to it.
    panel->AddMessage(QStringLiteral("earlier"), 0);
    foundation::Options.Settings.TidyErrorsOnly = true;
    // The return value is still true: a clean page is a success even when nothing is listed.
    EXPECT_TRUE(ParseTidyOutput(QStringLiteral("No warnings or errors were found.\n"), QString(),
                                QString()));
    EXPECT_EQ(rows(*panel), QStringList{QStringLiteral("earlier")});
}

TEST_F(RealTidy, RealPagesCleanWarnAndFail)
{
    const QString clean = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<title>t</title>\n</head>\n<body>\n<p>hi</p>\n"
        "</body>\n</html>");
    // The accented letter is there to show that the text survives the trip to Tidy and back.
    const QString warnings = QStringLiteral(
        "<html><head><title>t</title></head>\n<body><p>caf\u00e9<table></body></html>");
    const QString errors =
        QStringLiteral("<!DOCTYPE html>\n<html><head><title>t</title></head><body>\n"
                       "<p>one</p>\n<foo>bad</foo></body></html>");
    const struct {
        const char *Name;
        QString Text;
        const char *Task;
        bool Changes;
        const char *Row; // a row that must be listed
        int Line, Column;
    } cases[] = {
        {"clean page, report only", clean, "Report", false, "No warnings or errors were found.", 0,
         0},
        {"warnings, written back", warnings, "Clean", true,
         "line 1 column 1 - Warning: missing <!DOCTYPE> declaration", 1, 1},
        {"errors keep the document", errors, "Clean", false, "line 4 column 1 - Error: <foo>", 4,
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        ed.SetText(c.Text);
        QString error;
        ASSERT_TRUE(RunTidyTaskOn(QLatin1String(c.Task), ed, QStringLiteral("page.html"),
                                  foundation::TEncoding::UTF8(), error))
            << error.toStdString();
        const QStringList listed = rows(*panel);
        // Compared by its start, so the rest of the wording is free to differ between versions of
        // Tidy.
        const auto row = std::find_if(listed.begin(), listed.end(), [&](const QString &r) {
            return r.startsWith(QLatin1String(c.Row));
        });
        ASSERT_NE(row, listed.end()) << listed.join(u'\n').toStdString();
        EXPECT_EQ(panel->ValidationSource, 0);
        if (c.Line > 0) {
            int line = 0, column = 0;
            ASSERT_TRUE(search::ParseTidyLocation(*row, line, column));
            EXPECT_EQ(line, c.Line);
            EXPECT_EQ(column, c.Column);
        }
        EXPECT_FALSE(listed.join(u'\n').contains(QStringLiteral("About HTML Tidy:")));
        if (c.Changes) {
            EXPECT_NE(EditorText(ed), c.Text);
            EXPECT_TRUE(EditorText(ed).contains(QStringLiteral("caf\u00e9")));
            // One undo has to bring the whole page back. The check after it then holds for all the
            // cases, changed or not.
            ed.Undo();
        }
        EXPECT_EQ(EditorText(ed), c.Text);
    }
    // Results belong in the panel and failures in the error string, so no message box may have
    // opened.
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
}

// What Tidy writes is what the document holds afterwards, byte for byte:
// script lines Tidy keeps with blanks at their ends keep them (typing would
// trim them; the replacement is no typing).
TEST_F(RealTidy, AWrittenBackPageIsTidysOwnTextByteForByte)
{
    // Blanks and tabs stand at the ends of lines inside the scripts and between the tags, so that
    // any trimming on the way into the editor would show.
    const QString page = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><title>t</title>\n<script>var a = 1;   </script>\n"
        "<script>\n  var b = 2;  \n</script>  \n</head><body><p>x</p>\n"
        "<script>\n\tgo();\t\n</script></body></html>\n");
    // Tidy itself, on the same page with the same task.
    QTemporaryDir work;
    // Needed for the call only; the test uses just the text it returns.
    bool writeBack = false, force = false;
    testing_support::writeFile(
        work.filePath("cfg"),
        TidyConfigText(QStringLiteral("Clean"), writeBack, force, QStringLiteral("utf8")).toUtf8());
    testing_support::writeFile(work.filePath("page.html"), page.toUtf8());
    QProcess tidy;
    // The configuration says "write-back: yes", so Tidy overwrites page.html in place and the
    // expected text is read from there. The exit code is not checked, as Tidy returns 1 for mere
    // warnings.
    tidy.start(QStringLiteral("tidy"),
               {QStringLiteral("-config"), work.filePath("cfg"), work.filePath("page.html")});
    ASSERT_TRUE(tidy.waitForFinished(30000));
    const QString expected =
        QString::fromUtf8(testing_support::readFile(work.filePath("page.html")));
    // If Tidy had left the page alone, equal texts below would prove nothing.
    ASSERT_NE(expected, page);
    // Makes sure that Tidy itself kept the three blanks before the line end, which is the case
    // this test is about.
    ASSERT_TRUE(expected.contains(QStringLiteral("var a = 1;   \n"))) << expected.toStdString();

    ed.SetText(page);
    // Taken from the editor and not from the page, so that the undo check compares two texts read
    // the same way.
    const QString before = EditorText(ed);
    QString error;
    ASSERT_TRUE(RunTidyTaskOn(QStringLiteral("Clean"), ed, QStringLiteral("page.html"),
                              foundation::TEncoding::UTF8(), error))
        << error.toStdString();
    EXPECT_EQ(EditorText(ed), expected);
    // The caret stays where the new text ends, as after any paste.
    EXPECT_EQ(ed.EditSource()->CurrentPosition().y(), ed.Lines()->Count() - 1);
    ed.Undo();
    EXPECT_EQ(EditorText(ed), before);
}

// A page kept in a code page goes through Tidy with its letters whole: Tidy
// reads UTF-8 unless told otherwise, and would turn them into U+FFFD.
TEST_F(RealTidy, APageInACodePageKeepsItsLetters)
{
    // The euro sign is not in iso-8859-1, which the page's own tag names, but it is in both code
    // pages below. The letters can only come through by the encoding handed in.
    const QString page =
        QStringLiteral("<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; "
                       "charset=iso-8859-1\"></head><body>Gr\u00fc\u00dfe \u20ac</body></html>");
    struct {
        const char *Name;
        int CodePage;
        QString Kept;
    } cases[] = {
        {"cp1252", 1252, QStringLiteral("Gr\u00fc\u00dfe \u20ac")},
        {"a code page Tidy has no name for", 1250, QStringLiteral("Gr\u00fc\u00dfe \u20ac")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        const foundation::TEncoding *encoding = foundation::TEncoding::GetEncoding(c.CodePage);
        // The pointer is tested first, so an encoding that could not be had fails here and is not
        // used.
        ASSERT_TRUE(encoding && encoding->IsSingleByte());
        ed.SetText(page);
        QString error;
        ASSERT_TRUE(RunTidyTaskOn(QStringLiteral("Clean"), ed, QStringLiteral("page.html"),
                                  encoding, error))
            << error.toStdString();
        // Without this check, the letters would also be found in a page that was never replaced.
        EXPECT_NE(EditorText(ed), page) << "the task rewrites the page";
        EXPECT_TRUE(EditorText(ed).contains(c.Kept)) << EditorText(ed).toStdString();
        EXPECT_FALSE(EditorText(ed).contains(QChar(0xFFFD)));
    }
}

TEST_F(RealTidy, NamesThatLookLikeShellOrOptionsStayPlainArguments)
{
    // The task's name starts like an option and holds a command substitution, a semicolon and
    // quotes, and an option's value holds a second command. The page's name below does the same,
    // so all three ways into the command line are covered.
    testing_support::writeFile(settings.filePath("tidy.dat"),
                               "[-q $(touch pwned); \"x\"]\r\nwrite-back=no\r\n"
                               "indent=auto; rm -rf ~\r\n");
    ed.SetText(QStringLiteral("<p>x</p>"));
    QString error;
    EXPECT_TRUE(RunTidyTaskOn(QStringLiteral("-q $(touch pwned); \"x\""), ed,
                              QStringLiteral("$(touch pwned).html"), nullptr, error))
        << error.toStdString();
    // The path is relative, so this looks in the test's own working directory, where a shell
    // started from here would have made the file.
    EXPECT_FALSE(QFile::exists(QStringLiteral("pwned")));
    // The task does not write back, so the text must be the very one that was set.
    EXPECT_EQ(EditorText(ed), QStringLiteral("<p>x</p>"));
}

TEST_F(TidyRuns, ATidyThatCannotStartSaysSoAndChangesNothing)
{
    // A full path, so no search for the program can find another Tidy that is installed.
    TidyProgram() = QStringLiteral("/nonexistent/tidy");
    editor::TEasyEdit ed;
    ed.SetText(QStringLiteral("<p>x"));
    QString error;
    // Clean is a task that writes back, so the unchanged text below shows that the failure came
    // before any replacement.
    EXPECT_FALSE(RunTidyTaskOn(QStringLiteral("Clean"), ed, QString(), nullptr, error));
    EXPECT_TRUE(error.contains(QStringLiteral("could not be started"))) << error.toStdString();
    EXPECT_EQ(EditorText(ed), QStringLiteral("<p>x"));
}

TEST_F(TidyRuns, TidyFivesClosingParagraphsAreListedWholeOrNotAtAll)
{
    // Has to exist before the output is parsed, since ParseTidyOutput is not told where to put its
    // rows.
    std::unique_ptr<search::TpnOutput> panel(search::CreateOutputPanel(nullptr));
    // Tidy 5 breaks the lines of its closing paragraphs inside sentences.
    const QString output = QStringLiteral(
        "line 1 column 1 - Warning: missing <!DOCTYPE> declaration\n"
        "Tidy found 1 warning and 0 errors!\n\n\n"
        "About HTML Tidy: https://github.com/htacg/tidy-html5\n"
        "Bug reports and comments: https://github.com/htacg/tidy-html5/issues\n"
        "Lobby your company to join the W3C: http://www.w3.org/Consortium\n\n"
        "Do you speak a language other than English, or a different variant of \n"
        "English? Consider helping us to localize HTML Tidy. For details please see \n"
        "https://github.com/htacg/tidy-html5/blob/master/README/LOCALIZE.md\n\n"
        "This document has errors that must be fixed before\n"
        "using HTML Tidy to generate a tidied up version.\n");
    // After the summary, blank lines separate three paragraphs, and each is judged as a whole. The
    // one starting "About HTML Tidy:" and the one starting "Do you speak" go with all their lines;
    // line by line, a remainder such as "English? Consider helping us" would stay behind. The last
    // one is kept, its two lines joined by a blank into one row.
    ASSERT_TRUE(ParseTidyOutput(output, QString(), QString()));
    EXPECT_EQ(rows(*panel),
              (QStringList{"line 1 column 1 - Warning: missing <!DOCTYPE> declaration",
                           "Tidy found 1 warning and 0 errors!",
                           "This document has errors that must be fixed before using HTML Tidy "
                           "to generate a tidied up version."}));
}
