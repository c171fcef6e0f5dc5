/*
 * Tracks document windows through guarded pointers, so a window deleted elsewhere turns into a
 * null entry that prune() sweeps out at the next add, close or reordering. The active document is
 * kept twice, once for the program and once in the host that holds it, and SetActiveChild() writes
 * both. Hosts are plain pointers, so a floating host has to be removed, and the main host reset,
 * before it is destroyed. Which host holds a document is worked out from the widget tree at each
 * call.
 */
#include "shell/mainwindow/childformmanager.h"

#include "shell/mainwindow/docarea.h"

#include <QSplitter>

namespace shell {

TChildFormManager &ChildFormManager()
{
    static TChildFormManager manager;
    return manager;
}

void TChildFormManager::prune()
{
    FChildren.removeIf([](const QPointer<QWidget> &w) { return w.isNull(); });
}

void TChildFormManager::AddForm(QWidget *Form)
{
    prune();
    if (!Form)
        return;
    for (const auto &w : FChildren)
        if (w == Form)
            return;
    FChildren << Form;
}

void TChildFormManager::CloseForm(QWidget *Form)
{
    prune();
    FChildren.removeIf([Form](const QPointer<QWidget> &w) { return w == Form; });
    if (FActiveChild == Form)
        SetActiveChild(nullptr);
}

QList<QWidget *> TChildFormManager::Children() const
{
    QList<QWidget *> out;
    for (const auto &w : FChildren)
        if (w)
            out << w.data();
    return out;
}

int TChildFormManager::ActiveChildIndex() const
{
    if (!FActiveChild)
        return -1;
    // The position counts null entries too, so it fits Forms() and FormCount() but can differ from
    // a position in Children(), which skips them.
    for (int i = 0; i < FChildren.size(); ++i)
        if (FChildren.at(i) == FActiveChild)
            return i;
    return -1;
}

QList<TDocumentHost *> TChildFormManager::hosts() const
{
    QList<TDocumentHost *> all = FFloatingHosts;
    if (FMainHost)
        all.prepend(FMainHost);
    return all;
}

TDocumentHost *TChildFormManager::GetDocumentTopForm(QWidget *Form) const
{
    if (!Form)
        return nullptr;
    for (TDocumentHost *host : hosts())
        if (TDocumentArea *area = host->DocumentArea(); area && area->isAncestorOf(Form))
            return host;
    return nullptr;
}

bool TChildFormManager::IsHostWindow(const QWidget *Window) const
{
    if (!Window)
        return false;
    for (TDocumentHost *host : hosts())
        if (TDocumentArea *area = host->DocumentArea(); area && area->window() == Window)
            return true;
    return false;
}

void TChildFormManager::SetActiveChild(QWidget *Value)
{
    FActiveChild = Value;
    TDocumentHost *top = GetDocumentTopForm(Value);
    // Null clears the main window's remembered document and leaves those of the floating windows
    // alone. A window that no host holds is recorded in FActiveChild only.
    if (!Value || top == FMainHost) {
        if (FMainHost)
            FMainHost->ActiveChildOfForm = Value;
    } else if (top) {
        top->ActiveChildOfForm = Value;
    }
}

void TChildFormManager::OrderByTabOrder()
{
    prune();
    if (!FMainHost || !FMainHost->DocumentArea())
        return;
    const QList<QWidget *> byTabs = FMainHost->DocumentArea()->DocumentsInTabOrder();
    int write = 0;
    // Each tab's window is swapped into the next front place. With the list C, A, F, B and the
    // tabs A, B, C it becomes A, C, F, B, then A, B, F, C, then A, B, C, F. Floating windows end
    // up last, but swaps may change their order among themselves.
    for (QWidget *w : byTabs) {
        for (int i = write; i < FChildren.size(); ++i) {
            if (FChildren.at(i) == w) {
                FChildren.swapItemsAt(i, write);
                ++write;
                break;
            }
        }
    }
}

void TChildFormManager::ListFormsByTabOrder(QList<QWidget *> &List, QWidget *Zone)
{
    if (!Zone)
        return;
    if (auto *area = qobject_cast<TDocumentArea *>(Zone)) {
        ListFormsByTabOrder(List, area->RootZone());
        return;
    }
    if (auto *group = qobject_cast<TDocumentTabGroup *>(Zone)) {
        for (int i = 0; i < group->count(); ++i)
            List << group->widget(i);
        return;
    }
    if (auto *split = qobject_cast<QSplitter *>(Zone))
        for (int i = 0; i < split->count(); ++i)
            ListFormsByTabOrder(List, split->widget(i));
}

QWidget *TChildFormManager::ActiveDocumentOf(TDocumentHost *Host)
{
    TDocumentArea *area = Host ? Host->DocumentArea() : nullptr;
    return area ? area->SelectedDocument() : nullptr;
}

void TChildFormManager::RepairActiveDocuments()
{
    try {
        // A null remembered document has no host either, so a window that remembers nothing also
        // takes the one its area shows.
        if (FMainHost && GetDocumentTopForm(FMainHost->ActiveChildOfForm) != FMainHost)
            FMainHost->ActiveChildOfForm = ActiveDocumentOf(FMainHost);
        for (TDocumentHost *host : FFloatingHosts)
            if (GetDocumentTopForm(host->ActiveChildOfForm) != host)
                host->ActiveChildOfForm = ActiveDocumentOf(host);
    } catch (...) {
    }
}

void TChildFormManager::AddFloatingHost(TDocumentHost *Host)
{
    if (Host && !FFloatingHosts.contains(Host))
        FFloatingHosts << Host;
}

void TChildFormManager::RemoveFloatingHost(TDocumentHost *Host)
{
    FFloatingHosts.removeAll(Host);
}

void TChildFormManager::Clear()
{
    FChildren.clear();
    FActiveChild = nullptr;
}

} // namespace shell
