/*
 * Turns file names given by a model into checked paths beneath a held root folder, and answers
 * reads, directory listings and chat links through them. A name is first joined to the root as
 * text, then CheckToolPath tests it against the held folder, and the reading goes through that
 * handle rather than through the bare name. Two function-local statics carry state between calls:
 * the replaceable root source and the held project folder. The root as text and the root as a
 * handle are worked out separately, so both must pick their folder in the same order.
 * ReleaseToolRoot has to run for a project folder to be opened anew under the same path.
 */
#include "agents/tools/AITools.h"

#include "agents/log/agentlog.h"
#include "agents/tools/toolfiles.h"

#include "ai/tools/aitoolbackend.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/SearchUtils.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringprocs.h"
#include "foundation/stringsu.h"
#include "language/libraries/externalLibraryAPI_project.h"

#include <QCollator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <deque>
#include <stdexcept>

namespace agents {

namespace {

const QString kToolsCrLf = QStringLiteral("\r\n");

// Returned by reference so that the setter can assign through it; an empty function means the
// default root applies. A local static exists from its first use, whatever the order in which
// other statics start up.
std::function<QString()> &RootSource()
{
    static std::function<QString()> Source;
    return Source;
}

// The order of the tests matters: the hook must exist before it is called, and Name is looked at
// after the hook has filled it. No hook, or a project without a name, counts as no current
// project.
bool CurrentProject(QString &Name, language::TProjectFolder &Folder)
{
    return language::CurrentProjectHook && language::CurrentProjectHook(Name, Folder) &&
           !Name.isEmpty();
}

// An empty path stays empty. Adding the slash would turn "no root" into "/", the root of the whole
// file system.
QString WithTrailingSlash(const QString &Path)
{
    if (Path.isEmpty() || Path.endsWith(u'/'))
        return Path;
    return Path + u'/';
}

// The active local document, when it names a file by its full path.
documents::TChildForm *ActiveLocalDocument()
{
    documents::TChildForm *f = documents::GetActiveChild();
    if (!f || f->IsUntitled() || f->FName.startsWith(QLatin1String("FTP::")) ||
        !QFileInfo(f->FName).isAbsolute())
        return nullptr;
    return f;
}

// A project whose root folder is blank does not end the search; the active document's folder is
// used instead. For a document "/home/a/notes/x.txt" the result is "/home/a/notes/".
QString DefaultRoot()
{
    QString name;
    language::TProjectFolder folder;
    if (CurrentProject(name, folder) && !folder.RootFolder.trimmed().isEmpty())
        return WithTrailingSlash(foundation::BackslashToSlash(folder.RootFolder.trimmed()));
    if (documents::TChildForm *f = ActiveLocalDocument())
        return WithTrailingSlash(QFileInfo(QDir::cleanPath(f->FName)).path());
    return QString();
}

// The project's folder as the chat holds it: opened the first time it is
// needed, and kept until another folder is the root or the project is
// selected again.
THeldFolder &HeldProjectRoot()
{
    static THeldFolder Held;
    return Held;
}

// The log root is removed before the reset, because its name is read from the handle that the
// reset drops.
void LetGoOfProjectRoot()
{
    THeldFolder &held = HeldProjectRoot();
    if (held)
        RemoveAgentLogRoot(held->root());
    held.reset();
}

// The path is cleaned first so that "/p/" and "/p" count as the same folder and the handle is
// kept. If the folder cannot be held, no log root is added and the next call tries again, since
// the handle is still null.
THeldFolder HoldProjectRoot(const QString &Root)
{
    const QString clean = QDir::cleanPath(Root);
    // A reference to the static, not a copy: LetGoOfProjectRoot empties the same handle that is
    // then assigned below.
    THeldFolder &held = HeldProjectRoot();
    if (!held || held->root() != clean) {
        LetGoOfProjectRoot();
        held = HoldSessionFolder(clean);
        if (held)
            AddAgentLogRoot(held->root());
    }
    return held;
}

// Drive forms such as "C:/x" count as absolute so that they are not joined onto the root;
// CheckToolPath later refuses them with a reason of their own.
bool IsAbsoluteToolPath(const QString &Path)
{
    return Path.startsWith(u'/') || (Path.size() >= 2 && Path[1] == u':' && Path[0].isLetter());
}

// Compares whole segments, so "a/../b" and "a\..\b" match while a file called "a..b" does not.
bool HasDotDotSegment(const QString &Path)
{
    const QStringList parts = foundation::BackslashToSlash(Path).split(u'/');
    return parts.contains(QStringLiteral(".."));
}

// Wraps the short answers, that is errors and notices. ReadFileTool writes the same frame by hand
// when it has content to show.
QString FileFrame(const QString &DisplayName, const QString &Inner)
{
    return QStringLiteral("<file>") + kToolsCrLf + QStringLiteral("<path>") + DisplayName +
           QStringLiteral("</path>") + kToolsCrLf + Inner + kToolsCrLf + QStringLiteral("</file>");
}

} // namespace

// The held folder is not released here. HoldProjectRoot notices a different path at the next use
// and swaps the handle then.
void SetToolRootFolderSource(std::function<QString()> Source)
{
    RootSource() = std::move(Source);
}

// A source that is set decides alone: when it returns an empty text there is no root, even with a
// project open.
QString GetToolRootFolder()
{
    if (RootSource())
        return WithTrailingSlash(RootSource()());
    return DefaultRoot();
}

// Follows the same order as GetToolRootFolder: source, project, active document. If the two
// differed, names would be joined to one folder and checked against another.
THeldFolder ToolRoot()
{
    if (RootSource()) {
        const QString root = RootSource()();
        return root.isEmpty() ? nullptr : HoldProjectRoot(root);
    }
    QString name;
    language::TProjectFolder folder;
    if (CurrentProject(name, folder) && !folder.RootFolder.trimmed().isEmpty())
        return HoldProjectRoot(foundation::BackslashToSlash(folder.RootFolder.trimmed()));
    // Without a project: the active document's folder, held since the
    // document was opened (a document the chat itself made, since it made
    // it beneath the folder it then worked in).
    if (documents::TChildForm *f = ActiveLocalDocument())
        return DocumentFolder(*f);
    return nullptr;
}

// Folders held by open documents are not affected, since those handles live in the forms.
void ReleaseToolRoot()
{
    LetGoOfProjectRoot();
}

// The handle is taken again when the form has none or when its name now lies in another folder, as
// after a rename. The form keeps the handle, and what it holds afterwards is returned, null
// included.
THeldFolder DocumentFolder(documents::TChildForm &Form)
{
    if (Form.IsUntitled() || Form.FName.startsWith(QLatin1String("FTP::")))
        return nullptr;
    const QString folder = QFileInfo(QDir::cleanPath(Form.FName)).path();
    if (!Form.HeldFolder || Form.HeldFolder->root() != folder)
        Form.HoldFolder();
    return Form.HeldFolder;
}

// True also for a project with a blank root folder; the tool root is then the active document's
// folder although a project is current.
bool ProjectIsCurrent()
{
    QString name;
    language::TProjectFolder folder;
    return CurrentProject(name, folder);
}

QStringList ProjectExcludeFilters()
{
    QString name;
    language::TProjectFolder folder;
    if (!CurrentProject(name, folder))
        return {};
    return folder.ExcludeFilters;
}

// Works on the text alone and does not touch the disk. With the root "/p/", both "src/a.cpp" and
// "\src\a.cpp" give "/p/src/a.cpp", while "/etc/x" comes back as it is. Segments of ".." are left
// in, so that CheckToolPath can name them in its refusal.
QString ResolvePathAgainstRoot(const QString &Path, const QString &Root)
{
    // A single leading backslash means the root of the project (as it meant
    // the root of the drive where these names come from); a leading slash is
    // a path of this system.
    const QString given = Path.trimmed();
    // Decided before the backslashes are converted, because afterwards "\src" and "/src" look the
    // same. Two leading backslashes are not root-relative: they become "//" and are treated as an
    // absolute path.
    const bool rootRelative = given.startsWith(u'\\') && !given.startsWith(QLatin1String("\\\\"));
    QString p = foundation::BackslashToSlash(given);
    while (p.startsWith(QLatin1String("./")))
        p.remove(0, 2);
    if (p.isEmpty() || p == QLatin1String("."))
        return Root;
    if (!rootRelative && IsAbsoluteToolPath(p))
        return p;
    // Just the root-relative form gets here with a leading slash, as other paths starting with one
    // have returned above. A lone "\" becomes empty here and so yields the root itself.
    if (p.startsWith(u'/'))
        p.remove(0, 1);
    // Empty tells the caller that a relative name had nothing to be joined to.
    if (Root.isEmpty())
        return QString();
    return WithTrailingSlash(Root) + p;
}

QString ResolveDirAgainstRoot(const QString &Path, const QString &Root)
{
    return WithTrailingSlash(ResolvePathAgainstRoot(Path, Root));
}

// The tests on the text come first and the look beneath the held folder last. FullPath,
// DisplayName and Root are filled before the first refusal, so a refused path can still be named
// in an answer. Callers must look at Refusal before they use the path.
TAgentPath CheckToolPath(const QString &Joined, const THeldFolder &Root,
                         const QString &DisplayName)
{
    TAgentPath p;
    const QString raw = foundation::BackslashToSlash(Joined).trimmed();
    // The folded path goes into FullPath while raw keeps its ".." segments for the choice of
    // message below.
    p.FullPath = raw.startsWith(u'/') ? QDir::cleanPath(raw) : raw;
    p.DisplayName = DisplayName.isEmpty() ? QFileInfo(p.FullPath).fileName() : DisplayName;
    p.Root = Root;
    if (!Root) {
        p.Refusal = QStringLiteral("No project is open and no file is currently active, so "
                                   "there is no project folder the path could belong to.");
        return p;
    }
    // Tested before the check for a leading slash, which "C:/x" would fail too, but with a less
    // exact reason.
    if (raw.size() >= 2 && raw[1] == u':') {
        p.Refusal = QStringLiteral("Drive paths do not exist on this system.");
        return p;
    }
    if (!raw.startsWith(u'/')) {
        p.Refusal = QStringLiteral("The path is not absolute after resolving it against the "
                                   "project folder.");
        return p;
    }
    QString rel;
    // The folded path decides, so ".." inside the root is accepted: with the root "/p",
    // "/p/a/../b" is "/p/b" and passes. "/p/../x" becomes "/x" and is refused as climbing out,
    // "/q/x" as lying outside.
    if (!Root->relativeOf(p.FullPath, rel)) {
        p.Refusal = HasDotDotSegment(raw)
                        ? QStringLiteral("The path climbs out of the project folder with \"..\".")
                        : QStringLiteral("The path lies outside the project folder.");
        return p;
    }
    return AgentPathBeneath(Root, p.FullPath, p.DisplayName);
}

// Keeps three forms of the name: the joined one for the check, the normalised one for FullPath,
// and the one to be shown. A refusal comes back inside the result, not as an exception.
TToolPath ResolveToolPath(const QString &FileName)
{
    const QString root = GetToolRootFolder();
    QString joined = ResolvePathAgainstRoot(FileName, root);
    // A relative name without a root joins to nothing. The given text is kept so that the refusal
    // still has a name to show.
    if (joined.isEmpty())
        joined = foundation::BackslashToSlash(FileName).trimmed();
    // Checked before ".." is folded away, so the reason can name it.
    const QString full = foundation::NormalizeLocalPath(joined);
    const QString display =
        ShownPath(ProjectIsCurrent() ? FileName : QFileInfo(full).fileName());
    TToolPath p = CheckToolPath(joined, root.isEmpty() ? nullptr : ToolRoot(), display);
    // Replaces the path set by CheckToolPath with the normalised one, for refused paths as well.
    p.FullPath = full.startsWith(u'/') ? QDir::cleanPath(full) : full;
    return p;
}

QString ToolStatusPath(const QString &FullPath)
{
    const QString full = QDir::cleanPath(FullPath);
    return ProjectIsCurrent() ? StatusPathOf(GetToolRootFolder(), full) : ShownPath(full);
}

// A refusal can come from two places: the path check before the file is opened, or the read
// itself. Both get the same "Access refused" opening.
bool ReadToolMedia(const QString &FileName, QString &DisplayName, QString &FullPath,
                   QByteArray &Bytes, QString &Why)
{
    Bytes.clear();
    Why.clear();
    const TToolPath p = ResolveToolPath(FileName);
    DisplayName = p.DisplayName;
    FullPath = p.FullPath;
    if (!p.Refusal.isEmpty()) {
        Why = QStringLiteral("Access refused: ") + p.Refusal;
        return false;
    }
    const TFileAccess r = ReadAgentBytes(p, Bytes, ai::kMaxMediaAttachmentBytes);
    if (r)
        return true;
    // ENOENT matches none of these branches, so a missing file returns false with Why left empty,
    // and the caller can word that case itself.
    if (r.refused())
        Why = QStringLiteral("Access refused: ") + r.message;
    else if (r.error == EFBIG)
        Why = QStringLiteral("The file is larger than %1 MB.")
                  .arg(ai::kMaxMediaAttachmentBytes / (1024 * 1024));
    else if (r.error != ENOENT)
        Why = r.message;
    return false;
}

// In contrast to ResolveToolPath, lying outside the tool root is no refusal here; another folder
// is chosen as the root to read beneath.
TAgentPath ToolPathOf(const QString &FullPath)
{
    const QString full = QDir::cleanPath(FullPath);
    THeldFolder root = GetToolRootFolder().isEmpty() ? nullptr : ToolRoot();
    QString rel;
    if (!root || !root->relativeOf(full, rel)) {
        if (documents::TChildForm *f = documents::FindDocumentByFileName(full))
            root = DocumentFolder(*f);
        else
            root = platform::holdFolderOf(full);
    }
    return AgentPathBeneath(root, full);
}

// Bytes is emptied first, so a refused or missing picture does not leave the caller with data from
// an earlier one.
bool ReadNamedMedia(const QString &FullPath, QByteArray &Bytes, qint64 MaxSize)
{
    Bytes.clear();
    const TAgentPath p = ToolPathOf(FullPath);
    return p.Refusal.isEmpty() && p.Exists && bool(ReadAgentBytes(p, Bytes, MaxSize));
}

// The pair is tested before the single characters; otherwise CR LF would lose its CR and keep the
// LF. Of several breaks one goes: "\n\nx" gives "\nx".
QString RemoveLeadingLineBreak(const QString &Text)
{
    if (Text.startsWith(QLatin1String("\r\n")))
        return Text.mid(2);
    if (Text.startsWith(u'\r') || Text.startsWith(u'\n'))
        return Text.mid(1);
    return Text;
}

// "a\r\nb\n" gives "a" and "b", "a\n\nb" gives three lines with an empty one in the middle, and an
// empty text gives an empty list.
QStringList SplitToolTextLines(const QString &Text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text[i];
        if (c == u'\r' || c == u'\n') {
            lines << Text.mid(start, i - start);
            // Steps over the LF of a CR LF pair, which would otherwise count as a second break and
            // add an empty line.
            if (c == u'\r' && i + 1 < n && Text[i + 1] == u'\n')
                ++i;
            start = i + 1;
        }
    }
    if (start < n)
        lines << Text.mid(start);
    return lines;
}

TFileAccess ReadToolFileText(const TAgentPath &Path, QString &Text)
{
    const TFileAccess r = ReadAgentText(Path, Text);
    // On failure the text is emptied, so what a broken-off read may have left is not taken for
    // content.
    Text = r ? foundation::NormalizeLineBreaks(Text) : QString();
    return r;
}

QString LoadToolFileText(const TAgentPath &Path)
{
    QString text;
    const TFileAccess r = ReadToolFileText(Path, text);
    // RunAgentTool catches this and turns the message into an error text for the model.
    if (!r)
        throw std::runtime_error(r.message.toStdString());
    return text;
}

// Line numbers are 1-based and inclusive. Access problems, a missing file, an empty file and a bad
// range come back as framed texts, while a file that exists but cannot be read throws from
// LoadToolFileText.
QString ReadFileTool(const QString &FileName, int FirstLine, int LastLine)
{
    const TToolPath p = ResolveToolPath(FileName);
    if (!p.Refusal.isEmpty())
        return FileFrame(p.DisplayName, QStringLiteral("<error>Access refused: ") + p.Refusal +
                                            QStringLiteral("</error>"));
    if (!p.Exists)
        return FileFrame(p.DisplayName, QStringLiteral("<error>File not found.</error>"));
    const QString text = LoadToolFileText(p);
    if (text.isEmpty())
        return FileFrame(p.DisplayName, QStringLiteral("<notice>File is empty.</notice>"));
    const bool endsWithBreak = text.endsWith(u'\n') || text.endsWith(u'\r');
    QStringList lines = SplitToolTextLines(text);
    // The splitter drops what follows a final break, so the empty last line is added back:
    // "a\nb\n" counts as 3 lines, "a\nb" as 2.
    if (endsWithBreak)
        lines << QString();
    const int n = int(lines.size());

    int first = FirstLine < 1 ? 1 : FirstLine;
    int last = LastLine == 0 ? n : LastLine;
    // Kept apart from shownLast, which is cut to the file's end and to the window, so that the
    // notice can tell how much was asked for.
    const int requestedLast = last;
    int shownLast = qMin(n, last);
    bool truncated = false;
    if (shownLast - first + 1 > 500) {
        shownLast = first + 499;
        truncated = true;
    }
    if (shownLast < first)
        return FileFrame(p.DisplayName, QStringLiteral("<error>Invalid line range.</error>"));

    QString out = QStringLiteral("<file>") + kToolsCrLf + QStringLiteral("<path>") + p.DisplayName +
                  QStringLiteral("</path>") + kToolsCrLf;
    if (truncated) {
        out += QStringLiteral("<notice>Showing only %1 of %2 lines. Use line_from and line_to if "
                              "you need to read more.</notice>")
                   .arg(shownLast - first + 1)
                   .arg(requestedLast - first + 1) +
               kToolsCrLf;
        if (first == 1 && n > 600)
            out += QStringLiteral("<notice>This file has %1 lines total. Consider using "
                                  "search_content tool with this file if applicable.</notice>")
                       .arg(n) +
                   kToolsCrLf;
    }
    out += QStringLiteral("<content lines=\"%1-%2\" format=\"[line-number] | [line-content]\"")
               .arg(first)
               .arg(shownLast);
    // Said just when the file's last line is among those shown; for an earlier part the end of the
    // file has no bearing.
    if (!endsWithBreak && shownLast == n)
        out += QStringLiteral(" ends_without_newline=\"true\"");
    out += u'>' + kToolsCrLf;
    // The index i - 1 stays in range because first is at least 1 and shownLast at most n.
    for (int i = first; i <= shownLast; ++i)
        out += QString::asprintf("%3d | ", i) + lines[i - 1] + kToolsCrLf;
    out += QStringLiteral("</content>") + kToolsCrLf + QStringLiteral("</file>");
    return out;
}

namespace {

// A folder waiting to be read. Path is absolute and ends with "/"; Depth counts the steps below
// the requested folder, which itself has 0.
struct TDirStackRecord {
    QString Path;
    int Depth = 0;
};

// Gives the form in which entries are listed and masks are tested: with the root "/p/", "/p/src"
// becomes "src/", and the root itself becomes an empty text.
QString RelativeForm(const QString &Folder, const QString &Root)
{
    QString rel = Folder;
    if (rel.startsWith(Root, Qt::CaseInsensitive))
        rel.remove(0, Root.size());
    rel = foundation::BackslashToSlash(rel);
    if (rel.startsWith(u'/'))
        rel.remove(0, 1);
    if (!rel.isEmpty() && !rel.endsWith(u'/'))
        rel += u'/';
    return rel;
}

} // namespace

// Collects matches in a breadth-first walk, sorts them, then prints them grouped by parent folder.
// The cap and the clock end the walk early, but what was found until then is still printed, with a
// note.
QString ListFilesTool(const QString &Path, const QString &Pattern, const QString &FileNameRegex,
                      int TimeoutSeconds, bool ApplyProjectExcludes, bool IncludeHidden,
                      int MaxEntries, int MaxDepth, bool Recursive)
{
    const QString heading = QStringLiteral("# Directory listing") + kToolsCrLf + kToolsCrLf;
    const QString root = GetToolRootFolder();
    const QStringList excludes = ApplyProjectExcludes ? ProjectExcludeFilters() : QStringList();
    const QString folder = ResolveDirAgainstRoot(Path, root);
    if (folder.isEmpty() || root.isEmpty())
        return heading + QStringLiteral("No project is open and no file is currently active. Open "
                                        "a project or file first.");
    const THeldFolder held = ToolRoot();
    const TAgentPath requested = CheckToolPath(folder, held);
    if (!requested.Refusal.isEmpty())
        return heading + QStringLiteral("Access refused: ") + ShownPath(Path) + kToolsCrLf +
               requested.Refusal;
    if (requested.Kind != platform::EntryKind::Folder)
        return heading + QStringLiteral("Directory not found: ") + ShownPath(Path);
    // The handle cannot be null here, since CheckToolPath has refused a null root. held stays in
    // scope for the whole walk, which keeps this reference valid.
    const platform::ConfinedFolder &confined = *held;

    const QString pattern = Pattern.isEmpty() ? QStringLiteral("*.*") : Pattern;
    const QString requestedRel = RelativeForm(folder, root);
    const bool useExcludes = !excludes.isEmpty();
    // A folder asked for by name is shown even if the project excludes it. The exclusion is then
    // lifted for what lies beneath it; otherwise such a request would come back empty.
    const bool requestedExcluded =
        useExcludes && !requestedRel.isEmpty() &&
        foundation::MatchesAnyPathMask(foundation::SlashToBackslash(requestedRel), excludes,
                                       QString());
    const auto excluded = [&](const QString &Rel) {
        if (!useExcludes)
            return false;
        if (requestedExcluded && Rel.startsWith(requestedRel, Qt::CaseInsensitive))
            return false;
        return foundation::MatchesAnyPathMask(foundation::SlashToBackslash(Rel), excludes,
                                              QString());
    };
    const auto passesRegex = [&](const QString &Name) {
        return FileNameRegex.isEmpty() ||
               !foundation::RegexMatch(Name, FileNameRegex, true).isEmpty();
    };
    // "*.*" is taken as everything, so names without a dot such as "Makefile" match as well.
    const auto matchesPattern = [&](const QString &Name) {
        return pattern == QLatin1String("*.*") || foundation::MatchesFileMask(Name, pattern, true);
    };

    QStringList listed;
    // Holds the shown form of folder names, the same form as in listed, because the printing loop
    // looks entries up by that text.
    QSet<QString> dirEntries;
    bool stopped = false;
    bool timedOut = false;
    QElapsedTimer clock;
    clock.start();
    int scanned = 0;
    std::deque<TDirStackRecord> queue{{folder, 0}};
    // The walk is stopped by the first match beyond the cap, not by the last one that fits: with
    // MaxEntries 200, exactly 200 matches give a complete listing without a note, and the 201st
    // sets stopped.
    const auto list = [&](const QString &Entry, bool IsDir) {
        if (listed.size() < MaxEntries) {
            // Names shown as they can be given back (control characters as
            // their pictures): a name cannot break the listing's lines.
            listed << ShownPath(Entry);
            if (IsDir)
                dirEntries.insert(ShownPath(Entry));
        } else {
            stopped = true;
        }
    };
    while (!queue.empty() && !stopped) {
        const TDirStackRecord rec = queue.front();
        queue.pop_front();
        ++scanned;
        // The clock is read at every 50th folder, so a walk through fewer than 50 folders does not
        // time out. A TimeoutSeconds of 0 or less turns the limit off.
        if (TimeoutSeconds > 0 && scanned % 50 == 0 &&
            clock.elapsed() > qint64(TimeoutSeconds) * 1000) {
            timedOut = stopped = true;
            break;
        }
        const QString rel = RelativeForm(rec.Path, root);
        // Read beneath the root: a folder that became a link meanwhile is
        // not listed through.
        QList<platform::FolderEntry> entries;
        // A folder that cannot be read is passed over and the walk goes on with the rest.
        if (!confined.listFolder(rel, entries))
            continue;
        // Sorted before the cap applies, so that which entries still fit does not hang on the
        // order in which the folder was read.
        std::sort(entries.begin(), entries.end(),
                  [](const auto &A, const auto &B) { return A.name < B.name; });
        for (const platform::FolderEntry &d : entries) {
            // A link to a folder is neither listed nor entered: it may lead out of the root.
            if (stopped)
                break;
            if (d.kind != platform::EntryKind::Folder)
                continue;
            const QString &name = d.name;
            // A hidden folder is skipped before it can be queued, so its contents are left out
            // too.
            if (name.startsWith(u'.') && !IncludeHidden)
                continue;
            const QString entry = rel + name + u'/';
            const bool isExcluded = excluded(entry);
            if (matchesPattern(name) && passesRegex(name) && !isExcluded)
                list(entry, true);
            // Name pattern and regex play no part here: "src" does not match "*.cpp" but must be
            // entered to find the files in it. Folders up to depth MaxDepth are read; with 0,
            // subfolders of the requested folder are listed but not entered.
            if (Recursive && rec.Depth < MaxDepth && !isExcluded)
                queue.push_back({WithTrailingSlash(rec.Path + name), rec.Depth + 1});
        }
        if (stopped)
            break;
        for (const platform::FolderEntry &f : entries) {
            if (stopped)
                break;
            if (f.kind == platform::EntryKind::Folder)
                continue;
            const QString &name = f.name;
            const QString entry = rel + name;
            if (matchesPattern(name) && passesRegex(name) &&
                (IncludeHidden || !name.startsWith(u'.')) && !excluded(entry))
                list(entry, false);
        }
    }

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(listed.begin(), listed.end(),
              [&](const QString &A, const QString &B) { return collator.compare(A, B) < 0; });

    QString out = QStringLiteral("# Directory listing") + kToolsCrLf;
    if (!requestedRel.isEmpty())
        out += QStringLiteral("Path: ") + ShownPath(requestedRel) + kToolsCrLf;
    out += QStringLiteral("Pattern: ") + pattern + kToolsCrLf;
    if (!FileNameRegex.isEmpty())
        out += QStringLiteral("Regex: ") + FileNameRegex + kToolsCrLf;
    out += kToolsCrLf;
    QString previousFolder;
    QString indent;
    bool firstEntry = true;
    for (const QString &entry : listed) {
        const bool isDir = dirEntries.contains(entry);
        QString e = entry;
        // Without the final slash the last one left separates parent and name: "src/ui/" splits
        // into "src/" and "ui".
        if (e.endsWith(u'/'))
            e.chop(1);
        const int cut = int(e.lastIndexOf(u'/'));
        const QString folderPart = cut >= 0 ? e.left(cut + 1) : QString();
        const QString name = cut >= 0 ? e.mid(cut + 1) : e;
        if (firstEntry || folderPart != previousFolder) {
            // Two blanks for each level below the first: "src/" gets none, "src/ui/" gets two.
            indent = QString(qMax(0, int(folderPart.count(u'/')) - 1) * 2, u' ');
            if (!folderPart.isEmpty())
                out += kToolsCrLf + indent + QStringLiteral("[dir] ") + folderPart + kToolsCrLf;
            previousFolder = folderPart;
            firstEntry = false;
        }
        out += indent + QStringLiteral("  ") + name +
               (isDir ? QStringLiteral("/ [dir]") : QString()) + kToolsCrLf;
    }
    if (stopped) {
        out += kToolsCrLf + QStringLiteral("...") + kToolsCrLf + kToolsCrLf;
        if (timedOut)
            out += QStringLiteral("**Note:** Output truncated due to timeout (%1s). Showing first "
                                  "%2 files found.")
                       .arg(TimeoutSeconds)
                       .arg(listed.size()) +
                   kToolsCrLf +
                   QStringLiteral("Use a more specific path or pattern to reduce scan time.") +
                   kToolsCrLf;
        else
            out += QStringLiteral("**Note:** Output truncated. Showing first %1 files found.")
                       .arg(listed.size()) +
                   kToolsCrLf +
                   QStringLiteral("Use a more specific path, pattern, or reduce recursion depth "
                                  "for a complete listing.") +
                   kToolsCrLf;
    }
    return out;
}

// Names are joined with commas. The loop variable is a copy, so cutting off the root does not
// change the caller's list.
QString GetOpenFilesList(int MaxLength)
{
    QString name;
    language::TProjectFolder folder;
    QString root;
    if (CurrentProject(name, folder) && !folder.RootFolder.isEmpty())
        root = WithTrailingSlash(foundation::BackslashToSlash(folder.RootFolder));
    QString out;
    bool firstName = true;
    for (QString f : documents::GetOpenFileNames()) {
        if (f.startsWith(QLatin1String("FTP::")))
            continue;
        if (!root.isEmpty() && f.startsWith(root))
            f.remove(0, root.size());
        out += (firstName ? QString() : QStringLiteral(",")) + f;
        firstName = false;
        // The dots count towards the limit: with MaxLength 20, 17 characters are kept and "..." is
        // added. The cut may fall inside a name.
        if (out.size() > MaxLength) {
            out = out.left(qMax(0, MaxLength - 3)) + QStringLiteral("...");
            break;
        }
    }
    return out;
}

void OpenFileLink(const QString &Link)
{
    const int bar = int(Link.indexOf(u'|'));
    const QString path = bar < 0 ? Link : Link.left(bar);
    int line = 0;
    // Nothing after the bar leaves line at 0, which opens the file without moving the cursor.
    if (bar >= 0 && !Link.mid(bar + 1).trimmed().isEmpty()) {
        bool ok = false;
        line = Link.mid(bar + 1).trimmed().toInt(&ok);
        if (!ok)
            return;
    }
    const QString root = GetToolRootFolder();
    QString full = ResolvePathAgainstRoot(path, root);
    // Without a project the tools show a file by its bare name: such a link
    // names the open document of that name under the root (the file a tool
    // just wrote is open).
    if (!full.isEmpty() && !QFileInfo(full).isFile() && !root.isEmpty() &&
        !foundation::BackslashToSlash(path).contains(u'/')) {
        documents::TChildFormList &forms = documents::FormManager();
        for (int i = 0; i < forms.GetFormCount(); ++i) {
            const documents::TChildForm *f = forms.GetChild(i);
            if (f && QFileInfo(f->FName).fileName() == path.trimmed() &&
                QFileInfo(f->FName).isFile() &&
                CheckToolPath(f->FName, ToolRoot()).Refusal.isEmpty()) {
                full = f->FName;
                break;
            }
        }
    }
    if (full.isEmpty() || !QFileInfo(full).isFile()) {
        foundation::ShowMessage(
            QString(foundation::OpenError)
                .replace(QStringLiteral("%s"),
                         foundation::GetDisplayFileName(full.isEmpty() ? path : full)),
            foundation::MessageKind::Warning, QStringLiteral("Corvane"));
        return;
    }
    if (!documents::FindDocumentByFileName(full)) {
        // The link is the model's word: the editor reads the file as the
        // tools would, beneath the held tool root with no link on the way
        // followed (a file elsewhere beneath its own folder).
        THeldFolder held = root.isEmpty() ? nullptr : ToolRoot();
        QString rel;
        if (!held || !held->relativeOf(QDir::cleanPath(full), rel))
            held = platform::holdFolderOf(full);
        const TAgentPath target = AgentPathBeneath(held, full);
        // A path already refused for its access is not opened at all; the refusal is put into the
        // same result type so that one message branch below serves both cases.
        const TFileAccess opened =
            target.RefusedAccess
                ? TFileAccess{TFileAccess::Refused, ELOOP, target.Refusal}
                : RunConfined(target, [&] { return documents::OpenFile(full, false); });
        if (opened.refused()) {
            foundation::ShowMessage(opened.message, foundation::MessageKind::Warning,
                                    QStringLiteral("Corvane"));
            return;
        }
    }
    // Looked up again because the document may have been opened just now. If there is still none,
    // nothing is shown.
    documents::TChildForm *f = documents::FindDocumentByFileName(full);
    if (!f)
        return;
    f->Show();
    if (line > 0 && f->Editor) {
        editor::TEasyEdit *e = f->Editor;
        const QPoint old = e->CurrentPosition();
        // Links count lines from 1, the editor from 0. A line past the end goes to the last one:
        // 500 in a text of 120 lines gives min(499, 119) = 119.
        e->SetCurrentPosition(QPoint(0, std::min(line - 1, std::max(0, e->LineCount() - 1))));
        // A line at the very top reads better with some lines above it.
        if (e->CurrentPosition().y() == e->EmGetFirstVisibleLine())
            e->SetWindowLine(std::max(0, e->WindowLine() - 5));
        // Marks are set for the old and the new place, and just when the cursor has really moved,
        // so following a link to the current position adds no step to the way back.
        if (e->CurrentPosition() != old && e->EditSource()) {
            e->EditSource()->PlaceNavigateBackMark(old.y(), old.x(), old, true);
            e->EditSource()->PlaceNavigateBackMark(e->CurrentPosition().y(), 0, old, true);
        }
    }
    if (f->Editor)
        f->Editor->setFocus();
}

} // namespace agents
