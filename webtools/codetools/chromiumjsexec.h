#pragma once

// Runs the JavaScript code tools (formatters, minifiers) in one hidden page of
// the embedded browser. A tool's libraries are executed in the page once; each
// request then sends the text on the tool's channel, and the page answers on
// the channel with "_RESULTS" before any ":index" suffix. Every request is
// answered exactly once: by the page, or by the executor itself when the page
// does not answer in time (the page is then replaced, so a tool stuck in a
// loop cannot block the next request).

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace documents {
class TPageHost;
struct TPageMessage;
} // namespace documents

namespace webtools {

// A reply: the reply channel, the processed text, and the error text (empty
// when the tool succeeded).
struct TJsReply {
    QString Channel;
    QString Value;
    QString Error;
};

// What a caller registers beside a reply channel to find its run again.
class TJsExtraObject {
public:
    virtual ~TJsExtraObject() = default;
};
using TJsExtraPtr = std::shared_ptr<TJsExtraObject>;

// The callback of a reply channel; ExtraObject is what was registered with it.
using TJSExecuterResponseEvent =
    std::function<void(const TJsReply &Msg, const TJsExtraPtr &ExtraObject)>;

class TChromiumJsExecuter : public QObject {
    Q_OBJECT
public:
    // ScriptsFolder holds handler.js and the tools' folders; empty: the
    // program's data/scripts folder. DefaultUrl is the page the tools run in;
    // empty: executer.html of that folder (the page bridge only serves local
    // pages).
    explicit TChromiumJsExecuter(QObject *Owner = nullptr, const QString &DefaultUrl = QString(),
                                 const QString &ScriptsFolder = QString());
    ~TChromiumJsExecuter() override;

    // Sets or replaces the callback of a reply channel. A reply already queued
    // keeps the extra object it was queued with alive until it is delivered.
    void RegisterEvent(const QString &ChannelName, TJSExecuterResponseEvent Event,
                       TJsExtraPtr ExtraData = {});
    // Every tool keeps its channel for the life of the program, so nothing
    // unregisters one today; a reply after this is dropped at delivery.
    void UnregisterEvent(const QString &ChannelName);

    // A Prettier request for style sheets. filename is the tool script, its
    // libraries lie beside it; settingsfile the JSON configuration (missing or
    // empty: "{}"). A null Strings takes the active document's lines. Returns
    // an error text when a file could not be read (nothing is sent then).
    QString ExecPrettier(const QString &filename, const QString &settingsfile,
                         const QStringList *Strings, const QString &DataChannelName);
    // CSScomb on DataChannelName, with the settings line like Prettier.
    QString ExecCSSComb(const QString &filename, const QString &settingsfile,
                        const QStringList *Strings, const QString &DataChannelName);
    // CSSO on DataChannelName; the payload is the text alone.
    QString ExecCSSO(const QString &filename, const QStringList *Strings,
                     const QString &DataChannelName);
    // The HTML beautifier on "MZ_EXEC_HTMLBEAUTIFY".
    QString ExecHTMLBeautify(const QString &filename, const QString &settingsfile,
                             const QStringList *Strings);
    // Terser on "MZ_EXEC_TERSER"; the payload is the text alone.
    QString ExecTerser(const QString &filename, const QStringList *Strings);
    // JSHint on "MZ_EXEC_JSHINT", with the settings line like Prettier. With
    // OverrideMaxErr above 0 the settings' "maxerr" becomes that number, and
    // a payload over a million characters goes out empty (the page then says
    // the script is too large).
    QString ExecJsLint(const QString &filename, const QString &settingsfile,
                       const QStringList &Strings, int OverrideMaxErr);
    // The payload treatment of a lint request: JSX tags become an empty
    // string literal and blanks, so JSHint reads plain JavaScript and its line
    // and column numbers still match the text.
    static QString NeutraliseJsx(QString Payload);
    // Runs script (when not empty), then sends params on channelname. No
    // answer is expected, so no time-out applies.
    void ExecJavaScript(const QString &script, const QString &channelname, const QString &params);

    // How long a tool may take before its request is answered with an error.
    void SetTimeout(int Milliseconds) { FTimeoutMs = Milliseconds; }
    int Timeout() const { return FTimeoutMs; }

    bool IsJsHintLoaded = false;
    bool IsCssCombLoaded = false;
    bool IsPrettierLoaded = false;
    bool IsCssoLoaded = false;
    bool IsHtmlBeautifyLoaded = false;
    bool IsTerserLoaded = false;
    QStringList LoadedPrettierScripts;

    QString ScriptsFolder() const { return FScriptsFolder; }
    // The reply channel of a request channel: "_RESULTS" before ":index".
    static QString ReplyChannel(const QString &RequestChannel);
    // The payload line that carries a settings file: the file on one line,
    // "{}" when it is missing or empty.
    static QString SettingsLine(const QString &SettingsFile);

    // The page's console, for diagnostics.
    std::function<void(int Level, const QString &Message)> OnConsoleMessage;

private:
    struct TRequest {
        quint64 Id = 0;
        QString Code;
        QString Channel;
        QString Payload;
        QString Reply; // empty: nobody waits for an answer
        bool Sent = false;
    };
    struct TQueued {
        TJsReply Msg;
        TJsExtraPtr Extra;
    };

    // How a tool's libraries reach the page the first time it is used.
    struct TToolLoad {
        std::vector<const char *> Libraries;
        bool LibrariesAlone = false; // run on their own before handler.js
        bool Header = true;          // the payload starts with file name and settings
        const char *DefaultChannel = "";
        int OverrideMaxErr = -1; // 0 or more: a lint request (ExecJsLint)
    };
    QString execTool(const TToolLoad &Load, bool &Loaded, const QString &filename,
                     const QString &settingsfile, const QStringList *Strings,
                     const QString &Channel);

    void createPage();
    void pageLoaded(bool Ok);
    void send(TRequest &Request);
    void submit(TRequest Request);
    void received(const documents::TPageMessage &Message);
    void timedOut(quint64 Id);
    void answer(const TJsReply &Msg);
    void drain();

    QString FScriptsFolder;
    QString FDefaultUrl;
    QPointer<documents::TPageHost> FChromiumOSR;
    bool FReady = false;
    int FTimeoutMs = 30000;
    quint64 FNextId = 1;
    std::deque<TRequest> FRequests; // in the order they were made
    QHash<QString, TJSExecuterResponseEvent> RegisteredEvents;
    QHash<QString, TJsExtraPtr> RegisteredEventsExtraData;
    std::deque<TQueued> FCallbackQueue;
    bool FDrainPosted = false;
};

// The program-wide executor, made when the main window is created.
void CreateJsExecuter(QObject *Owner);
TChromiumJsExecuter *GetJsExecuter();

} // namespace webtools
