#pragma once

// The IDE tools that command-line agents call over MCP: open a file, read
// the selection, the open documents, the workspace and the syntax errors,
// save, and propose a whole new version of a file for the user to review.
// One TIdeTools holds the state of the reviews it shows and the file
// watcher that reloads documents an agent rewrote on disk.
//
// Main thread only: the servers hand every call over to it.

#include "agents/tools/toolfiles.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QFileSystemWatcher;

namespace agents {

using json = nlohmann::ordered_json;

// --- Tool results ------------------------------------------------------------------

json TextResult(const QStringList &Texts);
json TextResult(const QString &Text);
json ErrorResult(const QString &Message);
QString ToQ(const json &Value);      // a JSON string as text, "" for anything else
QString JsonText(const json &Value); // compact JSON text

// --- Shared path rules --------------------------------------------------------------

// The project's root, else the active local document's folder, else the home
// folder; no trailing "/".
QString GetAgentWorkspaceFolder();
// Relative names join the workspace folder; "\" is accepted for "/".
QString ResolveAgentToolPath(const QString &Path);
QString PathToFileUrl(const QString &Path);
QString FileUrlToPath(const QString &Uri);
// Through the checked writer; a failure is logged and answers false.
bool WriteUtf8File(const QString &FileName, const QString &Text);
QString GetLanguageIdForFile(const QString &FileName);

// The tools/list answer of the WebSocket server (13 tools).
json BuildIdeToolList();

// The tool-list entries of the two tools the extras endpoint also serves.
json PhpSymbolsToolEntry();
json IdeInfoToolEntry();

// The edit note handed to Claude Code after a rejected or user-changed edit.
QString EditNoteFileName();

struct TActiveDiff {
    QString TabName;
    QString RequestKey;
    QPointer<QDialog> Form; // the review dialog while it is shown
    bool Cancelled = false;
    const void *Conn = nullptr; // the asking WebSocket connection, null for a bridge
};

// Closes a review dialog as denied (result 7), also one that is about to show.
void CloseReviewDialog(QDialog *Dialog);

class TIdeTools : public QObject {
public:
    TIdeTools();
    ~TIdeTools() override;

    // When set, the folder getWorkspaceFolders reports and the watcher watches.
    QString FWorkspaceOverride;
    // FWorkspaceOverride, else the workspace folder.
    QString WorkspaceFolder() const;
    // The session's held folder (a Codex session's), null for the WebSocket
    // server, which works beneath the tool root.
    THeldFolder FSessionFolder;
    // FullPath as an agent's tools reach it: beneath the session's folder, else
    // the tool root, when it lies beneath it; else beneath the held folder of
    // the open document that holds it; else (the WebSocket server only)
    // beneath its own folder, held by its name now.
    TAgentPath PathFor(const QString &FullPath) const;
    // Runs the file watcher even when no client is connected.
    bool FAgentReloadEnabled = false;
    // Connected, handshaked clients of the owning server (0 without one).
    std::function<int()> ClientCount;

    std::vector<std::unique_ptr<TActiveDiff>> FActiveDiffs;

    // No value: the call gets no answer (a cancelled review).
    std::optional<json> ToolOpenDiff(const void *Conn, const QString &RequestKey, const json &Args);
    json ToolOpenFile(const json &Args);
    // The same for a path resolved already (a Codex session's).
    json ToolOpenFile(const TAgentPath &Path, const json &Args);
    json ToolGetSelection();
    json ToolGetOpenEditors();
    json ToolGetWorkspaceFolders();
    json ToolGetDiagnostics(const json &Args);
    json ToolCheckDocumentDirty(const json &Args);
    json ToolCheckDocumentDirty(const TAgentPath &Path);
    json ToolSaveDocument(const json &Args);
    json ToolSaveDocument(const TAgentPath &Path);
    json ToolCloseTab(const json &Args);
    json ToolCloseAllDiffTabs();

    // The selection object without "success"; false without an active editor.
    bool SelectionObject(json &Selection);

    // Every tool of the WebSocket list; exceptions are turned into "Tool
    // failed: " results here. No value: no answer.
    std::optional<json> Dispatch(const QString &Name, const void *Conn, const QString &RequestKey,
                                 const json &Args);

    void CancelDiffsOfConnection(const void *Conn);
    // Marks matching reviews cancelled and closes their dialogs.
    void CancelRequest(const QString &RequestKey);

    // The review of one proposed text; Form is filled in while it shows.
    struct TReview {
        int Result = 1; // 0 accepted, 1 denied, 2 denied with a message
        QString Text, Message;
        bool Cancelled = false;
    };
    TReview RunReview(TActiveDiff &Diff, const QString &FullPath, const QString &OldText,
                      const QString &Proposed, bool IsNewFile, bool HideDenyWithMessage);

    void ReloadTimerTick();
    // One scan of the open documents against the disk (tests call it directly).
    void ScanDocuments();

private:
    QTimer FReloadTimer;
    QFileSystemWatcher *FWatcher = nullptr;
    QString FWatchedRoot;
    quint32 FReloadTick = 0;
    bool FInReload = false;
    bool FChangeSeen = false;
    void watchRoot(const QString &Root);
};

// The review's answer with the proposal's line breaks, and the proposal
// itself when the two differ only in trailing blanks.
QString MatchProposal(const QString &Reviewed, const QString &Proposed);
// Shows the first line where Final differs from Old in the document of FullPath.
void ScrollToFirstChangedLine(const QString &FullPath, const QString &OldText,
                              const QString &FinalText);

// Tools the AI tool set shares with the agents.
QString SearchPhpSymbols(const QString &Symbol);
QString GetIDEInfo(const QString &Keywords);
// The folder beside the program that holds the help texts GetIDEInfo adds.
QString IdeHelpFolder();

} // namespace agents
