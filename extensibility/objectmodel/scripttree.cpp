/*
 * Shows what a plug-in's script engine holds as a Qt tree with four fixed groups. UpdateItems
 * reads the engine's global names, filters and sorts them, and builds the tree anew; Selected and
 * Items then answer from the tree, not from the engine, so they show the state of the last update.
 * The widget belongs to the control it sits on and can vanish before this object does, so methods
 * reach it through live(), which raises a script error when it is gone.
 */
#include "extensibility/objectmodel/scripttree.h"

#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/objectmodel/scriptableform.h"
#include "extensibility/objectmodel/scriptcontrols.h"
#include "extensibility/objectmodel/scriptdownloads.h"
#include "extensibility/plugins/pluginscripts.h"

#include <QDockWidget>
#include <QJSEngine>
#include <QJSValueIterator>
#include <QLayout>
#include <QMetaMethod>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <map>

namespace extensibility {

namespace {

// UpdateItems picks a group by its index in this list, so the order and the count of four must
// match the code there.
const char *const kGroups[] = {"Objects", "Functions", "Types", "Variables"};

} // namespace

TScriptTree::TScriptTree(QWidget *Parent, TPluginScript *Owner)
    : QObject(Owner), FTree(new QTreeWidget(Parent)), FOwner(Owner)
{
    KeepProgramOwnership(this);
    FTree->setObjectName(QStringLiteral("ScriptTree"));
    FTree->setHeaderHidden(true);
    // Without a parent the tree is a window of its own that is never shown here; it is filled all
    // the same, so Items works on it.
    if (Parent) {
        if (!Parent->layout()) {
            auto *layout = new QVBoxLayout(Parent);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        Parent->layout()->addWidget(FTree);
        FTree->show();
    }
    UpdateItems();
}

TScriptTree::~TScriptTree()
{
    // The tree lives as long as the control it sits on, or goes with the
    // plug-in when it has none.
    if (FTree && !FTree->parent())
        delete FTree;
}

// Callers answer with a neutral value on null: false, 0 or an empty text or list.
QTreeWidget *TScriptTree::live() const
{
    if (!FTree)
        RaiseObjectGone(this, "tree");
    return FTree;
}

bool TScriptTree::Visible() const
{
    QTreeWidget *t = live();
    return t && t->isVisible();
}

void TScriptTree::SetVisible(bool Value)
{
    if (QTreeWidget *t = live())
        t->setVisible(Value);
}

// Counts the groups, not the names, so it is 4 after an update.
int TScriptTree::Count() const
{
    QTreeWidget *t = live();
    return t ? t->topLevelItemCount() : 0;
}

// Only an item below a group counts as a pick; a group heading gives an empty text. For a member
// the bare name is returned, without the object it belongs to.
QString TScriptTree::Selected() const
{
    QTreeWidget *t = live();
    return t && t->currentItem() && t->currentItem()->parent() ? t->currentItem()->text(0)
                                                               : QString();
}

void TScriptTree::UpdateItems()
{
    QTreeWidget *t = live();
    if (!t || !FOwner)
        return;
    QJSEngine &js = FOwner->Engine().JS();
    const QJSValue global = js.globalObject();
    std::map<QString, QJSValue> sorted;
    // The function is called without an object, so "this" is the global object.
    // getOwnPropertyNames also lists names that a for-in loop would pass over.
    const QVariantList names =
        js.evaluate(QStringLiteral("(function () { return Object.getOwnPropertyNames(this); })()"))
            .toVariant()
            .toList();
    for (const QVariant &n : names) {
        // Kept are names that begin with a capital letter, and callables among them only if they
        // have a prototype. So TDocType and Editor stay, while dtHTML and parseInt go. The empty
        // test must come before at(0).
        const QString name = n.toString();
        // The program's helpers and the language's own library are no part of the script.
        if (name.startsWith(QLatin1Char('$')) || name.startsWith(QLatin1String("__")) ||
            name.isEmpty() || !name.at(0).isUpper() ||
            (global.property(name).isCallable() &&
             global.property(name).property(QStringLiteral("prototype")).isUndefined()))
            continue;
        sorted.emplace(name, global.property(name));
    }
    // Everything is built again, so the user's pick is lost.
    t->clear();
    QTreeWidgetItem *groups[4];
    for (int i = 0; i < 4; ++i)
        groups[i] = new QTreeWidgetItem(t, {QLatin1String(kGroups[i])});
    for (const auto &[name, value] : sorted) {
        // The order of the tests matters: a wrapped QObject and a function are both objects too,
        // so the plain object test comes last. Editor thus lands in Objects, and TDocType in Types
        // with its values below it.
        if (QObject *object = value.toQObject()) {
            auto *item = new QTreeWidgetItem(groups[0], {name});
            const QMetaObject *meta = object->metaObject();
            // Starting at QObject's own counts leaves out what every object inherits, such as
            // deleteLater and objectName.
            for (int i = QObject::staticMetaObject.methodCount(); i < meta->methodCount(); ++i)
                if (meta->method(i).access() == QMetaMethod::Public &&
                    meta->method(i).methodType() != QMetaMethod::Signal)
                    new QTreeWidgetItem(item, {QString::fromLatin1(meta->method(i).name())});
            for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
                new QTreeWidgetItem(item, {QString::fromLatin1(meta->property(i).name())});
        } else if (value.isCallable()) {
            new QTreeWidgetItem(groups[1], {name});
        } else if (value.isObject()) {
            auto *item = new QTreeWidgetItem(groups[2], {name});
            QJSValueIterator it(value);
            while (it.hasNext()) {
                it.next();
                new QTreeWidgetItem(item, {it.name()});
            }
        } else {
            new QTreeWidgetItem(groups[3], {name});
        }
    }
}

// The group name is matched without regard to case and an unknown one gives an empty list. Members
// of an object are one level deeper and are not included.
QStringList TScriptTree::Items(const QString &Group) const
{
    QStringList list;
    if (QTreeWidget *t = live())
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            if (t->topLevelItem(i)->text(0).compare(Group, Qt::CaseInsensitive) == 0)
                for (int k = 0; k < t->topLevelItem(i)->childCount(); ++k)
                    list << t->topLevelItem(i)->child(k)->text(0);
    return list;
}

void TScriptTree::Free()
{
    // FTree becomes null by itself here, so a call before the delayed deletion raises the error,
    // and the destructor finds nothing left to delete.
    delete FTree;
    deleteLater();
}

TScriptTreeClass::TScriptTreeClass(TPluginScript *Owner) : QObject(Owner), FOwner(Owner)
{
    KeepProgramOwnership(this);
}

QObject *TScriptTreeClass::Create(QObject *AOwner)
{
    QWidget *host = ScriptHostWidget(AOwner);
    // No owner at all is allowed and makes a hidden tree; only an owner that has no widget is an
    // error.
    if (AOwner && !host) {
        FOwner->Engine().JS().throwError(
            QStringLiteral("TScriptTree.Create needs a dock panel or a window control as owner"));
        return nullptr;
    }
    return new TScriptTree(host, FOwner);
}

} // namespace extensibility
