/*
 * Saves and restores where the main window's panels dock, and drives the layout commands, the
 * hide-panels mode and the floating document windows. Panel places go from Qt's dock state into
 * properties on each panel, from there into a data file, and back through a load that reads
 * everything before it moves a panel. A named layout is a pair of files in the layouts folder,
 * ".lmd" for panels and ".lay" for menus and toolbars. The hide-panels lists and the loading flag
 * live in LayoutSettings, shared with other code. Places have to be recorded before panels are
 * closed, because hidden panels are skipped when recording.
 */
#include "shell/layout/docklayout.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/datamodule/dmMain.h"
#include "shell/layout/barlayout.h"
#include "shell/layout/frmLayouts.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_layout.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/smallwindows/frmFloating.h"

#include <QActionGroup>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QTabBar>
#include <QToolBar>

#include <algorithm>
#include <map>

namespace shell {

namespace {

// The "Panels" section maps "0", "1", ... to panel names, and each name is in turn the section
// with that panel's values. Panels therefore need distinct, non-empty object names.
const QString kDockSection = QStringLiteral("DockLayout");
const QString kPanelsSection = QStringLiteral("Panels");
constexpr int kDockLayoutVersion = 1;

// Where a panel was last seen docked, kept on the panel itself.
const char kPlaceArea[] = "corvaneDockArea";
const char kPlaceGroup[] = "corvaneDockGroup";
const char kPlaceTab[] = "corvaneDockTab";
const char kPlaceTabWith[] = "corvaneDockTabWith";
const char kPlaceSelected[] = "corvaneDockSelected";
const char kPlaceExtent[] = "corvaneDockExtent";
const char kPlaceLength[] = "corvaneDockLength";

// Name of the layout last loaded or saved in this run. It decides the checked item in the layouts
// menu and the name offered when saving.
QString selectedLayout;

// Inspector and file explorer forms hidden while the panels are away.
QList<QPointer<QWidget>> &hiddenForms()
{
    // The QPointer entries turn null when a form is destroyed, so users of the list test each one
    // before touching it.
    static QList<QPointer<QWidget>> forms;
    return forms;
}

QString areaName(Qt::DockWidgetArea Area)
{
    switch (Area) {
    case Qt::LeftDockWidgetArea:
        return QStringLiteral("Left");
    case Qt::RightDockWidgetArea:
        return QStringLiteral("Right");
    case Qt::TopDockWidgetArea:
        return QStringLiteral("Top");
    default:
        return QStringLiteral("Bottom");
    }
}

// Reverses areaName without regard to case. Any other name gives the bottom area, the same
// fallback areaName has.
Qt::DockWidgetArea areaOf(const QString &Name)
{
    if (Name.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0)
        return Qt::LeftDockWidgetArea;
    if (Name.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0)
        return Qt::RightDockWidgetArea;
    if (Name.compare(QLatin1String("Top"), Qt::CaseInsensitive) == 0)
        return Qt::TopDockWidgetArea;
    return Qt::BottomDockWidgetArea;
}

// At a side, panels stack from top to bottom, so the width runs across the area and the height
// along it; at the top or bottom it is the other way round.
bool sideArea(Qt::DockWidgetArea Area)
{
    return Area == Qt::LeftDockWidgetArea || Area == Qt::RightDockWidgetArea;
}

// The tab strips of the main window's panel groups, with the panel of each tab.
QList<QTabBar *> panelTabBars(QMainWindow *Window)
{
    QList<QTabBar *> bars;
    // Only direct children are taken, because tab bars deeper down belong to the contents of
    // panels and not to the dock groups.
    for (QTabBar *bar : Window->findChildren<QTabBar *>(Qt::FindDirectChildrenOnly))
        if (bar->count() > 0)
            bars << bar;
    return bars;
}

// Qt keeps the address of the dock widget as the data of its tab. The address is only compared
// with the known panels and never dereferenced, so a tab of a panel outside the list gives null.
// So does index -1, which a bar without a current tab reports.
QDockWidget *panelOfTab(QTabBar *Bar, int Index, const QList<QDockWidget *> &Panels)
{
    const quintptr id = Bar->tabData(Index).value<quintptr>();
    for (QDockWidget *p : Panels)
        if (quintptr(p) == id)
            return p;
    return nullptr;
}

// The place of one panel as it passes between the window, the panel's properties and the file.
// Visible and Floating describe the present state, while the area, group, tab and sizes describe
// the last docked place and stay meaningful for a hidden or floating panel.
struct TPanelPlace {
    QString Name;
    bool Visible = false;
    bool Floating = false;
    Qt::DockWidgetArea Area = Qt::LeftDockWidgetArea;
    // Groups are numbered from 0 along an area. The high default sorts a panel without a recorded
    // place behind the numbered groups.
    int Group = 1000;
    int Tab = 0;
    bool Selected = false;
    // Object name of the first panel in the tab group, empty for that first panel itself and for a
    // panel without tabs.
    QString TabWith;
    int Extent = 0; // across the area: width at a side, height at the top or bottom
    int Length = 0; // along the area
    QRect FloatRect;
};

// Combines the live visibility and floating state with the docked place kept in the properties. A
// panel that never had a place recorded falls back to the area Qt reports, or to the left when it
// has none, and keeps the defaults of TPanelPlace for the rest. Call RememberPanelPlaces first, or
// the properties may be out of date.
TPanelPlace placeOf(QMainWindow *Window, QDockWidget *Panel)
{
    TPanelPlace p;
    p.Name = Panel->objectName();
    p.Visible = !Panel->isHidden();
    p.Floating = Panel->isFloating();
    const Qt::DockWidgetArea area = Window->dockWidgetArea(Panel);
    p.Area = Panel->property(kPlaceArea).isValid()
                 ? Qt::DockWidgetArea(Panel->property(kPlaceArea).toInt())
                 : (area == Qt::NoDockWidgetArea ? Qt::LeftDockWidgetArea : area);
    if (Panel->property(kPlaceGroup).isValid()) {
        p.Group = Panel->property(kPlaceGroup).toInt();
        p.Tab = Panel->property(kPlaceTab).toInt();
        p.TabWith = Panel->property(kPlaceTabWith).toString();
        p.Selected = Panel->property(kPlaceSelected).toBool();
        p.Extent = Panel->property(kPlaceExtent).toInt();
        p.Length = Panel->property(kPlaceLength).toInt();
    }
    if (p.Floating)
        p.FloatRect = Panel->geometry();
    return p;
}

// Name, visibility and the floating rectangle are not stored, since placeOf takes them from the
// panel itself.
void setPlace(QDockWidget *Panel, const TPanelPlace &P)
{
    Panel->setProperty(kPlaceArea, int(P.Area));
    Panel->setProperty(kPlaceGroup, P.Group);
    Panel->setProperty(kPlaceTab, P.Tab);
    Panel->setProperty(kPlaceTabWith, P.TabWith);
    Panel->setProperty(kPlaceSelected, P.Selected);
    Panel->setProperty(kPlaceExtent, P.Extent);
    Panel->setProperty(kPlaceLength, P.Length);
}

// Can be null while there is no main window, which is why the callers test it before doing
// anything.
TMirovel *window()
{
    return Mirovel();
}

QAction *action(const char *Name)
{
    TDataActions *actions = TDataActions::Instance();
    return actions ? actions->Action(QString::fromLatin1(Name)) : nullptr;
}

QString layoutsFolder()
{
    return foundation::AppFolders.LayoutsFolder;
}

// What holds two parts split by "|": "The panel layout|loaded" becomes: The panel layout "file"
// could not be loaded. All four texts go into a single arg call, so a percent sign in a file name
// is not taken for another placeholder.
void reportFailure(const QString &What, const QString &FileName, const QString &Error)
{
    foundation::ShowMessage(QStringLiteral("%1 \"%2\" could not be %3.\n%4")
                                .arg(What.section(QLatin1Char('|'), 0, 0),
                                     QDir::toNativeSeparators(FileName),
                                     What.section(QLatin1Char('|'), 1, 1), Error),
                            foundation::MessageKind::Warning);
}

} // namespace

// ---------------------------------------------------------------------------
// The dock layout file

QList<QDockWidget *> LayoutPanels()
{
    // The search panel is left out, so layout files neither record nor move it. The hide-panels
    // mode works on DockPanels instead and does include it.
    QList<QDockWidget *> panels;
    if (TMirovel *w = window())
        for (QDockWidget *p : w->DockPanels())
            if (p != w->dockPanelSearch)
                panels << p;
    return panels;
}

// Writes the current docked place of each visible, docked panel into its properties. Hidden and
// floating panels are skipped on purpose: they keep the place recorded when they were last docked,
// and that is what a later save writes for them.
void RememberPanelPlaces(QMainWindow *Window, const QList<QDockWidget *> &Panels)
{
    // The groups of tabs, in tab order, from the window's tab strips.
    QHash<QDockWidget *, QList<QDockWidget *>> groupOf;
    // Holds the panels whose tab is in front; a panel missing from it reads as false.
    QHash<QDockWidget *, bool> selected;
    for (QTabBar *bar : panelTabBars(Window)) {
        QList<QDockWidget *> members;
        for (int i = 0; i < bar->count(); ++i)
            if (QDockWidget *p = panelOfTab(bar, i, Panels))
                members << p;
        for (QDockWidget *p : members)
            groupOf.insert(p, members);
        if (QDockWidget *shown = panelOfTab(bar, bar->currentIndex(), Panels))
            selected.insert(shown, true);
    }
    // Each area's groups in order along the area.
    std::map<int, QList<QList<QDockWidget *>>> areas;
    QSet<QDockWidget *> seen;
    for (QDockWidget *p : Panels) {
        if (p->isHidden() || p->isFloating() || seen.contains(p))
            continue;
        const Qt::DockWidgetArea area = Window->dockWidgetArea(p);
        if (area == Qt::NoDockWidgetArea)
            continue;
        // A panel that is in no tab strip counts as a group of one. Marking all members as seen
        // keeps a group of three tabs from being added three times.
        QList<QDockWidget *> members = groupOf.value(p, {p});
        members.removeIf([&](QDockWidget *m) { return m->isHidden() || m->isFloating(); });
        for (QDockWidget *m : members)
            seen.insert(m);
        if (!members.isEmpty())
            areas[int(area)] << members;
    }
    for (auto &[area, groups] : areas) {
        const bool side = sideArea(Qt::DockWidgetArea(area));
        // Groups are ordered by the position of their first panel, from the top at a side and from
        // the left at the top or bottom. Two left groups at y 0 and y 320 thus become groups 0 and
        // 1.
        std::stable_sort(groups.begin(), groups.end(), [side](const auto &a, const auto &b) {
            const QRect ra = a.first()->geometry(), rb = b.first()->geometry();
            return side ? ra.y() < rb.y() : ra.x() < rb.x();
        });
        for (int g = 0; g < groups.size(); ++g) {
            const QList<QDockWidget *> &members = groups.at(g);
            for (int t = 0; t < members.size(); ++t) {
                QDockWidget *p = members.at(t);
                TPanelPlace place;
                place.Area = Qt::DockWidgetArea(area);
                place.Group = g;
                place.Tab = t;
                // Later tabs all point to the first one, not to their neighbour, so loading needs
                // only that one panel in place before it adds the others.
                place.TabWith = t == 0 ? QString() : members.first()->objectName();
                place.Selected = members.size() == 1 || selected.value(p);
                // A left panel 250 wide and 400 high gets Extent 250 and Length 400; a bottom
                // panel 900 wide and 180 high gets Extent 180 and Length 900.
                place.Extent = side ? p->width() : p->height();
                place.Length = side ? p->height() : p->width();
                setPlace(p, place);
            }
        }
    }
}

// Refreshes the recorded places first, then writes one section per panel, including hidden and
// floating ones. The file is built in memory and written by the single UpdateFile call at the end;
// an exception on the way gives false and its text in Error.
bool SaveDockLayoutFile(QMainWindow *Window, const QList<QDockWidget *> &Panels,
                        const QString &FileName, QString *Error)
{
    RememberPanelPlaces(Window, Panels);
    try {
        foundation::TMemDataFile file(QString{});
        file.Rename(FileName, false);
        file.WriteInteger(kDockSection, QStringLiteral("Version"), kDockLayoutVersion);
        for (int i = 0; i < Panels.size(); ++i) {
            const TPanelPlace p = placeOf(Window, Panels.at(i));
            // The reader stops at the first index without a name, so the indexes have to run on
            // without gaps.
            file.WriteString(kPanelsSection, QString::number(i), p.Name);
            file.WriteBool(p.Name, QStringLiteral("Visible"), p.Visible);
            file.WriteBool(p.Name, QStringLiteral("Floating"), p.Floating);
            file.WriteString(p.Name, QStringLiteral("DockArea"), areaName(p.Area));
            file.WriteInteger(p.Name, QStringLiteral("Group"), p.Group);
            file.WriteInteger(p.Name, QStringLiteral("Tab"), p.Tab);
            file.WriteString(p.Name, QStringLiteral("TabWith"), p.TabWith);
            file.WriteBool(p.Name, QStringLiteral("Selected"), p.Selected);
            file.WriteInteger(p.Name, QStringLiteral("Extent"), p.Extent);
            file.WriteInteger(p.Name, QStringLiteral("Length"), p.Length);
            if (p.Floating) {
                file.WriteInteger(p.Name, QStringLiteral("FloatLeft"), p.FloatRect.left());
                file.WriteInteger(p.Name, QStringLiteral("FloatTop"), p.FloatRect.top());
                file.WriteInteger(p.Name, QStringLiteral("FloatWidth"), p.FloatRect.width());
                file.WriteInteger(p.Name, QStringLiteral("FloatHeight"), p.FloatRect.height());
            }
        }
        file.UpdateFile();
        return true;
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromStdString(e.what());
        return false;
    }
}

// Works in two phases. All values are read into records first, so a file that fails to read leaves
// the window untouched; only then are panels taken out and placed again. Panels the file does not
// name stay where they are, and names without a panel are skipped.
bool LoadDockLayoutFile(QMainWindow *Window, const QList<QDockWidget *> &Panels,
                        const QString &FileName, QString *Error)
{
    QList<std::pair<TPanelPlace, QDockWidget *>> records;
    try {
        foundation::TMemDataFile file(FileName);
        // A missing version reads as 0 and marks the file as something else. Higher versions than
        // the current one are accepted.
        if (file.ReadInteger(kDockSection, QStringLiteral("Version"), 0) < 1) {
            if (Error)
                *Error = QStringLiteral("not a panel layout");
            return false;
        }
        for (int i = 0;; ++i) {
            const QString name = file.ReadString(kPanelsSection, QString::number(i), QString());
            if (name.isEmpty())
                break;
            auto panel = std::find_if(Panels.begin(), Panels.end(),
                                      [&](QDockWidget *p) { return p->objectName() == name; });
            if (panel == Panels.end())
                continue;
            TPanelPlace p;
            p.Name = name;
            p.Visible = file.ReadBool(name, QStringLiteral("Visible"), false);
            p.Floating = file.ReadBool(name, QStringLiteral("Floating"), false);
            p.Area = areaOf(file.ReadString(name, QStringLiteral("DockArea"), QString()));
            p.Group = file.ReadInteger(name, QStringLiteral("Group"), 1000);
            p.Tab = file.ReadInteger(name, QStringLiteral("Tab"), 0);
            p.TabWith = file.ReadString(name, QStringLiteral("TabWith"), QString());
            p.Selected = file.ReadBool(name, QStringLiteral("Selected"), false);
            p.Extent = file.ReadInteger(name, QStringLiteral("Extent"), 0);
            p.Length = file.ReadInteger(name, QStringLiteral("Length"), 0);
            p.FloatRect = QRect(file.ReadInteger(name, QStringLiteral("FloatLeft"), 100),
                                file.ReadInteger(name, QStringLiteral("FloatTop"), 100),
                                file.ReadInteger(name, QStringLiteral("FloatWidth"), 300),
                                file.ReadInteger(name, QStringLiteral("FloatHeight"), 400));
            records.append({p, *panel});
        }
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromStdString(e.what());
        return false;
    }

    // Group leaders first, in their order along each area, then the tabs
    // behind them; everything is shown while it is placed.
    QHash<QString, QDockWidget *> byName;
    for (const auto &[p, panel] : records)
        byName.insert(p.Name, panel);
    // All recorded panels leave the window before any is added, so their old arrangement cannot
    // influence the new one. The places must be set in this loop too, because leaderOf below
    // compares the area stored in the leader's properties.
    for (const auto &[p, panel] : records) {
        Window->removeDockWidget(panel);
        setPlace(panel, p);
    }
    // Finds the panel whose tab group P joins. The result is null for a first tab, for a leader
    // the file does not bring along, and for one in another area; such a panel is then docked by
    // itself.
    auto leaderOf = [&](const TPanelPlace &P) {
        QDockWidget *leader = byName.value(P.TabWith);
        return leader && leader->property(kPlaceArea).toInt() == int(P.Area) ? leader : nullptr;
    };
    // Sorted by area, then group, then tab, because Qt lines panels up in the order they are
    // added. With A (group 0, tab 0), B (group 0, tab 1, with A) and C (group 1) at the left, the
    // first pass docks A and C, and the second puts B behind A as a tab.
    QList<std::pair<TPanelPlace, QDockWidget *>> ordered = records;
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first.Area, a.first.Group, a.first.Tab) <
               std::tie(b.first.Area, b.first.Group, b.first.Tab);
    });
    for (const auto &[p, panel] : ordered)
        if (!leaderOf(p)) {
            Window->addDockWidget(p.Area, panel, sideArea(p.Area) ? Qt::Vertical : Qt::Horizontal);
            panel->show();
        }
    // Needs a pass of its own: a panel can only be tabbed with a leader that is already docked.
    for (const auto &[p, panel] : ordered)
        if (QDockWidget *leader = leaderOf(p)) {
            Window->tabifyDockWidget(leader, panel);
            panel->show();
        }
    // Each list of panels runs parallel to its list of sizes, as resizeDocks expects. Side areas
    // and top or bottom areas are kept apart because their extents are measured in different
    // directions.
    QList<QDockWidget *> extentPanels, lengthPanels;
    QList<int> extents, lengths;
    QList<QDockWidget *> extentVertical;
    QList<int> extentsVertical;
    // Runs after all docking, so a floating panel already has a dock place behind it, a hidden one
    // was given its place first, and raising a selected tab finds its whole group present.
    for (const auto &[p, panel] : ordered) {
        if (p.Floating) {
            panel->setFloating(true);
            panel->setGeometry(p.FloatRect);
        }
        if (!p.Visible)
            panel->hide();
        else if (p.Selected)
            panel->raise();
        // Only the first panel of a group passes on sizes, since tabs share one space. An extent
        // of 0 means none was recorded and leaves the size to Qt.
        if (p.Visible && !p.Floating && !leaderOf(p) && p.Extent > 0) {
            if (sideArea(p.Area)) {
                extentPanels << panel;
                extents << p.Extent;
                if (p.Length > 0) {
                    lengthPanels << panel;
                    lengths << p.Length;
                }
            } else {
                extentVertical << panel;
                extentsVertical << p.Extent;
            }
        }
    }
    if (!extentPanels.isEmpty())
        Window->resizeDocks(extentPanels, extents, Qt::Horizontal);
    if (!lengthPanels.isEmpty())
        Window->resizeDocks(lengthPanels, lengths, Qt::Vertical);
    if (!extentVertical.isEmpty())
        Window->resizeDocks(extentVertical, extentsVertical, Qt::Vertical);
    return true;
}

// Loads a panel layout into the main window and reports a failure to the user. A file that does
// not exist counts as success and moves nothing.
bool LoadDockLayout(const QString &FileName)
{
    TMirovel *w = window();
    if (!w)
        return false;
    TLayoutSettings &layout = LayoutSettings();
    // The old value of the flag is put back afterwards, so a call made during another load does
    // not end that load's protection early. Such an inner call also leaves CreateShownPanels
    // alone.
    const bool loading = layout.FlagDocksLoading;
    layout.FlagDocksLoading = true;
    QString error;
    bool ok = true;
    if (QFileInfo::exists(FileName)) {
        try {
            ok = LoadDockLayoutFile(w, LayoutPanels(), FileName, &error);
        } catch (...) {
            ok = false;
        }
    }
    layout.FlagDocksLoading = loading;
    if (!ok)
        reportFailure(QStringLiteral("The panel layout|loaded"), FileName, error);
    // Panels shown by the layout need their forms; those nobody fills go.
    if (ok && !loading)
        CreateShownPanels();
    // A loaded layout shows what it shows: the hide-panels mode ends.
    if (foundation::Options.Tools.HidePanels) {
        // The lists are emptied without showing their panels, so that a later ToggleHidePanels
        // does not bring back the arrangement from before the load.
        foundation::Options.Tools.HidePanels = false;
        layout.FHiddenPanels.clear();
        layout.FHiddenActivePanels.clear();
    }
    if (QAction *hide = action("ActHidePanels"))
        hide->setChecked(false);
    return ok;
}

// ---------------------------------------------------------------------------
// Shown tabs and the hide-panels mode

void CollectSelectedPanels(QMainWindow *Window, const QList<QDockWidget *> &Panels,
                           QList<QPointer<QDockWidget>> &List)
{
    QSet<QDockWidget *> tabbed, shown;
    for (QTabBar *bar : panelTabBars(Window)) {
        for (int i = 0; i < bar->count(); ++i)
            if (QDockWidget *p = panelOfTab(bar, i, Panels))
                tabbed.insert(p);
        if (QDockWidget *p = panelOfTab(bar, bar->currentIndex(), Panels))
            shown.insert(p);
    }
    for (QDockWidget *p : Panels)
        if (!p->isHidden() && !p->objectName().isEmpty() &&
            (!tabbed.contains(p) || shown.contains(p)))
            List << p;
}

// Flips the mode, then either closes the docked panels and remembers them or shows the remembered
// ones again. Floating panels are left alone in both directions.
void ToggleHidePanels()
{
    TMirovel *w = window();
    if (!w)
        return;
    TLayoutSettings &layout = LayoutSettings();
    bool &mode = foundation::Options.Tools.HidePanels;
    mode = !mode;
    if (QAction *hide = action("ActHidePanels"))
        hide->setChecked(mode);
    // The inspector and the file explorer stop following the documents
    // while their panels are away.
    hiddenForms().clear();
    // Also runs when the mode ends: the forms are hidden and listed afresh, then shown again once
    // their panels are back. Forms in floating panels are skipped, since those panels stay open.
    for (TToolPanel panel : {TToolPanel::Inspector, TToolPanel::FileExplorer})
        if (QWidget *form = ToolPanelForm(panel))
            if (QDockWidget *dock = ToolPanelDock(panel); dock && !dock->isFloating()) {
                form->hide();
                hiddenForms() << form;
            }
    if (mode) {
        // The front tabs and the docked places are taken down before the loop below closes
        // anything, because both functions ignore hidden panels and would find nothing afterwards.
        layout.FHiddenActivePanels.clear();
        CollectSelectedPanels(w, w->DockPanels(), layout.FHiddenActivePanels);
        RememberPanelPlaces(w, LayoutPanels());
        layout.FHiddenPanels.clear();
        for (QDockWidget *p : w->DockPanels())
            if (!p->isHidden() && !p->isFloating()) {
                layout.FHiddenPanels << p;
                p->close();
            }
    } else {
        for (const QPointer<QDockWidget> &p : std::as_const(layout.FHiddenPanels))
            if (p)
                p->show();
        for (const QPointer<QWidget> &form : std::as_const(hiddenForms()))
            if (form)
                form->show();
        hiddenForms().clear();
        // Raising comes after all panels are shown, as each newly shown tab could otherwise cover
        // the chosen one. The front list may also hold floating panels, which were never closed,
        // so only panels in the hidden list are raised.
        for (const QPointer<QDockWidget> &p : std::as_const(layout.FHiddenActivePanels))
            if (p && layout.FHiddenPanels.contains(p))
                p->raise();
        layout.FHiddenPanels.clear();
        layout.FHiddenActivePanels.clear();
    }
    if (w->isVisible())
        CallHook(MirovelSteps().SetEditorFocus);
}

// Stores the names of the panels put away by the hide-panels mode, so that LoadHiddenPanels can
// rebuild both lists. Outside that mode the hidden list is empty and the two sections are just
// removed.
bool SaveHiddenPanels(QString *Error)
{
    const TLayoutSettings &layout = LayoutSettings();
    const QString fileName = layoutsFolder() + QStringLiteral("HiddenPanels.ini");
    try {
        // Other sections of the file stay as they are; an unreadable file is
        // left alone rather than replaced.
        foundation::TMemDataFile file(fileName);
        // Erasing first keeps keys of a longer earlier list from surviving behind the new ones.
        file.EraseSection(QStringLiteral("hidden"));
        file.EraseSection(QStringLiteral("active"));
        if (!layout.FHiddenPanels.isEmpty()) {
            // The number only advances for panels that still exist. With three entries and the
            // middle one gone, the keys are 0 and 1; a gap would end the reading loop early.
            int i = 0;
            for (const QPointer<QDockWidget> &p : layout.FHiddenPanels)
                if (p)
                    file.WriteString(QStringLiteral("hidden"), QString::number(i++),
                                     p->objectName());
            i = 0;
            for (const QPointer<QDockWidget> &p : layout.FHiddenActivePanels)
                if (p)
                    file.WriteString(QStringLiteral("active"), QString::number(i++),
                                     p->objectName());
        }
        foundation::ForceFolders(layoutsFolder());
        file.UpdateFile();
        return true;
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromStdString(e.what());
        return false;
    }
}

// Fills the two lists but shows or hides no panel; ToggleHidePanels uses them when the mode ends.
// Both are cleared first, so without a file they end up empty, and a read error is not reported.
void LoadHiddenPanels()
{
    TLayoutSettings &layout = LayoutSettings();
    layout.FHiddenPanels.clear();
    layout.FHiddenActivePanels.clear();
    TMirovel *w = window();
    const QString fileName = layoutsFolder() + QStringLiteral("HiddenPanels.ini");
    if (!w || !QFileInfo::exists(fileName))
        return;
    try {
        foundation::TMemDataFile file(fileName);
        const QList<QDockWidget *> panels = w->DockPanels();
        auto read = [&](const QString &Section, QList<QPointer<QDockWidget>> &List) {
            for (int i = 0;; ++i) {
                const QString key = QString::number(i);
                // The end is found by the missing key. A name that matches no present panel is
                // passed over and the reading goes on.
                if (!file.ValueExists(Section, key))
                    break;
                const QString name = file.ReadString(Section, key, QString());
                for (QDockWidget *p : panels)
                    if (p->objectName() == name)
                        List << p;
            }
        };
        read(QStringLiteral("hidden"), layout.FHiddenPanels);
        read(QStringLiteral("active"), layout.FHiddenActivePanels);
    } catch (const std::exception &) {
    }
}

// Brings toolbars and the menu check mark in line with the option. LoadNamedLayout calls it after
// loading, so the option holds for the toolbars as the layout left them.
void ApplyToolbarLock()
{
    TMirovel *w = window();
    if (!w)
        return;
    const bool locked = foundation::Options.Settings.LockToolbars;
    for (QToolBar *bar : w->Toolbars()) {
        bar->setMovable(!locked);
        bar->setFloatable(!locked);
    }
    if (QAction *lock = action("ActLockToolbars"))
        lock->setChecked(locked);
}

// ---------------------------------------------------------------------------
// Default and named layouts

void LoadDefaultBarLayout()
{
    TMirovel *w = window();
    if (!w)
        return;
    auto find = [w](const QString &Name) { return FindBarItem(w, Name); };
    QString error;
    const QString lay = layoutsFolder() + QStringLiteral("Default.lay");
    if (QFileInfo::exists(lay) && !LoadBarLayout(w, lay, &error))
        reportFailure(QStringLiteral("The menu and toolbar layout|loaded"), lay, error);
    const struct {
        QMenu *Menu;
        const char *File;
    } popups[] = {{w->PopupMenu, "Editor.pop"}, {w->TaskbarPopup, "Tab.pop"}};
    for (const auto &popup : popups) {
        const QString file = layoutsFolder() + QString::fromLatin1(popup.File);
        // The window's object name is part of the section name in the file, so it has to be the
        // same here and in SaveDefaultBarLayout.
        if (QFileInfo::exists(file) &&
            !LoadPopupLinks(popup.Menu, w->objectName(), file, find, &error))
            reportFailure(QStringLiteral("The menu layout|loaded"), file, error);
    }
}

void SaveDefaultBarLayout()
{
    TMirovel *w = window();
    if (!w || !foundation::ForceFolders(layoutsFolder()))
        return;
    // Each file on its own: one that cannot be written leaves the others,
    // and its own old copy, as they are.
    QString error;
    const QString lay = layoutsFolder() + QStringLiteral("Default.lay");
    if (!SaveBarLayout(w, lay, &error))
        reportFailure(QStringLiteral("The menu and toolbar layout|saved"), lay, error);
    const struct {
        QMenu *Menu;
        const char *File;
    } popups[] = {{w->PopupMenu, "Editor.pop"}, {w->TaskbarPopup, "Tab.pop"}};
    for (const auto &popup : popups) {
        const QString file = layoutsFolder() + QString::fromLatin1(popup.File);
        if (!SavePopupLinks(popup.Menu, w->objectName(), file, &error))
            reportFailure(QStringLiteral("The menu layout|saved"), file, error);
    }
}

// Goes by the ".lay" files alone, so a name with just an ".lmd" file does not show up.
QStringList LayoutNames()
{
    QStringList names;
    foundation::ListFilesWithoutExt(names, layoutsFolder(), QStringLiteral("*.lay"));
    // "Default" is the layout of the last run, not one the user saved.
    names.removeAll(QStringLiteral("Default"));
    names.sort(Qt::CaseInsensitive);
    return names;
}

QString SelectedLayoutName()
{
    return selectedLayout;
}

void RefreshLayoutsMenu()
{
    TMirovel *w = window();
    QMenu *menu = w ? w->findChild<QMenu *>(QStringLiteral("LayoutsMenu")) : nullptr;
    if (!menu)
        return;
    // The menu is rebuilt from the folder each time, so call this after anything that adds or
    // removes layout files or changes the selected name.
    menu->clear();
    auto *group = new QActionGroup(menu);
    for (const QString &name : LayoutNames()) {
        QAction *item = menu->addAction(name);
        item->setCheckable(true);
        item->setChecked(name == selectedLayout);
        group->addAction(item);
        QObject::connect(item, &QAction::triggered, menu, [name] { LoadNamedLayout(name); });
    }
    menu->menuAction()->setEnabled(!menu->isEmpty());
}

// Loads whichever of the two files exist. The name becomes the selected one only if no part
// failed, but the menu and the toolbar lock are refreshed either way.
void LoadNamedLayout(const QString &Name)
{
    TMirovel *w = window();
    if (!w || Name.isEmpty())
        return;
    const QString base = layoutsFolder() + Name;
    QString error;
    // Painting is held back so the steps in between do not flicker across the screen.
    w->setUpdatesEnabled(false);
    bool ok = true;
    if (QFileInfo::exists(base + QStringLiteral(".lay")) &&
        !LoadBarLayout(w, base + QStringLiteral(".lay"), &error)) {
        ok = false;
        reportFailure(QStringLiteral("The menu and toolbar layout|loaded"),
                      base + QStringLiteral(".lay"), error);
    }
    // The load stands before "&& ok" so that the panels are still restored when the toolbars
    // failed.
    if (QFileInfo::exists(base + QStringLiteral(".lmd")))
        ok = LoadDockLayout(base + QStringLiteral(".lmd")) && ok;
    w->setUpdatesEnabled(true);
    ApplyToolbarLock();
    if (ok)
        selectedLayout = Name;
    RefreshLayoutsMenu();
}

void SaveLayoutCommand()
{
    TMirovel *w = window();
    if (!w)
        return;
    const QString folder = layoutsFolder();
    const QString path = TDataMain::SaveFileFromIQ(
        foundation::CaptSaveEnvironment, foundation::LabelEnvironmentName, selectedLayout, folder);
    if (path.isEmpty())
        return;
    // Only the last part of the path is kept and joined to the layouts folder again, so "sub/Work"
    // is saved as "Work" there.
    const QString name = QFileInfo(path).fileName();
    if (!foundation::ForceFolders(folder)) {
        foundation::ShowMessage(QStringLiteral("The layouts folder \"%1\" could not be created.")
                                    .arg(QDir::toNativeSeparators(folder)),
                                foundation::MessageKind::Error);
        return;
    }
    const QString base = folder + name;
    // A layout of that name is only replaced when the user says so.
    if ((QFileInfo::exists(base + QStringLiteral(".lay")) ||
         QFileInfo::exists(base + QStringLiteral(".lmd"))) &&
        foundation::AskQuestion(
            QString(foundation::strLayoutExists).replace(QStringLiteral("%s"), name),
            foundation::PromptButtons::YesNo) != foundation::PromptAnswer::Yes)
        return;
    QString error;
    // Panels and toolbars are saved independently, and each failure gets its own message.
    if (!SaveDockLayoutFile(w, LayoutPanels(), base + QStringLiteral(".lmd"), &error))
        reportFailure(QStringLiteral("The panel layout|saved"), base + QStringLiteral(".lmd"),
                      error);
    if (!SaveBarLayout(w, base + QStringLiteral(".lay"), &error))
        reportFailure(QStringLiteral("The menu and toolbar layout|saved"),
                      base + QStringLiteral(".lay"), error);
    // Layouts are listed by their ".lay" file, so the name is selected only when that file is
    // there.
    if (QFileInfo::exists(base + QStringLiteral(".lay")))
        selectedLayout = name;
    RefreshLayoutsMenu();
}

void ManageLayoutsCommand()
{
    TMirovel *w = window();
    if (!w)
        return;
    TfmLayouts dialog(w, layoutsFolder(), LayoutNames());
    // Runs while the dialog is still open, so a layout can be tried out behind it.
    dialog.OnActivate = [](const QString &Name) { LoadNamedLayout(Name); };
    dialog.exec();
    // The dialog may leave the folder without the selected layout. Clearing the name keeps the
    // next save from offering one that is gone.
    if (!dialog.SelItem.isEmpty() && !LayoutNames().contains(selectedLayout))
        selectedLayout.clear();
    RefreshLayoutsMenu();
}

// ---------------------------------------------------------------------------
// Floating windows

TfmFloating *FloatDocument(QWidget *Window, const QPoint &GlobalPos)
{
    TMirovel *w = window();
    TDocumentArea *from = TDocumentArea::AreaOf(Window);
    if (!w || !from)
        return nullptr;
    TLayoutSettings &layout = LayoutSettings();
    // The only document of a floating window takes its window along.
    if (auto *own = qobject_cast<TfmFloating *>(from->window());
        own && from->DocumentCount() == 1) {
        // Places the window so that the point lies 40 to the right of and 10 below its top left
        // corner: for (500, 300) the window goes to (460, 290).
        own->move(GlobalPos - QPoint(40, 10));
        own->show();
        own->raise();
        return own;
    }
    // An empty, hidden floating window is used again before a new one is made. A new one must be
    // added to the list and watched, or later calls and the main window would not know of it.
    TfmFloating *form = nullptr;
    for (const QPointer<TfmFloating> &f : std::as_const(layout.FFloatingForms))
        if (f && f->isHidden() && f->FloatDockSite->DocumentCount() == 0) {
            form = f;
            break;
        }
    if (!form) {
        form = new TfmFloating(w);
        layout.FFloatingForms << form;
        w->WatchDocumentArea(form->FloatDockSite);
    }
    // Size and tab settings are taken from the old area before MoveDocument, while the document
    // still belongs to its group. A group 200 wide or less is too narrow to copy, so 800 by 600 is
    // used.
    const TDocumentTabGroup *group = from->GroupOf(Window);
    const QSize size = group && group->width() > 200 ? group->size() : QSize(800, 600);
    form->resize(size);
    form->move(GlobalPos - QPoint(40, 10));
    form->FloatDockSite->SetTabsClosable(from->TabsClosable());
    form->FloatDockSite->MoveDocument(Window, form->FloatDockSite->FirstTabGroup());
    form->show();
    form->raise();
    form->activateWindow();
    ChildFormManager().RepairActiveDocuments();
    ChildFormManager().SetActiveChild(Window);
    CallHook(MirovelSteps().SetEditorFocus);
    return form;
}

// Gives floating windows without a parent to the main window, which then owns them. The window
// flags are passed along because setParent without them would turn the form into an embedded
// child.
void SetPopupParents()
{
    TMirovel *w = window();
    if (!w)
        return;
    for (const QPointer<TfmFloating> &f : std::as_const(LayoutSettings().FFloatingForms))
        if (f && !f->parentWidget())
            f->setParent(w, f->windowFlags());
}

} // namespace shell
