#pragma once

// What a plug-in starts to act later or to show its own window: downloads
// with a completion callback (`Script.HTTPGet`) and dockable panels in the
// main window (`TDockPanel`).

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QDockWidget>

namespace shell {
class TDownloadThr;
}

namespace extensibility {

class TPluginScript;

// One running download. The text arrives in memory and goes to the script's
// function only: a script download writes no file. The object frees itself
// after its one callback, and with its plug-in when that is unloaded first.
class TScriptableDownloadThr : public QObject {
    Q_OBJECT
public:
    // The connect and receive time-out of every script download.
    static constexpr int kTimeout = 20000;

    TScriptableDownloadThr(TPluginScript *Owner, const QString &Url, const QString &OnComplete);
    ~TScriptableDownloadThr() override;

private:
    void finished();

    QPointer<TPluginScript> FScript;
    QString FOnCompleteMethod;
    shell::TDownloadThr *FThread;
};

// A dock panel a plug-in made. The panel belongs to the main window and
// outlives the plug-in (a later run finds it again by name); the script's
// object only points at it, so a panel that is gone answers with an error.
class TDockPanel : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString DefaultZoneName READ DefaultZoneName WRITE SetDefaultZoneName)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int Left READ Left)
    Q_PROPERTY(int Top READ Top)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(int ClientWidth READ ClientWidth)
    Q_PROPERTY(int ClientHeight READ ClientHeight)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    // The header's buttons as TLMDPanelBtnKinds values (pbPin, pbClose).
    Q_PROPERTY(QVariantList PanelButtons READ PanelButtons WRITE SetPanelButtons)
    Q_PROPERTY(bool Pinned READ Pinned WRITE SetPinned)
    Q_PROPERTY(QJSValue OnShow READ OnShow WRITE SetOnShow)
    Q_PROPERTY(QJSValue OnHide READ OnHide WRITE SetOnHide)

public:
    TDockPanel(QDockWidget *Panel, TPluginScript *Owner);

    // The component name of a panel a script names Name.
    static QString ComponentName(const QString &Name);
    // The panel named "ScriptDock" + Name, made and docked when the main
    // window has none yet; null without a main window.
    static QDockWidget *FindOrCreate(const QString &Name, const QString &DefaultZoneName,
                                     bool *Created = nullptr);
    QDockWidget *Panel() const { return FPanel; }

    Q_INVOKABLE void Activate(bool AShowParentForm);
    Q_INVOKABLE void Deactivate();
    Q_INVOKABLE bool CloseQuery();
    Q_INVOKABLE void Close();
    Q_INVOKABLE void Show();
    Q_INVOKABLE bool Active();
    Q_INVOKABLE void ReDock();

    QString Caption() const;
    void SetCaption(const QString &Value);
    QString Name() const;
    QString DefaultZoneName() const;
    void SetDefaultZoneName(const QString &Value);
    bool Visible() const;
    void SetVisible(bool Value);
    bool Enabled() const;
    void SetEnabled(bool Value);
    QString Hint() const;
    void SetHint(const QString &Value);
    int Left() const { return geometry().left(); }
    int Top() const { return geometry().top(); }
    int Width() const { return geometry().width(); }
    void SetWidth(int Value);
    int Height() const { return geometry().height(); }
    void SetHeight(int Value);
    int ClientWidth() const { return clientSize().width(); }
    int ClientHeight() const { return clientSize().height(); }
    int Tag() const;
    void SetTag(int Value);
    QVariantList PanelButtons() const;
    void SetPanelButtons(const QVariantList &Value);
    bool Pinned() const;
    void SetPinned(bool Value);
    QJSValue OnShow() const { return FOnShow; }
    void SetOnShow(const QJSValue &Value) { FOnShow = Value; }
    QJSValue OnHide() const { return FOnHide; }
    void SetOnHide(const QJSValue &Value) { FOnHide = Value; }

    // Docks a panel that has no place yet: as a tab beside the panel that
    // holds the control named DefaultZoneName, else at the main window's
    // right side.
    static void Place(QDockWidget *Panel);

private:
    QDockWidget *live() const;
    void notify(const QJSValue &Handler);
    QRect geometry() const;
    QSize clientSize() const;
    void resizeTo(int Value, Qt::Orientation Direction);

    QPointer<QDockWidget> FPanel;
    QPointer<TPluginScript> FOwner;
    QJSValue FOnShow, FOnHide;
};

// `Screen`: the size of the screen the main window is on.
class TScriptableScreen : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Width READ Width)
    Q_PROPERTY(int Height READ Height)
public:
    explicit TScriptableScreen(QObject *Parent = nullptr);
    int Width() const;
    int Height() const;
};

// `TDockPanel` as the script sees the class.
class TDockPanelClass : public QObject {
    Q_OBJECT
public:
    explicit TDockPanelClass(TPluginScript *Owner);
    Q_INVOKABLE QObject *Create(const QString &Name, const QString &DefaultZoneName);

private:
    TPluginScript *FOwner;
};

} // namespace extensibility
