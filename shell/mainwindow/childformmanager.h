#pragma once

// The one list of open document windows, in the order of their tabs, with
// the active one. Every feature that walks "all open documents" goes
// through it: the window list, crash recovery, the main window's close.

#include <QList>
#include <QPointer>
#include <QWidget>

namespace shell {

class TDocumentArea;

// A top-level window that holds documents: the main window and every
// floating window. Each remembers the document last active inside it.
class TDocumentHost {
public:
    virtual ~TDocumentHost() = default;
    virtual TDocumentArea *DocumentArea() const = 0;
    QPointer<QWidget> ActiveChildOfForm;
};

class TChildFormManager {
public:
    // Appends Form unless it is listed already.
    void AddForm(QWidget *Form);
    // Removes Form, keeping the order of the others; clears the active
    // document when it was Form.
    void CloseForm(QWidget *Form);

    QWidget *ActiveChild() const { return FActiveChild; }
    // Records Value also as the active document of its top-level window.
    void SetActiveChild(QWidget *Value);
    int ActiveChildIndex() const;
    int FormCount() const { return int(FChildren.size()); }
    // Callers keep 0 <= Index < FormCount().
    QWidget *Forms(int Index) const { return FChildren.at(Index); }
    QList<QWidget *> Children() const;

    // The main window or floating window holding Form; null when none.
    TDocumentHost *GetDocumentTopForm(QWidget *Form) const;
    // Whether Window is the top-level window of the main window or of a
    // floating window. Needs no cast, so any top-level widget may be asked.
    bool IsHostWindow(const QWidget *Window) const;
    // Reorders the list to follow the tabs of the main window's area;
    // windows outside it (floating) end up after the docked ones.
    void OrderByTabOrder();
    // Appends the documents under Zone (an area, a splitter or a tab group),
    // in tab order; nothing for a null zone.
    static void ListFormsByTabOrder(QList<QWidget *> &List, QWidget *Zone);
    // The active document of a window's area: the first document, in tab
    // order, that is the selected tab of its group; null when none.
    static QWidget *ActiveDocumentOf(TDocumentHost *Host);
    // After a document moved between windows: each window whose remembered
    // active document is no longer inside it takes the one its area shows.
    void RepairActiveDocuments();

    // The main window; set while it exists.
    void SetMainHost(TDocumentHost *Host) { FMainHost = Host; }
    TDocumentHost *MainHost() const { return FMainHost; }
    void AddFloatingHost(TDocumentHost *Host);
    void RemoveFloatingHost(TDocumentHost *Host);

    // Empties the list (tests, and the end of the run).
    void Clear();

private:
    void prune();
    // The main window first, then the floating windows.
    QList<TDocumentHost *> hosts() const;

    QPointer<QWidget> FActiveChild;
    QList<QPointer<QWidget>> FChildren;
    TDocumentHost *FMainHost = nullptr;
    QList<TDocumentHost *> FFloatingHosts;
};

// The single manager of the process.
TChildFormManager &ChildFormManager();

} // namespace shell
