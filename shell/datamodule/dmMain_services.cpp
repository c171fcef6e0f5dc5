// The data module's small dialogs.

#include "editor/EasyEditor.h"
#include "editor/EasyPrint.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QDir>
#include <QFileInfo>

namespace shell {

// Stand-alone services: asking for a file name, trimming the per-file state file, filling the
// shared print settings and opening the credits page. None of them keeps state in the module; they
// work on what they are passed, on the global options and on hooks read at call time.
// InstallDataModuleSteps hands the trimming to the main window as a step, so it has to run before
// that window's shutdown.
QString TDataMain::SaveFileFromIQ(const QString &ACaption, const QString &APrompt,
                                  const QString &AValue, const QString &AFolder)
{
    // Declared outside the loop, so a rejected name is offered again for correction instead of
    // AValue.
    QString answer = AValue;
    for (;;) {
        if (!foundation::InputQuery(ACaption, APrompt, answer))
            return QString();
        if (foundation::IsValidFileName(answer))
            break;
        foundation::ShowMessage(foundation::InvalidFile, foundation::MessageKind::Error);
    }
    const QString fileName = QDir(AFolder).filePath(answer);
    // Declining gives the same empty result as cancelling. Nothing is deleted here; replacing the
    // file is left to the caller.
    if (QFileInfo::exists(fileName) &&
        foundation::AskQuestion(foundation::ConfirmFileExists, foundation::PromptButtons::YesNo) !=
            foundation::PromptAnswer::Yes)
        return QString();
    return fileName;
}

void TDataMain::PruneMemoryFile(const QString &FileName, int Keep)
{
    if (!QFileInfo::exists(FileName))
        return;
    foundation::TMemDataFile file(FileName);
    file.SetCaseSensitiveSections(true);
    const int count = file.SectionCount();
    if (count <= Keep)
        return;
    // By position, not by name: erasing by name would hit the first of
    // two sections that share one.
    QStringList lines;
    file.GetStrings(lines);
    QStringList kept;
    int seen = 0;
    bool keeping = false;
    for (const QString &line : std::as_const(lines)) {
        // Counts section headers and keeps everything from the first surplus-free one on. With 120
        // sections and Keep 99, count - Keep is 21, so keeping turns true at header 22 and
        // sections 22 to 120 stay. Lines before the first kept header are dropped, including those
        // ahead of any section.
        if (line.startsWith(QLatin1Char('[')) && line.trimmed().endsWith(QLatin1Char(']')))
            keeping = ++seen > count - Keep;
        if (keeping)
            kept << line;
    }
    file.SetStrings(kept);
    file.UpdateFile();
}

// Changes the shared settings in place, so options not set here keep their values. ForceColorless
// turns colour off for this call's result without touching the stored preference; a null Editor
// leaves the font as it was.
void TDataMain::SaveGeneralPrintSettings(bool ForceColorless, const editor::TCustomEasyEdit *Editor)
{
    using editor::TEasyPrintOption;
    const foundation::TSettingsOptions &o = foundation::Options.Settings;
    editor::TEasyPrintSettings &settings = editor::EasyPrintSettings();
    auto set = [&](TEasyPrintOption Option, bool On) {
        if (On)
            settings.Options += Option;
        else
            settings.Options -= Option;
    };
    set(TEasyPrintOption::prPrintHeader, false);
    set(TEasyPrintOption::prLineNumbers, o.PrintLineNumbers);
    set(TEasyPrintOption::prPageNumbers, true);
    set(TEasyPrintOption::prWrapLines, o.WrapLongLines);
    set(TEasyPrintOption::prPrintSyntax, o.PrintHighlighted);
    set(TEasyPrintOption::prPrintColor, !(o.BlackAndWhite || ForceColorless));
    set(TEasyPrintOption::prDisplayProgress, false);
    settings.Indent = 0;
    if (Editor)
        settings.SetFont(Editor->Font());
}

void InstallDataModuleSteps()
{
    // The folder is asked for when the step runs, not now. The name is appended without a
    // separator, so SettingsFolder() must end in one.
    MirovelSteps().PruneMemoryFile = [] {
        TDataMain::PruneMemoryFile(foundation::SettingsFolder() + QStringLiteral("memory.ini"));
    };
}

void TDataMain::OpenBuyAICreditsLink()
{
    // The account's e-mail does not go along in the address: an address
    // ends up in the browser's history and the server's logs, and a cipher
    // with a key the program carries would hide nothing. The page asks the
    // user to sign in.
    const TAIHooks &ai = Hooks().AI;
    // An empty text means no problem; a missing hook counts as one.
    QString problem = ai.AccountServiceProblem
                          ? ai.AccountServiceProblem()
                          : QStringLiteral("The AI assistant is not available.");
    QString base = foundation::Options.Settings.AccountServiceURL.trimmed();
    if (problem.isEmpty() && base.isEmpty())
        problem = QStringLiteral("No account service address is set.");
    if (!problem.isEmpty()) {
        foundation::ShowMessage(problem, foundation::MessageKind::Information);
        return;
    }
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString page = base + QStringLiteral("buy-credits");
    const auto &open = foundation::ShellServices().OpenUrl;
    // A missing opener and a failed opening end in the same message.
    if (!open || !open(page))
        foundation::ShowMessage(QStringLiteral("The page %1 could not be opened.").arg(page),
                                foundation::MessageKind::Error);
}

} // namespace shell
