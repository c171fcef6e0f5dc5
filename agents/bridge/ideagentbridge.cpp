#include "agents/bridge/ideagentbridge.h"

#include "agents/log/agentlog.h"
#include "agents/tools/AITools.h"
#include "agents/tools/toolfiles.h"
#include "agents/writes/documentwindows.h"
#include "agents/writes/filewrites.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/myunicode.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace agents {

namespace {

using documents::TChildForm;

[[noreturn]] void fail(const QString &Message)
{
    throw std::runtime_error(Message.toStdString());
}

constexpr qint64 kReadLimit = 8388608;

} // namespace

TIDEAgentBridge::TIDEAgentBridge(const QString &WorkDir) : FImpl(std::make_unique<TIdeTools>())
{
    FWorkDir = QDir::cleanPath(QDir(WorkDir).absolutePath());
    // Opened once, now, and held while the session lives.
    FRoot = HoldSessionFolder(FWorkDir);
    FImpl->FWorkspaceOverride = FWorkDir;
    FImpl->FSessionFolder = FRoot;
    AddAgentLogRoot(FWorkDir);
}

TIDEAgentBridge::~TIDEAgentBridge()
{
    RemoveAgentLogRoot(FWorkDir);
}

json TIDEAgentBridge::Tools()
{
    json list = BuildIdeToolList();
    list[0]["description"] =
        "Review proposed complete file contents in an editable IDE diff dialog. On acceptance the "
        "IDE SAVES the file and returns the actual saved contents. Do not write it again. On "
        "rejection no changes are applied. old_file_path and new_file_path must name the same "
        "file (also for new files). Use readDocument first to include any unsaved editor "
        "changes.";
    list.push_back({{"name", "getLaunchContext"},
                    {"description", "Get this session's initial IDE state, full selected text, "
                                    "project notes, user preferences and original user request."},
                    {"inputSchema", {{"type", "object"}, {"properties", json::object()}}}});
    list.push_back(
        {{"name", "readDocument"},
         {"description", "Read the full live editor buffer including unsaved changes, or read a "
                         "project text file from disk. Use before proposing an edit."},
         {"inputSchema",
          {{"type", "object"},
           {"properties", {{"filePath", {{"type", "string"}}}}},
           {"required", json::array({"filePath"})}}}});
    return list;
}

TAgentPath TIDEAgentBridge::ResolveSessionPath(const QString &Path) const
{
    QString p = Path.trimmed();
    if (p.isEmpty())
        fail(QStringLiteral("A file path is required."));
    if (p.startsWith(QStringLiteral("FTP::")) || p.startsWith(u'*'))
        fail(QStringLiteral("This tool requires a named local file."));
    p.replace(u'\\', u'/');
    if (!QDir::isAbsolutePath(p))
        p = FWorkDir + u'/' + p;
    p = QDir::cleanPath(p);
    TAgentPath r;
    if (p == FWorkDir || IsInSessionFolder(p)) {
        // A path inside the folder is one that the held folder reaches
        // without a link, whatever document is open under that name: a
        // folder that became a link to elsewhere must not take the agent
        // along, nor the session's own folder once its name leads elsewhere.
        r = AgentPathBeneath(FRoot, p);
    } else if (TChildForm *f = documents::FindDocumentByFileName(p)) {
        // A file the user opened outside the folder: beneath the folder it
        // was opened from, held since.
        r = AgentPathBeneath(DocumentFolder(*f), p);
    } else {
        fail(QStringLiteral("File is outside this session's project. Open it in the IDE first."));
    }
    if (!r.Refusal.isEmpty())
        fail(Refusal(r));
    return r;
}

bool TIDEAgentBridge::IsInSessionFolder(const QString &Path) const
{
    return Path.startsWith(FWorkDir == QLatin1String("/") ? FWorkDir : FWorkDir + u'/');
}

QString TIDEAgentBridge::Refusal(const QString &Path, const TFileAccess &Access) const
{
    const QString where = StatusPathOf(FWorkDir, Path);
    // A folder whose name moved is told once, by the check that found it.
    if (Access.error != ESTALE)
        if (const auto &status = documents::ShellHooks().SetStatusMessage)
            status(QStringLiteral("Codex: file access refused: ") + where, true);
    AgentLog(QStringLiteral("codex: refused ") + where + QStringLiteral(": ") + Access.message);
    return QStringLiteral("Access refused: ") + Access.message;
}

QString TIDEAgentBridge::Refusal(const TAgentPath &Path) const
{
    TFileAccess access;
    access.outcome = TFileAccess::Refused;
    access.error = Path.Error;
    access.message = Path.Refusal;
    return Refusal(Path.FullPath, access);
}

json TIDEAgentBridge::ReadDocument(const json &Args)
{
    const TAgentPath path = ResolveSessionPath(
        Args.is_object() && Args.contains("filePath") ? ToQ(Args["filePath"]) : QString());
    if (TChildForm *f = documents::FindDocumentByFileName(path.FullPath))
        return TextResult(JsonText({{"filePath", path.FullPath.toStdString()},
                                    {"text", DocumentFileText(*f).toStdString()},
                                    {"dirty", f->IsModified()}}));
    QString text;
    const TFileAccess r = ReadAgentText(path, text, nullptr, kReadLimit);
    if (r.refused())
        fail(Refusal(path.FullPath, r));
    if (r.error == EFBIG)
        fail(QStringLiteral("File is too large for the editor tool (8 MB limit)."));
    if (!r)
        fail(r.message);
    return TextResult(JsonText({{"filePath", path.FullPath.toStdString()},
                                {"text", text.toStdString()},
                                {"dirty", false}}));
}

json TIDEAgentBridge::ReviewAndSave(const QString &RequestId, const json &Args)
{
    auto a = [&](const char *n) {
        return Args.is_object() && Args.contains(n) ? ToQ(Args[n]) : QString();
    };
    // Resolved once: the review, the checks after it and the save all take
    // this value.
    const TAgentPath p = ResolveSessionPath(a("new_file_path"));
    if (!a("old_file_path").trimmed().isEmpty() &&
        ResolveSessionPath(a("old_file_path")).FullPath != p.FullPath)
        return ErrorResult(
            QStringLiteral("Renaming through openDiff is not supported; use the same path."));
    if (!Args.is_object() || !Args.contains("new_file_contents") ||
        !Args["new_file_contents"].is_string())
        return ErrorResult(
            QStringLiteral("new_file_contents is required (an empty string is allowed)."));
    // What the file is now, read as the write will reach it.
    const auto onDisk = [&](QString &Text, TFileAccess &Access) {
        Text.clear();
        const platform::EntryKind kind = AgentFileKind(p, &Access);
        if (kind == platform::EntryKind::Other && Access) {
            // A pipe or device put in the file's place: refused as such.
            Access.outcome = TFileAccess::Refused;
            Access.message = QStringLiteral("The path names a device, pipe or socket, not a file.");
        }
        const bool exists = kind == platform::EntryKind::Regular;
        if (exists && Access)
            Access = ReadAgentText(p, Text);
        return exists;
    };
    const QString proposed = a("new_file_contents");
    QString diskText;
    TFileAccess access;
    const bool existed = onDisk(diskText, access);
    if (access.refused())
        return ErrorResult(Refusal(p.FullPath, access));
    TChildForm *w = documents::FindDocumentByFileName(p.FullPath);
    const QString oldText = w ? DocumentFileText(*w) : diskText;

    FImpl->FActiveDiffs.push_back(std::make_unique<TActiveDiff>());
    TActiveDiff *diff = FImpl->FActiveDiffs.back().get();
    diff->RequestKey = RequestId;
    diff->TabName = a("tab_name");
    TIdeTools::TReview r;
    auto drop = [&] {
        std::erase_if(FImpl->FActiveDiffs, [diff](const auto &d) { return d.get() == diff; });
    };
    try {
        r = FImpl->RunReview(*diff, p.FullPath, oldText, proposed, !existed && !w, false);
    } catch (...) {
        drop();
        throw;
    }
    drop();
    if (r.Cancelled)
        return ErrorResult(QStringLiteral("Diff review was cancelled; no file was saved."));
    if (r.Result != 0)
        return TextResult(QStringList{QStringLiteral("DIFF_REJECTED"), r.Message});

    TChildForm *now = documents::FindDocumentByFileName(p.FullPath);
    if (now && DocumentFileText(*now) != oldText)
        return ErrorResult(QStringLiteral(
            "Editor changed during review. Read it again and propose a fresh diff."));
    // The review took its time: a folder on the way may have become a link,
    // or the session's folder may have moved. Nothing is put into the
    // document then; the write below would refuse such a path on its own,
    // but only after the editor took the text.
    QString nowText;
    const bool exists = onDisk(nowText, access);
    if (access.refused())
        return ErrorResult(Refusal(p.FullPath, access));
    if (exists != existed)
        return ErrorResult(
            QStringLiteral("File was created or removed during review. Read it again."));
    if (existed && nowText != diskText)
        return ErrorResult(QStringLiteral("File changed on disk during review. Read it again."));

    const QString finalText = MatchProposal(r.Text, proposed);
    bool opened = false;
    QString error;
    // Held for the whole write: the save may serve events that replace it.
    const std::shared_ptr<TAgentDocuments> documents = AgentDocuments();
    const TDocumentWrite how = documents->Write(p, finalText, existed, opened, error);
    if (how == TDocumentWrite::Refused) {
        TFileAccess refused;
        refused.outcome = TFileAccess::Refused;
        refused.message = error;
        return ErrorResult(Refusal(p.FullPath, refused));
    }
    if (how == TDocumentWrite::NotOpened || how == TDocumentWrite::CreateFailed)
        return ErrorResult(QStringLiteral("Could not open the document to save it."));
    QString saved;
    if (how == TDocumentWrite::SaveFailed || (!onDisk(saved, access) && !access.refused()) ||
        (!access && !access.refused()))
        return ErrorResult(
            QStringLiteral("Save failed. The accepted changes remain unsaved in the IDE."));
    // Pages that show the file, or use it, show what was saved (the save
    // itself refreshed them when the user asked for that on every save).
    if (!foundation::Options.Tools.RefreshPreviewOnSave)
        if (const auto &refresh = documents::ShellHooks().RefreshVisiblePreviews)
            refresh(p.FullPath);
    // Saved, but a link took the name's place before it could be read back:
    // the answer is what the save wrote.
    if (access.refused() && !documents->DocumentText(p.FullPath, saved))
        saved = finalText;
    return TextResult(QStringList{
        QStringLiteral("FILE_SAVED"), saved,
        QStringLiteral("The IDE saved this content. Respect any user changes and do not write it "
                       "again.")});
}

std::optional<json> TIDEAgentBridge::Call(const QString &RequestId, const QString &ToolName,
                                          const json &Args, const QString &LaunchContext)
{
    if (ToolName == QStringLiteral("getLaunchContext"))
        return TextResult(LaunchContext);
    if (ToolName == QStringLiteral("readDocument"))
        return ReadDocument(Args);
    if (ToolName == QStringLiteral("openDiff"))
        return ReviewAndSave(RequestId, Args);
    json args = Args.is_object() ? Args : json::object();
    // The tools that name a file take it resolved, once, here.
    if (ToolName == QStringLiteral("openFile") || ToolName == QStringLiteral("saveDocument") ||
        ToolName == QStringLiteral("checkDocumentDirty")) {
        const TAgentPath path = ResolveSessionPath(ToQ(args.value("filePath", json())));
        args["filePath"] = path.FullPath.toStdString();
        if (ToolName == QStringLiteral("openFile")) // a bridge tool raises rather than answering
            return FImpl->ToolOpenFile(path, args);
        if (ToolName == QStringLiteral("saveDocument"))
            return FImpl->ToolSaveDocument(path);
        return FImpl->ToolCheckDocumentDirty(path);
    }
    if (ToolName == QStringLiteral("search_php_symbols")) {
        if (ToQ(args.value("symbol", json())).isEmpty())
            return ErrorResult(QStringLiteral("symbol is required"));
        if (QDir::cleanPath(GetAgentWorkspaceFolder()) != FWorkDir)
            return ErrorResult(QStringLiteral(
                "The active IDE project changed. Switch back to this session's project to search "
                "its symbols."));
    }
    return FImpl->Dispatch(ToolName, nullptr, RequestId, args);
}

void TIDEAgentBridge::CancelRequest(const QString &RequestId)
{
    FImpl->CancelRequest(RequestId);
}

} // namespace agents
