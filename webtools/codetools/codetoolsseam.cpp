#include "webtools/codetools/codetoolsseam.h"

#include "webtools/codetools/chromiumjsexec.h"
#include "webtools/codetools/externalexec.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

namespace webtools {

void FormatCSSCode()
{
    editor::TCustomEasyEdit *ed = documents::GetActiveEditor();
    if (!ed)
        return;
    const int type = documents::GetActiveDocType();
    const QString language = type == documents::dtLess   ? QStringLiteral("less")
                             : type == documents::dtSass ? QStringLiteral("scss")
                                                         : QStringLiteral("css");
    const bool asBlocks =
        type != documents::dtCSS && type != documents::dtLess && type != documents::dtSass;
    RunPrettierCSSTool(2, &ProcessPrettierResults, *ed, language, asBlocks);
}

void InstallCodeToolCommands()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    actions->SetHandler(QStringLiteral("ActCSSFormatter"), [](QAction *) { FormatCSSCode(); });
}

void InstallCodeTools()
{
    shell::Hooks().WebTools.CreateJsExecuter = [] {
        CreateJsExecuter(shell::Mirovel());
        InstallCodeToolCommands();
    };
}

} // namespace webtools
