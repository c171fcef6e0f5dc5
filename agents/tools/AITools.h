#pragma once

// The project-facing side of the AI model's tools: the folder relative names
// resolve against, the rules every path a model names must pass, and the
// synchronous read-only tools. Results are plain text with CR LF line ends;
// an expected failure is a text too, never an exception.
//
// Paths come from a model, that is from outside: every one is resolved once
// into a TAgentPath beneath the held tool root and must stay inside it, no
// link followed.
//
// Main thread only.

#include "agents/tools/toolfiles.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace documents {
class TChildForm;
}

namespace agents {

// The current project's root, else the folder of the active local document,
// else empty; with a trailing "/". Computed afresh on every call.
QString GetToolRootFolder();
// That folder, held: the project's from the first time it is needed until
// another project is selected (or this one again, which opens it anew); the
// active document's since the document was opened. Null without one, or
// when it could not be opened.
THeldFolder ToolRoot();
// Lets go of the project's held folder; the next use opens it again. The
// main window's project switch calls it, and opens the new one at once.
void ReleaseToolRoot();
// Replaces where the root comes from (tests); empty: the default.
void SetToolRootFolderSource(std::function<QString()> Source);
// The folder of an open document, held since the document was opened (or
// saved under its name); taken now when the name was changed in another way.
THeldFolder DocumentFolder(documents::TChildForm &Form);

// Lexical resolution: "\" becomes "/", blanks are trimmed, leading "./" go;
// empty text or "." gives the root; an absolute path comes back unchanged;
// anything else is joined onto the root (empty without a root).
QString ResolvePathAgainstRoot(const QString &Path, const QString &Root);
// The same with a trailing "/" when the result is not empty.
QString ResolveDirAgainstRoot(const QString &Path, const QString &Root);

// A path already joined onto the root, or given absolute, checked against
// the held Root: the reasons a text can give first (no root, a drive path,
// not absolute, outside the root, ".." named), then AgentPathBeneath (links,
// a folder whose name moved, devices and pipes).
TAgentPath CheckToolPath(const QString &Joined, const THeldFolder &Root,
                         const QString &DisplayName = QString());

using TToolPath = TAgentPath;
// Resolves a file name a model gave against the tool root and checks it.
TToolPath ResolveToolPath(const QString &FileName);
// read_file of an image or PDF file: its bytes, read beneath the tool root
// now (no link followed), so that what goes to the model is what was
// checked. False with the reason in Why (a sentence for the model).
bool ReadToolMedia(const QString &FileName, QString &DisplayName, QString &FullPath,
                   QByteArray &Bytes, QString &Why);
// A full path a tool meets (a file the symbol index names, a picture a
// conversation names again, an open document): beneath the held tool root
// when it lies there, else beneath the held folder of the open document that
// holds it, else beneath its own folder, held by its name now.
TAgentPath ToolPathOf(const QString &FullPath);
// A picture a conversation names again by its full path, read so; false
// when it cannot be read.
bool ReadNamedMedia(const QString &FullPath, QByteArray &Bytes, qint64 MaxSize);

// How status lines name a file: relative to the project's root when a
// project is current and the file lies in it, else the full path (without
// a project the tool root follows the active document, so only a full path
// keeps naming the same file); control characters shown as pictures.
QString ToolStatusPath(const QString &FullPath);

// The read_file tool; FirstLine and LastLine are 0 when not given.
QString ReadFileTool(const QString &FileName, int FirstLine, int LastLine);

// The list_files tool (a breadth-first walk with a clock and an entry cap).
QString ListFilesTool(const QString &Path, const QString &Pattern, const QString &FileNameRegex,
                      int TimeoutSeconds, bool ApplyProjectExcludes, bool IncludeHidden,
                      int MaxEntries, int MaxDepth, bool Recursive);

// The open documents as one line for the system prompt; names under the
// project root are shown relative to it.
QString GetOpenFilesList(int MaxLength);

// Opens a file link of the chat or terminal page: a path, optionally
// followed by "|" and a 1-based line. A line that is not a number does
// nothing; a missing file is reported to the user.
void OpenFileLink(const QString &Link);

// Text without one leading line break (CR LF, CR or LF).
QString RemoveLeadingLineBreak(const QString &Text);

// Lines of a text, split at CR LF, CR or LF; a break at the very end adds no line.
QStringList SplitToolTextLines(const QString &Text);

// The text of a file as the tools see it: decoded in its encoding, breaks
// normalised to CR LF, read beneath its root. Throws std::runtime_error
// when it cannot be read.
QString LoadToolFileText(const TAgentPath &Path);
// The same without throwing: a refusal (a link put on the way) or a failure
// comes back as such.
TFileAccess ReadToolFileText(const TAgentPath &Path, QString &Text);

// The project's exclusion masks (empty without a current project).
QStringList ProjectExcludeFilters();
// Whether a project is current.
bool ProjectIsCurrent();

} // namespace agents
