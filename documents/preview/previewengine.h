#pragma once

// The browser a document window shows its preview in, behind one small
// interface. Every engine choice is served by the embedded Chromium (a page
// host with the page bridge); what still differs between the choices is
// where the developer tools open: beside the preview for Chromium, in a
// window of their own for Edge.
//
// What the engine guarantees to the window: loads keep the scroll position
// when asked, reloads bypass the cache, a loading page cannot take the
// keyboard focus, file requests to other hosts are refused, pop-ups and
// links that leave the program go to the desktop only for web and mail
// addresses, and Ctrl with plus, minus and 0 zoom the page in the steps of
// ZoomFactorForStep.

#include "documents/preview/pagehost.h"
#include "documents/preview/previewrules.h"

#include <QImage>
#include <QPoint>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QWebEngineUrlRequestInterceptor;

namespace documents {

class TPreviewEngine {
public:
    virtual ~TPreviewEngine() = default;
    virtual TPreviewBrowser Kind() const = 0;
    // The control that shows the page.
    virtual QWidget *Widget() = 0;
    // Loads an address (a local path or a URL).
    virtual void Navigate(const QString &Address, bool SaveScrollPosition) = 0;
    virtual void Reload() = 0;
    // Turns the page shown, loaded from the text Shown, into the text Next
    // where that needs no load (see PageUpdateScript); Done tells whether it
    // did, else the caller reloads. Engines that cannot say no.
    virtual void UpdatePage(const QString &Shown, const QString &Next,
                            std::function<void(bool Updated)> Done)
    {
        (void)Shown;
        (void)Next;
        Done(false);
    }
    // Makes the page shown fetch again the style sheets it links from the
    // files Paths, in place (see SheetRefreshScript); Done tells whether it
    // renewed any (else the caller reloads). A load on its way reads them
    // anew anyway. Engines that cannot say no.
    virtual void RefreshStyleSheets(const QStringList &Paths, std::function<void(bool Done)> Done)
    {
        (void)Paths;
        Done(false);
    }
    // The address shown, empty when none.
    virtual QString Url() const = 0;
    // Runs a script in the page; its errors stay in the page.
    virtual void RunScript(const QString &Script) = 0;
    virtual int ZoomStep() const = 0;
    virtual void SetZoomStep(int Step) = 0;
    // Shows the developer tools for the page: inside Container when given,
    // else in a window of their own. With At, the element there is inspected.
    virtual void ShowDevTools(QWidget *Container, const QPoint *At) = 0;
    virtual void HideDevTools() = 0;
    // Stops the page's own scripts (timers, handlers) until the next page is
    // loaded; the program's scripts in the page go on.
    virtual void StopScripts() {}
    // Shows the source of the page shown, in a window of its own.
    virtual void ViewSource() {}

    // --- What the engine reports (on the main thread) ---------------------------
    std::function<void(bool Ok)> OnLoadFinished;
    // The status text (a hovered link), empty when there is none.
    std::function<void(const QString &Text)> OnStatusText;
    std::function<void(const QString &Message)> OnConsoleText;
    // A script of the page threw an error nothing caught: its message, the
    // line and the address of the script (the page's own, or a script file).
    std::function<void(const QString &Message, int Line, const QString &Source)> OnScriptError;
    // "Inspect Element" was chosen at a point of the page.
    std::function<void(QPoint At)> OnInspectElement;
    // The zoom changed by a key (the status shows the new factor).
    std::function<void(int Step)> OnZoomChanged;
    // A request was refused (see PreviewRequestAllowed).
    std::function<void(const QUrl &Url)> OnRequestBlocked;
    // A navigation the user started in the page; false refuses it.
    std::function<bool(const QUrl &Url)> OnUserNavigation;
};

// Makes the engine of a choice; null when it cannot be made (the window then
// falls back to the next choice). Tests replace it.
using TPreviewEngineFactory =
    std::function<std::unique_ptr<TPreviewEngine>(TPreviewBrowser Kind, QWidget *Parent)>;
TPreviewEngineFactory &PreviewEngineFactory();
// Back to the factory that makes the embedded Chromium for every choice.
void ResetPreviewEngineFactory();

// Makes the engine of the choice Kind through the factory, falling back from
// Edge to Chromium and from Chromium to Internet Explorer; Kind comes back as
// the choice that was made. A choice that could not be made has its action
// disabled (EdgeAction, WebkitAction, either may be null), and the
// PreviewBrowser setting moves on with it. Null when no choice could be made.
// Shared by the document window and the preview window.
std::unique_ptr<TPreviewEngine> MakePreviewEngine(TPreviewBrowser &Kind, QWidget *Parent,
                                                  QAction *EdgeAction, QAction *WebkitAction);

// The embedded Chromium.
class TWebEnginePreview : public TPageHost, public TPreviewEngine {
    Q_OBJECT
public:
    TWebEnginePreview(TPreviewBrowser Kind, QWidget *Parent);
    ~TWebEnginePreview() override;

    TPreviewBrowser Kind() const override { return FKind; }
    QWidget *Widget() override { return this; }
    void Navigate(const QString &Address, bool SaveScrollPosition) override;
    void Reload() override;
    void UpdatePage(const QString &Shown, const QString &Next,
                    std::function<void(bool Updated)> Done) override;
    void RefreshStyleSheets(const QStringList &Paths, std::function<void(bool Done)> Done) override;
    QString Url() const override;
    void RunScript(const QString &Script) override;
    int ZoomStep() const override { return FZoomStep; }
    void SetZoomStep(int Step) override;
    void ShowDevTools(QWidget *Container, const QPoint *At) override;
    void HideDevTools() override;
    void StopScripts() override;
    void ViewSource() override;
    QWebEngineView *DevToolsView() const { return FDevTools; }
    // A reload still shows the old page's frame over the view.
    bool HoldsFrame() const { return !FHeldFrame.isNull(); }
    // The page-source window, while one is open.
    QWebEngineView *SourceView() const { return FSourceView; }

protected:
    void contextMenuEvent(QContextMenuEvent *Event) override;
    bool event(QEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool zoomKey(QKeyEvent *Key, char &Which) const;
    // Steps the zoom for a zoom key; true when Event was one.
    bool zoomKeyEvent(QEvent *Event);
    // Whether the page of a refused request (its local-page host) is the one
    // this view shows or is loading.
    bool showsPageOf(const QUrl &Page) const;
    // The frame on screen kept over the view while the page loads again.
    void holdFrame();
    void holdFrameAgain();
    void releaseFrameOnceDrawn();
    void askPageDrawn(quint64 Token);
    void watchHeldFrame();
    void releaseFrame();

    TPreviewBrowser FKind;
    bool FClosing = false; // being destroyed: nothing reaches the callbacks
    int FZoomStep = 0;
    QWebEngineUrlRequestInterceptor *FInterceptor = nullptr;
    QPointer<QWebEngineView> FDevTools;
    QPointer<QWidget> FDevToolsSite; // where the tools sit beside the preview
    QPointer<QWebEngineView> FSourceView;
    bool FScriptsStopped = false;
    QPointer<QLabel> FHeldFrame;
    quint64 FHeldFrameToken = 0; // a later hold or release makes earlier waits void
    QImage FHeldLast;            // the page's frame when last looked at
    int FHeldStill = 0;          // looks since it last changed
    int FHeldStillLooks = 1;     // looks it must stay unchanged to count as drawn
};

} // namespace documents
