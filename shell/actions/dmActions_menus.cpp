// The main window's menus and toolbars, made of the command module's
// actions. A line is an action's name, "-" a separator, "[Name|Caption" a
// submenu that runs to the matching "]", and "*Category" every action of
// the markup and CSS lists in that category, in list order.

#include "shell/actions/dmActions.h"

#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace shell {

namespace {

// Turns tables of strings into the menu bar, toolbar contents and icons of a main window.
// BuildMenus first hands out icons and attaches the actions to the window, then reads the menu
// table with a small stack-driven interpreter, and last fills toolbars the window already owns.
// The same QAction goes into the window, its menus and its toolbars, so a change to its enabled
// state, check mark or icon shows in each place. The command lists must be filled before
// BuildMenus runs, because a plain name that finds no action is skipped silently.
struct TMenuDef {
    // Becomes the object name of the QMenu, so that other code can find the menu by name whatever
    // language its caption is in.
    const char *Name;
    // Shown after passing through tr(); the letter behind "&" is the keyboard mnemonic, so it
    // should differ from those of the neighbouring menus.
    const char *Caption;
    // Read from first to last by the fill lambda in BuildMenus. The brackets have to balance,
    // since nothing there checks them.
    QStringList Items;
};

// The order of the entries is the order on the menu bar. A submenu with nothing between its
// brackets is still created, empty but named, so it can be looked up and filled later.
const QList<TMenuDef> &mainMenus()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static const QList<TMenuDef> menus = {
        {"MenuFile",
         "&File",
         {"ActFileNew",
          "[NewDocMenu|N&ew",
          "ActFileNewHTML",
          "ActFileNewCSS",
          "ActFileTemplates",
          "ActHTMLNewDoc",
          "ActCSSWizard",
          "]",
          "-",
          "ActFileOpen",
          "[MenuReopen|&Reopen",
          "]",
          "[MenuOpenFrom|Open Fro&m",
          "]",
          "ActFolderOpen",
          "ActFTPOpen",
          "ActOpenURLMenu",
          "-",
          "ActFileSave",
          "ActFileSaveAs",
          "ActFileSaveAll",
          "ActFileSaveTemplate",
          "ActFTPSave",
          "ActPublishToWeb",
          "-",
          "ActClose",
          "ActCloseAll",
          "ActCloseAllOther",
          "ActFileDelete",
          "-",
          "ActSaveFileList",
          "ActLoadFileList",
          "-",
          "ActPrint",
          "ActPrintPrev",
          "ActPrintSetup",
          "-",
          "ActExit"}},
        {"MenuEdit",
         "&Edit",
         {"ActUndo",
          "ActRedo",
          "-",
          "ActCut",
          "ActCopy",
          "ActCopySyn",
          "ActPaste",
          "ActSmartPaste",
          "ActDelete",
          "ActSelectAll",
          "ActExtClip",
          "-",
          "ActIndent",
          "ActUnindent",
          "ActDuplicateLine",
          "ActDeleteLine",
          "[MenuCase|Character &Case",
          "ActUpperCaseText",
          "ActLowerCaseText",
          "ActCapitalize",
          "ActToggleCase",
          "]",
          "-",
          "[MenuSelection|Se&lection",
          "ActBraceSelectText",
          "ActBraceLeft",
          "ActBraceRight",
          "ActSelectTag",
          "ActSelectContent",
          "ActSelectTagBlock",
          "ActCSSSelProp",
          "ActCSSSelSel",
          "]",
          "ActBlockComment",
          "ActLineComment",
          "-",
          "ActShowAutoComplete",
          "ActShowFunctionHint"}},
        {"MenuSearch",
         "&Search",
         {"ActFind",
          "ActFindNext",
          "ActFindPrev",
          "ActFindQNext",
          "ActFindQPrev",
          "ActReplace",
          "-",
          "ActFindInFiles",
          "ActReplaceInFiles",
          "-",
          "ActGotoAnything",
          "ActGoTo",
          "ActFindBrace",
          "ActFindDeclaration",
          "ActOpenLinkedFile",
          "-",
          "ActBookmark",
          "ActBookmarkNext",
          "ActBookmarkPrev",
          "ActBookmarkDel",
          "[MenuToggleBookmarks|Toggle Bookmar&ks",
          "Bookmark0Act",
          "Bookmark1Act",
          "Bookmark2Act",
          "Bookmark3Act",
          "Bookmark4Act",
          "Bookmark5Act",
          "Bookmark6Act",
          "Bookmark7Act",
          "Bookmark8Act",
          "Bookmark9Act",
          "]",
          "[MenuGotoBookmarks|&Go to Bookmarks",
          "Bookmark0Act",
          "Bookmark1Act",
          "Bookmark2Act",
          "Bookmark3Act",
          "Bookmark4Act",
          "Bookmark5Act",
          "Bookmark6Act",
          "Bookmark7Act",
          "Bookmark8Act",
          "Bookmark9Act",
          "]",
          "-",
          "ActNavigateBack",
          "ActNavigateForward",
          "ActToolbarSearch"}},
        {"MenuView",
         "&View",
         {"ActFileExplorer",
          "ActCodeExplorer",
          "ActInspector",
          "ActLibrary",
          "ActWinOutput",
          "ActAIChat",
          "ActStatusBar",
          "ActHidePanels",
          "[InterfaceStyleMenu|Interface St&yle",
          "]",
          "-",
          "ActFileExplorerFocus",
          "ActLibraryFocus",
          "-",
          "ActPreviewToolbar",
          "ActPreviewRulers",
          "ActPreviewSynch",
          "ActPreviewTabs",
          "ActPreviousView",
          "ActNextView",
          "-",
          "[TabsMenu|&Tabs",
          "ActTabReset",
          "ActTabRows2",
          "ActTabColumns2",
          "ActTabRows3",
          "ActTabColumns3",
          "-",
          "ActTabSplitHorizontally",
          "ActTabSplitVertically",
          "ActTabDuplicate",
          "-",
          "ActTabNext",
          "ActTabPrevious",
          "ActTabReopenClosed",
          "]",
          "-",
          "ActLayout",
          "ActSaveLayout",
          "[LayoutsMenu|Lay&outs",
          "]"}},
        {"MenuHTML",
         "HT&ML",
         {"[MenuInsert|&Insert",
          "*Insert",
          "]",
          "[MenuHeading|&Headings",
          "ActH1",
          "ActH2",
          "ActH3",
          "ActH4",
          "ActH5",
          "ActH6",
          "]",
          "[MenuFormat|&Format",
          "*Format",
          "]",
          "[MenuStyle|St&yle",
          "*Style",
          "]",
          "[MenuTables|&Tables",
          "*Tables",
          "]",
          "[MenuForms|F&orms",
          "*Forms",
          "]",
          "[MenuFrames|F&rames",
          "*Frames",
          "]",
          "[MenuList|&Lists",
          "*List",
          "]",
          "[MenuConvertChars|&Characters",
          "*Characters",
          "]",
          "-",
          "[MenuDoctype|&DOCTYPE",
          "]",
          "[MenuEncoding|E&ncoding",
          "]",
          "-",
          "[MenuEditTags|&Edit Tags",
          "*EditTags",
          "]",
          "[MenuConvert|Con&vert",
          "*Convert",
          "]",
          "-",
          "ActScript",
          "ActNoscript",
          "ActJavaScript",
          "ActJavascriptMinify",
          "-",
          "ActHTMLFormatter",
          "ActHTMLRef"}},
        {"MenuCSS",
         "&CSS",
         {"*General", "-", "[MenuCSSFormatting|&Formatting", "*Formatting", "]", "-", "*Tools", "-",
          "ActCSSRef"}},
        {"MenuTools",
         "&Tools",
         {"ActPreview",
          "ActPreviewFull",
          "[LstPreviewMenu|Preview &In",
          "ActPreviewFireFox",
          "ActPreviewChrome",
          "ActPreviewOpera",
          "ActPreviewEdge",
          "]",
          "ActRefreshPreview",
          "-",
          "ActColToHex",
          "-",
          "ActHTMLW3Valid",
          "ActCseValidator",
          "[MenuTidy|HTML &Tidy",
          "ActTidyRun",
          "ActTidyConfig",
          "]",
          "ActDiffCompare",
          "-",
          "ActWinExplore",
          "ActActivateFolderOfCurrentFile",
          "ActFtpManager",
          "-",
          "ActSpellCheck",
          "ActSpellAddWord",
          "-",
          "[MenuMacro|&Macros",
          "ActMacroRecord",
          "ActMacroRun",
          "ActMacroSave",
          "ActMacroManager",
          "]",
          "-",
          "[LaunchMenu|E&xternal Programs",
          "]",
          "ActConfigureBrowsers"}},
        {"MenuProject",
         "&Project",
         {"ActProjectNew", "ActProjectEditCurrent", "ActProjectManage", "-", "ActProjectGoto",
          "ActProjectToDo", "-", "ActProjectOpenFTP", "ActProjectPublish", "ActProjectUpload",
          "ActProjectUploadAll", "ActReloadFromFTP", "ActCompareWithRemote"}},
        {"MenuAI",
         "&AI",
         {"ActAIAsk", "ActAIWrite", "ActAIModify", "-", "ActAICheck", "ActAIExplain",
          "ActAISimplify", "ActAIComments", "-", "ActAILoadChat", "ActAITools", "ActAIToolsDisable",
          "-", "ActAIClaudeCode", "ActAICodex"}},
        {"MenuOptions", "&Options", {"ActPreferences",       "-",
                                     "ActWordWrap",          "ActURL",
                                     "ActHiddenCharacters",  "ActMinimap",
                                     "ActBlockSelect",       "ActCodeCollapse",
                                     "ActCodeCollapse2",     "ActAutoSpellCheck",
                                     "ActLockToolbars",      "-",
                                     "ActKeyboardShortcuts", "ActCustomizePopup",
                                     "ActCustomizeTabMenu",  "ActLibEdit",
                                     "ActSelectFrameworks",  "-",
                                     "ActExportSettings",    "ActImportSettings"}},
        {"MenuPlugins", "Plu&gins", {"ActManagePlugins", "-", "[PluginsMenu|&Commands", "]"}},
        {"MenuHelp",
         "&Help",
         {"ActHelpTopics", "ActHelpCode", "-", "ActWebSite", "ActOnlineSupport", "ActWebLinksEdit",
          "-", "ActNewVersion", "-", "ActAbout"}},
    };
    return menus;
}

// The contents of one toolbar. Only action names and "-" are understood here; the bracket and "*"
// forms of the menu table would be looked up as action names.
struct TBarDef {
    // Must equal the object name of a QToolBar the window already has, for BuildMenus looks the
    // bar up and creates none itself.
    const char *Name;
    QStringList Items;
};

// The order here sets the order of the buttons inside a bar, not where the bars stand in the
// window; that is up to the code that creates them.
const QList<TBarDef> &toolbars()
{
    static const QList<TBarDef> bars = {
        {"barStandard",
         {"ActFileNew", "ActFileOpen", "ActFileSave", "ActFileSaveAll", "-", "ActCut", "ActCopy",
          "ActPaste", "-", "ActUndo", "ActRedo", "-", "ActPrint"}},
        {"barSearch",
         {"ActFind", "ActReplace", "ActFindInFiles", "-", "ActGotoAnything", "ActGoTo"}},
        {"barNavigate",
         {"ActNavigateBack", "ActNavigateForward", "-", "ActBookmark", "ActBookmarkPrev",
          "ActBookmarkNext"}},
        {"barWeb",
         {"ActPreview", "ActPreviewFull", "ActRefreshPreview", "-", "ActHTMLW3Valid",
          "ActCSSW3Valid"}},
        {"barAI", {"ActAIAsk", "ActAIChat"}},
        {"barHTML",
         {"ActHTMLLink", "ActHTMLImage", "ActHTMLTable", "ActHTMLList", "ActHTMLBreak",
          "ActHTMLSpace", "ActHTMLChar"}},
        {"barHTMLFormatting",
         {"ActH1", "ActH2", "ActH3", "ActHTMLParagraph", "ActHTMLBig", "ActHTMLSmall",
          "ActHTMLSupScr", "ActHTMLSubScr"}},
        {"barCSS",
         {"ActCSSSelector", "ActCSSBraces", "-", "ActCSSBold", "ActCSSItalic", "ActCSSUnderline",
          "-", "ActCSSLeft", "ActCSSCenter", "ActCSSRight", "ActCSSJustify", "-", "ActCSSTextColor",
          "ActCSSBgColor", "ActCSSBox"}},
    };
    return bars;
}

// Icons from the desktop's theme, where it names one for the command.
const QHash<QString, QString> &iconNames()
{
    // Keyed by the action's object name. A command without an entry keeps whatever icon it has,
    // and two commands may share one icon, as ActDelete and ActFileDelete do.
    static const QHash<QString, QString> names = {
        {"ActFileNew", "document-new"},
        {"ActFileOpen", "document-open"},
        {"ActFileSave", "document-save"},
        {"ActFileSaveAs", "document-save-as"},
        {"ActFileSaveAll", "document-save-all"},
        {"ActPrint", "document-print"},
        {"ActPrintPrev", "document-print-preview"},
        {"ActClose", "document-close"},
        {"ActExit", "application-exit"},
        {"ActUndo", "edit-undo"},
        {"ActRedo", "edit-redo"},
        {"ActCut", "edit-cut"},
        {"ActCopy", "edit-copy"},
        {"ActPaste", "edit-paste"},
        {"ActDelete", "edit-delete"},
        {"ActSelectAll", "edit-select-all"},
        {"ActFind", "edit-find"},
        {"ActReplace", "edit-find-replace"},
        {"ActFindInFiles", "system-search"},
        {"ActGoTo", "go-jump"},
        {"ActGotoAnything", "go-jump"},
        {"ActNavigateBack", "go-previous"},
        {"ActNavigateForward", "go-next"},
        {"ActBookmark", "bookmark-new"},
        {"ActBookmarkNext", "go-down"},
        {"ActBookmarkPrev", "go-up"},
        {"ActIndent", "format-indent-more"},
        {"ActUnindent", "format-indent-less"},
        {"ActPreferences", "preferences-system"},
        {"ActHelpTopics", "help-browser"},
        {"ActAbout", "help-about"},
        {"ActPreview", "document-print-preview"},
        {"ActRefreshPreview", "view-refresh"},
        {"ActSpellCheck", "tools-check-spelling"},
        {"ActCSSBold", "format-text-bold"},
        {"ActCSSItalic", "format-text-italic"},
        {"ActCSSUnderline", "format-text-underline"},
        {"ActCSSLeft", "format-justify-left"},
        {"ActCSSCenter", "format-justify-center"},
        {"ActCSSRight", "format-justify-right"},
        {"ActCSSJustify", "format-justify-fill"},
        {"ActHTMLLink", "insert-link"},
        {"ActHTMLImage", "insert-image"},
        {"ActHTMLChar", "insert-text"},
        {"ActFileDelete", "edit-delete"},
        {"ActWinExplore", "folder-open"},
    };
    return names;
}

} // namespace

// Meant to run once for a window: menus are created anew on each call, so a second run would put a
// second set on the bar. Toolbars have to exist beforehand, while the menu bar is made on demand
// by QMainWindow.
void TDataActions::BuildMenus(QWidget *MainWindow)
{
    // Remembered before the type check, so the pointer is set even for a widget that is no
    // QMainWindow and gets no menus.
    FMainWindow = MainWindow;
    // The cast also yields null for a null MainWindow, so both cases leave through the same
    // return.
    auto *window = qobject_cast<QMainWindow *>(MainWindow);
    if (!window)
        return;
    // Outside a desktop session the icon theme is bare: look in the desktop's
    // icon folders, and let Adwaita fill in what the theme lacks.
    if (QIcon::fromTheme(QStringLiteral("document-new")).isNull()) {
        // Starts from the paths Qt already has and appends to them, so folders that were searched
        // before keep their precedence.
        QStringList paths = QIcon::themeSearchPaths();
        // A colon-separated list of data folders. When it is unset or empty, the default of the
        // XDG base directory specification takes its place.
        QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dataDirs.isEmpty())
            dataDirs = QStringLiteral("/usr/local/share:/usr/share");
        // "/usr/local/share:/usr/share" gives "/usr/local/share/icons" and "/usr/share/icons".
        // Empty parts are skipped because they would turn into "/icons" at the root, and the
        // contains test keeps a folder from being listed twice.
        for (const QString &dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            if (!paths.contains(dir + QStringLiteral("/icons")))
                paths << dir + QStringLiteral("/icons");
        // Both settings must be in place before the loop below asks for icons, or the lookups
        // there would still go by the bare theme.
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    }
    // Goes through the lists rather than the menu table, so a command that stands in no menu still
    // gets its icon and its shortcut.
    for (TActionList *list : Lists())
        for (QAction *a : list->Actions()) {
            if (auto it = iconNames().find(a->objectName()); it != iconNames().end())
                a->setIcon(QIcon::fromTheme(it.value()));
            // Shortcuts work wherever the window has the focus, menus shown or not.
            window->addAction(a);
        }

    // Fills one top-level menu from its lines. The last entry of the stack is the menu now being
    // filled: "[" pushes a submenu and "]" pops it. For "[MenuCase|Character &Case",
    // "ActUpperCaseText", "]", "-" the action lands in the submenu and the separator in the Edit
    // menu again. A "]" too many would pop the top-level menu itself and leave the next line
    // without a menu to go to.
    auto fill = [this](QMenu *Menu, const QStringList &Items) {
        QList<QMenu *> stack{Menu};
        for (const QString &item : Items) {
            // Fetched anew for each line, since the line before may have opened or closed a
            // submenu.
            QMenu *menu = stack.last();
            if (item == QLatin1String("-")) {
                menu->addSeparator();
            } else if (item.startsWith(QLatin1Char('['))) {
                // "[NewDocMenu|N&ew" loses its bracket and splits into "NewDocMenu" and "N&ew". A
                // caption must not contain "|", because only the first two parts are used.
                const QStringList parts = item.mid(1).split(QLatin1Char('|'));
                // value() gives an empty caption when the line has no "|", where indexing would
                // run past the list. The new submenu belongs to the menu it is added to, so
                // nothing has to delete it here.
                QMenu *sub = menu->addMenu(tr(parts.value(1).toUtf8().constData()));
                // The name is what the findChild calls further down use to reach "LaunchMenu" and
                // "PluginsMenu".
                sub->setObjectName(parts.value(0));
                stack << sub;
            } else if (item == QLatin1String("]")) {
                // Only the stack entry goes; the submenu stays in its parent, and the following
                // lines continue behind it.
                stack.removeLast();
            } else if (item.startsWith(QLatin1Char('*'))) {
                // "*Insert" becomes "Insert" and has to match the category exactly, case included.
                // Markup actions come before CSS ones if both lists use the category, and a
                // category without actions adds nothing.
                const QString category = item.mid(1);
                // The deprecated formatter only answers "Deprecated action": it stays a
                // command (shortcuts and plug-ins name it) but would sit in the menu
                // beside the working command of the same caption.
                for (TActionList *list : {alMarkup, alCSS})
                    for (QAction *a : list->Actions())
                        if (Category(a) == category &&
                            a->objectName() != QLatin1String("ActCSSFormatterLegacy"))
                            menu->addAction(a);
            } else if (QAction *a = Action(item)) {
                // Reached only if the name was found, so an entry in the table for a command that
                // does not exist leaves no gap or blank item in the menu.
                menu->addAction(a);
            }
        }
    };
    // QMainWindow creates the bar on the first request, so there is no null case to handle.
    QMenuBar *bar = window->menuBar();
    for (const TMenuDef &def : mainMenus()) {
        QMenu *menu = bar->addMenu(tr(def.Caption));
        // Set from the table and not from the caption, which tr() may have changed.
        menu->setObjectName(QString::fromLatin1(def.Name));
        fill(menu, def.Items);
    }
    // Submenus filled at run time are greyed while they hold nothing.
    for (const char *name : {"LaunchMenu", "PluginsMenu"})
        if (QMenu *menu = window->findChild<QMenu *>(QString::fromLatin1(name)))
            menu->menuAction()->setEnabled(!menu->isEmpty());
    // Runs over the table and not over the window's toolbars, so bars the table does not name are
    // left as they are.
    for (const TBarDef &def : toolbars()) {
        // Searches the whole tree of children, so the bar need not be a direct child of the
        // window.
        auto *toolbar = window->findChild<QToolBar *>(QString::fromLatin1(def.Name));
        // A window may lack some of the bars; its other bars are still filled.
        if (!toolbar)
            continue;
        // Items are appended behind whatever the bar already holds. As in the menus, a name
        // without an action is passed over.
        for (const QString &item : def.Items) {
            if (item == QLatin1String("-"))
                toolbar->addSeparator();
            else if (QAction *a = Action(item))
                toolbar->addAction(a);
        }
    }
}

} // namespace shell
