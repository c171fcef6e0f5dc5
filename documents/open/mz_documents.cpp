#include "documents/open/mz_documents.h"

#include "documents/editing/editprocs.h"
#include "documents/editing/edittext.h"
#include "documents/htmledit/mz_htmledit.h"

#include "documents/hooks/dochooks.h"
#include "documents/save/filewatch.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/mz_recovery.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "platform/ConfinedFile.h"
#include "platform/RecentDocuments.h"
#include "platform/RegularFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <climits>
#include <memory>

namespace documents {

namespace {

// Holds the shell's bar updates for the length of a batch of window changes.
class TBarUpdate {
public:
    TBarUpdate()
    {
        if (const auto &begin = ShellHooks().BeginBarUpdate)
            begin();
    }
    ~TBarUpdate()
    {
        if (const auto &end = ShellHooks().EndBarUpdate)
            end();
    }
    TBarUpdate(const TBarUpdate &) = delete;
    TBarUpdate &operator=(const TBarUpdate &) = delete;
};

std::unique_ptr<QStringList> batchNames;
std::unique_ptr<QStringList> batchFolders;
QString lastOpenFolder;
// Where a save dialog starts for a document that has no folder of its own
// (untitled, or remote): the current project's root once one is chosen, then
// wherever the last such save went.
QString lastSaveFolder;

constexpr int kReopenLimit = 12;
constexpr int kLineBreakLF = 1;
constexpr qint64 kLargestDocumentBytes = 1000 * 1000 * 1000;
// From this size on the user is asked first: such a file takes seconds and
// gigabytes to open, and was more often chosen by mistake than on purpose.
constexpr qint64 kAskBeforeOpeningBytes = qint64(256) * 1024 * 1024;
constexpr int kOpenFromLimit = 9;

void historyChanged()
{
    if (const auto &changed = ShellHooks().HistoryListsChanged)
        changed();
}

QString folderOf(const QString &FileName)
{
    return foundation::IncludeTrailingSlash(QFileInfo(FileName).absolutePath());
}

void addToRecentDocuments(const QString &FileName)
{
    // Off the open road: the shared list may be large and is written whole.
    QTimer::singleShot(0, [FileName] {
        platform::addToRecentDocuments(FileName, QStringLiteral("Corvane"),
                                       QStringLiteral("corvane %u"));
    });
}

void openRemote(const QString &FileName, bool NotYetVisible)
{
    const auto &fetch = PublishingHooks().FtpOpenText;
    if (!fetch) {
        foundation::ShowMessage(
            foundation::FormatText(foundation::OpenError,
                                   {foundation::GetDisplayFileName(FileName)}) +
                QStringLiteral("\n\nRemote files open once FTP publishing is available; it is "
                               "not yet."),
            foundation::MessageKind::Error);
        return;
    }
    fetch(
        FileName,
        [](const QString &Name, const QString &Text, const foundation::TEncoding *Encoding,
           bool Silent) { OpenLoadedFile(Name, Text, Encoding, Silent); },
        NotYetVisible);
}

// What is in the way of reading a local file, for the message that says so.
QString whyNotReadable(const QString &FileName)
{
    // Told apart before anything opens the name: opening a named pipe waits
    // for a writer, for good when none comes.
    const platform::FileKind kind = platform::fileKindOf(FileName);
    if (kind == platform::FileKind::Missing)
        return QStringLiteral("It does not exist.");
    if (kind == platform::FileKind::Folder)
        return QStringLiteral("It is a folder, not a file.");
    if (platform::isSpecialFile(kind))
        return platform::specialFileReason(kind);
    const QFileInfo info(FileName);
    if (!info.isReadable())
        return QStringLiteral("You have no permission to read it.");
    // Offsets into a document are 32-bit: a larger text could not be edited
    // safely, and reading it would take the machine's memory first.
    if (info.size() > kLargestDocumentBytes)
        return QStringLiteral("It is too large to edit here (%1; the limit is %2).")
            .arg(foundation::FormatFileSize(info.size()),
                 foundation::FormatFileSize(kLargestDocumentBytes));
    return QString();
}

// Asks before a file of kAskBeforeOpeningBytes or more is read; true when it
// is small or the user wants it all the same.
bool hugeFileWanted(const QString &FileName)
{
    const qint64 size = QFileInfo(FileName).size();
    if (size < kAskBeforeOpeningBytes)
        return true;
    const QString words = QLocale().formattedDataSize(size, 1, QLocale::DataSizeTraditionalFormat);
    return foundation::AskQuestion(
               QStringLiteral("File %1 is %2 large.\n\nOpening it takes a while and much "
                              "memory, and editing it may be slow. Open it anyway?")
                   .arg(foundation::GetDisplayFileName(FileName), words),
               foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
               foundation::PromptAnswer::Yes) == foundation::PromptAnswer::Yes;
}

void placeNavMarkAtCaret(editor::TCustomEasyEditSource &Source, editor::TCustomEasyEdit &At)
{
    const QPoint p = At.CurrentPosition();
    Source.PlaceNavigateBackMark(p.y(), p.x(), p, true);
}

TChildForm *openDocumentWindow(const QString &FileName, bool NotYetVisible);

// The files being read for a window of their own: one opened again before its window is
// made (a hand-off from a second start, an agent) is not read twice.
QStringList &openingFiles()
{
    static QStringList names;
    return names;
}

struct TOpeningFile {
    explicit TOpeningFile(const QString &Name) : FName(Name) { openingFiles().append(Name); }
    ~TOpeningFile() { openingFiles().removeOne(FName); }
    TOpeningFile(const TOpeningFile &) = delete;
    TOpeningFile &operator=(const TOpeningFile &) = delete;
    QString FName;
};

} // namespace

// ---------------------------------------------------------------------------
// Finding

TChildForm *FindDocumentByFileName(const QString &FileName)
{
    TChildForm *found = nullptr;
    TChildFormList &manager = FormManager();
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i)
        if (TChildForm *f = manager.GetChild(i); f && !f->FlagClosed && f->FName == FileName)
            found = f;
    return found;
}

bool IsFileOpen(const QString &FileName)
{
    return FindDocumentByFileName(FileName.trimmed()) != nullptr;
}

TChildForm *GetActiveChild()
{
    return FormManager().ActiveChild();
}

editor::TCustomEasyEdit *GetActiveEditor()
{
    TChildForm *f = GetActiveChild();
    return f ? f->Editor : nullptr;
}

QString GetActiveFileName()
{
    TChildForm *f = GetActiveChild();
    return f ? f->FName : QString();
}

int GetActiveDocType()
{
    TChildForm *f = GetActiveChild();
    return f ? f->DocType : 0;
}

QStringList GetOpenFileNames()
{
    QStringList names;
    TChildFormList &manager = FormManager();
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i)
        if (TChildForm *f = manager.GetChild(i); f && !f->IsUntitled())
            names.append(f->FName);
    return names;
}

void RefreshAllEditors()
{
    TChildFormList &manager = FormManager();
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i)
        if (TChildForm *f = manager.GetChild(i))
            f->RefreshEditor(true);
}

// ---------------------------------------------------------------------------
// Opening

bool EditorTextDiffersFromDisk(TChildForm *Form)
{
    // Compared line by line: a file whose only difference is its line-break style
    // would revert to the same text, so it is not offered. The editor's lines are
    // read where they are and the file's text is cut at its breaks in place, so a
    // big document is not copied twice more to be compared.
    const editor::TEasyStrings &lines = Form->EditSource().Strings();
    const int count = lines.Count();
    for (int i = 0; i < count; ++i) {
        const QStringView line = lines.LineView(i);
        if (line.contains(u'\r') || line.contains(u'\n')) {
            // A break inside a line: compared as whole texts, breaks and all.
            const QString editorText =
                foundation::ApplyLineBreakStyle(Form->TextWithBreaks(), kLineBreakLF);
            const QString diskText = foundation::ReplaceLineBreaks(
                foundation::LoadTextFromFile(Form->FName), u"\n", true);
            return editorText != diskText;
        }
    }
    const QString disk = foundation::LoadTextFromFile(Form->FName);
    // The editor's text is its lines joined by single breaks: no lines is the
    // empty text, as one empty line is.
    if (count == 0)
        return !disk.isEmpty();
    const QChar *d = disk.constData();
    const qsizetype n = disk.size();
    qsizetype at = 0;
    for (int i = 0; i < count; ++i) {
        qsizetype end = at;
        while (end < n && d[end] != u'\r' && d[end] != u'\n')
            ++end;
        if (lines.LineView(i) != QStringView(d + at, end - at))
            return true;
        const bool last = i + 1 == count;
        if (end == n)
            return !last; // the file ends before the editor's lines do
        if (last)
            return true; // the file goes on after the editor's last line
        at = end + (d[end] == u'\r' && end + 1 < n && d[end + 1] == u'\n' ? 2 : 1);
    }
    return false;
}

bool OpenFile(const QString &FileName, bool NotYetVisible)
{
    const QString name = FileName.trimmed();
    if (name.isEmpty())
        return false;
    if (TChildForm *form = FindDocumentByFileName(name)) {
        const bool remote = foundation::IsFtpFileName(name);
        if (remote || EditorTextDiffersFromDisk(form)) {
            const foundation::PromptAnswer answer = foundation::AskQuestion(
                foundation::FormatText(foundation::strWantRev,
                                       {foundation::GetDisplayFileName(name)}),
                foundation::PromptButtons::YesNo, foundation::MessageKind::Question,
                foundation::PromptAnswer::No);
            if (answer == foundation::PromptAnswer::Yes) {
                if (remote) {
                    openRemote(name, NotYetVisible);
                    return false;
                }
                return RevertDocument(form, NotYetVisible);
            }
        }
        form->Show();
        return true;
    }
    if (foundation::IsFtpFileName(name)) {
        openRemote(name, NotYetVisible);
        return false;
    }
    // Already being read (a big file, read while the window serves its events).
    if (openingFiles().contains(name))
        return false;

    const QString why = whyNotReadable(name);
    // Opened for an agent (under its confinement), the reason goes back to
    // the agent's road rather than into a box that would hold up its answer.
    if (!why.isEmpty() && platform::ConfinedScope::noteFailure(name, why))
        return false;
    if (!why.isEmpty()) {
        foundation::ShowMessage(
            foundation::FormatText(foundation::OpenError, {foundation::GetDisplayFileName(name)}) +
                QStringLiteral("\n\n") + why,
            foundation::MessageKind::Error);
        return false;
    }
    if (!hugeFileWanted(name))
        return false;
    TChildForm *form = openDocumentWindow(name, NotYetVisible);
    if (!form)
        return false;

    TShellHooks &hooks = ShellHooks();
    if (batchNames)
        batchNames->append(name);
    else
        AddToHistoryList(hooks.ReopenList, name, kReopenLimit);
    if (batchFolders)
        batchFolders->append(folderOf(name));
    else
        AddToHistoryList(hooks.OpenFromList, folderOf(name), kOpenFromLimit);
    if (!batchNames)
        historyChanged();
    addToRecentDocuments(name);

    if (editor::TCustomEasyEdit *active = GetActiveEditor())
        placeNavMarkAtCaret(form->EditSource(), *active);
    return true;
}

namespace {

// Tells the editor of a window whose file is being read how far the reading has
// got (its OnFileLoad event): (0, Size) first, then after every block read,
// (Size, Size) once it is all in. The blocks of a big file are read on a
// worker: their progress reaches the editor on the main thread, while the
// window serves its events, the latest position once.
class TLoadProgress {
public:
    TLoadProgress(TChildForm *Form, qint64 Size) : FForm(Form), FState(std::make_shared<State>())
    {
        FState->Size = Size;
        fire(FForm, *FState, 0);
    }
    foundation::TReadProgress Reader() const
    {
        QPointer<TChildForm> form(FForm);
        std::shared_ptr<State> state = FState;
        return [form, state](qint64 Pos, qint64) {
            QCoreApplication *app = QCoreApplication::instance();
            if (!app || QThread::currentThread() == app->thread()) {
                fire(form, *state, Pos);
                return;
            }
            state->Pos = Pos;
            if (!state->Posted.exchange(true) && form)
                QMetaObject::invokeMethod(
                    form.data(),
                    [form, state] {
                        state->Posted = false;
                        if (!state->Done)
                            fire(form, *state, state->Pos.load());
                    },
                    Qt::QueuedConnection);
        };
    }
    void Finish(bool Ok)
    {
        FState->Done = true;
        if (Ok)
            fire(FForm, *FState, FState->Size);
    }

private:
    struct State {
        qint64 Size = 0;
        std::atomic<qint64> Pos{0};
        std::atomic<bool> Posted{false};
        bool Done = false;
        qint64 Fired = -1;
    };
    static void fire(TChildForm *Form, State &S, qint64 Pos)
    {
        if (!Form || Pos == S.Fired)
            return;
        S.Fired = Pos;
        const auto clamp = [](qint64 V) { return int(std::min<qint64>(V, INT_MAX)); };
        if (const auto &event = Form->Editor->OnFileLoad)
            event(Form->Editor, clamp(Pos), clamp(S.Size));
    }

    TChildForm *FForm;
    std::shared_ptr<State> FState;
};

// Makes a window whose text is the given Text, or (Text null) the file FileName read
// straight into the window's line store: a large file is then read, decoded and split
// into lines in one pass, with no second copy of its text. Null when the file could not
// be read (the reader has said why).
TChildForm *makeDocumentWindow(const QString &FileName, const QString &Caption, const QString *Text,
                               bool NotYetVisible, bool Modified,
                               const foundation::TEncoding *Encoding)
{
    const bool callerNotYetVisible = NotYetVisible;
    bool markedOld = false;
    if (editor::TCustomEasyEdit *active = GetActiveEditor()) {
        placeNavMarkAtCaret(*active->EditSource(), *active);
        markedOld = true;
    }
    // The first document is always shown.
    if (!FormManager().ActiveChild())
        NotYetVisible = false;

    TBarUpdate barUpdate;
    auto *form = new TChildForm;
    form->FName = FileName;
    // Its folder is held from now on: what reaches the file later for an
    // agent goes beneath the folder it was opened from.
    form->HoldFolder();
    form->TextEncoding =
        Encoding ? Encoding
                 : foundation::GetTextEncoding(foundation::Options.Files.DefaultEncoding);
    if (!form->IsUntitled() && !foundation::IsFtpFileName(FileName) && QFileInfo(FileName).isFile())
        form->FAge = FileAge(FileName);
    form->FCaption = Caption.isEmpty() ? NextUntitledCaption(FileName) : Caption;
    form->setWindowTitle(form->FCaption);
    form->FlagNotYetActuallyVisible = NotYetVisible;

    // Word wrap stays off while the text goes in: a very long line must not be
    // wrapped only to be unwrapped.
    const bool wrap = form->Editor->WordWrap();
    if (wrap)
        form->Editor->SetWordWrap(false);
    if (Text) {
        form->EditSource().SetText(*Text);
    } else {
        bool detected = false;
        const foundation::TEncoding *read = nullptr;
        // A big file is read on a worker while the window serves its events (keys and
        // clicks wait): meanwhile the window is no document's, so nothing that runs in
        // between meets it with its text half made.
        FormManager().CloseForm(form);
        const bool closing = ShellHooks().MainWindowClosing;
        const bool loaded = [&] {
            const TOpeningFile opening(FileName);
            const auto &message = ShellHooks().SetStatusMessage;
            const bool told =
                message && QFileInfo(FileName).size() >= editor::TEasyStrings::ServeEventsBytes;
            if (told)
                message(QStringLiteral("Opening %1 (typing waits until it is read)")
                            .arg(foundation::GetDisplayFileName(FileName)),
                        false);
            TLoadProgress progress(form, QFileInfo(FileName).size());
            const bool ok =
                form->EditSource().LoadDocument(FileName, read, detected, true, progress.Reader());
            progress.Finish(ok);
            if (told)
                message(QString(), false);
            return ok;
        }();
        // The program may have been asked to end meanwhile (a termination signal).
        if (!loaded || (!closing && ShellHooks().MainWindowClosing)) {
            delete form;
            return nullptr;
        }
        FormManager().AddForm(form);
        if (read)
            form->TextEncoding = read;
    }
    // Copies carry the line breaks the document is saved with.
    form->EditSource().Strings().SetLineBreak(
        foundation::Options.Files.TextFormat == 0   ? editor::TEasyLineBreak::lbCRLF
        : foundation::Options.Files.TextFormat == 2 ? editor::TEasyLineBreak::lbCR
                                                    : editor::TEasyLineBreak::lbLF);
    const int longest = form->LongestLine();
    if (longest > kHugeWordWrapLine)
        form->ForceWordWrapOff(NotYetVisible);
    else if (wrap)
        form->Editor->SetWordWrap(true);

    if (Modified)
        form->SetModified(true);
    form->FlagIsDirty = Modified;
    if (longest > kHugeDynamicLine) {
        form->HugeDisableDynamicHighlighting = true;
        form->RefreshEditor(false);
    }

    form->InitDocType(true);
    form->LoadSettings();
    DockDocumentWindow(form, NotYetVisible);
    if (const auto &remove = ShellHooks().RemoveFromClosedTabsList)
        remove(FileName);

    if (!NotYetVisible) {
        const TShellHooks &hooks = ShellHooks();
        if (hooks.SetStatusModified)
            hooks.SetStatusModified(Modified);
        if (hooks.SetStatusSize)
            hooks.SetStatusSize(form->SavedTextLength());
        if (hooks.SetStatusEncoding)
            hooks.SetStatusEncoding(form->TextEncoding);
        // Once the document area has given the window its size: a view measured
        // before that would scroll a caret that fits out of sight.
        QMetaObject::invokeMethod(
            form,
            [form] {
                if (!form->FlagClosed)
                    form->ShowRestoredView();
            },
            Qt::QueuedConnection);
    }

    RefreshWatchedFiles();
    form->EditSource().ResetNavigateBackMarks();
    if (markedOld)
        placeNavMarkAtCaret(form->EditSource(), *form->Editor);
    if (!FileName.isEmpty() && !callerNotYetVisible)
        FireDocumentSignal(QStringLiteral("document_open"), form);
    return form;
}

TChildForm *openDocumentWindow(const QString &FileName, bool NotYetVisible)
{
    return makeDocumentWindow(FileName, FileName, nullptr, NotYetVisible, false, nullptr);
}

} // namespace

TChildForm *CreateDocumentWindow(const QString &FileName, const QString &Caption,
                                 const QString &Text, bool NotYetVisible, bool Modified,
                                 const foundation::TEncoding *Encoding)
{
    return makeDocumentWindow(FileName, Caption, &Text, NotYetVisible, Modified, Encoding);
}

void DockDocumentWindow(TChildForm *Form, bool NotYetVisible)
{
    const TShellHooks &hooks = ShellHooks();
    if (hooks.DockDocumentWindow) {
        hooks.DockDocumentWindow(Form, NotYetVisible);
        UpdateDocumentPanel(Form, 1);
    }
    // A window opened in the background waits in its tab until it is chosen.
    if (NotYetVisible)
        return;
    try {
        Form->Show();
    } catch (...) {
    }
}

TChildForm *CreateDocumentView(TChildForm *Form)
{
    TBarUpdate barUpdate;
    auto *view = new TChildForm;
    // The editor moves to the shared document before its own one is let go.
    view->Editor->SetEditSource(&Form->EditSource());
    view->ShareSourceOf(*Form);
    view->FName = Form->FName;
    view->FCaption = Form->FCaption;
    view->TextEncoding = Form->TextEncoding;
    view->FAge = Form->FAge;
    view->HeldFolder = Form->HeldFolder;
    view->HugeDisableWordWrap = Form->HugeDisableWordWrap;
    view->HugeDisableDynamicHighlighting = Form->HugeDisableDynamicHighlighting;
    view->setWindowTitle(view->FCaption);
    view->RefreshEditor(false);
    view->InitDocType(false);
    DockDocumentWindow(view, false);
    return view;
}

bool OpenFileAtLine(const QString &FileName, int Line, int Column)
{
    bool found = false;
    TChildFormList &manager = FormManager();
    for (int i = 0; i < manager.GetFormCount(); ++i)
        if (TChildForm *f = manager.GetChild(i); f && f->FName == FileName) {
            f->Show();
            found = true;
        }
    if (!found && FileName.startsWith(QLatin1Char('*')))
        for (int i = 0; i < manager.GetFormCount(); ++i)
            if (TChildForm *f = manager.GetChild(i);
                f && QLatin1Char('*') + f->FCaption == FileName) {
                f->Show();
                found = true;
            }
    const bool result = found || OpenFile(FileName, false);
    if (result && Line > 0) {
        if (editor::TCustomEasyEdit *e = GetActiveEditor()) {
            const int line = std::min(Line - 1, std::max(0, e->LineCount() - 1));
            JumpToNamedPoint(*e, QPoint(std::max(0, Column), line), true);
            try {
                e->setFocus();
            } catch (...) {
            }
        }
    }
    return result;
}

void SetFileDialogFolder(const QString &Folder)
{
    lastOpenFolder = lastSaveFolder =
        Folder.isEmpty() ? QString() : foundation::IncludeTrailingSlash(Folder);
}

QString SaveDialogFolder()
{
    return lastSaveFolder;
}

void RememberSaveDialogFolder(const QString &FileName)
{
    if (!FileName.isEmpty() && !foundation::IsFtpFileName(FileName))
        lastSaveFolder = folderOf(FileName);
}

void OpenFilesWithDialog(const QString &Folder)
{
    const auto &dialog = ShellHooks().OpenFilesDialog;
    if (!dialog)
        return;
    const QStringList names = dialog(Folder.isEmpty() ? lastOpenFolder : Folder);
    if (names.isEmpty())
        return;
    lastOpenFolder = folderOf(names.first());
    TBarUpdate barUpdate;
    for (const QString &name : names)
        OpenFile(name, false);
}

void OpenLoadedFile(const QString &FileName, const QString &Text,
                    const foundation::TEncoding *Encoding, bool NotYetVisible)
{
    TChildForm *form = FindDocumentByFileName(FileName);
    if (form) {
        ReloadDocumentText(form, Text, false, false, NotYetVisible);
        if (Encoding)
            form->TextEncoding = Encoding;
    } else {
        form = CreateDocumentWindow(FileName, FileName, Text, NotYetVisible, false, Encoding);
    }
    AddToHistoryList(ShellHooks().ReopenList, FileName, kReopenLimit);
    historyChanged();
    if (editor::TCustomEasyEdit *active = GetActiveEditor())
        placeNavMarkAtCaret(form->EditSource(), *active);
}

// ---------------------------------------------------------------------------
// Reopen batches

void BeginReopenBatch()
{
    if (batchNames)
        return;
    batchNames = std::make_unique<QStringList>();
    batchFolders = std::make_unique<QStringList>();
}

void EndReopenBatch()
{
    if (!batchNames)
        return;
    std::unique_ptr<QStringList> names = std::move(batchNames);
    std::unique_ptr<QStringList> folders = std::move(batchFolders);
    auto merge = [](QStringList &List, const QStringList &Collected, int Limit) {
        if (Collected.isEmpty())
            return;
        QStringList copy = List;
        for (const QString &item : Collected)
            AddToHistoryList(copy, item, Limit);
        List = copy;
    };
    TShellHooks &hooks = ShellHooks();
    merge(hooks.ReopenList, *names, kReopenLimit);
    merge(hooks.OpenFromList, *folders, kOpenFromLimit);
    historyChanged();
}

// ---------------------------------------------------------------------------
// Untitled documents

QString DefaultHtmlSkeleton()
{
    return QStringLiteral(
        "<!DOCTYPE HTML>\r\n\r\n<html>\r\n\r\n<head>\r\n  <title>Untitled</title>\r\n"
        "</head>\r\n\r\n<body>\r\n\r\n</body>\r\n\r\n</html>");
}

void NewDocument(const QString &Name, const QString &Text, bool Modified)
{
    CreateDocumentWindow(Name, QString(), Text, false, Modified,
                         foundation::GetTextEncoding(foundation::Options.Files.DefaultEncoding));
}

void NewDefaultDocument()
{
    const QString docType = foundation::Options.Settings.DocType.isEmpty()
                                ? QStringLiteral("CSS")
                                : foundation::Options.Settings.DocType;
    const int type = DocTypeForName(QStringLiteral("*.") + docType);
    QString templateFile = foundation::Options.DefTemplate;
    if (templateFile.isEmpty() && type == dtHTML)
        templateFile = foundation::AppFolders.TemplatesFolder + QStringLiteral("HTML/Default.htm");
    QString text;
    if (!templateFile.isEmpty() && QFileInfo(templateFile).isFile()) {
        try {
            const foundation::TEncoding *encoding = nullptr;
            text = foundation::LoadTextFromFileWithEncoding(templateFile, encoding, true) +
                   QStringLiteral("\r\n");
        } catch (...) {
            text.clear();
        }
    }
    if (text.isEmpty() && type == dtHTML)
        text = DefaultHtmlSkeleton();
    NewDocument(QStringLiteral("*.") + docType.toLower(), text, false);
}

void NewDocumentOfType(const QString &Kind)
{
    QString text;
    QString extension = Kind;
    try {
        foundation::TMemDataFile newdoc(foundation::GetExeDir() +
                                        QStringLiteral("data/newdoc.ini"));
        extension = newdoc.ReadString(Kind, QStringLiteral("Extension"), Kind);
        const QString value = newdoc.ReadString(Kind, QStringLiteral("Template"), QString());
        if (!value.isEmpty()) {
            const QString path =
                foundation::AppFolders.TemplatesFolder + foundation::BackslashToSlash(value);
            if (QFileInfo(path).isFile())
                text = foundation::LoadTextFromFile(path);
        }
    } catch (...) {
        text.clear();
    }
    NewDocument(QStringLiteral("*.") + extension, text, false);
}

// ---------------------------------------------------------------------------
// Reloading

QStringList SplitTextLines(const QString &Text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = Text.split(breaks);
    if (!Text.isEmpty() && (Text.endsWith(QLatin1Char('\n')) || Text.endsWith(QLatin1Char('\r'))))
        lines.removeLast();
    if (Text.isEmpty())
        lines.clear();
    return lines;
}

void ReplaceEditorTextByDiff(editor::TCustomEasyEdit &Editor, const QString &Text)
{
    const QStringList next = SplitTextLines(Text);
    const editor::TEasyStrings &lines = *Editor.Lines();
    const int n = lines.Count();
    const int m = int(next.size());
    int p = 0;
    while (p < n && p < m && lines.LineView(p) == next[p])
        ++p;
    if (p == n && p == m)
        return;
    int s = 0;
    while (s < n - p && s < m - p && lines.LineView(n - 1 - s) == next[m - 1 - s])
        ++s;

    editor::TRect range;
    QString replacement;
    if (s == 0) {
        if (p > 0) {
            range = {lines.LineLength(p - 1), p - 1, n > 0 ? lines.LineLength(n - 1) : 0,
                     std::max(0, n - 1)};
        } else {
            range = {0, 0, n > 0 ? lines.LineLength(n - 1) : 0, std::max(0, n - 1)};
        }
        for (int i = p; i < m - s; ++i) {
            if (i > 0 || p > 0)
                replacement += QStringLiteral("\r\n");
            replacement += next[i];
        }
    } else {
        range = {0, p, 0, n - s};
        for (int i = p; i < m - s; ++i)
            replacement += next[i] + QStringLiteral("\r\n");
    }
    Editor.SetCurrentPosition(QPoint(range.Left, range.Top));
    Editor.SetSelection(range, editor::TEasySelType::slStream);
    Editor.SetSelText(replacement);
}

namespace {

// What a reload leaves as it was: the caret, the top line and the first column shown.
struct TViewPlace {
    QPoint Caret;
    int TopLine = 0;
    int LeftChar = 0;
};

TViewPlace viewPlaceOf(TChildForm *Form)
{
    const editor::TEasyEdit &e = *Form->Editor;
    return TViewPlace{e.CurrentPosition(), e.WindowLine(), e.WindowChar()};
}

// The steps after the text of a window was read again: the modified state, the caret
// and view back where they were, and the status bar.
void afterReload(TChildForm *Form, const TViewPlace &Place, bool Modified, bool Silent)
{
    editor::TEasyEdit &e = *Form->Editor;
    if (Modified) {
        Form->SetModified(true);
        Form->FlagIsDirty = true;
    } else {
        // The text is now the file's: undoing the reload makes it unsaved again.
        Form->EditSource().SetJustSaved();
        UpdateDocumentPanel(Form, 1);
    }
    const editor::TEasyStrings &lines = *e.Lines();
    if (Place.Caret.y() < lines.Count()) {
        e.SetCurrentPosition(
            QPoint(std::min(Place.Caret.x(), lines.LineLength(Place.Caret.y())), Place.Caret.y()));
        if (Place.TopLine < e.DisplayRowCount()) {
            e.SetWindowLine(Place.TopLine);
            e.SetWindowChar(Place.LeftChar);
        }
    }
    if (!Silent) {
        const TShellHooks &hooks = ShellHooks();
        if (hooks.SetStatusModified)
            hooks.SetStatusModified(Form->IsModified());
        if (hooks.SetStatusSize)
            hooks.SetStatusSize(Form->SavedTextLength());
        if (hooks.ManageActns)
            hooks.ManageActns(true);
        Form->Show();
    }
}

} // namespace

void ReloadDocumentText(TChildForm *Form, const QString &Text, bool Modified, bool AsDiff,
                        bool Silent)
{
    editor::TEasyEdit &e = *Form->Editor;
    const TViewPlace place = viewPlaceOf(Form);
    if (!Form->IsUntitled() && QFileInfo(Form->FName).isFile())
        Form->SetAgeForAllViews(FileAge(Form->FName));

    if (Form->TextWithBreaks() != Text) {
        int longest = 0;
        for (const QString &line : SplitTextLines(Text))
            longest = std::max(longest, int(line.size()));
        if (longest > kHugeWordWrapLine)
            Form->ForceWordWrapOff(Silent);
        if (AsDiff)
            ReplaceEditorTextByDiff(e, Text);
        else
            Form->EditSource().SetText(Text);
        e.ClearSelection();
    }
    afterReload(Form, place, Modified, Silent);
}

bool RevertDocument(TChildForm *Form, bool Silent)
{
    editor::TEasyEdit &e = *Form->Editor;
    const TViewPlace place = viewPlaceOf(Form);
    // Word wrap stays off while the text goes in, as when the file was opened.
    const bool wrap = e.WordWrap();
    if (wrap)
        e.SetWordWrap(false);
    bool detected = false;
    const foundation::TEncoding *read = nullptr;
    // Read straight into the window's lines, in one pass: no text of the whole file
    // is made first and copied after.
    const bool loaded = Form->EditSource().LoadDocument(Form->FName, read, detected);
    if (loaded) {
        if (QFileInfo(Form->FName).isFile())
            Form->SetAgeForAllViews(FileAge(Form->FName));
        e.ClearSelection();
    }
    if (Form->LongestLine() > kHugeWordWrapLine)
        Form->ForceWordWrapOff(Silent);
    else if (wrap)
        e.SetWordWrap(true);
    if (!loaded)
        return false;
    afterReload(Form, place, false, Silent);
    return true;
}

// ---------------------------------------------------------------------------
// Dock panel

void UpdateDocumentPanel(TChildForm *Form, int Action)
{
    const TShellHooks &hooks = ShellHooks();
    const bool docked = hooks.IsDocked && hooks.IsDocked(Form);
    switch (Action) {
    case 0:
        if (docked && hooks.ClosePanel)
            hooks.ClosePanel(Form);
        break;
    case 1: {
        const QString caption =
            ShortName(Form->FCaption) + (Form->IsModified() ? QStringLiteral(" *") : QString());
        const QString hint = PanelHint(Form->FName, Form->FCaption);
        TChildFormList &manager = FormManager();
        for (int i = 0, n = manager.GetFormCount(); i < n; ++i) {
            TChildForm *f = manager.GetChild(i);
            if (!f || (f != Form && !f->SharesSourceWith(*Form)))
                continue;
            f->setWindowTitle(caption);
            if (hooks.SetPanelCaption && hooks.IsDocked && hooks.IsDocked(f))
                hooks.SetPanelCaption(f, caption, hint);
        }
        break;
    }
    case 2:
        if (docked && hooks.ShowPanel) {
            try {
                hooks.ShowPanel(Form);
            } catch (...) {
            }
        }
        break;
    default:
        break;
    }
    foundation::TabsChanged = true;
}

// ---------------------------------------------------------------------------
// File lists

QStringList ReadFileList(const QString &FileName)
{
    QFile f(FileName);
    if (!platform::openRegularForReading(f))
        return {};
    const QByteArray bytes = f.readAll();
    const foundation::TEncoding *encoding = nullptr;
    bool detected = false;
    QString text;
    try {
        text = foundation::DecodeTextBytes(bytes, encoding, detected, false, 0);
    } catch (...) {
        return {};
    }
    return SplitTextLines(text);
}

bool SaveFileList(const QString &FileName, bool IncludeUntitled, QString *Why)
{
    QString text;
    TChildFormList &manager = FormManager();
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i) {
        TChildForm *f = manager.GetChild(i);
        if (!f || f->FlagClosed)
            continue;
        if (!f->IsUntitled())
            text += f->FName + QStringLiteral("\r\n");
        else if (IncludeUntitled)
            text += f->FName + QLatin1Char(';') + f->FCaption + QStringLiteral("\r\n");
    }
    foundation::ForceFolders(QFileInfo(FileName).absolutePath());
    // UTF-8 with a byte-order mark: every path survives, and readers that honour
    // the mark (older versions included) read it as it was written.
    QString why;
    if (foundation::SaveTextToFile(text, FileName, foundation::MyUtf8Encoding(), &why))
        return true;
    if (why.isEmpty())
        why = QStringLiteral("Cannot write \"%1\"").arg(FileName);
    if (Why)
        *Why = why;
    // The crash-recovery step runs again and again, and tells the user which unsaved
    // documents are not protected, whichever of its files failed first.
    if (!IncludeUntitled)
        foundation::ShowMessage(QStringLiteral("The file list %1 could not be saved.\n\n%2")
                                    .arg(foundation::GetDisplayFileName(FileName), why),
                                foundation::MessageKind::Error);
    return false;
}

namespace {

// An untitled caption "UntitledN.ext" brought back keeps later new documents
// from taking its number.
void noteUntitledCaption(const QString &Caption)
{
    // In the language the copy was made in, or the current one.
    for (const QString &word : {QStringLiteral("Untitled"), foundation::Document}) {
        const QRegularExpression re(QStringLiteral("^") + QRegularExpression::escape(word) +
                                    QStringLiteral("(\\d+)"));
        const QRegularExpressionMatch m = re.match(Caption);
        if (m.hasMatch())
            ReserveUntitledNumber(m.captured(1).toInt());
    }
}

bool openRecoveryCopy(const QString &Copy, const QString &Name, const QString &Caption)
{
    QString text;
    const foundation::TEncoding *encoding = nullptr;
    if (!foundation::LoadDocumentText(Copy, text, encoding))
        return false;
    CreateDocumentWindow(Name, Caption, text, true, true, encoding);
    if (Name.startsWith(QLatin1Char('*')))
        noteUntitledCaption(Caption);
    return true;
}

// Names that are there; what cannot be opened (a pipe, a device) is then
// refused by the open routine with a message, not passed over in silence.
bool openable(const QString &Line)
{
    if (foundation::IsFtpFileName(Line))
        return true;
    const platform::FileKind kind = platform::fileKindOf(Line);
    return kind != platform::FileKind::Missing && kind != platform::FileKind::Folder;
}

} // namespace

void LoadFileList(const QString &FileName, bool Recovery)
{
    const QStringList lines = ReadFileList(FileName);
    if (lines.isEmpty())
        return;
    TBarUpdate barUpdate;
    for (const QString &line : lines) {
        if (line.isEmpty())
            continue;
        if (!Recovery) {
            if (!line.startsWith(QLatin1Char('*')) && openable(line))
                OpenFile(line, true);
            continue;
        }
        QString name = line;
        QString caption = ShortName(line);
        if (line.startsWith(QLatin1Char('*'))) {
            const qsizetype semi = line.indexOf(QLatin1Char(';'));
            name = semi >= 0 ? line.left(semi) : line;
            caption = semi >= 0 ? line.mid(semi + 1) : QString();
        }
        const QString copy = foundation::GetRecoveryFileName(name, caption);
        if (!copy.isEmpty() && QFileInfo(copy).isFile())
            openRecoveryCopy(copy, name, caption);
        else if (!line.startsWith(QLatin1Char('*')) && openable(line))
            OpenFile(line, true);
    }
}

// ---------------------------------------------------------------------------
// Services of the foundation

namespace {

// The active document's editor as the tag-dialog hand-off reads and replaces
// it: linear positions count a line break as two characters, as the text
// handed over holds CR LF breaks.
class TActiveEditorAccessImpl final : public foundation::TActiveEditorAccess {
public:
    explicit TActiveEditorAccessImpl(editor::TCustomEasyEdit &Editor) : FEditor(Editor) {}
    QString SelText() const override { return FEditor.GetSelText(); }
    // The document's text as it stands in the file: no break after the last line.
    QString Text() const override
    {
        QString text = FEditor.Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        return text;
    }
    int SelStart() const override { return FEditor.GetSelStart(); }
    int SelLength() const override { return FEditor.GetSelLength(); }
    int BlockSelMode() const override { return int(FEditor.BlockSelMode()); }
    void SetBlockSelMode(int Mode) override
    {
        FEditor.SetBlockSelMode(editor::TEasyBlockSelMode(Mode));
    }
    void ClearAllBookmarks() override { FEditor.EditSource()->ClearAllBookmarks(); }
    void SelectAll() override { FEditor.SelectAll(); }
    void SetSelText(const QString &Text) override
    {
        edit::TEditGroup group(FEditor);
        FEditor.SetSelText(Text);
    }

private:
    editor::TCustomEasyEdit &FEditor;
};

foundation::TActiveEditorAccess *activeEditorAccess()
{
    static std::unique_ptr<TActiveEditorAccessImpl> access;
    editor::TCustomEasyEdit *e = GetActiveEditor();
    if (!e) {
        access.reset();
        return nullptr;
    }
    access = std::make_unique<TActiveEditorAccessImpl>(*e);
    return access.get();
}

} // namespace

void InstallDocumentServices()
{
    foundation::TDocumentServices &docs = foundation::DocumentServices();
    docs.NewDocument = [](const QString &Name, const QString &Text, bool Modified) {
        NewDocument(Name, Text, Modified);
    };
    docs.GetActiveFileName = [] { return GetActiveFileName(); };
    docs.SaveFileList = [](const QString &FileName, bool Untitled, QString *Why) {
        return SaveFileList(FileName, Untitled, Why);
    };
    docs.LoadFileList = [](const QString &FileName, bool Recovery) {
        LoadFileList(FileName, Recovery);
    };
    InstallHtmlEditServices();
    foundation::TChildFormServices &forms = foundation::ChildFormServices();
    forms.GetFormCount = [] { return FormManager().GetFormCount(); };
    forms.GetChild = [](int Index) -> foundation::TChildFormAccess * {
        TChildForm *f = FormManager().GetChild(Index);
        return f ? &f->RecoveryAccess() : nullptr;
    };
    forms.GetEditor = activeEditorAccess;
}

} // namespace documents
