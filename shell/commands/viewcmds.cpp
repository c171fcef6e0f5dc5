/*
 * Moves the active document between its view tabs, opens its folder and previews it in a browser,
 * and ties these commands to named actions. InstallViewCommands registers handlers that look up
 * the active document or the options only when they run, so a later change of either needs no new
 * registration. The preview commands differ in where the program text comes from; each sends it
 * through asCommand and ends in ExecFilePreview.
 */
#include "shell/commands/viewcmds.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "shell/actions/dmActions.h"
#include "shell/browsers/browsers.h"
#include "shell/mainwindow/childformmanager.h"

#include <QDir>
#include <QFileInfo>
#include <QTabBar>
#include <QUrl>

namespace shell {

namespace {

documents::TChildForm *viewActiveForm()
{
    // The cast gives null both for no active child and for a child of another type, so one test in
    // the caller covers both.
    return dynamic_cast<documents::TChildForm *>(ChildFormManager().ActiveChild());
}

void stepView(int Step)
{
    documents::TChildForm *form = viewActiveForm();
    if (!form || !form->TabSet || form->TabSet->isHidden())
        return;
    QTabBar *tabs = form->TabSet;
    const int count = tabs->count();
    int index = tabs->currentIndex();
    for (int tried = 0; tried < count; ++tried) {
        // Adding count keeps the sum from going negative: with 4 tabs, a step of -1 from index 0
        // gives (0 - 1 + 4) % 4 = 3. The loop makes at most count tries, so it ends even when no
        // tab qualifies; the last try is the starting tab itself.
        index = (index + Step + count) % count;
        if (tabs->isTabVisible(index) && tabs->isTabEnabled(index)) {
            form->TabSetChange(index);
            return;
        }
    }
}

// A browser option holds a command line, or (as found on the machine or
// picked in Preferences) the bare path of a program, which may hold blanks.
QString asCommand(const QString &Program)
{
    // A command line with arguments normally names no existing file and passes unchanged. The path
    // of an existing file is quoted, so that /opt/my app/run stays one word under shell quoting
    // rules.
    if (Program.isEmpty() || !QFileInfo(Program).isFile())
        return Program;
    QString quoted = Program;
    // The backslash must come first: the later replacements insert backslashes, which would
    // otherwise be doubled.
    for (const char *special : {"\\", "\"", "`", "$"})
        quoted.replace(QLatin1String(special), QLatin1Char('\\') + QLatin1String(special));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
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

void DefaultPreview()
{
    ExecFilePreview(asCommand(foundation::Options.DefPreview));
}

void PreviewWithProgram(const QString &Program)
{
    ExecFilePreview(asCommand(Program.trimmed()));
}

void PreviewInBrowser(const QString &Browser)
{
    // Program is a pointer to a member, so the static table holds which option to read, not its
    // text; the current setting is fetched on each call.
    struct TBrowser {
        const char *Name;
        const char *Caption;
        QString foundation::TToolsOptions::*Program;
    };
    static const TBrowser browsers[] = {
        {"FireFox", "Mozilla Firefox", &foundation::TToolsOptions::FireFox},
        {"Chrome", "Google Chrome", &foundation::TToolsOptions::Chrome},
        {"Opera", "Opera", &foundation::TToolsOptions::Opera},
        {"Edge", "Microsoft Edge", &foundation::TToolsOptions::Edge},
    };
    for (const TBrowser &b : browsers) {
        if (Browser != QLatin1String(b.Name))
            continue;
        const QString program = foundation::Options.Tools.*b.Program;
        // An empty command would mean the desktop's default browser: not
        // what the user asked for by name.
        if (program.trimmed().isEmpty()) {
            foundation::ShowMessage(
                QStringLiteral("%1 was not found on this computer. Set its program in "
                               "Preferences (Preview - Browsers).")
                    .arg(QString::fromLatin1(b.Caption)),
                foundation::MessageKind::Information);
            return;
        }
        ExecFilePreview(asCommand(program));
        return;
    }
}

void InstallViewCommands(TDataActions &A)
{
    A.SetHandler(QStringLiteral("ActPreview"), [](QAction *) { DefaultPreview(); });
    // The handlers keep only the pointer, which stays valid because string literals live as long
    // as the program. These names must match the table in PreviewInBrowser, where an unknown name
    // does nothing.
    for (const char *browser : {"FireFox", "Chrome", "Opera", "Edge"})
        A.SetHandler(QStringLiteral("ActPreview") + QLatin1String(browser),
                     [browser](QAction *) { PreviewInBrowser(QString::fromLatin1(browser)); });
    A.SetHandler(QStringLiteral("ActPreviousView"), [](QAction *) { PreviousCodeView(); });
    A.SetHandler(QStringLiteral("ActNextView"), [](QAction *) { NextCodeView(); });
    A.SetHandler(QStringLiteral("ActWinExplore"),
                 [](QAction *) { ExploreFolderOfActiveDocument(); });
}

} // namespace shell
