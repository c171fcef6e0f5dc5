/*
 * Saves which items toolbars and popup menus show, and where the toolbars sit, and restores both.
 * Saving goes from the widget through ItemLinksOf to a list of links and through WriteItemLinks to
 * the file; loading goes back through ReadItemLinks and ApplyItemLinks. ApplyItemLinks also stores
 * the applied list in a map shared by all containers, and ItemLinksOf returns that list while the
 * widget still shows the same names, so hidden links and user changes survive a save. The load
 * functions read everything before they touch a widget, so a failed read leaves the window
 * unchanged.
 */
#include "shell/layout/barlayout.h"

#include "foundation/KvDpiImageList.h"
#include "foundation/datafiles.h"
#include "shell/actions/dmActions.h"

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>
#include <QWidgetAction>
#include <QToolButton>

#include <algorithm>
#include <map>

namespace shell {

namespace {

const QString kLayoutSection = QStringLiteral("Layout");
const QString kBarsSection = QStringLiteral("Bars");
const char kItemNameProperty[] = "corvaneItemName";
// LoadBarLayout leaves the row and order of each bar it places in these two properties.
// SaveBarLayout falls back on them for bars that are hidden or floating and so have no place in
// the window to read.
const char kRowProperty[] = "corvaneBarRow";
const char kOrderProperty[] = "corvaneBarOrder";
// Written by SaveBarLayout. LoadBarLayout only asks for a version of at least 1, so a file with a
// higher number is read as well.
constexpr int kLayoutVersion = 1;

// The links of each toolbar and menu as last applied, hidden ones included,
// so that saving writes back what loading read.
QHash<const QWidget *, QList<TBarItemLink>> &linkModels()
{
    // The widgets serve only as keys and are never used through this map. rememberLinks removes a
    // key when its widget is destroyed; otherwise a new widget at the same address would inherit
    // the old links.
    static QHash<const QWidget *, QList<TBarItemLink>> models;
    return models;
}

void rememberLinks(QWidget *Container, const QList<TBarItemLink> &Links)
{
    // Connected only on the first call for a container. Applying a layout again just replaces the
    // list, without piling up connections.
    if (!linkModels().contains(Container))
        QObject::connect(Container, &QObject::destroyed,
                         [Container] { linkModels().remove(Container); });
    linkModels().insert(Container, Links);
}

QString itemNameOf(const QAction *Action)
{
    const QVariant proxied = Action->property(kItemNameProperty);
    if (proxied.isValid())
        return proxied.toString();
    // A submenu sits in its container as the menu's own action, and it is the menu that carries
    // the name.
    if (Action->menu())
        return Action->menu()->objectName();
    return Action->objectName();
}

QString hexOf(const QByteArray &Bytes)
{
    return QString::fromLatin1(Bytes.toHex().toUpper());
}

// "UserDefine" and "ViewLevels" are single bytes stored as binary values:
// two hex digits, or one decimal digit in files written by hand.
int readByte(const foundation::TCustomDataFile &File, const QString &Section, const QString &Key,
             int Default)
{
    const QString text = File.ReadString(Section, Key, QString()).trimmed();
    if (text.isEmpty())
        return Default;
    // One character is read as decimal and anything longer as hex: "7" gives 7, "10" gives 16 and
    // "1F" gives 31. "100" is 256 and out of range, and a single "A" is no decimal digit, so both
    // give Default.
    bool ok = false;
    const int value = text.size() == 1 ? text.toInt(&ok) : text.toInt(&ok, 16);
    return ok && value >= 0 && value <= 255 ? value : Default;
}

QString byteText(int Value)
{
    // Two upper-case hex digits, so 5 becomes "05" and 31 becomes "1F". Only the low byte is kept:
    // -1 would come out as "FF", which is why WriteItemLinks leaves out a negative ViewLevels.
    return QStringLiteral("%1").arg(Value & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
}

QString areaName(Qt::ToolBarArea Area)
{
    switch (Area) {
    case Qt::BottomToolBarArea:
        return QStringLiteral("Bottom");
    case Qt::LeftToolBarArea:
        return QStringLiteral("Left");
    case Qt::RightToolBarArea:
        return QStringLiteral("Right");
    // An area other than the three above is written as "Top", and toolBarAreaOf reads an unknown
    // or missing name as the top area too.
    default:
        return QStringLiteral("Top");
    }
}

Qt::ToolBarArea toolBarAreaOf(const QString &Name)
{
    if (Name.compare(QLatin1String("Bottom"), Qt::CaseInsensitive) == 0)
        return Qt::BottomToolBarArea;
    if (Name.compare(QLatin1String("Left"), Qt::CaseInsensitive) == 0)
        return Qt::LeftToolBarArea;
    if (Name.compare(QLatin1String("Right"), Qt::CaseInsensitive) == 0)
        return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

QList<QToolBar *> toolbarsOf(QMainWindow *Window)
{
    return Window->findChildren<QToolBar *>(Qt::FindDirectChildrenOnly);
}

// A link the user renamed or gave a picture shows through an action of its
// own that follows the command's state and runs the command.
QAction *proxyFor(QWidget *Container, QAction *Item, const TBarItemLink &Link)
{
    auto *proxy = new QAction(Container);
    proxy->setProperty(kItemNameProperty, Link.ItemName);
    proxy->setMenu(Item->menu());
    QIcon glyph;
    if (Link.UserDefine & udGlyph) {
        QPixmap picture;
        // A picture that cannot be decoded leaves glyph null, and the item's own icon is shown
        // instead.
        if (picture.loadFromData(Link.UserGlyph))
            glyph = QIcon(picture);
    }
    // Link and glyph are captured by value because the list the link came from may be gone when
    // the item changes later.
    auto sync = [proxy, Item, Link, glyph] {
        proxy->setText((Link.UserDefine & udCaption) ? Link.UserCaption : Item->text());
        proxy->setIcon(glyph.isNull() ? Item->icon() : glyph);
        proxy->setEnabled(Item->isEnabled());
        proxy->setCheckable(Item->isCheckable());
        proxy->setChecked(Item->isChecked());
        proxy->setVisible(Item->isVisible());
        proxy->setToolTip(Item->toolTip());
        proxy->setStatusTip(Item->statusTip());
        proxy->setShortcut(QKeySequence());
    };
    sync();
    QObject::connect(Item, &QAction::changed, proxy, sync);
    QObject::connect(proxy, &QAction::triggered, Item, [Item, sync] {
        Item->trigger();
        sync();
    });
    return proxy;
}

void clearContainer(QWidget *Container)
{
    if (auto *menu = qobject_cast<QMenu *>(Container)) {
        menu->clear();
        return;
    }
    // A copy of the list, since the loop takes actions out of the container while it runs.
    const QList<QAction *> actions = Container->actions();
    for (QAction *a : actions) {
        Container->removeAction(a);
        // Separators and renamed links belong to the bar; commands do not.
        if (a->parent() == Container)
            delete a;
    }
}

struct TBarRecord {
    QString Name;
    bool Visible = true;
    Qt::ToolBarArea Area = Qt::TopToolBarArea;
    int Row = 0;
    int Order = 0;
    QList<TBarItemLink> Links;
};

} // namespace

double LayoutScaleFactor()
{
    const int ppi = foundation::TKvDpiImageList::ScreenPixelsPerInch();
    // Turns a density into a factor relative to 96 per inch: 144 gives 1.5. A density of zero or
    // less gives 1.0, so callers always get a positive factor.
    return ppi > 0 ? ppi / 96.0 : 1.0;
}

void WriteItemLinks(foundation::TCustomDataFile &File, const QString &Section,
                    const QList<TBarItemLink> &Links, bool OnToolbar, double ScaleFactor)
{
    // The count goes into the section itself and each link into a numbered section below it: the
    // first link of "barMain" is in "barMain.0". ReadItemLinks follows the count, so it has to
    // match the sections written.
    File.WriteInteger(Section, QStringLiteral("Links"), int(Links.size()));
    for (int i = 0; i < Links.size(); ++i) {
        const TBarItemLink &l = Links.at(i);
        const QString s = Section + QLatin1Char('.') + QString::number(i);
        File.WriteString(s, QStringLiteral("ItemName"), l.ItemName);
        File.WriteBool(s, QStringLiteral("BeginGroup"), l.BeginGroup);
        File.WriteString(s, QStringLiteral("UserDefine"), byteText(l.UserDefine));
        if (l.UserDefine & udCaption)
            File.WriteString(s, QStringLiteral("UserCaption"), l.UserCaption);
        if (l.UserDefine & udPaintStyle)
            File.WriteInteger(s, QStringLiteral("UserPaintStyle"), l.UserPaintStyle);
        // Widths are stored free of the screen's scale: 150 at a factor of 1.5 is written as 100,
        // and reading it at 2.0 gives 200. Rounding can shift a width slightly between screens.
        if (l.UserDefine & udWidth)
            File.WriteInteger(s, QStringLiteral("UserWidth"),
                              qRound(l.UserWidth / (ScaleFactor > 0 ? ScaleFactor : 1.0)));
        if (l.UserDefine & udGlyph)
            File.WriteString(s, QStringLiteral("UserGlyph"), hexOf(l.UserGlyph));
        // Popup menus are written without these values, and ReadItemLinks must be called with the
        // same OnToolbar; otherwise it reads keys that were never written and falls back on the
        // defaults.
        if (OnToolbar) {
            File.WriteInteger(s, QStringLiteral("ButtonGroup"), l.ButtonGroup);
            File.WriteInteger(s, QStringLiteral("Position"), l.Position);
            File.WriteInteger(s, QStringLiteral("ViewLayout"), l.ViewLayout);
            if (l.ViewLevels >= 0)
                File.WriteString(s, QStringLiteral("ViewLevels"), byteText(l.ViewLevels));
            File.WriteBool(s, QStringLiteral("Visible"), l.Visible);
        }
    }
}

QList<TBarItemLink> ReadItemLinks(const foundation::TCustomDataFile &File, const QString &Section,
                                  bool OnToolbar, double ScaleFactor)
{
    QList<TBarItemLink> links;
    // Without the key the count is 0 and the result is an empty list. A numbered section missing
    // within the count still yields a link with an empty name, so the later links keep their
    // places.
    const int count = File.ReadInteger(Section, QStringLiteral("Links"), 0);
    for (int i = 0; i < count; ++i) {
        const QString s = Section + QLatin1Char('.') + QString::number(i);
        TBarItemLink l;
        l.ItemName = File.ReadString(s, QStringLiteral("ItemName"), QString());
        l.BeginGroup = File.ReadBool(s, QStringLiteral("BeginGroup"), false);
        // Decides which of the user values below are read at all; a value whose bit is not set is
        // ignored even when its key is present.
        l.UserDefine = readByte(File, s, QStringLiteral("UserDefine"), 0);
        if (l.UserDefine & udCaption)
            l.UserCaption = File.ReadString(s, QStringLiteral("UserCaption"), QString());
        if (l.UserDefine & udPaintStyle)
            l.UserPaintStyle = File.ReadInteger(s, QStringLiteral("UserPaintStyle"), 0);
        if (l.UserDefine & udWidth)
            l.UserWidth =
                qRound(File.ReadInteger(s, QStringLiteral("UserWidth"), 100) * ScaleFactor);
        if (l.UserDefine & udGlyph) {
            // A picture is kept only when the text is whole hex bytes.
            const QString hex = File.ReadString(s, QStringLiteral("UserGlyph"), QString());
            static const QRegularExpression hexDigits(QStringLiteral("^[0-9A-Fa-f]+$"));
            // Checked first because QByteArray::fromHex skips characters that are not hex and
            // would return damaged bytes without complaint. The text needs at least four digits
            // and an even number of them. If it fails, the flag is cleared too, so that
            // ApplyItemLinks does not treat the link as one with a picture.
            if (hex.size() > 2 && hex.size() % 2 == 0 && hexDigits.match(hex).hasMatch())
                l.UserGlyph = QByteArray::fromHex(hex.toLatin1());
            else
                l.UserDefine &= ~udGlyph;
        }
        if (OnToolbar) {
            l.ButtonGroup = File.ReadInteger(s, QStringLiteral("ButtonGroup"), 0);
            l.Position = File.ReadInteger(s, QStringLiteral("Position"), 0);
            l.ViewLayout = File.ReadInteger(s, QStringLiteral("ViewLayout"), 0);
            // -1 marks a missing or unusable value, which a byte can never be, so saving leaves
            // the key out again.
            l.ViewLevels = readByte(File, s, QStringLiteral("ViewLevels"), -1);
            l.Visible = File.ReadBool(s, QStringLiteral("Visible"), true);
        }
        links << l;
    }
    return links;
}

QList<TBarItemLink> ItemLinksOf(QWidget *Container)
{
    QList<TBarItemLink> current;
    bool group = false;
    for (QAction *a : Container->actions()) {
        if (a->isSeparator()) {
            // A separator is not a link but marks the next one as the start of a group. Separators
            // ahead of the first item are ignored, and several in a row count as one.
            group = !current.isEmpty();
            continue;
        }
        TBarItemLink link;
        link.ItemName = itemNameOf(a);
        link.BeginGroup = group;
        group = false;
        current << link;
    }
    // What was loaded stands while the bar still shows just that.
    const auto model = linkModels().constFind(Container);
    if (model == linkModels().constEnd())
        return current;
    // Compares names and their order only. If the applied list was A, hidden B, C and the bar
    // shows A and C, both sides are "A, C" and the stored list is returned with B and all user
    // settings. If C has been taken off the bar, the result is just A, with its name and group
    // mark.
    QStringList shown, expected;
    for (const TBarItemLink &l : current)
        shown << l.ItemName;
    for (const TBarItemLink &l : *model)
        if (l.Visible && !l.ItemName.isEmpty())
            expected << l.ItemName;
    return shown == expected ? *model : current;
}

void ApplyItemLinks(QWidget *Container, const QList<TBarItemLink> &Links,
                    const std::function<QObject *(const QString &Name)> &FindItem)
{
    clearContainer(Container);
    auto *bar = qobject_cast<QToolBar *>(Container);
    QList<TBarItemLink> kept;
    bool group = false;
    for (const TBarItemLink &link : Links) {
        if (link.ItemName.isEmpty()) {
            // Nothing to show, but nothing to drop either.
            kept << link;
            continue;
        }
        // Without FindItem no item is found, so every named link is dropped and the container ends
        // up empty.
        QObject *item = FindItem ? FindItem(link.ItemName) : nullptr;
        QAction *action = qobject_cast<QAction *>(item);
        if (auto *menu = qobject_cast<QMenu *>(item))
            action = menu->menuAction();
        // An unknown name must not get into the kept list: ItemLinksOf would expect it on the bar,
        // never find it there, and so never return the stored list.
        if (!action)
            continue;
        kept << link;
        // Carried over hidden links: if B starts a group but is hidden, the separator goes in
        // front of C. Without this the group would vanish together with its first item.
        group = group || link.BeginGroup;
        if (bar && !link.Visible)
            continue;
        // No separator is put in front of the first item shown, whatever its link says.
        if (group && !Container->actions().isEmpty()) {
            if (bar)
                bar->addSeparator();
            else if (auto *menu = qobject_cast<QMenu *>(Container))
                menu->addSeparator();
        }
        group = false;
        if (link.UserDefine & (udCaption | udGlyph))
            action = proxyFor(Container, action, link);
        Container->addAction(action);
        // Comes after addAction, because the bar creates the button only then. For a box the bar
        // returns the box's own widget, the cast fails and the style is skipped.
        if (bar && (link.UserDefine & udPaintStyle))
            if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action))) {
                switch (link.UserPaintStyle) {
                case psCaption:
                    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
                    break;
                case psCaptionInMenu:
                    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
                    break;
                case psCaptionGlyph:
                    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
                    break;
                default:
                    break;
                }
            }
    }
    rememberLinks(Container, kept);
}

QObject *FindBarItem(QMainWindow *Window, const QString &Name)
{
    // The program's actions come first, then its other bar items, and only then what the window
    // itself holds, so a command wins over a menu of the same name.
    if (TDataActions *actions = TDataActions::Instance()) {
        if (QAction *a = actions->Action(Name))
            return a;
        if (QObject *item = actions->BarItem(Name))
            return item;
    }
    if (!Window)
        return nullptr;
    if (QMenu *menu = Window->findChild<QMenu *>(Name))
        return menu;
    // The boxes of the main window's toolbars.
    if (QWidgetAction *box = Window->findChild<QWidgetAction *>(Name, Qt::FindDirectChildrenOnly))
        return box;
    return nullptr;
}

bool SaveBarLayout(QMainWindow *Window, const QString &FileName, QString *Error)
{
    // Exceptions end here: the caller sees false and, when it passed Error, the text.
    try {
        foundation::TMemDataFile file(QString{});
        file.Rename(FileName, false);
        const double scale = LayoutScaleFactor();
        file.WriteInteger(kLayoutSection, QStringLiteral("Version"), kLayoutVersion);
        // isHidden tells whether the widget itself was hidden. isVisible would also be false while
        // the window is not shown, and everything would then be saved as hidden.
        file.WriteBool(QStringLiteral("barMainMenu"), QStringLiteral("Visible"),
                       !Window->menuBar()->isHidden());

        // Rows and places of the toolbars shown, read from where they sit.
        const QList<QToolBar *> bars = toolbarsOf(Window);
        std::map<std::pair<int, int>, int> rowOf; // (area, row key) -> row
        for (QToolBar *bar : bars) {
            if (bar->isHidden())
                continue;
            const Qt::ToolBarArea area = Window->toolBarArea(bar);
            const bool across = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
            // Bars in one row share the same y, or the same x in the side areas, so this
            // coordinate identifies the row. The values are filled in below, once all keys are
            // known.
            rowOf[{int(area), across ? bar->y() : bar->x()}] = 0;
        }
        std::map<int, int> rows;
        // The map is sorted by area and then by coordinate, so counting per area numbers the rows
        // from the edge where coordinates start. Three top bars at y 0, 0 and 30 get rows 0, 0 and
        // 1, and the count for that area ends at 2.
        for (auto &[key, row] : rowOf)
            row = rows[key.first]++;
        int index = 0;
        for (QToolBar *bar : bars) {
            const QString name = bar->objectName();
            if (name.isEmpty())
                continue;
            const Qt::ToolBarArea area = Window->toolBarArea(bar);
            const bool across = area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea;
            // Fallback for bars that are not shown: the row from the last load or, for a bar never
            // loaded, the row after the last one in use in its area.
            int row = bar->property(kRowProperty).isValid() ? bar->property(kRowProperty).toInt()
                                                            : rows[int(area)];
            int order = bar->property(kOrderProperty).isValid()
                            ? bar->property(kOrderProperty).toInt()
                            : 1000 + index;
            if (!bar->isHidden() && !bar->isFloating()) {
                row = rowOf[{int(area), across ? bar->y() : bar->x()}];
                // A pixel position, not a running number. It serves only to sort the bars of a
                // row; LoadBarLayout numbers them anew from 0.
                order = across ? bar->x() : bar->y();
            }
            // index counts only bars with a name, so the keys run 0, 1, 2 without a gap.
            // LoadBarLayout stops at the first missing number and would lose every bar behind a
            // gap.
            file.WriteString(kBarsSection, QString::number(index++), name);
            file.WriteString(name, QStringLiteral("Caption"), bar->windowTitle());
            file.WriteBool(name, QStringLiteral("Visible"), !bar->isHidden());
            file.WriteString(name, QStringLiteral("DockArea"), areaName(area));
            file.WriteInteger(name, QStringLiteral("Row"), row);
            file.WriteInteger(name, QStringLiteral("Order"), order);
            WriteItemLinks(file, name, ItemLinksOf(bar), true, scale);
        }
        file.UpdateFile();
        return true;
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromStdString(e.what());
        return false;
    }
}

bool LoadBarLayout(QMainWindow *Window, const QString &FileName, QString *Error)
{
    QList<TBarRecord> records;
    bool menuVisible = true;
    try {
        foundation::TMemDataFile file(FileName);
        // A file without the version key gives 0 and is turned down before anything in the window
        // has changed.
        if (file.ReadInteger(kLayoutSection, QStringLiteral("Version"), 0) < 1) {
            if (Error)
                *Error = QStringLiteral("not a menu and toolbar layout");
            return false;
        }
        const double scale = LayoutScaleFactor();
        menuVisible = file.ReadBool(QStringLiteral("barMainMenu"), QStringLiteral("Visible"), true);
        for (int i = 0;; ++i) {
            const QString name = file.ReadString(kBarsSection, QString::number(i), QString());
            if (name.isEmpty())
                break;
            TBarRecord r;
            r.Name = name;
            r.Visible = file.ReadBool(name, QStringLiteral("Visible"), true);
            r.Area = toolBarAreaOf(file.ReadString(name, QStringLiteral("DockArea"), QString()));
            r.Row = file.ReadInteger(name, QStringLiteral("Row"), 0);
            // Without an order the place in the file is used, so the bars of a row keep the
            // sequence in which they are listed.
            r.Order = file.ReadInteger(name, QStringLiteral("Order"), i);
            r.Links = ReadItemLinks(file, name, true, scale);
            records << r;
        }
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromStdString(e.what());
        return false;
    }

    // Everything read: now the window changes.
    const bool loading = LayoutLoading;
    LayoutLoading = true;
    Window->menuBar()->setVisible(menuVisible);
    // Holds only records whose bar exists as a direct child of the window; records of unknown bars
    // are ignored. Bars the file does not name keep their place and their items.
    QList<std::pair<TBarRecord, QToolBar *>> placed;
    for (const TBarRecord &r : records)
        if (auto *bar = Window->findChild<QToolBar *>(r.Name, Qt::FindDirectChildrenOnly))
            placed.append({r, bar});
    // addToolBar appends to the last row of an area, so the bars have to be added in their final
    // order. The stable sort keeps the file's order for equal positions.
    std::stable_sort(placed.begin(), placed.end(), [](const auto &a, const auto &b) {
        return std::tie(a.first.Area, a.first.Row, a.first.Order) <
               std::tie(b.first.Area, b.first.Row, b.first.Order);
    });
    // All of them are taken out before the first is added back; otherwise bars still in their old
    // places would mix with the new rows. removeToolBar does not delete a bar, but it does hide
    // it.
    for (const auto &[r, bar] : placed)
        Window->removeToolBar(bar);
    int lastArea = -1, lastRow = -1, order = 0;
    for (const auto &[r, bar] : placed) {
        // A break is needed only between two rows of one area. Bars of one area with rows 0, 0 and
        // 2 get a single break, before the third, and the orders 0, 1 and 0; the gap in the row
        // numbers adds no empty row.
        if (int(r.Area) == lastArea && r.Row != lastRow)
            Window->addToolBarBreak(r.Area);
        if (int(r.Area) != lastArea || r.Row != lastRow)
            order = 0;
        lastArea = int(r.Area);
        lastRow = r.Row;
        Window->addToolBar(r.Area, bar);
        bar->setProperty(kRowProperty, r.Row);
        bar->setProperty(kOrderProperty, order++);
        ApplyItemLinks(bar, r.Links,
                       [Window](const QString &Name) { return FindBarItem(Window, Name); });
        // Needed for visible bars as well, since removeToolBar hid them all.
        bar->setVisible(r.Visible);
    }
    LayoutLoading = loading;
    return true;
}

bool SavePopupLinks(QMenu *Menu, const QString &FormName, const QString &FileName, QString *Error)
{
    try {
        foundation::TMemDataFile file(QString{});
        file.Rename(FileName, false);
        // The section name joins form and menu, so menus of the same name on different forms do
        // not clash. LoadPopupLinks has to build the name in the same way.
        WriteItemLinks(file, FormName + QLatin1Char('.') + Menu->objectName(), ItemLinksOf(Menu),
                       false, LayoutScaleFactor());
        file.UpdateFile();
        return true;
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromStdString(e.what());
        return false;
    }
}

bool LoadPopupLinks(QMenu *Menu, const QString &FormName, const QString &FileName,
                    const std::function<QObject *(const QString &Name)> &FindItem, QString *Error)
{
    QList<TBarItemLink> links;
    try {
        foundation::TMemDataFile file(FileName);
        const QString section = FormName + QLatin1Char('.') + Menu->objectName();
        // Tells a menu saved without items from one never saved. The first has a count of 0 and is
        // emptied; the second keeps its built-in items, and the function returns false.
        if (!file.ValueExists(section, QStringLiteral("Links"))) {
            if (Error)
                *Error = QStringLiteral("no item links of %1").arg(Menu->objectName());
            return false;
        }
        links = ReadItemLinks(file, section, false, LayoutScaleFactor());
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromStdString(e.what());
        return false;
    }
    // Reached only after the whole list was read, so a failed read never leaves the menu half
    // filled.
    ApplyItemLinks(Menu, links, FindItem);
    return true;
}

} // namespace shell
