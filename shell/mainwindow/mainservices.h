#pragma once

// What the rest of the program asks of the main window: the active editor,
// the keyboard focus, the window titles, the colours to offer, projects, the
// web-server address of a preview, and the work behind the main window's
// toolbar boxes and menu lists (the find box, the URL box, the CSS toolbar,
// the editor's popup menu, related styles).

#include <QString>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QMenu;
class QToolBar;
class QWidget;
class QWidgetAction;

namespace editor {
class TCustomEasyEdit;
}

namespace shell {

// ---- Process-wide state ----
struct TMainServicesState {
    // Set while a CSS toolbar list writes into its box: the box's change
    // handler then stands still.
    bool CssToolbarChangeLock = false;
    // The find box's list closed: its next change searches once.
    bool FindBoxClosedUp = false;
    // The project created last (the project dialogs set it).
    QString LastCreatedProject;
    // The folder the asset dialogs browse from.
    QString AssetsBrowseDir;
};
TMainServicesState &MainServicesState();

// ---- Services ----
// The active document's editor; null without documents.
editor::TCustomEasyEdit *GetEditor();
// Gives the active document's editor the keyboard focus when the main
// window shows it; otherwise the document takes it back once it can.
void SetEditorFocus();
// "Corvane - [caption]" for the main window and every floating window with
// its own active document; the title alone without one.
void UpdateAppTitle();
// The title of a window showing a document with Caption (none: empty).
QString AppWindowTitle(const QString &Caption);
// Scope 1: the colours used in the active document's text (style sheets,
// pages and the languages that hold CSS; in a big document, the text around
// the caret), sorted and unique, one per line.
// Other scopes: the current project's saved colours (empty until projects
// keep colours).
QString LoadCSSColors(int Scope);
// Makes Name the current project (empty: none), with the plug-in signals
// "project_before_select" and, for a project, "project_after_select".
void SwitchProject(const QString &Name);
// Switches to the project created last, when it is listed, and forgets it.
void ActivateLastCreatedProject();
void SetAssetsBrowseDir(const QString &Folder);
// The address to preview Path at: mapped to the web server when folder
// mappings are on; PHP documents that are not served get the page that
// explains why they need a server.
void PrepareWebserverIfNeeded(QString &Path);

// ---- Toolbar and menu handlers ----
// The find box: Enter searches for its text, Escape goes back to the editor;
// a pick from its list searches once. Its list is the find history.
void InstallFindBox(QComboBox *Box);
// The URL box: Enter opens its address.
void InstallUrlBox(QComboBox *Box, std::function<void(const QString &Url)> Open);

// Sets a CSS property from the CSS toolbar where the caret is: in style
// sheet code in the rule at the caret (else in the style attribute of the
// tag there), inside a tag in its style attribute, elsewhere by wrapping the
// selection in a styled span (not for an empty value; an empty line height
// is "normal"). RuleOnly writes to the rule at the caret only. True when
// the document changed.
bool SetCssToolbarProperty(const QString &Name, const QString &Value, bool RuleOnly = false);

// Puts a box on a toolbar through an action of the toolbar's window named
// like the box, so that a saved toolbar layout names it and a reloaded one
// finds it again.
QWidgetAction *PlaceToolbarBox(QToolBar *Bar, QWidget *Box, const char *Name);

// The CSS toolbar's boxes and lists on a toolbar: font family and size
// boxes with their lists, the line-height and common-styles menus.
void BuildCssToolbarBoxes(QToolBar *Bar);
// The user's favourite font stacks: the lines of section "Fonts" of
// cssfonts.ini in the settings folder, one stack a line.
QStringList FavouriteFontStacks();
// The CSS toolbar's font list: "Default", then the favourite stacks.
// Completion offers it too.
QStringList CssToolbarFontList();

// The related-styles entries for the tag at the caret: "rule [file]" for a
// rule of another file; "(n/a)" alone, disabled, when there is none.
void FillRelatedStylesMenu(QMenu *Menu);

// Spelling suggestions for the word at the caret, as actions owned by
// Parent that replace the selected word; the spelling subsystem installs it.
// Not set: the popup offers none.
using TSpellingSuggestions = std::function<QList<QAction *>(QMenu *Parent)>;
TSpellingSuggestions &SpellingSuggestionsSlot();
// Whether the word at the caret is misspelt (also selects it); not set:
// never.
std::function<bool()> &SpellingWordCheckSlot();

// Before the editor's popup menu shows: the tag commands show only when
// they apply; with automatic spell checking on, a misspelt word at the caret
// gets its suggestions (or "no suggestions").
void PrepareEditorPopup(QMenu *Menu);
// After it closes: the commands it hid show again in the main menus.
void EditorPopupClosed(QMenu *Menu);
// The disabled items of Menu show their status tip (why they are disabled)
// when the pointer rests on them.
void ShowDisabledItemTips(QMenu *Menu);

// Installs the services into the hooks of the lower subsystems.
void InstallMainServices();

} // namespace shell
