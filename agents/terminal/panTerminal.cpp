/*
 * Shows command-line programs in terminal panels: a pseudo-terminal session supplies bytes, an
 * xterm.js web page draws them, and TpnTerminal carries data both ways. Showing a panel creates
 * its browser; the page then reports Loaded, is sent init and answers Ready, and only from then on
 * does a session start, with the size the page measured. Output collects in FOutBuf and leaves one
 * chunk at a time, each waiting for the page's Ack, while keys, resizes, pastes and links come
 * back through HandlePageMessage. A one-second watchdog reloads or rebuilds a page that fails to
 * become ready. Panels enter and leave one shared list in their constructor and destructor, and
 * the free functions find, show and shut them down through it.
 */
#include "agents/terminal/panTerminal.h"

#include "agents/log/agentlog.h"
#include "agents/tools/AITools.h"
#include "agents/tools/toolfiles.h"

#include "documents/open/mz_documents.h"
#include "documents/preview/browsersite.h"
#include "documents/preview/chromiumhandlers.h"
#include "documents/preview/pagehost.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/startup/startup.h"

#include <QApplication>
#include <QBuffer>
#include <QChildEvent>
#include <QClipboard>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

namespace agents {

namespace {

// Upper limit for one term_data message, counted in raw bytes before base64; a full chunk becomes
// 43692 characters of text.
constexpr int kChunkBytes = 32768;
constexpr char kSessionTag[] = "mz_conpty pty r1";

// Holds plain pointers in order of creation and owns nothing. The constructor adds a panel and the
// destructor takes it out, so an entry must never be added anywhere else.
QList<TpnTerminal *> &panels()
{
    static QList<TpnTerminal *> list;
    return list;
}

// Empty until SetTerminalDocker fills it; while empty, ShowTerminalProfile docks new panels with
// dockInMainWindow.
TTerminalDocker &docker()
{
    static TTerminalDocker d;
    return d;
}

// Compares the pointer without following it. Queued calls ask this besides their QPointer, because
// a QPointer clears only in the base class destructor, while the list drops the panel at the start
// of its own.
bool live(TpnTerminal *Panel)
{
    return panels().contains(Panel);
}

bool programClosing()
{
    return shell::ClosedByMessage;
}

QString jsonText(const QJsonObject &O)
{
    return QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact));
}

// The three arrays are matched by index and must keep the same order and length as the loop's 20:
// index 0 pairs "background" with #1e1e1e or #ffffff. EnsureBrowser repeats those two background
// values in its style sheet, so change them together.
QJsonObject themeColours(bool Dark)
{
    static const char *const names[] = {
        "background",  "foreground",    "cursor",      "selectionBackground",
        "black",       "red",           "green",       "yellow",
        "blue",        "magenta",       "cyan",        "white",
        "brightBlack", "brightRed",     "brightGreen", "brightYellow",
        "brightBlue",  "brightMagenta", "brightCyan",  "brightWhite"};
    static const char *const dark[] = {"#1e1e1e", "#cccccc", "#ffffff", "#264f78", "#000000",
                                       "#cd3131", "#0dbc79", "#e5e510", "#2472c8", "#bc3fbc",
                                       "#11a8cd", "#e5e5e5", "#666666", "#f14c4c", "#23d18b",
                                       "#f5f543", "#3b8eea", "#d670d6", "#29b8db", "#ffffff"};
    static const char *const light[] = {"#ffffff", "#333333", "#000000", "#add6ff", "#000000",
                                        "#cd3131", "#107c10", "#949800", "#0451a5", "#bc05bc",
                                        "#0598bc", "#555555", "#666666", "#cd3131", "#14ce14",
                                        "#b5ba00", "#0451a5", "#bc05bc", "#0598bc", "#a5a5a5"};
    QJsonObject o;
    for (int i = 0; i < 20; ++i)
        o.insert(QLatin1String(names[i]), QLatin1String(Dark ? dark[i] : light[i]));
    return o;
}

// The search starts at the parent, so a dock passed in does not find itself. Null for a null
// widget and for a panel in a window of its own.
QDockWidget *dockOf(QWidget *W)
{
    for (QWidget *p = W ? W->parentWidget() : nullptr; p; p = p->parentWidget())
        if (auto *d = qobject_cast<QDockWidget *>(p))
            return d;
    return nullptr;
}

// Returns null when there is no main window; ShowTerminalProfile then gives the panel a window of
// its own.
QDockWidget *dockInMainWindow(const TTerminalProfile &Profile, QWidget *Form)
{
    shell::TMirovel *main = shell::Mirovel();
    if (!main)
        return nullptr;
    auto *dock = new QDockWidget(Profile.Title, main);
    dock->setObjectName(TerminalPanelName(Profile.Id));
    // Closing deletes the dock instead of hiding it, so a later request for the same profile
    // cannot count on finding the old one.
    dock->setAttribute(Qt::WA_DeleteOnClose);
    dock->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                      QDockWidget::DockWidgetFloatable);
    // A tab of another terminal that shows; else beside the AI chat when it
    // shows, else a tab of the messages panel, whose width suits a terminal.
    // (Added to an area that already holds a terminal, it would split that
    // area and start a few columns wide.)
    QList<QDockWidget *> candidates;
    // Order is preference: other terminals first, then the AI chat, then the messages panel. The
    // list may hold nulls, as dockOf returns null for a panel outside a dock; the loop below skips
    // them.
    for (TpnTerminal *p : panels())
        if (p != Form)
            candidates << dockOf(p);
    for (shell::TToolPanel p : {shell::TToolPanel::AIChat, shell::TToolPanel::Output})
        candidates << shell::ToolPanelDock(p);
    // The first candidate that is visible, not floating and placed in a dock area wins; once
    // beside is set, the remaining ones are passed over.
    QDockWidget *beside = nullptr;
    for (QDockWidget *d : candidates)
        if (!beside && d && d->isVisible() && !d->isFloating() &&
            main->dockWidgetArea(d) != Qt::NoDockWidgetArea)
            beside = d;
    if (beside)
        main->tabifyDockWidget(beside, dock);
    else
        main->addDockWidget(Qt::BottomDockWidgetArea, dock);
    shell::DockFormIntoPanel(dock, Form);
    // A new bottom area starts at its smallest height; a terminal needs rows.
    if (!beside) {
        dock->show();
        // Two fifths of the window's height but at least 240: a window 1000 high gives 400, one
        // 500 high gives 240 instead of 200.
        main->resizeDocks({dock}, {std::max(240, main->height() * 2 / 5)}, Qt::Vertical);
    }
    return dock;
}

} // namespace

// Quotes a name for a POSIX shell. Inside single quotes only the quote itself is special, so each
// one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. An
// empty name does not match the pattern, which needs at least one character, and comes back as '',
// so it still counts as an argument.
QString QuoteIfNeeded(const QString &Name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_@%+=:,./-]+$"));
    if (plain.match(Name).hasMatch())
        return Name;
    QString q = Name;
    q.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// Text for people to read, as in the "Failed to start" status. The session itself is started from
// the Arguments list, so this quoting has no part in how the program runs.
QString TTerminalProfile::CommandLine() const
{
    QStringList parts;
    for (const QString &a : Arguments)
        parts << QuoteIfNeeded(a);
    return parts.join(QLatin1Char(' '));
}

QString TerminalPageFolder()
{
    return foundation::GetExeDir() + QStringLiteral("data/scripts/terminal/");
}

// Needs both the pseudo-terminal support and the two page files on disk; without either file the
// page could not finish its handshake and no session would start.
bool IsTerminalAvailable()
{
    const QString dir = TerminalPageFolder();
    return IsConPtyAvailable() && QFileInfo::exists(dir + QStringLiteral("terminal.htm")) &&
           QFileInfo::exists(dir + QStringLiteral("xterm.min.js"));
}

QString TerminalPanelName(const QString &Id)
{
    QString name = Id;
    // The test for codes below 128 comes first because isLetterOrNumber also accepts letters
    // outside ASCII. An id "my-app é" gives dockPanelTerm_my_app__.
    for (QChar &c : name)
        if (!(c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'))))
            c = QLatin1Char('_');
    return QStringLiteral("dockPanelTerm_") + name;
}

QList<TpnTerminal *> TerminalPanels()
{
    return panels();
}

// Ids are compared without regard to case, so "Shell" and "shell" share one panel. Should two
// panels carry the same id, the older one is found.
TpnTerminal *FindTerminalByProfileId(const QString &Id)
{
    for (TpnTerminal *p : panels())
        if (p->Profile().Id.compare(Id, Qt::CaseInsensitive) == 0)
            return p;
    return nullptr;
}

void SetTerminalDocker(TTerminalDocker Docker)
{
    docker() = std::move(Docker);
}

// Finds or makes the panel for the profile's id, shows it, then starts the program. Showing comes
// before RunProfile because showEvent creates the browser; the start then waits as pending until
// the page is ready.
TpnTerminal *ShowTerminalProfile(const TTerminalProfile &Profile, bool Reuse)
{
    TpnTerminal *panel = FindTerminalByProfileId(Profile.Id);
    if (!panel) {
        panel = new TpnTerminal(nullptr, Profile);
        // A docker that was set decides alone: when it returns null, dockInMainWindow is not
        // tried. The panel then becomes a window of its own, unless the docker gave it a parent.
        QDockWidget *dock = docker() ? docker()(Profile, panel) : dockInMainWindow(Profile, panel);
        panel->AttachHeaderMenu(dock);
        if (!dock && !panel->parentWidget()) {
            // No main window: a window of its own still shows the program.
            panel->setAttribute(Qt::WA_DeleteOnClose);
            panel->setWindowTitle(Profile.Title);
            panel->resize(900, 500);
        }
    }
    if (QDockWidget *dock = dockOf(panel)) {
        dock->show();
        dock->raise();
    } else {
        panel->show();
    }
    // With Reuse, a program that runs or waits to start is left alone and only brought to the
    // front. Without it RunProfile replaces the session, which ends the one before.
    if (!Reuse || !panel->SessionBusy())
        panel->RunProfile(Profile);
    panel->FocusTerminal();
    return panel;
}

// Ends the sessions, newest panel first, and leaves the panels themselves in place. A panel
// without a session is passed over.
void CloseAllTerminals()
{
    const QList<TpnTerminal *> list = panels();
    if (list.isEmpty())
        return;
    AgentLog(QStringLiteral("terminals shutdown: %1 panel(s)").arg(list.size()));
    for (auto it = list.crbegin(); it != list.crend(); ++it)
        if (TConPtySession *s = (*it)->Session())
            s->Terminate();
    AgentLog(QStringLiteral("terminals shutdown done"));
}

// When set, the hook gets the profile id and work folder on a Restart message. Returning true
// means it has dealt with the restart; false lets the panel run its current profile again.
TTerminalRestart &RestartHook()
{
    static TTerminalRestart hook;
    return hook;
}

// While empty, pictures pasted from the clipboard are saved to the mz_terminal_clip folder under
// the temporary path.
QString &TpnTerminal::ClipFolderOverride()
{
    static QString folder;
    return folder;
}

// ---------------------------------------------------------------------------

TpnTerminal::TpnTerminal(QWidget *Parent, const TTerminalProfile &Profile)
    : QWidget(Parent), FProfile(Profile)
{
    setObjectName(QStringLiteral("pnTerminal"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // One tick a second, so FHandshakeTicks counts seconds. The timer starts only in
    // EnsureBrowser, since a panel never shown has no page to watch.
    FRecreateTimer.setInterval(1000);
    connect(&FRecreateTimer, &QTimer::timeout, this, [this] { watchdogTick(); });
    panels().append(this);
}

// Leaving the list comes first, so that live() already answers false for this panel. The session
// is then dropped by hand, because its callbacks hold a bare this and must not outlive the members
// they use.
TpnTerminal::~TpnTerminal()
{
    panels().removeAll(this);
    FRecreateTimer.stop();
    FSession.reset();
}

// The two fixed modes ignore the program's theme; any other value follows it as it is at the
// moment of the call, so two calls may differ. FResolvedDark keeps the answer the page was given.
bool TpnTerminal::ResolvedDarkMode() const
{
    switch (FProfile.ThemeMode) {
    case ttmDark:
        return true;
    case ttmLight:
        return false;
    default:
        return foundation::ShellServices().DarkThemeFlag;
    }
}

// The light theme travels in the address as light=1, so the page can know it before init arrives;
// dark is the case with no query.
QString TpnTerminal::pageUrl() const
{
    QUrl url = QUrl::fromLocalFile(TerminalPageFolder() + QStringLiteral("terminal.htm"));
    if (!ResolvedDarkMode())
        url.setQuery(QStringLiteral("light=1"));
    return url.toString();
}

void TpnTerminal::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    EnsureBrowser();
}

// Does its work once per panel, however often the panel is shown. FBrowserRequested stays set when
// the watchdog drops the browser, and watchdogTick itself makes the next one.
void TpnTerminal::EnsureBrowser()
{
    if (FBrowserRequested)
        return;
    FBrowserRequested = true;
    setStyleSheet(ResolvedDarkMode() ? QStringLiteral("background:#1e1e1e;")
                                     : QStringLiteral("background:#ffffff;"));
    createBrowser();
    requestPage();
    AgentLog(QStringLiteral("term browser requested [") + FProfile.Id +
             QStringLiteral("] initial"));
    FRecreateTimer.start();
}

// Builds one browser and connects it, without loading anything; requestPage or Navigate must
// follow. It is called again by watchdogTick after a failed browser was dropped.
void TpnTerminal::createBrowser()
{
    // Made without a parent and shown in a window of its own, so that keys typed
    // in the editor beside the terminal repaint only what they change (see
    // TBrowserSite).
    // Browsers are numbered across the run, so the log tells a recreated
    // page from the one it replaced.
    static int browsers = 0;
    FBrowserNo = ++browsers;
    const QString browser = QStringLiteral("browser#%1").arg(FBrowserNo);
    QElapsedTimer made;
    made.start();
    FBrowser = new documents::TPageHost;
    FBrowser->setObjectName(QStringLiteral("TerminalBrowser"));
    // The site is made once and stays in the layout; a recreated browser is put into the same
    // site.
    if (!FBrowserSite) {
        FBrowserSite = new documents::TBrowserSite(this);
        layout()->addWidget(FBrowserSite);
    }
    FBrowserSite->SetView(FBrowser);
    FBrowser->OnPageMessage = [this](const documents::TPageMessage &M) {
        if (M.Name != QLatin1String(documents::kMsgToBrowser) ||
            M.Arg(0) != QLatin1String(documents::kChannelTerminal))
            return;
        const QString text = M.Arg(1);
        QPointer<TpnTerminal> self(this);
        // Handling is put off to the event loop, so it never runs inside the page's own call. The
        // panel may be gone by then, which is why the lambda holds a QPointer and asks live() as
        // well.
        QMetaObject::invokeMethod(
            this,
            [self, text] {
                if (self && live(self))
                    self->HandlePageMessage(text);
            },
            Qt::QueuedConnection);
    };
    FBrowser->OnNavigationRequest = [](const QUrl &Url, QWebEnginePage::NavigationType,
                                       bool IsMainFrame) {
        // The main frame may load only addresses that contain terminal.htm, compared in lower
        // case; another address is refused, as loading it would replace the terminal. Frames
        // inside the page are not limited here.
        return !IsMainFrame || Url.toString().toLower().contains(QLatin1String("terminal.htm"));
    };
    // The page's own menu would offer navigation; the terminal offers the clipboard.
    FBrowser->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FBrowser, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &At) { showCopyPasteMenu(FBrowser->mapToGlobal(At)); });
    // Files dropped on the page would reach it without their paths: the panel
    // takes them. The surface that receives drops is made by the view later.
    FBrowser->installEventFilter(this);
    // Covers the child widgets that exist now; those added to the browser later are caught by
    // ChildAdded in eventFilter.
    for (QWidget *w : FBrowser->findChildren<QWidget *>())
        w->installEventFilter(this);
    connect(FBrowser->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus, int Code) {
                AgentLog(QStringLiteral("term renderer TERMINATED %1 status=%2")
                             .arg(QStringLiteral("browser#%1").arg(FBrowserNo))
                             .arg(Code));
                QPointer<TpnTerminal> self(this);
                // Navigating waits until the termination signal has returned. During shutdown the
                // page is not brought back.
                QMetaObject::invokeMethod(
                    this,
                    [self] {
                        if (self && live(self) && !programClosing())
                            self->rendererGone();
                    },
                    Qt::QueuedConnection);
            });
    // The name is captured by value, so a late message is logged under the browser that sent it
    // even after FBrowserNo has moved on.
    connect(FBrowser, &QWebEngineView::titleChanged, this, [browser](const QString &Title) {
        if (Title.startsWith(QLatin1String("mz-")))
            AgentLog(QStringLiteral("term page reports ") + browser + QStringLiteral(": ") + Title);
    });
    connect(FBrowser->page(), &QWebEnginePage::loadingChanged, this,
            [browser](const QWebEngineLoadingInfo &Info) {
                // An aborted load is a navigation that replaced it, no error.
                if (Info.status() != QWebEngineLoadingInfo::LoadFailedStatus ||
                    Info.errorCode() == -3)
                    return;
                AgentLog(QStringLiteral("term page LOAD ERROR %1 code=%2 %3 url=%4")
                             .arg(browser)
                             .arg(Info.errorCode())
                             .arg(Info.errorString(), Info.url().toString()));
            });
    AgentLog(QStringLiteral("term browser created [") + FProfile.Id + QStringLiteral("] ") +
             browser + QStringLiteral(" after %1 ms").arg(made.elapsed()));
    connect(FBrowser, &QWebEngineView::loadFinished, this, [browser](bool Ok) {
        AgentLog(QStringLiteral("term page loaded ") + browser + QStringLiteral(" status=") +
                 (Ok ? QStringLiteral("1") : QStringLiteral("0")));
    });
}

// Starts the handshake over: until the new page says Ready, output stays in FOutBuf and a start
// stays pending. The wait for an Ack is dropped because the page being replaced will not send it.
// FReloads is left as it is.
void TpnTerminal::requestPage()
{
    FPageReady = false;
    FHandshakeTicks = 0;
    FAwaitingAck = false;
    if (FBrowser)
        FBrowser->Navigate(QUrl(pageUrl()));
}

// Unlike requestPage this also zeroes FReloads, giving the watchdog its full number of reloads
// again, and asks for a redraw, since the session goes on while its screen is lost.
void TpnTerminal::rendererGone()
{
    FPageReady = false;
    FAwaitingAck = false;
    FRepaintOnReady = true;
    FHandshakeTicks = 0;
    FReloads = 0;
    if (FBrowser)
        FBrowser->Navigate(QUrl(pageUrl()));
}

// The first 14 ticks without Ready only count and the 15th acts. A page that stays silent is
// reloaded after about 15 and 30 seconds and its browser dropped after about 45; the next tick
// builds a new one. This happens for up to three rebuilds, after which the watchdog only counts.
void TpnTerminal::watchdogTick()
{
    if (programClosing() || !FBrowserRequested)
        return;
    // Reached on the tick after the browser was dropped below. The running session was not
    // touched, so the new page has to be redrawn from it.
    if (!FBrowser) {
        createBrowser();
        FRepaintOnReady = true;
        requestPage();
        return;
    }
    if (FPageReady) {
        FHandshakeTicks = 0;
        return;
    }
    if (++FHandshakeTicks <= 14)
        return;
    FHandshakeTicks = 0;
    if (FReloads > 1) {
        if (FRebuilds >= 3)
            return;
        ++FRebuilds;
        AgentLog(QStringLiteral("term page handshake TIMEOUT [") + FProfile.Id +
                 QStringLiteral("] - closing the browser for recreation"));
        FBrowser->deleteLater();
        FBrowser = nullptr;
        FReloads = 0;
        return;
    }
    ++FReloads;
    AgentLog(QStringLiteral("term page handshake TIMEOUT [%1] - reload #%2")
                 .arg(FProfile.Id)
                 .arg(FReloads));
    FRepaintOnReady = true;
    FBrowser->ReloadWithoutCache();
}

// With no browser the message is dropped, not kept. Whatever must not be lost needs its own state
// until the page is ready, as FOutBuf, FPendingStart and FFocusWhenReady provide.
void TpnTerminal::PostToPage(const QString &Command, const QString &Data)
{
    if (FBrowser)
        FBrowser->SendNoWait(Command, Data);
}

void TpnTerminal::sendInit()
{
    // Kept for the later status and exit messages, so they match the colours this page was given
    // even if the program's theme changes meanwhile.
    FResolvedDark = ResolvedDarkMode();
    const foundation::TFontOptions &font = foundation::Options.Font;
    QJsonObject o;
    o.insert(QStringLiteral("theme"), themeColours(FResolvedDark));
    o.insert(QStringLiteral("fontFamily"), font.Name);
    // Points become CSS pixels at 96 to the inch: 12 points give 16, and 10 points give 13.33,
    // rounded to 13.
    o.insert(QStringLiteral("fontSize"), qRound(font.Size * 96.0 / 72.0));
    o.insert(QStringLiteral("dark"), FResolvedDark);
    o.insert(QStringLiteral("shiftEnterNewline"), FProfile.ShiftEnterNewline);
    PostToPage(QStringLiteral("init"), jsonText(o));
    AgentLog(QStringLiteral("term init sent [") + FProfile.Id + QStringLiteral("] dark=") +
             (FResolvedDark ? QStringLiteral("True") : QStringLiteral("False")) +
             QStringLiteral(" shiftEnterNewline=") +
             (FProfile.ShiftEnterNewline ? QStringLiteral("True") : QStringLiteral("False")) +
             QStringLiteral(" font=") + font.Name);
}

// Entry for everything the page sends, as a JSON object with a command name. Text that is not a
// JSON object and unknown commands are ignored.
void TpnTerminal::HandlePageMessage(const QString &Text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject o = doc.object();
    const QString command = o.value(QStringLiteral("command")).toString();
    // A missing or non-numeric field yields the default, so a Ready or Resize without sizes keeps
    // the last known columns and rows.
    const auto num = [&](const char *Name, qint64 Default) {
        const QJsonValue v = o.value(QLatin1String(Name));
        return v.isDouble() ? static_cast<qint64>(v.toDouble()) : Default;
    };
    const QString text = o.value(QStringLiteral("text")).toString();
    if (command == QLatin1String("Loaded")) {
        // The page that just loaded counts from zero, so the totals must restart with it;
        // otherwise each later Ack would be logged as a mismatch.
        FSentBytes = FSentSum = 0;
        FChunkSeq = 0;
        FHandshakeTicks = 0;
        sendInit();
    } else if (command == QLatin1String("Ready")) {
        FPageReady = true;
        FHandshakeTicks = 0;
        FReloads = 0;
        FAwaitingAck = false;
        FCols = static_cast<int>(num("cols", FCols));
        FRows = static_cast<int>(num("rows", FRows));
        if (FFocusWhenReady) {
            FFocusWhenReady = false;
            PostToPage(QStringLiteral("focus"), QString());
        }
        // The start was held back until now so that the program opens with the page's real size.
        // No redraw is needed in this branch, as a new session prints from the beginning.
        if (FPendingStart) {
            FPendingStart = false;
            StartSessionNow();
        } else {
            // With 30 rows the program sees 29 and then 30; setting 30 alone might be no change at
            // all. The test for more than one row keeps the shorter size from reaching zero.
            if (FRepaintOnReady && SessionRunning() && FRows > 1) {
                // A new page starts empty: a size change makes the program redraw.
                FSession->Resize(FCols, FRows - 1);
                FSession->Resize(FCols, FRows);
            } else if (FSession) {
                FSession->Resize(FCols, FRows);
            }
            FRepaintOnReady = false;
            // Sends what the session printed while no page was ready, and lets a waiting exit note
            // through.
            FlushOutput();
        }
    } else if (command == QLatin1String("Ack")) {
        FAwaitingAck = false;
        // n and c are the page's own totals of bytes and byte values. An Ack without n reads as -1
        // and is not compared. A mismatch is only logged; the next chunk goes out either way.
        const qint64 n = num("n", -1), c = num("c", -1);
        if (n >= 0 && (n != FSentBytes || c != FSentSum))
            AgentLog(QStringLiteral("TERM STREAM MISMATCH [%1] sent=%2/%3 page=%4/%5 seq=%6")
                         .arg(FProfile.Id)
                         .arg(FSentBytes)
                         .arg(FSentSum)
                         .arg(n)
                         .arg(c)
                         .arg(FChunkSeq));
        FlushOutput();
    } else if (command == QLatin1String("Input")) {
        if (FSession)
            FSession->WriteInput(text);
    } else if (command == QLatin1String("Resize")) {
        FCols = static_cast<int>(num("cols", FCols));
        FRows = static_cast<int>(num("rows", FRows));
        if (FSession)
            FSession->Resize(FCols, FRows);
    } else if (command == QLatin1String("Restart")) {
        if (!RestartHook() || !RestartHook()(FProfile.Id, FProfile.WorkDir))
            RunProfile(FProfile);
    } else if (command == QLatin1String("Copy")) {
        // An empty selection leaves the clipboard as it was.
        if (!text.isEmpty())
            QApplication::clipboard()->setText(text);
    } else if (command == QLatin1String("Paste")) {
        PanelPaste();
    } else if (command == QLatin1String("OpenFile")) {
        OpenTerminalLink(text);
    } else if (command == QLatin1String("Drop")) {
        if (!text.isEmpty()) {
            PostToPage(QStringLiteral("paste"), text);
            FocusTerminal();
        }
    } else if (command == QLatin1String("PasteSpecial")) {
        PasteSpecial();
    } else if (command == QLatin1String("Title")) {
        SetPanelTitle(text);
    } else if (command == QLatin1String("Diag")) {
        AgentLog(QStringLiteral("term-diag [") + FProfile.Id + QStringLiteral("] ") + text);
    }
}

// Replaces the profile at once, so title, theme and restart use the new one even while the start
// still waits. With a page not yet ready the start is only marked and Ready carries it out; a
// hidden panel gets its browser from showEvent.
void TpnTerminal::RunProfile(const TTerminalProfile &Profile)
{
    FProfile = Profile;
    if (FPageReady) {
        StartSessionNow();
        return;
    }
    FPendingStart = true;
    if (isVisible())
        EnsureBrowser();
}

void TpnTerminal::StartSessionNow()
{
    // The old session goes before the buffer and the exit state are cleared. In the other order,
    // anything it still delivered while ending would show up in the new session.
    FSession.reset();
    // The folder the session works in is opened once, now: a link the
    // terminal shows is opened beneath it, wherever its name leads later.
    FHeldWorkDir = FProfile.WorkDir.isEmpty() ? nullptr : HoldSessionFolder(FProfile.WorkDir);
    // A title the last session's program set does not name this one.
    SetPanelTitle(QString());
    FExitPending = false;
    FOutBuf.clear();
    FAwaitingAck = false;
    FChunkSeq = 0;
    auto session = std::make_unique<TConPtySession>();
    session->OnData = [this](const QByteArray &Chunk) { AppendOutput(Chunk); };
    session->OnExit = [this](quint32 Code) { SessionExited(Code); };
    AgentLog(QStringLiteral("term session start [") + FProfile.Id + QStringLiteral("] ") +
             QLatin1String(kSessionTag) + QStringLiteral(" | OS: ") +
             QSysInfo::prettyProductName());
    // The profile's variables go to the child alone; the program's own
    // environment is never touched.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Whatever terminal the program itself was started from, its children
    // talk to xterm.js.
    env.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    env.insert(QStringLiteral("COLORTERM"), QStringLiteral("truecolor"));
    // Applied after TERM and COLORTERM, so a profile can override both. Names and values pair by
    // index, and a name without a value gets an empty string.
    for (qsizetype i = 0; i < FProfile.EnvNames.size(); ++i)
        env.insert(FProfile.EnvNames[i], FProfile.EnvValues.value(i));
    // FSession takes the object only after a successful start. A failed one is destroyed on
    // return, so SessionRunning stays false and the page shows the command that did not start.
    if (session->Start(FProfile.Arguments, FProfile.WorkDir, FCols, FRows, env)) {
        FSession = std::move(session);
        PostToPage(QStringLiteral("session_started"), QString());
        return;
    }
    QJsonObject o;
    o.insert(QStringLiteral("text"), QStringLiteral("Failed to start: ") + FProfile.CommandLine());
    o.insert(QStringLiteral("dark"), FResolvedDark);
    PostToPage(QStringLiteral("status"), jsonText(o));
}

// Output is always appended first and sent through FlushOutput, never directly, so it keeps its
// order while the page loads or still works on a chunk.
void TpnTerminal::AppendOutput(const QByteArray &Chunk)
{
    FOutBuf += Chunk;
    FlushOutput();
}

// Sends at most one chunk and then waits for the page's Ack, which calls this again; a fast
// program therefore cannot flood the page. 70000 bytes leave as 32768, 32768 and 4464. When
// nothing can be sent, the exit note gets its chance instead.
void TpnTerminal::FlushOutput()
{
    if (FAwaitingAck || FOutBuf.isEmpty() || !FBrowser || !FPageReady) {
        postExitWhenDrained();
        return;
    }
    const QByteArray chunk = FOutBuf.left(kChunkBytes);
    FOutBuf.remove(0, chunk.size());
    FAwaitingAck = true;
    ++FChunkSeq;
    FSentBytes += chunk.size();
    // Running sum of all byte values modulo 2 to the 32nd, to compare with c in the Ack: bytes 255
    // and 2 give 257. The unsigned cast matters where char is signed, as 255 would otherwise count
    // as -1.
    quint64 sum = static_cast<quint64>(FSentSum);
    for (char b : chunk)
        sum += static_cast<unsigned char>(b);
    FSentSum = static_cast<qint64>(sum % 4294967296ULL);
    // Base64 carries the bytes unchanged through a text message, even when a chunk ends in the
    // middle of a UTF-8 character.
    PostToPage(QStringLiteral("term_data"), QString::fromLatin1(chunk.toBase64()));
}

void TpnTerminal::SessionExited(quint32 Code)
{
    // The exit note belongs after everything the program printed, some of
    // which may still wait for the page.
    FExitPending = true;
    FExitCode = Code;
    // The session object is inside its own exit call: it goes once that returns.
    if (FSession)
        FSession.release()->deleteLater();
    // Sends what is left, or posts the exit note at once when nothing is. Otherwise the Ack of the
    // last chunk leads back here through FlushOutput.
    FlushOutput();
}

// Called whenever FlushOutput has nothing to send, and posts the note once: the flag is cleared
// before posting. An empty buffer is not enough, as the last chunk must be acknowledged too.
void TpnTerminal::postExitWhenDrained()
{
    if (!FExitPending || FAwaitingAck || !FOutBuf.isEmpty() || !FPageReady)
        return;
    FExitPending = false;
    QJsonObject o;
    // Widened to 64 bits so that a code above 2147483647 stays positive: 4294967295 is not sent as
    // -1.
    o.insert(QStringLiteral("code"), static_cast<qint64>(FExitCode));
    o.insert(QStringLiteral("dark"), FResolvedDark);
    PostToPage(QStringLiteral("session_exited"), jsonText(o));
}

bool TpnTerminal::SessionRunning() const
{
    return FSession && FSession->Running();
}

// A start that waits for the page counts as busy, so showing the same profile again with Reuse
// does not ask for a second start.
bool TpnTerminal::SessionBusy() const
{
    return FPendingStart || SessionRunning();
}

void TpnTerminal::FocusTerminal()
{
    // A page still loading has no terminal to focus yet: it is told once ready.
    FFocusWhenReady = !FPageReady;
    PostToPage(QStringLiteral("focus"), QString());
    documents::TBrowserSite::FocusView(FBrowser);
}

// Only asks the page; the clipboard is written in the Copy branch of HandlePageMessage.
void TpnTerminal::PanelCopy()
{
    PostToPage(QStringLiteral("copy_selection"), QString());
}

void TpnTerminal::PanelPaste()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    // Copied files often come with a text form as well, so text is taken only when there are no
    // addresses; files go to PasteSpecial, which quotes their names.
    if (mime && mime->hasText() && !mime->hasUrls() && !mime->text().isEmpty()) {
        PostToPage(QStringLiteral("paste"), mime->text());
        FocusTerminal();
        return;
    }
    PasteSpecial();
}

// Turns clipboard content a terminal cannot take into names it can: local files become quoted
// names separated by spaces, and a picture is saved as a PNG whose name is pasted. Files win when
// both are present, and an empty result pastes nothing.
void TpnTerminal::PasteSpecial()
{
    const QMimeData *mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    QString out;
    if (mime->hasUrls()) {
        QStringList names;
        for (const QUrl &u : mime->urls())
            if (u.isLocalFile())
                names << QuoteIfNeeded(u.toLocalFile());
        out = names.join(QLatin1Char(' '));
    } else if (mime->hasImage()) {
        try {
            QString folder = ClipFolderOverride();
            if (folder.isEmpty())
                folder = foundation::GetTempFilePath(QStringLiteral("mz_terminal_clip"));
            QDir().mkpath(folder);
            // Once per run, at the first pasted picture, clips older than two days are removed.
            // The name pattern keeps other files in the folder out of it.
            static bool purged = false;
            if (!purged) {
                purged = true;
                const QDateTime limit = QDateTime::currentDateTime().addDays(-2);
                for (const QFileInfo &fi :
                     QDir(folder).entryInfoList({QStringLiteral("clip_*.png")}, QDir::Files))
                    if (fi.lastModified() < limit)
                        RemoveOwnFile(fi.absoluteFilePath());
            }
            const QString file =
                folder + QStringLiteral("/clip_") +
                QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz")) +
                QStringLiteral(".png");
            const QImage image = qvariant_cast<QImage>(mime->imageData());
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // Encoded in memory first, so a picture that cannot be converted leaves no file
            // behind. The exception ends in the log entry below and nothing is pasted.
            if (!image.save(&buffer, "PNG"))
                throw std::runtime_error("cannot save the picture");
            // Mode 0600 lets only the user's own account read or write the picture.
            if (const TFileAccess r = WriteOwnFile(file, png, 0600); !r)
                throw std::runtime_error(r.message.toStdString());
            out = QuoteIfNeeded(file);
        } catch (const std::exception &e) {
            AgentLog(QStringLiteral("special paste failed [") + FProfile.Id + QStringLiteral("] ") +
                     QString::fromUtf8(e.what()));
            return;
        }
    }
    if (out.isEmpty())
        return;
    PostToPage(QStringLiteral("paste"), out);
    FocusTerminal();
}

namespace {

// The dropped local files as names a shell reads back whole; empty when
// there are none.
QString droppedFileNames(const QMimeData *Data)
{
    QStringList names;
    if (Data && Data->hasUrls())
        for (const QUrl &u : Data->urls())
            if (u.isLocalFile())
                names << QuoteIfNeeded(u.toLocalFile());
    return names.join(QLatin1Char(' '));
}

} // namespace

// Takes drags and drops that carry local files before the page sees them; others, such as dragged
// text, pass on to the page.
bool TpnTerminal::eventFilter(QObject *Watched, QEvent *Event)
{
    switch (Event->type()) {
    case QEvent::ChildAdded:
        if (Watched == FBrowser)
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(Event)->child()))
                w->installEventFilter(this);
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // A drag enter event is derived from the drag move event, so one cast serves both. Both
        // must be accepted, or no drop would follow.
        auto *e = static_cast<QDragMoveEvent *>(Event);
        if (!droppedFileNames(e->mimeData()).isEmpty()) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto *e = static_cast<QDropEvent *>(Event);
        if (!droppedFileNames(e->mimeData()).isEmpty()) {
            e->setDropAction(Qt::CopyAction);
            e->accept();
            HandleDrop(e->mimeData());
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(Watched, Event);
}

// File names come first, and plain text is used only when there are none. The result is pasted
// like typed text, with spaces between names and no line end added.
void TpnTerminal::HandleDrop(const QMimeData *Data)
{
    QString out = droppedFileNames(Data);
    if (out.isEmpty() && Data && Data->hasText())
        out = Data->text();
    if (out.isEmpty())
        return;
    PostToPage(QStringLiteral("paste"), out);
    FocusTerminal();
}

void TpnTerminal::showCopyPasteMenu(const QPoint &GlobalPos)
{
    QPointer<TpnTerminal> self(this);
    QMenu menu(this);
    menu.addAction(QStringLiteral("Copy"), this, [self] {
        if (self)
            self->PanelCopy();
    });
    menu.addAction(QStringLiteral("Paste"), this, [self] {
        if (self)
            self->PanelPaste();
    });
    menu.exec(GlobalPos);
}

void TpnTerminal::AttachHeaderMenu(QDockWidget *Panel)
{
    if (!Panel)
        return;
    Panel->setContextMenuPolicy(Qt::CustomContextMenu);
    // The dock is the sender, so the lambda runs only while it exists and may hold the bare
    // pointer.
    connect(Panel, &QWidget::customContextMenuRequested, this,
            [this, Panel](const QPoint &At) { showCopyPasteMenu(Panel->mapToGlobal(At)); });
}

namespace {

// True when Title only repeats the start of Prompt: a status mark in front
// ("⠋ ", "✳ ") and an ellipsis at the end do not count.
bool titleRepeatsLaunchPrompt(QString Title, const QString &Prompt)
{
    // Line breaks and runs of spaces become single spaces, so a prompt of several lines compares
    // with a one-line title.
    const QString prompt = Prompt.simplified();
    if (prompt.isEmpty())
        return false;
    Title = Title.simplified();
    while (Title.endsWith(QLatin1String("...")) || Title.endsWith(QChar(0x2026))) {
        Title.chop(Title.endsWith(QChar(0x2026)) ? 1 : 3);
        Title = Title.trimmed();
    }
    while (!Title.isEmpty() && !Title.front().isLetterOrNumber())
        Title.remove(0, 1);
    // For the prompt "Fix the login bug in the settings page", the title "⠋ Fix the login…" is cut
    // to "Fix the login" and matches as its start. "Task: Fix the login bug in the settings"
    // matches by containing the first 24 characters. The minimum of 8 keeps a short title such as
    // "Fix" from counting as a repeat.
    const QString head = prompt.left(24);
    return (Title.size() >= 8 && prompt.startsWith(Title)) ||
           (head.size() >= 8 && Title.contains(head));
}

} // namespace

// An empty title, or one that only echoes the launch prompt, falls back to the profile's.
// StartSessionNow passes an empty text for exactly that.
void TpnTerminal::SetPanelTitle(const QString &Text)
{
    QString t = Text.trimmed();
    if (t.isEmpty() || titleRepeatsLaunchPrompt(t, FProfile.LaunchPrompt))
        t = FProfile.Title;
    // 60 characters stay whole; 61 become the first 57 and three dots, again 60.
    if (t.size() > 60)
        t = t.left(57) + QStringLiteral("...");
    if (QDockWidget *dock = dockOf(this))
        dock->setWindowTitle(t);
    else if (isWindow())
        setWindowTitle(t);
}

TTerminalLink ResolveTerminalLink(const QString &Text, const QString &Root,
                                  const std::shared_ptr<const platform::ConfinedFolder> &Held)
{
    TTerminalLink r;
    QString t = Text.trimmed();
    // Names in listings and messages come wrapped in quotes or brackets and
    // followed by sentence punctuation.
    while (!t.isEmpty() && QStringLiteral("(['\"").contains(t.front()))
        t.remove(0, 1);
    for (;;) {
        if (!t.isEmpty() && QStringLiteral(",.;]'\"").contains(t.back()))
            t.chop(1);
        // A closing bracket stays when it closes "(line,column)".
        else if (t.endsWith(u')') && t.count(u')') > t.count(u'('))
            t.chop(1);
        else
            break;
    }
    const auto refuse = [&](const QString &Reason) {
        r.Kind = TTerminalLink::Refused;
        r.Reason = Reason;
        return r;
    };
    if (t.isEmpty())
        return refuse(QStringLiteral("The link is empty."));

    // A scheme is two or more letters before a colon that no digit follows,
    // so "a.css:12" stays a file and "C:" a drive.
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]+):(?!\\d)"));
    if (const QRegularExpressionMatch m = scheme.match(t); m.hasMatch()) {
        const QString name = m.captured(1).toLower();
        if (name == QLatin1String("http") || name == QLatin1String("https")) {
            const QUrl url(t, QUrl::StrictMode);
            if (!url.isValid() || url.host().isEmpty())
                return refuse(QStringLiteral("The web address is not valid."));
            r.Kind = TTerminalLink::Web;
            r.Target = url.toString(QUrl::FullyEncoded);
            return r;
        }
        if (name != QLatin1String("file"))
            return refuse(QStringLiteral("Only web addresses (http and https) and files inside the "
                                         "terminal's folder open from the terminal."));
        // Only the path is taken from a file address; it then passes the same folder check as a
        // plain name. One that names a host is refused, as it points to another machine.
        const QUrl url(t);
        if (!url.isLocalFile() || !url.host().isEmpty())
            return refuse(QStringLiteral("Only local files open from the terminal."));
        t = url.toLocalFile();
    }

    // "name:12", "name:12:3" and the compilers' "name(12,3)".
    static const QRegularExpression colonLine(QStringLiteral("^(.+?):(\\d+)(?::(\\d+))?$"));
    // The name is matched as short as possible, so "a.c:12:3" splits into a.c, 12 and 3, not
    // "a.c:12" and 3. A missing column is read as 0.
    static const QRegularExpression parenLine(
        QStringLiteral("^(.+?)\\((\\d+)(?:,\\s*(\\d+))?\\)$"));
    QRegularExpressionMatch m = colonLine.match(t);
    if (!m.hasMatch())
        m = parenLine.match(t);
    if (m.hasMatch()) {
        t = m.captured(1);
        r.Line = m.captured(2).toInt();
        r.Column = m.captured(3).toInt();
    }
    // Dropping only the tilde keeps the slash, so the rest joins the home folder directly. The
    // result must still pass the folder check below.
    if (t.startsWith(QLatin1String("~/")))
        t = QDir::homePath() + t.mid(1);

    const QString root = Root.isEmpty() || Root.endsWith(u'/') ? Root : Root + u'/';
    const QString joined = ResolvePathAgainstRoot(t, root);
    // A folder already held is preferred to opening the root by name again, since the name could
    // lead elsewhere by now. With neither a held folder nor a root, the check gets null.
    const THeldFolder held = Held || root.isEmpty() ? Held : HoldSessionFolder(root);
    const TAgentPath target = CheckToolPath(joined.isEmpty() ? t : joined, held);
    if (!target.Refusal.isEmpty())
        return refuse(target.Refusal);
    const QString full = target.FullPath;
    if (target.Kind == platform::EntryKind::Folder)
        return refuse(QStringLiteral("The link names a folder, not a file."));
    if (!target.Exists)
        return refuse(QStringLiteral("There is no such file in the terminal's folder."));
    r.Kind = TTerminalLink::File;
    r.Target = full;
    return r;
}

// Without a work folder, both the root and the held folder come from the AI tools. They must be
// chosen as a pair, because names are joined to one and checked against the other.
void TpnTerminal::OpenTerminalLink(const QString &Text)
{
    const QString root = FProfile.WorkDir.isEmpty() ? GetToolRootFolder() : FProfile.WorkDir;
    THeldFolder held = FProfile.WorkDir.isEmpty() ? ToolRoot() : FHeldWorkDir;
    if (!held && !root.isEmpty())
        held = HoldSessionFolder(root); // no session ran in it yet
    TTerminalLink link = ResolveTerminalLink(Text, root, held);
    switch (link.Kind) {
    case TTerminalLink::Web:
        QDesktopServices::openUrl(QUrl(link.Target, QUrl::StrictMode));
        return;
    case TTerminalLink::File: {
        // Read beneath the terminal's folder, as the link was checked: a
        // folder swapped for a link since then is refused, not followed.
        const TFileAccess opened = RunConfined(AgentPathBeneath(held, link.Target), [&] {
            // Columns in messages count from 1 and the editor call is given one less: 3 becomes 2,
            // and a missing column, 0, stays 0 instead of -1.
            return documents::OpenFileAtLine(link.Target, link.Line, std::max(0, link.Column - 1));
        });
        // Only a refusal goes on to the log and the warning below, with the reason taken from the
        // confined call.
        if (!opened.refused())
            return;
        link.Reason = opened.message;
        break;
    }
    case TTerminalLink::Refused:
        break;
    }
    AgentLog(QStringLiteral("term link refused [") + FProfile.Id + QStringLiteral("] ") + Text +
             QStringLiteral(": ") + link.Reason);
    foundation::ShowMessage(QStringLiteral("Cannot open \"%1\" from the terminal.\r\n\r\n%2")
                                .arg(Text.trimmed(), link.Reason),
                            foundation::MessageKind::Warning,
                            QString::fromLatin1(shell::kApplicationTitle));
}

} // namespace agents
