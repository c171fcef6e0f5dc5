// Saving a document window's text, Save As, and the check for changes made
// on disk by other programs.

#include "documents/editing/editprocs.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/save/filewatch.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/mz_recovery.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "platform/CheckedFile.h"
#include "platform/ConfinedFile.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QTemporaryFile>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace documents {

namespace {

constexpr int kOpenFromLimitAfterSaveAs = 5;

std::atomic<quint64> backgroundSaveSerial{0};

} // namespace

// A big save's file, written and made durable on a thread of its own. The window's thread
// encodes the text into blocks (its bytes are then fixed, whatever is typed next) and hands
// them over; the worker writes them as they come, then syncs and renames.
struct TBackgroundSave {
    std::unique_ptr<platform::CheckedFile> File;
    std::thread Worker;
    QString FileName, OldName;
    quint64 Version = 0; // the text's change count the file holds
    quint64 Serial = 0;
    bool Saved = false;  // written by the worker, read once it has been joined
    QString Why;
    std::function<void(bool)> Done;

    // The blocks not written yet; Ended once the last is in, Dropped when the save was given
    // up before its end (the file is then cancelled, the old one left as it was).
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<QByteArray> Blocks;
    bool Ended = false, Dropped = false;
    std::atomic<bool> WriteFailed{false};

    void put(QByteArray Block)
    {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            Blocks.push_back(std::move(Block));
        }
        Ready.notify_one();
    }
    void end(bool Drop)
    {
        {
            const std::lock_guard<std::mutex> guard(Lock);
            Ended = true;
            Dropped = Drop;
        }
        Ready.notify_one();
    }
    // The worker's part: true when every block was written and the save was not dropped.
    bool writeAll()
    {
        for (;;) {
            QByteArray block;
            {
                std::unique_lock<std::mutex> guard(Lock);
                Ready.wait(guard, [this] { return Ended || !Blocks.empty(); });
                if (Dropped)
                    return false;
                if (Blocks.empty())
                    return !WriteFailed;
                block = std::move(Blocks.front());
                Blocks.pop_front();
            }
            if (WriteFailed)
                continue; // drained, not written: the producer stops at its next block
            if (File->write(block) != block.size()) {
                Why = File->errorString();
                WriteFailed = true;
            }
        }
    }
    ~TBackgroundSave()
    {
        if (Worker.joinable()) {
            {
                // A save whose text never reached its end is dropped; one whose text is
                // all handed over still ends on disk.
                const std::lock_guard<std::mutex> guard(Lock);
                if (!Ended)
                    Ended = Dropped = true;
            }
            Ready.notify_one();
            Worker.join();
        }
    }
};

namespace {

// The bytes the encoder writes, handed to the background save's worker a block at a time.
class TBlockPipe : public QIODevice {
public:
    explicit TBlockPipe(TBackgroundSave &Job) : FJob(Job) {}
    bool isSequential() const override { return true; }
    // The last partial block; false when the worker could not write an earlier one.
    bool finish()
    {
        if (!FBlock.isEmpty())
            FJob.put(std::exchange(FBlock, QByteArray()));
        return !FJob.WriteFailed;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *Data, qint64 Len) override
    {
        if (FJob.WriteFailed)
            return -1;
        if (FBlock.isEmpty())
            FBlock.reserve(kBlock);
        FBlock.append(Data, Len);
        if (FBlock.size() >= kBlock)
            FJob.put(std::exchange(FBlock, QByteArray()));
        return Len;
    }

private:
    static constexpr qsizetype kBlock = qsizetype(1) << 20;
    TBackgroundSave &FJob;
    QByteArray FBlock;
};

} // namespace

// Most saves are small; from about 4 MB on the sync alone leaves the window unanswered long
// enough to notice.
qint64 TChildForm::BackgroundSaveChars = qint64(4) << 20;
std::function<void()> TChildForm::BeforeBackgroundCommit;

void TChildForm::SetAgeForAllViews(qint64 Age)
{
    FAge = Age;
    TChildFormList &manager = FormManager();
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i)
        if (TChildForm *f = manager.GetChild(i); f && SharesSourceWith(*f))
            f->FAge = Age;
}

bool TChildForm::SaveFile(const QString &aFilename, int aFileage, bool WillCloseAfterSave)
{
    (void)aFileage;
    return saveFile(aFilename, WillCloseAfterSave, nullptr);
}

void TChildForm::StartSave(std::function<void(bool Saved)> Done)
{
    const bool saved = saveFile(FName, false, &Done);
    if (Done) // nothing went to the background
        Done(saved);
}

bool TChildForm::savingFile() const
{
    TChildFormList &manager = FormManager();
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i)
        if (const TChildForm *f = manager.GetChild(i);
            f && f->FBackgroundSave && (f == this || f->FName == FName || SharesSourceWith(*f)))
            return true;
    return false;
}

bool TChildForm::WaitForSave()
{
    const std::shared_ptr<TBackgroundSave> job = std::exchange(FBackgroundSave, nullptr);
    if (!job)
        return true;
    if (job->Worker.joinable()) {
        // Only a second save, a close or the program's end waits here, for the sync alone.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        job->Worker.join();
        QGuiApplication::restoreOverrideCursor();
    }
    return completeBackgroundSave(*job);
}

bool TChildForm::completeBackgroundSave(TBackgroundSave &Job)
{
    bool saved = Job.Saved;
    if (!saved) {
        // As a save in the foreground tells it; the document stays modified, the old file
        // as it was.
        foundation::ShowMessage(foundation::SaveError + QStringLiteral("\r\n\r\n") +
                                    (Job.Why.isEmpty()
                                         ? QStringLiteral("The file could not be written.")
                                         : Job.Why),
                                foundation::MessageKind::Error);
    } else {
        finishSave(Job.FileName, Job.OldName,
                   EditSource().Strings().ChangeCount() != Job.Version);
        FireDocumentSignal(QStringLiteral("document_after_save"), this);
    }
    if (const std::function<void(bool)> done = std::move(Job.Done))
        done(saved);
    return saved;
}

bool TChildForm::saveFile(const QString &aFilename, bool WillCloseAfterSave,
                          std::function<void(bool)> *Done)
{
    // Asked again while its own save serves the event loop: nothing is written twice at
    // once, and nothing closes the window under the running save.
    if (FSaving)
        return false;
    // A save still making the file durable ends first, here and in every view of the
    // document: two saves never write one file at once, and this one sees its outcome.
    {
        TChildFormList &manager = FormManager();
        for (int i = 0; i < manager.GetFormCount(); ++i)
            if (TChildForm *f = manager.GetChild(i);
                f && f->FBackgroundSave && (f == this || SharesSourceWith(*f) || f->FName == aFilename))
                f->WaitForSave();
    }
    FireDocumentSignal(QStringLiteral("document_before_save"), this);
    const foundation::TFilesOptions &files = foundation::Options.Files;

    if (FileChangedOnDisk(FName, FAge, false)) {
        // Asked once per change: the next save writes.
        SetAgeForAllViews(0);
        if (files.OnChanged == 1) {
            if (const auto &message = ShellHooks().SetStatusMessage)
                message(QStringLiteral("%1 was changed by another application and was not saved; "
                                       "save again to overwrite it.")
                            .arg(ShortName(FCaption)),
                        true);
            return false;
        }
        const foundation::PromptAnswer answer = foundation::AskQuestion(
            foundation::FormatText(foundation::strWantSave, {FName}),
            foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
            foundation::PromptAnswer::No);
        if (answer != foundation::PromptAnswer::Yes)
            return false;
    }

    // Date, time and include blocks are rewritten before a save; a text without any block
    // (looked for once, without reading a big document whole) skips them.
    FSaveMarkers = Editor->Lines()->MayHold(u"<!--%");
    if (FSaveMarkers)
        UpdateDateStamps(*Editor);

    if (aFilename.startsWith(QLatin1Char('*'))) {
        SaveFileAs(false);
        const bool saved = !IsUntitled() && !IsModified();
        FireDocumentSignal(QStringLiteral("document_after_save"), this);
        return saved;
    }

    if (foundation::IsFtpFileName(aFilename)) {
        const auto &upload = PublishingHooks().SaveFileFtp;
        if (!upload) {
            foundation::ShowMessage(
                QStringLiteral("%1 can not be saved: remote files are saved through FTP "
                               "publishing, which is not available yet.")
                    .arg(foundation::GetDisplayFileName(aFilename)),
                foundation::MessageKind::Error);
            return false;
        }
        // The server gets the bytes a local save of the same text writes: the
        // copy is made here, by the local save's own writer, now (edits made
        // while the upload waits its turn are not in it).
        QString copy, why;
        if (!writeRemoteCopy(copy, why)) {
            if (!why.isEmpty())
                foundation::ShowMessage(foundation::SaveError + QStringLiteral("\r\n\r\n") + why,
                                        foundation::MessageKind::Error);
            return false;
        }
        upload(aFilename, this, copy);
        if (WillCloseAfterSave)
            ShouldCloseAfterFtpSave = true;
        FireDocumentSignal(QStringLiteral("document_after_save"), this);
        return true;
    }

    if (!saveLocalFile(aFilename, Done))
        return false;
    if (!FBackgroundSave) // else once the file is durable
        FireDocumentSignal(QStringLiteral("document_after_save"), this);
    return true;
}

namespace {

// The document's text as it is written: the lines with breaks of the TextFormat setting
// between them (CR LF, LF or CR), none after the last. A CR LF inside a line's own text
// becomes the chosen break too, as when the text was joined with CR LF and then converted.
bool WriteDocumentText(const editor::TEasyStrings &Lines, int Style,
                       const foundation::TTextPut &Put, const foundation::TUtf8Put &PutUtf8)
{
    const editor::TEasyLineBreak kind = Style == 1   ? editor::TEasyLineBreak::lbLF
                                        : Style == 2 ? editor::TEasyLineBreak::lbCR
                                                     : editor::TEasyLineBreak::lbCRLF;
    const QString brk = editor::LineBreakText(kind);
    return Lines.WriteText(
        kind, false,
        [&](QStringView Piece) {
            if (kind == editor::TEasyLineBreak::lbCRLF || !Piece.contains(QStringView(u"\r\n")))
                return Put(Piece);
            return Put(foundation::ReplaceLineBreaks(Piece, brk, false));
        },
        qsizetype(1) << 20, PutUtf8);
}

// A save that takes a while keeps the window painted and says how far it is: the events
// other than the user's input are served between pieces (keys wait until the save ends,
// as the status bar says), at most every kPumpMs once the save took kPumpAfterMs.
class TSaveProgress {
public:
    TSaveProgress(QString Name, qint64 Total)
        : FName(std::move(Name)), FTotal(std::max<qint64>(Total, 1))
    {
        FSince.start();
    }
    ~TSaveProgress()
    {
        if (FShown)
            if (const auto &message = ShellHooks().SetStatusMessage)
                message(QString(), false);
    }
    void Advance(qint64 Chars)
    {
        FDone += Chars;
        if (FSince.elapsed() < kPumpAfterMs || (FLast.isValid() && FLast.elapsed() < kPumpMs))
            return;
        FLast.start();
        if (const auto &message = ShellHooks().SetStatusMessage) {
            message(QStringLiteral("Saving %1: %2% (typing waits until it is saved)")
                        .arg(FName)
                        .arg(std::min<qint64>(100, FDone * 100 / FTotal)),
                    false);
            FShown = true;
        }
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }

private:
    static constexpr int kPumpAfterMs = 50;
    static constexpr int kPumpMs = 50;
    QString FName;
    qint64 FTotal = 1;
    qint64 FDone = 0;
    QElapsedTimer FSince, FLast;
    bool FShown = false;
};

} // namespace

// A single-byte code page cannot hold every character: written in it, the
// others would silently become question marks. The user chooses: UTF-8 instead
// (Yes), the code page anyway (No), or no save (Cancel).
bool TChildForm::keepsEveryCharacter(const foundation::TTextProducer &Text)
{
    const foundation::TEncoding *encoding =
        TextEncoding ? TextEncoding : foundation::TEncoding::Default();
    if (!encoding->IsSingleByte())
        return true;
    // Plain ASCII fits every code page: most style sheets need no round trip.
    const bool fits = Text(
        [encoding](QStringView Piece) {
            return std::all_of(Piece.cbegin(), Piece.cend(),
                               [](QChar c) { return c.unicode() < 0x80; }) ||
                   encoding->GetString(encoding->GetBytes(Piece)) == Piece;
        },
        foundation::TUtf8Put());
    if (fits)
        return true;
    const foundation::PromptAnswer answer = foundation::AskQuestion(
        QStringLiteral("%1 holds characters that code page %2 can not store: saved in it, they "
                       "would become question marks.\r\n\r\nSave it in UTF-8 instead?")
            .arg(ShortName(FCaption))
            .arg(encoding->CodePage()),
        foundation::PromptButtons::YesNoCancel, foundation::MessageKind::Warning,
        foundation::PromptAnswer::Yes);
    if (answer == foundation::PromptAnswer::Cancel)
        return false;
    if (answer == foundation::PromptAnswer::Yes) {
        TextEncoding = foundation::NoBOMUtf8Encoding();
        if (const auto &status = ShellHooks().SetStatusEncoding;
            status && FormManager().ActiveChild() == this)
            status(TextEncoding);
    }
    return true;
}

bool TChildForm::saveLocalFile(const QString &aFilename, std::function<void(bool)> *Done)
{
    if (FSaveMarkers)
        UpdateIncludeFiles(*Editor, QFileInfo(aFilename).absolutePath());
    // On an agent's behalf a backup that could not be made is said on the
    // status line: a message box would hold up the agent's answer.
    QString backupError;
    if (!foundation::BackupBeforeSave(aFilename, &backupError)) {
        if (!platform::ConfinedScope::noteFailure(aFilename, backupError))
            foundation::ShowMessage(backupError, foundation::MessageKind::Warning);
        else if (const auto &status = ShellHooks().SetStatusMessage)
            status(backupError, true);
    }
    // The user's save of a big document goes on in the background once its bytes are all
    // in the new file: the sync is most of the time a big save takes, and the text on disk
    // is then fixed whatever is typed meanwhile.
    // (A save confined for an agent stays on its thread, where its confinement holds.)
    QString inside;
    const bool background = Done &&
                            EditSource().Strings().CharCount() >= BackgroundSaveChars &&
                            !platform::ConfinedScope::folderFor(aFilename, inside);
    std::shared_ptr<TBackgroundSave> job;
    if (background) {
        job = std::make_shared<TBackgroundSave>();
        job->FileName = aFilename;
        job->OldName = FName;
        job->Serial = ++backgroundSaveSerial;
    }
    QString why;
    if (!writeSavedText(aFilename, why, job.get(), job ? &job->Version : nullptr)) {
        if (why.isEmpty())
            return false; // the user kept the document unsaved
        // A save for an agent (under its confinement) is told by the agent's
        // road, a refusal as a refusal: no box that would hold up its answer.
        if (!platform::ConfinedScope::noteFailure(aFilename, why))
            foundation::ShowMessage(foundation::SaveError + QStringLiteral("\r\n\r\n") + why,
                                    foundation::MessageKind::Error);
        return false;
    }
    if (job) {
        job->Done = std::exchange(*Done, {});
        FBackgroundSave = job;
        return true;
    }
    finishSave(aFilename, FName);
    return true;
}

bool TChildForm::writeRemoteCopy(QString &Copy, QString &Why)
{
    QString folder;
    try {
        folder = foundation::GetTempDir();
    } catch (const std::exception &e) {
        Why = QString::fromLocal8Bit(e.what());
        return false;
    }
    {
        // A name of its own in the private folder; the writer replaces the file.
        QTemporaryFile name(folder + QStringLiteral("mzsaveXXXXXX.tmp"));
        name.setAutoRemove(false);
        if (!name.open()) {
            Why = name.errorString();
            return false;
        }
        Copy = name.fileName();
    }
    if (writeSavedText(Copy, Why))
        return true;
    QFile::remove(Copy);
    Copy.clear();
    return false;
}

bool TChildForm::startBackgroundWrite(const QString &aFilename, TBackgroundSave &Job,
                                      const foundation::TTextProducer &Text, QString &Why)
{
    Job.File = std::make_unique<platform::CheckedFile>(aFilename);
    // Opened here, so that a folder we may not write in is told at once, as in the foreground.
    if (!Job.File->open(QIODevice::WriteOnly)) {
        Why = Job.File->errorString();
        return false;
    }
    TBackgroundSave *raw = &Job;
    Job.Worker = std::thread([this, raw] {
        try {
            if (!raw->writeAll()) {
                raw->Saved = false;
                if (raw->Dropped)
                    return; // the window's thread gave it up and joins this thread
            } else {
                if (BeforeBackgroundCommit)
                    BeforeBackgroundCommit();
                raw->Saved = raw->File->commit();
                if (!raw->Saved)
                    raw->Why = raw->File->errorString();
            }
        } catch (const std::exception &e) {
            raw->Saved = false;
            raw->Why = QString::fromLocal8Bit(e.what());
        }
        // Finished on the window's thread; not at all when the window went first (its
        // destructor joined this thread; Qt drops the call with it).
        const quint64 serial = raw->Serial;
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (FBackgroundSave && FBackgroundSave->Serial == serial)
                    WaitForSave();
            },
            Qt::QueuedConnection);
    });
    TBlockPipe pipe(Job);
    pipe.open(QIODevice::WriteOnly);
    QString why;
    if (!foundation::WriteTextPieces(Text, pipe, TextEncoding, &why) || !pipe.finish()) {
        Why = Job.WriteFailed ? QString() : why; // the worker's reason, once it is joined
        return false;
    }
    return true;
}

bool TChildForm::writeSavedText(const QString &aFilename, QString &Why, TBackgroundSave *Job,
                                quint64 *Version)
{
    Why.clear();
    // The text goes to the file a piece at a time, straight from the lines: a big document
    // is never held a second time, as one text or as its bytes (a background save holds
    // only the blocks its worker has not written yet).
    const editor::TEasyStrings &lines = EditSource().Strings();
    const int style = foundation::Options.Files.TextFormat;
    const foundation::TEncoding *encoding =
        TextEncoding ? TextEncoding : foundation::TEncoding::Default();
    // A code page's save reads the text twice (the characters it cannot hold are looked for
    // first): both passes serve the window and count in its progress.
    quint64 version = 0;
    QString why;
    bool saved = false;
    {
        const qint64 chars = lines.CharCount() + 2 * qint64(lines.Count());
        TSaveProgress progress(ShortName(FCaption), encoding->IsSingleByte() ? 2 * chars : chars);
        const QScopedValueRollback<bool> saving(FSaving, true);
        const foundation::TTextProducer text = [&](const foundation::TTextPut &Put,
                                                   const foundation::TUtf8Put &PutUtf8) {
            // Progress in characters; bytes read from a UTF-8 file are nearly as many.
            return WriteDocumentText(
                lines, style,
                [&](QStringView Piece) {
                    if (!Put(Piece))
                        return false;
                    progress.Advance(Piece.size());
                    return true;
                },
                PutUtf8 ? foundation::TUtf8Put([&](QByteArrayView Utf8) {
                    if (!PutUtf8(Utf8))
                        return false;
                    progress.Advance(Utf8.size());
                    return true;
                })
                        : foundation::TUtf8Put());
        };
        // Taken before the check: a change while either pass served the window fails the
        // save rather than write characters the check did not see.
        version = lines.ChangeCount();
        if (!keepsEveryCharacter(text))
            return false; // Why stays empty: the user chose not to save
        if (Job) {
            try {
                saved = startBackgroundWrite(aFilename, *Job, text, why);
            } catch (const std::exception &e) {
                why = QString::fromLocal8Bit(e.what());
                saved = false;
            }
        } else {
            saved = foundation::SaveTextPiecesToFile(text, aFilename, TextEncoding, &why);
        }
    }
    if (saved && lines.ChangeCount() != version)
        saved = false; // cannot happen while input waits; said plainly if it ever does
    if (Job) {
        // The worker goes on with the file only when every byte of this text is in it.
        Job->end(!saved);
        if (!saved && Job->Worker.joinable()) {
            Job->Worker.join();
            if (why.isEmpty() || Job->WriteFailed)
                why = Job->Why;
        }
    }
    if (Version)
        *Version = version;
    if (!saved) {
        if (lines.ChangeCount() != version)
            why = QStringLiteral("The text was changed while it was being saved.");
        Why = why.isEmpty() ? QStringLiteral("The file could not be written.") : why;
        return false;
    }
    return true;
}

void TChildForm::finishSave(const QString &aFilename, QString OldName, bool TextChanged)
{
    const TShellHooks &hooks = ShellHooks();
    if (TextChanged) {
        // Edits typed after the saved bytes were taken: not on disk, so still modified and
        // still to be copied for recovery.
        EditSource().ForgetSavePoint();
    } else {
        if (hooks.SetStatusModified && FormManager().ActiveChild() == this)
            hooks.SetStatusModified(false);
        EditSource().SetJustSaved();
        FlagIsDirty = false;
    }
    if (foundation::Options.Files.CrashRecovery)
        foundation::RemoveRecoveryCopy(FName, FCaption);
    UpdateDocumentPanel(this, 1);
    SetAgeForAllViews(FileAge(aFilename));
    DocumentChanged(); // pages that read the file from the disk see it anew
    // Pages previewed beside the sheet now read it from the disk.
    if (DocType == dtCSS)
        StyleSheetEdited(aFilename);

    // A Save As renames every view of the document.
    const bool renamed = FName != aFilename;
    TChildFormList &manager = FormManager();
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i) {
        TChildForm *f = manager.GetChild(i);
        if (!f || (f != this && !SharesSourceWith(*f)) || f->FName == aFilename)
            continue;
        f->FName = aFilename;
        f->FCaption = aFilename;
        f->HoldFolder(); // the folder it was saved in, from now on
        UpdateDocumentPanel(f, 1);
        if (hooks.UpdateAppTitle)
            hooks.UpdateAppTitle();
    }
    if (!HeldFolder)
        HoldFolder();
    // The preview files go with the preview: a window that shows none keeps
    // none beside the document after a save (its next preview writes them).
    UpdatePreviewFile(true, OldName, TabIndex() != kTabCode);
    if (renamed)
        RefreshWatchedFiles();
    if (!foundation::Options.Settings.SelectedProject.isEmpty())
        if (const auto &rescan = PublishingHooks().RescanProjectFile)
            rescan(aFilename);
}

void TChildForm::SaveFileAs(bool NoChDir)
{
    const auto &dialog = ShellHooks().SaveAsDialog;
    if (!dialog) {
        foundation::ShowMessage(QStringLiteral("%1 can not be saved under a new name here: there "
                                               "is no save dialog.")
                                    .arg(ShortName(FCaption)),
                                foundation::MessageKind::Error);
        return;
    }
    for (;;) {
        const QString title =
            foundation::FormatText(foundation::strSaveDocAs, {ShortName(FCaption)});
        QString suggested;
        QString folder;
        if (foundation::IsFtpFileName(FName)) {
            suggested = ShortName(FCaption).mid(5);
        } else if (IsUntitled()) {
            suggested = FCaption;
        } else if (!NoChDir) {
            suggested = FName;
            folder = QFileInfo(FName).absolutePath();
        } else {
            suggested = QFileInfo(FName).fileName();
        }
        const bool ownFolder = !folder.isEmpty();
        if (!ownFolder)
            folder = SaveDialogFolder();
        const int startIndex =
            foundation::GetMyEncoding(TextEncoding, foundation::Options.Files.DefaultEncoding);
        int encodingIndex = startIndex;
        const QString chosen = dialog(title, suggested, folder, encodingIndex).trimmed();
        if (chosen.isEmpty())
            return;

        if (chosen != FName) {
            TChildForm *other = FindDocumentByFileName(chosen);
            if (other && other != this && !SharesSourceWith(*other)) {
                if (other->IsModified()) {
                    const foundation::PromptAnswer answer = foundation::AskQuestion(
                        foundation::FormatText(foundation::strFileAlreadyOpen, {chosen}),
                        foundation::PromptButtons::OkCancel, foundation::MessageKind::Information,
                        foundation::PromptAnswer::Cancel);
                    if (answer != foundation::PromptAnswer::Ok)
                        return;
                    other->SetModified(false);
                }
                other->CloseWindow();
            }
        }
        // The same index keeps the document's own encoding: a file read in another
        // single-byte code page stays in it rather than becoming the default one.
        if (encodingIndex != startIndex)
            TextEncoding = foundation::GetTextEncoding(encodingIndex);

        if (SaveFile(chosen, 0, false)) {
            if (!ownFolder)
                RememberSaveDialogFolder(chosen);
            InitDocType(false);
            FCaption = chosen;
            TShellHooks &hooks = ShellHooks();
            AddToHistoryList(hooks.ReopenList, chosen, 12);
            AddToHistoryList(hooks.OpenFromList,
                             foundation::IncludeTrailingSlash(QFileInfo(chosen).absolutePath()),
                             kOpenFromLimitAfterSaveAs);
            if (hooks.HistoryListsChanged)
                hooks.HistoryListsChanged();
            UpdateDocumentPanel(this, 1);
            if (hooks.UpdateAppTitle)
                hooks.UpdateAppTitle();
            if (hooks.SetStatusEncoding)
                hooks.SetStatusEncoding(TextEncoding);
            if (hooks.InvokeCodeFeatures)
                hooks.InvokeCodeFeatures(47);
            if (hooks.RefreshFileExplorer)
                hooks.RefreshFileExplorer();
            return;
        }
        // The dialog comes back until a save succeeds or the user cancels.
        NoChDir = false;
    }
}

void TChildForm::noteFileGone()
{
    if (FAge == 0 || !FileGoneFromDisk(FName))
        return;
    // Told once: the document now stands for a file that is not there.
    SetAgeForAllViews(0);
    // Its text is no longer on disk anywhere: closing asks, and a save
    // writes the file again.
    SetModified(true);
    foundation::ShowMessage(QStringLiteral("File %1 was deleted or moved by another "
                                           "program.\r\n\r\nIts text is still open here; save "
                                           "it to keep it.")
                                .arg(foundation::GetDisplayFileName(FName)),
                            foundation::MessageKind::Warning);
}

void TChildForm::OnActivateTimer()
{
    if (!FormManager().ActiveChild() || FlagClosed)
        return;
    // Our own save renames the new file in before it sets the age it expects: the check
    // waits for it (and then finds no change).
    if (savingFile())
        return;
    if (!FileChangedOnDisk(FName, FAge, !IsModified())) {
        noteFileGone();
        return;
    }
    QString text;
    const foundation::TEncoding *encoding = nullptr;
    bool foundByContent = false;
    if (!foundation::LoadDocumentTextEx(FName, text, encoding, foundByContent)) {
        // The reader has said why; the same change is not reported again at
        // every activation (the message itself activates the window again).
        SetAgeForAllViews(FileAge(FName));
        return;
    }
    if (text == TextWithBreaks()) {
        SetAgeForAllViews(FileAge(FName));
        return;
    }
    bool reload = true;
    if (IsModified()) {
        SetAgeForAllViews(0);
        const int onChanged = foundation::Options.Files.OnChanged;
        if (onChanged == 0)
            reload = foundation::AskQuestion(
                         foundation::FormatText(foundation::strWantReload, {FName}),
                         foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
                         foundation::PromptAnswer::No) == foundation::PromptAnswer::Yes;
        else
            reload = onChanged == 1;
    }
    if (!reload)
        return;
    ReloadDocumentText(this, text, false, true, false);
    if (encoding && encoding != TextEncoding && foundByContent) {
        TextEncoding = encoding;
        if (const auto &status = ShellHooks().SetStatusEncoding)
            status(TextEncoding);
    }
    if (const auto &refresh = ShellHooks().RefreshVisiblePreviews)
        refresh(FName);
}

} // namespace documents
