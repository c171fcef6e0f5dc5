#pragma once

// The docked terminal: our terminal page (xterm.js) in the embedded browser,
// showing one program that runs on a pty. Output goes to the page in
// acknowledged chunks, one in flight, so a fast program cannot flood the
// page; keystrokes, size changes and clipboard requests come back on the
// terminal channel. The panel keeps its page alive: a page that never says
// "Ready" is reloaded, then replaced; a crashed renderer reloads and the
// program is made to redraw.
//
// Closing a terminal's dock panel ends the program and everything it started
// on its terminal.

#include "agents/pty/mz_conpty.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QDockWidget;
class QMimeData;

namespace documents {
class TPageHost;
class TBrowserSite;
struct TPageMessage;
} // namespace documents

namespace platform {
class ConfinedFolder;
}

namespace agents {

enum TTerminalThemeMode { ttmFollowIde = 0, ttmDark = 1, ttmLight = 2 };

struct TTerminalProfile {
    QString Id;
    QString Title;
    // The program and its arguments: run as they stand, never through a shell.
    QStringList Arguments;
    QString WorkDir;
    QStringList EnvNames;
    QStringList EnvValues;
    bool ShiftEnterNewline = false;
    TTerminalThemeMode ThemeMode = ttmFollowIde;
    // The prompt the program gets on its command line (an agent's standing
    // instructions): a title the program sets from it names no session, and
    // the panel keeps its own title instead.
    QString LaunchPrompt;

    // The arguments as a shell would read them back, for messages.
    QString CommandLine() const;
};

class TpnTerminal : public QWidget {
public:
    // Profile names the panel (its id, title and theme) from the start; it
    // runs once RunProfile is called.
    explicit TpnTerminal(QWidget *Parent = nullptr, const TTerminalProfile &Profile = {});
    ~TpnTerminal() override;

    const TTerminalProfile &Profile() const { return FProfile; }
    void RunProfile(const TTerminalProfile &Profile);
    void FocusTerminal();
    bool SessionRunning() const;
    bool SessionBusy() const;
    bool PageReady() const { return FPageReady; }
    TConPtySession *Session() const { return FSession.get(); }
    documents::TPageHost *Browser() const { return FBrowser; }
    bool ResolvedDarkMode() const;

    // The page's messages, as the page sent them (the terminal channel's text).
    void HandlePageMessage(const QString &Text);
    void PanelCopy();
    void PanelPaste();
    void PasteSpecial();
    // Files (their names, quoted for a shell) or text dropped on the panel
    // go to the program as if typed.
    void HandleDrop(const QMimeData *Data);
    // The Copy / Paste menu on the dock panel's title.
    void AttachHeaderMenu(QDockWidget *Panel);
    void SetPanelTitle(const QString &Text);
    void OpenTerminalLink(const QString &Text);

    // The clipboard pictures folder; tests point it elsewhere.
    static QString &ClipFolderOverride();

private:
    void showEvent(QShowEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void showCopyPasteMenu(const QPoint &GlobalPos);
    void EnsureBrowser();
    void createBrowser();
    void requestPage();
    QString pageUrl() const;
    void PostToPage(const QString &Command, const QString &Data);
    void sendInit();
    void StartSessionNow();
    void AppendOutput(const QByteArray &Chunk);
    void FlushOutput();
    void SessionExited(quint32 Code);
    void postExitWhenDrained();
    void watchdogTick();
    void rendererGone();

    documents::TPageHost *FBrowser = nullptr;
    documents::TBrowserSite *FBrowserSite = nullptr; // where FBrowser is shown
    std::unique_ptr<TConPtySession> FSession;
    TTerminalProfile FProfile;
    // The profile's working folder, held from the session's start.
    std::shared_ptr<const platform::ConfinedFolder> FHeldWorkDir;
    bool FPageReady = false;
    bool FFocusWhenReady = false; // asked for the keyboard before the page was ready
    bool FPendingStart = false;
    bool FResolvedDark = true;
    int FCols = 100;
    int FRows = 30;
    QByteArray FOutBuf;
    bool FAwaitingAck = false;
    bool FExitPending = false;
    quint32 FExitCode = 0;
    qint64 FSentBytes = 0;
    qint64 FSentSum = 0;
    int FChunkSeq = 0;
    bool FBrowserRequested = false;
    bool FRepaintOnReady = false;
    QTimer FRecreateTimer;
    int FHandshakeTicks = 0;
    int FReloads = 0;
    int FRebuilds = 0;
    int FBrowserNo = 0; // the browser's number in the log
};

// The page and its script are beside the program, and a pty can be made.
bool IsTerminalAvailable();
// The folder of the terminal page, with a trailing "/".
QString TerminalPageFolder();
TpnTerminal *FindTerminalByProfileId(const QString &Id);
QList<TpnTerminal *> TerminalPanels();
// Shows (making it when needed) the panel of Profile's id and runs the
// profile unless Reuse is set and the panel's program still runs.
TpnTerminal *ShowTerminalProfile(const TTerminalProfile &Profile, bool Reuse);
// Ends the program of every panel (the program's end).
void CloseAllTerminals();
QString TerminalPanelName(const QString &Id);
// What "Restart" in a page tries before the panel reruns its own profile:
// true when the hook took the restart (a Codex terminal gets a new session).
using TTerminalRestart = std::function<bool(const QString &Id, const QString &WorkDir)>;
TTerminalRestart &RestartHook();
// A link the page found in the terminal text, as the panel opens it: a web
// address (http, https) goes to the browser; a file, with an optional
// ":line", ":line:column" or "(line,column)", opens when it lies inside Root
// (the terminal's folder) under the agent tools' path rules; anything else is
// refused with a reason for the user.
struct TTerminalLink {
    enum TKind { Refused, Web, File } Kind = Refused;
    QString Target; // the address, or the file's full path
    int Line = 0;   // 1-based; 0 when not given
    int Column = 0; // 1-based; 0 when not given
    QString Reason;
};
// Root is the terminal's folder; Held that folder as held since the session
// began (null: Root opened by its name now).
TTerminalLink ResolveTerminalLink(const QString &Text, const QString &Root,
                                  const std::shared_ptr<const platform::ConfinedFolder> &Held = {});
// A name for the terminal, quoted when a shell would split or expand it.
QString QuoteIfNeeded(const QString &Name);

// Where the panels are docked; the shell's main window unless a test puts
// them elsewhere. Returns the dock panel that now holds Form.
using TTerminalDocker = std::function<QDockWidget *(const TTerminalProfile &, QWidget *Form)>;
void SetTerminalDocker(TTerminalDocker Docker);

} // namespace agents
