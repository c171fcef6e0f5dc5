/*
 * Keeps a nested collection of folders and snippets, loads it from a user file and saves it back,
 * and shows it as tree-widget nodes. A node holds no pointer to its item: the two are matched by
 * titles, from the top level down, so a title changed on one side alone breaks the link. Walks
 * over the whole folder tree keep their pending levels in a vector instead of recursing. One
 * library serves the program, and the item pointers handed out belong to it and end with it.
 * Expanding prompt tokens is separate and works on plain text.
 */
#include "extensibility/snippets/snippetlibrary.h"

#include "extensibility/userfiles/userxmlfile.h"

#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QFileInfo>
#include <QHash>
#include <QTreeWidget>

#include <vector>

namespace extensibility {

namespace {

// A backslash separates the titles in a path, so a title that kept one would be read by
// FindFolderByPath as two levels. "A\B" is stored as "AB".
QString withoutBackslashes(QString Title)
{
    return Title.remove(u'\\');
}

// The dotted form keeps blanks and line breaks at the ends of a text, which
// the plain element loses to the reader's trimming.
foundation::TXMLProperty dotted(const QString &Name, QString *Field)
{
    // Both lambdas keep the bare Field pointer, so the property must not outlive the item that
    // owns the text. A text of one blank is written as ". ." before escaping.
    return {Name, foundation::TXMLPropertyKind::String,
            [Field] { return foundation::XMLEscapeUnicode(u'.' + *Field + u'.'); },
            [Field](const QString &T) {
                const QString s = foundation::XMLUnescape(T);
                // Text without both dots leaves the field as it was. The length test stops a lone
                // "." from counting as opening and closing dot at once, while ".." is a valid
                // empty text.
                if (s.size() >= 2 && s.startsWith(u'.') && s.endsWith(u'.'))
                    *Field = s.mid(1, s.size() - 2);
            }};
}

// A walk over the folder tree with a stack of its own: libraries nest
// thousands of folders deep, deeper than the call stack reaches.
struct TFolderStep {
    // Next is the sub-folder to enter next, so while a deeper level is on the stack, the folder it
    // belongs to is Next - 1.
    const TFolderCollection *Folders;
    int Next = 0;
};

// Sole owner of the library; SnippetLibrary only lends the pointer.
std::unique_ptr<TSnippetLibrary> gLibrary;

} // namespace

// A level is pushed for each folder entered, and the folder is visited when its level is popped.
// With A holding B and C, the order is B, C, A.
void VisitFoldersAfterSubFolders(const TFolderCollection &Folders, const TFolderVisit &Visit)
{
    std::vector<TFolderStep> path{{&Folders}};
    // Runs while the top of the stack is the collection holding the visited folder. That last
    // level is left out, since its Next - 1 is the visited folder itself: for B inside A only the
    // first level counts, giving "A\". It refers to the local stack, so a visitor must not keep it
    // after returning.
    const auto pathOf = [&path] {
        QString text;
        for (size_t i = 0; i + 1 < path.size(); ++i)
            text += path[i].Folders->Folder(path[i].Next - 1)->Title + u'\\';
        return text;
    };
    while (!path.empty()) {
        TFolderStep &step = path.back();
        if (step.Next < step.Folders->Count()) {
            // Next is advanced before the push. The push may move the vector's storage and leave
            // step dangling, so the loop starts over and fetches it anew.
            path.push_back({step.Folders->Folder(step.Next++)->SubFolders.get()});
            continue;
        }
        path.pop_back();
        // The last level popped is the top collection, which belongs to no folder.
        if (path.empty())
            break;
        Visit(*path.back().Folders->Folder(path.back().Next - 1), pathOf);
    }
}

QString LibraryFileText(const TFolderCollection &Folders)
{
    return UserCollectionText(Folders);
}

// Each of the two contents is bound twice to the same field, once plain and once dotted.
void TSnippetCollectionItem::DefineProperties(foundation::TXMLProperties &P)
{
    P.String("Title", &Title);
    P.String("Contents1", &Contents1);
    P.String("Contents2", &Contents2);
    P.Integer("ShCut", &ShCut);
    P.String("CallWord", &CallWord);
    P.Add(dotted("Contents1Ex", &Contents1));
    P.Add(dotted("Contents2Ex", &Contents2));
}

bool TSnippetCollection::SnippetExists(const QString &ATitle) const
{
    return FindCollectionItemByTitle(*this, ATitle) != nullptr;
}

// A title already present, compared exactly, gives false and leaves the collection unchanged.
// Saving is left to the caller.
bool TSnippetCollection::AddSnippet(const QString &ATitle, const QString &AContents1,
                                    const QString &AContents2, const QString &ACallword, int ShCut)
{
    if (SnippetExists(ATitle))
        return false;
    auto *s = static_cast<TSnippetCollectionItem *>(Add());
    s->Title = withoutBackslashes(ATitle);
    s->Contents1 = AContents1;
    s->Contents2 = AContents2;
    s->CallWord = ACallword;
    s->ShCut = ShCut;
    return true;
}

// Starts with an empty collection rather than a null pointer, because the walks and the path
// lookup go straight into SubFolders. The body stands here since the header only forward-declares
// TFolderCollection ahead of this class.
TFolderCollectionItem::TFolderCollectionItem() : SubFolders(std::make_unique<TFolderCollection>())
{
}

TFolderCollectionItem::~TFolderCollectionItem()
{
    // The sub-folders are freed level by level, each emptied of its own
    // sub-folders first: freeing them one inside the other would take a
    // call per level.
    std::vector<std::unique_ptr<TFolderCollection>> levels;
    levels.push_back(std::move(SubFolders));
    while (!levels.empty()) {
        std::unique_ptr<TFolderCollection> level = std::move(levels.back());
        levels.pop_back();
        // Items whose sub-folders were moved out below come through their own destructor with a
        // null pointer, which ends here after one round.
        if (!level)
            continue;
        // This must happen before level goes out of scope: its items are then destroyed with
        // nothing beneath them, so destructors nest only one folder deep.
        for (int i = 0; i < level->Count(); ++i)
            levels.push_back(std::move(level->Folder(i)->SubFolders));
    }
}

void TFolderCollectionItem::DefineProperties(foundation::TXMLProperties &P)
{
    P.String("Title", &Title);
    P.Object("SubFolders", SubFolders.get());
    P.Object("Snippets", &Snippets);
    P.Boolean("Expanded", &Expanded);
}

bool TFolderCollection::FolderExists(const QString &ATitle) const
{
    return FindCollectionItemByTitle(*this, ATitle) != nullptr;
}

bool TFolderCollection::AddFolder(const QString &ATitle)
{
    if (FolderExists(ATitle))
        return false;
    static_cast<TFolderCollectionItem *>(Add())->Title = withoutBackslashes(ATitle);
    return true;
}

// A null node is no snippet. A node whose role was never set reads as 0, the folder index, and so
// counts as a folder.
bool IsSnippetNode(const QTreeWidgetItem *Node)
{
    return Node && Node->data(0, kImageIndexRole).toInt() == kImageSnippet;
}

TSnippetLibrary::TSnippetLibrary(const QString &FName) : FFileName(FName)
{
    LoadUserCollection(FFolders, FFileName, QStringLiteral("snippet library"));
}

// The directory is made first because the file cannot be created in a missing one. Snippets live
// only inside folders, so a folder count of zero means the library is empty.
bool TSnippetLibrary::SaveToFile()
{
    foundation::ForceFolders(QFileInfo(FFileName).path());
    return SaveUserFile(LibraryFileText(FFolders), FFileName, FFolders.Count() > 0,
                        QStringLiteral("snippet library"));
}

// Collects the snippets that have a call word, those of sub-folders before those of the folder
// around them. The array is cleared first, and its pointers are valid only as long as the snippets
// stay in the library.
void TSnippetLibrary::GetTemplateSnippets(TSnippetArray &Snippets) const
{
    Snippets.clear();
    VisitFoldersAfterSubFolders(FFolders, [&](const TFolderCollectionItem &F, const auto &) {
        for (int k = 0; k < F.Snippets.Count(); ++k)
            if (!F.Snippets.Snippet(k)->CallWord.isEmpty())
                Snippets.push_back(F.Snippets.Snippet(k));
    });
}

// Rebuilds the tree from nothing, so node pointers taken earlier are dead afterwards. Expansion
// states are not read from the old nodes; call SaveExpand first to keep them.
void TSnippetLibrary::LoadTree(QTreeWidget *Tree) const
{
    Tree->setUpdatesEnabled(false);
    Tree->clear();
    std::vector<std::pair<QTreeWidgetItem *, bool>> expand;
    struct TStep {
        const TFolderCollection *Folders;
        // The node of the folder whose sub-folders are being walked; null for the top level.
        QTreeWidgetItem *Parent;
        int Next = 0;
    };
    std::vector<TStep> path{{&FFolders, nullptr}};
    while (!path.empty()) {
        TStep &step = path.back();
        if (step.Next < step.Folders->Count()) {
            const TFolderCollectionItem *f = step.Folders->Folder(step.Next++);
            auto *node = step.Parent ? new QTreeWidgetItem(step.Parent) : new QTreeWidgetItem(Tree);
            node->setText(0, f->Title);
            node->setData(0, kImageIndexRole, kImageFolder);
            expand.emplace_back(node, f->Expanded);
            path.push_back({f->SubFolders.get(), node});
            continue;
        }
        // The sub-folders are in: the folder's snippets follow them.
        if (QTreeWidgetItem *node = step.Parent) {
            // A non-null Parent means at least two levels are on the stack. The one below the top
            // holds this folder, and its Next has already moved past it, hence the - 1.
            const TFolderCollectionItem *f =
                path[path.size() - 2].Folders->Folder(path[path.size() - 2].Next - 1);
            for (int k = 0; k < f->Snippets.Count(); ++k) {
                auto *s = new QTreeWidgetItem(node);
                s->setText(0, f->Snippets.Snippet(k)->Title);
                s->setData(0, kImageIndexRole, kImageSnippet);
            }
        }
        path.pop_back();
    }
    // Folders are opened only now, when their children are in place, and the image index is set to
    // agree with the state.
    for (auto &[node, open] : expand) {
        node->setExpanded(open);
        node->setData(0, kImageIndexRole, open ? kImageFolderOpen : kImageFolder);
    }
    Tree->setUpdatesEnabled(true);
}

// Changes only the folders in memory; SaveToFile has to follow for the states to reach the disk. A
// node without a matching folder is skipped together with everything under it.
void TSnippetLibrary::SaveExpand(QTreeWidget *Tree)
{
    // The tree and the folders side by side, each folder node matched with
    // the folder of its title among its parent's sub-folders.
    std::vector<std::pair<QTreeWidgetItem *, TFolderCollection *>> nodes;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        nodes.emplace_back(Tree->topLevelItem(i), &FFolders);
    while (!nodes.empty()) {
        auto [node, folders] = nodes.back();
        nodes.pop_back();
        // Without this test a snippet "X" beside a sub-folder "X" would match that folder by title
        // and could overwrite its state with the snippet node's own.
        if (IsSnippetNode(node))
            continue;
        auto *f = static_cast<TFolderCollectionItem *>(
            FindCollectionItemByTitle(*folders, node->text(0)));
        if (!f)
            continue;
        f->Expanded = node->isExpanded();
        for (int i = 0; i < node->childCount(); ++i)
            nodes.emplace_back(node->child(i), f->SubFolders.get());
    }
}

TSnippetLibrary *SnippetLibrary()
{
    return gLibrary.get();
}

// The new library is fully loaded before the old one is freed by the assignment. Pointers into the
// old one must not be used after this.
void CreateSnippetLibrary(const QString &FileName)
{
    gLibrary = std::make_unique<TSnippetLibrary>(FileName);
}

void FreeSnippetLibrary()
{
    gLibrary.reset();
}

// Takes a path with or without its closing backslash: "A\B\" is cut to "A\B" and looked up as A,
// then B inside it. An empty path gives null, because the top level is a collection and not a
// folder item.
TFolderCollectionItem *FindFolderByPath(TFolderCollection &Folders, const QString &Path)
{
    QString p = Path;
    if (p.endsWith(u'\\'))
        p.chop(1);
    if (p.isEmpty())
        return nullptr;
    TFolderCollection *level = &Folders;
    TFolderCollectionItem *found = nullptr;
    for (const QString &title : p.split(u'\\')) {
        if (!level)
            return nullptr;
        found = static_cast<TFolderCollectionItem *>(FindCollectionItemByTitle(*level, title));
        if (!found)
            return nullptr;
        level = found->SubFolders.get();
    }
    return found;
}

// Serves both kinds of collection by testing the item's type. The comparison is exact, and the
// first match wins. Callers cast the result down, which holds because each collection creates one
// item type.
foundation::TXMLCollectionItem *FindCollectionItemByTitle(const foundation::TXMLCollection &C,
                                                          const QString &Title)
{
    for (int i = 0; i < C.Count(); ++i) {
        foundation::TXMLCollectionItem *item = C.Items(i);
        if (auto *f = dynamic_cast<TFolderCollectionItem *>(item); f && f->Title == Title)
            return item;
        if (auto *s = dynamic_cast<TSnippetCollectionItem *>(item); s && s->Title == Title)
            return item;
    }
    return nullptr;
}

// Titles are gathered from the node upwards and joined in reverse, so B under A gives "A\B\". A
// null node gives an empty path.
QString GetTreeNodePath(const QTreeWidgetItem *Node)
{
    QStringList titles;
    for (; Node; Node = Node->parent())
        titles << Node->text(0);
    QString path;
    for (auto it = titles.crbegin(); it != titles.crend(); ++it)
        path += *it + u'\\';
    return path;
}

TSnippetCollectionItem *SnippetOfNode(TFolderCollection &Folders, const QTreeWidgetItem *Node)
{
    if (!IsSnippetNode(Node) || !Node->parent())
        return nullptr;
    // The title is then sought only among this folder's snippets, so a sub-folder of the same name
    // cannot be taken for the snippet.
    TFolderCollectionItem *f = FindFolderByPath(Folders, GetTreeNodePath(Node->parent()));
    return f ? static_cast<TSnippetCollectionItem *>(
                   FindCollectionItemByTitle(f->Snippets, Node->text(0)))
             : nullptr;
}

// Replaces each token from left to right. In "%[Name]=[Bob]%" the closing mark is found at 12, the
// inner text is "Name]=[Bob", and the split at 4 gives the prompt "Name" and the default "Bob".
void ExpandSnippetPrompts(const QString &Text, bool &Cancelled, QString &Result)
{
    Cancelled = false;
    QHash<QString, QString> answers;
    QString text = Text;
    static const QString open = QStringLiteral("%["), close = QStringLiteral("]%"),
                         split = QStringLiteral("]=[");
    // The search goes on after each inserted answer, so an answer that
    // itself looks like a token is taken as it is and the loop ends.
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(close, start + open.size());
        // An opening mark that is never closed stays in the text as it is.
        if (end < 0)
            break;
        const QString inner = text.mid(start + open.size(), end - start - open.size());
        text.remove(start, end + close.size() - start);
        const qsizetype eq = inner.indexOf(split);
        const QString prompt = eq < 0 ? inner : inner.left(eq);
        QString answer = eq < 0 ? QString() : inner.mid(eq + split.size());
        // A prompt that occurs again takes the earlier answer without asking, and its own default
        // is ignored.
        if (auto it = answers.constFind(prompt); it != answers.constEnd()) {
            answer = *it;
        } else if (foundation::InputQuery(foundation::strValueInput, prompt, answer)) {
            answers.insert(prompt, answer);
        } else {
            // The flag stays set whatever later prompts return, and Result is filled all the same,
            // so the caller has to test Cancelled before using the text.
            Cancelled = true;
            answer.clear();
        }
        text.insert(start, answer);
        from = start + answer.size();
    }
    Result = text;
}

} // namespace extensibility
