#pragma once

// The command module: every command of the program as an action, in five
// lists. Menus, toolbars, shortcuts, plug-ins and agent tools all run
// commands by triggering these actions. Whole groups are switched on when
// the first document opens and off when the last one closes; external tools
// and plug-ins add commands at run time.
//
// A command whose handler is not built yet stays disabled whatever the
// rules say, and its status tip says it is not available yet.

#include <QAction>
#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QMenu;

namespace shell {

enum class TActionListId { alStandard, alTools, alMarkup, alScript, alCSS };

// One stored action of the index.
struct TActionDef {
    TActionListId List;
    const char *Name;
    int Tag;
    const char *Category;
    const char *Caption;
    const char *ShortCut; // "Shift+Ctrl+Z" ...; empty for none
};
// Every stored action, list by list in the order the lists hold them.
const QList<TActionDef> &ActionIndex();

// The key sequences of a stored shortcut text ("Ctrl+Q", "Shift+Del",
// "Ctrl+grave accent", "Ctrl+backslash", "Shift+Enter" ...). Empty for an
// empty or unknown text. Enter stands for both Return and the keypad's Enter.
QList<QKeySequence> ShortCutFromText(const QString &Text);
// The stored text of a key sequence's first combination ("Shift+Ctrl+F");
// empty for none or a key the stored form cannot name.
QString ShortCutToText(const QKeySequence &Key);

// One action list: its actions in order.
class TActionList : public QObject {
    Q_OBJECT
public:
    TActionList(const QString &Name, QObject *Parent);
    const QList<QAction *> &Actions() const { return FActions; }
    int Count() const { return int(FActions.size()); }
    void Add(QAction *Action);
    void Remove(QAction *Action);
    // Asked for every command looked up by name, dozens of times a caret move.
    bool Holds(const QAction *Action) const { return FMembers.contains(Action); }

private:
    QList<QAction *> FActions;
    QSet<const QAction *> FMembers;
};

// Process-wide flags shared with the main window and the layouts.
extern bool FontBoxUpdating;
extern bool LayoutLoading;

class TDataActions : public QObject {
    Q_OBJECT
public:
    explicit TDataActions(QObject *Parent = nullptr);
    ~TDataActions() override;

    static TDataActions *Create();
    static void Free();
    static TDataActions *Instance();

    TActionList *alStandard;
    TActionList *alTools;
    TActionList *alMarkup;
    TActionList *alScript;
    TActionList *alCSS;
    QList<TActionList *> Lists() const;
    TActionList *List(TActionListId Id) const;

    QAction *Action(const QString &Name) const;
    static int Tag(const QAction *Action);
    static QString Category(const QAction *Action);
    TActionList *ListOf(const QAction *Action) const;

    // ---- Handlers ----
    using THandler = std::function<void(QAction *Sender)>;
    // Installs the command's handler; the command becomes available.
    void SetHandler(const QString &Name, THandler Handler);
    // Drops the command's handler: the command stays, disabled (a plug-in
    // that stopped keeps its menu entries, but they run nothing).
    void RemoveHandler(const QString &Name);
    bool Available(const QAction *Action) const;
    // What the enabling rules say; the action is enabled when it is also available.
    bool RuleEnabled(const QAction *Action) const;
    void SetRuleEnabled(QAction *Action, bool Enabled);
    // Why a command cannot run at all for now although it may be built (a
    // service without an address ...): while set, the command is disabled
    // and its status tip is the reason. Empty clears it.
    void SetUnavailableReason(const QString &Name, const QString &Reason);
    QString UnavailableReason(const QAction *Action) const;

    // ---- Enabling ----
    // A box, menu or action of the main window (nothing for null).
    static void SetItemEnabled(QObject *Item, bool Enabled);
    void EnableActions();
    void DisableActions();
    void InitActionsBySettings();

    // ---- Run-time commands ----
    static QString GetActionId(const QString &sBase, const QString &sName);
    void LoadToolsMenu(const QStringList &List);
    void AddUserToolAction(const QString &sID, const QString &sTitle);
    void CleanUpUserToolActions();
    void UserToolActionExecute(QAction *Sender);
    QMenu *AddUserCategory(QMenu *MenuItem, const QString &sID, const QString &sTitle,
                           int MenuItemCategory);
    QAction *AddUserAction(QMenu *MenuItem, THandler Event, const QString &sID,
                           const QString &sTitle, bool IsDocumentAction, const QString &Shortcut,
                           const QString &ActionCategoryName, int MenuItemCategory);
    void RemoveUserAction(const QString &sID);
    void RemoveUserCategory(const QString &sID);
    // The menu item or submenu named "Cmd" + an action's or category's id.
    QObject *BarItem(const QString &Name) const;

    // The external tools of the window environment (id=caption,program,parameters).
    QStringList ToolsList;

    // ---- What the commands need of others ----
    // Starts an external tool (program, parameters, active document's file name).
    std::function<void(const QString &Program, const QString &Parameters, const QString &FileName)>
        RunExternalTool;
    // True when a shortcut is taken already (plug-ins get none then). The
    // default looks at the shortcuts of every command.
    std::function<bool(const QKeySequence &Key)> FindKBShortcut;
    // Whether a document is open, and the active one's file name.
    std::function<bool()> HasDocument;
    std::function<QString()> ActiveFileName;
    // The most recently closed document, empty when none.
    std::function<QString()> LastClosedTab;

    // Captions and hints in the interface language ("<name>.Caption" and
    // "<name>.Hint" of the language file); categories are never translated.
    void TranslateCaptions(const class TLanguageStore &Store);

    // Builds the menus and toolbars of a main window from the lists.
    void BuildMenus(QWidget *MainWindow);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QAction *createAction(const TActionDef &Def);
    void applyEnabled(QAction *Action);
    void setItemsEnabled(const QStringList &Names, bool Enabled);
    bool shortcutTaken(const QKeySequence &Key) const;

    void applyStatusTip(QAction *Action, const QString &Tip);
    // Runs the command's handler, guarded.
    void dispatch(QAction *Action);

    QHash<QString, THandler> FHandlers;
    QHash<QString, QString> FReasons;
    QHash<QString, QPointer<QObject>> FBarItems;
    QPointer<QWidget> FMainWindow;
    // Action by name, filled as names are asked for: the caret's features ask for
    // dozens of commands by name on every move, among several hundred.
    mutable QHash<QString, QPointer<QAction>> FByName;
};

// The status tip of a command that is not built yet.
QString NotAvailableTip(const QString &Caption);

} // namespace shell
