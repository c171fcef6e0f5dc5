/*
 * Builds the program's commands as QActions from the ActionIndex table, sorts them into five lists
 * and runs each through one dispatcher. Other code binds a handler by name; a command is enabled
 * only while it has a handler, its rule allows it and no reason for being unavailable is set.
 * Opening and closing documents, settings and the caret change the rule through SetRuleEnabled,
 * and each change ends in applyEnabled. User tools and other run-time commands join the standard
 * list and go the same way. Create must run before Instance returns anything, and menu items are
 * reached only once FMainWindow is set.
 */
#include "shell/actions/dmActions.h"

#include "shell/commands/commandguard.h"

#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stat_actions.h"
#include "foundation/stringsu.h"
#include "shell/datamodule/dmMain.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
#include <QWidget>

namespace shell {

bool FontBoxUpdating = false;
// While this is set, AddUserAction gives new commands no shortcut.
bool LayoutLoading = false;

namespace {

// Made by Create and deleted by Free; null before and after, so callers of Instance must expect
// null.
TDataActions *instance = nullptr;

// Tag 0 marks a command that follows the documents in whatever list it stands. DisableActions
// passes over negative tags; positive ones count only in the markup and standard lists.
const char *const kTagProperty = "Tag";
const char *const kCategoryProperty = "Category";
// The rule's last answer is kept apart from QAction's own enabled flag, because that flag also
// depends on the handler and the reason.
const char *const kRuleProperty = "RuleEnabled";
const char *const kMenuCategoryProperty = "MenuCategory";

// The commands that switch something on and off.
const QStringList &checkableActions()
{
    // The names must match the object names from the action table exactly. A new toggle in
    // InitActionsBySettings belongs here as well, or its action is not made checkable.
    static const QStringList names = {
        "ActPreviewToolbar", "ActPreviewRulers", "ActPreviewSynch", "ActPreviewTabs", "ActWordWrap",
        "ActCodeCollapse", "ActCodeCollapse2", "ActMinimap", "ActURL", "ActHiddenCharacters",
        "ActAutoSpellCheck", "ActAIToolsDisable", "ActStatusBar", "ActHidePanels",
        "ActLockToolbars", "ActBlockSelect", "ActMacroRecord", "ActFileExplorer", "ActInspector",
        "ActCodeExplorer", "ActWinOutput", "ActLibrary", "ActAIChat", "Bookmark0Act",
        "Bookmark1Act", "Bookmark2Act", "Bookmark3Act", "Bookmark4Act", "Bookmark5Act",
        "Bookmark6Act", "Bookmark7Act", "Bookmark8Act", "Bookmark9Act",
        // Ticked from the rule at the caret.
        "ActCSSBold", "ActCSSItalic", "ActCSSUnderline", "ActCSSLeft", "ActCSSCenter",
        "ActCSSRight", "ActCSSJustify"};
    return names;
}

// Stored as checked.
const QStringList &initiallyChecked()
{
    // createAction reads this only for names that are also in checkableActions.
    static const QStringList names = {"ActStatusBar", "ActPreviewToolbar", "ActPreviewTabs",
                                      "ActAIToolsDisable"};
    return names;
}

QString plainCaption(const QString &Caption)
{
    QString s = Caption;
    // Drops each ampersand that has no other one right after it. In "Find && &Replace..." the
    // first stays, the second and third go, and with the dots cut off the result is "Find &
    // Replace".
    s.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (s.endsWith(QLatin1String("...")))
        s.chop(3);
    return s;
}

const QHash<QString, int> &namedKeys()
{
    // The table is read both ways: keyOfName looks up the name, ShortCutToText the key. Keep every
    // key in it once, or the name written for a repeated key would be left to chance. Names are
    // matched with their case, so "pgup" is not found.
    static const QHash<QString, int> keys = {
        {"BkSp", Qt::Key_Backspace},
        {"Tab", Qt::Key_Tab},
        {"Esc", Qt::Key_Escape},
        {"Enter", Qt::Key_Return},
        {"Space", Qt::Key_Space},
        {"PgUp", Qt::Key_PageUp},
        {"PgDn", Qt::Key_PageDown},
        {"End", Qt::Key_End},
        {"Home", Qt::Key_Home},
        {"Left", Qt::Key_Left},
        {"Up", Qt::Key_Up},
        {"Right", Qt::Key_Right},
        {"Down", Qt::Key_Down},
        {"Ins", Qt::Key_Insert},
        {"Del", Qt::Key_Delete},
        {"grave accent", Qt::Key_QuoteLeft},
        {"backslash", Qt::Key_Backslash},
    };
    return keys;
}

int keyOfName(const QString &Name)
{
    const QHash<QString, int> &keys = namedKeys();
    if (auto it = keys.find(Name); it != keys.end())
        return it.value();
    // "F12" gives Key_F1 + 11. "F25" fails the range and ends as 0 further down, while a lone "F"
    // is too short for this branch and is taken as the letter.
    if (Name.size() >= 2 && Name.at(0) == QLatin1Char('F')) {
        bool ok = false;
        const int n = Name.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 24)
            return Qt::Key_F1 + n - 1;
    }
    if (Name.size() == 1) {
        // Qt's codes for letters and digits are the ASCII codes of the upper-case character, so
        // "g" becomes 'G', which is Key_G. The limit of 128 keeps accented letters from passing as
        // keys.
        const QChar c = Name.at(0).toUpper();
        if (c.isLetterOrNumber() && c.unicode() < 128)
            return c.unicode();
        switch (c.unicode()) {
        case '=':
            return Qt::Key_Equal;
        case '[':
            return Qt::Key_BracketLeft;
        case ']':
            return Qt::Key_BracketRight;
        case '-':
            return Qt::Key_Minus;
        case ',':
            return Qt::Key_Comma;
        case '.':
            return Qt::Key_Period;
        case '/':
            return Qt::Key_Slash;
        case ';':
            return Qt::Key_Semicolon;
        case '\'':
            return Qt::Key_Apostrophe;
        case '\\':
            return Qt::Key_Backslash;
        case '`':
            return Qt::Key_QuoteLeft;
        default:
            break;
        }
    }
    // Zero means the name is unknown; ShortCutFromText then yields no shortcut at all.
    return 0;
}

} // namespace

QString NotAvailableTip(const QString &Caption)
{
    return QStringLiteral("%1: not available yet in this version.").arg(plainCaption(Caption));
}

QList<QKeySequence> ShortCutFromText(const QString &Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return {};
    // The key is what follows the last modifier; "Ctrl++" would name the plus key.
    QString rest = text;
    Qt::KeyboardModifiers mods;
    // Takes modifiers off the front, in whatever order they stand, until a round finds none.
    // "Ctrl+Shift+G" loses "Ctrl+" in the first round and "Shift+" in the second, leaving "G".
    for (;;) {
        bool found = false;
        for (const auto &[name, mod] : {std::pair{QStringLiteral("Shift+"), Qt::ShiftModifier},
                                        std::pair{QStringLiteral("Ctrl+"), Qt::ControlModifier},
                                        std::pair{QStringLiteral("Alt+"), Qt::AltModifier}}) {
            // The size test leaves a text that is nothing but "Ctrl+" whole, so something always
            // remains to look up as the key.
            if (rest.startsWith(name, Qt::CaseInsensitive) && rest.size() > name.size()) {
                mods |= mod;
                rest = rest.mid(name.size());
                found = true;
            }
        }
        if (!found)
            break;
    }
    const int key = keyOfName(rest);
    if (!key)
        return {};
    QList<QKeySequence> out{QKeySequence(QKeyCombination(mods, Qt::Key(key)))};
    // Qt tells the main Return key from the keypad's Enter, so a shortcut on "Enter" needs both
    // sequences to work from either key. The main one comes first, and that is the one
    // AddUserAction checks for conflicts.
    if (key == Qt::Key_Return)
        out << QKeySequence(QKeyCombination(mods | Qt::KeypadModifier, Qt::Key_Enter));
    return out;
}

QString ShortCutToText(const QKeySequence &Key)
{
    if (Key.isEmpty())
        return QString();
    // Only the first chord of a sequence is written.
    const QKeyCombination combination = Key[0];
    const int key = combination.key();
    QString name = namedKeys().key(key);
    if (name.isEmpty() && key >= Qt::Key_F1 && key <= Qt::Key_F24)
        name = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    // Covers the letters, digits and punctuation whose Qt code is their ASCII code.
    if (name.isEmpty() && key > 32 && key < 127)
        name = QChar(key);
    // A name is given out only if keyOfName reads it back as the same key. "*" has a printable
    // code but no entry there, so it gives an empty text instead of one that could not be loaded
    // again.
    if (name.isEmpty() || keyOfName(name) != key)
        return QString();
    const Qt::KeyboardModifiers mods = combination.keyboardModifiers();
    // The modifiers are written in a fixed order, so "Ctrl+Shift+G" comes back as "Shift+Ctrl+G".
    // ShortCutFromText accepts either.
    QString text;
    if (mods & Qt::ShiftModifier)
        text += QStringLiteral("Shift+");
    if (mods & Qt::ControlModifier)
        text += QStringLiteral("Ctrl+");
    if (mods & Qt::AltModifier)
        text += QStringLiteral("Alt+");
    return text + name;
}

// ---------------------------------------------------------------------------

TActionList::TActionList(const QString &Name, QObject *Parent) : QObject(Parent)
{
    setObjectName(Name);
}

void TActionList::Add(QAction *Action)
{
    // The set answers membership and the list keeps the order; both must change together. Adding
    // an action twice has no effect.
    if (!FMembers.contains(Action)) {
        FMembers.insert(Action);
        FActions << Action;
    }
}

void TActionList::Remove(QAction *Action)
{
    // The action is only taken off the list. Whoever removes it for good also deletes it, as
    // RemoveUserAction does.
    FMembers.remove(Action);
    FActions.removeAll(Action);
}

// ---------------------------------------------------------------------------

TDataActions::TDataActions(QObject *Parent) : QObject(Parent)
{
    setObjectName(QStringLiteral("DataActions"));
    // The five lists must exist before the loop below, since List hands out these pointers.
    alStandard = new TActionList(QStringLiteral("alStandard"), this);
    alTools = new TActionList(QStringLiteral("alTools"), this);
    alMarkup = new TActionList(QStringLiteral("alMarkup"), this);
    alScript = new TActionList(QStringLiteral("alScript"), this);
    alCSS = new TActionList(QStringLiteral("alCSS"), this);
    for (const TActionDef &def : ActionIndex())
        List(def.List)->Add(createAction(def));
    // The coding agents' commands show once the agents are available.
    for (const char *name : {"ActAIClaudeCode", "ActAICodex"})
        Action(QString::fromLatin1(name))->setVisible(false);
    // AddUserAction asks this before it gives a new command its key.
    FindKBShortcut = [this](const QKeySequence &Key) { return shortcutTaken(Key); };
    // Without the data module the captions stay as the action table has them.
    if (TDataMain *data = TDataMain::Instance()) {
        connect(&data->Language(), &TLanguageStore::languageChanged, this,
                [this, data] { TranslateCaptions(data->Language()); });
        TranslateCaptions(data->Language());
    }
}

void TDataActions::TranslateCaptions(const TLanguageStore &Store)
{
    for (TActionList *list : Lists())
        for (QAction *a : list->Actions()) {
            // The caption is remembered once, before the first translation. Without it, a language
            // that lacks a text would keep the one of the language before instead of returning to
            // the table's.
            if (!a->property("OriginalCaption").isValid())
                a->setProperty("OriginalCaption", a->text());
            const QString original = a->property("OriginalCaption").toString();
            const QString caption = Store.Text(a->objectName() + QStringLiteral(".Caption"));
            a->setText(caption.isEmpty() ? original : caption);
            // A hint holds a short and a long part around the first bar: "Open|Open a file" gives
            // the tool tip "Open" and the status text "Open a file". With no long part the short
            // one serves for both, and with no hint at all the plain caption does, which is why
            // the text is set first.
            const QString hint = Store.Text(a->objectName() + QStringLiteral(".Hint"));
            const QString shortHint = hint.section(QLatin1Char('|'), 0, 0);
            const QString longHint = hint.section(QLatin1Char('|'), 1);
            a->setToolTip(shortHint.isEmpty() ? plainCaption(a->text()) : shortHint);
            applyStatusTip(a, !longHint.isEmpty()
                                  ? longHint
                                  : (shortHint.isEmpty() ? plainCaption(a->text()) : shortHint));
        }
}

TDataActions::~TDataActions() = default;

TDataActions *TDataActions::Create()
{
    // Calling this again returns the same object.
    if (!instance)
        instance = new TDataActions;
    return instance;
}

void TDataActions::Free()
{
    delete instance;
    // Cleared so that Instance does not hand out a deleted object and Create can build a new one.
    instance = nullptr;
}

TDataActions *TDataActions::Instance()
{
    return instance;
}

QAction *TDataActions::createAction(const TActionDef &Def)
{
    auto *action = new QAction(this);
    const QString caption = QString::fromUtf8(Def.Caption);
    action->setObjectName(QString::fromLatin1(Def.Name));
    action->setText(caption);
    action->setProperty(kTagProperty, Def.Tag);
    action->setProperty(kCategoryProperty, QString::fromLatin1(Def.Category));
    action->setShortcuts(ShortCutFromText(QString::fromLatin1(Def.ShortCut)));
    // The key works from whichever window of the program is active, not just the one that shows
    // the action.
    action->setShortcutContext(Qt::ApplicationShortcut);
    if (checkableActions().contains(action->objectName())) {
        action->setCheckable(true);
        action->setChecked(initiallyChecked().contains(action->objectName()));
    }
    action->setToolTip(plainCaption(caption));
    action->setStatusTip(NotAvailableTip(caption));
    // The rule starts out permissive, yet the action starts disabled because it has no handler.
    // SetHandler lets applyEnabled turn it on.
    action->setProperty(kRuleProperty, true);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, action] { dispatch(action); });
    // Qt sends a pressed shortcut to the action as an event, and eventFilter can hold it back
    // there.
    action->installEventFilter(this);
    return action;
}

// Every command runs here, from menus, toolbars, keys, plug-ins and agents
// alike; what it throws is reported and the program goes on.
void TDataActions::dispatch(QAction *Action)
{
    // The use is counted before the handler is looked up.
    foundation::TActionUse::IncUsage(Action->objectName());
    const auto it = FHandlers.find(Action->objectName());
    if (it == FHandlers.end() || !it.value())
        return;
    // A copy, so that a handler which removes or replaces itself while running does not destroy
    // the function being executed. Removing a user command drops its entry from FHandlers in the
    // same way.
    const THandler handler = it.value();
    RunGuarded(QStringLiteral("The command \"%1\"").arg(plainCaption(Action->text())),
               [&] { handler(Action); });
}

QList<TActionList *> TDataActions::Lists() const
{
    // Action and ListOf search in this order, so the first list wins if a name occurs twice.
    return {alStandard, alTools, alMarkup, alScript, alCSS};
}

TActionList *TDataActions::List(TActionListId Id) const
{
    switch (Id) {
    case TActionListId::alStandard:
        return alStandard;
    case TActionListId::alTools:
        return alTools;
    case TActionListId::alMarkup:
        return alMarkup;
    case TActionListId::alScript:
        return alScript;
    case TActionListId::alCSS:
        return alCSS;
    }
    // Reached only by a value outside the enumeration.
    return alStandard;
}

QAction *TDataActions::Action(const QString &Name) const
{
    // A remembered action counts while it lives under the same name in a list of
    // ours; one removed or renamed since is looked for again.
    if (const auto it = FByName.constFind(Name); it != FByName.cend()) {
        QAction *a = it.value();
        if (a && a->objectName() == Name && ListOf(a))
            return a;
    }
    for (TActionList *list : Lists())
        for (QAction *a : list->Actions())
            if (a->objectName() == Name) {
                // Only hits are remembered. A name not found is searched for again next time, so a
                // command added later is still found.
                FByName.insert(Name, a);
                return a;
            }
    return nullptr;
}

int TDataActions::Tag(const QAction *Action)
{
    // A null action reads as 0, the same as a document command, so test for null first where that
    // matters.
    return Action ? Action->property(kTagProperty).toInt() : 0;
}

QString TDataActions::Category(const QAction *Action)
{
    return Action ? Action->property(kCategoryProperty).toString() : QString();
}

TActionList *TDataActions::ListOf(const QAction *Action) const
{
    for (TActionList *list : Lists())
        if (list->Holds(Action))
            return list;
    return nullptr;
}

// ---- Handlers ----

void TDataActions::SetHandler(const QString &Name, THandler Handler)
{
    // A handler for an unknown name is not kept, so a run-time command has to exist before it is
    // bound here.
    QAction *action = Action(Name);
    if (!action)
        return;
    // The handler must be stored before the two calls below, because both ask Available, which
    // looks in FHandlers. A second handler for a name replaces the first.
    FHandlers.insert(Name, std::move(Handler));
    applyStatusTip(action, plainCaption(action->text()));
    applyEnabled(action);
}

void TDataActions::RemoveHandler(const QString &Name)
{
    // The entry goes even when the action no longer exists; one that does turns grey and its
    // status text says it is not available.
    FHandlers.remove(Name);
    if (QAction *action = Action(Name)) {
        applyStatusTip(action, plainCaption(action->text()));
        applyEnabled(action);
    }
}

void TDataActions::SetUnavailableReason(const QString &Name, const QString &Reason)
{
    QAction *action = Action(Name);
    if (!action)
        return;
    // An empty reason lifts the block. A set one keeps the command grey even with a handler and a
    // permissive rule.
    if (Reason.isEmpty())
        FReasons.remove(Name);
    else
        FReasons.insert(Name, Reason);
    applyStatusTip(action, plainCaption(action->text()));
    applyEnabled(action);
}

QString TDataActions::UnavailableReason(const QAction *Action) const
{
    return Action ? FReasons.value(Action->objectName()) : QString();
}

void TDataActions::applyStatusTip(QAction *Action, const QString &Tip)
{
    // The reason comes first, then the note that no handler exists, and the caller's text only
    // when neither applies.
    if (const QString reason = UnavailableReason(Action); !reason.isEmpty())
        Action->setStatusTip(reason);
    else if (!Available(Action))
        Action->setStatusTip(NotAvailableTip(Action->text()));
    else
        Action->setStatusTip(Tip);
}

bool TDataActions::Available(const QAction *Action) const
{
    return Action && FHandlers.contains(Action->objectName());
}

bool TDataActions::RuleEnabled(const QAction *Action) const
{
    return Action && Action->property(kRuleProperty).toBool();
}

void TDataActions::SetRuleEnabled(QAction *Action, bool Enabled)
{
    // Callers pass the result of Action(name) straight in, and that can be null.
    if (!Action)
        return;
    // The rules are applied again on every caret move, mostly to the same effect.
    const QVariant rule = Action->property(kRuleProperty);
    // An action without the property is not treated as already set, so its first rule is always
    // stored and applied.
    if (rule.isValid() && rule.toBool() == Enabled)
        return;
    Action->setProperty(kRuleProperty, Enabled);
    applyEnabled(Action);
}

void TDataActions::applyEnabled(QAction *Action)
{
    // All three conditions must hold: with a handler and a rule of true, a single entry in
    // FReasons still disables the action. Setting the enabled state directly lasts only until the
    // next call of this.
    Action->setEnabled(Available(Action) && RuleEnabled(Action) &&
                       !FReasons.contains(Action->objectName()));
}

bool TDataActions::eventFilter(QObject *Watched, QEvent *Event)
{
    // Shortcuts stand aside while the focus is in a find form.
    if (Event->type() == QEvent::Shortcut && Hooks().Search.FindFormHasFocus &&
        Hooks().Search.FindFormHasFocus())
        return true;
    return QObject::eventFilter(Watched, Event);
}

// ---- Enabling ----

void TDataActions::setItemsEnabled(const QStringList &Names, bool Enabled)
{
    // Names that are not found give null, which SetItemEnabled passes over, so a missing item does
    // no harm.
    if (!FMainWindow)
        return;
    for (const QString &name : Names)
        SetItemEnabled(FMainWindow->findChild<QObject *>(name), Enabled);
}

void TDataActions::SetItemEnabled(QObject *Item, bool Enabled)
{
    // A menu shows through the action that opens it.
    if (auto *menu = qobject_cast<QMenu *>(Item))
        menu->menuAction()->setEnabled(Enabled);
    else if (auto *widget = qobject_cast<QWidget *>(Item))
        widget->setEnabled(Enabled);
    else if (auto *action = qobject_cast<QAction *>(Item))
        action->setEnabled(Enabled);
}

namespace {

// Object names looked up below the main window. DisableActions and EnableActions share the list,
// so an item added here is switched both ways.
const QStringList kDocumentMenus = {"cbxFind",
                                    "TidyTasksList",
                                    "cmdTidy",
                                    "MenuTidy",
                                    "MenuDoctype",
                                    "MenuForms",
                                    "MenuFrames",
                                    "MenuMeta",
                                    "MenuTables",
                                    "MenuHeading",
                                    "MenuConvert",
                                    "MenuEncoding",
                                    "MenuToggleBookmarks",
                                    "MenuGotoBookmarks",
                                    "MenuSelection",
                                    "MenuCase",
                                    "TabsMenu",
                                    "MenuConvertChars"};

} // namespace

void TDataActions::DisableActions()
{
    // Only the rule is changed here. Commands with a negative tag, such as user tools, stay usable
    // with no document open.
    for (QAction *a : alMarkup->Actions())
        if (Tag(a) >= 0)
            SetRuleEnabled(a, false);
    for (QAction *a : alScript->Actions())
        if (Tag(a) == 0)
            SetRuleEnabled(a, false);
    for (QAction *a : alStandard->Actions())
        if (Tag(a) >= 0)
            SetRuleEnabled(a, false);
    for (TActionList *list : {alTools, alCSS})
        for (QAction *a : list->Actions())
            if (Tag(a) == 0)
                SetRuleEnabled(a, false);
    // EnableActions does not turn these fields or the alCSS commands back on.
    setItemsEnabled({"edCSSFont", "edCSSFontSize", "ListCSSFont", "ListCSSFontSize", "MenuCSSFont",
                     "ListCssCommonStyles", "MenuCSSLineHeight"},
                    false);
    // The panes describe the document, so their texts go with it. A pane that does not exist is
    // skipped.
    for (QLabel *pane : {StatusPanes().Position.data(), StatusPanes().Modified.data(),
                         StatusPanes().Size.data(), StatusPanes().Encoding.data()})
        if (pane)
            pane->clear();
    setItemsEnabled(kDocumentMenus, false);
    CallHook(Hooks().Search.CloseFindWindow);
}

void TDataActions::EnableActions()
{
    // All markup commands are allowed whatever their tag, while DisableActions leaves those with a
    // negative tag alone.
    for (QAction *a : alMarkup->Actions())
        SetRuleEnabled(a, true);
    for (QAction *a : alScript->Actions())
        if (Tag(a) == 0)
            SetRuleEnabled(a, true);
    for (QAction *a : alStandard->Actions())
        if (Tag(a) >= 0)
            SetRuleEnabled(a, true);
    for (QAction *a : alTools->Actions())
        if (Tag(a) == 0)
            SetRuleEnabled(a, true);
    setItemsEnabled(kDocumentMenus, true);
    // These exceptions must follow the loops above, which would otherwise switch the same commands
    // on again. While a macro is being recorded, none can be run, saved or managed.
    const bool recording = Action(QStringLiteral("ActMacroRecord"))->isChecked();
    for (const char *name : {"ActMacroRun", "ActMacroSave", "ActMacroManager"})
        SetRuleEnabled(Action(QString::fromLatin1(name)), !recording);
    // Off when the function is not set as well as when it returns an empty name.
    SetRuleEnabled(Action(QStringLiteral("ActTabReopenClosed")),
                   LastClosedTab && !LastClosedTab().isEmpty());
}

void TDataActions::InitActionsBySettings()
{
    using foundation::Options;
    for (const char *name : {"ActExportSettings", "ActImportSettings"})
        SetRuleEnabled(Action(QString::fromLatin1(name)), !foundation::SettingsImportRun);
    // Pairs each toggle with the option it shows. The last one is turned round: the command
    // disables the AI tools, so it is ticked when AIEnableTools is false.
    const struct {
        const char *Name;
        bool Value;
    } toggles[] = {
        {"ActPreviewToolbar", Options.Tools.PreviewToolbar},
        {"ActPreviewRulers", Options.Tools.PreviewRulers},
        {"ActPreviewSynch", Options.Tools.PreviewSynch},
        {"ActPreviewTabs", Options.Tools.PreviewTabs},
        {"ActWordWrap", Options.Settings.WordWrap},
        {"ActCodeCollapse", Options.Settings.CodeCollapse},
        {"ActCodeCollapse2", Options.Settings.CodeCollapse2},
        {"ActMinimap", Options.Settings.MiniMap},
        {"ActURL", Options.Settings.ClickableURL},
        {"ActHiddenCharacters", Options.Settings.HiddenCharacters},
        {"ActAutoSpellCheck", Options.Tools.SpellAutoCheck},
        {"ActAIToolsDisable", !Options.Tools.AIEnableTools},
    };
    // setChecked does not emit triggered, so no handler runs while the ticks are brought in line.
    // Every name in the table must exist, as the pointer is used unchecked.
    for (const auto &t : toggles)
        Action(QString::fromLatin1(t.Name))->setChecked(t.Value);
}

// ---- Run-time commands ----

QString TDataActions::GetActionId(const QString &sBase, const QString &sName)
{
    // With the base "ActUserTool", "ActUserTool7" gives "7". An empty result means another kind of
    // command, or a name that is the base alone.
    if (!sName.startsWith(sBase))
        return QString();
    return sName.mid(sBase.size());
}

QObject *TDataActions::BarItem(const QString &Name) const
{
    auto it = FBarItems.find(Name);
    return it == FBarItems.end() ? nullptr : it.value().data();
}

void TDataActions::LoadToolsMenu(const QStringList &List)
{
    // Kept because UserToolActionExecute looks up the program and its parameters here when the
    // tool is run.
    ToolsList = List;
    QMenu *launch =
        FMainWindow ? FMainWindow->findChild<QMenu *>(QStringLiteral("LaunchMenu")) : nullptr;
    if (List.isEmpty()) {
        if (launch)
            launch->menuAction()->setEnabled(false);
        return;
    }
    if (launch)
        launch->menuAction()->setEnabled(true);
    // The old tools go first. AddUserAction only changes the caption of a command that exists, and
    // tools no longer listed would otherwise stay in the menu.
    CleanUpUserToolActions();
    for (const QString &line : List) {
        // A line reads id=title,program,parameters and is split at the first equals sign, so later
        // ones stay in the value. "3=Editor,edit,%file" makes ActUserTool3 with the caption
        // "Editor".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        const QString id = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        const QStringList items = foundation::SplitCommaText(value);
        AddUserToolAction(QStringLiteral("ActUserTool") + id, items.value(0));
    }
}

void TDataActions::CleanUpUserToolActions()
{
    // A copy of the list, because RemoveUserAction takes entries out of the real one during the
    // loop.
    const QList<QAction *> actions = alStandard->Actions();
    for (qsizetype i = actions.size() - 1; i >= 0; --i) {
        QAction *a = actions.at(i);
        if (GetActionId(QStringLiteral("ActUserTool"), a->objectName()).isEmpty())
            continue;
        RemoveUserAction(a->objectName());
    }
}

void TDataActions::AddUserToolAction(const QString &sID, const QString &sTitle)
{
    // Without a main window or a launch menu the command is still created and listed, only not
    // shown in that menu.
    QMenu *launch =
        FMainWindow ? FMainWindow->findChild<QMenu *>(QStringLiteral("LaunchMenu")) : nullptr;
    // The menu category of user items: the bar categories less the last two.
    AddUserAction(
        launch, [this](QAction *Sender) { UserToolActionExecute(Sender); }, sID, sTitle, false,
        QString(), QStringLiteral("User"), 22);
}

void TDataActions::UserToolActionExecute(QAction *Sender)
{
    if (!Sender)
        return;
    const QString id = GetActionId(QStringLiteral("ActUserTool"), Sender->objectName());
    if (id.isEmpty())
        return;
    QString program, parameters;
    // The id links the action to its line, so a change of order in the list does not matter. Of
    // the fields, 0 is the title, 1 the program and 2 the parameters.
    for (const QString &line : std::as_const(ToolsList)) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq) == id) {
            const QStringList items = foundation::SplitCommaText(line.mid(eq + 1));
            program = items.value(1);
            parameters = items.value(2);
            break;
        }
    }
    const bool hasDocument = HasDocument && HasDocument();
    const QString lower = parameters.toLower();
    // The test is on lower-case text and on the start of a placeholder, so "%FileName" counts as
    // "%file". Such a tool needs an open document; others run without one.
    if (!hasDocument &&
        (lower.contains(QLatin1String("%file")) || lower.contains(QLatin1String("%dir")))) {
        foundation::ShowMessage(foundation::strToolNeedsOpenFile,
                                foundation::MessageKind::Information);
        return;
    }
    // The parameters are handed on as written, with the active file name beside them, or an empty
    // one if that function is not set.
    if (RunExternalTool)
        RunExternalTool(program, parameters, ActiveFileName ? ActiveFileName() : QString());
}

QMenu *TDataActions::AddUserCategory(QMenu *MenuItem, const QString &sID, const QString &sTitle,
                                     int MenuItemCategory)
{
    const QString name = QStringLiteral("Cmd") + sID;
    // A category is created once; asking again returns the same submenu with its first title and
    // place.
    if (auto *existing = qobject_cast<QMenu *>(BarItem(name)))
        return existing;
    auto *submenu = new QMenu(sTitle, MenuItem);
    submenu->setObjectName(name);
    submenu->menuAction()->setProperty(kMenuCategoryProperty, MenuItemCategory);
    if (MenuItem) {
        MenuItem->addMenu(submenu);
        // The menu may have been greyed while it was empty, and now it has something to show.
        MenuItem->menuAction()->setEnabled(true);
    }
    FBarItems.insert(name, submenu);
    return submenu;
}

bool TDataActions::shortcutTaken(const QKeySequence &Key) const
{
    for (TActionList *list : Lists())
        for (QAction *a : list->Actions())
            if (a->shortcuts().contains(Key))
                return true;
    return false;
}

QAction *TDataActions::AddUserAction(QMenu *MenuItem, THandler Event, const QString &sID,
                                     const QString &sTitle, bool IsDocumentAction,
                                     const QString &Shortcut, const QString &ActionCategoryName,
                                     int MenuItemCategory)
{
    // A known command gets the new caption and keeps its handler, shortcut and place. To change
    // those, remove it first.
    if (QAction *existing = Action(sID)) {
        existing->setText(sTitle);
        return existing;
    }
    auto *action = new QAction(sTitle, this);
    action->setObjectName(sID);
    action->setProperty(kCategoryProperty, ActionCategoryName);
    // 0 makes DisableActions and EnableActions switch it with the documents; -1 keeps it out of
    // both.
    action->setProperty(kTagProperty, IsDocumentAction ? 0 : -1);
    action->setProperty(kRuleProperty, true);
    action->setToolTip(plainCaption(sTitle));
    action->installEventFilter(this);
    connect(action, &QAction::triggered, this, [this, action] { dispatch(action); });
    if (!Shortcut.isEmpty() && !LayoutLoading) {
        const QList<QKeySequence> keys = ShortCutFromText(Shortcut);
        // A key that is already in use is not taken over: the command is created without a
        // shortcut.
        if (!keys.isEmpty() && !(FindKBShortcut && FindKBShortcut(keys.first())))
            action->setShortcuts(keys);
    }
    alStandard->Add(action);
    // Stored before applyEnabled below, which would otherwise leave the command grey.
    FHandlers.insert(sID, std::move(Event));
    action->setStatusTip(plainCaption(sTitle));
    // A document command follows the documents like the stored ones.
    if (IsDocumentAction && !(HasDocument && HasDocument()))
        action->setProperty(kRuleProperty, false);
    applyEnabled(action);
    const QString itemName = QStringLiteral("Cmd") + sID;
    // An item already registered under this name is not put in the menu a second time.
    if (!BarItem(itemName)) {
        if (MenuItem) {
            MenuItem->addAction(action);
            MenuItem->menuAction()->setEnabled(true);
        }
        FBarItems.insert(itemName, action);
    }
    action->setProperty(kMenuCategoryProperty, MenuItemCategory);
    return action;
}

void TDataActions::RemoveUserCategory(const QString &sID)
{
    const QString name = QStringLiteral("Cmd") + sID;
    // Deleting the submenu also takes its entry out of the parent menu. The commands in it live
    // on, because they belong to this object and not to the menu.
    if (QObject *item = BarItem(name))
        delete item;
    FBarItems.remove(name);
}

void TDataActions::RemoveUserAction(const QString &sID)
{
    const QString itemName = QStringLiteral("Cmd") + sID;
    FBarItems.remove(itemName);
    if (QAction *action = Action(sID)) {
        // The list and the handler table let go of the command before it is deleted, so neither is
        // left with an entry for it.
        alStandard->Remove(action);
        FHandlers.remove(sID);
        // Leaving every menu and toolbar it was on.
        delete action;
    }
}

} // namespace shell
