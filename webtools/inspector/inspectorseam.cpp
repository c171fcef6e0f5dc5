/*
 * Hands the shell the functions through which it creates, focuses, reloads and empties the
 * inspector panel. Each hook that works on an existing panel asks pnInspector() for it at the
 * moment of the call and does nothing when there is none, so the hooks can be installed before a
 * panel exists. InstallInspector sets them all and also arranges for the panel's content to be set
 * again when the shell installs its commands.
 */
#include "webtools/inspector/inspectorseam.h"

#include "documents/codedata/neartext.h"
#include "documents/hooks/dochooks.h"
#include "shell/caret/caretfeatures.h"
#include "shell/layout/toolpanels.h"
#include "shell/services.h"
#include "webtools/inspector/inspectorgrid.h"
#include "webtools/inspector/pnInspector.h"

namespace webtools {

namespace {

void installPanel()
{
    shell::TToolPanelContent content;
    content.Create = []() -> QWidget * { return CreateInspectorPanel(nullptr); };
    content.Focus = [] {
        TpnInspector *p = pnInspector();
        if (!p)
            return false;
        p->Inspector->setFocus(Qt::OtherFocusReason);
        return true;
    };
    shell::SetToolPanelContent(shell::TToolPanel::Inspector, content);
}

} // namespace

void InstallInspectorCommands()
{
    installPanel();
}

void InstallInspector()
{
    installPanel();
    shell::TCaretFeatureHooks &c = shell::CaretFeatureHooks();
    // The text around the caret, never the whole document: offsets the panel
    // keeps for its write-back are the document's own (Base added).
    c.InspectorLoadHTMLTag = [](const documents::TNearText &Near) {
        if (TpnInspector *p = pnInspector())
            p->TryLoadHTMLTag(Near.Text, Near.Base);
    };
    c.InspectorLoadCSS = [](const documents::TNearText &Near) {
        if (TpnInspector *p = pnInspector())
            p->TryLoadCSS(Near.Text, Near.Place, false, Near.Base);
    };
    documents::ShellHooks().ClearInspector = [] {
        // A hidden panel keeps its rows; only a visible one is emptied.
        if (TpnInspector *p = pnInspector(); p && p->isVisible())
            p->ClearInspector();
    };
    shell::TWebToolsHooks &w = shell::Hooks().WebTools;
    // The function already in the hook is captured by value before the assignment replaces it, so
    // it still runs, and runs first.
    w.InstallCommands = [previous = w.InstallCommands] {
        if (previous)
            previous();
        InstallInspectorCommands();
    };
}

} // namespace webtools
