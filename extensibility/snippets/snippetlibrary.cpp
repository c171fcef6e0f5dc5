#include "extensibility/snippets/snippetlibrary.h"

#include "extensibility/userfiles/userxmlfile.h"

#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QFileInfo>
#include <QHash>
#include <QTreeWidget>

#include <functional>

namespace extensibility {

namespace {

QString withoutBackslashes(QString Title)
{
    return Title.remove(u'\\');
}

// The dotted form keeps blanks and line breaks at the ends of a text, which
// the plain element loses to the reader's trimming.
foundation::TXMLProperty dotted(const QString &Name, QString *Field)
{
    return {Name, foundation::TXMLPropertyKind::String,
            [Field] { return foundation::XMLEscapeUnicode(u'.' + *Field + u'.'); },
            [Field](const QString &T) {
                const QString s = foundation::XMLUnescape(T);
                if (s.size() >= 2 && s.startsWith(u'.') && s.endsWith(u'.'))
                    *Field = s.mid(1, s.size() - 2);
            }};
}

void addNodes(const TFolderCollection &Folders, QTreeWidget *Tree, QTreeWidgetItem *Parent,
              std::vector<std::pair<QTreeWidgetItem *, bool>> &Expand)
{
    for (int i = 0; i < Folders.Count(); ++i) {
        TFolderCollectionItem *f = Folders.Folder(i);
        auto *node = Parent ? new QTreeWidgetItem(Parent) : new QTreeWidgetItem(Tree);
        node->setText(0, f->Title);
        node->setData(0, kImageIndexRole, kImageFolder);
        addNodes(*f->SubFolders, Tree, node, Expand);
        for (int k = 0; k < f->Snippets.Count(); ++k) {
            auto *s = new QTreeWidgetItem(node);
            s->setText(0, f->Snippets.Snippet(k)->Title);
            s->setData(0, kImageIndexRole, kImageSnippet);
        }
        Expand.emplace_back(node, f->Expanded);
    }
}

void templates(const TFolderCollection &Folders, TSnippetArray &Out)
{
    for (int i = 0; i < Folders.Count(); ++i) {
        TFolderCollectionItem *f = Folders.Folder(i);
        templates(*f->SubFolders, Out);
        for (int k = 0; k < f->Snippets.Count(); ++k)
            if (!f->Snippets.Snippet(k)->CallWord.isEmpty())
                Out.push_back(f->Snippets.Snippet(k));
    }
}

std::unique_ptr<TSnippetLibrary> gLibrary;

} // namespace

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

TFolderCollectionItem::TFolderCollectionItem() : SubFolders(std::make_unique<TFolderCollection>())
{
}

TFolderCollectionItem::~TFolderCollectionItem() = default;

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

bool IsSnippetNode(const QTreeWidgetItem *Node)
{
    return Node && Node->data(0, kImageIndexRole).toInt() == kImageSnippet;
}

TSnippetLibrary::TSnippetLibrary(const QString &FName) : FFileName(FName)
{
    LoadUserCollection(FFolders, FFileName, QStringLiteral("snippet library"));
}

bool TSnippetLibrary::SaveToFile()
{
    foundation::ForceFolders(QFileInfo(FFileName).path());
    return SaveUserCollection(FFolders, FFileName, FFolders.Count() > 0,
                              QStringLiteral("snippet library"));
}

void TSnippetLibrary::GetTemplateSnippets(TSnippetArray &Snippets) const
{
    Snippets.clear();
    templates(FFolders, Snippets);
}

void TSnippetLibrary::LoadTree(QTreeWidget *Tree) const
{
    Tree->setUpdatesEnabled(false);
    Tree->clear();
    std::vector<std::pair<QTreeWidgetItem *, bool>> expand;
    addNodes(FFolders, Tree, nullptr, expand);
    for (auto &[node, open] : expand) {
        node->setExpanded(open);
        node->setData(0, kImageIndexRole, open ? kImageFolderOpen : kImageFolder);
    }
    Tree->setUpdatesEnabled(true);
}

void TSnippetLibrary::SaveExpand(QTreeWidget *Tree)
{
    std::function<void(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *Node) {
        if (!IsSnippetNode(Node))
            if (TFolderCollectionItem *f = FindFolderByPath(FFolders, GetTreeNodePath(Node)))
                f->Expanded = Node->isExpanded();
        for (int i = 0; i < Node->childCount(); ++i)
            walk(Node->child(i));
    };
    for (int i = 0; i < Tree->topLevelItemCount(); ++i)
        walk(Tree->topLevelItem(i));
}

TSnippetLibrary *SnippetLibrary()
{
    return gLibrary.get();
}

void CreateSnippetLibrary(const QString &FileName)
{
    gLibrary = std::make_unique<TSnippetLibrary>(FileName);
}

void FreeSnippetLibrary()
{
    gLibrary.reset();
}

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

QString GetTreeNodePath(const QTreeWidgetItem *Node)
{
    QString path;
    for (; Node; Node = Node->parent())
        path.prepend(Node->text(0) + u'\\');
    return path;
}

TSnippetCollectionItem *SnippetOfNode(TFolderCollection &Folders, const QTreeWidgetItem *Node)
{
    if (!IsSnippetNode(Node) || !Node->parent())
        return nullptr;
    TFolderCollectionItem *f = FindFolderByPath(Folders, GetTreeNodePath(Node->parent()));
    return f ? static_cast<TSnippetCollectionItem *>(
                   FindCollectionItemByTitle(f->Snippets, Node->text(0)))
             : nullptr;
}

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
        if (end < 0)
            break;
        const QString inner = text.mid(start + open.size(), end - start - open.size());
        text.remove(start, end + close.size() - start);
        const qsizetype eq = inner.indexOf(split);
        const QString prompt = eq < 0 ? inner : inner.left(eq);
        QString answer = eq < 0 ? QString() : inner.mid(eq + split.size());
        if (auto it = answers.constFind(prompt); it != answers.constEnd()) {
            answer = *it;
        } else if (foundation::InputQuery(foundation::strValueInput, prompt, answer)) {
            answers.insert(prompt, answer);
        } else {
            Cancelled = true;
            answer.clear();
        }
        text.insert(start, answer);
        from = start + answer.size();
    }
    Result = text;
}

} // namespace extensibility
