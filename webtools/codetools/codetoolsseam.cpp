#include "webtools/codetools/codetoolsseam.h"

#include "webtools/codetools/chromiumjsexec.h"
#include "webtools/codetools/externalexec.h"
#include "webtools/externaltools/externaltools.h"
#include "webtools/formatters/formattersettings.h"
#include "webtools/tidy/tidyruns.h"
#include "webtools/validators/csevalidator.h"
#include "webtools/validators/frmW3Validator.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "foundation/prompts.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

namespace webtools {

namespace {

bool isStyleSheet(int Type)
{
    return Type == documents::dtCSS || Type == documents::dtLess || Type == documents::dtSass;
}

} // namespace

void FormatCSSCode()
{
    editor::TCustomEasyEdit *ed = documents::GetActiveEditor();
    if (!ed)
        return;
    const int type = documents::GetActiveDocType();
    const QString language = type == documents::dtLess   ? QStringLiteral("less")
                             : type == documents::dtSass ? QStringLiteral("scss")
                                                         : QStringLiteral("css");
    RunPrettierCSSTool(2, &ProcessPrettierResults, *ed, language, !isStyleSheet(type));
}

void CompressCSSCode()
{
    editor::TCustomEasyEdit *ed = documents::GetActiveEditor();
    if (!ed)
        return;
    const int type = documents::GetActiveDocType();
    // CSSO reads plain CSS only; Sass and Less keep to CSScomb's minifying set.
    if (type == documents::dtLess || type == documents::dtSass)
        RunCSSCombTool(0, &ProcessCSSCombResults, *ed, false);
    else
        RunCSSOTool(&ProcessCSSOResults, *ed, !isStyleSheet(type));
}

void RunCSSCombCommand(int Kind)
{
    if (editor::TCustomEasyEdit *ed = documents::GetActiveEditor())
        RunCSSCombTool(Kind, &ProcessCSSCombResults, *ed,
                       !isStyleSheet(documents::GetActiveDocType()));
}

void FormatHTMLCode()
{
    if (editor::TCustomEasyEdit *ed = documents::GetActiveEditor())
        RunHTMLBeautifyTool(1, &ProcessHTMLBeautifyResults, *ed);
}

void MinifyJavaScriptCode()
{
    bool found = false;
    if (editor::TCustomEasyEdit *ed = documents::GetActiveEditor())
        RunTerserTool(&ProcessTerserResults, *ed,
                      documents::GetActiveDocType() != documents::dtJavaScript, found);
    if (!found)
        foundation::ShowMessage(
            QStringLiteral("JavaScript minifier only works in JavaScript files or for HTML-based "
                           "files by placing cursor inside the <script> block that you would like "
                           "to minify."),
            foundation::MessageKind::Information);
}

void ExecuteTidyTask()
{
    if (!documents::GetActiveEditor())
        return;
    const QString task = GetDefaultTidyTask();
    if (task.isEmpty()) {
        foundation::ShowMessage(
            QStringLiteral("The default HTML Tidy task is not set. Mark one task of \"%1\" "
                           "with default=1.")
                .arg(TidyDataFile()),
            foundation::MessageKind::Information);
        return;
    }
    RunTidyTask(task);
}

void InstallCodeToolCommands()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    actions->SetHandler(QStringLiteral("ActCSSFormatter"), [](QAction *) { FormatCSSCode(); });
    actions->SetHandler(QStringLiteral("ActCSSCompress"), [](QAction *) { CompressCSSCode(); });
    actions->SetHandler(QStringLiteral("ActCSSCompressLegacy"),
                        [](QAction *) { RunCSSCombCommand(0); });
    actions->SetHandler(QStringLiteral("ActCSSFormatterLegacyCssComb"),
                        [](QAction *) { RunCSSCombCommand(2); });
    actions->SetHandler(QStringLiteral("ActCSSFormatterLegacy"), [](QAction *) {
        foundation::ShowMessage(QStringLiteral("Deprecated action"),
                                foundation::MessageKind::Error);
    });
    actions->SetHandler(QStringLiteral("ActHTMLFormatter"), [](QAction *) { FormatHTMLCode(); });
    actions->SetHandler(QStringLiteral("ActJavascriptMinify"),
                        [](QAction *) { MinifyJavaScriptCode(); });
    actions->SetHandler(QStringLiteral("ActTidyRun"), [](QAction *) { ExecuteTidyTask(); });
    actions->SetHandler(QStringLiteral("ActHTMLW3Valid"),
                        [](QAction *) { RunW3Validator(TW3ValidatorType::w3HTML); });
    actions->SetHandler(QStringLiteral("ActCSSW3Valid"),
                        [](QAction *) { RunW3Validator(TW3ValidatorType::w3CSS); });
    actions->SetHandler(QStringLiteral("ActCseValidator"), [](QAction *) { RunCseValidator(); });
    // The validator library is the user's own; without one there is nothing to run.
    actions->SetUnavailableReason(
        QStringLiteral("ActCseValidator"),
        CseLibraryPath().isEmpty()
            ? QStringLiteral(
                  "Needs the CSE HTML Validator library: set its path (\"Library\" under "
                  "Tools\\CSE Validator in the settings).")
            : QString());
}

void InstallCodeTools()
{
    ToolSettingsDialog() = &ShowFormatterSettings;
    // The user tools' runner must be in place before the window environment
    // loads the tools, or their commands stay disabled.
    auto previous = shell::Hooks().WebTools.InstallCommands;
    shell::Hooks().WebTools.InstallCommands = [previous] {
        if (previous)
            previous();
        InstallExternalTools();
    };
    shell::Hooks().WebTools.CreateJsExecuter = [] {
        CreateJsExecuter(shell::Mirovel());
        InstallCodeToolCommands();
    };
}

} // namespace webtools
