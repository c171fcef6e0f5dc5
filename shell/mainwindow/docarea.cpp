#include "shell/mainwindow/docarea.h"

#include <QApplication>
#include <QMenu>
#include <QSplitter>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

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

} // namespace

TDocumentTabGroup::TDocumentTabGroup(TDocumentArea *Area)
    : QTabWidget(Area), FArea(Area), FTabListButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("DocumentTabGroup"));
    setDocumentMode(true);
    setMovable(true);
    setTabsClosable(true);
    setUsesScrollButtons(true);
    tabBar()->setElideMode(Qt::ElideNone);
    FTabListButton->setObjectName(QStringLiteral("TabListButton"));
    FTabListButton->setAutoRaise(true);
    FTabListButton->setArrowType(Qt::DownArrow);
    FTabListButton->setToolTip(tr("Documents"));
    setCornerWidget(FTabListButton, Qt::TopRightCorner);
    connect(FTabListButton, &QToolButton::clicked, this, &TDocumentTabGroup::ShowTabList);
}

void TDocumentTabGroup::ShowTabList()
{
    // One list menu at a time; the previous one goes when the next is built.
    static QPointer<QMenu> previous;
    delete previous;
    auto *menu = new QMenu(FTabListButton);
    menu->setObjectName(QStringLiteral("TabListMenu"));
    previous = menu;
    if (FArea->TabListMenuBuilder) {
        FArea->TabListMenuBuilder(this, menu);
    } else {
        for (int i = 0; i < count(); ++i) {
            QAction *item = menu->addAction(tabText(i));
            item->setCheckable(true);
            item->setChecked(i == currentIndex());
            connect(item, &QAction::triggered, this, [this, i] { setCurrentIndex(i); });
        }
    }
    if (!menu->isEmpty() && isVisible())
        menu->popup(FTabListButton->mapToGlobal(QPoint(0, FTabListButton->height())));
}

TDocumentArea::TDocumentArea(QWidget *Parent) : QWidget(Parent), FRoot(new QSplitter(this))
{
    setObjectName(QStringLiteral("DockSite"));
    FRoot->setObjectName(QStringLiteral("SpaceZone"));
    FRoot->setChildrenCollapsible(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FRoot);
    auto *group = new TDocumentTabGroup(this);
    FRoot->addWidget(group);
    watch(group);
}

void TDocumentArea::watch(TDocumentTabGroup *Group)
{
    connect(Group, &QTabWidget::currentChanged, this,
            [this, Group](int Index) { emit documentActivated(Group->widget(Index)); });
    connect(Group, &QTabWidget::tabCloseRequested, this, [this, Group](int Index) {
        if (QWidget *w = Group->widget(Index))
            emit closeRequested(w);
    });
    connect(Group->tabBar(), &QTabBar::tabMoved, this, &TDocumentArea::layoutChanged);
}

QList<TDocumentTabGroup *> TDocumentArea::TabGroups() const
{
    QList<TDocumentTabGroup *> groups;
    collectGroups(FRoot, groups);
    return groups;
}

TDocumentTabGroup *TDocumentArea::FirstTabGroup() const
{
    QWidget *zone = FRoot;
    while (auto *split = qobject_cast<QSplitter *>(zone)) {
        if (split->count() == 0)
            return nullptr;
        zone = split->widget(0);
    }
    return qobject_cast<TDocumentTabGroup *>(zone);
}

void TDocumentArea::DockDocument(QWidget *Window, const QString &Caption, const QString &Hint,
                                 bool Show)
{
    if (!Window || Contains(Window))
        return;
    TDocumentTabGroup *group = FirstTabGroup();
    if (!group)
        return;
    const bool blocked = group->blockSignals(!Show);
    const int index = group->addTab(Window, Caption);
    group->setTabToolTip(index, Hint);
    group->blockSignals(blocked);
    // A window deleted by its owner leaves its tab with it; the area only
    // has to tell the others.
    connect(Window, &QObject::destroyed, this, &TDocumentArea::layoutChanged, Qt::UniqueConnection);
    if (Show) {
        group->setCurrentIndex(index);
        emit documentActivated(Window);
    }
    emit layoutChanged();
}

void TDocumentArea::RemoveDocument(QWidget *Window)
{
    TDocumentTabGroup *group = GroupOf(Window);
    if (!group)
        return;
    group->removeTab(group->indexOf(Window));
    Window->setParent(nullptr);
    emit layoutChanged();
}

bool TDocumentArea::Contains(QWidget *Window) const
{
    return GroupOf(Window) != nullptr;
}

TDocumentTabGroup *TDocumentArea::GroupOf(QWidget *Window) const
{
    if (!Window)
        return nullptr;
    for (TDocumentTabGroup *group : TabGroups())
        if (group->indexOf(Window) >= 0)
            return group;
    return nullptr;
}

void TDocumentArea::SetDocumentCaption(QWidget *Window, const QString &Caption, const QString &Hint)
{
    if (TDocumentTabGroup *group = GroupOf(Window)) {
        const int index = group->indexOf(Window);
        group->setTabText(index, Caption);
        group->setTabToolTip(index, Hint);
    }
}

QString TDocumentArea::DocumentCaption(QWidget *Window) const
{
    if (TDocumentTabGroup *group = GroupOf(Window))
        return group->tabText(group->indexOf(Window));
    return QString();
}

void TDocumentArea::ShowDocument(QWidget *Window)
{
    if (TDocumentTabGroup *group = GroupOf(Window))
        group->setCurrentWidget(Window);
}

QWidget *TDocumentArea::CurrentDocument() const
{
    const QList<TDocumentTabGroup *> groups = TabGroups();
    QWidget *focus = QApplication::focusWidget();
    for (TDocumentTabGroup *group : groups)
        if (focus && group->isAncestorOf(focus))
            return group->currentWidget();
    return groups.isEmpty() ? nullptr : groups.first()->currentWidget();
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

} // namespace shell
