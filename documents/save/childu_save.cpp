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

#include <QFileInfo>

#include <algorithm>

namespace documents {

namespace {

constexpr int kOpenFromLimitAfterSaveAs = 5;

const QString kCannotSave = QStringLiteral(
    "The file can not be saved.\r\n\r\nPossible reasons:\r\n* File is locked by some other "
    "application or background service\r\n* File is read-only\r\n* The drive is full or "
    "write-protected");

} // namespace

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
            QStringLiteral("Another application has updated file\r\n%1\r\nDo you want to continue "
                           "with save?")
                .arg(FName),
            foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
            foundation::PromptAnswer::No);
        if (answer != foundation::PromptAnswer::Yes)
            return false;
    }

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
        upload(aFilename, this);
        if (WillCloseAfterSave)
            ShouldCloseAfterFtpSave = true;
        FireDocumentSignal(QStringLiteral("document_after_save"), this);
        return true;
    }

    if (!saveLocalFile(aFilename))
        return false;
    FireDocumentSignal(QStringLiteral("document_after_save"), this);
    return true;
}

// A single-byte code page cannot hold every character: written in it, the
// others would silently become question marks. The user chooses: UTF-8 instead
// (Yes), the code page anyway (No), or no save (Cancel).
bool TChildForm::keepsEveryCharacter(const QString &Text)
{
    const foundation::TEncoding *encoding =
        TextEncoding ? TextEncoding : foundation::TEncoding::Default();
    if (!encoding->IsSingleByte())
        return true;
    // Plain ASCII fits every code page: most style sheets need no round trip.
    const bool ascii =
        std::all_of(Text.cbegin(), Text.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii || encoding->GetString(encoding->GetBytes(Text)) == Text)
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

bool TChildForm::saveLocalFile(const QString &aFilename)
{
    UpdateIncludeFiles(*Editor, QFileInfo(aFilename).absolutePath());
    foundation::BackupBeforeSave(aFilename);
    const QString text =
        foundation::ApplyLineBreakStyle(TextWithBreaks(), foundation::Options.Files.TextFormat);
    if (!keepsEveryCharacter(text))
        return false;
    QString why;
    if (!foundation::SaveTextToFile(text, aFilename, TextEncoding, &why)) {
        foundation::ShowMessage(why.isEmpty() ? kCannotSave
                                              : kCannotSave + QStringLiteral("\r\n\r\n") + why,
                                foundation::MessageKind::Error);
        return false;
    }
    finishSave(aFilename, FName);
    return true;
}

void TChildForm::finishSave(const QString &aFilename, QString OldName)
{
    const TShellHooks &hooks = ShellHooks();
    if (hooks.SetStatusModified && FormManager().ActiveChild() == this)
        hooks.SetStatusModified(false);
    EditSource().SetJustSaved();
    FlagIsDirty = false;
    if (foundation::Options.Files.CrashRecovery)
        foundation::RemoveRecoveryCopy(FName, FCaption);
    UpdateDocumentPanel(this, 1);
    SetAgeForAllViews(FileAge(aFilename));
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
        UpdateDocumentPanel(f, 1);
        if (hooks.UpdateAppTitle)
            hooks.UpdateAppTitle();
    }
    UpdatePreviewFile(true, OldName);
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
        const QString title = QStringLiteral("Save %1 As").arg(ShortName(FCaption));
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
                        QStringLiteral("File %1 is already open and has unsaved changes. Do you "
                                       "want to replace it?")
                            .arg(chosen),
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
                         QStringLiteral("Another application has updated file\r\n%1\r\nLoad it "
                                        "and discard your unsaved changes?")
                             .arg(FName),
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
