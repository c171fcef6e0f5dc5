/*
 * Fills the main window's menu lists and gives toolbar buttons their drop-down menus. Lists are
 * rebuilt as their menu opens: a fill function takes a copy of the current entries, turns them
 * into captions and hands both to RefillMenuList, which replaces the items it tagged before and
 * leaves the rest of the menu alone. A chosen item passes back its index, which picks the entry
 * from that copy and goes to the matching click handler. InstallMenuLists wires this up once per
 * window, and a keeper on each toolbar attaches the drop-downs again after the bar's contents
 * change.
 */
#include "shell/mainwindow/menulists.h"

#include "documents/hooks/dochooks.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/proclib.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/commands/viewcmds.h"
#include "shell/common/mz_lists.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/pernolyu.h"

#include <QAction>
#include <QEvent>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace shell {

namespace {

// Dynamic property that marks an action as belonging to a list and holds the list's name, so a
// refill can tell its own items from fixed commands in the same menu.
const char kListProperty[] = "corvaneMenuList";
// Set by the toolbar layouts on a link the user renamed: the item it stands for.
const char kMenuListItemNameProperty[] = "corvaneItemName";

// Qt reads a single ampersand in a caption as a mnemonic marker: "R&D" must become "R&&D" to show
// as typed.
QString escapedCaption(const QString &Text)
{
    QString caption = Text;
    return caption.replace(QLatin1Char('&'), QLatin1String("&&"));
}

QStringList namesOf(const QStringList &NameValues)
{
    QStringList names;
    for (const QString &line : NameValues) {
        QString name, value;
        SplitNameValue(line, name, value);
        names << name;
    }
    return names;
}

QString valueOf(const QString &Entry)
{
    QString name, value;
    SplitNameValue(Entry, name, value);
    return value;
}

// Null when the actions object does not exist or has no action of that name; addCommands then
// skips the entry.
QAction *command(const char *Name)
{
    TDataActions *actions = TDataActions::Instance();
    return actions ? actions->Action(QLatin1String(Name)) : nullptr;
}

void addCommands(QMenu *Menu, std::initializer_list<const char *> Names)
{
    for (const char *name : Names)
        if (QAction *a = command(name))
            Menu->addAction(a);
}

// Searches the whole object tree below the window and gives null when no menu has that name, so
// callers must test the result.
QMenu *menuNamed(TMirovel &Window, const char *Name)
{
    return Window.findChild<QMenu *>(QLatin1String(Name));
}

// A list whose entries are recent paths, with the first nine reachable by
// their number.
QStringList numbered(const QStringList &Paths)
{
    QStringList captions;
    // Index 0 gives "&1 " before the path, index 8 gives "&9 ", and index 9 gives "10 " without a
    // mnemonic, since a mnemonic is a single key.
    for (int i = 0; i < Paths.size(); ++i)
        captions << (i < 9 ? QStringLiteral("&%1 ").arg(i + 1) : QString::number(i + 1) + u' ') +
                        escapedCaption(Paths[i]);
    return captions;
}

void fillRecentFiles(QMenu *Menu)
{
    // Prune first, so that the copy taken next holds no files that have disappeared.
    ReopenMenuPopup();
    const QStringList files = documents::ShellHooks().ReopenList;
    // The handler keeps its own copy of the list: an index stays matched to the caption shown even
    // if the shared list changes later.
    RefillMenuList(
        Menu, QStringLiteral("ReopenMenuList"), numbered(files),
        [files](int I) { ReopenMenuListClick(files.value(I)); }, true);
}

void fillRecentFolders(QMenu *Menu)
{
    const QStringList folders = documents::ShellHooks().OpenFromList;
    QStringList captions;
    for (const QString &folder : folders)
        captions << escapedCaption(folder);
    RefillMenuList(
        Menu, QStringLiteral("LstOpenFrom"), captions,
        [folders](int I) { LstOpenFromClick(folders.value(I)); }, true);
}

void fillNewDocumentTypes(QMenu *Menu)
{
    const TWindowEnvironment &env = Environment();
    // Kinds and captions are parallel lists: caption 2 on the menu creates kind 2. A caption
    // without a kind yields an empty string, which NewDocListClick ignores.
    const QStringList kinds = env.NewDocTypes;
    QStringList captions;
    for (const QString &caption : env.NewDocCaptions)
        captions << escapedCaption(caption);
    RefillMenuList(
        Menu, QStringLiteral("NewDocList"), captions,
        [kinds](int I) { NewDocListClick(kinds.value(I)); }, true);
}

// A name=value list of the environment shown by its names; Chosen gets the
// whole entry.
void fillNamed(QMenu *Menu, const QString &ListName, const QStringList &Entries,
               void (*Chosen)(const QString &Entry))
{
    // One caption per entry, in the same order, so the item's index also finds the full entry for
    // Chosen.
    QStringList captions;
    for (const QString &name : namesOf(Entries))
        captions << escapedCaption(name);
    RefillMenuList(
        Menu, ListName, captions, [Entries, Chosen](int I) { Chosen(Entries.value(I)); }, true);
}

// The developer tools of the active document's preview, from the main window.
QAction *devToolsCommand(QMenu *Owner)
{
    auto *a = new QAction(QStringLiteral("&Developer Tools"), Owner);
    a->setObjectName(QStringLiteral("cmdDevTools"));
    QObject::connect(a, &QAction::triggered, Owner, [] {
        documents::TChildForm *form = documents::GetActiveChild();
        if (form && form->ActDevTools && form->ActDevTools->isEnabled())
            form->ActDevTools->trigger();
    });
    // Availability depends on the active document, so it is worked out each time the owning menu
    // opens. The status tip gives the reason while the item is disabled, and ShowDisabledItemTips
    // displays it.
    QObject::connect(Owner, &QMenu::aboutToShow, a, [a] {
        documents::TChildForm *form = documents::GetActiveChild();
        const bool available =
            form && form->ActDevTools && form->ActDevTools->isEnabled() && form->PreviewEngine();
        a->setEnabled(available);
        a->setStatusTip(available ? QString()
                                  : QStringLiteral("Show the document's preview first."));
    });
    return a;
}

// Toolbar buttons that also drop down a menu, by the item they show.
struct TDropDown {
    const char *Item;
    QMenu *TMirovel::*Popup;
};
// An item can have one popup; the popup is read through a member pointer, so the table serves any
// window.
const TDropDown kDropDowns[] = {
    {"ActFileNew", &TMirovel::NewDocPopup},  {"ActFileOpen", &TMirovel::MRUPopup},
    {"ActPreview", &TMirovel::PreviewPopup}, {"ActRefreshPreview", &TMirovel::DebugPopup},
    {"ActH1", &TMirovel::HeadingPopup},      {"ActTidyRun", &TMirovel::TidyPopup},
};

void giveDropDowns(TMirovel &Window, QToolBar *Bar)
{
    for (QAction *a : Bar->actions()) {
        // A renamed link is matched by the item it stands for, other actions by their own object
        // name.
        const QVariant proxied = a->property(kMenuListItemNameProperty);
        const QString item = proxied.isValid() ? proxied.toString() : a->objectName();
        for (const TDropDown &d : kDropDowns) {
            if (item != QLatin1String(d.Item))
                continue;
            // Null for separators and for actions shown by some other widget, which are passed
            // over.
            auto *button = qobject_cast<QToolButton *>(Bar->widgetForAction(a));
            QMenu *popup = Window.*d.Popup;
            // Buttons that already have their popup are left alone, so repeated passes cost
            // little. In the mode set here the arrow opens the menu while the button itself still
            // runs its action.
            if (button && button->menu() != popup) {
                button->setMenu(popup);
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
    }
}

// A toolbar refilled by a layout makes new buttons: they get their
// drop-downs once the bar has settled.
class TDropDownKeeper : public QObject {
public:
    // The bar owns the keeper, which therefore goes away with it. The first pass runs at once for
    // buttons already there.
    TDropDownKeeper(TMirovel &Window, QToolBar *Bar) : QObject(Bar), FWindow(Window), FBar(Bar)
    {
        FTimer.setSingleShot(true);
        FTimer.setInterval(0);
        connect(&FTimer, &QTimer::timeout, this, [this] { giveDropDowns(FWindow, FBar); });
        Bar->installEventFilter(this);
        giveDropDowns(Window, Bar);
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        // The filter sees the event before the toolbar has made the button, so the work waits for
        // the event loop. Restarting the timer folds a burst of additions into one pass. Returning
        // false lets the bar handle the event as usual.
        if (Watched == FBar && Event->type() == QEvent::ActionAdded)
            FTimer.start();
        return false;
    }

private:
    TMirovel &FWindow;
    QToolBar *FBar;
    QTimer FTimer;
};

} // namespace

// ListName must not be empty: an untagged action reads as an empty name and would be removed as
// well. Captions are used as they are, so callers double the ampersands first.
void RefillMenuList(QMenu *Menu, const QString &ListName, const QStringList &Captions,
                    const std::function<void(int Index)> &Chosen, bool Separated)
{
    for (QAction *old : Menu->actions())
        if (old->property(kListProperty).toString() == ListName) {
            Menu->removeAction(old);
            // Only actions the menu itself owns are deleted, and not before control returns to the
            // event loop, so an action still emitting its signal is not destroyed under it.
            if (old->parent() == Menu)
                old->deleteLater();
        }
    auto tagged = [&](QAction *A) {
        A->setProperty(kListProperty, ListName);
        return A;
    };
    if (Captions.isEmpty()) {
        // A menu of nothing but the list says that there is nothing in it.
        if (Menu->actions().isEmpty())
            tagged(Menu->addAction(QStringLiteral("(empty)")))->setEnabled(false);
        return;
    }
    // The separator is tagged too, so the next refill takes it away with the items. It is left out
    // when the list would be the first thing in the menu.
    if (Separated && !Menu->actions().isEmpty())
        tagged(Menu->addSeparator());
    for (int i = 0; i < Captions.size(); ++i) {
        QAction *a = tagged(Menu->addAction(Captions[i]));
        QObject::connect(a, &QAction::triggered, Menu, [Chosen, i] {
            if (Chosen)
                Chosen(i);
        });
    }
}

// The result leaves out the list's separator but includes the disabled "(empty)" line when that is
// all the list shows.
QList<QAction *> MenuListItems(const QMenu *Menu, const QString &ListName)
{
    QList<QAction *> items;
    for (QAction *a : Menu->actions())
        if (a->property(kListProperty).toString() == ListName && !a->isSeparator())
            items << a;
    return items;
}

void ReopenMenuPopup()
{
    QStringList &list = documents::ShellHooks().ReopenList;
    // Walks backwards so that removing an entry does not shift those still to be checked. FTP
    // names stay because a local existence test says nothing about them. The shared list itself is
    // shortened.
    for (qsizetype i = list.size() - 1; i >= 0; --i)
        if (!foundation::IsFtpFileName(list[i]) && !QFileInfo::exists(list[i]))
            list.removeAt(i);
}

void ReopenMenuListClick(const QString &FileName)
{
    if (!FileName.isEmpty())
        documents::OpenFile(FileName, false);
}

void LstOpenFromClick(const QString &Folder)
{
    documents::OpenFilesWithDialog(Folder);
}

void NewDocListClick(const QString &Kind)
{
    if (!Kind.isEmpty())
        documents::NewDocumentOfType(Kind);
}

void ListDoctypeClick(const QString &Entry)
{
    QString declaration = valueOf(Entry);
    // An entry is a single line, so its line breaks are written as a backslash followed by n; each
    // pair becomes a real CR LF here. An entry without a value leaves the document unchanged.
    if (!declaration.isEmpty())
        documents::ReplaceDoctype(declaration.replace(QLatin1String("\\n"), QLatin1String("\r\n")));
}

void ListEncodingClick(const QString &Entry)
{
    const QString charset = valueOf(Entry).trimmed();
    if (!charset.isEmpty())
        documents::SetDocumentCharset(charset);
}

void LstPreviewMenuClick(const QString &Entry)
{
    PreviewWithProgram(valueOf(Entry));
}

// Call once per window, after its popups and toolbars exist: a second call would double the
// connections, separators and keepers. Menus looked up by name may be missing, but the popup
// members are used without a test.
void InstallMenuLists(TMirovel &Window)
{
    // The File menu greys out the recent lists while they hold nothing.
    QMenu *reopen = menuNamed(Window, "MenuReopen");
    QMenu *openFrom = menuNamed(Window, "MenuOpenFrom");
    if (QMenu *file = menuNamed(Window, "MenuFile"))
        QObject::connect(file, &QMenu::aboutToShow, &Window, [reopen, openFrom] {
            // Pruning comes before the test, so a list holding only vanished files greys out its
            // menu.
            ReopenMenuPopup();
            if (reopen)
                reopen->menuAction()->setEnabled(!documents::ShellHooks().ReopenList.isEmpty());
            if (openFrom)
                openFrom->menuAction()->setEnabled(!documents::ShellHooks().OpenFromList.isEmpty());
        });
    const auto onShow = [&Window](QMenu *Menu, std::function<void(QMenu *)> Fill) {
        if (Menu)
            QObject::connect(Menu, &QMenu::aboutToShow, &Window, [Menu, Fill] { Fill(Menu); });
    };
    onShow(reopen, fillRecentFiles);
    onShow(openFrom, fillRecentFolders);
    onShow(menuNamed(Window, "NewDocMenu"), fillNewDocumentTypes);
    onShow(menuNamed(Window, "MenuDoctype"), [](QMenu *M) {
        fillNamed(M, QStringLiteral("ListDoctype"), Environment().DoctypeList, ListDoctypeClick);
    });
    onShow(menuNamed(Window, "MenuEncoding"), [](QMenu *M) {
        fillNamed(M, QStringLiteral("ListEncoding"), Environment().EncodingList, ListEncodingClick);
    });
    const auto browsers = [](QMenu *M) {
        fillNamed(M, QStringLiteral("LstPreviewMenu"), Environment().BrowsersList,
                  LstPreviewMenuClick);
    };
    onShow(menuNamed(Window, "LstPreviewMenu"), browsers);

    // The drop-downs of the toolbar buttons.
    Window.MRUPopup->setTitle(QStringLiteral("&Reopen"));
    onShow(Window.MRUPopup, fillRecentFiles);
    Window.NewDocPopup->setTitle(foundation::Caption_NewDocument);
    // Fixed commands go in now and the list follows on opening, so RefillMenuList finds a
    // non-empty menu and puts a separator between them.
    addCommands(Window.NewDocPopup, {"ActFileTemplates", "ActHTMLNewDoc", "ActCSSWizard"});
    onShow(Window.NewDocPopup, fillNewDocumentTypes);
    Window.PreviewPopup->setTitle(QStringLiteral("Preview &In"));
    addCommands(Window.PreviewPopup,
                {"ActPreviewFireFox", "ActPreviewChrome", "ActPreviewOpera", "ActPreviewEdge"});
    // The same list name serves two menus without a clash, because a refill looks only at the
    // actions of the menu it is given.
    onShow(Window.PreviewPopup, browsers);
    Window.HeadingPopup->setTitle(QStringLiteral("&Headings"));
    addCommands(Window.HeadingPopup, {"ActH1", "ActH2", "ActH3", "ActH4", "ActH5", "ActH6"});
    Window.TidyPopup->setTitle(QStringLiteral("HTML &Tidy"));
    addCommands(Window.TidyPopup, {"ActTidyRun", "ActTidyConfig"});
    Window.DebugPopup->setTitle(QStringLiteral("Preview Tools"));
    addCommands(Window.DebugPopup, {"ActRefreshPreview", "ActPreviewFull"});
    Window.DebugPopup->addSeparator();
    Window.DebugPopup->addAction(devToolsCommand(Window.DebugPopup));
    Window.MinimapPopup->setTitle(QStringLiteral("Minimap"));
    addCommands(Window.MinimapPopup, {"ActMinimap"});
    Window.MinimapPopup->addSeparator();
    addCommands(Window.MinimapPopup, {"ActWordWrap", "ActHiddenCharacters"});
    for (QMenu *popup :
         {Window.MRUPopup, Window.NewDocPopup, Window.PreviewPopup, Window.HeadingPopup,
          Window.TidyPopup, Window.DebugPopup, Window.MinimapPopup})
        ShowDisabledItemTips(popup);
    for (QToolBar *bar : Window.Toolbars())
        new TDropDownKeeper(Window, bar);
}

} // namespace shell
