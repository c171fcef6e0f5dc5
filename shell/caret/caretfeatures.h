#pragma once

// The tools that follow the caret: the inspector, the code explorer, the CSS
// toolbar and CSS formatting commands, the CSS preview tab, completion, the
// related-styles menu and the commands that depend on the tag or language at
// the caret. One entry point, InvokeCodeFeatures, brings the chosen ones up
// to date; the document windows, the panels and many commands call it.
//
// Everything here reads the caret through the document window's caret cache
// and the text around the caret, which live until the caret or the text
// changes: a caret move in a big document costs the search around the caret,
// never a copy or a parse of the whole text.

#include <QString>
#include <QStringList>

#include <functional>

namespace documents {
class TChildForm;
struct TNearText;
} // namespace documents

namespace shell {

class TDataActions;

// Passed as one byte, bit n for the n-th feature.
enum TCodeFeature : unsigned {
    cfInspector = 1,
    cfExplorer = 2,
    cfMarkup = 4,
    cfObjects = 8,
    cfAutoComplete = 16,
    cfCssToolbar = 32,
    cfCssPreview = 64,
    cfCssRelated = 128,
};
using TCodeFeatures = unsigned;

// What a plain caret move refreshes (as an arrow key does): not completion,
// and not the CSS preview, which the document window moves itself.
inline constexpr TCodeFeatures kCaretMoveFeatures =
    cfInspector | cfExplorer | cfMarkup | cfObjects | cfCssToolbar | cfCssRelated;

// The panels and services above the shell. An empty hook means the panel is
// not there; its step is skipped.
struct TCaretFeatureHooks {
    // The inspector panel: the tag at the caret, or the rule there, read from
    // the text around the caret (its Place is the caret; no copy is made for
    // the call).
    std::function<void(const documents::TNearText &Near)> InspectorLoadHTMLTag;
    std::function<void(const documents::TNearText &Near)> InspectorLoadCSS;
    // The code explorer: its language; asked to take another (true when it
    // did); a rebuild (ClearCache on a document switch; Deferred after an
    // edit, so typing in a big document does not rebuild per key); and the
    // item at the caret selected without a rebuild.
    std::function<int()> ExplorerLanguage;
    std::function<bool(int Language)> SetExplorerLanguage;
    std::function<void(bool ClearCache, bool Deferred)> ExecuteExplorer;
    std::function<void()> ExplorerFollowCaret;
    // Completion at the caret; the default asks the editor to complete after
    // its usual pause.
    std::function<void(documents::TChildForm *Form)> AutoComplete;
};
TCaretFeatureHooks &CaretFeatureHooks();

// The commands and boxes a refresh writes, found by name among the commands
// and the main window's children; tests read them the same way.
class TCaretFeatures {
public:
    static TCaretFeatures &Instance();

    void InvokeCodeFeatures(TCodeFeatures Features);
    // The CSS formatting commands and the font boxes from the rule or style
    // attribute at the caret; nothing without an active editor.
    void RefreshCSSToolbar();

    // The tag dialog command "Edit this HTML Tag" runs; empty when none.
    QString EditThisTagAction() const { return FEditThisTag; }
    // Runs it (the handler of ActEditThisTag).
    void EditThisTag();
    // The rule's values the colour and line-height commands start from (kept
    // in the CSS editing settings, where those commands read them).
    static QString RememberedColor();
    static QString RememberedBackgroundColor();
    static QString RememberedLineHeight();

    // Forgets the document the code explorer was last built for.
    void Reset();

    // Whether the caret decides that command or box being on (the CSS toolbar's: a rule at
    // the caret): the document's rules may turn it off, but only this turns it on.
    static bool FollowsCaret(const QString &Name);

    // The dialog command for a tag at the caret: Name in lower case, Params
    // its attributes as name=value lines. Empty for no dialog.
    static QString TagDialogAction(const QString &Name, const QStringList &Params);

private:
    void refreshExplorer(documents::TChildForm &Form, int Language);
    void resetCssToolbar(bool CommandsOn);

    QString FEditThisTag;
    // The document the explorer followed last, and its edit count then.
    const void *FExplorerChild = nullptr;
    quint64 FExplorerEdits = 0;
};

// Installs the entry point into the document windows and the lower
// subsystems, and the caret-move follower; removed with the hooks' reset.
void InstallCaretFeatures();
// Edit This Tag, on the tag the caret features found.
void InstallCaretCommands(TDataActions &Actions);

} // namespace shell
