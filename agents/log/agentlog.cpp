/*
 * Keeps the agents' diagnostic log and builds the Markdown snapshot that a starting agent is
 * given. A protocol message goes through MessageForLog first, then to AgentLog, which cuts the
 * held root folders out of the text and appends one time-stamped line. One mutex guards the file
 * name and the append, another the list of roots; they are not held together, and a thread must
 * not take either one twice. BuildLaunchContext stands apart from the log and reads editor,
 * project and settings as they are at the moment of the call.
 */
#include "agents/log/agentlog.h"

#include "agents/tools/toolfiles.h"

#include "agents/bridge/idetools.h"
#include "agents/tools/AITools.h"

#include "ai/frontend/aiseams.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/registryAPI.h"
#include "language/libraries/externalLibraryAPI_project.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <mutex>
#include <set>

#include <nlohmann/json.hpp>

namespace agents {

namespace {

std::mutex logLock;
QString logOverride;
std::mutex rootsLock;
QStringList logRoots; // a root once for each holder

QString capped(const QString &Text)
{
    // The limit applies after trimming and the marker comes on top of it: 15001 characters give
    // the first 15000 plus the marker line.
    const QString t = Text.trimmed();
    if (t.size() <= 15000)
        return t;
    return t.left(15000) + QStringLiteral("\r\n[...truncated by the IDE]");
}

} // namespace

QString AgentIdeName()
{
    return QStringLiteral("Corvane");
}

QString AgentLogFileName()
{
    std::lock_guard<std::mutex> guard(logLock);
    if (!logOverride.isEmpty())
        return logOverride;
    return foundation::SettingsFolder() + QStringLiteral("claudecode.log");
}

void SetAgentLogFileName(const QString &FileName)
{
    std::lock_guard<std::mutex> guard(logLock);
    logOverride = FileName;
}

void AddAgentLogRoot(const QString &Root)
{
    // Cleaning drops a trailing slash and resolves "..", so "/home/u/p/" and "/home/u/p" are
    // stored under one spelling. RemoveAgentLogRoot has to clean the same way to find the entry.
    const QString clean = QDir::cleanPath(Root);
    // The whole file system is no project.
    if (clean.isEmpty() || clean == QLatin1String("/"))
        return;
    std::lock_guard<std::mutex> guard(rootsLock);
    logRoots << clean;
}

void RemoveAgentLogRoot(const QString &Root)
{
    std::lock_guard<std::mutex> guard(rootsLock);
    // Takes out a single entry, so a folder held twice stays listed until its second release. A
    // root that was not added changes nothing.
    logRoots.removeOne(QDir::cleanPath(Root));
}

QString RelativeForLog(const QString &Text)
{
    QStringList roots;
    {
        // Copied under the lock, so that the sorting and replacing below do not hold up other
        // threads.
        std::lock_guard<std::mutex> guard(rootsLock);
        roots = logRoots;
    }
    if (roots.isEmpty())
        return Text;
    // The longest first: a session folder inside a project is its own.
    std::sort(roots.begin(), roots.end(),
              [](const QString &A, const QString &B) { return A.size() > B.size(); });
    roots.removeDuplicates();
    QString out = Text;
    for (const QString &root : std::as_const(roots)) {
        // A file address inside the folder becomes the same relative path.
        const QString url =
            QStringLiteral("file://") + QString::fromLatin1(QUrl::toPercentEncoding(root, "/")) + u'/';
        out.replace(url, QString());
        // The slash at the end keeps the root /home/u/p from matching inside /home/u/p2/a.php.
        out.replace(root + u'/', QString());
    }
    return out;
}

void AgentLog(const QString &Text)
{
    const QString name = AgentLogFileName();
    if (name.isEmpty())
        return;
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")) +
         QStringLiteral("  ") + RelativeForLog(Text) + QStringLiteral("\r\n"))
            .toUtf8();
    // Taken only now, because AgentLogFileName above locks the same non-recursive mutex and
    // holding it earlier would block this thread on itself. It keeps the lines of several threads
    // from mixing.
    std::lock_guard<std::mutex> guard(logLock);
    // The log holds what agents sent and read, file contents included: only
    // the user may read it.
    AppendOwnFile(name, line, 0600);
}

QString ShortenForLog(const QString &Text)
{
    // The note gives the full size, not the size cut off: 5000 characters become the first 4000
    // and "...[5000 chars total]".
    if (Text.size() <= 4000)
        return Text;
    return Text.left(4000) + QStringLiteral("...[") + QString::number(Text.size()) +
           QStringLiteral(" chars total]");
}

namespace {

using json = nlohmann::ordered_json;

// Members whose texts are names, not contents.
bool isNameMember(const std::string &Key)
{
    static const std::set<std::string> names = {
        "jsonrpc",  "method",          "id",       "name",          "type",
        "uri",      "fileUrl",         "filePath", "old_file_path", "new_file_path",
        "path",     "rootPath",        "tab_name", "label",         "languageId",
        "mimeType", "protocolVersion", "version",  "title",         "source",
        "code"};
    return names.count(Key) > 0;
}

// The fixed answers of the IDE tools ("FILE_SAVED", "TAB_CLOSED").
bool isResultWord(const std::string &Text)
{
    // "FILE_SAVED" passes, "OK" is too short, and one digit, space or small letter makes the text
    // ordinary content that gets hidden.
    if (Text.size() < 3 || Text.size() > 40)
        return false;
    for (const char c : Text)
        if (!((c >= 'A' && c <= 'Z') || c == '_'))
            return false;
    return true;
}

json lengthOf(const std::string &Text)
{
    return "[" + std::to_string(QString::fromStdString(Text).size()) + " chars]";
}

// Copies a message recursively; KeepTexts, once switched on for a member, holds for everything
// below it. With it off, {"name":"x","text":"hello"} comes out as {"name":"x","text":"[5 chars]"}.
json forLog(const json &Value, bool KeepTexts)
{
    if (Value.is_string()) {
        const std::string &t = Value.get_ref<const std::string &>();
        if (isResultWord(t) || (KeepTexts && t.size() <= 300))
            return Value;
        if (KeepTexts)
            return QString::fromStdString(t).left(300).toStdString() + "...";
        return lengthOf(t);
    }
    if (Value.is_array()) {
        json out = json::array();
        for (const json &e : Value)
            out.push_back(forLog(e, KeepTexts));
        return out;
    }
    if (!Value.is_object())
        return Value;
    // An error's sentence is the program's own: the log says what failed.
    const bool error =
        Value.contains("isError") && Value["isError"].is_boolean() && Value["isError"].get<bool>();
    json out = json::object();
    for (auto it = Value.begin(); it != Value.end(); ++it) {
        // The key counts only for a string value. An object under "source" is still walked member
        // by member, so texts inside it do not become readable through the name of their parent.
        const bool names = it.value().is_string() && isNameMember(it.key());
        // A JSON-RPC "error" object keeps its texts at every depth. A tool result does so only for
        // "content", and only when isError is true.
        if (it.key() == "error" && it.value().is_object())
            out[it.key()] = forLog(it.value(), true);
        else
            out[it.key()] =
                forLog(it.value(), KeepTexts || names || (error && it.key() == "content"));
    }
    return out;
}

} // namespace

QString MessageForLog(const QString &Text)
{
    // Parsing without exceptions yields a discarded value on bad input, so just the length of such
    // a text is reported.
    const json parsed = json::parse(Text.toStdString(), nullptr, false);
    if (parsed.is_discarded())
        return QStringLiteral("[%1 chars, not JSON]").arg(Text.size());
    return ShortenForLog(QString::fromStdString(
        forLog(parsed, false).dump(-1, ' ', false, json::error_handler_t::replace)));
}

QString BuildLaunchContext(const QString &AgentName)
{
    const QString nl = QStringLiteral("\r\n");
    QString r;
    r += QStringLiteral("# IDE launch context") + nl;
    r += QStringLiteral("Generated by ") + AgentIdeName() + QStringLiteral(" when this ") +
         AgentName + QStringLiteral(" session was launched.") + nl;
    r +=
        QStringLiteral("This is a snapshot - use the IDE MCP tools for current editor state.") + nl;
    r += nl + QStringLiteral("## Workspace") + nl;
    QString projectName;
    language::TProjectFolder project;
    // The hook fills projectName, so it has to run before the name is tested.
    const bool haveProject = language::CurrentProjectHook &&
                             language::CurrentProjectHook(projectName, project) &&
                             !projectName.isEmpty();
    if (haveProject)
        r += QStringLiteral("- IDE project \"") + projectName +
             QStringLiteral("\", root folder: ") + project.RootFolder + nl;
    else
        r += QStringLiteral("- No IDE project open; working folder: ") + GetAgentWorkspaceFolder() +
             nl;

    // An untitled document or one with an "FTP::" name gets no section here.
    documents::TChildForm *f = documents::GetActiveChild();
    if (f && f->Editor && !f->FName.isEmpty() && !f->IsUntitled() &&
        !f->FName.startsWith(QStringLiteral("FTP::"))) {
        editor::TEasyEdit *e = f->Editor;
        r += nl + QStringLiteral("## Active file") + nl + QStringLiteral("- ") + f->FName + nl;
        if (e->GetSelLength() == 0) {
            r += QStringLiteral("- Cursor at line ") +
                 QString::number(e->CurrentPosition().y() + 1) + nl;
        } else {
            const editor::TRect &s = e->SelRect();
            QString text = e->GetSelText();
            if (AgentName == QStringLiteral("Claude Code") && text.size() > 600)
                text = text.left(600) + QStringLiteral("\r\n[...selection truncated]");
            r += QStringLiteral("- User selection: lines ") + QString::number(s.Top + 1) +
                 QStringLiteral("-") + QString::number(s.Bottom + 1) + nl;
            r += QStringLiteral("```") + nl + text + nl + QStringLiteral("```") + nl;
        }
    }
    const QString open = GetOpenFilesList(1500);
    if (!open.isEmpty())
        r += nl + QStringLiteral("## Files open in the IDE") + nl + open + nl;
    // The names must match, so that the context text of a different AI project is not handed over
    // with this one.
    if (haveProject)
        if (const std::optional<ai::TAIProject> p = ai::CurrentAIProject();
            p && p->Name == projectName && !p->ProjectContext.trimmed().isEmpty())
            r +=
                nl +
                QStringLiteral("## Project context (set by the user in the IDE project settings)") +
                nl + capped(p->ProjectContext) + nl;
    const QString prefs = foundation::Options.Tools.AIUserContext.trimmed();
    if (!prefs.isEmpty()) {
        r += nl + QStringLiteral("## User preferences (set by the user in the IDE AI settings)") +
             nl;
        r += QStringLiteral("Always honor communication-style preferences; apply technical "
                            "preferences to implementation tasks.") +
             nl;
        r += capped(prefs) + nl;
    }
    return r;
}

} // namespace agents
