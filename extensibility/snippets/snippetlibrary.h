#pragma once

// The user's snippet library: a tree of folders holding snippets, each a
// text for before the caret and one for after it (to wrap a selection), an
// optional shortcut and call word. Kept in "library.xml" in the user data
// folder. Also the prompt tokens ("%[prompt]%", "%[prompt]=[default]%")
// that ask the user for values when a snippet is inserted.

#include "foundation/XMLWorks2.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace extensibility {

class TSnippetCollectionItem : public foundation::TXMLCollectionItem {
public:
    QString ClassName() const override { return QStringLiteral("TSnippetCollectionItem"); }
    void DefineProperties(foundation::TXMLProperties &P) override;

    QString Title;
    QString Contents1;
    QString Contents2;
    int ShCut = 0;
    QString CallWord;
};

class TSnippetCollection : public foundation::TXMLCollection {
public:
    TSnippetCollection() : TXMLCollection(foundation::XMLItemClass<TSnippetCollectionItem>()) {}
    QString ClassName() const override { return QStringLiteral("TSnippetCollection"); }
    TSnippetCollectionItem *Snippet(int Index) const
    {
        return ItemAs<TSnippetCollectionItem>(Index);
    }
    bool SnippetExists(const QString &ATitle) const;
    bool AddSnippet(const QString &ATitle, const QString &AContents1, const QString &AContents2,
                    const QString &ACallword, int ShCut);
};

class TFolderCollection;

class TFolderCollectionItem : public foundation::TXMLCollectionItem {
public:
    TFolderCollectionItem();
    ~TFolderCollectionItem() override;
    QString ClassName() const override { return QStringLiteral("TFolderCollectionItem"); }
    void DefineProperties(foundation::TXMLProperties &P) override;

    QString Title;
    std::unique_ptr<TFolderCollection> SubFolders;
    TSnippetCollection Snippets;
    bool Expanded = false;
};

class TFolderCollection : public foundation::TXMLCollection {
public:
    TFolderCollection() : TXMLCollection(foundation::XMLItemClass<TFolderCollectionItem>()) {}
    QString ClassName() const override { return QStringLiteral("TFolderCollection"); }
    TFolderCollectionItem *Folder(int Index) const { return ItemAs<TFolderCollectionItem>(Index); }
    bool FolderExists(const QString &ATitle) const;
    bool AddFolder(const QString &ATitle);
};

using TSnippetArray = std::vector<TSnippetCollectionItem *>;

// Tree nodes: folders carry image index 0 (1 while expanded), snippets 2,
// kept in the item's data under this role.
constexpr int kImageIndexRole = Qt::UserRole + 1;
constexpr int kImageFolder = 0;
constexpr int kImageFolderOpen = 1;
constexpr int kImageSnippet = 2;
bool IsSnippetNode(const QTreeWidgetItem *Node);

class TSnippetLibrary {
public:
    explicit TSnippetLibrary(const QString &FName);
    TFolderCollection &Folders() { return FFolders; }
    const QString &FileName() const { return FFileName; }
    // False when the file could not be written (the user was told).
    bool SaveToFile();
    void GetTemplateSnippets(TSnippetArray &Snippets) const;
    void LoadTree(QTreeWidget *Tree) const;
    void SaveExpand(QTreeWidget *Tree);

private:
    QString FFileName;
    TFolderCollection FFolders;
};

// The program's one library, null before the main window makes it.
TSnippetLibrary *SnippetLibrary();
void CreateSnippetLibrary(const QString &FileName);
void FreeSnippetLibrary();

// Visits every folder after its sub-folders (the order of the library's
// template and shortcut lists), with a stack of its own. PathOf gives the
// path of the folder that holds it ("A\B\", empty at the top), made only
// when asked for.
using TFolderVisit = std::function<void(const TFolderCollectionItem &Folder,
                                        const std::function<QString()> &PathOf)>;
void VisitFoldersAfterSubFolders(const TFolderCollection &Folders, const TFolderVisit &Visit);

// The whole "library.xml" for Folders: a folder's elements in the order
// title, sub-folders, snippets, expanded; a snippet's title, texts,
// shortcut, call word and the dotted texts. Written with a stack of its
// own, in time linear in the library's size however deep it nests.
QString LibraryFileText(const TFolderCollection &Folders);

TFolderCollectionItem *FindFolderByPath(TFolderCollection &Folders, const QString &Path);
foundation::TXMLCollectionItem *FindCollectionItemByTitle(const foundation::TXMLCollection &C,
                                                          const QString &Title);
QString GetTreeNodePath(const QTreeWidgetItem *Node);
// The snippet a tree node stands for; null for a folder node or when the
// library no longer has it.
TSnippetCollectionItem *SnippetOfNode(TFolderCollection &Folders, const QTreeWidgetItem *Node);

void ExpandSnippetPrompts(const QString &Text, bool &Cancelled, QString &Result);

} // namespace extensibility
