/*
 * Gives the rest of the program the main window's services: focus and titles, switching projects,
 * the find and URL boxes, the CSS toolbar and the editor's popup menu. Several of them start from
 * the active document form, and they reach other subsystems through hooks that may be unset. A
 * choice on the CSS toolbar goes through SetCssToolbarProperty into the document and then back to
 * the boxes by a refresh. PrepareEditorPopup and EditorPopupClosed belong together around each
 * showing of the popup, and InstallMainServices has to run before document code can call in here
 * through its hooks.
 */
#include "shell/mainwindow/mainservices.h"

#include "documents/completion/completion.h"
#include "documents/css/mz_cssedit.h"
#include "documents/hooks/dochooks.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/services.h"
#include "language/langutil_colors.h"
#include "language/libraries/externalLibraryAPI_libs.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/actions/dmActions.h"
#include "shell/caret/caretfeatures.h"
#include "shell/datamodule/appservices.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/smallwindows/frmFloating.h"
#include "shell/startup/startup.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QWidgetAction>

#include <set>

namespace shell {

namespace {

using documents::TChildForm;
using documents::TLanguageType;

TChildForm *activeForm()
{
    return documents::GetActiveChild();
}

void fireSignal(const char *Name)
{
    if (const auto &fire = Hooks().Extensibility.FireSignal)
        fire(QLatin1String(Name), QString());
}

// A document form gives its own caption, another docked window the hint of its tab. Without a
// document the result is empty, which leaves the bare application title.
QString captionOf(QWidget *Document, TDocumentArea *Area)
{
    if (auto *form = dynamic_cast<TChildForm *>(Document))
        return form->FCaption;
    return Area && Document ? Area->DocumentHint(Document) : QString();
}

// Enter and Escape in the find and URL boxes, seen before the box acts.
class TBoxKeys : public QObject {
public:
    TBoxKeys(QComboBox *Box, std::function<void()> Enter, std::function<void()> Escape)
        : QObject(Box), FEnter(std::move(Enter)), FEscape(std::move(Escape))
    {
        // Keys typed into an editable box arrive at its line edit, so both are watched. The filter
        // is a child of the box and goes with it.
        Box->installEventFilter(this);
        if (Box->lineEdit())
            Box->lineEdit()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (FEnter)
                FEnter();
            // Enter is consumed even without a handler. Passed on, the box could activate a
            // matching entry of its list itself, and the find box would search a second time.
            return true;
        }
        // Escape is consumed only when a handler was given; the URL box gives none, so there the
        // key takes its usual course.
        if (key == Qt::Key_Escape && FEscape) {
            FEscape();
            return true;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void()> FEnter, FEscape;
};

void findText(const QString &Text)
{
    if (!Text.isEmpty() && Hooks().Search.FindText)
        Hooks().Search.FindText(Text);
}

} // namespace

TMainServicesState &MainServicesState()
{
    static TMainServicesState state;
    return state;
}

editor::TCustomEasyEdit *GetEditor()
{
    return documents::GetActiveEditor();
}

void SetEditorFocus()
{
    TChildForm *form = activeForm();
    if (!form)
        return;
    TMirovel *w = Mirovel();
    // A main window that is not shown yet (start-up, a modal dialog over a
    // hidden window) cannot take the focus: the document takes it back
    // once it can.
    if (w && (!w->isVisible() || !w->DockSite || !w->DockSite->isVisible())) {
        form->GiveMyCaretBackTimer.start();
        return;
    }
    // The document may sit in a floating window rather than the main one, so its own top window is
    // activated before the editor asks for the focus; setFocus in an inactive window takes effect
    // only once that window is active.
    if (QWidget *top = form->window()) {
        top->raise();
        top->activateWindow();
    }
    if (form->Editor && form->Editor->isEnabled())
        form->Editor->setFocus(Qt::OtherFocusReason);
    form->GiveMyCaretBackTimer.start();
}

QString AppWindowTitle(const QString &Caption)
{
    const QString title = QString::fromLatin1(kApplicationTitle);
    return Caption.isEmpty() ? title : title + QStringLiteral(" - [") + Caption + u']';
}

void UpdateAppTitle()
{
    if (TMirovel *w = Mirovel())
        w->setWindowTitle(AppWindowTitle(captionOf(w->ActiveChildOfForm, w->DockSite)));
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *floating = qobject_cast<TfmFloating *>(top); floating && floating->isVisible())
            floating->setWindowTitle(
                AppWindowTitle(captionOf(floating->ActiveChildOfForm, floating->FloatDockSite)));
}

// Scope 2 asks the hook for the selected project's colours; Scope 1 collects those of the active
// document, one per line, if its DocType is in the set below. Any other scope, no project, an
// unset hook or no editor gives an empty string.
QString LoadCSSColors(int Scope)
{
    if (Scope == 2) {
        const QString &project = foundation::Options.Settings.SelectedProject;
        const auto &load = Hooks().Publishing.LoadProjectColors;
        return project.isEmpty() || !load ? QString() : load(project);
    }
    if (Scope != 1)
        return QString();
    TChildForm *form = activeForm();
    static const std::set<int> withCss = {1, 3, 9, 10, 13, 14, 22};
    if (!form || !form->Editor || !withCss.count(form->DocType))
        return QString();
    QStringList colors;
    // Every colour of the document, wherever the caret is: the picker is
    // opened on purpose, and a long sheet's colours are what it is for.
    language::CollectCssColors(form->TextWithBreaks(), colors);
    colors.sort();
    colors.removeDuplicates();
    return colors.join(QLatin1Char('\n'));
}

// The order of the steps matters. The first signal and the explorer's folder memory come while
// SelectedProject still names the project being left; the hooks, the status bar and the explorer's
// activation come after it names the new one, and the second signal comes last.
void SwitchProject(const QString &Name)
{
    // 1.
    fireSignal("project_before_select");
    language::ResetLibraryItemCaches();
    TMirovel *w = Mirovel();
    // 2.
    if (Name.isEmpty()) {
        // An empty name closes the project. This branch returns early, so the explorer steps and
        // "project_after_select" run only for a named project.
        foundation::Options.Settings.SelectedProject.clear();
        CallHook(Hooks().Publishing.SetCurrentProject, QString());
        SetStatusProject(QStringLiteral("no project loaded"));
        if (w)
            w->SetProjectListSelection(QString());
        return;
    }
    // 3.
    TDataActions *actions = TDataActions::Instance();
    QAction *explorer = actions ? actions->Action(QStringLiteral("ActFileExplorer")) : nullptr;
    const bool explorerShown = explorer && explorer->isChecked();
    if (explorerShown) {
        foundation::TFileExplorerServices &x = foundation::FileExplorerServices();
        if (foundation::Options.General.FilexProject)
            CallHook(x.RememberProjectLastFolder);
        else
            CallHook(x.RememberLastFolder);
    }
    // 4.
    foundation::Options.Settings.SelectedProject = Name;
    CallHook(Hooks().Publishing.SetCurrentProject, Name);
    SetStatusProject(Name);
    const auto &assets = Hooks().Publishing.ProjectAssetsDir;
    // Without the hook the folder is cleared, so the previous project's folder does not stay in
    // use.
    MainServicesState().AssetsBrowseDir = assets ? assets(Name) : QString();
    // 5.
    if (explorerShown)
        CallHook(Hooks().Publishing.FileExplorerActivateProject);
    // 6.
    if (w)
        w->SetProjectListSelection(Name);
    fireSignal("project_after_select");
}

void ActivateLastCreatedProject()
{
    TMainServicesState &s = MainServicesState();
    const QString name = s.LastCreatedProject;
    // Cleared before use, so a remembered name is tried once only; a name that is not in the
    // project list is dropped.
    s.LastCreatedProject.clear();
    const auto &list = Hooks().Publishing.ListProjectNames;
    if (!name.isEmpty() && list && list().contains(name))
        SwitchProject(name);
}

void SetAssetsBrowseDir(const QString &Folder)
{
    MainServicesState().AssetsBrowseDir = Folder;
    CallHook(Hooks().Publishing.SetProjectBrowseDir, foundation::Options.Settings.SelectedProject,
             Folder);
}

void PrepareWebserverIfNeeded(QString &Path)
{
    documents::PrepareWebserverAddress(Path, documents::GetActiveDocType());
}

// ---- Toolbar and menu handlers ----

void InstallFindBox(QComboBox *Box)
{
    // Has to come before TBoxKeys is made, because only an editable box has a line edit to watch.
    Box->setEditable(true);
    Box->setInsertPolicy(QComboBox::NoInsert);
    new TBoxKeys(
        Box, [Box] { findText(Box->currentText()); }, [] { SetEditorFocus(); });
    // The list is the find history, read when the box is first used.
    QObject::connect(Box, &QComboBox::textActivated, Box, [](const QString &Text) {
        // The flag is up while a search started from the list runs, which tells it from a search
        // started with Enter.
        MainServicesState().FindBoxClosedUp = true;
        findText(Text);
        MainServicesState().FindBoxClosedUp = false;
    });
    auto fill = [Box] {
        const auto &histories = Hooks().Search.FindHistories;
        if (!histories)
            return;
        // Refilling changes the edit text, so what the user typed is kept and put back. The
        // blocker holds the box's signals meanwhile, so no listener takes the refill for input.
        const QString text = Box->currentText();
        const QSignalBlocker block(Box);
        Box->clear();
        Box->addItems(histories().Find);
        Box->setCurrentText(text);
    };
    // The focus normally lands on the line edit inside the box, hence the ancestor test. Box as
    // the context object ends the connection when the box is destroyed.
    QObject::connect(qApp, &QApplication::focusChanged, Box, [Box, fill](QWidget *, QWidget *Now) {
        if (Now && (Now == Box || Box->isAncestorOf(Now)))
            fill();
    });
}

void InstallUrlBox(QComboBox *Box, std::function<void(const QString &Url)> Open)
{
    Box->setEditable(true);
    Box->setInsertPolicy(QComboBox::NoInsert);
    new TBoxKeys(Box,
                 [Box, Open] {
                     const QString url = Box->currentText().trimmed();
                     if (!url.isEmpty() && Open)
                         Open(url);
                 },
                 {});
}

// Writes one CSS property where the caret stands and returns whether something changed. In CSS
// code it goes into the rule or, if the rule took nothing and RuleOnly is off, into the tag's
// style; inside an HTML tag it goes into the tag's style; anywhere else a styled span is wrapped.
// RuleOnly outside CSS writes nothing.
bool SetCssToolbarProperty(const QString &Name, const QString &Value, bool RuleOnly)
{
    TChildForm *form = activeForm();
    if (!form || !form->Editor)
        return false;
    QString word;
    const TLanguageType language = form->GetCodeData(word, false);
    const documents::TCodeStatusData &cache = form->CodeData().Cache();
    bool changed = false;
    if (language == TLanguageType::ltCss) {
        changed = documents::SetCssRuleProperty(Name, Value);
        if (!changed && !RuleOnly)
            changed = documents::SetTagStyleProperty(Name, Value);
    } else if (RuleOnly) {
        return false;
    } else if (language == TLanguageType::ltHtml && cache.Valid && cache.HtmlTagData.TagStart > 0) {
        changed = documents::SetTagStyleProperty(Name, Value);
    } else {
        // A span needs a value. "Default" for line-height arrives empty and becomes "normal", so a
        // span is made; "Default" for font-size stays empty, so nothing is written and false is
        // returned.
        QString value = Value;
        if (value.isEmpty() && Name == QLatin1String("line-height"))
            value = QStringLiteral("normal");
        if (!value.isEmpty()) {
            documents::WrapInStyledSpan(Name, value);
            changed = true;
        }
    }
    // The boxes and ticks show what was written (the line-height menu has
    // nothing to show).
    if (changed && Name != QLatin1String("line-height"))
        TCaretFeatures::Instance().RefreshCSSToolbar();
    return changed;
}

QWidgetAction *PlaceToolbarBox(QToolBar *Bar, QWidget *Box, const char *Name)
{
    // The action belongs to the toolbar's window and takes ownership of the box. Both get the same
    // name, and enabling or disabling the action does the same to the box.
    auto *action = new QWidgetAction(Bar->window());
    action->setObjectName(QLatin1String(Name));
    Box->setObjectName(QLatin1String(Name));
    action->setDefaultWidget(Box);
    Bar->addAction(action);
    return action;
}

namespace {

QStringList lineSpacingList()
{
    return QStringList{"Default", "normal", "1", "1.15", "1.2", "1.4", "1.5", "1.75", "2"};
}

} // namespace

QStringList FavouriteFontStacks()
{
    QStringList fonts;
    // A font file that cannot be read must not stop the toolbar from working: any exception gives
    // an empty list, and a partly read one is thrown away.
    try {
        foundation::TMemDataFile ini(foundation::AppFolders.SettingsFolder +
                                     QStringLiteral("cssfonts.ini"));
        ini.ReadSectionValues(QStringLiteral("Fonts"), fonts);
    } catch (...) {
        fonts.clear();
    }
    return fonts;
}

QStringList CssToolbarFontList()
{
    return QStringList{lineSpacingList().first()} + FavouriteFontStacks();
}

void BuildCssToolbarBoxes(QToolBar *Bar)
{
    auto *owner = Bar->window();
    // A box with its list: picking "Default" empties the box and removes the
    // property.
    auto boxWithList = [&](const char *BoxName, const char *ListName, const QString &Property,
                           int Width, std::function<QStringList()> Items) {
        auto *box = new QLineEdit;
        box->setFixedWidth(Width);
        auto *list = new QToolButton;
        list->setPopupMode(QToolButton::InstantPopup);
        list->setArrowType(Qt::DownArrow);
        auto *menu = new QMenu(list);
        list->setMenu(menu);
        // The list is built anew each time the menu opens, so it follows changes to its source.
        // Each action keeps its index as data, and the handler below recognises "Default" by index
        // 0, not by its text.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, Items] {
            menu->clear();
            const QStringList items = Items();
            for (int i = 0; i < items.size(); ++i)
                menu->addAction(items[i])->setData(i);
        });
        QObject::connect(menu, &QMenu::triggered, box, [box, Property](QAction *Chosen) {
            const QString value = Chosen->data().toInt() == 0 ? QString() : Chosen->text();
            TMainServicesState &s = MainServicesState();
            s.CssToolbarChangeLock = true;
            box->setText(value);
            s.CssToolbarChangeLock = false;
            SetCssToolbarProperty(Property, value);
        });
        // Typing into the box writes to the document as it goes.
        const bool ruleOnly = Property == QLatin1String("font-size");
        // textEdited fires on each edit, so typing 12px sends 1, 12, 12p and 12px. For font-size
        // these pass with RuleOnly, which keeps half-typed sizes from creating tag styles or
        // spans; a size picked from the list is not held to that.
        QObject::connect(box, &QLineEdit::textEdited, box, [Property, ruleOnly](const QString &T) {
            if (MainServicesState().CssToolbarChangeLock)
                return;
            if (TMirovel *w = Mirovel())
                w->FlagLockEditorKeyUp = true;
            SetCssToolbarProperty(Property, T, ruleOnly);
        });
        PlaceToolbarBox(Bar, box, BoxName)->setEnabled(false);
        PlaceToolbarBox(Bar, list, ListName)->setEnabled(false);
    };
    // The first entry of each list stands for no value.
    boxWithList("edCSSFont", "ListCSSFont", QStringLiteral("font-family"), 140, CssToolbarFontList);
    boxWithList("edCSSFontSize", "ListCSSFontSize", QStringLiteral("font-size"), 60, [] {
        return QStringList{"Default", "10px", "11px",  "12px",   "13px",  "14px",   "16px",
                           "18px",    "20px", "24px",  "32px",   "0.8em", "1em",    "1.2em",
                           "1.5em",   "2em",  "small", "medium", "large", "x-large"};
    });
    auto menuButton = [&](const char *Name, const QString &Caption,
                          std::function<QStringList()> Items,
                          std::function<void(int Index, const QString &Item)> Chosen) {
        auto *menu = new QMenu(Caption, owner);
        menu->setObjectName(QLatin1String(Name));
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, Items] {
            menu->clear();
            const QStringList items = Items();
            for (int i = 0; i < items.size(); ++i)
                menu->addAction(items[i])->setData(i);
        });
        QObject::connect(menu, &QMenu::triggered, menu,
                         [Chosen](QAction *A) { Chosen(A->data().toInt(), A->text()); });
        menu->menuAction()->setEnabled(false);
        Bar->addAction(menu->menuAction());
    };
    menuButton("MenuCSSLineHeight", QStringLiteral("Line Height"), lineSpacingList,
               [](int Index, const QString &Item) {
                   SetCssToolbarProperty(QStringLiteral("line-height"),
                                         Index == 0 ? QString() : Item);
               });
    menuButton(
        "ListCssCommonStyles", QStringLiteral("Styles"),
        [] { return Environment().CommonStylesList; },
        [](int, const QString &Item) {
            // "name=property:value", or "property:value".
            const QString entry = Item.contains(u'=') ? Item.section(u'=', 1) : Item;
            // With "Note=color: red" the part after the first = is "color: red", the colon is at
            // 5, and property "color" gets the value "red". The split is at the first colon, so
            // later ones stay in the value. An entry with no colon, or with one at the start, is
            // ignored.
            const int colon = int(entry.indexOf(u':'));
            if (colon > 0)
                SetCssToolbarProperty(entry.left(colon).trimmed(), entry.mid(colon + 1).trimmed());
        });
}

void FillRelatedStylesMenu(QMenu *Menu)
{
    Menu->clear();
    documents::TCSSSettings &css = documents::CSSSettings();
    if (documents::FindRelatedStyles() && !css.ssRelatedStyles.isEmpty()) {
        for (int i = 0; i < css.ssRelatedStyles.size(); ++i) {
            const language::TStyleSelector &s = css.ssRelatedStyles[i];
            QString caption = s.Name;
            if (!s.FileName.isEmpty())
                caption += QStringLiteral(" [") + QFileInfo(s.FileName).fileName() + u']';
            // The action keeps the position in ssRelatedStyles, not the selector, so the list must
            // not change between filling the menu and the click. Clearing the menu on the next
            // fill deletes these actions with their connections.
            QObject::connect(Menu->addAction(caption), &QAction::triggered, Menu,
                             [i] { documents::GotoRelatedStyle(i); });
        }
        return;
    }
    Menu->addAction(QStringLiteral("(n/a)"))->setEnabled(false);
}

// Empty until a spelling provider assigns it, so PrepareEditorPopup tests it before the call.
// SpellingWordCheckSlot works the same way and decides whether suggestions are offered at all.
TSpellingSuggestions &SpellingSuggestionsSlot()
{
    static TSpellingSuggestions slot;
    return slot;
}

std::function<bool()> &SpellingWordCheckSlot()
{
    static std::function<bool()> slot;
    return slot;
}

namespace {

// The commands the editor popup shows only where they apply.
const char *const kPopupTagCommands[] = {"ActUpdateImageSize", "ActOpenLinkedFile",
                                         "ActEditThisTag", "ActFindDeclaration"};

// A menu does not hover over disabled items, so their status tip never
// reaches the status bar: the pointer on one puts it there, and resting on
// it shows it as a tip.
class TDisabledItemTips : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        auto *menu = qobject_cast<QMenu *>(Watched);
        if (!menu)
            return false;
        if (Event->type() == QEvent::MouseMove) {
            const auto *move = static_cast<QMouseEvent *>(Event);
            const QAction *a = menu->actionAt(move->position().toPoint());
            const bool tip = a && !a->isEnabled() && !a->isSeparator() && !a->statusTip().isEmpty();
            // The status tip is sent once when the pointer enters an item, not on each move within
            // it. Leaving for a place without a tip clears FShown, so coming back sends it again.
            if (tip && a != FShown) {
                FShown = a;
                if (TMirovel *main = Mirovel()) {
                    QStatusTipEvent status(a->statusTip());
                    QCoreApplication::sendEvent(main, &status);
                }
            } else if (!tip) {
                FShown = nullptr;
            }
            return false;
        }
        if (Event->type() != QEvent::ToolTip)
            return false;
        const auto *help = static_cast<QHelpEvent *>(Event);
        const QAction *a = menu->actionAt(help->pos());
        if (a && !a->isEnabled() && !a->isSeparator() && !a->statusTip().isEmpty()) {
            QToolTip::showText(help->globalPos(), a->statusTip(), menu);
            return true;
        }
        // Over anything else a tip left from a disabled item is taken away, and the menu handles
        // the event itself.
        QToolTip::hideText();
        return false;
    }

private:
    // Turns null when the action is deleted, as can happen when a menu is refilled, so a new
    // action at the same address is not taken for the one already shown.
    QPointer<const QAction> FShown;
};

// A submenu shown in Menu, by name (the main window owns it, not Menu).
QMenu *subMenuNamed(const QMenu *Menu, const QString &Name)
{
    for (QAction *a : Menu->actions())
        if (QMenu *sub = a->menu(); sub && sub->objectName() == Name)
            return sub;
    return nullptr;
}

} // namespace

void ShowDisabledItemTips(QMenu *Menu)
{
    static TDisabledItemTips *filter = nullptr;
    if (!filter)
        filter = new TDisabledItemTips(qApp);
    Menu->installEventFilter(filter);
}

void PrepareEditorPopup(QMenu *Menu)
{
    if (!GetEditor())
        return;
    TDataActions *actions = TDataActions::Instance();
    // Visibility follows the enabled state as it is at this moment, so the actions must be up to
    // date before the call. EditorPopupClosed undoes the hiding.
    for (const char *name : kPopupTagCommands)
        if (QAction *a = actions ? actions->Action(QLatin1String(name)) : nullptr)
            a->setVisible(a->isEnabled());
    QMenu *related = subMenuNamed(Menu, QStringLiteral("cmdRelatedStyles"));
    if (related)
        related->menuAction()->setVisible(related->menuAction()->isEnabled());
    // The suggestions of the last showing go.
    QMenu *suggestions = Menu->findChild<QMenu *>(QStringLiteral("SuggestionsMenu"));
    // The submenu is made once and found again by name later. value(0) is null for an empty menu,
    // and insertMenu then appends.
    if (!suggestions) {
        suggestions = new QMenu(QStringLiteral("Spelling Suggestions"), Menu);
        suggestions->setObjectName(QStringLiteral("SuggestionsMenu"));
        Menu->insertMenu(Menu->actions().value(0), suggestions);
    }
    // Emptied and hidden before the checks, so that an early return shows no suggestions for an
    // earlier word. clear() deletes only actions that the submenu owns.
    suggestions->clear();
    suggestions->menuAction()->setVisible(false);
    editor::TCustomEasyEdit *edit = GetEditor();
    if (!foundation::Options.Tools.SpellAutoCheck || edit->GetSelLength() > 0 ||
        !SpellingWordCheckSlot() || !SpellingWordCheckSlot()())
        return;
    const QList<QAction *> offered =
        SpellingSuggestionsSlot() ? SpellingSuggestionsSlot()(suggestions) : QList<QAction *>();
    // The word check has returned true here, so the submenu shows even when nothing is offered,
    // with one disabled entry saying so.
    suggestions->menuAction()->setVisible(true);
    if (offered.isEmpty()) {
        QAction *none = suggestions->addAction(QStringLiteral("(no suggestions)"));
        none->setObjectName(QStringLiteral("cmdNoSuggestions"));
        none->setEnabled(false);
    } else {
        suggestions->addActions(offered);
    }
}

void EditorPopupClosed(QMenu *Menu)
{
    // The commands are shared with the main menu, where they always show.
    if (TDataActions *actions = TDataActions::Instance())
        for (const char *name : kPopupTagCommands)
            if (QAction *a = actions->Action(QLatin1String(name)))
                a->setVisible(true);
    if (QMenu *related = subMenuNamed(Menu, QStringLiteral("cmdRelatedStyles")))
        related->menuAction()->setVisible(true);
}

void InstallMainServices()
{
    foundation::TChildFormServices &forms = foundation::ChildFormServices();
    forms.GetAssetsBrowseDir = [] { return MainServicesState().AssetsBrowseDir; };
    forms.SetAssetsBrowseDir = SetAssetsBrowseDir;
    documents::TShellHooks &h = documents::ShellHooks();
    h.UpdateAppTitle = UpdateAppTitle;
    h.SetEditorFocus = SetEditorFocus;
    // Completion gets the same list as the toolbar, "Default" at the front included, and the font
    // file is read again on each call.
    documents::CompletionPluginHooks().CssFontList = CssToolbarFontList;
    h.ClearInvalidSyntaxLine = [](const QString &FileName) {
        if (TChildForm *form = documents::FindDocumentByFileName(FileName))
            ClearInvalidSyntaxLine(form->EditSource());
    };
}

} // namespace shell
