#pragma once

// Where a browser view sits inside another window. A browser view draws
// through the graphics card (or its software stand-in): once one is a widget
// of a window, Qt composes that whole window as one surface, for as long as
// the window lives, so every key typed in an editor beside it redraws the
// whole window. A site keeps the view in a window of its own, a child window
// of the one it sits in, so the window around it goes on drawing only what
// changed. On platforms without child windows (offscreen, minimal) the view is
// simply a widget of the site.
//
// The window around keeps what it had before a page was shown in it: its raster surface and
// its backing store's format (both looked at under Xvfb, before and after a preview). Which
// surface a window of widgets gets follows from the widgets in it, not from the graphics
// card, so a desktop with a GPU is no different: there the site's window composes the page
// through the card and the editor's window goes on drawing its rows in memory as before.
// (Keys after a preview once looked slower: the measurement typed them on a line the earlier
// views had lengthened past the right edge, bench/RESULTS.md, KeysBesidePreview rows.)
//
// The site's own window takes the keyboard when its page is clicked and gives
// it back when a widget outside takes the focus; drags over it reach the page.

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

class QWindow;

namespace documents {

class TBrowserSite : public QWidget {
public:
    explicit TBrowserSite(QWidget *Parent = nullptr);
    ~TBrowserSite() override;

    // Moves View into the site (its window of its own, where there is one);
    // the site then shows it filling the site. The view stays owned by whoever
    // made it: deleting it leaves an empty site.
    void SetView(QWidget *View);

    // The part of the site that its parents leave in sight (site coordinates;
    // all of it by default). A window of its own is not clipped by the widgets
    // around it: the page is shown through this part only, as if clipped.
    void SetVisiblePart(const QRect &Part);

    // Whether this platform gives browser views windows of their own.
    static bool OwnWindows();

    // Gives View the keyboard. A view in a window of its own takes keys only once
    // that window is the one the keyboard goes to: setFocus alone would leave
    // them with the editor.
    static void FocusView(QWidget *View, Qt::FocusReason Reason = Qt::OtherFocusReason);
    // Whether W lies inside Ancestor, across the window of a site: a view's
    // window of its own is no child widget of the panel that shows it.
    static bool Contains(const QWidget *Ancestor, const QWidget *W);

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void hideEvent(QHideEvent *Event) override;

private:
    void focusWindowChanged(QWindow *Window);
    void takeKeyboard();
    void focusMovedOut();
    void handBackKeyboard();
    // Puts the host's window into the socket, filling it.
    void placeHost();
    // The socket over the visible part, the host at the site's full size behind it.
    void applyVisiblePart();

    QWidget *FHost = nullptr;      // the window of its own (a top-level widget)
    QWindow *FSocket = nullptr;    // between the two windows, see the source
    QWidget *FContainer = nullptr; // the socket's place among the site's widgets
    QRect FVisible;                // empty: all of the site
    QPointer<QWidget> FOuterFocus; // had the keys in the window around before the page
    bool FKeysOnceShown = false;   // the page takes the keyboard when its window appears
    QElapsedTimer FKeysAsked;      // since the page was asked to take it
    bool FHadKeys = false;         // the page's window had the keyboard last
};

} // namespace documents
