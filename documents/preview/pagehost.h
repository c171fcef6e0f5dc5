#pragma once

// A page of the embedded browser with its end of the page bridge: the view the
// preview, the chat, the terminal, the comparison page and plug-in pages are
// shown in. It loads addresses (keeping the scroll position when asked), runs
// scripts, sends the bridge's host-to-page messages and hands the page's
// messages to its owner. What a page's messages mean is the owner's business:
// the host only guarantees that they came from this page and that the page is
// one of the program's own or a local file.
//
// All pages share one browser profile that keeps nothing on disk.

#include "documents/preview/chromiumhandlers.h"

#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <functional>

class QWebChannel;
class QWebEngineProfile;

namespace documents {

class TPageHost;

namespace detail {

// The object a page's channel offers the page: one entry for every message.
class TBridgeEndpoint : public QObject {
    Q_OBJECT
public:
    explicit TBridgeEndpoint(TPageHost *Host);
    Q_INVOKABLE void post(const QString &Name, const QVariantList &Args);

private:
    TPageHost *FHost;
};

class TBridgePage : public QWebEnginePage {
    Q_OBJECT
public:
    TBridgePage(QWebEngineProfile *Profile, TPageHost *Host);

protected:
    bool acceptNavigationRequest(const QUrl &Url, NavigationType Type, bool IsMainFrame) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel Level, const QString &Message,
                                  int LineNumber, const QString &SourceID) override;

private:
    TPageHost *FHost;
};

} // namespace detail

class TPageHost : public QWebEngineView {
    Q_OBJECT
public:
    explicit TPageHost(QWidget *Parent = nullptr);
    ~TPageHost() override;

    // The profile every page of the program uses; made on first use.
    static QWebEngineProfile *SharedProfile();

    // Pages that never talk to the program (a remote page shown as it is) can
    // do without the bridge altogether. On by default; a change applies from
    // the next page loaded.
    void SetBridgeEnabled(bool Enabled);
    bool BridgeEnabled() const { return FBridgeEnabled; }
    // The page shown now carries the bridge.
    bool BridgeActive() const;

    // --- Loading --------------------------------------------------------------
    // Loads Url. With SaveScrollPosition the page's scroll offset is stored
    // first and put back when the new page has loaded. A navigation requested
    // while an earlier one still waits for its scroll offset replaces it: only
    // the last address loads.
    void Navigate(const QUrl &Url, bool SaveScrollPosition = false);
    // Reloads the page, bypassing the cache; with SaveScrollPosition the page
    // comes back where it was scrolled to.
    void ReloadWithoutCache(bool SaveScrollPosition = false);
    // A navigation waits for the scroll offset of the page it leaves, or for
    // its turn (see SetFirstLoadOnNextTurn).
    bool LoadPending() const { return FHasPending; }
    // The browser sets a view's page up (its renderer, its drawing) on the
    // view's first load. A view made when the user asks for a page (and, the
    // program's first, starting the browser) would hold the window up for all
    // of that in one event: with this on, the view's first page loads on the
    // next turn of the event loop instead (LoadPending meanwhile).
    void SetFirstLoadOnNextTurn(bool On) { FFirstLoadOnNextTurn = On; }
    // Runs a script in the page (its main world unless another is named); its
    // errors stay in the page.
    void RunScript(const QString &Script, quint32 WorldId = 0);

    // --- Host to page -----------------------------------------------------------
    // Calls the page's Mirovel_OnData (Command, Data); no answer.
    void SendNoWait(const QString &Command, const QString &Data);
    // Calls Mirovel_OnData (Command, Data); its result comes back as the page
    // message "sendcallback" (answer, Recipient, CallbackName). Always answered:
    // with an empty answer when the page has no entry function, when the entry
    // function throws (the error then reaches the page), and, from the host
    // itself, when the page shown carries no bridge.
    void Send(const QString &Command, const QString &Data, const QString &CallbackName,
              int Recipient);
    // Runs Script in the page.
    void SendDirect(const QString &Script);
    // Calls the page function FunctionName (a name or a dotted path) with Result.
    void SendRes(const QString &Result, const QString &FunctionName);
    // Keeps the page's scroll offset; Done runs once it is kept (or could not
    // be read within a short wait, when the page is busy).
    void StoreScroll(std::function<void()> Done = {});
    // Scrolls to the kept offset, unless both values are 0, and forgets it.
    // Runs by itself after every completed load.
    void RestoreScroll();
    QPoint StoredScroll() const { return QPoint(FScrollLeft, FScrollTop); }

    // --- What the page reports ----------------------------------------------------
    // A message from this page (see TPageMessage).
    std::function<void(const TPageMessage &Message)> OnPageMessage;
    // A console message of the page (level 0 info, 1 warning, 2 error).
    std::function<void(int Level, const QString &Message, int Line, const QString &Source)>
        OnConsoleMessage;
    // Asked before every navigation; false refuses it.
    std::function<bool(const QUrl &Url, QWebEnginePage::NavigationType Type, bool IsMainFrame)>
        OnNavigationRequest;

    // Hands an address to the desktop (the default browser or mail program).
    // Pages reach it only through a pop-up or a mail link the user clicked,
    // and only for web and mail addresses (MayOpenOutside). Tests replace it.
    static std::function<bool(const QUrl &Url)> &OpenOutside();

protected:
    // Deletes the page now, before anything of a derived host goes: deleting a page
    // answers the scripts still waiting for it (with nothing) and ends its load, and
    // none of that may reach a callback or member of a host already half destroyed.
    // Nothing the page does from here on reaches the host. A derived host whose
    // callbacks point into it calls this first in its destructor; ~TPageHost does it
    // for the rest.
    void ReleasePage();

private:
    friend class detail::TBridgeEndpoint;
    friend class detail::TBridgePage;

    void prepareFor(const QUrl &Url);
    void receive(const QString &Name, const QVariantList &Args);
    void callPage(const char *Name, const QStringList &Args);
    void loadPending();

    detail::TBridgePage *FPage = nullptr;
    QWebChannel *FChannel = nullptr;
    detail::TBridgeEndpoint *FEndpoint = nullptr;
    bool FBridgeEnabled = true;
    bool FBridgeInstalled = false;
    int FScrollTop = 0;
    int FScrollLeft = 0;
    // A navigation that waits for the scroll offset of the page it leaves.
    QUrl FPendingUrl;
    bool FHasPending = false;
    bool FFirstLoadOnNextTurn = false;
    bool FLoadedOnce = false; // the view has asked for a page
    quint64 FStoreToken = 0;
};

// What a plug-in page's host does with its page's messages: "sendtobrowser"
// goes to the channel's subscriber; "sendtobrowserwithcallback" too, and the
// subscriber's result goes back to the page's callback ("sendres");
// "sendcallback" calls the function of the owning script that the answer
// names. Messages on channels without a subscriber are dropped.
void RoutePluginPageMessage(TPageHost &Host, const TPageMessage &Message, TBridgeScript *Owner);

} // namespace documents
