#include "shell/commands/viewcmds.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/services.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/childformmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QUrl>

namespace shell {

namespace {

documents::TChildForm *activeForm()
{
    return dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild());
}

void stepView(int Step)
{
    documents::TChildForm *form = activeForm();
    if (!form || !form->TabSet || form->TabSet->isHidden())
        return;
    QTabBar *tabs = form->TabSet;
    const int count = tabs->count();
    int index = tabs->currentIndex();
    for (int tried = 0; tried < count; ++tried) {
        index = (index + Step + count) % count;
        if (tabs->isTabVisible(index) && tabs->isTabEnabled(index)) {
            form->TabSetChange(index);
            return;
        }
    }
}

} // namespace

void PreviousCodeView()
{
    stepView(-1);
}

void NextCodeView()
{
    stepView(1);
}

void ExploreFolderOfActiveDocument()
{
    const QString file = documents::GetActiveFileName();
    // Untitled ("*.htm") and remote ("FTP::...") documents have no folder here.
    QString folder = QFileInfo(file).isAbsolute() ? QFileInfo(file).absolutePath() : QString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // The desktop's file manager, started by the opener with the folder as
    // one argument: nothing in the name reaches a shell.
    if (const auto &open = foundation::ShellServices().OpenUrl)
        open(QUrl::fromLocalFile(folder).toString());
}

void InstallViewCommands(TDataActions &A)
{
    A.SetHandler(QStringLiteral("ActPreviousView"), [](QAction *) { PreviousCodeView(); });
    A.SetHandler(QStringLiteral("ActNextView"), [](QAction *) { NextCodeView(); });
    A.SetHandler(QStringLiteral("ActWinExplore"),
                 [](QAction *) { ExploreFolderOfActiveDocument(); });
}

} // namespace shell
