/*
 * Keeps one file watcher in step with the saved local documents that are open, and turns its
 * signals into a changed-on-disk check of the active one. A reported path lands in Changed and
 * restarts the settle timer; when that fires, settled() empties the set, refreshes the watch list
 * and may run the check. Becoming the active application runs the check directly. All state sits
 * in watch(), filled by the first RefreshWatchedFiles and emptied by ResetFileWatcher.
 */
#include "documents/save/filewatch.h"

#include "documents/hooks/dochooks.h"
#include "documents/window/childu.h"
#include "foundation/proclib.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>

namespace documents {

namespace {

// A burst of writes (a program saving in pieces, or replacing the file) is
// checked once, after it settles.
constexpr int kSettleMs = 150;

struct TWatch {
    std::unique_ptr<QFileSystemWatcher> Watcher;
    std::unique_ptr<QTimer> Settle;
    QSet<QString> Changed;
    QMetaObject::Connection AppState;
};

TWatch &watch()
{
    static TWatch w;
    return w;
}

// Two windows on the same file give one entry, since the names go into a set.
QSet<QString> openLocalFiles()
{
    QSet<QString> files;
    TChildFormList &manager = FormManager();
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i) {
        TChildForm *f = manager.GetChild(i);
        if (f && !f->FlagClosed && !f->IsUntitled() && !foundation::IsFtpFileName(f->FName))
            files.insert(f->FName);
    }
    return files;
}

void checkActive()
{
    if (TChildForm *active = FormManager().ActiveChild())
        active->OnActivateTimer();
}

void settled()
{
    TWatch &w = watch();
    // Taking the set out leaves Changed empty, so paths reported from here on belong to the next
    // round.
    const QSet<QString> changed = std::exchange(w.Changed, {});
    // A file replaced by a rename is a new file to the watcher: watch it again.
    RefreshWatchedFiles();
    TChildForm *active = FormManager().ActiveChild();
    if (!active || !changed.contains(active->FName))
        return;
    // A question about unsaved changes waits until the user comes back to the
    // program (the return runs the check); an unmodified text follows at once.
    if (active->IsModified() && QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    active->OnActivateTimer();
}

void ensureWatcher()
{
    TWatch &w = watch();
    if (w.Watcher)
        return;
    w.Watcher = std::make_unique<QFileSystemWatcher>();
    w.Settle = std::make_unique<QTimer>();
    w.Settle->setSingleShot(true);
    w.Settle->setInterval(kSettleMs);
    QObject::connect(w.Settle.get(), &QTimer::timeout, [] { settled(); });
    QObject::connect(w.Watcher.get(), &QFileSystemWatcher::fileChanged, [](const QString &Path) {
        TWatch &w = watch();
        w.Changed.insert(Path);
        // Starting a running timer restarts it: writes at 0, 100 and 200 ms give one check, at
        // about 350 ms.
        w.Settle->start();
    });
    // The application object outlives the watcher, so this connection is kept in AppState for
    // ResetFileWatcher to cut; otherwise a later ensureWatcher would add a second one.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        w.AppState = QObject::connect(app, &QGuiApplication::applicationStateChanged,
                                      [](Qt::ApplicationState State) {
                                          if (State == Qt::ApplicationActive)
                                              checkActive();
                                      });
}

} // namespace

void RefreshWatchedFiles()
{
    if (!QCoreApplication::instance())
        return;
    ensureWatcher();
    QFileSystemWatcher &watcher = *watch().Watcher;
    const QSet<QString> wanted = openLocalFiles();
    const QStringList watched = watcher.files();
    QStringList drop;
    for (const QString &f : watched)
        if (!wanted.contains(f))
            drop.append(f);
    if (!drop.isEmpty())
        watcher.removePaths(drop);
    QStringList add;
    // A file missing at this moment is skipped and gets another chance at the next refresh, as
    // does one the watcher dropped when it was deleted or renamed.
    for (const QString &f : wanted)
        if (!watched.contains(f) && QFileInfo(f).isFile())
            add.append(f);
    if (!add.isEmpty())
        watcher.addPaths(add);
}

void ResetFileWatcher()
{
    TWatch &w = watch();
    QObject::disconnect(w.AppState);
    w.Settle.reset();
    w.Watcher.reset();
    w.Changed.clear();
}

} // namespace documents
