#pragma once

// The document area of the main window and of the floating windows: a zone
// tree of splitters whose leaves are tab groups, each tab a document window.
// The top splitter (the space zone) holds one tab group until the area is
// split into rows or columns; groups can be split further by dropping a tab
// on the edge of another group. A tab dragged out of every window floats.

#include <QList>
#include <QPointer>
#include <QString>
#include <QTabBar>
#include <QTabWidget>
#include <QWidget>

#include <functional>

class QMenu;
class QRubberBand;
class QSplitter;
class QToolButton;

namespace shell {

class TDocumentArea;

// The drag payload of a document tab (only ever read inside this process).
inline constexpr char kDocumentTabMime[] = "application/x-corvane-document-tab";

// The tab strip of a tab group. Tabs move within the strip as usual; a tab
// pulled well away from the strip is dragged as a document instead.
class TDocumentTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit TDocumentTabBar(QWidget *Parent);

signals:
    // The tab at Index is being pulled out of the strip.
    void dragOutRequested(int Index);

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;

private:
    QPoint FPressPos;
    int FPressIndex = -1;
};

// One leaf of the zone tree: document windows as tabs.
class TDocumentTabGroup : public QTabWidget {
    Q_OBJECT
public:
    explicit TDocumentTabGroup(TDocumentArea *Area);
    TDocumentArea *Area() const { return FArea; }
    // The button that lists every tab of the group.
    QToolButton *TabListButton() const { return FTabListButton; }
    // Pops the tab list up at the button.
    void ShowTabList();
    TDocumentTabBar *DocumentTabBar() const;

protected:
    void tabInserted(int Index) override;
    void tabRemoved(int Index) override;
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    // Where a drop at Pos goes: an edge of the group (a new zone beside it)
    // or, for no edge, the group itself as a tab.
    Qt::Edges dropEdge(const QPoint &Pos) const;
    QRect dropRect(Qt::Edges Edge) const;

    friend class TDocumentArea;
    TDocumentArea *FArea;
    QToolButton *FTabListButton;
    QRubberBand *FDropMarker = nullptr;
};

// The arrangement of an area, as saved and restored: a split holds zones, a
// tab group holds documents and knows its selected one.
struct TZoneNode {
    enum TKind { Tabs, Split };
    TKind Kind = Tabs;
    Qt::Orientation Orientation = Qt::Horizontal; // splits: Horizontal = columns
    int Size = 0; // width in a column split, height in a row split; 0 unknown
    QList<TZoneNode> Children;
    QList<QWidget *> Documents;
    int ActiveTab = -1;
};

class TDocumentArea : public QWidget {
    Q_OBJECT
public:
    explicit TDocumentArea(QWidget *Parent = nullptr);
    ~TDocumentArea() override;

    // The space zone: the splitter at the top of the zone tree.
    QSplitter *RootZone() const { return FRoot; }
    QList<TDocumentTabGroup *> TabGroups() const;
    // The first tab group, going down the first sub-zones from the root.
    TDocumentTabGroup *FirstTabGroup() const;
    // The first tab group under Zone (a group or a splitter of this area).
    static TDocumentTabGroup *FirstTabGroupOf(QWidget *Zone);
    // Split into rows or columns: more than one zone under the space zone.
    bool IsSplit() const;
    // The zones directly under the space zone.
    QList<QWidget *> Zones() const;
    Qt::Orientation SplitOrientation() const;

    // Docks a document window as the last tab of Group (the first group when
    // null); Show makes it the selected tab.
    void DockDocument(QWidget *Window, const QString &Caption, const QString &Hint, bool Show,
                      TDocumentTabGroup *Group = nullptr);
    // Takes the window out of the area without closing it.
    void RemoveDocument(QWidget *Window);
    // The tab of a window that is closing goes; the window stays where it is
    // until it is freed.
    void CloseDocumentTab(QWidget *Window);
    // Moves a window docked in any area into Group, as the tab at Index (the
    // last for -1), keeping its caption and hint.
    void MoveDocument(QWidget *Window, TDocumentTabGroup *Group, int Index = -1);
    // Moves a window into a new tab group at the end of the space zone: a
    // new column for Qt::Horizontal, a new row for Qt::Vertical.
    TDocumentTabGroup *DockAsNewZone(QWidget *Window, Qt::Orientation Direction);
    // Moves a window into a new tab group on one edge of Group.
    TDocumentTabGroup *DockBeside(QWidget *Window, TDocumentTabGroup *Group, Qt::Edge Edge);
    // Every document as tabs of one group, in tab order.
    void Unsplit();
    // Gives every zone of the space zone the same width (columns) or height (rows).
    void Equalize();

    bool Contains(QWidget *Window) const;
    TDocumentTabGroup *GroupOf(QWidget *Window) const;
    void SetDocumentCaption(QWidget *Window, const QString &Caption, const QString &Hint);
    QString DocumentCaption(QWidget *Window) const;
    QString DocumentHint(QWidget *Window) const;
    void ShowDocument(QWidget *Window);
    // The selected document of the group that holds the focus, else of the
    // first group.
    QWidget *CurrentDocument() const;
    // The first document, in tab order, that is the selected tab of its group.
    QWidget *SelectedDocument() const;
    // Every document in tab order: groups in zone order, tabs in order.
    QList<QWidget *> DocumentsInTabOrder() const;
    int DocumentCount() const;

    // The arrangement as it stands, and a new arrangement of the documents
    // the tree names. Documents of the area the tree leaves out join the
    // first group; windows the area does not hold are skipped.
    TZoneNode Snapshot() const;
    void Rebuild(const TZoneNode &Tree);

    // Close buttons on the tabs (the option "ShowTabClose").
    void SetTabsClosable(bool Closable);
    bool TabsClosable() const { return FTabsClosable; }

    // A strip under the documents, for the docked search forms.
    void SetBottomZone(QWidget *Zone);

    // The area that holds Window, of every area of the program.
    static TDocumentArea *AreaOf(QWidget *Window);

    // Builds the menu of a group's tab list; the default lists the tab
    // captions as they stand.
    std::function<void(TDocumentTabGroup *Group, QMenu *Menu)> TabListMenuBuilder;

    // Removes empty tab groups (one group always stays) and splitters left
    // with a single zone. Runs by itself after tabs go; callers that change
    // the tree call it at the end.
    void Prune();

signals:
    // The selected document of a group changed (null when it became empty).
    void documentActivated(QWidget *Window);
    // The close button of a document's tab was clicked.
    void closeRequested(QWidget *Window);
    // Tabs were added, removed or moved, or the zones changed.
    void layoutChanged();
    // The tab of Window was clicked with the right mouse button.
    void tabContextMenu(QWidget *Window, const QPoint &GlobalPos);
    // Window's tab was dropped outside every document area.
    void floatRequested(QWidget *Window, const QPoint &GlobalPos);

private:
    friend class TDocumentTabGroup;
    struct TTabInfo {
        QString Caption, Hint;
    };
    TDocumentTabGroup *newGroup();
    void watch(TDocumentTabGroup *Group);
    // Takes a window out of its group, returning what its tab showed.
    static TTabInfo takeDocument(QWidget *Window);
    void putDocument(TDocumentTabGroup *Group, QWidget *Window, const TTabInfo &Info, int Index);
    // Takes the window from wherever it is docked into a group just made.
    void moveIntoNewGroup(QWidget *Window, TDocumentTabGroup *Group);
    void schedulePrune();
    void dragDocumentOut(TDocumentTabGroup *Group, int Index);
    void dropDocument(QWidget *Window, TDocumentTabGroup *Group, Qt::Edges Edge);
    QWidget *buildZone(const TZoneNode &Node, QList<QWidget *> &Unplaced,
                       const QHash<QWidget *, TTabInfo> &Infos);
    TZoneNode snapshotOf(QWidget *Zone) const;
    void beginUpdate();
    void endUpdate();
    static void discard(QWidget *Zone);

    QSplitter *FRoot;
    QWidget *FBottomZone = nullptr;
    bool FTabsClosable = true;
    bool FPruneQueued = false;
    int FUpdating = 0;
    bool FChangedWhileUpdating = false;
    QPointer<QWidget> FActiveBeforeUpdate;
};

} // namespace shell
