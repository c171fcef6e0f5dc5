/*
 * Answers the calls an agent makes on the IDE: Dispatch takes a tool name with JSON arguments,
 * runs the matching tool and wraps its answer as text blocks or as an error. Paths the agent names
 * are made absolute first, then tied by PathFor to a held folder before a file is read, opened or
 * saved. A diff review blocks its caller, so its record sits in FActiveDiffs, where the closing
 * and cancelling tools find the dialog while the call waits. Beside the calls a timer and a file
 * watcher share FChangeSeen, and ScanDocuments reloads unmodified documents whose file changed on
 * disk.
 */
#include "agents/bridge/idetools.h"

#include "agents/log/agentlog.h"
#include "agents/tools/AITools.h"
#include "agents/tools/toolfiles.h"
#include "agents/writes/documentwindows.h"
#include "agents/writes/filewrites.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "language/validcss.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QUrl>

#include <stdexcept>

namespace agents {

namespace {

using documents::TChildForm;

// Tells names that stand for a file on disk from the rest: an empty name, one starting with an
// asterisk or one starting with FTP:: is refused. The open-editor list, the diagnostics and the
// reload code skip such documents, since they turn the name into a file URL or look it up on disk.
bool isLocalName(const QString &Name)
{
    return !Name.isEmpty() && !Name.startsWith(u'*') && !Name.startsWith(QStringLiteral("FTP::"));
}

// Takes a snapshot of the window list with null entries dropped, so a loop over the result does
// not depend on indices of the live list. The pointers are not owned and the vector does not keep
// a window alive.
std::vector<TChildForm *> documentWindows()
{
    std::vector<TChildForm *> r;
    documents::TChildFormList &list = documents::FormManager();
    for (int i = 0; i < list.GetFormCount(); ++i)
        if (TChildForm *f = list.GetChild(i))
            r.push_back(f);
    return r;
}

// Compares the names as text once dots and doubled slashes are folded: "/srv/./a.css" equals
// "/srv/a.css". Links are not resolved, so two names that reach one file through a link count as
// different.
bool sameFile(const QString &A, const QString &B)
{
    return QDir::cleanPath(A) == QDir::cleanPath(B);
}

// Builds the input schema from name and type pairs: {"symbol", "string"} becomes
// properties.symbol.type = "string". Both containers start as an explicit object and array,
// because a tool without parameters must still give {} and [] where an untouched json value would
// give null.
json schema(std::initializer_list<std::pair<const char *, const char *>> Props,
            std::initializer_list<const char *> Required)
{
    json props = json::object();
    for (const auto &[name, type] : Props)
        props[name] = {{"type", type}};
    json req = json::array();
    for (const char *r : Required)
        req.push_back(r);
    return {{"type", "object"}, {"properties", props}, {"required", req}};
}

json tool(const char *Name, const char *Description, json Schema)
{
    return {{"name", Name}, {"description", Description}, {"inputSchema", std::move(Schema)}};
}

// Keeps a lone "/" as it is, so the root folder does not turn into an empty path: "/srv/site//"
// gives "/srv/site", while "/" stays "/".
QString stripTrailingSlash(QString Path)
{
    while (Path.size() > 1 && Path.endsWith(u'/'))
        Path.chop(1);
    return Path;
}

} // namespace

// --- Results --------------------------------------------------------------------------

json TextResult(const QStringList &Texts)
{
    // One text block for each string, in the order given. The order carries meaning: the diff
    // tools put the verdict, such as FILE_SAVED, first and the text or tab name after it.
    json content = json::array();
    for (const QString &t : Texts)
        content.push_back({{"type", "text"}, {"text", t.toStdString()}});
    return {{"content", content}};
}

json TextResult(const QString &Text)
{
    return TextResult(QStringList{Text});
}

// A failure has the same shape as a success plus the isError flag, so the message reaches the
// agent as ordinary text. Tools that merely find nothing to report on, such as a document that is
// not open for the dirty check, answer with success false in the text and leave this flag out.
json ErrorResult(const QString &Message)
{
    json r = TextResult(Message);
    r["isError"] = true;
    return r;
}

// A value of another type, null included, gives an empty string where get<std::string>() would
// throw. Callers therefore treat a wrongly typed argument just like a missing one.
QString ToQ(const json &Value)
{
    return Value.is_string() ? QString::fromStdString(Value.get<std::string>()) : QString();
}

// Dumps on one line and leaves non-ASCII characters unescaped. The replace handler matters: with
// the default one, a byte sequence that is not valid UTF-8 would make dump() throw and the whole
// answer would be lost.
QString JsonText(const json &Value)
{
    return QString::fromStdString(Value.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Arguments that are not an object, a missing key and a value that is not a string all come back
// empty. The contains() test has to precede the lookup, because operator[] on a const json may not
// be asked for an absent key.
static QString arg(const json &Args, const char *Name)
{
    return Args.is_object() && Args.contains(Name) ? ToQ(Args[Name]) : QString();
}

// --- Paths ----------------------------------------------------------------------------

QString GetAgentWorkspaceFolder()
{
    // Falls back to the home folder when the tool root is empty or is not an existing directory,
    // so relative paths still have a base. It is worked out afresh on each call, and the result
    // may change between calls when the tool root does.
    QString r = stripTrailingSlash(GetToolRootFolder());
    if (r.isEmpty() || !QFileInfo(r).isDir())
        r = stripTrailingSlash(QDir::homePath());
    return r;
}

QString ResolveAgentToolPath(const QString &Path)
{
    QString p = Path.trimmed();
    p.replace(u'\\', u'/');
    // An empty path is handed back empty. The join below would turn it into the workspace folder
    // itself, and callers test for empty to report that no path was given.
    if (p.isEmpty())
        return p;
    if (!QDir::isAbsolutePath(p))
        p = GetAgentWorkspaceFolder() + u'/' + p;
    return foundation::NormalizeLocalPath(p);
}

QString PathToFileUrl(const QString &Path)
{
    QString p = Path;
    p.replace(u'\\', u'/');
    return QUrl::fromLocalFile(p).toString(QUrl::FullyEncoded);
}

QString FileUrlToPath(const QString &Uri)
{
    QString rest = Uri;
    if (rest.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive))
        rest = rest.mid(7);
    return QUrl::fromPercentEncoding(rest.toUtf8());
}

// Failures are logged here with their reason, so a caller needs the returned bool alone.
// writeEditNote relies on this and logs just the successful case.
bool WriteUtf8File(const QString &FileName, const QString &Text)
{
    const TFileAccess r = WriteOwnFile(FileName, Text.toUtf8());
    if (!r)
        AgentLog(QStringLiteral("write failed: ") + FileName + QStringLiteral(": ") + r.message);
    return bool(r);
}

// Maps the IDE's document type number to the language id that getOpenEditors reports. Several
// types share one id, and a number without a case falls to plaintext, so a new document type needs
// its own case here to be told apart.
QString GetLanguageIdForFile(const QString &FileName)
{
    switch (foundation::GetDocTypeForFile(FileName)) {
    case 1:
    case 8:
        return QStringLiteral("html");
    case 2:
    case 22:
        return QStringLiteral("xml");
    case 3:
        return QStringLiteral("css");
    case 4:
        return QStringLiteral("javascript");
    case 6:
        return QStringLiteral("perl");
    case 9:
    case 16:
    case 21:
        return QStringLiteral("php");
    case 10:
    case 14:
        return QStringLiteral("asp");
    case 11:
        return QStringLiteral("sql");
    case 12:
    case 13:
        return QStringLiteral("ruby");
    case 17:
        return QStringLiteral("python");
    case 19:
        return QStringLiteral("scss");
    case 20:
        return QStringLiteral("less");
    case 23:
        return QStringLiteral("markdown");
    default:
        return QStringLiteral("plaintext");
    }
}

// The name is appended without a separator, so the settings folder has to end in one.
QString EditNoteFileName()
{
    return foundation::SettingsFolder() + QStringLiteral("claudecode_editnote.txt");
}

// Leaves a message for the agent outside the tool answer. ToolOpenDiff uses it in two cases: a
// rejection that carries a message, and an acceptance after the user changed the proposed text.
static void writeEditNote(const QString &Text)
{
    if (WriteUtf8File(EditNoteFileName(), Text))
        AgentLog(QStringLiteral("edit note: ") + Text);
}

// --- Tool list ------------------------------------------------------------------------

json PhpSymbolsToolEntry()
{
    json s = schema({{"symbol", "string"}}, {"symbol"});
    // schema() fills in types alone, so the parameter's description is added to the finished
    // object before it goes into the entry.
    s["properties"]["symbol"]["description"] = "Symbol name or partial name to search for";
    return tool("search_php_symbols",
                "Search PHP symbol declarations (classes, methods, functions, constants) known to "
                "the IDE's code intelligence across the whole project. Much faster than grepping "
                "when looking for where a PHP symbol is declared.",
                s);
}

json IdeInfoToolEntry()
{
    json s = schema({{"keywords", "string"}}, {});
    s["properties"]["keywords"]["description"] = "Space separated keywords to filter by";
    return tool("ide_info",
                "Get information about this IDE: menu structure, preferences, keyboard shortcuts "
                "and features. Useful when the user asks how to do something in the IDE. Optional "
                "keywords filter the information.",
                s);
}

// openDiff has to stay the first entry: TIDEAgentBridge::Tools replaces the description of
// list[0]. It then appends two tools of its own to the 13 built here, which makes its 15. The
// names must match the strings Dispatch compares against, or a listed tool would answer "Unknown
// tool".
json BuildIdeToolList()
{
    json list = json::array();
    list.push_back(
        tool("openDiff",
             "Open a diff view comparing a file with proposed new contents. Blocks "
             "until the user accepts or rejects the change.",
             schema({{"old_file_path", "string"},
                     {"new_file_path", "string"},
                     {"new_file_contents", "string"},
                     {"tab_name", "string"}},
                    {"old_file_path", "new_file_path", "new_file_contents", "tab_name"})));
    list.push_back(tool("openFile",
                        "Open a file in the IDE editor and optionally select a range of text.",
                        schema({{"filePath", "string"},
                                {"preview", "boolean"},
                                {"startText", "string"},
                                {"endText", "string"},
                                {"selectToEndOfLine", "boolean"},
                                {"makeFrontmost", "boolean"}},
                               {"filePath"})));
    list.push_back(tool("getCurrentSelection",
                        "Get the current text selection in the active editor.", schema({}, {})));
    list.push_back(tool("getLatestSelection", "Get the most recent text selection in the editor.",
                        schema({}, {})));
    list.push_back(
        tool("getOpenEditors", "Get the list of files currently open in the IDE.", schema({}, {})));
    list.push_back(
        tool("getWorkspaceFolders", "Get the current workspace/project folders.", schema({}, {})));
    list.push_back(tool(
        "getDiagnostics",
        "Get the problems the IDE's own checks find in the files open in it. Style sheets, and "
        "the style blocks of HTML and PHP pages, go through the CSS validator (unknown "
        "properties, invalid values and units, braces, quotes and semicolons; severity 1 error, "
        "2 warning). JavaScript and PHP go through a syntax scanner that finds unbalanced "
        "brackets and unterminated strings, comments, template literals and regular expressions "
        "only: other mistakes in scripts (a missing expression, an undefined name) are not "
        "checked, so an empty answer for a script does not mean it runs. Pass uri to check one "
        "file, omit it for all open files.",
        schema({{"uri", "string"}}, {})));
    list.push_back(tool("checkDocumentDirty",
                        "Check if a document open in the IDE has unsaved changes.",
                        schema({{"filePath", "string"}}, {"filePath"})));
    list.push_back(tool("saveDocument", "Save a document open in the IDE.",
                        schema({{"filePath", "string"}}, {"filePath"})));
    list.push_back(tool("close_tab", "Close a tab/dialog by name (used to dismiss diff views).",
                        schema({{"tab_name", "string"}}, {"tab_name"})));
    list.push_back(tool("closeAllDiffTabs", "Close all open diff views.", schema({}, {})));
    list.push_back(PhpSymbolsToolEntry());
    list.push_back(IdeInfoToolEntry());
    return list;
}

// --- The tool object ------------------------------------------------------------------

TIdeTools::TIdeTools()
{
    // The timer runs for the whole life of the object, twice a second. ReloadTimerTick decides on
    // each tick whether there is work, so ClientCount and FAgentReloadEnabled can be set or
    // changed later without touching the timer.
    FReloadTimer.setInterval(500);
    connect(&FReloadTimer, &QTimer::timeout, this, [this] { ReloadTimerTick(); });
    FReloadTimer.start();
}

TIdeTools::~TIdeTools()
{
    // The timer stops before the dialogs are asked to close, so no document scan starts from it
    // during the teardown. A record whose Form is null has no dialog to close.
    FReloadTimer.stop();
    for (auto &d : FActiveDiffs)
        if (d->Form)
            CloseReviewDialog(d->Form);
}

// Ends a review dialog from outside its own buttons. A visible one is finished at once with result
// code 7. One that is not visible is tried again on the next pass of the event loop, and again
// after that, until it is shown or destroyed; the timer is bound to the dialog, so a pending try
// disappears with it.
void CloseReviewDialog(QDialog *Dialog)
{
    if (Dialog->isVisible()) {
        Dialog->done(7);
        return;
    }
    // Not shown yet (the review is still building it): closed as soon as
    // its own loop runs, since a dialog closed before that would show anyway.
    QPointer<QDialog> dialog(Dialog);
    QTimer::singleShot(0, Dialog, [dialog] {
        if (dialog)
            CloseReviewDialog(dialog);
    });
}

// Runs one review and blocks until it is over. Diff must stay in FActiveDiffs for the whole call,
// because that is where the closing tools and the observer look it up. In the result, 0 means
// accepted and other values are treated as a rejection. Callers have to test Cancelled before
// Result, since a cancelled review also comes back with some outcome.
TIdeTools::TReview TIdeTools::RunReview(TActiveDiff &Diff, const QString &FullPath,
                                        const QString &OldText, const QString &Proposed,
                                        bool IsNewFile, bool HideDenyWithMessage)
{
    TReviewRequest request;
    request.DisplayName = QFileInfo(FullPath).fileName();
    request.FullPath = FullPath;
    request.Before = OldText;
    request.Proposed = Proposed;
    request.IsNewFile = IsNewFile;
    request.HideDenyWithMessage = HideDenyWithMessage;
    // close_tab and the cancellations reach the dialog through the review.
    QPointer<TIdeTools> self(this);
    TActiveDiff *diff = &Diff;
    // Records the dialog in the matching entry, so close_tab and the cancellations have something
    // to act on. A null Dialog clears Form again, and later close requests then pass over the
    // entry.
    request.Observer = [self, diff](QDialog *Dialog) {
        if (!self)
            return;
        for (auto &d : self->FActiveDiffs)
            if (d.get() == diff)
                diff->Form = Dialog;
        // A cancellation that arrived while Form was still null could do no more than set the
        // flag. The dialog is closed here, when it is first announced.
        if (Dialog && diff->Cancelled)
            CloseReviewDialog(Dialog);
    };
    // Held for the call: the review's modal loop may replace the one in use.
    const std::shared_ptr<TFileReview> review = FileReview();
    const TReviewResult r = review->Review(request);
    TReview out;
    out.Result = int(r.Outcome);
    out.Text = r.Text;
    out.Message = r.Message;
    out.Cancelled = Diff.Cancelled;
    return out;
}

// Undoes differences in line breaks that the review may have brought in. If the proposal has LF
// breaks and no CR LF, a reviewed "a\r\nb" becomes "a\nb"; if its lines then equal the proposal's,
// the proposal itself is returned. ToolOpenDiff depends on that exact return: it takes finalText
// == proposed to mean that the user changed nothing. A proposal with CR LF, or with no break at
// all, leaves the reviewed breaks as they are.
QString MatchProposal(const QString &Reviewed, const QString &Proposed)
{
    QString text = Reviewed;
    if (Proposed.contains(u'\n') && !Proposed.contains(QStringLiteral("\r\n")))
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (SameTextLines(text, Proposed))
        return Proposed;
    return text;
}

// Brings an accepted change into view in the open document; without an open document or an editor
// it does nothing. It moves the view and caret but does not touch the text.
void ScrollToFirstChangedLine(const QString &FullPath, const QString &OldText,
                              const QString &FinalText)
{
    TChildForm *f = documents::FindDocumentByFileName(FullPath);
    if (!f || !f->Editor)
        return;
    const QStringList a = documents::SplitTextLines(OldText);
    const QStringList b = documents::SplitTextLines(FinalText);
    int line = -1;
    const int n = std::min(a.size(), b.size());
    for (int i = 0; i < n && line < 0; ++i)
        if (a[i] != b[i])
            line = i;
    // The common part is equal, so the change lies at the end. With 3 old lines and 5 new ones, n
    // is 3, which is the 0-based index of the first added line; when lines were removed at the
    // end, it is the index of the first one gone.
    if (line < 0 && a.size() != b.size())
        line = n;
    if (line < 0)
        return;
    editor::TEasyEdit *e = f->Editor;
    line = std::min(line, std::max(0, e->LineCount() - 1));
    f->Show();
    const int top = e->EmGetFirstVisibleLine();
    const int rows = std::max(1, e->RowsShown());
    if (line >= top && line < top + rows)
        return;
    const QPoint old = e->CurrentPosition();
    e->SetCurrentPosition(QPoint(0, line));
    CenterEditorOnLine(*e, line);
    // Two marks are placed, one where the user was and one at the change, so that going back
    // returns to the earlier place. Without a real move of the caret there is nothing to go back
    // to.
    if (e->CurrentPosition() != old && e->EditSource()) {
        e->EditSource()->PlaceNavigateBackMark(old.y(), old.x(), old, true);
        e->EditSource()->PlaceNavigateBackMark(line, 0, old, true);
    }
}

// Shows the proposal and waits for the user's verdict. The file is not written here: on acceptance
// the agent gets the final text and writes it itself, unlike TIDEAgentBridge::ReviewAndSave, which
// saves. No value means the review was cancelled and no answer is to be sent.
std::optional<json> TIdeTools::ToolOpenDiff(const void *Conn, const QString &RequestKey,
                                            const json &Args)
{
    const QString oldPath = ResolveAgentToolPath(arg(Args, "old_file_path"));
    QString newPath = ResolveAgentToolPath(arg(Args, "new_file_path"));
    if (newPath.isEmpty())
        newPath = oldPath;
    if (newPath.isEmpty())
        return ErrorResult(QStringLiteral("openDiff: no file path provided"));
    const QString tabName = arg(Args, "tab_name");
    const QString proposed = arg(Args, "new_file_contents");

    // A link on the way, a folder whose name moved, or a pipe or device in
    // the file's place: refused, as the chat refuses them, rather than shown
    // for review as a new file.
    for (const QString &named : {newPath, oldPath}) {
        if (named.isEmpty())
            continue;
        const TAgentPath checked = PathFor(named);
        if (checked.RefusedAccess || checked.Kind == platform::EntryKind::Other)
            return ErrorResult(QStringLiteral("Access refused: ") + checked.Refusal);
    }
    QString oldText;
    bool isNew = false;
    // An open document takes precedence over the disk, so the review compares against unsaved
    // edits too. Without one, a missing old path or an old file that cannot be read makes this a
    // review of a new file.
    if (TChildForm *f = documents::FindDocumentByFileName(oldPath.isEmpty() ? newPath : oldPath))
        oldText = DocumentFileText(*f);
    else if (oldPath.isEmpty() || !ReadAgentText(PathFor(oldPath), oldText))
        isNew = true;

    // Held by unique_ptr so that the entry keeps its address when another call grows the vector
    // during the modal loop; diff and the observer both hold that address. The key, tab name and
    // connection are filled in before the review starts, because a cancellation can come in while
    // it runs.
    FActiveDiffs.push_back(std::make_unique<TActiveDiff>());
    TActiveDiff *diff = FActiveDiffs.back().get();
    diff->TabName = tabName;
    diff->RequestKey = RequestKey;
    diff->Conn = Conn;
    TReview r;
    try {
        // The agent writes the file itself: a message could not reach it.
        r = RunReview(*diff, newPath, oldText, proposed, isNew, true);
    } catch (...) {
        // Found by address and not by position, since other reviews may have come and gone while
        // this one was open. The entry has to go on the throwing path too, or later close requests
        // would still meet a record of a finished review.
        std::erase_if(FActiveDiffs, [diff](const auto &d) { return d.get() == diff; });
        throw;
    }
    std::erase_if(FActiveDiffs, [diff](const auto &d) { return d.get() == diff; });

    const QString quoted = u'"' + tabName + u'"';
    // Tested before the outcome: closing the dialog for a cancellation also produces a result,
    // which would otherwise be answered as a verdict of the user.
    if (r.Cancelled) {
        AgentLog(QStringLiteral("openDiff ") + quoted +
                 QStringLiteral(" cancelled, no response sent"));
        return std::nullopt;
    }
    if (r.Result != 0) {
        // The user's message travels in the note file and not in the answer, which carries
        // DIFF_REJECTED and the tab name whether or not there was a message. A message of blanks
        // counts as none.
        if (r.Result == 2 && !r.Message.trimmed().isEmpty())
            writeEditNote(QStringLiteral("IDE note about the rejected edit of \"") + newPath +
                          QStringLiteral("\": the user rejected the change in the IDE diff "
                                         "dialog with this message: \"") +
                          r.Message.trimmed() +
                          QStringLiteral("\". Address the user's feedback before retrying."));
        AgentLog(QStringLiteral("openDiff ") + quoted + QStringLiteral(": DIFF_REJECTED"));
        return TextResult(QStringList{QStringLiteral("DIFF_REJECTED"), tabName});
    }
    const QString finalText = MatchProposal(r.Text, proposed);
    // Equality is a reliable sign of an untouched proposal because MatchProposal returns the
    // proposal itself when just the line breaks differ.
    if (finalText == proposed) {
        AgentLog(QStringLiteral("openDiff ") + quoted +
                 QStringLiteral(": FILE_SAVED (harness writes)"));
    } else {
        writeEditNote(QStringLiteral("IDE note about the last edit of \"") + newPath +
                      QStringLiteral("\": the user reviewed the proposed change in the IDE diff "
                                     "dialog and modified it before accepting. The saved file "
                                     "must contain the user's version (as returned by openDiff). "
                                     "Respect the user's modifications - do not re-apply what "
                                     "they changed or removed."));
        AgentLog(QStringLiteral("openDiff ") + quoted +
                 QStringLiteral(": FILE_SAVED (user-modified, harness writes)"));
    }
    if (!isNew)
        ScrollToFirstChangedLine(newPath, oldText, finalText);
    return TextResult(QStringList{QStringLiteral("FILE_SAVED"), finalText});
}

// Line and column of a 0-based offset in Text, each break counted once.
static QPoint pointOfOffset(const QString &Text, int Offset, editor::TEasyEdit *E)
{
    int line = 0, lineStart = 0;
    for (int i = 0; i < Offset && i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c == u'\r') {
            if (i + 1 < Offset && i + 1 < Text.size() && Text[i + 1] == u'\n')
                ++i;
            ++line;
            lineStart = i + 1;
        } else if (c == u'\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return QPoint(E->GetRelativeChar(line, Offset - lineStart), line);
}

// The override is set by TIDEAgentBridge, which pins its session to one folder. Without it the
// answer follows the IDE's current tool root, so it can differ from one call to the next.
QString TIdeTools::WorkspaceFolder() const
{
    return FWorkspaceOverride.isEmpty() ? GetAgentWorkspaceFolder() : FWorkspaceOverride;
}

// Decides beneath which held folder a path is reached. In a session, a path inside the session
// folder goes beneath that folder, and one outside it is accepted if a document is open under that
// name, beneath the document's own folder. Otherwise the returned value carries a refusal text.
// Without a session folder, ToolPathOf decides. Problems are reported in the value and not thrown,
// unlike in TIDEAgentBridge::ResolveSessionPath.
TAgentPath TIdeTools::PathFor(const QString &FullPath) const
{
    const QString full = QDir::cleanPath(FullPath);
    QString rel;
    if (FSessionFolder) {
        if (FSessionFolder->relativeOf(full, rel))
            return AgentPathBeneath(FSessionFolder, full);
        if (TChildForm *f = documents::FindDocumentByFileName(full))
            return AgentPathBeneath(DocumentFolder(*f), full);
        TAgentPath outside;
        outside.FullPath = full;
        outside.Refusal =
            QStringLiteral("File is outside this session's project. Open it in the IDE first.");
        return outside;
    }
    return ToolPathOf(full);
}

// Entry for calls that come through Dispatch with the path still as the agent wrote it.
// TIDEAgentBridge resolves the path itself and calls the other overload directly.
json TIdeTools::ToolOpenFile(const json &Args)
{
    const QString path = ResolveAgentToolPath(arg(Args, "filePath"));
    if (path.isEmpty())
        return ErrorResult(QStringLiteral("File not found: ") + path);
    return ToolOpenFile(PathFor(path), Args);
}

// Opens the file if needed, brings it to the front and selects the requested text. The checks on
// disk apply just when no document has the name yet; one already open is used as it stands,
// unsaved changes included.
json TIdeTools::ToolOpenFile(const TAgentPath &Path, const json &Args)
{
    const QString &path = Path.FullPath;
    if (!documents::FindDocumentByFileName(path)) {
        if (Path.RefusedAccess)
            return ErrorResult(QStringLiteral("Access refused: ") + Path.Refusal);
        TFileAccess access;
        if (!Path.Exists || AgentFileKind(Path, &access) != platform::EntryKind::Regular)
            return ErrorResult(access.refused()
                                   ? QStringLiteral("Access refused: ") + access.message
                                   : QStringLiteral("File not found: ") + path);
        // The editor reads the file beneath the same folder: a folder
        // swapped for a link since the look cannot bring an outside file's
        // text into the editor, where readDocument would hand it out.
        access = RunConfined(Path, [&] { return documents::OpenFile(path, false); });
        if (access.refused())
            return ErrorResult(QStringLiteral("Access refused: ") + access.message);
    }
    // Looked up again, and this lookup decides whether opening worked: a failure that is not a
    // refusal passes the test above and ends here as "Could not open".
    TChildForm *f = documents::FindDocumentByFileName(path);
    if (!f)
        return ErrorResult(QStringLiteral("Could not open file in editor: ") + path);
    // The default is to bring the window forward. Nothing but a boolean false prevents it; a
    // string "false" or a number is ignored.
    const bool front = !(Args.is_object() && Args.contains("makeFrontmost") &&
                         Args["makeFrontmost"].is_boolean() && !Args["makeFrontmost"].get<bool>());
    if (front)
        f->Show();
    const QString startText = arg(Args, "startText");
    if (!startText.isEmpty() && f->Editor) {
        const QString text = f->TextWithBreaks();
        // The first exact match of startText counts. endText is searched from the start of that
        // match and is itself part of the selection: in "a { b }" with "a {" and "}", s is 0, the
        // brace is found at 6 and e becomes 7. If endText is missing or not found, startText alone
        // is selected; if startText is not found, the file is still reported as opened.
        const int s = text.indexOf(startText);
        if (s >= 0) {
            int e = s + startText.size();
            const QString endText = arg(Args, "endText");
            if (!endText.isEmpty()) {
                const int at = text.indexOf(endText, s);
                if (at >= 0)
                    e = at + endText.size();
            }
            editor::TEasyEdit *ed = f->Editor;
            const QPoint a = pointOfOffset(text, s, ed);
            const QPoint b = pointOfOffset(text, e, ed);
            ed->SetCurrentPosition(a);
            ed->SetSelection(editor::TRect{a.x(), a.y(), b.x(), b.y()},
                             editor::TEasySelType::slStream);
            if (ed->CurrentPosition().y() == ed->EmGetFirstVisibleLine())
                ed->SetWindowLine(std::max(0, ed->WindowLine() - 5));
        }
    }
    return TextResult(QStringLiteral("Opened file: ") + path);
}

// Describes the active editor's selection, or returns false and leaves the argument untouched when
// there is no active document or editor. With nothing selected, start and end are both the caret
// and isEmpty is true, so the agent still learns where the user is.
bool TIdeTools::SelectionObject(json &Selection)
{
    TChildForm *f = documents::GetActiveChild();
    if (!f || !f->Editor)
        return false;
    editor::TEasyEdit *e = f->Editor;
    const bool has = e->GetSelLength() > 0;
    QPoint a = e->CurrentPosition(), b = a;
    if (has) {
        const editor::TRect &r = e->SelRect();
        a = QPoint(r.Left, r.Top);
        b = QPoint(r.Right, r.Bottom);
    }
    Selection = {{"text", has ? e->GetSelText().toStdString() : std::string()},
                 {"filePath", f->FName.toStdString()},
                 {"fileUrl", PathToFileUrl(f->FName).toStdString()},
                 {"selection",
                  {{"start", {{"line", a.y()}, {"character", a.x()}}},
                   {"end", {{"line", b.y()}, {"character", b.x()}}},
                   {"isEmpty", !has}}}};
    return true;
}

// Serves both getCurrentSelection and getLatestSelection, which therefore both report the state at
// the moment of the call. No earlier selection is remembered.
json TIdeTools::ToolGetSelection()
{
    json sel;
    if (!SelectionObject(sel))
        return TextResult(JsonText({{"success", false}, {"message", "No active editor"}}));
    sel["success"] = true;
    return TextResult(JsonText(sel));
}

// Lists windows whose name stands for a local file. If the active one is unnamed or on FTP, it is
// left out and no tab in the list is marked active.
json TIdeTools::ToolGetOpenEditors()
{
    json tabs = json::array();
    TChildForm *active = documents::GetActiveChild();
    for (TChildForm *f : documentWindows())
        if (isLocalName(f->FName))
            tabs.push_back({{"uri", PathToFileUrl(f->FName).toStdString()},
                            {"isActive", f == active},
                            {"label", QFileInfo(f->FName).fileName().toStdString()},
                            {"languageId", GetLanguageIdForFile(f->FName).toStdString()},
                            {"isDirty", f->IsModified()}});
    return TextResult(JsonText({{"tabs", tabs}}));
}

json TIdeTools::ToolGetWorkspaceFolders()
{
    // There is one folder to report; its path is given again as rootPath. In a session this is the
    // pinned folder, even when the IDE has moved to another project.
    const QString folder = WorkspaceFolder();
    const std::string f = folder.toStdString();
    return TextResult(
        JsonText({{"success", true},
                  {"folders", json::array({{{"name", QFileInfo(folder).fileName().toStdString()},
                                            {"uri", PathToFileUrl(folder).toStdString()},
                                            {"path", f}}})},
                  {"rootPath", f}}));
}

namespace {

// Lines and characters count from 0; severity is 1 for an error and 2 for a warning. Source names
// the check that found the problem, so the agent can tell the CSS validator from the IDE's syntax
// check.
json diagnostic(int Line, int Character, int EndLine, int EndCharacter, int Severity,
                const QString &Message, const char *Source)
{
    return {{"range",
             {{"start", {{"line", Line}, {"character", Character}}},
              {"end", {{"line", EndLine}, {"character", EndCharacter}}}}},
            {"severity", Severity},
            {"message", Message.toStdString()},
            {"source", Source}};
}

// The 0-based line and column of a 0-based offset (CR LF, CR and LF each end a line).
void placeOf(const QString &Text, int Offset, int &Line, int &Column)
{
    Line = 0;
    int start = 0;
    const int end = std::min<int>(Offset, int(Text.size()));
    for (int i = 0; i < end; ++i) {
        const QChar c = Text[i];
        if (c == u'\r' && i + 1 < end && Text[i + 1] == u'\n')
            continue;
        if (c == u'\r' || c == u'\n') {
            ++Line;
            start = i + 1;
        }
    }
    Column = end - start;
}

// What the CSS validator finds in a style sheet, or in a page's style blocks:
// errors and warnings, placed.
json cssDiagnostics(const QString &Text, bool HtmlMode)
{
    json out = json::array();
    language::TCSSVldtnRslts results;
    bool nothing = true;
    // The rules come from the CSS level set in the user's options and from the data folder beside
    // the program. HtmlMode is passed as true for pages and false for plain style sheets.
    language::ValidateCssText(Text, foundation::Options.CSS.CSSSpec, HtmlMode, nothing,
                              foundation::GetExeDir() + QStringLiteral("data/"), results);
    for (const language::TCSSVldtnRslt &r : results)
        for (const language::TVldtnMsg &m : r.Messages) {
            // Informational messages are dropped, so whatever is not an error further down is
            // reported as a warning.
            if (m.MsgType == language::msgInfo)
                continue;
            int line = 0, column = 0, endLine = 0, endColumn = 0;
            // Start counts from 1 while placeOf counts from 0. A message without a length is
            // widened to one character so that there is something to point at: Start 5 with Length
            // 0 covers offsets 4 to 5.
            placeOf(Text, std::max(0, m.Start - 1), line, column);
            placeOf(Text, std::max(0, m.Start - 1 + std::max(1, m.Length)), endLine, endColumn);
            out.push_back(diagnostic(line, column, endLine, endColumn,
                                     m.MsgType == language::msgError ? 1 : 2, m.MsgToShow.trimmed(),
                                     "css-validator"));
        }
    return out;
}

} // namespace

// Collects problems for the open documents, or for the one that uri names. Documents without
// findings are left out, and a uri whose file is not open gives an empty list and not an error.
json TIdeTools::ToolGetDiagnostics(const json &Args)
{
    const QString uri = arg(Args, "uri");
    const QString only = uri.isEmpty() ? QString() : FileUrlToPath(uri);
    json out = json::array();
    for (TChildForm *f : documentWindows()) {
        if (!isLocalName(f->FName) || (!only.isEmpty() && !sameFile(only, f->FName)))
            continue;
        json list = json::array();
        const int type = f->DocType;
        // Style sheets, and the style blocks of pages, get the whole CSS
        // validator; its structural errors are what the background check
        // shows for a style sheet, so that one is not repeated.
        if (type == documents::dtCSS || type == documents::dtHTML || type == documents::dtPHP)
            list = cssDiagnostics(f->TextWithBreaks(), type != documents::dtCSS);
        // The line found by the editor's own background check, negative when it found nothing. It
        // is read and not computed here, so it reflects the last time that check ran.
        const int line = f->EditSource().InvalidSyntaxLine;
        if (line >= 0 && type != documents::dtCSS) {
            const QString hint = f->SilentSyntaxCheckHint.isEmpty() ? QStringLiteral("Syntax error")
                                                                    : f->SilentSyntaxCheckHint;
            // The check gives a line but no column, so the range runs from column 0 to a fixed
            // 1000. It goes in front of the validator's findings for a page.
            list.insert(list.begin(), diagnostic(line, 0, line, 1000, 1, hint, "ide"));
        }
        if (list.empty())
            continue;
        out.push_back({{"uri", PathToFileUrl(f->FName).toStdString()}, {"diagnostics", list}});
    }
    return TextResult(JsonText(out));
}

// Fills in FullPath and nothing else, which is enough because the overload below reads just that
// field. The question is answered from the open document, without going to the disk.
json TIdeTools::ToolCheckDocumentDirty(const json &Args)
{
    TAgentPath path;
    path.FullPath = ResolveAgentToolPath(arg(Args, "filePath"));
    return ToolCheckDocumentDirty(path);
}

json TIdeTools::ToolCheckDocumentDirty(const TAgentPath &Path)
{
    const QString &path = Path.FullPath;
    TChildForm *f = documents::FindDocumentByFileName(path);
    if (!f)
        return TextResult(JsonText(
            {{"success", false}, {"message", ("Document not open: " + path).toStdString()}}));
    return TextResult(JsonText(
        {{"success", true}, {"filePath", path.toStdString()}, {"isDirty", f->IsModified()}}));
}

// The folder is worked out from the document's own name, since that is the file SaveFile writes.
// Afterwards the agent's spelling is put back into FullPath for the messages and for the second
// lookup.
json TIdeTools::ToolSaveDocument(const json &Args)
{
    const QString path = ResolveAgentToolPath(arg(Args, "filePath"));
    TChildForm *f = documents::FindDocumentByFileName(path);
    if (!f)
        return ErrorResult(QStringLiteral("Document not open: ") + path);
    TAgentPath target = PathFor(f->FName);
    target.FullPath = path; // the name the agent gave, for the answers
    return ToolSaveDocument(target);
}

json TIdeTools::ToolSaveDocument(const TAgentPath &Path)
{
    const QString &path = Path.FullPath;
    TChildForm *f = documents::FindDocumentByFileName(path);
    if (!f)
        return ErrorResult(QStringLiteral("Document not open: ") + path);
    if (Path.RefusedAccess)
        return ErrorResult(QStringLiteral("Access refused: ") + Path.Refusal);
    // Written beneath the folder the path was resolved beneath (the
    // document's own when it lies elsewhere): a folder swapped for a link
    // since does not take the save out, and a failure comes back here,
    // never as a message box that would hold up the answer.
    const TFileAccess saved =
        RunConfined(Path, [&] { return f->SaveFile(f->FName, 0, false); });
    // A refusal is also a failure, so it has to be tested first to reach the agent with its
    // reason; the test after it covers the remaining failures, such as SaveFile returning false.
    if (saved.refused())
        return ErrorResult(QStringLiteral("Access refused: ") + saved.message);
    if (!saved)
        return ErrorResult(QStringLiteral("Save failed for: ") + path);
    return TextResult(QStringLiteral("Saved: ") + path);
}

// Closes the dialogs whose tab name matches and gives the same answer when none does. Cancelled
// stays false, so the openDiff call that waits on the dialog is still answered, from the dialog's
// outcome. That call also erases the entry; this one does not.
json TIdeTools::ToolCloseTab(const json &Args)
{
    const QString name = arg(Args, "tab_name");
    for (auto &d : FActiveDiffs)
        if (d->TabName == name && d->Form)
            CloseReviewDialog(d->Form);
    return TextResult(QStringLiteral("TAB_CLOSED"));
}

json TIdeTools::ToolCloseAllDiffTabs()
{
    for (auto &d : FActiveDiffs)
        if (d->Form)
            CloseReviewDialog(d->Form);
    return TextResult(QStringLiteral("CLOSED_ALL_DIFF_TABS"));
}

// For a connection that no longer wants its answers. Cancelled is set before the dialog is closed,
// so that RunReview reports a cancellation and not a rejection. An entry without a dialog keeps
// the flag, and the observer closes the dialog when it appears.
void TIdeTools::CancelDiffsOfConnection(const void *Conn)
{
    for (auto &d : FActiveDiffs)
        if (d->Conn == Conn) {
            d->Cancelled = true;
            if (d->Form)
                CloseReviewDialog(d->Form);
        }
}

// The same for a single request, matched by the key its entry was given. TIDEAgentBridge sends its
// cancellations here as well. A key with no open review has no effect.
void TIdeTools::CancelRequest(const QString &RequestKey)
{
    for (auto &d : FActiveDiffs)
        if (d->RequestKey == RequestKey) {
            d->Cancelled = true;
            if (d->Form)
                CloseReviewDialog(d->Form);
        }
}

// Chooses the tool by its exact, case-sensitive name. No value comes back solely from openDiff,
// when its review was cancelled. Standard exceptions from a tool are logged and turned into an
// error answer; what TIDEAgentBridge throws while resolving a path happens before this call and is
// not caught here.
std::optional<json> TIdeTools::Dispatch(const QString &Name, const void *Conn,
                                        const QString &RequestKey, const json &Args)
{
    try {
        if (Name == QStringLiteral("openDiff"))
            return ToolOpenDiff(Conn, RequestKey, Args);
        if (Name == QStringLiteral("openFile"))
            return ToolOpenFile(Args);
        if (Name == QStringLiteral("getCurrentSelection") ||
            Name == QStringLiteral("getLatestSelection"))
            return ToolGetSelection();
        if (Name == QStringLiteral("getOpenEditors"))
            return ToolGetOpenEditors();
        if (Name == QStringLiteral("getWorkspaceFolders"))
            return ToolGetWorkspaceFolders();
        if (Name == QStringLiteral("getDiagnostics"))
            return ToolGetDiagnostics(Args);
        if (Name == QStringLiteral("checkDocumentDirty"))
            return ToolCheckDocumentDirty(Args);
        if (Name == QStringLiteral("saveDocument"))
            return ToolSaveDocument(Args);
        if (Name == QStringLiteral("close_tab"))
            return ToolCloseTab(Args);
        if (Name == QStringLiteral("closeAllDiffTabs"))
            return ToolCloseAllDiffTabs();
        if (Name == QStringLiteral("search_php_symbols")) {
            const QString symbol = arg(Args, "symbol");
            if (symbol.isEmpty())
                return ErrorResult(QStringLiteral("symbol parameter is required"));
            // A symbol without a match gives an empty text, not an error. A file that the index
            // names but that cannot be read throws, and reaches the agent through the handler
            // below.
            return TextResult(SearchPhpSymbols(symbol));
        }
        if (Name == QStringLiteral("ide_info"))
            return TextResult(GetIDEInfo(arg(Args, "keywords")));
        return ErrorResult(QStringLiteral("Unknown tool: ") + Name);
    } catch (const std::exception &e) {
        AgentLog(QStringLiteral("tool ") + Name + QStringLiteral(" EXCEPTION: std::exception: ") +
                 QString::fromUtf8(e.what()));
        return ErrorResult(QStringLiteral("Tool failed: ") + QString::fromUtf8(e.what()));
    }
}

// --- File watcher ---------------------------------------------------------------------

void TIdeTools::watchRoot(const QString &Root)
{
    // A fresh watcher is made when the root changes, which drops the old paths in one step; on the
    // first call there is nothing to delete. FWatchedRoot is what ReloadTimerTick compares against
    // to notice the next change.
    delete FWatcher;
    FWatcher = new QFileSystemWatcher(this);
    FWatchedRoot = Root;
    // The signals just set a flag. The scan itself waits for the timer, so a burst of changes
    // between two ticks costs one scan.
    connect(FWatcher, &QFileSystemWatcher::fileChanged, this, [this] { FChangeSeen = true; });
    connect(FWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { FChangeSeen = true; });
    // Watching every folder of a large tree costs one inotify watch each;
    // the open documents are what a reload touches, so those are watched,
    // with the root for new files.
    QStringList paths{Root};
    for (TChildForm *f : documentWindows())
        if (isLocalName(f->FName) && QFileInfo(f->FName).isFile())
            paths << f->FName;
    // addPaths returns the paths it could not watch. It is logged when some failed and nothing at
    // all is being watched; reloading still works then, through the scan that every fourth tick
    // makes anyway.
    if (!FWatcher->addPaths(paths).isEmpty() && FWatcher->files().isEmpty() &&
        FWatcher->directories().isEmpty())
        AgentLog(QStringLiteral("change notification unavailable for ") + Root +
                 QStringLiteral(" - falling back to slow polling"));
}

// Does nothing while no client is connected and reloading is not enabled for an agent, so
// documents are not reloaded for changes made outside such a session.
void TIdeTools::ReloadTimerTick()
{
    const int clients = ClientCount ? ClientCount() : 0;
    if (clients == 0 && !FAgentReloadEnabled)
        return;
    const QString root = WorkspaceFolder();
    if (!FWatcher || root != FWatchedRoot)
        watchRoot(root);
    else
        for (TChildForm *f : documentWindows())
            if (isLocalName(f->FName) && !FWatcher->files().contains(f->FName) &&
                QFileInfo(f->FName).isFile())
                FWatcher->addPath(f->FName);
    ++FReloadTick;
    // Scans after a signal, or at every fourth tick, which is every 4 x 500 ms = 2 s. When a scan
    // is already running, the return comes before the flag is cleared, so a change seen meanwhile
    // is kept for a later tick.
    if (!(FChangeSeen || FReloadTick % 4 == 0) || FInReload)
        return;
    // Cleared before the scan and not after it: a change reported while the scan runs sets it
    // again and leads to another one.
    FChangeSeen = false;
    ScanDocuments();
}

void TIdeTools::ScanDocuments()
{
    if (FInReload)
        return;
    FInReload = true;
    // Clears the flag on every way out, exceptions included. If it stayed set, no later scan would
    // run.
    struct Reset {
        bool &Flag;
        ~Reset() { Flag = false; }
    } reset{FInReload};
    for (TChildForm *f : documentWindows()) {
        if (!isLocalName(f->FName) || f->FAge == 0 || !QFileInfo(f->FName).isFile())
            continue;
        const qint64 age = documents::FileAge(f->FName);
        // A document with unsaved changes is left alone, so a change on disk does not overwrite
        // the user's edits. Its recorded age stays as it was, and the difference is noticed again
        // at the next scan.
        if (age == f->FAge || f->IsModified())
            continue;
        const foundation::TEncoding *enc = nullptr;
        bool detected = false;
        QString text;
        // Read as the agent reaches the file: a folder it swapped for a link
        // does not bring an outside file's text into the editor (from where
        // readDocument would hand it out). Such a document is left alone.
        const TFileAccess read = RunConfined(PathFor(f->FName), [&] {
            // A load that throws is reported as a plain failure. The document keeps its text and
            // its old age, so the next scan tries again.
            try {
                text = foundation::LoadTextFromFileEx(f->FName, enc, detected, true);
                return true;
            } catch (...) {
                return false;
            }
        });
        if (!read)
            continue;
        const QString loaded = EditorTextOfFile(text);
        const QString name = f->FName;
        // A new age alone does not mean new content. Reloading is kept for text that really
        // differs, and the text is compared in the form the editor holds, after EditorTextOfFile.
        if (f->TextWithBreaks() != loaded) {
            AgentLog(QStringLiteral("auto-reload (changed on disk while CLI connected): ") + name);
            documents::ReloadDocumentText(f, loaded, false, true, true);
            f->SetAgeForAllViews(age);
            // The encoding changes when it was detected from the file and differs from the
            // document's. The status line shows the active document, so it is updated for that one
            // alone.
            if (enc && detected && enc != f->TextEncoding) {
                f->TextEncoding = enc;
                if (f == documents::GetActiveChild())
                    if (const auto &status = documents::ShellHooks().SetStatusEncoding)
                        status(enc);
            }
            // Other windows on the same file take the new age as well. Later in this scan they
            // then compare as up to date and are skipped.
            for (TChildForm *o : documentWindows())
                if (o != f && sameFile(o->FName, name))
                    o->FAge = age;
            // Pages that show the file, or use it as a style sheet or script,
            // show what the agent wrote.
            if (const auto &refresh = documents::ShellHooks().RefreshVisiblePreviews)
                refresh(name);
        } else {
            // The content is the same, so just the age is recorded, this time for the document
            // itself too. Without that, the file would be read again at each scan.
            for (TChildForm *o : documentWindows())
                if (sameFile(o->FName, name))
                    o->FAge = age;
        }
    }
}

} // namespace agents
