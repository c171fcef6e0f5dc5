#include "OptionsFixture.h"
#include "foundation/myunicode.h"
#include "foundation/mz_recovery.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "testing/FullDisk.h"
#include "testing/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <QThread>

#include <csignal>
#include <functional>
#include <limits>
#include <memory>
#include <sys/types.h>

using namespace foundation;
using testing_support::readFile;
using testing_support::writeFile;

namespace {

// A document window as the recovery store sees it.
class FakeForm : public TChildFormAccess {
public:
    FakeForm(QString name, QString caption, QString text, int encoding = 2)
        : name(std::move(name)), caption(std::move(caption)), text(std::move(text)),
          encoding(encoding)
    {
    }
    QString FileName() const override { return name; }
    QString Caption() const override { return caption; }
    int TextEncoding() const override { return encoding; }
    bool HasEditSource() const override { return hasSource; }
    bool Modified() const override { return modified; }
    QString EditorText() const override { return text; }
    bool RecoveryDirty() const override { return dirty; }
    void SetRecoveryDirty(bool v) override { dirty = v; }
    void SaveFileState(bool skipFolding) override { stateSaves.append(skipFolding); }
    // A big document (Big set) gives its text in slices of a few lines.
    qint64 TextLength() const override { return big ? kSlicedRecoveryChars + 1 : -1; }
    quint64 TextVersion() const override { return version; }
    QString TextSlice(int &Line, int &Char, int, QStringView Break) const override
    {
        QStringList lines = text.split(QStringLiteral("\r\n"));
        if (text.endsWith(QStringLiteral("\r\n")))
            lines.removeLast();
        ++slices;
        if (sinceInput && sinceInput->isValid())
            sliceAfterInputMs = std::min(sliceAfterInputMs, sinceInput->elapsed());
        const int end = std::min(Line + 7, int(lines.size()));
        QString out = lines.mid(Line, end - Line).join(Break);
        if (end < lines.size())
            out += Break;
        Line = end < lines.size() ? end : -1;
        Char = 0;
        return out;
    }

    // What typing does to the window.
    void edit(const QString &newText)
    {
        text = newText;
        modified = true;
        dirty = true;
        ++version;
    }
    // What saving does: the file gets the text, the copy must go.
    void save()
    {
        const QString body = text.endsWith("\r\n") ? text.chopped(2) : text;
        ASSERT_TRUE(SaveTextToFile(body, name, GetTextEncoding(encoding)));
        modified = false;
        dirty = true;
        RemoveRecoveryCopy(*this);
    }

    QString name, caption, text;
    int encoding;
    bool hasSource = true;
    bool modified = false;
    bool dirty = false;
    bool big = false;
    quint64 version = 0;
    mutable int slices = 0;
    // The shortest time since the user's input at which a slice was read.
    const QElapsedTimer *sinceInput = nullptr;
    mutable qint64 sliceAfterInputMs = std::numeric_limits<qint64>::max();
    QList<bool> stateSaves;
};

// The document windows of one "run": they write tabs.dat in their own list
// form and reopen it, taking each text from its recovery copy when one exists.
struct FakeWindows {
    std::vector<std::unique_ptr<FakeForm>> forms;
    QStringList failToOpen; // names that refuse to open

    FakeForm &add(const QString &name, const QString &caption, const QString &text,
                  int encoding = 2)
    {
        forms.push_back(std::make_unique<FakeForm>(name, caption, text, encoding));
        TabsChanged = true;
        return *forms.back();
    }
    void close(int index)
    {
        forms.erase(forms.begin() + index);
        TabsChanged = true;
    }
    FakeForm *find(const QString &name)
    {
        for (auto &f : forms)
            if (f->name == name)
                return f.get();
        return nullptr;
    }

    void install()
    {
        ChildFormServices().GetFormCount = [this] { return int(forms.size()); };
        ChildFormServices().GetChild = [this](int i) -> TChildFormAccess * {
            return forms.at(size_t(i)).get();
        };
        DocumentServices().SaveFileList = [this](const QString &file, bool recoveryForm,
                                                 QString *why) {
            EXPECT_TRUE(recoveryForm);
            QStringList lines;
            for (auto &f : forms)
                lines.append(f->name.startsWith('*') ? f->name + ';' + f->caption : f->name);
            return SaveTextToFile(lines.join('\n'), file, GetTextEncoding(2), why); // no BOM
        };
        DocumentServices().LoadFileList = [this](const QString &file, bool recoveryForm) {
            EXPECT_TRUE(recoveryForm);
            for (const QString &line : QString::fromUtf8(readFile(file)).split('\n')) {
                if (line.isEmpty() || failToOpen.contains(line.section(';', 0, 0)))
                    continue;
                const QString name = line.section(';', 0, 0);
                const QString caption = line.section(';', 1);
                const QString copy = GetRecoveryFileName(name, caption);
                const QString source = QFileInfo::exists(copy) ? copy : name;
                QString text;
                const TEncoding *encoding = nullptr;
                if (!LoadDocumentText(source, text, encoding))
                    continue;
                FakeForm &f = add(name, caption, text, GetMyEncoding(encoding, 1));
                f.modified = source == copy;
            }
        };
    }
};

class RecoveryTest : public OptionsFixture {
protected:
    void SetUp() override
    {
        OptionsFixture::SetUp();
        InitAppFolders();
        ResetChildFormServices();
        windows.install();
    }
    void TearDown() override
    {
        ResetChildFormServices();
        OptionsFixture::TearDown();
    }
    QString recovery() const { return AppFolders.RecoveryFolder; }
    // A file of the user's, with the text it has on disk.
    QString userFile(const QString &relative, const QString &text)
    {
        const QString path = dir.filePath("site/" + relative);
        writeFile(path, text.toUtf8());
        return path;
    }

    FakeWindows windows;
};

// Answers the recovery question and records what was asked.
struct ScriptedAnswer {
    explicit ScriptedAnswer(PromptAnswer answer)
        : handlers([this](const QString &t, MessageKind, const QString &) { messages.append(t); },
                   [this, answer](const QString &t, MessageKind, PromptButtons b, PromptAnswer,
                                  const QString &) {
                       questions.append(t);
                       EXPECT_EQ(b, PromptButtons::YesNo);
                       return answer;
                   })
    {
    }
    QStringList questions, messages;
    ScopedPromptHandlers handlers;
};

// Runs the event loop while a big document's copy is written a slice at a time (the
// slices come on a timer, a millisecond apart), until Done or a while has passed.
void runSlices(const std::function<bool()> &Done, int Ms = 1500)
{
    testing_support::waitUntil(Done, Ms);
}

const QString kCssText = QStringLiteral("a {\r\n  content: \"caf\u00e9 \u2713\";\r\n}\r\n");
const QString kUntitledText = QStringLiteral("<p>\u00fcber</p>\r\n\r\n<!-- \U0001F600 -->\r\n");

// ---------------------------------------------------------------------------

TEST_F(RecoveryTest, CopyPathsMirrorTheDocumentAndStayInsideTheFolder)
{
    const QString r = recovery();
    struct Case {
        QString file, caption, expected;
    } cases[] = {
        {"/home/ann/web/a.css", "a.css", r + "home/ann/web/a.css"},
        {"C:\\web\\a.css", "a.css", r + "C/web/a.css"},
        {"*.css", "Untitled1", r + "@Untitled1"},
        {"tabs.dat", "", r + "tabs.dat"},
        {"FTP::Site\\/www/css|style.css", "style.css", r + "ftp.Site/www/css/style.css"},
        // Hostile names never reach outside the folder.
        {"*.html", "../../escape", r + "@.._.._escape"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetRecoveryFileName(c.file, c.caption), c.expected) << c.file.toStdString();
    EXPECT_EQ(GetRecoveryFileName("/web/../../etc/passwd", "x"), QString());
    EXPECT_EQ(GetRecoveryFileName("FTP::Site\\/www|../../x", "x"), QString());
    EXPECT_TRUE(FolderExists(r));
}

TEST_F(RecoveryTest, OffTouchesNothing)
{
    Options.Files.CrashRecovery = false;
    writeFile(recovery() + "tabs.dat", "x");
    windows.add(userFile("a.css", "old"), "a.css", kCssText).edit(kCssText);
    ScriptedAnswer answer(PromptAnswer::Yes);

    SaveRecoveryState();
    EXPECT_FALSE(RestoreRecoveryState());

    EXPECT_TRUE(answer.questions.isEmpty());
    EXPECT_EQ(QDir(recovery()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"tabs.dat"});
    EXPECT_TRUE(windows.forms[0]->dirty);
}

TEST_F(RecoveryTest, StepWritesCopiesInTheDocumentsEncodingAndLineBreaks)
{
    Options.Files.TextFormat = 1; // LF
    FakeForm &css = windows.add(userFile("a.css", "old"), "a.css", "");
    css.edit(kCssText);
    FakeForm &untitled = windows.add("*.html", "Untitled1", "", 3);
    untitled.edit(kUntitledText);
    FakeForm &clean = windows.add(userFile("b.css", "b"), "b.css", "b\r\n");
    clean.dirty = true; // changed and undone

    SaveRecoveryState();

    QString expectedCss = kCssText.chopped(2);
    expectedCss.replace("\r\n", "\n");
    EXPECT_EQ(readFile(GetRecoveryFileName(css.name, css.caption)), expectedCss.toUtf8());
    const QByteArray utf16 = readFile(recovery() + "@Untitled1");
    EXPECT_TRUE(utf16.startsWith("\xFF\xFE")) << "UTF-16 with its byte-order mark";
    EXPECT_FALSE(QFileInfo::exists(GetRecoveryFileName(clean.name, clean.caption)));
    EXPECT_EQ(clean.stateSaves, QList<bool>{true}) << "state saved without folding";
    EXPECT_TRUE(css.stateSaves.isEmpty());
    for (auto &f : windows.forms)
        EXPECT_FALSE(f->dirty);
    EXPECT_EQ(readFile(recovery() + "tabs.dat"),
              QString(css.name + "\n*.html;Untitled1\n" + clean.name).toUtf8());
    EXPECT_FALSE(TabsChanged);
}

// A big document's copy is written a few lines at a time between events, and stands only
// once complete with the text unchanged meanwhile; the end of the program writes it at once.
TEST_F(RecoveryTest, BigDocumentsAreCopiedInSlicesOfOneVersionOfTheText)
{
    Options.Files.TextFormat = 1; // LF
    FakeForm &big = windows.add(userFile("big.css", "old"), "big.css", "");
    big.big = true;
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("a%1 { content: \"caf\u00e9\" }\r\n").arg(i);
    big.edit(text);
    const QString copy = GetRecoveryFileName(big.name, big.caption);
    const auto lf = [](QString T) { return T.chopped(2).replace("\r\n", "\n").toUtf8(); };
    const auto settle = [&] { runSlices([&] { return !big.dirty; }); };

    SaveRecoveryState();
    EXPECT_EQ(big.slices, 0) << "no text is read in the step itself";
    EXPECT_FALSE(QFileInfo::exists(copy));
    // The text changes before the copy was written: that copy is dropped unfinished.
    big.edit(text + "b {}\r\n");
    settle();
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(big.dirty) << "kept for the next step";

    SaveRecoveryState();
    settle();
    EXPECT_FALSE(big.dirty);
    EXPECT_GT(big.slices, 20);
    EXPECT_EQ(readFile(copy), lf(text + "b {}\r\n"));

    big.edit(text);
    SaveRecoveryState(true);
    EXPECT_FALSE(big.dirty);
    EXPECT_EQ(readFile(copy), lf(text));

    // While the user types (or moves, or scrolls) no slice runs: each would hold a key
    // back. The copy goes on once the input pauses. (Timed by the test's own clock, stamped
    // with each input: a busy machine may stretch a wait past the pause.)
    big.edit(text + "c {}\r\n");
    SaveRecoveryState();
    QElapsedTimer typing, sinceInput;
    big.sinceInput = &sinceInput;
    typing.start();
    while (typing.elapsed() < 3 * kRecoveryInputPauseMs) {
        NoteUserInput();
        sinceInput.start();
        QTest::qWait(kRecoveryInputPauseMs / 5);
    }
    settle();
    big.sinceInput = nullptr;
    EXPECT_GE(big.sliceAfterInputMs, kRecoveryInputPauseMs - 1)
        << "a slice ran while the user typed";
    EXPECT_FALSE(big.dirty);
    EXPECT_EQ(readFile(copy), lf(text + "c {}\r\n"));
}

TEST_F(RecoveryTest, FailedCopyIsRetriedAtTheNextStep)
{
    Options.Files.TextFormat = 0; // the copies keep the CR LF of the text
    FakeForm &css = windows.add(userFile("a.css", "old"), "a.css", "");
    css.edit(kCssText);
    FakeForm &other = windows.add(userFile("b.css", "old"), "b.css", "");
    other.edit("b {}\r\n");
    // A folder where the copy should go makes the write fail.
    const QString copy = GetRecoveryFileName(css.name, css.caption);
    QDir().mkpath(copy);
    ScriptedAnswer answer(PromptAnswer::Yes);

    SaveRecoveryState();
    EXPECT_TRUE(css.dirty) << "kept for the next step";
    EXPECT_FALSE(other.dirty) << "one failure does not stop the others";
    // The user learns that the changes are not protected, once, not at every step.
    ASSERT_EQ(answer.messages.size(), 1);
    EXPECT_TRUE(answer.messages[0].contains("crash recovery")) << answer.messages[0].toStdString();
    EXPECT_TRUE(answer.messages[0].contains("a.css"));
    SaveRecoveryState();
    EXPECT_EQ(answer.messages.size(), 1);

    QDir(copy).removeRecursively();
    SaveRecoveryState();
    EXPECT_FALSE(css.dirty);
    EXPECT_EQ(readFile(copy), kCssText.chopped(2).toUtf8());

    // After copies could be written again, a new failure is told again.
    css.edit("a { color: red }\r\n");
    QFile::remove(copy);
    QDir().mkpath(copy);
    SaveRecoveryState();
    EXPECT_EQ(answer.messages.size(), 2);
    QDir(copy).removeRecursively();
    SaveRecoveryState();
}

// On a full disk every copy fails the same way, whether written at once or a slice at a
// time between events: the user is told once, nothing half-written stays behind, and the
// copy is made at the first step after room was freed.
TEST_F(RecoveryTest, CopiesThatDoNotFitOnTheDiskAreReportedWhateverTheirSize)
{
    constexpr qint64 room = 64 * 1024;
    Options.Files.TextFormat = 0;
    QString text;
    while (text.size() < room * 4)
        text += "a { content: \"" + QString(1000, 'x') + "\" }\r\n";
    for (const bool big : {false, true}) {
        SCOPED_TRACE(big ? "copied in slices" : "copied at once");
        QString whyNot;
        auto disk = testing_support::FullDisk::make(room, &whyNot);
        ASSERT_TRUE(disk) << whyNot.toStdString();
        ASSERT_TRUE(disk->mounted()) << "needs a small file system of its own: run as root (as "
                                        "CI does) so that the test can mount a tmpfs";
        AppFolders.TempFolder = disk->folder() + "/cache/";
        AppFolders.RecoveryFolder = AppFolders.TempFolder + "MZRecovery/";
        windows.forms.clear();
        FakeForm &doc = windows.add(userFile("sheet.css", "old"), "sheet.css", "");
        doc.big = big;
        doc.edit(text);
        TabsChanged = false; // the list of tabs is not what this is about
        const QString copy = GetRecoveryFileName(doc.name, doc.caption);
        ASSERT_FALSE(copy.isEmpty());
        ASSERT_TRUE(disk->fill());
        ScriptedAnswer answer(PromptAnswer::Yes);
        const auto step = [&] {
            SaveRecoveryState();
            const qsizetype told = answer.messages.size();
            runSlices([&] { return !doc.dirty || answer.messages.size() > told; });
        };

        step();
        ASSERT_EQ(answer.messages.size(), 1);
        for (const char *part :
             {"could not be kept for crash recovery", "sheet.css", "No space left on device"})
            EXPECT_TRUE(answer.messages[0].contains(part)) << answer.messages[0].toStdString();
        EXPECT_TRUE(doc.dirty) << "tried again at the next step";
        EXPECT_TRUE(testing_support::filesIn(recovery()).isEmpty())
            << testing_support::filesIn(recovery()).join(' ').toStdString();
        step();
        EXPECT_EQ(answer.messages.size(), 1) << "told once, not at every step";

        ASSERT_TRUE(disk->release());
        step();
        EXPECT_FALSE(doc.dirty);
        EXPECT_EQ(readFile(copy), text.chopped(2).toUtf8());
        EXPECT_EQ(answer.messages.size(), 1);
        doc.save(); // its copy goes before the disk does
    }
}

// Two recovery files protect an edit: the document's copy and the list of open documents,
// without which nothing is offered back. Whichever fails first, the user learns of every
// unsaved document left unprotected, once while the failure lasts.
TEST_F(RecoveryTest, EveryUnprotectedDocumentIsToldWhicheverRecoveryFileFailedFirst)
{
    const QString tabs = GetRecoveryFileName("tabs.dat", QString());
    // A folder where a recovery file should go makes its write fail.
    const auto block = [](const QString &Path) {
        QFile::remove(Path);
        ASSERT_TRUE(QDir().mkpath(Path));
    };
    const auto unblock = [](const QString &Path) { QDir(Path).removeRecursively(); };
    const auto told = [](const QStringList &Messages, const QString &Part) {
        return std::count_if(Messages.begin(), Messages.end(),
                             [&](const QString &M) { return M.contains(Part); });
    };
    for (const bool listFirst : {true, false}) {
        SCOPED_TRACE(listFirst ? "the list failed first" : "a copy failed first");
        ResetChildFormServices();
        windows.forms.clear();
        windows.install();
        unblock(recovery());
        ScriptedAnswer answer(PromptAnswer::Yes);
        FakeForm &a = windows.add(userFile("a.css", "old"), "a.css", "");
        a.edit("a { }\r\n");
        const QString copyA = GetRecoveryFileName(a.name, a.caption);
        block(listFirst ? tabs : copyA);
        SaveRecoveryState();
        ASSERT_EQ(answer.messages.size(), 1);
        EXPECT_TRUE(answer.messages[0].contains("could not be kept for crash recovery"));
        EXPECT_EQ(told(answer.messages, "a.css"), 1) << answer.messages[0].toStdString();
        EXPECT_EQ(told(answer.messages, "list of open documents"), listFirst ? 1 : 0);

        // Another document is edited, and the other recovery file fails for it.
        FakeForm &b = windows.add(userFile("b.css", "old"), "b.css", "");
        b.edit("b { }\r\n");
        const QString copyB = GetRecoveryFileName(b.name, b.caption);
        block(listFirst ? copyB : tabs);
        SaveRecoveryState();
        ASSERT_EQ(answer.messages.size(), 2) << answer.messages.join("\n---\n").toStdString();
        EXPECT_TRUE(answer.messages[1].contains("b.css")) << answer.messages[1].toStdString();
        EXPECT_FALSE(answer.messages[1].contains("a.css")) << "told already";
        SaveRecoveryState();
        EXPECT_EQ(answer.messages.size(), 2) << "not told again while it lasts";

        // Room again: everything is written, the list with both documents.
        unblock(tabs);
        unblock(listFirst ? copyB : copyA);
        SaveRecoveryState();
        EXPECT_FALSE(a.dirty || b.dirty);
        EXPECT_EQ(readFile(tabs), QString(a.name + "\n" + b.name).toUtf8());
        EXPECT_TRUE(QFileInfo(copyA).isFile() && QFileInfo(copyB).isFile());
        EXPECT_EQ(answer.messages.size(), 2);

        // A failure after that is told again.
        b.edit("b { color: red }\r\n");
        block(copyB);
        SaveRecoveryState();
        EXPECT_EQ(answer.messages.size(), 3);
        unblock(copyB);
        SaveRecoveryState();
        windows.forms.clear();
        SaveRecoveryState();
    }
}

TEST_F(RecoveryTest, ClosingTheLastDocumentLeavesNothingToOffer)
{
    windows.add("*.css", "Untitled1", "").edit("x\r\n");
    SaveRecoveryState();
    writeFile(recovery() + "layout.dat", "layout");
    ASSERT_TRUE(QFileInfo::exists(recovery() + "tabs.dat"));

    windows.close(0);
    SaveRecoveryState();

    EXPECT_FALSE(QFileInfo::exists(recovery() + "tabs.dat"));
    EXPECT_FALSE(QFileInfo::exists(recovery() + "layout.dat"));
    EXPECT_FALSE(QFileInfo::exists(recovery() + "@Untitled1")) << "closed without saving";
    ScriptedAnswer answer(PromptAnswer::Yes);
    EXPECT_FALSE(RestoreRecoveryState());
    EXPECT_TRUE(answer.questions.isEmpty());
}

TEST_F(RecoveryTest, SavedOrClosedDocumentsNeverComeBackOlderThanTheirFile)
{
    FakeForm &saved = windows.add(userFile("saved.css", "v0"), "saved.css", "");
    FakeForm &closed = windows.add(userFile("closed.css", "c0"), "closed.css", "");
    FakeForm &kept = windows.add(userFile("kept.css", "k0"), "kept.css", "");
    saved.edit("v1\r\n");
    closed.edit("c1\r\n");
    kept.edit("k1\r\n");
    SaveRecoveryState();

    // Saved right after the step: a crash now must not restore "v1" over
    // a file that holds "v2".
    saved.edit("v2\r\n");
    saved.save();
    EXPECT_FALSE(QFileInfo::exists(GetRecoveryFileName(saved.name, saved.caption)));
    // Closed without saving: the window is gone before the next step runs.
    const QString closedCopy = GetRecoveryFileName(closed.name, closed.caption);
    windows.close(1);
    SaveRecoveryState();
    EXPECT_FALSE(QFileInfo::exists(closedCopy));

    // The crash; the next start.
    const QString savedName = saved.name, keptName = kept.name;
    windows.forms.clear();
    ScriptedAnswer answer(PromptAnswer::Yes);
    ASSERT_TRUE(RestoreRecoveryState());
    ASSERT_EQ(windows.forms.size(), 2u);
    EXPECT_EQ(windows.find(savedName)->text, "v2\r\n");
    EXPECT_FALSE(windows.find(savedName)->modified);
    EXPECT_EQ(windows.find(keptName)->text, "k1\r\n");
    EXPECT_TRUE(answer.messages.isEmpty()) << answer.messages.join('\n').toStdString();
}

TEST_F(RecoveryTest, AnsweringNoDeletesTheFolder)
{
    windows.add("*.css", "Untitled1", "").edit("x\r\n");
    SaveRecoveryState();
    windows.forms.clear();
    bool splashHidden = false, layoutLoaded = false;
    ChildFormServices().HideSplashScreen = [&] { splashHidden = true; };
    ChildFormServices().LoadRecoveryLayoutDelayed = [&](const QString &) { layoutLoaded = true; };

    ScriptedAnswer answer(PromptAnswer::No);
    EXPECT_FALSE(RestoreRecoveryState());

    EXPECT_EQ(answer.questions, QStringList{strLoadRecovery});
    EXPECT_TRUE(splashHidden);
    EXPECT_FALSE(layoutLoaded);
    EXPECT_TRUE(windows.forms.empty());
    EXPECT_FALSE(FolderExists(recovery()));
    EXPECT_FALSE(RestoreRecoveryState()) << "not offered again";
    EXPECT_EQ(answer.questions.size(), 1);
}

TEST_F(RecoveryTest, CopiesOfDocumentsThatFailToReopenAreKept)
{
    FakeForm &gone = windows.add(userFile("gone.css", "old"), "gone.css", "");
    gone.edit("recovered text\r\n");
    windows.add("*.css", "Untitled1", "").edit("fine\r\n");
    SaveRecoveryState();
    writeFile(recovery() + "layout.dat", "layout");
    const QString goneName = gone.name;
    windows.forms.clear();
    windows.failToOpen = {goneName};
    QByteArray layout;
    ChildFormServices().LoadRecoveryLayoutDelayed = [&](const QString &f) { layout = readFile(f); };

    ScriptedAnswer answer(PromptAnswer::Yes);
    ASSERT_TRUE(RestoreRecoveryState());

    EXPECT_EQ(layout, "layout");
    ASSERT_EQ(windows.forms.size(), 1u);
    EXPECT_FALSE(FolderExists(recovery()));
    ASSERT_EQ(answer.messages.size(), 1);
    QStringList kept;
    QDirIterator it(KeptRecoveryFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        kept.append(it.next());
    ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
    EXPECT_TRUE(kept[0].endsWith(GetMirroredFolder(goneName) + "gone.css"));
    EXPECT_EQ(readFile(kept[0]), "recovered text");
    EXPECT_TRUE(answer.messages[0].contains(QDir::toNativeSeparators(KeptRecoveryFolder())))
        << answer.messages[0].toStdString();
}

TEST(RecoveryShutdownFilter, OnlyRealExternalExceptionsCloseTheProgram)
{
    struct Case {
        const char *cls, *message;
        bool close;
    } cases[] = {
        {"EExternalException", "External exception C0000005", true},
        {"EExternalException", "External exception 80000003", false},
        {"EAccessViolation", "Access violation at address 0", false},
        {"Exception", "", false},
    };
    for (const Case &c : cases) {
        TCrashReport r;
        r.ExceptionClass = c.cls;
        r.Message = c.message;
        ShutdownReportFilter(r);
        EXPECT_TRUE(r.Handled) << c.message;
        EXPECT_EQ(r.CloseApplication, c.close) << c.message;
    }
}

// ---------------------------------------------------------------------------
// A real crash: a child process edits two documents through the recovery
// store and is killed; the next start offers both back.

const char *const kChildDirVar = "CORVANE_RECOVERY_CHILD_DIR";

TEST(RecoveryCrashChild, EditsUntilKilled)
{
    const QString base = qEnvironmentVariable(kChildDirVar);
    if (base.isEmpty())
        GTEST_SKIP() << "runs only as the child of the crash test";
    qputenv("XDG_DATA_HOME", QFile::encodeName(base + "/data"));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(base + "/cache"));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(base + "/config"));
    ResetOptions();
    Options.Files.TextFormat = 0; // the copies keep the CR LF of the text
    InitAppFolders();
    ResetChildFormServices();
    FakeWindows windows;
    windows.install();

    FakeForm &css = windows.add(base + "/site/a.css", "a.css", "old\r\n");
    FakeForm &untitled = windows.add("*.html", "Untitled1", "", 3);
    // Several rounds of typing and recovery steps, as the timer would run them.
    QString cssText, untitledText;
    for (int round = 1; round <= 3; ++round) {
        cssText = kCssText.repeated(round);
        untitledText = kUntitledText.repeated(round);
        css.edit(cssText);
        untitled.edit(untitledText);
        SaveRecoveryState();
    }
    // A change after the last step is lost with the crash, as the user expects.
    css.edit("not yet saved\r\n");
    std::fputs("READY\n", stdout);
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

TEST_F(RecoveryTest, KilledProcessIsOfferedBackAtTheNextStart)
{
    Options.Files.TextFormat = 0; // the copies keep the CR LF of the text
    const QString cssFile = userFile("a.css", "old");
    QProcess child;
    const QByteArray out = testing_support::startChildTest(
        child, "RecoveryCrashChild.EditsUntilKilled", kChildDirVar, dir.path());
    ASSERT_TRUE(out.contains("READY\n")) << out.constData();
    ASSERT_EQ(::kill(pid_t(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // The next start.
    ResetOptions();
    InitAppFolders();
    ScriptedAnswer answer(PromptAnswer::Yes);
    ASSERT_TRUE(RestoreRecoveryState());

    EXPECT_EQ(answer.questions, QStringList{strLoadRecovery});
    ASSERT_EQ(windows.forms.size(), 2u);
    FakeForm *css = windows.find(cssFile);
    FakeForm *untitled = windows.find("*.html");
    ASSERT_TRUE(css && untitled);
    EXPECT_EQ(css->text, kCssText.repeated(3));
    EXPECT_EQ(untitled->caption, "Untitled1");
    EXPECT_EQ(untitled->text, kUntitledText.repeated(3));
    EXPECT_EQ(untitled->encoding, 3);
    EXPECT_TRUE(css->modified && untitled->modified);
    EXPECT_EQ(readFile(cssFile), "old") << "the user's file is left alone";
    EXPECT_FALSE(FolderExists(recovery()));
}

} // namespace
