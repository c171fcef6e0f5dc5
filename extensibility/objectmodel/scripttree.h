#pragma once

// `TScriptTree`: the script engine's tree control, a tree of what the
// plug-in's engine holds (objects with their members, functions, types and
// variables), placed on a control the plug-in owns, such as its dock panel.
// Script editors show it to let the user pick a name; `Selected` is the
// name picked.

#include <QObject>
#include <QPointer>

class QTreeWidget;

namespace extensibility {

class TPluginScript;

class TScriptTree : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(QString Selected READ Selected)
public:
    TScriptTree(QWidget *Parent, TPluginScript *Owner);
    ~TScriptTree() override;

    QTreeWidget *Tree() const { return FTree; }

    bool Visible() const;
    void SetVisible(bool Value);
    int Count() const;
    QString Selected() const;

    // Fills the tree again from the engine as it is now.
    Q_INVOKABLE void UpdateItems();
    // The names under one top-level group ("Objects", "Functions", "Types",
    // "Variables").
    Q_INVOKABLE QStringList Items(const QString &Group) const;
    Q_INVOKABLE void Free();

private:
    QTreeWidget *live() const;

    QPointer<QTreeWidget> FTree;
    QPointer<TPluginScript> FOwner;
};

class TScriptTreeClass : public QObject {
    Q_OBJECT
public:
    explicit TScriptTreeClass(TPluginScript *Owner);
    // AOwner: a dock panel or a component of the main window; the tree
    // fills it. Without one the tree is made hidden.
    Q_INVOKABLE QObject *Create(QObject *AOwner);

private:
    TPluginScript *FOwner;
};

} // namespace extensibility
