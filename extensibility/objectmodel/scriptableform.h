#pragma once

// The main window as plug-ins see it: the window ("Mirovel") and its named
// components (dock panels, toolbars, menus, the status bar and its panes,
// timers) are script objects under their component names. Each is a small
// wrapper with the members scripts use on such components (caption,
// visibility, enabled state, hint, position and size); the wrapped object
// stays the program's, and a component that is gone answers with an error.

#include <QObject>
#include <QPointer>

namespace extensibility {

class TPluginScript;

class TScriptableComponent : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString ClassName READ ClassName)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int Left READ Left)
    Q_PROPERTY(int Top READ Top)
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(int ComponentCount READ ComponentCount)

public:
    TScriptableComponent(QObject *Target, TPluginScript *Owner);

    QObject *Target() const { return FTarget; }

    QString Name() const;
    QString ClassName() const;
    QString Caption() const;
    void SetCaption(const QString &Value);
    bool Visible() const;
    void SetVisible(bool Value);
    bool Enabled() const;
    void SetEnabled(bool Value);
    QString Hint() const;
    void SetHint(const QString &Value);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    int Interval() const;
    void SetInterval(int Value);
    int ComponentCount() const;

    Q_INVOKABLE void Show();
    Q_INVOKABLE void Hide();
    Q_INVOKABLE void SetFocus();
    // The named component of the main window, or null.
    Q_INVOKABLE QObject *FindComponent(const QString &Name);
    Q_INVOKABLE QObject *Components(int Index);

private:
    QObject *live() const;

    QPointer<QObject> FTarget;
    TPluginScript *FOwner;
};

// The main window's components that scripts see by name, in a stable order
// (the window first); empty without a main window.
QList<QObject *> ScriptableComponents();

// Puts "Mirovel" and each named component on the plug-in's engine, leaving
// names the object model already uses alone.
void RegisterMainWindowComponents(TPluginScript &Owner);

} // namespace extensibility
