#include "webtools/codetools/chromiumjsexec.h"

#include "webtools/codetools/externalexec.h"

#include "documents/open/mz_documents.h"
#include "documents/preview/pagehost.h"
#include "documents/preview/pagescheme.h"
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"
#include "language/jsxparser.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

namespace webtools {

namespace {

const char *const kReplyMessage = "sendtobrowsernative";
const char *const kPrettierChannel = "MZ_EXEC_CSSPRETTIER";

QPointer<TChromiumJsExecuter> theExecuter;

// A script or settings file as text: UTF-8 unless a byte-order mark says
// otherwise.
bool readText(const QString &FileName, QString &Text, QString &Error)
{
    QFile f(FileName);
    if (!f.open(QIODevice::ReadOnly)) {
        Error = QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, f.errorString());
        return false;
    }
    const QByteArray bytes = f.readAll();
    auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8));
    Text = decode(bytes);
    if (!Text.isEmpty() && Text.front() == QChar(0xFEFF))
        Text.remove(0, 1);
    return true;
}

QStringList activeLines(bool &Found)
{
    QStringList lines;
    Found = false;
    editor::TCustomEasyEdit *ed = documents::GetActiveEditor();
    if (!ed)
        return lines;
    Found = true;
    const editor::TEasyStrings *s = ed->Lines();
    lines.reserve(s->Count());
    for (int i = 0; i < s->Count(); ++i)
        lines << (*s)[i];
    return lines;
}

QString joinLines(const QStringList &Lines)
{
    qsizetype size = 0;
    for (const QString &l : Lines)
        size += l.size() + 1;
    QString out;
    out.reserve(size);
    for (const QString &l : Lines) {
        out += l;
        out += QLatin1Char('\n');
    }
    return out;
}

} // namespace

TChromiumJsExecuter::TChromiumJsExecuter(QObject *Owner, const QString &DefaultUrl,
                                         const QString &ScriptsFolder)
    : QObject(Owner), FScriptsFolder(ScriptsFolder), FDefaultUrl(DefaultUrl)
{
    if (FScriptsFolder.isEmpty())
        FScriptsFolder = foundation::GetExeDir() + QStringLiteral("data/scripts");
    if (!FScriptsFolder.endsWith(QLatin1Char('/')))
        FScriptsFolder += QLatin1Char('/');
    // The page (and with it the browser and its OpenGL context) is made for the first
    // request: a session that runs no tool starts no browser.
}

TChromiumJsExecuter::~TChromiumJsExecuter()
{
    delete FChromiumOSR.data();
}

QString TChromiumJsExecuter::ReplyChannel(const QString &RequestChannel)
{
    const qsizetype colon = RequestChannel.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return RequestChannel + QStringLiteral("_RESULTS");
    return RequestChannel.left(colon) + QStringLiteral("_RESULTS") + RequestChannel.mid(colon);
}

QString TChromiumJsExecuter::SettingsLine(const QString &SettingsFile)
{
    QString text, error;
    if (SettingsFile.isEmpty() || !QFileInfo::exists(SettingsFile) ||
        !readText(SettingsFile, text, error) || text.isEmpty())
        return QStringLiteral("{}");
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

void TChromiumJsExecuter::createPage()
{
    FReady = false;
    IsJsHintLoaded = IsCssCombLoaded = IsPrettierLoaded = IsCssoLoaded = false;
    IsHtmlBeautifyLoaded = IsTerserLoaded = false;
    LoadedPrettierScripts.clear();
    auto *page = new documents::TPageHost();
    page->setAttribute(Qt::WA_DontShowOnScreen);
    // A page that is never shown counts as a background tab: Chromium lowers
    // its renderer's priority and V8 trades speed for memory there, which
    // makes a formatter run on a big sheet take twice as long or more. Shown
    // (though never on screen), it runs as a foreground page; it must not
    // keep the program open when the last real window closes.
    page->setAttribute(Qt::WA_QuitOnClose, false);
    page->show();
    FChromiumOSR = page;
    page->OnPageMessage = [this, page](const documents::TPageMessage &Message) {
        // A page given up after a time-out may still talk while it goes.
        if (page == FChromiumOSR)
            received(Message);
    };
    page->OnConsoleMessage = [this](int Level, const QString &Message, int, const QString &) {
        if (OnConsoleMessage)
            OnConsoleMessage(Level, Message);
        else
            qDebug().noquote() << QStringLiteral("[%1] %2").arg(Level).arg(Message);
    };
    const QUrl url = FDefaultUrl.isEmpty()
                         ? QUrl::fromLocalFile(FScriptsFolder + QStringLiteral("executer.html"))
                         : QUrl(FDefaultUrl);
    // A local page is shown under the local page scheme, not its file address.
    const QUrl shown = documents::ShownUrl(url);
    connect(page, &QWebEngineView::loadFinished, this, [this, page, shown](bool Ok) {
        // The view may report its initial empty page first.
        if (page == FChromiumOSR && page->url() == shown)
            pageLoaded(Ok);
    });
    page->Navigate(url);
    // A page that never finishes loading would keep every request waiting.
    QTimer::singleShot(std::max(FTimeoutMs, 30000), page, [this, page] {
        if (page == FChromiumOSR && !FReady && !FRequests.empty())
            timedOut(FRequests.front().Id);
    });
}

void TChromiumJsExecuter::pageLoaded(bool Ok)
{
    if (FReady)
        return;
    FReady = Ok;
    if (!Ok)
        return; // the requests time out and bring a fresh page
    for (TRequest &r : FRequests)
        if (!r.Sent)
            send(r);
    // Requests nobody waits for are done once sent.
    std::erase_if(FRequests, [](const TRequest &r) { return r.Sent && r.Reply.isEmpty(); });
}

void TChromiumJsExecuter::RegisterEvent(const QString &ChannelName, TJSExecuterResponseEvent Event,
                                        TJsExtraPtr ExtraData)
{
    RegisteredEvents.insert(ChannelName, std::move(Event));
    RegisteredEventsExtraData.insert(ChannelName, std::move(ExtraData));
}

void TChromiumJsExecuter::UnregisterEvent(const QString &ChannelName)
{
    RegisteredEvents.remove(ChannelName);
    RegisteredEventsExtraData.remove(ChannelName);
}

QString TChromiumJsExecuter::execTool(const TToolLoad &Load, bool &Loaded, const QString &filename,
                                      const QString &settingsfile, const QStringList *Strings,
                                      const QString &Channel)
{
    QStringList own;
    if (!Strings) {
        bool found = false;
        own = activeLines(found);
        if (!found)
            return QString();
        Strings = &own;
    }
    // Every file the page will need must be readable now, so the caller hears
    // of a broken installation at once rather than through a silent page.
    const QString folder = QFileInfo(filename).absolutePath() + QLatin1Char('/');
    QString code, error, text, alone;
    if (!readText(FScriptsFolder + QStringLiteral("handler.js"), code, error))
        return error;
    if (!Loaded) {
        for (const char *lib : Load.Libraries) {
            if (!readText(folder + QLatin1String(lib), text, error))
                return error;
            // A line break (and a semicolon) between files keeps one file's
            // last statement from running into the next file's first.
            (Load.LibrariesAlone ? alone : code) += QStringLiteral("\n;\n") + text;
        }
    }
    const bool prettier = &Loaded == &IsPrettierLoaded;
    if (prettier ? !LoadedPrettierScripts.contains(filename) : !Loaded) {
        if (!readText(filename, text, error))
            return error;
        code += QStringLiteral("\n;\n") + text;
    }
    // Loaded from here on; a page replaced after a time-out starts empty again.
    Loaded = true;
    if (prettier && !LoadedPrettierScripts.contains(filename))
        LoadedPrettierScripts << filename;

    if (!alone.isEmpty()) {
        TRequest libs;
        libs.Code = alone;
        submit(std::move(libs));
    }
    TRequest r;
    r.Code = code;
    r.Channel = Channel.isEmpty() ? QLatin1String(Load.DefaultChannel) : Channel;
    QString settings = SettingsLine(settingsfile);
    const bool lint = Load.OverrideMaxErr >= 0;
    if (lint && Load.OverrideMaxErr > 0) {
        static const QRegularExpression maxerr(QStringLiteral("[\"]maxerr[\"]\\:[ ]*[0-9]+"));
        settings.replace(maxerr,
                         QStringLiteral("\"maxerr\":") + QString::number(Load.OverrideMaxErr));
    }
    r.Payload = Load.Header ? documents::GetActiveFileName() + QLatin1Char('\n') + settings +
                                  QLatin1Char('\n') + joinLines(*Strings)
                            : joinLines(*Strings);
    if (lint && Load.OverrideMaxErr > 0 && r.Payload.size() > 1000000)
        r.Payload.clear();
    if (lint && !r.Payload.isEmpty())
        r.Payload = NeutraliseJsx(std::move(r.Payload));
    r.Reply = ReplyChannel(r.Channel);
    submit(std::move(r));
    return QString();
}

QString TChromiumJsExecuter::ExecJsLint(const QString &filename, const QString &settingsfile,
                                        const QStringList &Strings, int OverrideMaxErr)
{
    TToolLoad load{{"jshint.js"}, false, true, "MZ_EXEC_JSHINT"};
    load.OverrideMaxErr = qMax(0, OverrideMaxErr);
    return execTool(load, IsJsHintLoaded, filename, settingsfile, &Strings, QString());
}

QString TChromiumJsExecuter::NeutraliseJsx(QString Payload)
{
    int pos = 1;
    language::TJsxTagMarkers markers;
    language::TJsxParser::ListJsxTags(Payload, pos, markers);
    for (const language::TJsxTagMarker &m : markers) {
        if (m.Length < 2 || m.Start < 1 || m.Start - 1 + m.Length > Payload.size())
            continue;
        QChar *p = Payload.data() + (m.Start - 1);
        for (int i = 0; i < m.Length; ++i)
            if (p[i] != QLatin1Char('\r') && p[i] != QLatin1Char('\n'))
                p[i] = QLatin1Char(' ');
        p[0] = p[1] = QLatin1Char('\'');
    }
    return Payload;
}

QString TChromiumJsExecuter::ExecPrettier(const QString &filename, const QString &settingsfile,
                                          const QStringList *Strings,
                                          const QString &DataChannelName)
{
    return execTool({{"standalone.js", "postcss.js"}, false, true, kPrettierChannel},
                    IsPrettierLoaded, filename, settingsfile, Strings, DataChannelName);
}

QString TChromiumJsExecuter::ExecCSSComb(const QString &filename, const QString &settingsfile,
                                         const QStringList *Strings, const QString &DataChannelName)
{
    return execTool({{"bundle.js"}, false, true, "MZ_EXEC_CSSCOMB"}, IsCssCombLoaded, filename,
                    settingsfile, Strings, DataChannelName);
}

QString TChromiumJsExecuter::ExecCSSO(const QString &filename, const QStringList *Strings,
                                      const QString &DataChannelName)
{
    return execTool({{"csso.js"}, false, false, "MZ_EXEC_CSSO"}, IsCssoLoaded, filename, QString(),
                    Strings, DataChannelName);
}

QString TChromiumJsExecuter::ExecHTMLBeautify(const QString &filename, const QString &settingsfile,
                                              const QStringList *Strings)
{
    return execTool({{"bundle.js"}, true, true, "MZ_EXEC_HTMLBEAUTIFY"}, IsHtmlBeautifyLoaded,
                    filename, settingsfile, Strings, QString());
}

QString TChromiumJsExecuter::ExecTerser(const QString &filename, const QStringList *Strings)
{
    return execTool({{"bundle.min.js"}, true, false, "MZ_EXEC_TERSER"}, IsTerserLoaded, filename,
                    QString(), Strings, QString());
}

void TChromiumJsExecuter::ExecJavaScript(const QString &script, const QString &channelname,
                                         const QString &params)
{
    TRequest r;
    r.Code = script;
    r.Channel = channelname;
    r.Payload = params;
    submit(std::move(r));
}

void TChromiumJsExecuter::submit(TRequest Request)
{
    if (!FChromiumOSR)
        createPage();
    Request.Id = FNextId++;
    const bool waits = !Request.Reply.isEmpty();
    FRequests.push_back(std::move(Request));
    if (FReady) {
        send(FRequests.back());
        if (!waits)
            FRequests.pop_back();
    }
}

void TChromiumJsExecuter::send(TRequest &Request)
{
    Request.Sent = true;
    // The tool's time starts when the page has the request: a browser still
    // starting up is not the tool's fault.
    if (!Request.Reply.isEmpty()) {
        const quint64 id = Request.Id;
        QTimer::singleShot(FTimeoutMs, this, [this, id] { timedOut(id); });
    }
    if (!FChromiumOSR)
        return;
    if (!Request.Code.isEmpty())
        FChromiumOSR->RunScript(Request.Code);
    // A tool's libraries run on their own, with nothing to send.
    if (!Request.Channel.isEmpty())
        FChromiumOSR->SendNoWait(Request.Channel, Request.Payload);
}

void TChromiumJsExecuter::received(const documents::TPageMessage &Message)
{
    if (Message.Name != QLatin1String(kReplyMessage))
        return;
    const TJsReply reply{Message.Arg(0), Message.Arg(1), Message.Arg(2)};
    // Only the oldest request waiting on the channel is answered; a second
    // reply to one request, or one to a request already timed out, is dropped.
    auto it = std::find_if(FRequests.begin(), FRequests.end(),
                           [&](const TRequest &r) { return r.Sent && r.Reply == reply.Channel; });
    if (it == FRequests.end())
        return;
    FRequests.erase(it);
    answer(reply);
}

void TChromiumJsExecuter::timedOut(quint64 Id)
{
    auto it = std::find_if(FRequests.begin(), FRequests.end(),
                           [Id](const TRequest &r) { return r.Id == Id; });
    if (it == FRequests.end())
        return; // answered in time
    const QString why = QStringLiteral("The tool did not finish within %1 seconds and was stopped.")
                            .arg(FTimeoutMs / 1000.0, 0, 'g', 3);
    // The page may be stuck in a loop: every request it holds fails with the
    // same reason, and the ones not sent yet go to a fresh page. Requests that
    // were never sent carry code built for the old page's state, so they are
    // failed too rather than sent without their libraries.
    std::deque<TRequest> failed;
    failed.swap(FRequests);
    documents::TPageHost *old = FChromiumOSR.data();
    FChromiumOSR.clear();
    delete old;
    createPage();
    for (const TRequest &r : failed)
        if (!r.Reply.isEmpty())
            answer(TJsReply{r.Reply, QString(), why});
}

void TChromiumJsExecuter::answer(const TJsReply &Msg)
{
    if (!RegisteredEvents.value(Msg.Channel))
        return;
    FCallbackQueue.push_back(TQueued{Msg, RegisteredEventsExtraData.value(Msg.Channel)});
    if (!FDrainPosted) {
        FDrainPosted = true;
        QTimer::singleShot(0, this, [this] { drain(); });
    }
}

void TChromiumJsExecuter::drain()
{
    FDrainPosted = false;
    while (!FCallbackQueue.empty()) {
        TQueued q = std::move(FCallbackQueue.front());
        FCallbackQueue.pop_front();
        // A channel unregistered since the reply came is not called.
        const TJSExecuterResponseEvent event = RegisteredEvents.value(q.Msg.Channel);
        if (event)
            event(q.Msg, q.Extra);
    }
}

void CreateJsExecuter(QObject *Owner)
{
    if (!theExecuter)
        theExecuter = new TChromiumJsExecuter(Owner, {}, ToolScriptsFolder());
}

TChromiumJsExecuter *GetJsExecuter()
{
    return theExecuter.data();
}

} // namespace webtools
