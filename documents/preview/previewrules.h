#pragma once

// The rules of the preview that need no browser: which engine a window uses,
// the zoom steps, which requests a preview page may make and which addresses
// may be handed to the desktop, when and how a refresh happens, what the
// preview source box means, the device sizes and the bookmarklets the
// preview toolbar offers, and where the preview and its rulers sit.

#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace documents {

// --- Engines -----------------------------------------------------------------

// The stored engine choice (the PreviewBrowser setting). All three are served
// by the embedded Chromium; the choice still decides where the developer tools
// open and which engine-only rules apply.
enum TPreviewBrowser { pbIE = 0, pbWebkit = 1, pbEdge = 2 };
// A stored value out of range reads as Chromium.
TPreviewBrowser PreviewBrowserFromSetting(int Value);

// --- Zoom ----------------------------------------------------------------------

inline constexpr int kMinZoomStep = -7;
inline constexpr int kMaxZoomStep = 11;
// The factor of a step: 0.25 at -7, 1.0 at 0, 2.0 at 5, then half a unit
// per step up to 5.0 at 11. Steps outside the range are clamped.
double ZoomFactorForStep(int Step);
// "Zoom 125%".
QString ZoomStatusText(int Step);
// The step a zoom key leads to from Step: Key is '+', '-' or '0'.
int NextZoomStep(int Step, char Key);

// --- Requests and outside addresses ----------------------------------------------

// False for a file request the preview refuses: a file address naming another
// host ("file://server/share/x.css"), and any file address a page that is not
// itself a local file asks for. Local absolute paths load.
bool PreviewRequestAllowed(const QUrl &Url, const QUrl &Initiator);
// Only web and mail addresses are handed to the desktop (pop-ups, links that
// leave the program); anything else could start an arbitrary handler.
bool MayOpenOutside(const QUrl &Url);

// --- Refreshing ----------------------------------------------------------------------

// The timed refresh runs for the active window showing a preview view
// (tab 1 to 3) whose text changed, except for PHP and while the editor shows
// its completion list.
bool TimedRefreshDue(bool Active, int Tab, bool NeedRefresh, int DocType, bool CompletionOpen);
// The engine still shows a generated copy ("~.") while the address is no
// longer one: the document was saved.
bool PreviewShowsStaleFile(const QString &EngineUrl, const QString &Address);
enum class TRefreshAction { Navigate, Reload };
// Navigate (keeping the scroll position) when the address changed, when the
// reload flag is set, or when the engine shows something else than the
// address (a saved document still shown from its copy, a page the user
// followed a link to); otherwise reload the page.
TRefreshAction DecideRefresh(const QString &OldAddress, const QString &Address,
                             const QString &EngineUrl, bool FlagReload);
// The address an engine loads for a preview address: a local path becomes a
// file address, anything else is taken as a URL.
QUrl PreviewUrl(const QString &Address);

// --- The preview source box ----------------------------------------------------------

inline constexpr char kGeneratePreviewFile[] = "Generate preview file";

struct TPreviewSourceChoice {
    enum TKind {
        Generated,  // back to the generated preview: the address is chosen anew
        WebAddress, // load Address at once
        LocalPage,  // Address is an existing local page: preview it
        Missing,    // a typed local path that does not exist: tell the user
        Reset,      // a style sheet's box goes back to its first item
        Unchanged,  // other types: the box has no meaning, just refresh
    };
    TKind Kind = Unchanged;
    QString Address;
};
// What the text confirmed in the box means for a document of DocType.
// FirstItem: the box shows its first entry ("Generate preview file").
TPreviewSourceChoice InterpretPreviewSource(int DocType, const QString &Text, bool FirstItem);

// --- Device sizes ------------------------------------------------------------------------

// The one reading of a size line of the sizes file: "1024 x 768 - Tablet"
// gives 1024 by 768. A label ("-" and what follows, from the character before
// it) is cut off; a part that is not a number stops the reading there, so
// Width and Height keep whatever they held for the parts not read. True when
// both were read.
bool ReadPreviewSizeText(const QString &Text, int &Width, int &Height);
// The document window's reading: the parts not read are 0. True when both
// came out above 0 (otherwise the preview fits its window).
bool ParsePreviewSize(const QString &Text, int &Width, int &Height);
// The separate preview window's reading: the parts not read keep the
// screen's size.
QSize ParsePreviewWindowSize(const QString &Text, QSize Screen);
// The lines of the section "screen sizes" of the sizes file, in file order;
// empty when the file is missing.
QStringList LoadPreviewSizes(const QString &FileName);

// --- Bookmarklets --------------------------------------------------------------------------

struct TBookmarklet {
    int Number = 0;
    QString Name;   // the menu caption
    QString Script; // a file name in the bookmarklets folder
};
// "Name" + k and "Script" + k of the section "Bookmarklets", k = 1, 2 ...,
// up to the first k that lacks either value.
QList<TBookmarklet> LoadBookmarklets(const QString &FileName);
// The script file of bookmarklet Number listed in Folder + "bookmarklets.ini";
// empty when there is none or when its name leads out of Folder (only the
// scripts of the folder run in a page).
QString BookmarkletScriptFile(const QString &Folder, int Number);

// --- Placement ---------------------------------------------------------------------------

struct TPreviewLayout {
    QRect Browser;
    QRect RulerX; // empty when the rulers are hidden
    QRect RulerY;
    QSize Canvas; // what the scroll box scrolls over
};
// Where the browser and the rulers go in a scroll box of Client size: the
// browser fills the box (right of and below the rulers) without a size, and
// is centred with the rulers along its top and left edges with one.
TPreviewLayout LayoutPreview(QSize Client, int Width, int Height, bool Rulers, int RulerSize);

} // namespace documents
