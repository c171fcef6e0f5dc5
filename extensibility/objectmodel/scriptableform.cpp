/*
 * Lets plug-in scripts find the main window and the named panels, bars, menus, status labels and
 * timers inside it, and read or change them. The component list is gathered anew from the main
 * window for each lookup and feeds both the global script names and the searches by name or index.
 * What a script receives is a wrapper that belongs to its plug-in. The wrapper's properties go
 * through live(), which reports a closed component, and then cast the target to the kind they
 * handle; where the cast fails, a read gives an empty value and a write does nothing.
 */
#include "extensibility/objectmodel/scriptableform.h"

#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/plugins/pluginscripts.h"

#include "shell/mainwindow/pernolyu.h"

#include <QAction>
#include <QDockWidget>
#include <QJSEngine>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

namespace extensibility {

namespace {

// Components a script may name: what the window is built of, not the
// toolkit's inner parts.
bool isComponent(QObject *Object)
{
    // The name can become a global script variable, so it has to read as a plain identifier; an
    // empty name, or one with a space or a dot, keeps the object out.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z][A-Za-z0-9_]*$"));
    if (!name.match(Object->objectName()).hasMatch())
        return false;
    if (qobject_cast<QDockWidget *>(Object) || qobject_cast<QToolBar *>(Object) ||
        qobject_cast<QMenuBar *>(Object) || qobject_cast<QMenu *>(Object) ||
        qobject_cast<QStatusBar *>(Object) || qobject_cast<QTimer *>(Object))
        return true;
    // Only labels placed directly in a status bar count; a label inside some other widget is left
    // out.
    if (auto *label = qobject_cast<QLabel *>(Object))
        return qobject_cast<QStatusBar *>(label->parent()) != nullptr;
    return Object->objectName() == QLatin1String("DockSite");
}

QString textOf(QObject *O)
{
    // Menus and labels are widgets too, so they must be tested before the general widget case, or
    // their window title would be returned instead of their text. A timer has no text and gives an
    // empty string.
    if (auto *m = qobject_cast<QMenu *>(O))
        return m->title();
    if (auto *l = qobject_cast<QLabel *>(O))
        return l->text();
    if (auto *w = qobject_cast<QWidget *>(O))
        return w->windowTitle();
    return QString();
}

// One wrapper per component and plug-in, however often it is looked up.
TScriptableComponent *wrap(QObject *Target, TPluginScript *Owner)
{
    // The wrappers are direct children of the plug-in, so that child list serves as the cache and
    // a new wrapper is found there next time.
    for (auto *c : Owner->findChildren<TScriptableComponent *>(Qt::FindDirectChildrenOnly))
        if (c->Target() == Target)
            return c;
    return new TScriptableComponent(Target, Owner);
}

} // namespace

QList<QObject *> ScriptableComponents()
{
    QList<QObject *> list;
    shell::TMirovel *main = shell::Mirovel();
    if (!main)
        return list;
    // The main window must stay first: ComponentCount and Components skip entry 0 on that
    // assumption.
    list << main;
    for (QObject *o : main->findChildren<QObject *>())
        if (isComponent(o))
            list << o;
    return list;
}

void RegisterMainWindowComponents(TPluginScript &Owner)
{
    QJSEngine &js = Owner.Engine().JS();
    QJSValue global = js.globalObject();
    for (QObject *o : ScriptableComponents()) {
        const QString name = o->objectName();
        // A name already defined in the engine is kept, so a component can't replace a built-in
        // object, and of two components with the same name the first one wins.
        if (name.isEmpty() || !global.property(name).isUndefined())
            continue;
        global.setProperty(name, js.newQObject(wrap(o, &Owner)));
    }
}

TScriptableComponent::TScriptableComponent(QObject *Target, TPluginScript *Owner)
    : QObject(Owner), FTarget(Target), FOwner(Owner)
{
    KeepProgramOwnership(this);
}

QObject *TScriptableComponent::live() const
{
    // The error is raised in the script, but C++ execution carries on and null is returned, so
    // callers must cope with null; qobject_cast passes it through as null.
    if (!FTarget)
        RaiseObjectGone(this, "component");
    return FTarget;
}

QString TScriptableComponent::Name() const
{
    QObject *o = live();
    return o ? o->objectName() : QString();
}

QString TScriptableComponent::ClassName() const
{
    QObject *o = live();
    if (!o)
        return QString();
    // Scripts see these fixed names, not the Qt class names. Tool bars and the menu bar share one,
    // and what matches no case, such as DockSite, gets the last.
    if (qobject_cast<shell::TMirovel *>(o))
        return QStringLiteral("TMirovel");
    if (qobject_cast<QDockWidget *>(o))
        return QStringLiteral("TLMDDockPanel");
    if (qobject_cast<QToolBar *>(o) || qobject_cast<QMenuBar *>(o))
        return QStringLiteral("TdxBar");
    if (qobject_cast<QMenu *>(o))
        return QStringLiteral("TPopupMenu");
    if (qobject_cast<QStatusBar *>(o))
        return QStringLiteral("TStatusBar");
    if (qobject_cast<QLabel *>(o))
        return QStringLiteral("TStatusPanel");
    if (qobject_cast<QTimer *>(o))
        return QStringLiteral("TTimer");
    return QStringLiteral("TWinControl");
}

QString TScriptableComponent::Caption() const
{
    QObject *o = live();
    return o ? textOf(o) : QString();
}

void TScriptableComponent::SetCaption(const QString &Value)
{
    QObject *o = live();
    if (auto *m = qobject_cast<QMenu *>(o))
        m->setTitle(Value);
    else if (auto *l = qobject_cast<QLabel *>(o))
        l->setText(Value);
    else if (auto *w = qobject_cast<QWidget *>(o))
        w->setWindowTitle(Value);
}

bool TScriptableComponent::Visible() const
{
    QObject *o = live();
    // A timer has no visibility, so its running state is reported; SetVisible leaves timers alone.
    if (auto *t = qobject_cast<QTimer *>(o))
        return t->isActive();
    auto *w = qobject_cast<QWidget *>(o);
    return w && w->isVisible();
}

void TScriptableComponent::SetVisible(bool Value)
{
    if (auto *w = qobject_cast<QWidget *>(live()))
        w->setVisible(Value);
}

bool TScriptableComponent::Enabled() const
{
    QObject *o = live();
    if (auto *t = qobject_cast<QTimer *>(o))
        return t->isActive();
    auto *w = qobject_cast<QWidget *>(o);
    return w && w->isEnabled();
}

void TScriptableComponent::SetEnabled(bool Value)
{
    QObject *o = live();
    // Starting a timer that already runs restarts its current period.
    if (auto *t = qobject_cast<QTimer *>(o))
        Value ? t->start() : t->stop();
    else if (auto *w = qobject_cast<QWidget *>(o))
        w->setEnabled(Value);
}

QString TScriptableComponent::Hint() const
{
    auto *w = qobject_cast<QWidget *>(live());
    return w ? w->toolTip() : QString();
}

void TScriptableComponent::SetHint(const QString &Value)
{
    if (auto *w = qobject_cast<QWidget *>(live()))
        w->setToolTip(Value);
}

int TScriptableComponent::Left() const
{
    // The position is relative to the parent widget, or to the screen for a top-level window.
    auto *w = qobject_cast<QWidget *>(live());
    return w ? w->x() : 0;
}

int TScriptableComponent::Top() const
{
    auto *w = qobject_cast<QWidget *>(live());
    return w ? w->y() : 0;
}

int TScriptableComponent::Width() const
{
    auto *w = qobject_cast<QWidget *>(live());
    return w ? w->width() : 0;
}

int TScriptableComponent::Height() const
{
    auto *w = qobject_cast<QWidget *>(live());
    return w ? w->height() : 0;
}

int TScriptableComponent::Interval() const
{
    auto *t = qobject_cast<QTimer *>(live());
    return t ? t->interval() : 0;
}

// Values below 1 become 1 millisecond, since a Qt timer with interval 0 fires on every pass of the
// event loop.
void TScriptableComponent::SetInterval(int Value)
{
    // The program's timers keep working: a script may slow them, not spin them.
    if (auto *t = qobject_cast<QTimer *>(live()))
        t->setInterval(std::max(Value, 1));
}

int TScriptableComponent::ComponentCount() const
{
    // The main window's own entry is taken off: a list of 5 gives 4. Other components report 0.
    return qobject_cast<shell::TMirovel *>(live()) ? int(ScriptableComponents().size()) - 1 : 0;
}

void TScriptableComponent::Show()
{
    if (auto *w = qobject_cast<QWidget *>(live())) {
        w->show();
        w->raise();
    }
}

void TScriptableComponent::Hide()
{
    if (auto *w = qobject_cast<QWidget *>(live()))
        w->hide();
}

void TScriptableComponent::SetFocus()
{
    if (auto *w = qobject_cast<QWidget *>(live()))
        w->setFocus(Qt::OtherFocusReason);
}

QObject *TScriptableComponent::FindComponent(const QString &Name)
{
    if (!qobject_cast<shell::TMirovel *>(live()))
        return nullptr;
    // Letter case is ignored here, unlike with the global names, and the first match in list order
    // is returned. The main window does not find itself.
    for (QObject *o : ScriptableComponents())
        if (o != FTarget && o->objectName().compare(Name, Qt::CaseInsensitive) == 0)
            return wrap(o, FOwner);
    return nullptr;
}

QObject *TScriptableComponent::Components(int Index)
{
    if (!qobject_cast<shell::TMirovel *>(live()))
        return nullptr;
    const QList<QObject *> all = ScriptableComponents();
    // Script indexes start after the main window's entry: with 5 entries, 0 to 3 are valid, and 4
    // gives null because 4 + 1 reaches the size. As the list is rebuilt on each call, an index may
    // mean another component once the window's contents change.
    if (Index < 0 || Index + 1 >= all.size())
        return nullptr;
    return wrap(all.at(Index + 1), FOwner);
}

} // namespace extensibility
