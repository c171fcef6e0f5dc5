/*
 * Checks the way from a configured browser command to a running program. The command line is split
 * into words, the field codes in those words are replaced by the files to show, and
 * ExecFilePreview does this for the active document, asking about unsaved text before anything
 * starts. The preview tests use a small script as the browser, which writes down the arguments it
 * received, or replace the starter and the launch callback to see whether they are called.
 */
#include "DocumentsFixture.h"

#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "shell/browsers/browsers.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace {

TEST(BrowserCommand, SplitsLikeAnEntryExecLine)
{
    // Quoted and plain pieces that touch form one word, so pre"mid dle"post gives "premid
    // dlepost", and a pair of empty quotes is still a word. Within double quotes a backslash keeps
    // the next quote, dollar or backslash as text. A quote that is never closed gives no words at
    // all, not the part read so far.
    struct Case {
        QString Line;
        QStringList Words;
    } cases[] = {
        {"firefox %u", {"firefox", "%u"}},
        {"  /opt/my browser/run  ", {"/opt/my", "browser/run"}},
        {"\"/opt/my browser/run\" --x", {"/opt/my browser/run", "--x"}},
        {"run \"a \\\"q\\\" \\$HOME \\\\ b\"", {"run", "a \"q\" $HOME \\ b"}},
        {"run 'single quoted $x'", {"run", "single quoted $x"}},
        {"run pre\"mid dle\"post", {"run", "premid dlepost"}},
        {"run \"\"", {"run", ""}},
        {"run \"unterminated", {}},
        {"", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SplitCommandLine(c.Line), c.Words) << c.Line.toStdString();
}

TEST(BrowserCommand, FieldCodesBecomeArgumentsOfTheirOwn)
{
    // The blank in the first name shows that targets are put in after the splitting: it must stay
    // one argument.
    const QStringList two = {"/tmp/a b.html", "/tmp/c.html"};
    // %u and %f take the first target only, %U and %F each target as an argument of its own. A
    // command that is just %u gives an empty list, since the target would otherwise stand in the
    // program's place.
    struct Case {
        QString Command;
        QStringList Targets;
        QStringList Args;
    } cases[] = {
        {"firefox %u", two, {"firefox", "/tmp/a b.html"}},
        {"firefox %U", two, {"firefox", "/tmp/a b.html", "/tmp/c.html"}},
        {"viewer %F --end", two, {"viewer", "/tmp/a b.html", "/tmp/c.html", "--end"}},
        {"viewer %f", two, {"viewer", "/tmp/a b.html"}},
        // No code: the targets go last.
        {"chromium --incognito", two, {"chromium", "--incognito", "/tmp/a b.html", "/tmp/c.html"}},
        // Codes for icon, name and entry file are dropped, %% is kept.
        {"b %i %c %k --rate=50%% %u", {"x"}, {"b", "--rate=50%", "x"}},
        // Inside a word the first target takes the code's place.
        {"b --url=%u", two, {"b", "--url=/tmp/a b.html"}},
        // Without targets the codes vanish.
        {"firefox %U", {}, {"firefox"}},
        // A target never becomes the program, and shell syntax stays text.
        {"%u", {"/bin/sh"}, {}},
        {"b %u", {"$(touch x); rm -rf ~"}, {"b", "$(touch x); rm -rf ~"}},
        {"", two, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(BrowserArguments(c.Command, c.Targets), c.Args) << c.Command.toStdString();
}

// A real document previewed through a real program that writes its
// arguments, one per line, beside itself.
class ExternalPreview : public WithDocuments {
protected:
    void SetUp() override
    {
        WithDocuments::SetUp();
        script = dir.filePath("bin/fake browser");
        // The script writes to argv.tmp and renames it when done. A rename within a directory
        // happens in one step, so a test that waits for argv never reads a half-written list.
        writeFile("bin/fake browser",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; "
                  "done > \"$(dirname \"$0\")/argv.tmp\"\n"
                  "mv \"$(dirname \"$0\")/argv.tmp\" \"$(dirname \"$0\")/argv\"\n");
        // A newly written file is not executable, and the system would refuse to start it.
        QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
        // These options are global, so they are set for each test whatever an earlier one left
        // behind.
        foundation::Options.Settings.NoSavePrev = false;
        foundation::Options.Tools.UseMappings = false;
    }
    // The arguments the fake browser was started with; empty when it did not run.
    QStringList argvSeen(int WaitMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        QFile f(dir.filePath("bin/argv"));
        // The script runs in a process of its own and the preview does not wait for it, so its
        // file is looked for every 20 ms until the time is up.
        while (!f.exists() && t.elapsed() < WaitMs)
            QThread::msleep(20);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // The last line break would leave an empty entry at the end, which is dropped here. An
        // empty argument would vanish in the same way.
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    // The script's path has a blank in it, so without the quotes it would be split into two words.
    QString command() const { return "\"" + script + "\" --new-window %U"; }
    QString script;
};

TEST_F(ExternalPreview, StartsTheBrowserWithTheFileAsOneArgument)
{
    // Blanks, quotes and shell syntax in the name reach the browser untouched.
    documents::TChildForm *form = open("it's $(touch pwned) a;b.html", "<p>hi</p>");
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(ExecFilePreview(command()));
    EXPECT_EQ(argvSeen(), (QStringList{"--new-window", form->FName}));
    // Had a shell read the file name, the command inside it would have left this file in the
    // working directory.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("pwned")));
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));
    // The document is saved and unchanged, so nothing had to be asked.
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(ExternalPreview, UntitledDocumentAndCancelStartsNothing)
{
    documents::NewDocument("*.html", "<p>draft</p>", true);
    ASSERT_NE(ChildFormManager().ActiveChild(), nullptr);
    QStringList started;
    // Replaces the starter with one that only records. The old one is kept because the replacement
    // is global and refers to a local list.
    const TProgramStarter old = SetProgramStarter([&](const QString &P, const QStringList &A) {
        started << P << A;
        return true;
    });
    QStringList asked;
    foundation::ScopedPromptHandlers cancel({}, [&](const QString &Text, foundation::MessageKind,
                                                    foundation::PromptButtons,
                                                    foundation::PromptAnswer, const QString &) {
        asked << Text;
        return foundation::PromptAnswer::Cancel;
    });
    bool launched = false;
    EXPECT_FALSE(ExecFilePreview(command()));
    // An empty command hands the file to the callback instead of starting a program. Both ways
    // must stop at the same question, which is why two are expected below.
    EXPECT_FALSE(ExecFilePreview(QString(), [&](const QString &) { launched = true; }));
    // Put back before the ASSERT further down, which would leave the test early if it failed.
    SetProgramStarter(old);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(launched);
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[0].startsWith("You must save the document before previewing it."));
}

TEST_F(ExternalPreview, ModifiedDocumentIsSavedWhenTheUserAgrees)
{
    documents::TChildForm *form = open("page.html", "<p>old</p>\r\n");
    ASSERT_NE(form, nullptr);
    form->Editor->SelectAll();
    form->Editor->SetSelText("<p>new</p>");
    ASSERT_TRUE(form->IsModified());
    foundation::ScopedPromptHandlers yes({}, [&](const QString &Text, foundation::MessageKind,
                                                 foundation::PromptButtons,
                                                 foundation::PromptAnswer, const QString &) {
        questions << Text;
        return foundation::PromptAnswer::Yes;
    });
    QString launchedWith;
    // The callback gets the document's own file name, so the file on disk must hold the new text,
    // as the checks below confirm.
    ASSERT_TRUE(ExecFilePreview(QString(), [&](const QString &Name) { launchedWith = Name; }));
    EXPECT_EQ(launchedWith, form->FName);
    EXPECT_FALSE(form->IsModified());
    EXPECT_TRUE(testing_support::readFile(form->FName).contains("<p>new</p>"));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith("Document has changed."));
}

TEST_F(ExternalPreview, WithoutADocumentTheBrowserStartsBare)
{
    ASSERT_TRUE(ExecFilePreview(command()));
    // There is no target for %U, so it disappears and only the fixed option is left.
    EXPECT_EQ(argvSeen(), (QStringList{"--new-window"}));
    // Without a command and without a document there is nothing to open.
    EXPECT_FALSE(ExecFilePreview(QString()));
}

} // namespace
