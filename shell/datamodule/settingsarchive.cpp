// Settings archives and the Export/Import Settings commands.

#include "shell/datamodule/settingsarchive.h"
#include "shell/datamodule/ziparchive.h"

#include "foundation/global.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "platform/CheckedFile.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/startup/startup.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace shell {

namespace {

// Settings files are small; these bounds only stop a crafted archive from
// filling the memory or the disk.
const TZipLimits kSettingsLimits{256ll << 20, 64ll << 20, 256ll << 20};

bool fail(QString *Error, const QString &Why)
{
    if (Error)
        *Error = Why;
    return false;
}

} // namespace

bool WriteSettingsArchive(const QString &Folder, const QString &ArchiveFile, QString *Error)
{
    if (!QDir(Folder).exists())
        return fail(Error, QStringLiteral("The settings folder %1 does not exist.").arg(Folder));
    return PackFolderToZip(Folder, ArchiveFile, Error);
}

bool UnpackSettingsArchive(const QString &ArchiveFile, const QString &Folder, QString *Error)
{
    return UnpackZipArchive(ArchiveFile, Folder, kSettingsLimits, Error);
}

TSettingsArchiveDialogs &SettingsArchiveDialogs()
{
    static TSettingsArchiveDialogs dialogs;
    return dialogs;
}

// ---------------------------------------------------------------------------
// The data module's side of the settings transfer

bool TDataMain::SettingsExport()
{
    QString why;
    QString archive = SettingsExportFile;
    if (QFileInfo(archive).suffix().isEmpty())
        archive += QStringLiteral(".szip");
    if (!WriteSettingsArchive(foundation::SettingsFolder(), archive, &why)) {
        // settings.dat stays: the next start takes the settings saved
        // during this shutdown from it, so none are lost.
        foundation::ShowMessage(QStringLiteral("Settings export/import error.\n\n") + why,
                                foundation::MessageKind::Error);
        return false;
    }
    QFile::remove(foundation::SettingsFileName());
    return true;
}

bool TDataMain::SettingsImport()
{
    if (!QFileInfo::exists(SettingsExportFile))
        return false;
    QString why;
    if (!UnpackSettingsArchive(SettingsExportFile, foundation::SettingsFolder(), &why)) {
        foundation::ShowMessage(QStringLiteral("Settings export/import error.\n\n") + why,
                                foundation::MessageKind::Error);
        return false;
    }
    return true;
}

namespace {

QString runArchiveDialog(bool Save)
{
    QFileDialog dialog(Mirovel(), Save ? QStringLiteral("Export Settings")
                                       : QStringLiteral("Import Settings"));
    dialog.setNameFilter(QStringLiteral("Exported Settings (*.szip)"));
    dialog.setDefaultSuffix(QStringLiteral("szip"));
    dialog.setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void startTransfer(bool Export)
{
    TSettingsArchiveDialogs &dialogs = SettingsArchiveDialogs();
    const auto &choose = Export ? dialogs.ChooseExportFile : dialogs.ChooseImportFile;
    const QString file = choose ? choose() : runArchiveDialog(Export);
    TDataMain *data = TDataMain::Instance();
    if (file.isEmpty() || !data)
        return;
    data->SettingsExportFile = file;
    if (Export)
        ExportSettingsOnExit = true;
    else
        ImportSettingsOnExit = true;
    if (TDataActions *actions = TDataActions::Instance())
        actions->SetRuleEnabled(actions->Action(Export ? QStringLiteral("ActImportSettings")
                                                       : QStringLiteral("ActExportSettings")),
                                false);
    const QString question =
        Export ? foundation::strSettingsExportClose : foundation::strSettingsImportRestart;
    if (foundation::AskQuestion(question) != foundation::PromptAnswer::Yes)
        return;
    if (!Export)
        RestartOnExit = true;
    if (TMirovel *window = Mirovel())
        window->close();
}

} // namespace

void InstallSettingsTransfer()
{
    TMirovelSteps &steps = MirovelSteps();
    steps.WriteSettingsArchive = [] {
        if (TDataMain *data = TDataMain::Instance())
            data->SettingsExport();
    };
    steps.UnpackSettingsArchive = [] {
        if (TDataMain *data = TDataMain::Instance())
            data->SettingsImport();
    };
}

void InstallSettingsTransferCommands(TDataActions &Actions)
{
    Actions.SetHandler(QStringLiteral("ActExportSettings"), [](QAction *) { startTransfer(true); });
    Actions.SetHandler(QStringLiteral("ActImportSettings"),
                       [](QAction *) { startTransfer(false); });
    // Setting a handler enables; an import run keeps them off.
    if (foundation::SettingsImportRun)
        for (const char *name : {"ActExportSettings", "ActImportSettings"})
            Actions.SetRuleEnabled(Actions.Action(QString::fromLatin1(name)), false);
}

} // namespace shell
