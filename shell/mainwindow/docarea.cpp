/*
 * Arranges documents in a tree whose inner nodes are splitters and whose leaves are tab groups,
 * under a root splitter that stays for the life of the area. Changes to the tree run between
 * beginUpdate() and endUpdate(), which hold back tidying and activation signals until the
 * outermost update ends; Prune() then drops empty groups and collapses needless splitters.
 * Documents move by takeDocument() followed by putDocument(), which carry the caption and hint
 * along. A dragged tab travels as the address of its window, which the receiving group looks up in
 * the list of all areas before it moves anything.
 */
#include "shell/mainwindow/docarea.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRubberBand>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

// Every document area of the program, so that a tab dropped anywhere finds
// the area it came from.
QList<TDocumentArea *> &allAreas()
{
    static QList<TDocumentArea *> areas;
    return areas;
}

// Walks the tree depth first, children in splitter order. This order defines the tab order used
// throughout the area, and with it what counts as the first group.
void collectGroups(QWidget *Zone, QList<TDocumentTabGroup *> &Out)
{
    if (auto *group = qobject_cast<TDocumentTabGroup *>(Zone)) {
        Out << group;
        return;
    }
    if (auto *split = qobject_cast<QSplitter *>(Zone))
        for (int i = 0; i < split->count(); ++i)
            collectGroups(split->widget(i), Out);
}

QSplitter *newSplitter(Qt::Orientation Orientation)
{
    auto *split = new QSplitter(Orientation);
    split->setObjectName(QStringLiteral("DocumentZone"));
    // A zone squeezed to nothing would hide its documents without a trace.
    split->setChildrenCollapsible(false);
    return split;
}

const char kZoneSize[] = "corvaneZoneSize";

} // namespace

// ---------------------------------------------------------------------------
// The tab strip

TDocumentTabBar::TDocumentTabBar(QWidget *Parent) : QTabBar(Parent)
{
    setObjectName(QStringLiteral("DocumentTabBar"));
    setContextMenuPolicy(Qt::CustomContextMenu);
}

void TDocumentTabBar::mousePressEvent(QMouseEvent *Event)
{
    // A press beside the tabs gives index -1, so a later move from there cannot pull a document
    // out.
    if (Event->button() == Qt::LeftButton) {
        FPressPos = Event->position().toPoint();
        FPressIndex = tabAt(FPressPos);
    }
    QTabBar::mousePressEvent(Event);
}

void TDocumentTabBar::mouseMoveEvent(QMouseEvent *Event)
{
    if (FPressIndex >= 0 && (Event->buttons() & Qt::LeftButton)) {
        // Moving along the strip reorders; pulling a tab a strip's height
        // away from it, or past its ends, takes the document along.
        const int margin = qMax(height(), 24);
        // With a strip 300 wide and 30 high the margin is 30, so the pointer may roam from -30 to
        // 329 across and from -30 to 59 down; at 60 down the tab is pulled out. Strips lower than
        // 24 pixels use 24.
        if (!rect()
                 .adjusted(-margin, -margin, margin, margin)
                 .contains(Event->position().toPoint())) {
            // Cleared before the signal, because the drag it starts runs its own event loop, and
            // further moves must not start a second one.
            FPressIndex = -1;
            // The strip's own tab move ends where the tab is now.
            QMouseEvent release(QEvent::MouseButtonRelease, FPressPos, mapToGlobal(FPressPos),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            // Calls the base class directly with a made-up release, since the real one may go to
            // the drag and the strip would be left in the middle of its move.
            QTabBar::mouseReleaseEvent(&release);
            // The index from the press may be stale once the strip has reordered its tabs, so the
            // current tab, which the press selected, is the one reported.
            emit dragOutRequested(currentIndex());
            return;
        }
    }
    QTabBar::mouseMoveEvent(Event);
}

void TDocumentTabBar::mouseReleaseEvent(QMouseEvent *Event)
{
    FPressIndex = -1;
    // The middle button closes a tab, as in a browser.
    if (Event->button() == Qt::MiddleButton) {
        const int index = tabAt(Event->position().toPoint());
        // tabAt() gives -1 beside the tabs, and such a click closes nothing.
        if (index >= 0)
            emit tabCloseRequested(index);
        return;
    }
    QTabBar::mouseReleaseEvent(Event);
}

// ---------------------------------------------------------------------------
// A tab group

TDocumentTabGroup::TDocumentTabGroup(TDocumentArea *Area)
    : QTabWidget(Area), FArea(Area), FTabListButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("DocumentTabGroup"));
    // The strip is replaced first, because the settings below are applied to the strip in place at
    // that moment, and Qt wants a custom strip set before any tab is added. DocumentTabBar()
    // relies on it for its cast.
    setTabBar(new TDocumentTabBar(this));
    setDocumentMode(true);
    setMovable(true);
    setTabsClosable(true);
    setUsesScrollButtons(true);
    setAcceptDrops(true);
    tabBar()->setElideMode(Qt::ElideNone);
    // Closing a tab shows its right neighbour, or its left one at the end.
    tabBar()->setSelectionBehaviorOnRemove(QTabBar::SelectRightTab);
    FTabListButton->setObjectName(QStringLiteral("TabListButton"));
    FTabListButton->setAutoRaise(true);
    FTabListButton->setArrowType(Qt::DownArrow);
    FTabListButton->setToolTip(tr("Documents"));
    setCornerWidget(FTabListButton, Qt::TopRightCorner);
    connect(FTabListButton, &QToolButton::clicked, this, &TDocumentTabGroup::ShowTabList);
}

TDocumentTabBar *TDocumentTabGroup::DocumentTabBar() const
{
    return static_cast<TDocumentTabBar *>(tabBar());
}

void TDocumentTabGroup::ShowTabList()
{
    // One list menu at a time; the previous one goes when the next is built.
    static QPointer<QMenu> previous;
    // The menu belongs to the button of its group and may already have gone with it; the guarded
    // pointer is null then, and deleting null does nothing.
    delete previous;
    auto *menu = new QMenu(FTabListButton);
    menu->setObjectName(QStringLiteral("TabListMenu"));
    previous = menu;
    // A builder set on the area fills the menu by itself; the plain list of captions below is used
    // when there is none.
    if (FArea && FArea->TabListMenuBuilder) {
        FArea->TabListMenuBuilder(this, menu);
    } else {
        for (int i = 0; i < count(); ++i) {
            QAction *item = menu->addAction(tabText(i));
            item->setCheckable(true);
            item->setChecked(i == currentIndex());
            // The captured index is good for the life of this menu only, which is why the list is
            // built anew at each click.
            connect(item, &QAction::triggered, this, [this, i] { setCurrentIndex(i); });
        }
    }
    // popup() returns at once, so the menu has to outlive this call; the button owns it until the
    // next list replaces it.
    if (!menu->isEmpty() && isVisible())
        menu->popup(FTabListButton->mapToGlobal(QPoint(0, FTabListButton->height())));
}

void TDocumentTabGroup::tabInserted(int Index)
{
    QTabWidget::tabInserted(Index);
}

void TDocumentTabGroup::tabRemoved(int Index)
{
    QTabWidget::tabRemoved(Index);
    // A window deleted by its owner leaves its tab by itself; an emptied
    // group must then go as well, once the deletion is over.
    if (FArea && count() == 0)
        FArea->schedulePrune();
}

namespace {

// Turns the payload of a drag back into a window, or null. Qt reports no source object for a drag
// from another program, so such drags end at the first test.
QWidget *draggedDocument(const QMimeData *Mime, QObject *Source)
{
    // Tabs come only from this process: the payload is a window's address,
    // trusted only once an area of ours is found to hold that window.
    if (!Source || !Mime || !Mime->hasFormat(QLatin1String(kDocumentTabMime)))
        return nullptr;
    bool ok = false;
    // Read as hexadecimal, the form in which dragDocumentOut() writes it.
    const quintptr address = Mime->data(QLatin1String(kDocumentTabMime)).toULongLong(&ok, 16);
    if (!ok)
        return nullptr;
    // The number is only compared with the addresses of documents now in an area and is not turned
    // into a pointer, so a window closed during the drag simply finds no match.
    for (TDocumentArea *area : allAreas())
        for (QWidget *w : area->DocumentsInTabOrder())
            if (quintptr(w) == address)
                return w;
    return nullptr;
}

} // namespace

// Chooses the side of the page under the pointer, or none for the strip and the middle. With a
// group of 400 by 330 and the strip's bottom at 30, the page is 400 by 300 and the border bands
// are 100 wide and 75 high. The point (50, 60) lies in the left and the top band and gives left,
// as the sides are tested first; (200, 60) gives top and (200, 180) none.
Qt::Edges TDocumentTabGroup::dropEdge(const QPoint &Pos) const
{
    // The second test also takes in the empty space beside the tabs, so a drop there joins the
    // group instead of splitting it.
    if (tabBar()->geometry().contains(Pos) || Pos.y() < tabBar()->geometry().bottom())
        return {};
    const QRect page = rect().adjusted(0, tabBar()->geometry().bottom(), 0, 0);
    const int dx = page.width() / 4, dy = page.height() / 4;
    if (Pos.x() < page.left() + dx)
        return Qt::LeftEdge;
    if (Pos.x() > page.right() - dx)
        return Qt::RightEdge;
    if (Pos.y() < page.top() + dy)
        return Qt::TopEdge;
    if (Pos.y() > page.bottom() - dy)
        return Qt::BottomEdge;
    return {};
}

// Shows where the document would go: half of the page for an edge, although the pointer has to be
// in the outer quarter to choose it, and the whole group when the document would become one more
// tab.
QRect TDocumentTabGroup::dropRect(Qt::Edges Edge) const
{
    const QRect page = rect().adjusted(0, tabBar()->geometry().bottom(), 0, 0);
    if (Edge & Qt::LeftEdge)
        return page.adjusted(0, 0, -page.width() / 2, 0);
    if (Edge & Qt::RightEdge)
        return page.adjusted(page.width() / 2, 0, 0, 0);
    if (Edge & Qt::TopEdge)
        return page.adjusted(0, 0, 0, -page.height() / 2);
    if (Edge & Qt::BottomEdge)
        return page.adjusted(0, page.height() / 2, 0, 0);
    return rect();
}

void TDocumentTabGroup::dragEnterEvent(QDragEnterEvent *Event)
{
    // A widget gets the moves and the drop only after it has accepted the enter event, so foreign
    // drags are turned away here.
    if (draggedDocument(Event->mimeData(), Event->source()))
        Event->acceptProposedAction();
}

void TDocumentTabGroup::dragMoveEvent(QDragMoveEvent *Event)
{
    if (!draggedDocument(Event->mimeData(), Event->source()))
        return;
    Event->acceptProposedAction();
    // Built at the first drag over this group and then kept; later drags only move, show and hide
    // it.
    if (!FDropMarker)
        FDropMarker = new QRubberBand(QRubberBand::Rectangle, this);
    FDropMarker->setGeometry(dropRect(dropEdge(Event->position().toPoint())));
    FDropMarker->show();
}

void TDocumentTabGroup::dragLeaveEvent(QDragLeaveEvent *Event)
{
    if (FDropMarker)
        FDropMarker->hide();
    QTabWidget::dragLeaveEvent(Event);
}

void TDocumentTabGroup::dropEvent(QDropEvent *Event)
{
    if (FDropMarker)
        FDropMarker->hide();
    // Looked up again instead of being remembered from the last move, since the document may have
    // been closed in between.
    QWidget *window = draggedDocument(Event->mimeData(), Event->source());
    if (!window || !FArea)
        return;
    Event->acceptProposedAction();
    const QPoint pos = Event->position().toPoint();
    const Qt::Edges edge = dropEdge(pos);
    if (!edge) {
        // On the strip the tab lands where it was let go; elsewhere at the end.
        const int index = tabBar()->tabAt(tabBar()->mapFrom(this, pos));
        // tabAt() gives -1 away from the tabs, which MoveDocument() takes as the end of the group.
        FArea->MoveDocument(window, this, index);
        // A move inside one group does not select the tab, so the document is brought forward here
        // in either case.
        FArea->ShowDocument(window);
        return;
    }
    FArea->dropDocument(window, this, edge);
}

// ---------------------------------------------------------------------------
// The area

TDocumentArea::TDocumentArea(QWidget *Parent) : QWidget(Parent), FRoot(newSplitter(Qt::Horizontal))
{
    setObjectName(QStringLiteral("DockSite"));
    FRoot->setObjectName(QStringLiteral("SpaceZone"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FRoot, 1);
    // The tree starts with one empty group, so there is a place for the first document; Prune()
    // keeps at least one group from then on.
    FRoot->addWidget(newGroup());
    allAreas() << this;
}

TDocumentArea::~TDocumentArea()
{
    allAreas().removeAll(this);
    // The documents and groups go with the area's children; nothing of the
    // area may be called back while they do, nor may it tell anyone.
    disconnect(this, nullptr, nullptr, nullptr);
    // Child widgets are deleted after this body has run, when the area's own members are already
    // gone. Without its area pointer a group that loses its last tab no longer calls
    // schedulePrune(), and the documents' destroyed signals no longer reach the area.
    for (TDocumentTabGroup *group : TabGroups()) {
        group->FArea = nullptr;
        group->disconnect(this);
        for (int i = 0; i < group->count(); ++i)
            if (QWidget *w = group->widget(i))
                w->disconnect(this);
    }
}

// The group starts as a direct child of the area and is not part of the tree until the caller puts
// it into a splitter; until then TabGroups() does not list it. SetTabsClosable() reaches listed
// groups only, so a new one takes the stored setting here.
TDocumentTabGroup *TDocumentArea::newGroup()
{
    auto *group = new TDocumentTabGroup(this);
    group->setTabsClosable(FTabsClosable);
    watch(group);
    return group;
}

void TDocumentArea::watch(TDocumentTabGroup *Group)
{
    connect(Group, &QTabWidget::currentChanged, this, [this, Group](int Index) {
        // While the tree is being changed the current tab of a group shifts for technical reasons,
        // so activation is not reported then. Outside an update a group that lost its last tab
        // reports index -1, and documentActivated carries null.
        if (FUpdating == 0)
            emit documentActivated(Group->widget(Index));
    });
    connect(Group, &QTabWidget::tabCloseRequested, this, [this, Group](int Index) {
        if (QWidget *w = Group->widget(Index))
            emit closeRequested(w);
    });
    connect(Group->tabBar(), &QTabBar::tabMoved, this, &TDocumentArea::layoutChanged);
    connect(Group->tabBar(), &QWidget::customContextMenuRequested, this,
            [this, Group](const QPoint &Pos) {
                const int index = Group->tabBar()->tabAt(Pos);
                // Off the tabs the index is -1 and widget() gives null, so the empty part of the
                // strip has no menu.
                if (QWidget *w = Group->widget(index))
                    emit tabContextMenu(w, Group->tabBar()->mapToGlobal(Pos));
            });
    connect(Group->DocumentTabBar(), &TDocumentTabBar::dragOutRequested, this,
            [this, Group](int Index) { dragDocumentOut(Group, Index); });
}

// Collects the groups afresh at each call. The result is a copy, so callers may loop over it while
// they take groups out of the tree.
QList<TDocumentTabGroup *> TDocumentArea::TabGroups() const
{
    QList<TDocumentTabGroup *> groups;
    collectGroups(FRoot, groups);
    return groups;
}

TDocumentTabGroup *TDocumentArea::FirstTabGroupOf(QWidget *Zone)
{
    // Follows the first child down to a leaf. A splitter without children on the way gives null,
    // even if other branches hold groups.
    while (auto *split = qobject_cast<QSplitter *>(Zone)) {
        if (split->count() == 0)
            return nullptr;
        Zone = split->widget(0);
    }
    return qobject_cast<TDocumentTabGroup *>(Zone);
}

TDocumentTabGroup *TDocumentArea::FirstTabGroup() const
{
    return FirstTabGroupOf(FRoot);
}

bool TDocumentArea::IsSplit() const
{
    // Looking at the top level is enough after Prune(), which lifts a lone inner split into the
    // root: a single child is then a single group.
    return FRoot->count() > 1;
}

QList<QWidget *> TDocumentArea::Zones() const
{
    QList<QWidget *> zones;
    for (int i = 0; i < FRoot->count(); ++i)
        zones << FRoot->widget(i);
    return zones;
}

Qt::Orientation TDocumentArea::SplitOrientation() const
{
    return FRoot->orientation();
}

TDocumentArea *TDocumentArea::AreaOf(QWidget *Window)
{
    for (TDocumentArea *area : allAreas())
        if (area->Contains(Window))
            return area;
    return nullptr;
}

void TDocumentArea::beginUpdate()
{
    // Updates nest, so a method that opens one may call others that do the same. Each call needs
    // its endUpdate(), or the area stops tidying and reporting activation.
    ++FUpdating;
}

void TDocumentArea::endUpdate()
{
    // Only the outermost call goes on. layoutChanged is sent even if Prune() had nothing to do,
    // because documents may have moved without a zone vanishing.
    if (--FUpdating > 0)
        return;
    Prune();
    emit layoutChanged();
}

void TDocumentArea::discard(QWidget *Zone)
{
    // Out of the tree at once (a splitter counts hidden children too); freed
    // later, since the zone may be the one whose event is running now.
    Zone->hide();
    Zone->setParent(nullptr);
    Zone->deleteLater();
}

// Takes a window out of whichever area holds it, not just this one, and returns the caption and
// hint for putDocument(). A window in no area gives empty texts. Qt leaves a removed page as a
// hidden child of the group, so it needs a new parent before that group is discarded if it is to
// live on.
TDocumentArea::TTabInfo TDocumentArea::takeDocument(QWidget *Window)
{
    TTabInfo info;
    TDocumentArea *area = AreaOf(Window);
    TDocumentTabGroup *group = area ? area->GroupOf(Window) : nullptr;
    if (!group)
        return info;
    const int index = group->indexOf(Window);
    info.Caption = group->tabText(index);
    info.Hint = group->tabToolTip(index);
    // Undone before the window leaves, so that its later deletion is not reported by an area that
    // no longer holds it.
    disconnect(Window, &QObject::destroyed, area, &TDocumentArea::layoutChanged);
    group->removeTab(index);
    return info;
}

void TDocumentArea::putDocument(TDocumentTabGroup *Group, QWidget *Window, const TTabInfo &Info,
                                int Index)
{
    // Both -1 and a place past the end mean the end: with three tabs, 7 becomes 3 and the new tab
    // is the fourth.
    if (Index < 0 || Index > Group->count())
        Index = Group->count();
    Index = Group->insertTab(Index, Window, Info.Caption);
    Group->setTabToolTip(Index, Info.Hint);
    // A window deleted by its owner leaves its tab with it; the area only
    // has to tell the others.
    connect(Window, &QObject::destroyed, this, &TDocumentArea::layoutChanged, Qt::UniqueConnection);
}

void TDocumentArea::DockDocument(QWidget *Window, const QString &Caption, const QString &Hint,
                                 bool Show, TDocumentTabGroup *Group)
{
    if (!Window || Contains(Window))
        return;
    // A group that is not in this area's tree is passed over in favour of the first one.
    TDocumentTabGroup *group = Group && TabGroups().contains(Group) ? Group : FirstTabGroup();
    if (!group)
        return;
    // The first tab of an empty group becomes current by itself and raises currentChanged. With
    // Show false the group is silenced, so that a document docked in the background is not
    // reported as activated.
    const bool blocked = group->blockSignals(!Show);
    putDocument(group, Window, {Caption, Hint}, -1);
    group->blockSignals(blocked);
    if (Show) {
        group->setCurrentWidget(Window);
        emit documentActivated(Window);
    }
    emit layoutChanged();
}

void TDocumentArea::RemoveDocument(QWidget *Window)
{
    if (!GroupOf(Window))
        return;
    beginUpdate();
    takeDocument(Window);
    // Done before the update ends: the window is still a child of the group it left, and if
    // Prune() discards that group, the window would be deleted along with it.
    Window->setParent(nullptr);
    endUpdate();
}

// Takes the tab away but leaves the window's parent as it is, unlike RemoveDocument(). If the
// emptied group is then discarded, the window goes with it unless it was deleted or given another
// parent first.
void TDocumentArea::CloseDocumentTab(QWidget *Window)
{
    if (!GroupOf(Window))
        return;
    beginUpdate();
    takeDocument(Window);
    endUpdate();
}

void TDocumentArea::MoveDocument(QWidget *Window, TDocumentTabGroup *Group, int Index)
{
    TDocumentArea *from = AreaOf(Window);
    if (!from || !Group || Group->Area() != this)
        return;
    TDocumentTabGroup *source = from->GroupOf(Window);
    // Within one group this is a plain move of the tab.
    if (source == Group) {
        // The tab itself is one of those counted, so the last place is count - 1: with three tabs,
        // moving the first to -1 puts it at 2. No update is opened, since the strip's tabMoved
        // signal already leads to layoutChanged.
        const int at = Group->indexOf(Window);
        if (Index < 0 || Index >= Group->count())
            Index = Group->count() - 1;
        if (at != Index)
            Group->tabBar()->moveTab(at, Index);
        return;
    }
    // Both areas are held in an update until the window has its new place. Neither tidies its tree
    // halfway, and the shifting of current tabs is not reported as activation.
    from->beginUpdate();
    if (from != this)
        beginUpdate();
    const TTabInfo info = takeDocument(Window);
    putDocument(Group, Window, info, Index);
    Group->setCurrentWidget(Window);
    if (from != this)
        endUpdate();
    from->endUpdate();
}

// Expects the caller to have opened an update on this area and to have put Group into the tree.
// The update is what keeps the still empty group from being pruned before the window arrives.
void TDocumentArea::moveIntoNewGroup(QWidget *Window, TDocumentTabGroup *Group)
{
    // The area the window leaves tidies up once, after it has gone.
    TDocumentArea *from = AreaOf(Window);
    if (from && from != this)
        from->beginUpdate();
    const TTabInfo info = takeDocument(Window);
    putDocument(Group, Window, info, -1);
    Group->setCurrentWidget(Window);
    if (from && from != this)
        from->endUpdate();
}

TDocumentTabGroup *TDocumentArea::DockAsNewZone(QWidget *Window, Qt::Orientation Direction)
{
    if (!AreaOf(Window))
        return nullptr;
    beginUpdate();
    // With rows A over B in the root and a new column wanted, the root becomes a row of two: an
    // inner split with A over B, and the new group. A root with one child needs no inner split and
    // just changes its direction.
    if (FRoot->count() > 1 && FRoot->orientation() != Direction) {
        // Columns added to rows (or the other way round): the rows become
        // one zone of the new split.
        QSplitter *inner = newSplitter(FRoot->orientation());
        // Read before the loop, because each addWidget() takes a child away from the root and
        // changes what sizes() returns.
        const QList<int> sizes = FRoot->sizes();
        while (FRoot->count() > 0)
            inner->addWidget(FRoot->widget(0));
        inner->setSizes(sizes);
        FRoot->addWidget(inner);
    }
    FRoot->setOrientation(Direction);
    TDocumentTabGroup *group = newGroup();
    FRoot->addWidget(group);
    moveIntoNewGroup(Window, group);
    // If the window was the only document of its old group in this area, that group goes now; the
    // new one stays, as it holds the window.
    endUpdate();
    return group;
}

TDocumentTabGroup *TDocumentArea::DockBeside(QWidget *Window, TDocumentTabGroup *Group,
                                             Qt::Edge Edge)
{
    auto *parent = Group ? qobject_cast<QSplitter *>(Group->parentWidget()) : nullptr;
    // A group outside a splitter has no place to put a neighbour, and a group of another area has
    // to be handled by that area.
    if (!parent || !AreaOf(Window) || Group->Area() != this)
        return nullptr;
    // A group's only document cannot be put beside itself.
    if (Group->count() == 1 && Group->widget(0) == Window)
        return Group;
    const Qt::Orientation orientation =
        Edge == Qt::LeftEdge || Edge == Qt::RightEdge ? Qt::Horizontal : Qt::Vertical;
    const bool after = Edge == Qt::RightEdge || Edge == Qt::BottomEdge;
    beginUpdate();
    TDocumentTabGroup *group = newGroup();
    const int at = parent->indexOf(Group);
    QList<int> sizes = parent->sizes();
    // When the direction fits, or a lone child leaves it open, the new group becomes a direct
    // neighbour and takes half of Group's space. Sizes 600 and 400 with a drop on the right of the
    // first give 300, 300, 400; an odd pixel stays with Group.
    if (parent->count() == 1 || parent->orientation() == orientation) {
        parent->setOrientation(orientation);
        const int half = sizes.value(at) / 2;
        if (at < sizes.size())
            sizes[at] -= half;
        sizes.insert(after ? at + 1 : at, half);
        parent->insertWidget(after ? at + 1 : at, group);
    } else {
        QSplitter *split = newSplitter(orientation);
        // The new split enters at Group's place and Group then moves into it, so the parent ends
        // up with as many children as before and its saved sizes still fit.
        parent->insertWidget(at, split);
        split->addWidget(after ? static_cast<QWidget *>(Group) : group);
        split->addWidget(after ? static_cast<QWidget *>(group) : Group);
        // The splitter shares out its space by the ratio of these numbers, so equal values mean
        // two halves.
        split->setSizes({1, 1});
    }
    // Set after the insertion, which makes the splitter hand out its space anew.
    parent->setSizes(sizes);
    moveIntoNewGroup(Window, group);
    endUpdate();
    return group;
}

// dropEdge() gives a single edge; if several were set, left would come before top and top before
// bottom, and right is what remains.
void TDocumentArea::dropDocument(QWidget *Window, TDocumentTabGroup *Group, Qt::Edges Edge)
{
    Qt::Edge edge = Qt::RightEdge;
    if (Edge & Qt::LeftEdge)
        edge = Qt::LeftEdge;
    else if (Edge & Qt::TopEdge)
        edge = Qt::TopEdge;
    else if (Edge & Qt::BottomEdge)
        edge = Qt::BottomEdge;
    DockBeside(Window, Group, edge);
    ShowDocument(Window);
}

void TDocumentArea::Unsplit()
{
    TDocumentTabGroup *first = FirstTabGroup();
    if (!first)
        return;
    // Remembered first, because each document that moves changes the selected tabs and may take
    // the focus along.
    QWidget *current = CurrentDocument();
    beginUpdate();
    // Goes by a list made before the first move and adds each document at the end, so the overall
    // order holds: groups A B, C and D E become one group A B C D E. The emptied groups go when
    // the update ends.
    for (QWidget *w : DocumentsInTabOrder())
        if (GroupOf(w) != first)
            putDocument(first, w, takeDocument(w), -1);
    endUpdate();
    if (current)
        ShowDocument(current);
}

void TDocumentArea::Equalize()
{
    const int n = FRoot->count();
    // Equal weights, of which only the ratio counts. Splits inside a zone keep their own
    // proportions.
    if (n > 1)
        FRoot->setSizes(QList<int>(n, 1000));
}

void TDocumentArea::Prune()
{
    bool changed = false;
    // The groups are counted again at each step, and discard() takes one out of the tree at once.
    // If all are empty, the last one is therefore kept.
    for (TDocumentTabGroup *group : TabGroups())
        if (group->count() == 0 && TabGroups().size() > 1) {
            discard(group);
            changed = true;
        }
    // Works from the leaves up, so that a split which becomes empty or single by the collapse of
    // its children is seen in that state. The children are visited from last to first, since a
    // visit may take the visited one out.
    std::function<void(QSplitter *)> collapse = [&](QSplitter *Split) {
        for (int i = Split->count() - 1; i >= 0; --i)
            if (auto *sub = qobject_cast<QSplitter *>(Split->widget(i)))
                collapse(sub);
        if (Split == FRoot) {
            // The space zone stays; a lone split under it takes its place.
            if (FRoot->count() == 1)
                if (auto *only = qobject_cast<QSplitter *>(FRoot->widget(0))) {
                    const QList<int> sizes = only->sizes();
                    FRoot->setOrientation(only->orientation());
                    while (only->count() > 0)
                        FRoot->addWidget(only->widget(0));
                    // Has to come before setSizes(): until then the emptied split is still the
                    // root's first child, and the saved sizes would be off by one.
                    discard(only);
                    FRoot->setSizes(sizes);
                    changed = true;
                }
            return;
        }
        auto *parent = qobject_cast<QSplitter *>(Split->parentWidget());
        if (!parent)
            return;
        if (Split->count() == 0) {
            discard(Split);
            changed = true;
        } else if (Split->count() == 1) {
            const QList<int> sizes = parent->sizes();
            // The only child goes in just before the split and the split is then taken out, so the
            // parent has the same number of children and its saved sizes apply again.
            parent->insertWidget(parent->indexOf(Split), Split->widget(0));
            discard(Split);
            parent->setSizes(sizes);
            changed = true;
        }
    };
    collapse(FRoot);
    if (FRoot->count() == 0)
        FRoot->addWidget(newGroup());
    // A queued tidy-up that finds nothing to change stays silent.
    if (changed && FUpdating == 0)
        emit layoutChanged();
}

void TDocumentArea::schedulePrune()
{
    // Several groups emptied in one go lead to a single queued run.
    if (FPruneQueued)
        return;
    FPruneQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            FPruneQueued = false;
            // An update still open at this point tidies the tree itself when it ends. The area is
            // the context of the call, so Qt drops the call if the area is deleted first.
            if (FUpdating == 0)
                Prune();
        },
        Qt::QueuedConnection);
}

bool TDocumentArea::Contains(QWidget *Window) const
{
    return GroupOf(Window) != nullptr;
}

TDocumentTabGroup *TDocumentArea::GroupOf(QWidget *Window) const
{
    if (!Window)
        return nullptr;
    // Only pages of a group are found; a widget inside a document is not, nor is a document
    // between takeDocument() and putDocument().
    for (TDocumentTabGroup *group : TabGroups())
        if (group->indexOf(Window) >= 0)
            return group;
    return nullptr;
}

void TDocumentArea::SetDocumentCaption(QWidget *Window, const QString &Caption, const QString &Hint)
{
    if (TDocumentTabGroup *group = GroupOf(Window)) {
        // Called on every key: a tab bar given its own text again lays the
        // tab group out again, which repaints the whole document area.
        const int index = group->indexOf(Window);
        if (group->tabText(index) != Caption)
            group->setTabText(index, Caption);
        if (group->tabToolTip(index) != Hint)
            group->setTabToolTip(index, Hint);
    }
}

QString TDocumentArea::DocumentCaption(QWidget *Window) const
{
    if (TDocumentTabGroup *group = GroupOf(Window))
        return group->tabText(group->indexOf(Window));
    return QString();
}

QString TDocumentArea::DocumentHint(QWidget *Window) const
{
    if (TDocumentTabGroup *group = GroupOf(Window))
        return group->tabToolTip(group->indexOf(Window));
    return QString();
}

void TDocumentArea::ShowDocument(QWidget *Window)
{
    if (TDocumentTabGroup *group = GroupOf(Window))
        group->setCurrentWidget(Window);
}

// Prefers the group that has the keyboard focus, be it in its page or on its strip. With the focus
// elsewhere, as in a menu or another window, the first selected document stands in.
QWidget *TDocumentArea::CurrentDocument() const
{
    const QList<TDocumentTabGroup *> groups = TabGroups();
    QWidget *focus = QApplication::focusWidget();
    for (TDocumentTabGroup *group : groups)
        if (focus && group->isAncestorOf(focus))
            return group->currentWidget();
    return SelectedDocument();
}

QWidget *TDocumentArea::SelectedDocument() const
{
    for (TDocumentTabGroup *group : TabGroups())
        if (QWidget *w = group->currentWidget())
            return w;
    return nullptr;
}

QList<QWidget *> TDocumentArea::DocumentsInTabOrder() const
{
    QList<QWidget *> out;
    for (TDocumentTabGroup *group : TabGroups())
        for (int i = 0; i < group->count(); ++i)
            out << group->widget(i);
    return out;
}

int TDocumentArea::DocumentCount() const
{
    int n = 0;
    for (TDocumentTabGroup *group : TabGroups())
        n += group->count();
    return n;
}

// ---------------------------------------------------------------------------
// The arrangement as a tree

TZoneNode TDocumentArea::snapshotOf(QWidget *Zone) const
{
    // Notes the documents themselves but not their captions, which Rebuild() reads from the live
    // tabs. A node's size is its share in the parent split, so the outermost node gets none here.
    TZoneNode node;
    if (auto *split = qobject_cast<QSplitter *>(Zone)) {
        node.Kind = TZoneNode::Split;
        node.Orientation = split->orientation();
        for (int i = 0; i < split->count(); ++i)
            node.Children << snapshotOf(split->widget(i));
        const QList<int> sizes = split->sizes();
        for (int i = 0; i < node.Children.size() && i < sizes.size(); ++i)
            node.Children[i].Size = sizes.at(i);
    } else if (auto *group = qobject_cast<TDocumentTabGroup *>(Zone)) {
        node.Kind = TZoneNode::Tabs;
        for (int i = 0; i < group->count(); ++i)
            node.Documents << group->widget(i);
        node.ActiveTab = group->currentIndex();
    }
    return node;
}

TZoneNode TDocumentArea::Snapshot() const
{
    return snapshotOf(FRoot);
}

// Builds a zone from what can still be placed and gives null if nothing is left for it, so that no
// empty group or split arises.
QWidget *TDocumentArea::buildZone(const TZoneNode &Node, QList<QWidget *> &Unplaced,
                                  const QHash<QWidget *, TTabInfo> &Infos)
{
    QWidget *zone = nullptr;
    if (Node.Kind == TZoneNode::Tabs) {
        QList<QWidget *> docs;
        for (QWidget *w : Node.Documents)
            if (Unplaced.removeOne(w))
                docs << w;
        if (docs.isEmpty())
            return nullptr;
        TDocumentTabGroup *group = newGroup();
        for (QWidget *w : docs)
            putDocument(group, w, Infos.value(w), -1);
        // The index refers to the node's list, not to the shorter one just built. With X, B, C
        // noted, tab 2 active and X gone, C is chosen although the group has two tabs. An index
        // out of range gives null, and the first document is shown.
        QWidget *active = Node.Documents.value(Node.ActiveTab);
        group->setCurrentWidget(docs.contains(active) ? active : docs.first());
        zone = group;
    } else {
        QList<QWidget *> parts;
        QList<int> sizes;
        bool sized = true;
        for (const TZoneNode &child : Node.Children)
            if (QWidget *part = buildZone(child, Unplaced, Infos)) {
                parts << part;
                sizes << child.Size;
                // One part without a size spoils the ratio, so the splitter then shares the space
                // by itself. Parts that were left out do not matter.
                sized = sized && child.Size > 0;
            }
        if (parts.isEmpty())
            return nullptr;
        // A split with one part left is replaced by that part, at whatever depth.
        if (parts.size() == 1) {
            zone = parts.first();
        } else {
            QSplitter *split = newSplitter(Node.Orientation);
            for (QWidget *part : parts)
                split->addWidget(part);
            if (sized)
                split->setSizes(sizes);
            zone = split;
        }
    }
    return zone;
}

void TDocumentArea::Rebuild(const TZoneNode &Tree)
{
    beginUpdate();
    // Every document leaves its tab, kept by the area meanwhile, so that no
    // window goes with the zones that are replaced.
    QHash<QWidget *, TTabInfo> infos;
    QList<QWidget *> unplaced = DocumentsInTabOrder();
    for (QWidget *w : unplaced) {
        infos.insert(w, takeDocument(w));
        w->hide();
        w->setParent(this);
    }
    // discard() detaches the zone at once and only its deletion waits, so the count falls with
    // each turn and the loop ends.
    while (FRoot->count() > 0)
        discard(FRoot->widget(0));

    // The outermost split is mapped onto the existing root instead of being built anew, since the
    // root belongs to the area for good. If a single inner split results, Prune() merges it into
    // the root when the update ends.
    if (Tree.Kind == TZoneNode::Split) {
        FRoot->setOrientation(Tree.Orientation);
        QList<int> sizes;
        bool sized = true;
        for (const TZoneNode &child : Tree.Children)
            if (QWidget *part = buildZone(child, unplaced, infos)) {
                FRoot->addWidget(part);
                sizes << child.Size;
                sized = sized && child.Size > 0;
            }
        if (sized && FRoot->count() > 1)
            FRoot->setSizes(sizes);
    } else if (QWidget *part = buildZone(Tree, unplaced, infos)) {
        FRoot->addWidget(part);
    }
    // Also makes sure that the documents left over below have a first group to go to.
    if (FRoot->count() == 0)
        FRoot->addWidget(newGroup());
    // A document the tree does not name is never lost.
    TDocumentTabGroup *first = FirstTabGroup();
    for (QWidget *w : unplaced)
        putDocument(first, w, infos.value(w), -1);
    // The windows were hidden one by one above. Only the selected page of each group is shown
    // again; the others wait until their tab is chosen.
    for (QWidget *w : DocumentsInTabOrder())
        if (GroupOf(w)->currentWidget() == w)
            w->show();
    endUpdate();
}

// ---------------------------------------------------------------------------
// Options and extras

void TDocumentArea::SetTabsClosable(bool Closable)
{
    // Kept for groups that are built later, which newGroup() sets up from it.
    FTabsClosable = Closable;
    for (TDocumentTabGroup *group : TabGroups())
        group->setTabsClosable(Closable);
}

void TDocumentArea::SetBottomZone(QWidget *Zone)
{
    if (FBottomZone == Zone)
        return;
    // The former zone leaves the layout but stays a child of the area; it is neither hidden nor
    // deleted here.
    if (FBottomZone)
        layout()->removeWidget(FBottomZone);
    FBottomZone = Zone;
    if (Zone) {
        Zone->setParent(this);
        // Stretch 0 against the root's 1: the zone gets the height it asks for, and the documents
        // take the rest.
        static_cast<QVBoxLayout *>(layout())->addWidget(Zone, 0);
    }
}

void TDocumentArea::dragDocumentOut(TDocumentTabGroup *Group, int Index)
{
    QWidget *window = Group->widget(Index);
    if (!window)
        return;
    // The drag below runs its own event loop, in which the window or the whole area may be
    // deleted; the guards tell afterwards. Group has no guard and is not used after the drag.
    QPointer<QWidget> guard(window);
    QPointer<TDocumentArea> self(this);
    auto *drag = new QDrag(Group->tabBar());
    auto *mime = new QMimeData;
    mime->setData(QLatin1String(kDocumentTabMime), QByteArray::number(quintptr(window), 16));
    drag->setMimeData(mime);
    // A picture of the document follows the pointer.
    const QPixmap picture = window->grab();
    if (!picture.isNull()) {
        // Shrinks a wide picture and leaves a small one alone, keeping its proportions: 1600 by
        // 900 becomes 320 by 180, while 200 wide stays 200.
        QPixmap small = picture.scaledToWidth(qMin(320, picture.width()), Qt::SmoothTransformation);
        QPixmap faded(small.size());
        faded.fill(Qt::transparent);
        QPainter p(&faded);
        p.setOpacity(0.7);
        p.drawPixmap(0, 0, small);
        // The painter has to let go of the pixmap before the drag takes it.
        p.end();
        drag->setPixmap(faded);
    }
    // A window that holds only this document steps aside while it is
    // dragged, so that it can be dropped where the window was.
    QWidget *top = window->window();
    // Only a top-level window that has a parent widget of its own is hidden, so one without a
    // parent stays visible even with a single document.
    const bool hideTop = top != window && top->parentWidget() && DocumentCount() == 1;
    if (hideTop)
        top->hide();
    const Qt::DropAction result = drag->exec(Qt::MoveAction);
    if (!guard || !self)
        return;
    // No group took the document, so a floating window at the pointer is asked for. If it was
    // dropped back into this area, the window hidden for the drag is shown again.
    if (result == Qt::IgnoreAction)
        emit floatRequested(window, QCursor::pos());
    else if (hideTop && Contains(window))
        top->show();
}

} // namespace shell
