/*
 * Writes the user's project, active document and panel layout into recovery files and applies them
 * again after a crash. Each save step condenses the three into one string and compares it with the
 * string of the last successful write, which the save and reset functions share. Loading goes from
 * panels to project, then queues the choice of the active document. Saving and loading build a
 * document's key with the same function, so a stored key can be matched against the reopened
 * windows.
 */
#include "shell/startup/recoverysession.h"

#include "documents/window/childu.h"
#include "foundation/datafiles.h"
#include "foundation/global.h"
#include "foundation/mz_recovery.h"
#include "foundation/sysprocs.h"
#include "shell/layout/docklayout.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QDockWidget>
#include <QFile>
#include <QFileInfo>

namespace shell {

namespace {

const QString kSection = QStringLiteral("Session");

// What the last step wrote, so that an unchanged session is not written
// again every few seconds.
QString &lastWritten()
{
    static QString written;
    return written;
}

// The document's name as the tab list holds it: the path, or for an untitled
// one its name and caption.
QString documentKey(QWidget *Window)
{
    // A null window fails the cast too, so having no active document gives an empty key.
    auto *form = dynamic_cast<documents::TChildForm *>(Window);
    if (!form)
        return QString();
    return form->IsUntitled() ? form->FName + QLatin1Char(';') + form->FCaption : form->FName;
}

// Serves only the comparison between steps and is not read back. A visible, docked panel in the
// right area (2) gives its object name followed by ":102;". isVisibleTo ignores whether the main
// window itself is hidden, so hiding that window alone does not count as a change.
QString panelsOf(TMirovel &Window)
{
    QString state;
    for (QDockWidget *panel : LayoutPanels())
        state += QStringLiteral("%1:%2%3%4;")
                     .arg(panel->objectName())
                     .arg(panel->isVisibleTo(&Window) ? 1 : 0)
                     .arg(panel->isFloating() ? 1 : 0)
                     .arg(int(Window.dockWidgetArea(panel)));
    return state;
}

} // namespace

void ResetRecoverySession()
{
    lastWritten().clear();
}

void SaveRecoverySession(TMirovel &Window)
{
    if (!foundation::Options.Files.CrashRecovery)
        return;
    // Clearing the remembered state makes the next step with a document open write both files,
    // even if nothing else differs.
    if (ChildFormManager().FormCount() == 0) {
        // The foundation's step removed the session files with the tab list.
        lastWritten().clear();
        return;
    }
    const QString project = foundation::Options.Settings.SelectedProject;
    const QString active = documentKey(ChildFormManager().ActiveChild());
    const QString state =
        project + QLatin1Char('\n') + active + QLatin1Char('\n') + panelsOf(Window);
    if (state == lastWritten())
        return;
    const QString session =
        foundation::GetRecoveryFileName(QString::fromLatin1(foundation::kRecoverySessionFile), {});
    const QString panels =
        foundation::GetRecoveryFileName(QString::fromLatin1(foundation::kRecoveryPanelsFile), {});
    if (session.isEmpty() || panels.isEmpty())
        return;
    try {
        foundation::TMemDataFile file(QString{});
        file.Rename(session, false);
        file.WriteString(kSection, QStringLiteral("Project"), project);
        file.WriteString(kSection, QStringLiteral("Active"), active);
        file.UpdateFile();
    } catch (...) {
        return; // tried again at the next step
    }
    // The remembered state stays old on failure, so the next step writes both files again.
    if (!SaveDockLayoutFile(&Window, LayoutPanels(), panels))
        return;
    lastWritten() = state;
}

void LoadRecoverySession(const QString &Folder)
{
    TMirovel *window = Mirovel();
    const QString session = Folder + QString::fromLatin1(foundation::kRecoverySessionFile);
    const QString panels = Folder + QString::fromLatin1(foundation::kRecoveryPanelsFile);
    // The panels do not depend on the session file: they are applied even if that one is missing
    // or unreadable.
    if (window && QFileInfo(panels).isFile())
        LoadDockLayoutFile(window, LayoutPanels(), panels);
    if (!QFileInfo(session).isFile())
        return;
    QString project, active;
    try {
        foundation::TMemDataFile file(session);
        project = file.ReadString(kSection, QStringLiteral("Project"), QString());
        active = file.ReadString(kSection, QStringLiteral("Active"), QString());
    } catch (...) {
        return;
    }
    // A project deleted since is not brought back.
    const auto &list = Hooks().Publishing.ListProjectNames;
    // Without the hook that lists projects, the current project stays selected.
    if (!project.isEmpty() && project != foundation::Options.Settings.SelectedProject && list &&
        list().contains(project))
        SwitchProject(project);
    if (active.isEmpty())
        return;
    // After the recovered arrangement of the documents, which is queued too.
    foundation::RunDelayed([active] {
        // Runs after this function has returned, hence the key captured by value and the main
        // window looked up afresh.
        TChildFormManager &manager = ChildFormManager();
        for (int i = 0; i < manager.FormCount(); ++i) {
            QWidget *form = manager.Forms(i);
            // For an untitled document both name and caption must match; without a match the focus
            // stays as it is.
            if (documentKey(form) != active)
                continue;
            manager.SetActiveChild(form);
            if (TMirovel *w = Mirovel())
                if (TDocumentArea *area = w->DocumentArea())
                    area->ShowDocument(form);
            CallHook(MirovelSteps().SetEditorFocus);
            return;
        }
    });
}

} // namespace shell
