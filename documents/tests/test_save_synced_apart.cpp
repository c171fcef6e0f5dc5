// The user's Save of a big document: its bytes are taken at once, then written and made
// durable on a thread of its own while the window goes on taking keys. What is typed then
// is not in that save; a second save, a close or a failed write or sync behave as a plain
// save does.

#include "DocFixture.h"

#include "documents/save/filewatch.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "testing/FullDisk.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace {

class SaveSyncedApart : public DocFixture {
protected:
    void SetUp() override
    {
        DocFixture::SetUp();
        // Every document counts as big: the thread is what is tested, not the size.
        documents::TChildForm::BackgroundSaveChars = 1;
    }
    void TearDown() override
    {
        closeAll();
        documents::TChildForm::BeforeBackgroundCommit = {};
        documents::TChildForm::BackgroundSaveChars = qint64(4) << 20;
        documents::ResetFileWatcher();
        DocFixture::TearDown();
    }
    documents::TChildForm *openSheet(const QString &Name, const QByteArray &Bytes)
    {
        documents::TChildForm *f = openShown(Name, Bytes);
        if (f)
            documents::FormManager().SetActiveChild(f);
        EXPECT_EQ(documents::GetActiveChild(), f);
        return f;
    }
    // The bytes a save of the text as it stands now writes.
    static QByteArray bytesOfNow(documents::TChildForm *F)
    {
        const foundation::TEncoding *e =
            F->TextEncoding ? F->TextEncoding : foundation::TEncoding::Default();
        return e->GetPreamble() +
               e->GetBytes(foundation::ApplyLineBreakStyle(
                   F->TextWithBreaks(), foundation::Options.Files.TextFormat));
    }
    static bool waitSaved(documents::TChildForm *F)
    {
        return QTest::qWaitFor([F] { return !F->SaveRunning(); }, 10000);
    }
    // The sync waits until the window's thread has typed Key into F, at most 3 s, and
    // tells whether it did: a window that serves no events while it syncs never does.
    void typeWhileSyncing(documents::TChildForm *F, QChar Key, std::atomic<bool> &Typed)
    {
        documents::TChildForm::BeforeBackgroundCommit = [F, Key, &Typed] {
            QMetaObject::invokeMethod(
                F,
                [F, Key, &Typed] {
                    F->Editor->KeyPressChar(Key);
                    Typed = true;
                },
                Qt::QueuedConnection);
            for (int i = 0; i < 300 && !Typed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        };
    }
};

} // namespace

// The window answers while the file syncs; the file holds exactly the text as it was when
// Save was pressed, in the document's encoding, BOM and break style; the key typed
// meanwhile stays in the window, modified, and the next save writes it.
TEST_F(SaveSyncedApart, KeysTypedWhileTheFileSyncsStayOutOfItAndModified)
{
    QByteArray sheet;
    for (int i = 0; i < 2000; ++i)
        sheet += ".r" + QByteArray::number(i) + " { content: \"\xC3\xA9\"; }" +
                 (i % 7 == 0 ? "\r\n" : "\n");
    QByteArray line;
    for (int i = 0; i < 3000; ++i)
        line += ".m" + QByteArray::number(i) + "{color:red}";
    // More than the worker's blocks of 1 MB: they must reach the file whole and in order.
    QByteArray manyBlocks;
    while (manyBlocks.size() < (5 << 19))
        manyBlocks += sheet;
    const struct {
        const char *Name;
        QByteArray Bytes;
        int Encoding; // -1: as read
        int Style;
    } cases[] = {
        {"utf-8 to LF", sheet, -1, 1},
        {"utf-8 with BOM to CR LF", "\xEF\xBB\xBF" + sheet, -1, 0},
        {"utf-16", sheet, foundation::enUcs2, 1},
        {"code page to CR", QString::fromUtf8(sheet).toLatin1(), foundation::enAnsi, 2},
        {"one line", line, -1, 1},
        {"several blocks, utf-8 to CR LF", manyBlocks, -1, 0},
        {"several blocks, utf-16", manyBlocks, foundation::enUcs2, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        foundation::Options.Files.TextFormat = c.Style;
        documents::TChildForm *f = openSheet("sheet.css", c.Bytes);
        ASSERT_TRUE(f);
        if (c.Encoding >= 0)
            f->TextEncoding = foundation::GetTextEncoding(c.Encoding);
        const QString original = f->TextWithBreaks();
        type(f, "a");
        const QByteArray pressed = bytesOfNow(f);
        std::atomic<bool> typed{false};
        typeWhileSyncing(f, 'z', typed);

        documents::SaveActiveDocument();
        ASSERT_TRUE(waitSaved(f));
        EXPECT_TRUE(typed) << "the window took no key while the file synced";
        EXPECT_EQ(testing_support::readFile(f->FName), pressed);
        EXPECT_EQ(f->TextWithBreaks(), QStringLiteral("az") + original);
        EXPECT_TRUE(f->IsModified());
        EXPECT_TRUE(f->FlagIsDirty) << "the key typed meanwhile is to be kept for recovery";
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

        documents::TChildForm::BeforeBackgroundCommit = {};
        const QByteArray second = bytesOfNow(f);
        documents::SaveActiveDocument();
        ASSERT_TRUE(waitSaved(f));
        EXPECT_EQ(testing_support::readFile(f->FName), second);
        EXPECT_FALSE(f->IsModified());
        EXPECT_FALSE(f->FlagIsDirty);
        EXPECT_TRUE(lastModified == false);
        closeAll();
    }
}

// Undo back past the save must not call the window saved: the disk holds the text of the
// moment Save was pressed, which no step of Undo can be known to give.
TEST_F(SaveSyncedApart, UndoAfterASaveThatMissedAKeyNeverClaimsTheFileSaved)
{
    documents::TChildForm *f = openSheet("undo.css", "a { color: red; }\n");
    type(f, "x");
    std::atomic<bool> typed{false};
    typeWhileSyncing(f, 'y', typed);
    documents::SaveActiveDocument();
    ASSERT_TRUE(waitSaved(f));
    ASSERT_TRUE(typed);
    for (int i = 0; i < 5; ++i) {
        f->Editor->Undo();
        EXPECT_TRUE(f->IsModified()) << "after Undo " << i + 1 << ": "
                                     << f->TextWithBreaks().toStdString();
    }
}

// A second Save, a close and the program's end while the file syncs each wait for it, then
// do what they do after a save; the changed-on-disk check never takes our own save for
// another program's.
TEST_F(SaveSyncedApart, ASecondSaveOrACloseWaitsForTheSync)
{
    documents::RefreshWatchedFiles();
    const auto slowSync = [] {
        documents::TChildForm::BeforeBackgroundCommit = [] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
    };

    // Save, a key, Save again at once: the second waits, then writes the key too.
    documents::TChildForm *f = openSheet("twice.css", "a {}\n");
    type(f, "1");
    slowSync();
    documents::SaveActiveDocument();
    ASSERT_TRUE(f->SaveRunning());
    f->Editor->KeyPressChar('2');
    documents::SaveActiveDocument();
    ASSERT_TRUE(waitSaved(f));
    EXPECT_EQ(testing_support::readFile(f->FName), "12a {}\n");
    EXPECT_FALSE(f->IsModified());
    EXPECT_EQ(signals_.count("document_after_save:twice.css"), 2);

    // The watcher had the rename of both saves: no question, no reload.
    QTest::qWait(1500);
    f->OnActivateTimer();
    EXPECT_TRUE(questions.isEmpty()) << questions.value(0).Text.toStdString();
    EXPECT_EQ(f->Editor->Lines()->GetStr(0), "12a {}");

    // Save, a key, Close: the close waits for the sync, then asks about the key; the
    // answer No leaves the file as saved.
    type(f, "3");
    documents::SaveActiveDocument();
    f->Editor->KeyPressChar('4');
    confirmAnswers = {documents::kSaveConfirmNo};
    answers = {foundation::PromptAnswer::No};
    EXPECT_TRUE(f->CloseWindow());
    EXPECT_EQ(confirms.size() + questions.size(), 1) << "asked once about the key";
    flushDeletes();
    EXPECT_EQ(testing_support::readFile(path("twice.css")), "312a {}\n");

    // The program's end (every window closed without questions) still completes the file.
    documents::TChildForm *g = openSheet("end.css", "b {}\n");
    type(g, "5");
    documents::SaveActiveDocument();
    closeAll();
    EXPECT_EQ(testing_support::readFile(path("end.css")), "5b {}\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"end.css", "twice.css"}))
        << "no temporary file left";
}

// A sync that fails (the disk full when the last bytes go out) is told as a save's failure
// is, and leaves the old file whole and the window modified; a save that fits succeeds.
TEST_F(SaveSyncedApart, AFailedSyncIsToldAndKeepsTheOldFile)
{
    const auto textOf = [](qsizetype n) {
        QString s;
        for (qsizetype i = 0; i < n; ++i)
            s.append(QChar(i % 64 == 63 ? u'\n' : u'a' + char16_t(i % 26)));
        return s;
    };
    foundation::Options.Files.TextFormat = 1;
    QByteArray expected;
    std::vector<testing_support::WriterCase> cases;
    cases.push_back(
        {"TChildForm::StartSave", "doc.css", "old",
         [&](const QString &folder, qsizetype n) {
             ASSERT_TRUE(documents::OpenFile(folder + "/doc.css", false));
             documents::TChildForm *f = documents::FindDocumentByFileName(folder + "/doc.css");
             ASSERT_TRUE(f);
             documents::FormManager().SetActiveChild(f);
             f->EditSource().SetText(textOf(n));
             f->SetModified(true);
             expected = bytesOfNow(f);
         },
         [&](const QString &path, qsizetype) {
             documents::TChildForm *f = documents::FindDocumentByFileName(path);
             messages.clear();
             bool saved = false, done = false;
             f->StartSave([&](bool Saved) {
                 saved = Saved;
                 done = true;
             });
             if (!QTest::qWaitFor([&] { return done; }, 10000))
                 return false;
             EXPECT_EQ(!saved, !messages.isEmpty()) << "told exactly when it failed";
             EXPECT_EQ(!saved, f->IsModified());
             if (!messages.isEmpty()) {
                 EXPECT_TRUE(messages.last().startsWith("The file can not be saved."));
             }
             closeAll();
             return saved;
         },
         [&](const QString &path, qsizetype) {
             return testing_support::readFile(path) == expected;
         }});
    const QString skip = testing_support::checkSavesOnFullDisk(cases);
    if (!skip.isEmpty())
        std::cerr << "skipped: " << skip.toStdString() << "\n";
}
