#pragma once

// The one diagnostic file of the agent servers and launches, and the short
// Markdown snapshot that tells an agent what the user was doing when it
// started.

#include <QString>

namespace agents {

// Appends one time-stamped line to "claudecode.log" in the settings folder.
// Any thread; a line that cannot be written is lost without notice.
void AgentLog(const QString &Text);
// Network texts are cut so whole files do not flood the log.
QString ShortenForLog(const QString &Text);
// A protocol message (JSON-RPC) as the log keeps it: its shape, methods,
// ids, tool and file names, flags, numbers and result words, with every
// other text (file contents, selections, proposed edits) replaced by its
// length. The log, and the crash reports that quote the program's last
// lines, then never hold what an agent read or wrote. Error results keep
// their sentence, which is the program's own.
QString MessageForLog(const QString &Text);
// The folders agents and the chat work in (a project, a Codex session's
// folder), from when they are held until they are let go: a path inside one
// is written to the log relative to it, so that the log names files as the
// project does and keeps the user's own folders out of crash reports that
// quote it. Any thread; a folder held twice is let go twice.
void AddAgentLogRoot(const QString &Root);
void RemoveAgentLogRoot(const QString &Root);
// Text with the paths inside those folders made relative (what AgentLog writes).
QString RelativeForLog(const QString &Text);
// The log in use (tests point it elsewhere; empty: the default).
QString AgentLogFileName();
void SetAgentLogFileName(const QString &FileName);

// The launch-context document, CR LF line ends. A "Claude Code" session
// gets a long selection cut; other agents get it whole.
QString BuildLaunchContext(const QString &AgentName);

// The program's title as agents see it.
QString AgentIdeName();

} // namespace agents
