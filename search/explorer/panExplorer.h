#pragma once

// The Code Explorer panel: the structure of the active document as a tree
// (selectors and custom properties, HTML items by category, Markdown
// headings), narrowed by a filter box. A click moves the caret to an item,
// and the tree follows the caret. After an edit the tree is rebuilt in
// place: items that are still there keep their node, so their expanded
// state, the selection and the scroll position stay as they were.

#include "search/explorer/exploreritems.h"

#include <QHash>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace editor {
class TCustomEasyEdit;
}

namespace search {

class TpnExplorer : public QWidget {
    Q_OBJECT
public:
    explicit TpnExplorer(QWidget *Parent = nullptr);
    ~TpnExplorer() override;

    // ---- components ----
    QToolBar *TopBar;
    QAction *CmdRefresh, *cmdCSSSeparate, *cmdCSSCategorize, *CmdCSSListVarReferences,
        *CmdAutoSwitch, *CmdSort;
    QToolButton *btnOptions;
    QLineEdit *edFilter;
    QTreeWidget *vstTree;
    QToolBar *BottomBar;
    QAction *cmdHTML, *cmdCSS, *cmdMarkdown;
    QMenu *PopupMenu;
    QAction *CmdOpenItem, *cmdRefreshPreview, *cmdCSSCreate, *cmdCSSDuplicate, *cmdCSSDelete;

    // ---- state ----
    int CurrentLang = elNone;
    int PreviousLang = elNone;
    bool FlagLoadingTree = false;
    bool LockMain = false;
    // Expanded (false) or collapsed (true) as the user left them, by path.
    QHash<QString, bool> ClosedBranches;
    QHash<QString, int> ScrollPoses;

    // Chooses the language to show for Requested (the caret's language).
    void SetCurrentLang(int Requested);
    // Rebuilds the tree for CurrentLang from the active document.
    void ExecuteExplorer(bool ClearCache);
    void ResetExplorer();
    // Lays a list of items onto the tree, reusing the nodes of items that
    // are still there. Rebuild: start from an empty tree.
    void ApplyItems(const TExplorerItems &Items, bool Rebuild);
    void FilterTree();
    void ClickTree(QTreeWidgetItem *Item);
    void RestoreClosedBranches();

    // The item a node stands for, as last laid onto the tree; null for a
    // node that is not there.
    const TExplorerItem *ItemOf(const QTreeWidgetItem *Node) const;
    static bool IsCategory(const QTreeWidgetItem *Item);
    // The path a branch's state is remembered under.
    QString BranchKey(const QTreeWidgetItem *Item) const;

    // Takes up the active document when the panel shows. From then on the
    // caret-context features drive it: a document switch or a change of the
    // caret's language rebuilds the tree (Rebuild), an edit rebuilds it after
    // a short pause (SourceChanged), a caret move selects the item that holds
    // the caret (FollowCaret).
    void FollowActiveDocument();
    void Rebuild(bool ClearCache);
    void SourceChanged();
    void FollowCaret();

protected:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    void buildControls();
    void rememberBranchState(QTreeWidgetItem *Item, bool Collapsed);
    void showLanguageButtons(bool Html, bool Css, bool Markdown);
    void selectCaretItem();
    void focusItem(int Index);
    // What follows the laying of new items onto the tree.
    void itemsLaid(bool ScrollBack);
    // Key: what the items were built for (the language, the document type and the
    // builder's options), so that a result read for other settings is not reused.
    void buildAside(editor::TCustomEasyEdit &Edit,
                    const std::function<TExplorerItems(const QString &)> &Build, bool Fresh,
                    bool ScrollBack, int Key);
    void readAside(editor::TCustomEasyEdit &Edit,
                   const std::function<TExplorerItems(const QString &)> &Build, bool Fresh,
                   bool ScrollBack, int Key);
    void hookEditor(editor::TCustomEasyEdit *Edit);
    void sourceChanged();
    int caretLanguage() const;

    QPointer<editor::TCustomEasyEdit> FEditor;
    std::vector<QPointer<editor::TCustomEasyEdit>> FHooked;
    QTimer FEditTimer;
    // The last items laid onto the tree and their nodes, for following the
    // caret without reading the document again.
    QList<TExplorerItem> FItems;
    std::vector<QTreeWidgetItem *> FPlaced;
    QHash<const QTreeWidgetItem *, int> FIndexOf;
    int FLastCaret = -1;
    // The filter box selected its text on the click since the mouse came.
    bool FFilterSelected = false;
    int FDocType = 0;
    // Counts the rebuilds, so that a result read aside that a later rebuild overtook
    // is dropped.
    quint64 FBuildGeneration = 0;
    // The items last read aside for a few big documents, each with the text state it was
    // read from: switching back to a document that did not change since lays them again
    // instead of reading its beginning once more. A store is told apart by its fold stamp,
    // which no other store shares, so a freed store's entry is never taken for a new one.
    struct TAsideItems {
        const void *Store = nullptr;
        quint64 Stamp = 0, Changes = 0;
        int Key = 0;
        TExplorerItems Items;
    };
    std::vector<TAsideItems> FAsideItems;
    // One reading at a time: a switch through several big documents reads only the last.
    QThreadPool FAsidePool;
};

// The program's panel; null before it is made.
TpnExplorer *pnExplorer();
TpnExplorer *CreateExplorerPanel(QWidget *Parent);

} // namespace search
