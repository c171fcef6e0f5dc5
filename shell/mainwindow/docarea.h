#pragma once

// The document area of the main window and of the floating windows: a zone
// tree of splitters whose leaves are tab groups, each tab a document window.
// Today the area holds one tab group; splitting into rows and columns hangs
// further groups under the root splitter.

#include <QList>
#include <QPointer>
#include <QTabWidget>
#include <QWidget>

#include <functional>

class QMenu;
class QSplitter;
class QToolButton;

namespace shell {

class TDocumentArea;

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

private:
    TDocumentArea *FArea;
    QToolButton *FTabListButton;
};

class TDocumentArea : public QWidget {
    Q_OBJECT
public:
    explicit TDocumentArea(QWidget *Parent = nullptr);

    QSplitter *RootZone() const { return FRoot; }
    QList<TDocumentTabGroup *> TabGroups() const;
    // The first tab group, going down the first sub-zones from the root.
    TDocumentTabGroup *FirstTabGroup() const;

    // Docks a document window as the last tab of the first group; Show
    // makes it the selected tab.
    void DockDocument(QWidget *Window, const QString &Caption, const QString &Hint, bool Show);
    // Takes the window out of the area without closing it.
    void RemoveDocument(QWidget *Window);
    bool Contains(QWidget *Window) const;
    TDocumentTabGroup *GroupOf(QWidget *Window) const;
    void SetDocumentCaption(QWidget *Window, const QString &Caption, const QString &Hint);
    QString DocumentCaption(QWidget *Window) const;
    void ShowDocument(QWidget *Window);
    // The selected document of the group that holds the focus, else of the
    // first group.
    QWidget *CurrentDocument() const;
    // Every document in tab order: groups in zone order, tabs in order.
    QList<QWidget *> DocumentsInTabOrder() const;
    int DocumentCount() const;

    // Builds the menu of a group's tab list; the default lists the tab
    // captions as they stand.
    std::function<void(TDocumentTabGroup *Group, QMenu *Menu)> TabListMenuBuilder;

signals:
    // The selected document of a group changed (null when it became empty).
    void documentActivated(QWidget *Window);
    // The close button of a document's tab was clicked.
    void closeRequested(QWidget *Window);
    // Tabs were added, removed or moved.
    void layoutChanged();

private:
    void watch(TDocumentTabGroup *Group);
    QSplitter *FRoot;
};

} // namespace shell
