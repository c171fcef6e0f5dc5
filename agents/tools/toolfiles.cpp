/*
 * Resolves a path into a TAgentPath once, then sends the reads, writes and folder making on it
 * through one template, beneath, which checks the held root again before the access. The root's
 * name is thus tested both at resolving and at use, as it can move in between. The one state
 * shared between calls is the list of folders the user was already told about. The own-file
 * functions take another way: they open the file's parent folder for a single access.
 */
#include "agents/tools/toolfiles.h"

#include "documents/hooks/dochooks.h"
#include "foundation/myunicode.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <mutex>
#include <vector>

namespace agents {

namespace {

using platform::ConfinedFolder;
using platform::ConfinedResult;

// Counts as Refused rather than Failed, so AgentPathBeneath sets RefusedAccess for it.
ConfinedResult noHeldFolder(const QString &FullPath)
{
    ConfinedResult r;
    r.outcome = ConfinedResult::Refused;
    r.error = ENOENT;
    r.message = QStringLiteral("No folder is open for \"%1\": there is no project folder, and "
                               "no folder of an open document it lies in.")
                    .arg(ShownPath(FullPath));
    return r;
}

// The user hears once of each held folder that its name moved.
void tellOnce(const THeldFolder &Root)
{
    static std::mutex lock;
    static std::vector<std::weak_ptr<const ConfinedFolder>> told;
    {
        // Released before the message is shown, so the status hook does not run under this lock.
        std::lock_guard<std::mutex> guard(lock);
        // Weak pointers keep this list from holding a folder open. A folder opened anew is another
        // object and is told of again.
        std::erase_if(told, [](const auto &W) { return W.expired(); });
        for (const auto &w : told)
            if (w.lock() == Root)
                return;
        told.push_back(Root);
    }
    const QString text =
        QStringLiteral("AI tools and agents refuse the folder \"%1\": it was renamed, removed or "
                       "replaced by a link since they opened it.")
            .arg(ShownPath(QFileInfo(Root->root()).fileName()));
    // The text is captured by value because the queued call may run after this function has
    // returned.
    const auto show = [text] {
        if (const auto &status = documents::ShellHooks().SetStatusMessage)
            status(text, true);
    };
    QCoreApplication *app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        QMetaObject::invokeMethod(app, show, Qt::QueuedConnection);
    else
        show();
}

// Runs Fn on Path beneath its root, once the root is known to be where its
// name leads.
template <typename Fn> ConfinedResult beneath(const TAgentPath &Path, Fn fn)
{
    if (!Path.Root)
        return noHeldFolder(Path.FullPath);
    // A root whose name moved ends the access here, before fn touches anything.
    const ConfinedResult held = CheckHeldFolder(Path.Root);
    if (!held)
        return held;
    return fn(*Path.Root, Path.Rel);
}

} // namespace

TFileAccess CheckHeldFolder(const THeldFolder &Root)
{
    if (!Root)
        return noHeldFolder(QString());
    ConfinedResult r = Root->checkName();
    if (r.refused())
        tellOnce(Root);
    return r;
}

TAgentPath AgentPathBeneath(const THeldFolder &Root, const QString &FullPath,
                            const QString &DisplayName)
{
    TAgentPath p;
    p.Root = Root;
    // Folds ".." before the comparison with the root: "/p/a/../../x" becomes "/x", which does not
    // lie beneath "/p".
    p.FullPath = QDir::cleanPath(FullPath);
    p.DisplayName = DisplayName.isEmpty() ? QFileInfo(p.FullPath).fileName() : DisplayName;
    // Refusals before the look at the entry leave Kind at Missing, so callers must test Refusal
    // before they trust Kind.
    const auto refuse = [&](const ConfinedResult &R) {
        p.Refusal = R.message;
        p.RefusedAccess = R.refused();
        p.Error = R.error;
        return p;
    };
    if (!Root)
        return refuse(noHeldFolder(FullPath));
    if (!Root->relativeOf(p.FullPath, p.Rel))
        return refuse(ConfinedResult::outside(ShownPath(FullPath)));
    const ConfinedResult held = CheckHeldFolder(Root);
    if (!held)
        return refuse(held);
    ConfinedResult look;
    p.Kind = Root->kindOf(p.Rel, &look);
    if (look.refused())
        return refuse(look);
    // Found wanting, not refused by the confined access: RefusedAccess stays false and Error stays
    // 0.
    if (look.error == ENOTDIR) {
        p.Refusal = QStringLiteral("A part of the path is a file, not a folder.");
        return p;
    }
    if (p.Kind == platform::EntryKind::Other) {
        p.Refusal = QStringLiteral("The path names a device, pipe or socket, not a file.");
        return p;
    }
    // A missing path or a folder also gets here with an empty Refusal; only Kind and Exists tell
    // them apart.
    p.Exists = p.Kind == platform::EntryKind::Regular;
    return p;
}

platform::EntryKind AgentFileKind(const TAgentPath &Path, TFileAccess *Access)
{
    platform::EntryKind kind = platform::EntryKind::Missing;
    const ConfinedResult r = beneath(Path, [&](const ConfinedFolder &F, const QString &Rel) {
        ConfinedResult k;
        kind = F.kindOf(Rel, &k);
        return k;
    });
    // Missing would tell the caller that the name is free, which a refused look cannot know, so
    // Other is answered instead.
    if (r.refused() && kind == platform::EntryKind::Missing)
        kind = platform::EntryKind::Other;
    if (Access)
        *Access = r;
    return kind;
}

TFileAccess ReadAgentBytes(const TAgentPath &Path, QByteArray &Bytes, qint64 MaxSize)
{
    Bytes.clear();
    return beneath(Path, [&](const ConfinedFolder &F, const QString &Rel) {
        return F.readFile(Rel, Bytes, MaxSize);
    });
}

TFileAccess ReadAgentText(const TAgentPath &Path, QString &Text,
                          const foundation::TEncoding **Encoding, qint64 MaxSize)
{
    Text.clear();
    QByteArray bytes;
    const TFileAccess r = ReadAgentBytes(Path, bytes, MaxSize);
    // On this way out Text is empty and the caller's Encoding pointer is left as it was.
    if (!r)
        return r;
    const foundation::TEncoding *enc = nullptr;
    bool detected = false;
    Text = foundation::DecodeTextBytes(bytes, enc, detected, true, 0);
    if (Encoding)
        *Encoding = enc;
    return r;
}

TFileAccess WriteAgentText(const TAgentPath &Path, const QString &Text,
                           const foundation::TEncoding *Encoding, bool MakeFolders)
{
    const foundation::TEncoding *enc = Encoding ? Encoding : foundation::NoBOMUtf8Encoding();
    // The encoding's preamble goes in front of the text, so writing back in the encoding that
    // ReadAgentText gave uses that encoding's own preamble.
    const QByteArray bytes = enc->GetPreamble() + enc->GetBytes(Text);
    return beneath(Path, [&](const ConfinedFolder &F, const QString &Rel) {
        return F.writeFile(Rel, bytes, -1, MakeFolders);
    });
}

TFileAccess MakeAgentFolders(const TAgentPath &Path)
{
    return beneath(Path, [&](const ConfinedFolder &F, const QString &Rel) {
        // For "a/b/c.txt" this makes "a/b". A plain "c.txt" lies in the root itself, so there is
        // nothing to make and the default result stands for success.
        const qsizetype slash = Rel.lastIndexOf(u'/');
        return slash < 0 ? ConfinedResult() : F.makeFolders(Rel.left(slash));
    });
}

TFileAccess RunConfined(const TAgentPath &Path, const std::function<bool()> &Work)
{
    return beneath(Path, [&](const ConfinedFolder &F, const QString &Rel) {
        const platform::ConfinedScope scope(F);
        const bool done = Work();
        // Asked before Work's own answer: a refused access makes the whole run Refused even when
        // Work returned true.
        if (scope.lastRefusal().refused())
            return scope.lastRefusal();
        if (done)
            return ConfinedResult();
        ConfinedResult r;
        r.outcome = ConfinedResult::Failed;
        r.message = scope.lastFailure().isEmpty()
                        ? QStringLiteral("\"%1\" could not be opened or saved.").arg(ShownPath(Rel))
                        : scope.lastFailure();
        return r;
    });
}

THeldFolder HoldSessionFolder(const QString &Folder)
{
    return platform::holdFolder(Folder);
}

TFileAccess ReadOwnFile(const QString &FullPath, QByteArray &Bytes, qint64 MaxSize)
{
    // "/d/x.lock" is split into the folder "/d" and the name "x.lock"; a bare name gives the
    // folder ".".
    const QFileInfo fi(FullPath);
    return ConfinedFolder(fi.path()).readFile(fi.fileName(), Bytes, MaxSize);
}

TFileAccess WriteOwnFile(const QString &FullPath, QByteArrayView Bytes, int NewFileMode)
{
    const QFileInfo fi(FullPath);
    return ConfinedFolder(fi.path()).writeFile(fi.fileName(), Bytes, NewFileMode);
}

TFileAccess AppendOwnFile(const QString &FullPath, QByteArrayView Bytes, int NewFileMode)
{
    const QFileInfo fi(FullPath);
    return ConfinedFolder(fi.path()).appendFile(fi.fileName(), Bytes, NewFileMode);
}

TFileAccess RemoveOwnFile(const QString &FullPath)
{
    const QFileInfo fi(FullPath);
    return ConfinedFolder(fi.path()).removeFile(fi.fileName());
}

QString StatusPathOf(const QString &Root, const QString &FullPath)
{
    const QString root = QDir::cleanPath(Root);
    const QString path = QDir::cleanPath(FullPath);
    // The added slash keeps "/p/app2/x" from counting as beneath "/p/app". With "/" as root the
    // prefix is "//", so such paths are shown in full.
    if (!root.isEmpty() && path.startsWith(root + u'/'))
        return ShownPath(path.mid(root.size() + 1));
    return ShownPath(path);
}

QString ShownPath(const QString &Path)
{
    return platform::shownFileName(Path);
}

} // namespace agents
