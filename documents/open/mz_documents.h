#pragma once

// The document-level procedures through which the rest of the program opens,
// creates, finds, reloads, saves and lists documents. All run on the main
// thread and reach the windows through the window manager (FormManager).

#include <QString>
#include <QStringList>

#include <functional>

namespace editor {
class TCustomEasyEdit;
}
namespace foundation {
class TEncoding;
}

namespace documents {

class TChildForm;

// --- Opening ----------------------------------------------------------------------

// The open road: trims the name, reuses a window that shows it (asking to revert
// when the file changed), hands remote names to the FTP engine, reads a local
// file with encoding detection and docks a new window. True when a window now
// shows the file.
bool OpenFile(const QString &FileName, bool NotYetVisible);
bool IsFileOpen(const QString &FileName);
// The last window in tab order whose name is FileName, compared exactly (two
// names that differ in letter case are two files). The name is not trimmed.
TChildForm *FindDocumentByFileName(const QString &FileName);
// Creates, fills, types, docks and announces a window. Caption empty: the
// untitled caption of the name's extension.
TChildForm *CreateDocumentWindow(const QString &FileName, const QString &Caption,
                                 const QString &Text, bool NotYetVisible, bool Modified,
                                 const foundation::TEncoding *Encoding);
// Puts a new window into the document area (the shell's dock site when it is
// installed) and shows it unless it opens in the background.
void DockDocumentWindow(TChildForm *Form, bool NotYetVisible);
// A second window on the same document (same edit source).
TChildForm *CreateDocumentView(TChildForm *Form);
bool OpenFileAtLine(const QString &FileName, int Line, int Column);
// The open dialog, starting in Folder (empty: where the last open was).
void OpenFilesWithDialog(const QString &Folder = QString());
// Points the open dialog and the save dialog of documents without a folder
// of their own at Folder (a project's root when the project becomes current).
void SetFileDialogFolder(const QString &Folder);
QString SaveDialogFolder();
// A document without a folder of its own was saved as FileName: the next
// such save starts beside it.
void RememberSaveDialogFolder(const QString &FileName);
// Opens a document whose text was downloaded: reloads the window of that name
// keeping the caret, or creates one.
void OpenLoadedFile(const QString &FileName, const QString &Text,
                    const foundation::TEncoding *Encoding, bool NotYetVisible);

// While a batch is open, opened names collect and join the Reopen and Open
// From lists at its end, the last opened on top. Batches do not nest.
void BeginReopenBatch();
void EndReopenBatch();

// True when the editor's text differs from the file's text, line by line (the
// line-break style does not count; letter case does).
bool EditorTextDiffersFromDisk(TChildForm *Form);

// --- Untitled documents ----------------------------------------------------------

void NewDocument(const QString &Name, const QString &Text, bool Modified);
// The New command: an untitled document of the DocType option with its template.
void NewDefaultDocument();
// An untitled document of a kind of data/newdoc.ini ("htm", "css" ...): its
// "Extension" (default: the kind) and the text of its "Template" in the
// user's templates folder (empty when there is none or it cannot be read).
void NewDocumentOfType(const QString &Kind);
// The built-in page of a new HTML document.
QString DefaultHtmlSkeleton();

// --- Reloading ------------------------------------------------------------------------

// Reads the window's file again into its lines (Revert), keeping the caret and view
// where they were; false, the text left as it was, when the file cannot be read.
bool RevertDocument(TChildForm *Form, bool Silent);
// Replaces a window's text keeping caret and scroll position; AsDiff replaces only
// the lines that changed, as one undoable edit.
void ReloadDocumentText(TChildForm *Form, const QString &Text, bool Modified, bool AsDiff,
                        bool Silent);
void ReplaceEditorTextByDiff(editor::TCustomEasyEdit &Editor, const QString &Text);
// Text split at CR LF, lone CR or lone LF; a break at the very end adds no line.
QStringList SplitTextLines(const QString &Text);

// --- Dock panel and lists -----------------------------------------------------------------

// Action 0 closes the window's dock panel, 1 updates the caption and hint of every
// view of its document, 2 shows it; every call marks the tab list changed for
// crash recovery.
void UpdateDocumentPanel(TChildForm *Form, int Action);
// Writes the open documents as a file list (UTF-8 with a byte-order mark, CR LF).
// The list with the untitled documents is the crash-recovery step's, which tells
// the user itself: a failure then only comes back in Why. The other list shows
// its failure. False when the list could not be written.
bool SaveFileList(const QString &FileName, bool IncludeUntitled, QString *Why = nullptr);
// Opens every entry of a file list; with Recovery untitled entries and the
// crash-recovery copies come back as modified documents.
void LoadFileList(const QString &FileName, bool Recovery);
// The entries of a file list: UTF-8 or UTF-16 by their byte-order mark, UTF-8
// when the bytes are valid UTF-8, else the legacy code page; any line break.
QStringList ReadFileList(const QString &FileName);

QString GetActiveFileName();
int GetActiveDocType();
TChildForm *GetActiveChild();
editor::TCustomEasyEdit *GetActiveEditor();
QStringList GetOpenFileNames();
void RefreshAllEditors();

// --- Saving and changes on disk ----------------------------------------------------------

// The file's time stamp in milliseconds since the epoch; 0 when it has none.
qint64 FileAge(const QString &FileName);
// The time stamp is read on a helper thread and given up (unknown, so not
// changed) after a second: a file on a network share that stopped answering
// must not hang the window that was just activated.
bool FileChangedOnDisk(const QString &FileName, qint64 Age, bool Force);
// True when the local file FileName is known to be gone from the disk (not
// waited for longer than the changed-on-disk test waits).
bool FileGoneFromDisk(const QString &FileName);
// Replaces how that check reads the time stamp (tests); empty: FileAge.
void SetChangedOnDiskAgeReader(std::function<qint64(const QString &FileName)> Reader);
void SaveActiveDocument();
// Saves every modified document; false when any of them was not written.
bool SaveAllModified();

// Installs the document services the foundation's crash recovery and dialogs
// call (file lists, new documents, the window list).
void InstallDocumentServices();

} // namespace documents
