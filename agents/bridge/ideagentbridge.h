#pragma once

// The IDE tools as one Codex session sees them: every path is confined to
// the session's working folder (a file open in the IDE excepted), the
// review saves the accepted file itself, and two tools are added: the launch
// context and the live buffer.

#include "agents/bridge/idetools.h"
#include "agents/tools/toolfiles.h"

namespace agents {

class TIDEAgentBridge {
public:
    // Opens WorkDir now, and holds it while the session lives: every path of
    // the session is reached beneath the folder opened here.
    explicit TIDEAgentBridge(const QString &WorkDir);
    ~TIDEAgentBridge();

    // The tool list of the session server (15 tools).
    static json Tools();
    // Throws std::runtime_error with the message for the agent. No value:
    // the review was cancelled and the call is not answered.
    std::optional<json> Call(const QString &RequestId, const QString &ToolName, const json &Args,
                             const QString &LaunchContext);
    void CancelRequest(const QString &RequestId);
    json ReviewAndSave(const QString &RequestId, const json &Args);
    // The one resolution of a path the agent named: beneath the session's
    // held folder, or beneath the held folder of a document open in the IDE
    // outside it. Throws when it may not be used (outside, a link on the
    // way, a folder whose name moved, a device or pipe).
    TAgentPath ResolveSessionPath(const QString &Path) const;
    json ReadDocument(const json &Args);

    void SetReloadEnabled(bool Value) { FImpl->FAgentReloadEnabled = Value; }
    QString WorkDir() const { return FWorkDir; }
    TIdeTools &Impl() { return *FImpl; }

private:
    bool IsInSessionFolder(const QString &Path) const;
    // The answer to a refused access; the status line and the log say it too.
    QString Refusal(const QString &Path, const TFileAccess &Access) const;
    QString Refusal(const TAgentPath &Path) const;

    std::unique_ptr<TIdeTools> FImpl;
    QString FWorkDir;
    THeldFolder FRoot;
};

} // namespace agents
