// Saving documents, Save As, and files changed on disk by other programs.

#include "DocFixture.h"

#include <clocale>

#include "documents/save/filewatch.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "testing/FullDisk.h"

#include <QDate>
#include <QElapsedTimer>
#include <QLocale>
#include <QProcess>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <csignal>
#include <future>
#include <iostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>

using namespace documents;

namespace {

class SaveTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        // Save As answers from a script instead of a dialog.
        ShellHooks().SaveAsDialog = [this](const QString &, const QString &, const QString &,
                                           int &Encoding) {
            if (saveAsNames.isEmpty())
                return QString();
            if (saveAsEncoding >= 0)
                Encoding = saveAsEncoding;
            return saveAsNames.takeFirst();
        };
    }
    void TearDown() override
    {
        ResetFileWatcher();
        SetChangedOnDiskAgeReader({});
        DocFixture::TearDown();
    }
    TChildForm *open(const QString &Name, const QByteArray &Bytes)
    {
        const QString file = write(Name, Bytes);
        EXPECT_TRUE(OpenFile(file, false));
        return FindDocumentByFileName(file);
    }
    // Another program writes the file, with a time stamp of its own.
    static void otherProgramWrites(const QString &File, const QByteArray &Bytes,
                                   const char *Stamp = "2031-01-01 00:00:00")
    {
        QProcess p;
        p.start("sh", {"-c", "printf '%s' \"$1\" > \"$2\" && touch -m -d \"$3\" \"$2\"", "sh",
                       QString::fromUtf8(Bytes), File, QString::fromLatin1(Stamp)});
        ASSERT_TRUE(p.waitForFinished());
        ASSERT_EQ(p.exitCode(), 0);
    }
    static void otherProgramTouches(const QString &File)
    {
        ASSERT_EQ(QProcess::execute("touch", {"-m", "-d", "2032-02-02 00:00:00", File}), 0);
    }

    QStringList saveAsNames;
    int saveAsEncoding = -1;
};

} // namespace

TEST_F(SaveTest, ChangesOnDiskAreReloadedOrOfferedPerTheSetting)
{
    using A = foundation::PromptAnswer;
    const struct {
        const char *name;
        bool modified;
        int onChanged;
        std::optional<A> answer; // a question is expected
        const char *onDisk;      // what the other program leaves
        bool reloaded;
        bool ageCleared;
    } cases[] = {
        {"unmodified, do nothing", false, 2, {}, "b {}\n", true, false},
        {"unmodified, prompt", false, 0, {}, "b {}\n", true, false},
        {"unmodified, only letter case", false, 0, {}, "A {}\n", true, false},
        {"modified, prompt, no", true, 0, A::No, "b {}\n", false, true},
        {"modified, prompt, yes", true, 0, A::Yes, "b {}\n", true, false},
        {"modified, load", true, 1, {}, "b {}\n", true, false},
        {"modified, do nothing", true, 2, {}, "b {}\n", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        foundation::Options.Files.OnChanged = c.onChanged;
        TChildForm *f = open("a.css", "a {}\n");
        if (c.modified) {
            f->Editor->SetCurrentPosition(QPoint(0, 1));
            f->Editor->KeyPressChar('z');
        }
        const qint64 age = f->FAge;
        questions.clear();
        if (c.answer)
            answers = {*c.answer};
        otherProgramWrites(f->FName, c.onDisk);
        f->OnActivateTimer();
        EXPECT_EQ(questions.size(), c.answer ? 1 : 0);
        const QString firstLine = f->Editor->Lines()->GetStr(0);
        EXPECT_EQ(firstLine, c.reloaded ? QString::fromLatin1(c.onDisk).trimmed() : "a {}");
        if (c.reloaded) {
            EXPECT_FALSE(f->IsModified());
            EXPECT_EQ(f->FAge, FileAge(f->FName));
        }
        if (c.ageCleared) {
            EXPECT_EQ(f->FAge, 0);
        } else if (!c.reloaded) {
            EXPECT_EQ(f->FAge, age);
        }
        closeAll();
    }
}

TEST_F(SaveTest, ATouchWithoutAChangeOnlyUpdatesTheAge)
{
    TChildForm *f = open("a.css", "a {}\n");
    otherProgramTouches(f->FName);
    f->OnActivateTimer();
    EXPECT_EQ(f->FAge, FileAge(f->FName));
    EXPECT_FALSE(f->EditSource().UndoAvailable()) << "nothing was reloaded";
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(SaveTest, TheWatcherChecksTheActiveDocumentWhenAnotherProgramWrites)
{
    TChildForm *f = open("a.css", "a {}\n");
    otherProgramWrites(f->FName, "watched {}\n");
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return f->Editor->Lines()->GetStr(0) == "watched {}"; }, 5000));
    // A file replaced by a rename is watched again.
    const QString tmp = path("tmp.css");
    testing_support::writeFile(tmp, "renamed {}\n");
    QProcess::execute("touch", {"-m", "-d", "2033-03-03 00:00:00", tmp});
    ASSERT_EQ(QProcess::execute("mv", {tmp, f->FName}), 0);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return f->Editor->Lines()->GetStr(0) == "renamed {}"; }, 5000));
    otherProgramWrites(f->FName, "again {}\n", "2034-04-04 00:00:00");
    EXPECT_TRUE(QTest::qWaitFor([&] { return f->Editor->Lines()->GetStr(0) == "again {}"; }, 5000));
}

TEST_F(SaveTest, AFileThatStopsAnsweringDoesNotHangTheCheck)
{
    TChildForm *f = open("a.css", "a {}\n");
    // A share that stopped answering: the time stamp comes only when released.
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    auto reads = std::make_shared<std::atomic<int>>(0);
    SetChangedOnDiskAgeReader([released, reads](const QString &) {
        ++*reads;
        released.wait();
        return qint64(1);
    });
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(FileChangedOnDisk(f->FName, f->FAge, true));
    EXPECT_LT(waited.elapsed(), 5000);
    // Asked again while the first read still hangs: not waited for again.
    waited.restart();
    EXPECT_FALSE(FileChangedOnDisk(f->FName, f->FAge, true));
    EXPECT_LT(waited.elapsed(), 900);
    EXPECT_EQ(*reads, 1);

    // Once the share answers, changes are seen again. The hung read ends on
    // a thread of its own: wait for it without running the event loop, where
    // the window's own check (after its activation, or the file watcher's)
    // would reload the document and take the change away.
    SetChangedOnDiskAgeReader({});
    release->set_value();
    otherProgramWrites(f->FName, "b {}\n");
    bool seen = false;
    for (waited.restart(); !seen && waited.elapsed() < 3000;) {
        seen = FileChangedOnDisk(f->FName, f->FAge, true);
        if (!seen)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(seen);
}

TEST_F(SaveTest, ASaveOverAChangedFileAsksOrWaitsForTheSecondAttempt)
{
    // Load updated file: the first save refuses and says so, the second writes.
    foundation::Options.Files.OnChanged = 1;
    TChildForm *f = open("a.css", "a {}\n");
    type(f, "x");
    otherProgramWrites(f->FName, "other\n");
    EXPECT_FALSE(f->SaveFile(f->FName, 0, false));
    EXPECT_EQ(testing_support::readFile(f->FName), "other\n");
    EXPECT_FALSE(statusMessages.isEmpty());
    EXPECT_TRUE(f->IsModified());
    EXPECT_TRUE(f->SaveFile(f->FName, 0, false));
    EXPECT_EQ(testing_support::readFile(f->FName), "xa {}\n");
    closeAll();

    // Prompt: No keeps the other program's file, Yes overwrites it.
    foundation::Options.Files.OnChanged = 0;
    f = open("b.css", "b {}\n");
    type(f, "y");
    otherProgramWrites(f->FName, "other\n");
    answers = {foundation::PromptAnswer::No};
    EXPECT_FALSE(f->SaveFile(f->FName, 0, false));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].Text.startsWith("Another application has updated file\r\n"));
    EXPECT_EQ(testing_support::readFile(f->FName), "other\n");
    otherProgramWrites(f->FName, "other again\n", "2035-01-01 00:00:00");
    answers = {foundation::PromptAnswer::Yes};
    EXPECT_TRUE(f->SaveFile(f->FName, 0, false));
    EXPECT_EQ(testing_support::readFile(f->FName), "yb {}\n");
}

TEST_F(SaveTest, EncodingsAndByteOrderMarksSurviveASave)
{
    const struct {
        const char *name;
        QByteArray in;
        int index;
        QByteArray out;
        bool ansiUtf8 = false;
    } cases[] = {
        {"utf8bom.css",
         "\xEF\xBB\xBF"
         "a { content: \"\xC3\xA9\"; }\n",
         1,
         "\xEF\xBB\xBF"
         "xa { content: \"\xC3\xA9\"; }\n"},
        {"utf8.css", "a { content: \"\xC3\xA9\"; }\n", 2, "xa { content: \"\xC3\xA9\"; }\n"},
        {"utf16.css",
         QByteArray("\xFF\xFE"
                    "a\0{\0}\0\n\0",
                    10),
         3,
         QByteArray("\xFF\xFE"
                    "x\0a\0{\0}\0\n\0",
                    12)},
        {"ansi.css", "a { content: \"caf\xE9\"; }\n", 0, "xa { content: \"caf\xE9\"; }\n"},
        {"ansi-as-utf8.css", "a { content: \"caf\xE9\"; }\n", 2,
         "xa { content: \"caf\xC3\xA9\"; }\n", true},
        // A page whose meta tag names Windows-1250 is written back in it.
        {"page.html", "<meta charset=\"windows-1250\"><p>\x9A\xE8</p>\n", 0,
         "x<meta charset=\"windows-1250\"><p>\x9A\xE8</p>\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        foundation::Options.Files.AnsiUtf8 = c.ansiUtf8;
        foundation::SetAnsiUtf8OptionReader([] { return foundation::Options.Files.AnsiUtf8; });
        TChildForm *f = open(c.name, c.in);
        EXPECT_EQ(foundation::GetMyEncoding(f->TextEncoding, -1), c.index);
        type(f, "x");
        ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
        EXPECT_EQ(testing_support::readFile(f->FName), c.out);
        closeAll();
    }
    foundation::SetAnsiUtf8OptionReader({});
}

TEST_F(SaveTest, CharactersACodePageCannotHoldAreNeverDroppedSilently)
{
    using A = foundation::PromptAnswer;
    const struct {
        const char *name;
        const char *typed;
        std::optional<A> answer; // a question is expected
        bool saved;
        QByteArray out;
        int encodingAfter;
    } cases[] = {
        {"fits",
         "\xC3\xA9",
         {},
         true,
         "\xE9"
         "caf\xE9\n",
         0},
        {"utf-8 instead", "\xE2\x86\x92", A::Yes, true,
         "\xE2\x86\x92"
         "caf\xC3\xA9\n",
         2},
        {"code page anyway", "\xE2\x86\x92", A::No, true, "?caf\xE9\n", 0},
        {"cancel", "\xE2\x86\x92", A::Cancel, false, "caf\xE9\n", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A file in the code page: it holds one of its letters.
        TChildForm *f = open("ansi.css", "caf\xE9\n");
        ASSERT_EQ(foundation::GetMyEncoding(f->TextEncoding, -1), 0);
        type(f, QString::fromUtf8(c.typed));
        questions.clear();
        if (c.answer)
            answers = {*c.answer};
        EXPECT_EQ(f->SaveFile(f->FName, 0, false), c.saved);
        EXPECT_EQ(questions.size(), c.answer ? 1 : 0);
        EXPECT_EQ(testing_support::readFile(f->FName), c.out);
        EXPECT_EQ(f->IsModified(), !c.saved);
        EXPECT_EQ(foundation::GetMyEncoding(f->TextEncoding, -1), c.encodingAfter);
        closeAll();
    }
}

// A sheet of plain ASCII holds no sign of a code page: on a system whose
// charset is UTF-8 (a Linux desktop) a character typed into it is saved as
// UTF-8, as the pages that link it read it; where the charset is another, in
// the code page. A file already in a code page, or whose page names one,
// keeps it.
TEST_F(SaveTest, ACharacterTypedIntoAPlainAsciiFileIsSavedInTheSystemsCharset)
{
    const struct {
        const char *Locale;
        const char *Name;
        QByteArray In;
        int Index;
        QByteArray Out;
    } cases[] = {
        {"C.UTF-8", "ascii.css", "p { }\n", 2, "\xC2\xA9p { }\n"},
        {"C.UTF-8", "empty.css", "", 2, "\xC2\xA9"},
        {"C.UTF-8", "cp1252.css", "p { content: \"caf\xE9\"; }\n", 0,
         "\xA9p { content: \"caf\xE9\"; }\n"},
        {"C.UTF-8", "named.html", "<meta charset=\"windows-1252\"><p></p>\n", 0,
         "\xA9<meta charset=\"windows-1252\"><p></p>\n"},
        {"C", "ascii.css", "p { }\n", 0, "\xA9p { }\n"},
    };
    const std::string kept = setlocale(LC_CTYPE, nullptr);
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.Locale) + ", " + c.Name);
        ASSERT_TRUE(setlocale(LC_CTYPE, c.Locale)) << "no locale " << c.Locale;
        TChildForm *f = open(c.Name, c.In);
        EXPECT_EQ(foundation::GetMyEncoding(f->TextEncoding, -1), c.Index);
        type(f, QString::fromUtf8("\xC2\xA9"));
        ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
        EXPECT_EQ(testing_support::readFile(f->FName), c.Out);
        closeAll();
    }
    setlocale(LC_CTYPE, kept.c_str());
}

TEST_F(SaveTest, LineBreaksFollowTheTextFormatSetting)
{
    // Mixed breaks on disk; a last line without a break keeps having none.
    const struct {
        QByteArray in;
        QByteArray out[3];
    } cases[] = {
        {"a\r\nb\n", {"xa\r\nb\r\n", "xa\nb\n", "xa\rb\r"}},
        {"a\rb", {"xa\r\nb", "xa\nb", "xa\rb"}},
        {"a\n\n", {"xa\r\n\r\n", "xa\n\n", "xa\r\r"}},
    };
    for (const auto &c : cases)
        for (int style = 0; style < 3; ++style) {
            SCOPED_TRACE(c.in.toStdString() + " style " + std::to_string(style));
            foundation::Options.Files.TextFormat = style;
            TChildForm *f = open("a.css", c.in);
            type(f, "x");
            ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
            EXPECT_EQ(testing_support::readFile(f->FName), c.out[style]);
            // The length the status bar shows is the length written.
            EXPECT_EQ(f->SavedTextLength(), c.out[style].size());
            closeAll();
        }
}

// A big document goes to its file a piece at a time from its lines: never joined into one
// text, and the part of a UTF-8 file not read since it was opened not decoded on the way.
TEST_F(SaveTest, ABigDocumentIsSavedWithoutBeingHeldWhole)
{
    const qint64 chunk = editor::TEasyStrings::LazyChunkBytes;
    const qint64 budget = editor::TEasyStrings::LazyResidentBytes;
    editor::TEasyStrings::LazyChunkBytes = 4096;
    editor::TEasyStrings::LazyResidentBytes = 8192;
    QByteArray sheet;
    for (int i = 0; i < 4000; ++i)
        sheet += ".r" + QByteArray::number(i) + " { content: \"\xC3\xA9\"; }\n" +
                 QByteArray(i % 5 == 0, '\n');
    const struct {
        int Style;
        int Encoding; // -1: as read (UTF-8 without BOM)
        QByteArray Break;
        bool Edit;
    } cases[] = {{1, -1, "\n", false},
                 {1, -1, "\n", true},
                 {0, -1, "\r\n", true},
                 {1, foundation::enUtf8, "\n", true},
                 {1, foundation::enUcs2, "\n", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.Style) + " " + std::to_string(c.Encoding) + " " +
                     std::to_string(c.Edit));
        foundation::Options.Files.TextFormat = c.Style;
        TChildForm *f = open("big.css", sheet);
        if (c.Encoding >= 0)
            f->TextEncoding = foundation::GetTextEncoding(c.Encoding);
        editor::TEasyStrings &lines = *f->Editor->Lines();
        ASSERT_TRUE(lines.HasUndecodedText());
        if (c.Edit) {
            f->Editor->SetCurrentPosition(QPoint(0, 2000));
            f->Editor->KeyPressChar('x');
        }
        const bool undecoded = lines.HasUndecodedText();
        const qint64 reads = lines.WholeTextReads();
        ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
        EXPECT_EQ(lines.WholeTextReads(), reads);
        EXPECT_EQ(lines.HasUndecodedText(), undecoded);
        // What joining the lines and converting the whole would have written.
        const foundation::TEncoding *encoding = f->TextEncoding;
        EXPECT_EQ(testing_support::readFile(f->FName),
                  encoding->GetPreamble() + encoding->GetBytes(foundation::ApplyLineBreakStyle(
                                                f->TextWithBreaks(), c.Style)));
        EXPECT_EQ(testing_support::readFile(f->FName).count(c.Break), sheet.count('\n'));
        EXPECT_FALSE(f->IsModified());
        closeAll();
    }
    editor::TEasyStrings::LazyChunkBytes = chunk;
    editor::TEasyStrings::LazyResidentBytes = budget;
}

// Real framework sheets mix their breaks (CR LF in a copied licence header, a lone CR
// inside a rule, LF elsewhere) and may end without one. A big one saved is the file's own
// bytes but for the breaks, all in the setting's style: compared with the file on disk,
// not with what the lines hold, so that a byte lost while reading shows too.
TEST_F(SaveTest, ABigSheetWithMixedBreaksKeepsEveryByteButTheBreakStyle)
{
    const qint64 chunk = editor::TEasyStrings::LazyChunkBytes;
    const qint64 budget = editor::TEasyStrings::LazyResidentBytes;
    editor::TEasyStrings::LazyChunkBytes = 4096;
    editor::TEasyStrings::LazyResidentBytes = 8192;
    const auto sheetIn = [](const QByteArray &Accent) {
        QByteArray s;
        for (int i = 0; i < 3000; ++i)
            s += ".r" + QByteArray::number(i) + " { content: \"" + Accent + "\"; }" +
                 (i % 7 == 0    ? "\r\n"
                  : i % 11 == 0 ? "\r"
                                : "\n");
        return s + "/* no break after the last line */";
    };
    // The lines of Bytes, split at every kind of break, joined again with Break; X put at
    // the start of line EditLine unless it is negative.
    const auto expected = [](const QByteArray &Bytes, const QByteArray &Break, int EditLine) {
        QList<QByteArray> lines{QByteArray()};
        for (qsizetype k = 0; k < Bytes.size(); ++k) {
            if (Bytes[k] == '\r' || Bytes[k] == '\n') {
                if (Bytes[k] == '\r' && k + 1 < Bytes.size() && Bytes[k + 1] == '\n')
                    ++k;
                lines.append(QByteArray());
            } else {
                lines.back() += Bytes[k];
            }
        }
        if (EditLine >= 0)
            lines[EditLine].prepend('x');
        return lines.join(Break);
    };
    const struct {
        const char *Name;
        QByteArray Accent; // UTF-8, or a code page's byte
        int Style;
        QByteArray Break;
        bool Edit;
    } cases[] = {
        {"utf-8 as read", "\xC3\xA9", 1, "\n", false},
        {"utf-8 edited", "\xC3\xA9", 1, "\n", true},
        {"utf-8 to CR LF", "\xC3\xA9", 0, "\r\n", true},
        {"utf-8 to CR", "\xC3\xA9", 2, "\r", false},
        {"code page edited", "\xE9", 1, "\n", true},
        {"code page to CR LF", "\xE9", 0, "\r\n", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        foundation::Options.Files.TextFormat = c.Style;
        const QByteArray sheet = sheetIn(c.Accent);
        TChildForm *f = open("mixed.css", sheet);
        if (c.Edit) {
            f->Editor->SetCurrentPosition(QPoint(0, 1500));
            f->Editor->KeyPressChar('x');
        }
        ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
        EXPECT_EQ(testing_support::readFile(f->FName),
                  expected(sheet, c.Break, c.Edit ? 1500 : -1));
        closeAll();
    }
    editor::TEasyStrings::LazyChunkBytes = chunk;
    editor::TEasyStrings::LazyResidentBytes = budget;
}

TEST_F(SaveTest, AFailedWriteKeepsTheOriginalWholeAndTheWindowOpen)
{
    // A full disk, as a file-size limit: writes past it fail with EFBIG.
    QByteArray original;
    for (int i = 0; i < 400; ++i)
        original += "a { color: red; }\n";
    TChildForm *f = open("full/a.css", original);
    f->Editor->SetCurrentPosition(QPoint(0, 0));
    f->Editor->SetSelText(QString(64 * 1024, u'x'));
    ASSERT_TRUE(f->IsModified());
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 16 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = f->SaveFile(f->FName, 0, false);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(testing_support::readFile(f->FName), original);
    EXPECT_TRUE(f->IsModified());
    EXPECT_EQ(QDir(path("full")).entryList(QDir::Files | QDir::Hidden), QStringList{"a.css"})
        << "no temporary file left behind";
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.last().startsWith("The file can not be saved."));
}

// The document save as one of the program's writers: honest on a full disk
// (a small file system of its own), and keeping another user's file theirs.
TEST_F(SaveTest, DocumentSavesAreHonestOnAFullDiskAndKeepTheOwner)
{
    auto text = [](qsizetype n) {
        QString s;
        for (qsizetype i = 0; i < n; ++i)
            s.append(QChar(i % 64 == 63 ? u'\n' : u'a' + char16_t(i % 26)));
        return s;
    };
    QByteArray expected;
    std::vector<testing_support::WriterCase> cases;
    cases.push_back({"TChildForm::SaveFile", "doc.css", "old",
                     [&](const QString &folder, qsizetype n) {
                         const QString file = folder + "/doc.css";
                         ASSERT_TRUE(OpenFile(file, false));
                         TChildForm *f = FindDocumentByFileName(file);
                         f->EditSource().SetText(text(n));
                         f->SetModified(true);
                         expected =
                             foundation::ApplyLineBreakStyle(f->TextWithBreaks(), 1).toLatin1();
                     },
                     [&](const QString &path, qsizetype) {
                         return FindDocumentByFileName(path)->SaveFile(path, 0, false);
                     },
                     [&](const QString &path, qsizetype) {
                         return testing_support::readFile(path) == expected;
                     }});
    for (auto check :
         {testing_support::checkSavesOnFullDisk, testing_support::checkSavesKeepOwner}) {
        const QString skip = check(cases);
        closeAll();
        if (!skip.isEmpty())
            std::cerr << "skipped: " << skip.toStdString() << "\n";
    }
}

TEST_F(SaveTest, SavingThroughALinkKeepsTheLinkAndTheMode)
{
    const QString target = write("real/a.css", "a\n");
    QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ReadGroup);
    const QString link = path("a-link.css");
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(OpenFile(link, false));
    TChildForm *f = FindDocumentByFileName(link);
    type(f, "x");
    ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(testing_support::readFile(target), "xa\n");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(SaveTest, SaveAsRenamesEveryViewAndSwitchesTheType)
{
    TChildForm *f = open("notes.txt", "a { }\n");
    TChildForm *view = CreateDocumentView(f);
    EXPECT_EQ(f->DocType, dtText);
    EXPECT_TRUE(f->TabSet->isHidden());
    type(f, "x");

    const QString css = path("out/style.css");
    QDir().mkpath(path("out"));
    saveAsNames = {css};
    f->SaveFileAs(false);
    EXPECT_EQ(testing_support::readFile(css), "xa { }\n");
    for (TChildForm *v : {f, view}) {
        EXPECT_EQ(v->FName, css);
        EXPECT_EQ(v->FCaption, css);
        EXPECT_FALSE(v->IsModified());
    }
    EXPECT_EQ(f->DocType, dtCSS);
    EXPECT_EQ(f->EditSource().Parser()->objectName(), "CSSParser");
    EXPECT_FALSE(f->TabSet->isHidden());
    EXPECT_EQ(f->TabIndex(), kTabCode);
    EXPECT_EQ(ShellHooks().ReopenList.first(), css);

    // The same name again: the type stays and so does the highlighter.
    auto *parser = f->EditSource().Parser();
    saveAsNames = {css};
    f->SaveFileAs(false);
    EXPECT_EQ(f->EditSource().Parser(), parser);
    EXPECT_EQ(f->DocType, dtCSS);
}

TEST_F(SaveTest, TheSaveAsEncodingChooserStartsAtTheDocumentsAndSetsTheWrite)
{
    const struct {
        const char *name;
        QByteArray in;
        int chosen; // -1: the chooser is left where it starts
        int startsAt;
        QByteArray out;
    } cases[] = {
        {"to-utf16.css", "\xE9\n", 3, 0,
         QByteArray("\xFF\xFE"
                    "\xE9\0\n\0",
                    6)},
        {"to-utf8bom.css", "caf\xC3\xA9\n", 1, 2,
         "\xEF\xBB\xBF"
         "caf\xC3\xA9\n"},
        {"to-ansi.css", "caf\xC3\xA9\n", 0, 2, "caf\xE9\n"},
        {"bom-dropped.css",
         "\xEF\xBB\xBF"
         "a\n",
         2, 1, "a\n"},
        // Left alone, a page in another single-byte code page stays in it.
        {"kept.html", "<meta charset=\"windows-1250\"><p>\x9A</p>\n", -1, 0,
         "<meta charset=\"windows-1250\"><p>\x9A</p>\n"},
    };
    int startedAt = -1;
    ShellHooks().SaveAsDialog = [&](const QString &, const QString &, const QString &,
                                    int &Encoding) {
        startedAt = Encoding;
        if (saveAsEncoding >= 0)
            Encoding = saveAsEncoding;
        return saveAsNames.isEmpty() ? QString() : saveAsNames.takeFirst();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TChildForm *f = open(QStringLiteral("in-") + c.name, c.in);
        const QString target = path(c.name);
        saveAsNames = {target};
        saveAsEncoding = c.chosen;
        f->SaveFileAs(false);
        EXPECT_EQ(startedAt, c.startsAt);
        EXPECT_EQ(f->FName, target);
        EXPECT_EQ(testing_support::readFile(target), c.out);
        closeAll();
    }
}

TEST_F(SaveTest, SaveAsOverAnotherOpenModifiedDocumentAsksFirst)
{
    TChildForm *a = open("a.css", "a\n");
    TChildForm *b = open("b.css", "b\n");
    type(a, "1");
    type(b, "2");
    saveAsNames = {b->FName};
    answers = {foundation::PromptAnswer::Cancel};
    a->SaveFileAs(false);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].Text.endsWith("is already open and has unsaved changes. Do you want "
                                           "to replace it?"));
    EXPECT_EQ(count(), 2);
    EXPECT_TRUE(a->IsModified());
    EXPECT_TRUE(b->IsModified());
    EXPECT_EQ(testing_support::readFile(path("b.css")), "b\n");

    const QString bName = b->FName;
    saveAsNames = {bName};
    answers = {foundation::PromptAnswer::Ok};
    a->SaveFileAs(false);
    flushDeletes();
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(a->FName, bName);
    EXPECT_EQ(testing_support::readFile(bName), "1a\n");
}

TEST_F(SaveTest, AfterSaveAsTheOpenFromListKeepsFiveFolders)
{
    ShellHooks().OpenFromList = {"/1/", "/2/", "/3/", "/4/", "/5/", "/6/", "/7/"};
    NewDefaultDocument();
    saveAsNames = {path("new.css")};
    form(0)->SaveFileAs(false);
    EXPECT_EQ(ShellHooks().OpenFromList.size(), 5);
    EXPECT_EQ(ShellHooks().OpenFromList.first(), dir.path() + "/");
    EXPECT_EQ(form(0)->FName, path("new.css"));
    EXPECT_EQ(form(0)->FCaption, path("new.css"));
}

TEST_F(SaveTest, AFailedSaveAsShowsTheDialogAgainUntilCancelled)
{
    NewDefaultDocument();
    type(form(0), "x");
    saveAsNames = {path("no/such/folder/a.css"), QString()};
    form(0)->SaveFileAs(false);
    EXPECT_TRUE(saveAsNames.isEmpty()) << "asked a second time";
    EXPECT_EQ(form(0)->FName, "*.css");
    EXPECT_TRUE(form(0)->IsModified());
}

TEST_F(SaveTest, SaveAllReportsADocumentThatWasNotWritten)
{
    TChildForm *a = open("a.css", "a\n");
    QDir().mkpath(path("gone"));
    TChildForm *b = open("gone/b.css", "b\n");
    type(a, "1");
    type(b, "2");
    QDir(path("gone")).removeRecursively();
    EXPECT_FALSE(SaveAllModified());
    EXPECT_FALSE(a->IsModified());
    EXPECT_TRUE(b->IsModified());
}

TEST_F(SaveTest, ASaveRefreshesDateStampsAndPullsInIncludedFiles)
{
    foundation::Options.Files.TextFormat = 1;
    write("parts/footer.html", "<footer>new</footer>");
    TChildForm *f = open("page.html", "<!--%DateStamp%-->old<!---->\n"
                                      "<!--%IncFile parts/footer.html%-->stale<!---->\n");
    ASSERT_TRUE(f->SaveFile(f->FName, 0, false));
    const QString today = QLocale().toString(QDate::currentDate(), QLocale::ShortFormat);
    EXPECT_EQ(QString::fromUtf8(testing_support::readFile(f->FName)),
              "<!--%DateStamp%-->" + today +
                  "<!---->\n"
                  "<!--%IncFile parts/footer.html%-->\n<footer>new</footer>\n<!---->\n");
}

// Another program deletes the file of an open document: the document says so
// once and then counts as modified, so that closing it asks before the text
// is gone for good, and a save writes the file again.
TEST_F(SaveTest, AFileDeletedBehindTheDocumentIsToldOnceAndClosingAsks)
{
    TChildForm *f = open("gone.css", "a {}\n");
    ASSERT_FALSE(f->IsModified());
    ASSERT_TRUE(QFile::remove(f->FName));
    f->OnActivateTimer();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("deleted")) << messages[0].toStdString();
    EXPECT_TRUE(f->IsModified());
    f->OnActivateTimer();
    EXPECT_EQ(messages.size(), 1);

    answers = {foundation::PromptAnswer::Cancel};
    EXPECT_FALSE(f->CloseWindow());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0].Text, "Do you want to save the changes you made to gone.css?");
    EXPECT_TRUE(f->SaveFile(f->FName, 0, false));
    EXPECT_EQ(testing_support::readFile(f->FName), "a {}\n");
    EXPECT_FALSE(f->IsModified());
}

// A file that cannot be read any more (here a pipe put in its place) is
// reported once per change, not again at every activation that the message
// box itself causes; and the check never waits on the pipe.
TEST_F(SaveTest, AFileThatBecomesUnreadableIsReportedOncePerChange)
{
    TChildForm *f = open("turned.css", "a {}\n");
    ASSERT_TRUE(QFile::remove(f->FName));
    ASSERT_EQ(::mkfifo(QFile::encodeName(f->FName).constData(), 0600), 0);
    QProcess::execute("touch", {"-m", "-d", "2031-01-01 00:00:00", f->FName});
    QElapsedTimer t;
    t.start();
    f->OnActivateTimer();
    f->OnActivateTimer();
    f->OnActivateTimer();
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(f->Editor->Lines()->GetStr(0), "a {}");
}

// A document with a folder of its own is saved from there; one without (new,
// untitled) from the folder the project set, then from where the last one went.
TEST_F(SaveTest, SaveAsStartsInTheDocumentsFolderOrTheProjectsFolder)
{
    QStringList folders;
    ShellHooks().SaveAsDialog = [&](const QString &, const QString &, const QString &Folder,
                                    int &) {
        folders << Folder;
        return saveAsNames.isEmpty() ? QString() : saveAsNames.takeFirst();
    };
    const QString project = path("site");
    ASSERT_TRUE(QDir().mkpath(project + "/css"));
    SetFileDialogFolder(project);

    NewDocument(QStringLiteral("*.css"), QStringLiteral("a{}"), true);
    TChildForm *untitled = FormManager().ActiveChild();
    ASSERT_TRUE(untitled && untitled->IsUntitled());
    saveAsNames = {project + "/css/new.css"};
    untitled->SaveFileAs(false);
    NewDocument(QStringLiteral("*.css"), QStringLiteral("b{}"), true);
    FormManager().ActiveChild()->SaveFileAs(false);
    TChildForm *own = open("own.css", "c{}\n");
    own->SaveFileAs(false);

    ASSERT_EQ(folders.size(), 3);
    EXPECT_EQ(folders[0], project + "/");
    EXPECT_EQ(folders[1], project + "/css/");
    EXPECT_EQ(folders[2], QFileInfo(own->FName).absolutePath());
    closeAll();
    SetFileDialogFolder(QString());
}
