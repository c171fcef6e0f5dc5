/*
 * Connects the shell's commands, hooks and preference fields to the code tools. InstallCodeTools
 * runs first and only fills hooks and lists. When the shell later calls the executer hook, the
 * executer is made and the action handlers are set. A formatting or minifying handler looks up the
 * active editor, chooses a tool and its arguments from the document type, and passes on the
 * function that takes the results. No state is kept here between calls; it lives in the shell's
 * actions, hooks and field list and in the stored settings.
 */
#include "webtools/codetools/codetoolsseam.h"

#include "webtools/checks/csscheck.h"
#include "webtools/codetools/chromiumjsexec.h"
#include "webtools/codetools/externalexec.h"
#include "webtools/externaltools/externaltools.h"
#include "webtools/externaltools/frmAddTool.h"
#include "webtools/formatters/formattersettings.h"
#include "webtools/tidy/frmTidy.h"
#include "webtools/tidy/tidyruns.h"
#include "webtools/validators/csevalidator.h"
#include "webtools/validators/frmW3Validator.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/preferences/prefwidgets.h"
#include "shell/services.h"

namespace webtools {

namespace {

// Callers pass the negated result as the tool's last argument, so a CSS, Less or Sass document
// gives false there and any other type, such as HTML, gives true.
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
    // Sass documents are passed as "scss", not "sass". Any type other than Less and Sass falls
    // through to "css", so an HTML document runs with "css" and a last argument of true.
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

// Kind goes to the tool unchecked; the handlers installed below use 0 and 2. Without an active
// editor nothing happens.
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
    // Stays false when there is no active editor, so the "no JavaScript blocks" message then
    // appears too, unlike the CSS and HTML commands, which return silently.
    bool found = false;
    if (editor::TCustomEasyEdit *ed = documents::GetActiveEditor())
        RunTerserTool(&ProcessTerserResults, *ed,
                      documents::GetActiveDocType() != documents::dtJavaScript, found);
    if (!found)
        foundation::ShowMessage(foundation::strNoJavaScriptBlocks,
                                foundation::MessageKind::Information);
}

void ExecuteTidyTask()
{
    // Checked before the task lookup, so nobody is asked to choose a default task while no
    // document is open.
    if (!documents::GetActiveEditor())
        return;
    const QString task = GetDefaultTidyTask();
    if (!task.isEmpty()) {
        RunTidyTask(task);
        return;
    }
    // Answering Yes only opens the configuration. The task chosen there is not run by this call;
    // the command has to be given again.
    if (foundation::AskQuestion(foundation::strTidyNoDefaultTask, foundation::PromptButtons::YesNo,
                                foundation::MessageKind::Question, foundation::PromptAnswer::Yes,
                                foundation::Caption_Tidy) == foundation::PromptAnswer::Yes)
        ConfigureTidy();
}

// Needs the shell's action table to exist already: without it the function returns with no handler
// set, and nothing here tries again.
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
    // This action still has a handler, but it only reports that it is deprecated and leaves the
    // document alone.
    actions->SetHandler(QStringLiteral("ActCSSFormatterLegacy"), [](QAction *) {
        foundation::ShowMessage(QStringLiteral("Deprecated action"),
                                foundation::MessageKind::Error);
    });
    actions->SetHandler(QStringLiteral("ActHTMLFormatter"), [](QAction *) { FormatHTMLCode(); });
    actions->SetHandler(QStringLiteral("ActJavascriptMinify"),
                        [](QAction *) { MinifyJavaScriptCode(); });
    actions->SetHandler(QStringLiteral("ActTidyRun"), [](QAction *) { ExecuteTidyTask(); });
    actions->SetHandler(QStringLiteral("ActTidyConfig"), [](QAction *) { ConfigureTidy(); });
    actions->SetHandler(QStringLiteral("ActCSSValidate"), [](QAction *) { CssCheckCommand(); });
    actions->SetHandler(QStringLiteral("ActCSSPrefixize"), [](QAction *) { PrefixizeCommand(); });
    LoadTidyTasksMenu();
    actions->SetHandler(QStringLiteral("ActHTMLW3Valid"),
                        [](QAction *) { RunW3Validator(TW3ValidatorType::w3HTML); });
    actions->SetHandler(QStringLiteral("ActCSSW3Valid"),
                        [](QAction *) { RunW3Validator(TW3ValidatorType::w3CSS); });
    actions->SetHandler(QStringLiteral("ActCseValidator"), [](QAction *) { RunCseValidator(); });
    UpdateCseCommand();
}

// Sets an empty reason whatever the library path is, so the result is the same with or without a
// configured library.
void UpdateCseCommand()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    // Without a library set, the command looks for it where the system finds
    // libraries, and offers the validator's page when it is not there.
    actions->SetUnavailableReason(QStringLiteral("ActCseValidator"), QString());
}

void InstallPreferenceFields()
{
    // A reference to the shell's own list, so the appends below register the fields directly.
    QList<shell::prefui::TExtraPrefField> &fields = shell::prefui::ExtraPrefFields();
    const QString page = QStringLiteral("External Tools - Integration");
    // Makes a second call harmless. The three fields are always added together, so finding this
    // one name is enough to know that all are there.
    for (const shell::prefui::TExtraPrefField &f : std::as_const(fields))
        if (f.ObjectName == QLatin1String("edCseLibrary"))
            return;
    shell::prefui::TExtraPrefField cse;
    cse.Page = page;
    cse.ObjectName = QStringLiteral("edCseLibrary");
    cse.Label = QStringLiteral("CSE HTML &Validator library:");
    cse.Placeholder = QStringLiteral("none: found by the system as libcsevalidator.so");
    cse.BrowseFile = true;
    cse.Read = [] { return CseLibraryPath(); };
    // An unchanged path is not stored again. A new one is stored before the command is refreshed.
    cse.Write = [](const QString &Path) {
        if (Path == CseLibraryPath())
            return;
        SetCseLibraryPath(Path);
        UpdateCseCommand();
    };
    fields << cse;
    const struct {
        const char *Name, *Label;
        TW3ValidatorType Kind;
    } services[] = {
        {"edW3HtmlAddress", "W3C &HTML validator address:", TW3ValidatorType::w3HTML},
        {"edW3CssAddress", "W3C &CSS validator address:", TW3ValidatorType::w3CSS},
    };
    for (const auto &s : services) {
        shell::prefui::TExtraPrefField f;
        f.Page = page;
        f.ObjectName = QLatin1String(s.Name);
        f.Label = QLatin1String(s.Label);
        // Copied so that the lambdas can hold it by value: they are called after this function has
        // returned, when the services array no longer exists.
        const TW3ValidatorType kind = s.Kind;
        f.Placeholder = QStringLiteral("empty: the public service, ") + W3ValidatorAddress(kind);
        f.Read = [kind] { return StoredW3ValidatorAddress(kind); };
        // Compares with the stored address, the same value Read returns, so leaving the field
        // untouched writes nothing.
        f.Write = [kind](const QString &Address) {
            if (Address != StoredW3ValidatorAddress(kind))
                SetW3ValidatorAddress(kind, Address);
        };
        fields << f;
    }
}

void InstallCodeTools()
{
    // These two assign through the returned references, putting this module's dialogs into slots
    // that the callers read later.
    ToolSettingsDialog() = &ShowFormatterSettings;
    shell::prefui::EditToolDialog() = &EditExternalTool;
    InstallPreferenceFields();
    // The user tools' runner must be in place before the window environment
    // loads the tools, or their commands stay disabled.
    auto previous = shell::Hooks().WebTools.InstallCommands;
    // The earlier hook is captured by value and run first, so commands installed by others are
    // kept. Reading the hook from inside the lambda instead would find the lambda itself and
    // recurse without end. Each call of InstallCodeTools adds another layer.
    shell::Hooks().WebTools.InstallCommands = [previous] {
        if (previous)
            previous();
        InstallExternalTools();
    };
    // Replaces the hook outright, with no chaining. The main window must exist by the time it
    // runs, because it becomes the executer's owner.
    shell::Hooks().WebTools.CreateJsExecuter = [] {
        // Calls this namespace's function, not the hook of the same name. It comes before the
        // handlers so that a command finds the executer in place; the browser page itself is only
        // created with the first request.
        CreateJsExecuter(shell::Mirovel());
        InstallCodeToolCommands();
    };
}

} // namespace webtools
