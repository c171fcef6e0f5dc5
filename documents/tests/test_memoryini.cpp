// Where the user left each file (memory.ini), the fold-state strings, and
// the save question.

#include "DocFixture.h"

#include "documents/folding/foldstate.h"
#include "foundation/datafiles.h"
#include "foundation/mz_recovery.h"
#include "testing/TestSupport.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace documents;

namespace {

class MemoryTest : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        foundation::Options.Settings.CodeCollapse2 = true;
    }
    QString lines(int N)
    {
        QString t;
        for (int i = 0; i < N; ++i)
            t += QString("line %1\n").arg(i);
        return t;
    }
    TChildForm *open(const QString &File)
    {
        EXPECT_TRUE(OpenFile(File, false));
        TChildForm *f = FindDocumentByFileName(File);
        f->resize(500, 300);
        return f;
    }
    // The section of a file as memory.ini holds it.
    QStringList section(const QString &File)
    {
        FlushFileStates();
        foundation::TMemDataFile ini(MemoryIniFile());
        ini.SetCaseSensitiveSections(true);
        QStringList values;
        ini.ReadSectionValues(MemorySectionName(File), values);
        return values;
    }
    void reopenFresh() { ResetFileStates(); }
};

const char *const kIniStyle = "a {\n"
                           "  color: red;\n"
                           "}\n"
                           "b {\n"
                           "  margin: 0;\n"
                           "  padding: 0;\n"
                           "}\n"
                           "c { }\n"
                           "d { }\n";

} // namespace

TEST_F(MemoryTest, FoldStateStringsDescribeTheFoldsAndLoadBack)
{
    TChildForm *f = CreateDocumentWindow("/x/a.css", "", QString(10, 'x').replace("x", "l\n"),
                                         false, false, nullptr);
    ASSERT_TRUE(f->Editor->FoldingEnabled());
    // One closed fold over lines 3 to 6, header 2.
    const TFoldState closed{"2", "6", "3,7", "3,7", ""};
    LoadFoldState(*f->Editor, closed);
    EXPECT_TRUE(f->Editor->Lines()->GetCollapsed(2));
    for (int y = 3; y <= 6; ++y)
        EXPECT_FALSE(f->Editor->Lines()->GetLineVisible(y)) << y;
    EXPECT_TRUE(f->Editor->Lines()->GetLineVisible(7));
    EXPECT_EQ(SaveFoldState(*f->Editor), closed);

    // An open fold is discarded when the state is taken.
    f->Editor->Lines()->SetExpanded(2, true);
    EXPECT_EQ(SaveFoldState(*f->Editor), TFoldState{});
    // An empty IncCollapse leaves the folds alone.
    LoadFoldState(*f->Editor, closed);
    const TFoldState before = SaveFoldState(*f->Editor);
    LoadFoldState(*f->Editor, TFoldState{});
    EXPECT_EQ(SaveFoldState(*f->Editor), TFoldState{}) << "the loader itself clears";
    LoadFoldState(*f->Editor, before);
    EXPECT_EQ(SaveFoldState(*f->Editor), closed);
}

TEST_F(MemoryTest, ClosingAndReopeningRestoresCaretScrollBookmarksAndFolds)
{
    QString text = kIniStyle + lines(200);
    const QString file = write("site/a.css", text.toUtf8());
    TChildForm *f = open(file);
    f->FormActivate(); // the mouse would rebuild the block folds; do it here
    RebuildWordFolds(*f->Editor);
    ASSERT_TRUE(f->Editor->Lines()->GetExpanded(3)) << "b { ... } folds";
    f->Editor->ToggleFold(3); // closed: lines 4..6 hidden
    f->Editor->SetWindowLine(120);
    f->Editor->SetCurrentPosition(QPoint(4, 125));
    f->EditSource().SetBookMark(2, QPoint(0, 40));
    f->EditSource().SetBookMark(7, QPoint(0, 90));
    const int caretOffset = f->Editor->GetSelStart();
    ASSERT_TRUE(f->CloseWindow());
    flushDeletes();

    const QStringList saved = section(file);
    EXPECT_TRUE(saved.contains(QString("Cursor=%1").arg(caretOffset)))
        << saved.join("|").toStdString();
    EXPECT_TRUE(saved.contains("TopLine=120"));
    EXPECT_TRUE(saved.contains("Bookmark2=40"));
    EXPECT_TRUE(saved.contains("Bookmark7=90"));
    EXPECT_TRUE(saved.contains("IncCollapse=3"));

    reopenFresh();
    f = open(file);
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(4, 125));
    EXPECT_EQ(f->Editor->WindowLine(), 120);
    QPoint at;
    ASSERT_TRUE(f->EditSource().FindBookMark(2, at));
    EXPECT_EQ(at.y(), 40);
    ASSERT_TRUE(f->EditSource().FindBookMark(7, at));
    EXPECT_EQ(at.y(), 90);
    EXPECT_FALSE(f->EditSource().FindBookMark(0, at));
    EXPECT_TRUE(f->Editor->Lines()->GetCollapsed(3));
    EXPECT_FALSE(f->Editor->Lines()->GetLineVisible(5));
}

// The view comes back where the user scrolled it, not where the caret is:
// the window's first showing must not scroll the caret into view over it.
TEST_F(MemoryTest, ReopeningKeepsTheFirstRowEvenWithTheCaretOutOfSight)
{
    const QString file = write("site/long.css", lines(400).toUtf8());
    TChildForm *f = open(file);
    f->Editor->SetCurrentPosition(QPoint(2, 10));
    f->Editor->SetWindowLine(250);
    ASSERT_TRUE(f->CloseWindow());
    flushDeletes();
    ASSERT_TRUE(section(file).contains("TopLine=250"));

    reopenFresh();
    f = open(file);
    QCoreApplication::processEvents(); // the queued first showing
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(2, 10));
    EXPECT_EQ(f->Editor->WindowLine(), 250);

    // A file without a stored view still shows its caret.
    f->Editor->SetCurrentPosition(QPoint(0, 380));
    f->Editor->SetWindowLine(0);
    f->ShowRestoredView();
    EXPECT_GT(f->Editor->WindowLine(), 300);
}

// A view left at the first row stores TopLine=0: the window, measured before it
// has its size, must not come back scrolled to put the caret at its top.
TEST_F(MemoryTest, ReopeningAViewLeftAtTheTopStaysAtTheTop)
{
    const QString file = write("site/short.html", lines(12).toUtf8());
    TChildForm *f = open(file);
    f->Editor->SetCurrentPosition(QPoint(3, 8));
    ASSERT_EQ(f->Editor->WindowLine(), 0);
    ASSERT_TRUE(f->CloseWindow());
    flushDeletes();
    ASSERT_TRUE(section(file).contains("TopLine=0"));

    reopenFresh();
    f = open(file);
    QCoreApplication::processEvents(); // the queued first showing
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(3, 8));
    EXPECT_EQ(f->Editor->WindowLine(), 0);
}

TEST_F(MemoryTest, WhatIsWrittenFollowsTheSettingsAndTheCaret)
{
    const QString file = write("a.css", (kIniStyle + lines(50)).toUtf8());

    // Caret at the very start: no Cursor nor TopLine, even when scrolled; no
    // bookmarks set: no Bookmark keys; folding off: the five keys, empty.
    foundation::Options.Settings.CodeCollapse2 = false;
    TChildForm *f = open(file);
    f->Editor->SetWindowLine(10);
    ASSERT_TRUE(f->CloseWindow());
    EXPECT_EQ(
        section(file),
        (QStringList{"IncCollapse=", "DecCollapse=", "sVisible=", "sLineVisible=", "sExpanded="}));

    // Untitled documents write nothing.
    NewDefaultDocument();
    GetActiveEditor()->KeyPressChar('x');
    GetActiveEditor()->SetCurrentPosition(QPoint(1, 0));
    answers = {foundation::PromptAnswer::No};
    ASSERT_TRUE(GetActiveChild()->CloseWindow());
    FlushFileStates();
    QStringList sections;
    foundation::TMemDataFile(MemoryIniFile()).ReadSections(sections);
    EXPECT_EQ(sections, QStringList{MemorySectionName(file)});
}

TEST_F(MemoryTest, AShortenedFileIgnoresTheCaretButKeepsTheRest)
{
    const QString file = write("a.css", (kIniStyle + lines(100)).toUtf8());
    TChildForm *f = open(file);
    f->Editor->SetCurrentPosition(QPoint(0, 90));
    f->EditSource().SetBookMark(1, QPoint(0, 5));
    ASSERT_TRUE(f->CloseWindow());
    flushDeletes();
    write("a.css", kIniStyle); // 9 lines now
    reopenFresh();
    f = open(file);
    EXPECT_EQ(f->Editor->CurrentPosition(), QPoint(0, 0));
    QPoint at;
    EXPECT_TRUE(f->EditSource().FindBookMark(1, at));
}

TEST_F(MemoryTest, SectionNamesAreEscapedAndCompareExactly)
{
    const QString names[] = {
        "/p/a.css",       "/p/A.css",         "/p/[x]/b.css", "/p/a]b.css", ";semi/c.css",
        "[bracket/d.css", "/p/new\nline.css", "/p/50%.css",   "/p/a=b.css",
    };
    for (const QString &n : names) {
        EXPECT_EQ(MemorySectionFileName(MemorySectionName(n)), n);
        const QString s = MemorySectionName(n);
        EXPECT_FALSE(s.contains('\n') || s.contains(']') || s.startsWith(';') || s.contains('='))
            << s.toStdString();
    }
    int i = 0;
    for (const QString &n : names) {
        TFileState st;
        st.HasCursor = true;
        st.Cursor = ++i;
        WriteFileState(n, st, true);
    }
    reopenFresh();
    i = 0;
    for (const QString &n : names) {
        TFileState st;
        ASSERT_TRUE(ReadFileState(n, st)) << n.toStdString();
        EXPECT_EQ(st.Cursor, ++i) << n.toStdString();
    }
    // The file itself reads back with every section intact.
    QStringList sections;
    foundation::TMemDataFile ini(MemoryIniFile());
    ini.ReadSections(sections);
    EXPECT_EQ(sections.size(), int(std::size(names)));
}

TEST_F(MemoryTest, SectionsOfDeletedFilesArePrunedOnceButMissingFoldersAreKept)
{
    const QString kept = write("kept.css", "a\n"), gone = write("gone.css", "b\n");
    TFileState st;
    st.HasCursor = true;
    st.Cursor = 3;
    for (const QString &n :
         {kept, gone, QString("/mnt/usbstick/site/c.css"), QString("FTP::site\\www|d.css")})
        WriteFileState(n, st, true);
    QFile::remove(gone);
    reopenFresh();
    EXPECT_TRUE(ReadFileState(kept, st));
    EXPECT_FALSE(ReadFileState(gone, st));
    EXPECT_TRUE(ReadFileState("/mnt/usbstick/site/c.css", st));
    EXPECT_TRUE(ReadFileState("FTP::site\\www|d.css", st));
}

TEST_F(MemoryTest, RecoveryStepsWriteTheStateOnlyWhenItChanged)
{
    const QString file = write("a.css", (kIniStyle + lines(50)).toUtf8());
    TChildForm *f = open(file);
    f->Editor->SetCurrentPosition(QPoint(2, 20));
    foundation::SaveRecoveryState();
    QCoreApplication::processEvents(); // the step's writes go out together
    EXPECT_TRUE(section(file).contains(QString("Cursor=%1").arg(f->Editor->GetSelStart())));
    EXPECT_FALSE(section(file).join("").contains("IncCollapse")) << "folding is left out";

    // Nothing moved: the next step does not write the file at all.
    const QString ini = MemoryIniFile();
    ASSERT_EQ(QProcess::execute("touch", {"-m", "-d", "2001-01-01 00:00:00", ini}), 0);
    const QDateTime stamp = QFileInfo(ini).lastModified();
    foundation::SaveRecoveryState();
    QTest::qWait(200); // time for a write on its own thread, were one queued
    EXPECT_EQ(QFileInfo(ini).lastModified(), stamp);

    // The caret moved: written again (on a thread of its own, soon); a later close adds
    // the folding keys back.
    f->Editor->SetCurrentPosition(QPoint(0, 30));
    foundation::SaveRecoveryState();
    testing_support::waitUntil([&] { return QFileInfo(ini).lastModified() != stamp; }, 5000);
    EXPECT_NE(QFileInfo(ini).lastModified(), stamp);
    ASSERT_TRUE(f->CloseWindow());
    EXPECT_TRUE(section(file).join("|").contains("IncCollapse="));
}

TEST_F(MemoryTest, TheSaveQuestionAnswersByKeyAndButton)
{
    SetSaveConfirmHandler({});
    const struct {
        const char *name;
        std::function<void(TfmSaveConfirm *)> act;
        int result;
    } cases[] = {
        {"Esc", [](TfmSaveConfirm *d) { QTest::keyClick(d, Qt::Key_Escape); }, kSaveConfirmCancel},
        {"Enter", [](TfmSaveConfirm *d) { QTest::keyClick(d->btnYes, Qt::Key_Return); },
         kSaveConfirmYes},
        {"N", [](TfmSaveConfirm *d) { QTest::keyClick(d, Qt::Key_N); }, kSaveConfirmNo},
        {"C", [](TfmSaveConfirm *d) { QTest::keyClick(d, Qt::Key_C); }, kSaveConfirmCancel},
        {"No to All", [](TfmSaveConfirm *d) { d->btnNoToAll->click(); }, kSaveConfirmNoToAll},
        {"title bar", [](TfmSaveConfirm *d) { d->close(); }, kSaveConfirmCancel},
    };
    for (const auto &c : cases) {
        QString label;
        QTimer::singleShot(0, [&] {
            auto *d = dynamic_cast<TfmSaveConfirm *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            label = d->lbMessage->text();
            c.act(d);
        });
        EXPECT_EQ(ShowSaveConfirm("a.css"), c.result) << c.name;
        EXPECT_EQ(label, "Do you want to save the changes you made to a.css?");
    }
}

// Where each file was left is written after every change and every close:
// a settings folder that cannot take memory.ini (here a file stands where the
// folder should be) is told once, not at each of those writes, and again
// only after a write succeeded in between.
TEST_F(MemoryTest, AStateFileThatCannotBeWrittenIsToldOnce)
{
    const QString good = foundation::AppFolders.SettingsFolder;
    write("blocker", "x");
    foundation::AppFolders.SettingsFolder = path("blocker/settings/");
    ResetFileStates();
    TFileState state;
    state.HasCursor = true;
    for (int cursor : {3, 4, 5}) {
        state.Cursor = cursor;
        WriteFileState(path("a.css"), state, true);
    }
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("bookmarks")) << messages[0].toStdString();

    foundation::AppFolders.SettingsFolder = good;
    ResetFileStates();
    WriteFileState(path("a.css"), state, true);
    EXPECT_EQ(messages.size(), 1);
    foundation::AppFolders.SettingsFolder = path("blocker/settings/");
    ResetFileStates();
    WriteFileState(path("b.css"), state, true);
    EXPECT_EQ(messages.size(), 2);
    foundation::AppFolders.SettingsFolder = good;
    ResetFileStates();
    WriteFileState(path("a.css"), state, true);
}

// Changes queue their write (the caret moves of a document left unchanged queue one every
// few seconds): it is written and synced to disk on a thread of its own, taken in by the
// event loop; a write asked for at once still lands after the queued one, and a folder
// that cannot take the file is told once for the queued writes too.
TEST_F(MemoryTest, QueuedWritesLandAsideInOrderAndTellAFailureOnce)
{
    const QString file = path("a.css");
    const auto onDisk = [&] {
        foundation::TMemDataFile ini(MemoryIniFile());
        ini.SetCaseSensitiveSections(true);
        return ini.ReadInteger(MemorySectionName(file), "Cursor", -1);
    };
    const auto waitFor = [&](int Cursor) {
        testing_support::waitUntil([&] { return onDisk() == Cursor; }, 5000);
        return onDisk();
    };
    ResetFileStates();
    TFileState state;
    state.HasCursor = true;
    state.Cursor = 3;
    WriteFileState(file, state, false);
    EXPECT_EQ(onDisk(), -1) << "queued, not written at once";
    EXPECT_EQ(waitFor(3), 3);

    for (int cursor : {4, 5})
        for (bool now : {false, true}) {
            state.Cursor = cursor * 10 + now;
            WriteFileState(file, state, now);
            QCoreApplication::processEvents(); // the queued write may be under way
        }
    EXPECT_EQ(onDisk(), 51);
    QTest::qWait(200);
    EXPECT_EQ(onDisk(), 51) << "an older queued write landed over a newer one";
    EXPECT_TRUE(messages.isEmpty());

    const QString good = foundation::AppFolders.SettingsFolder;
    write("blocker", "x");
    foundation::AppFolders.SettingsFolder = path("blocker/settings/");
    ResetFileStates();
    for (int cursor : {6, 7, 8}) {
        state.Cursor = cursor;
        WriteFileState(file, state, false);
        QTest::qWait(100);
    }
    testing_support::waitUntil([&] { return !messages.isEmpty(); }, 5000);
    QTest::qWait(100);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("bookmarks")) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains("blocker")) << messages[0].toStdString();
    foundation::AppFolders.SettingsFolder = good;
    ResetFileStates();
}

// An edited document of a little over a million characters is copied a slice at a time
// between events: the recovery step itself never reads its whole text, and the copy that
// stands at the end holds the edited text.
TEST_F(MemoryTest, RecoveryCopiesOfMillionCharacterDocumentsAreWrittenInSlices)
{
    QByteArray sheet;
    for (int i = 0; sheet.size() <= foundation::kSlicedRecoveryChars; ++i)
        sheet += ".r" + QByteArray::number(i) + " { color: red; }\n";
    ASSERT_LT(sheet.size(), 2 * foundation::kSlicedRecoveryChars);
    TChildForm *f = open(write("big.css", sheet));
    ASSERT_TRUE(f);
    type(f, "x");
    ASSERT_TRUE(f->FlagIsDirty);
    const editor::TEasyStrings &lines = *f->Editor->Lines();
    const qint64 reads = lines.WholeTextReads();

    foundation::SaveRecoveryState();
    EXPECT_EQ(lines.WholeTextReads(), reads) << "the step copied the whole text";
    EXPECT_TRUE(f->FlagIsDirty) << "a copy stands only once all of it is written";

    testing_support::waitUntil([&] { return !f->FlagIsDirty; }, 20000);
    ASSERT_FALSE(f->FlagIsDirty);
    EXPECT_EQ(lines.WholeTextReads(), reads);
    QFile copy(foundation::GetRecoveryFileName(f->FName, f->FCaption));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    QByteArray expected = "x" + sheet;
    if (foundation::Options.Files.TextFormat == 0)
        expected.replace("\n", "\r\n");
    const QByteArray got = copy.readAll();
    EXPECT_TRUE(got.endsWith(expected)) << "the copy holds the edited text";
    EXPECT_LE(got.size() - expected.size(), 3) << "at most a byte order mark before it";
}
