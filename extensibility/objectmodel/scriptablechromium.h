#pragma once

// The two browser objects of plug-ins: `TScriptableChromium`, an embedded page
// a script places on one of its windows (a dock panel) and talks to both
// ways, and `TScriptableJsExecuter`, a hidden page that runs JavaScript and
// hands results back by callback. Page notifications reach the script through
// the main thread's event queue, never from inside the browser's own
// notification, so a handler never runs beside another script call.

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <functional>

#include "documents/preview/pagehost.h"

namespace extensibility {

class TPluginScript;

// The frame argument of load-end handlers.
class TScriptableChromiumFrame : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Url MEMBER FUrl)
    Q_PROPERTY(QString FUrl MEMBER FUrl)
public:
    explicit TScriptableChromiumFrame(QObject *Parent = nullptr);
    QString FUrl;
};

// The browser control as scripts see it (`Webkit`, `WebkitOSR`): loading an
// address or a text under an address.
class TChromiumWindow : public QObject {
    Q_OBJECT
public:
    TChromiumWindow(documents::TPageHost *Page, QObject *Parent);
    Q_INVOKABLE void Load(const QString &url);
    Q_INVOKABLE void LoadString(const QString &str, const QString &url);

private:
    documents::TPageHost *live() const;
    QPointer<documents::TPageHost> FPage;
};

// What both objects share: a page, its notifications and the handler names.
class TScriptablePageBase : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString OnLoadEnd MEMBER FOnLoadEnd)
    Q_PROPERTY(QString OnStatusMessage MEMBER FOnStatusMessage)
    Q_PROPERTY(QString OnConsoleMessage MEMBER FOnConsoleMessage)
    Q_PROPERTY(QString Url READ Url WRITE SetUrl)
    Q_PROPERTY(QString Status READ Status)

public:
    TScriptablePageBase(TPluginScript *Owner, QObject *Parent);
    ~TScriptablePageBase() override;

    Q_INVOKABLE void GetSource(const QString &Callback);

    QString Url() const;
    void SetUrl(const QString &Value);
    QString Status() const { return FLastStatus; }
    documents::TPageHost *Page() const { return FPage; }

protected:
    // Connects the page's notifications; Default is the address loaded first.
    void attach(documents::TPageHost *Page, const QString &Default);
    // The page, or null with a script error when it is gone.
    documents::TPageHost *live() const;
    // Calls the script function Name with Args on the main thread's next turn.
    void later(const QString &Name, QVariantList Args);
    virtual void pageMessage(const documents::TPageMessage &Message);
    virtual void loaded(bool Ok);
    // What handlers receive as their sender: the browser control.
    QVariant Sender() const;

    QPointer<TPluginScript> FScript;
    QPointer<documents::TPageHost> FPage;
    TScriptableChromiumFrame *FTempFrame;
    TChromiumWindow *FWindow = nullptr;
    QString FLastStatus;
    QString FOnLoadEnd, FOnStatusMessage, FOnConsoleMessage;
    bool FReady = false;
    int FStatusCode = 0; // of the load that ended last
};

class TScriptableChromium : public TScriptablePageBase {
    Q_OBJECT
    Q_PROPERTY(QObject *Webkit READ Webkit)

public:
    // Parent: the widget the page fills.
    TScriptableChromium(TPluginScript *Owner, QWidget *Parent, const QString &Url,
                        const QString &OnCreated);
    ~TScriptableChromium() override;

    Q_INVOKABLE void Subscribe(const QString &ChannelName, const QString &Method);
    Q_INVOKABLE void Unsubscribe(const QString &ChannelName);
    Q_INVOKABLE void SendWithCallback(const QVariant &V1, const QVariant &V2,
                                      const QVariant &Callback);
    Q_INVOKABLE void Send(const QVariant &V1, const QVariant &V2);
    Q_INVOKABLE void ExecuteJavaScript(const QString &js);

    QObject *Webkit() const;

protected:
    void pageMessage(const documents::TPageMessage &Message) override;

private:
    QStringList FSubscribedChannels;
};

class TScriptableJsExecuter : public TScriptablePageBase {
    Q_OBJECT
    Q_PROPERTY(QString OnCreated MEMBER FOnCreated)
    Q_PROPERTY(QObject *WebkitOSR READ WebkitOSR)
    Q_PROPERTY(bool Ready READ Ready)
    Q_PROPERTY(bool Created READ Created)
    Q_PROPERTY(QString DefaultChannelName READ DefaultChannelName)

public:
    // DefaultUrl empty: the program's blank executor page.
    TScriptableJsExecuter(TPluginScript *Owner, const QString &DefaultUrl);
    ~TScriptableJsExecuter() override;

    Q_INVOKABLE void ExecuteJavaScriptRequest(const QString &Js, const QString &Channelname,
                                              const QString &Params, const QString &Callback);
    Q_INVOKABLE void ExecuteJavaScriptFileRequest(const QString &FileName,
                                                  const QString &Channelname, const QString &Params,
                                                  const QString &Callback);
    Q_INVOKABLE void ExecuteJavaScriptSimple(const QString &Js);
    Q_INVOKABLE void ExecuteJavaScriptFileSimple(const QString &FileName);
    // Registered for executors too, and do nothing there.
    Q_INVOKABLE void Subscribe(const QString &, const QString &) {}
    Q_INVOKABLE void Unsubscribe(const QString &) {}
    Q_INVOKABLE void SendWithCallback(const QVariant &, const QVariant &, const QVariant &) {}
    Q_INVOKABLE void Send(const QVariant &, const QVariant &) {}

    QObject *WebkitOSR() const;
    bool Ready() const { return FReady; }
    bool Created() const { return FPage != nullptr; }
    QString DefaultChannelName() const { return FDefaultChannelName; }

protected:
    void pageMessage(const documents::TPageMessage &Message) override;
    void loaded(bool Ok) override;

private:
    // Runs Js, then hands Params to the page's Mirovel_OnData on the channel,
    // once the page has loaded.
    void run(const QString &Js, const QString &Channel, const QString &Params);

    QString FOnCreated;
    QString FDefaultChannelName;
    // Channel -> the script function that receives its answers.
    QHash<QString, QString> FCallbacks;
    QList<std::function<void()>> FWaiting;
};

} // namespace extensibility
