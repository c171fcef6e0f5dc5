/*
 * Hosts the AI chat page in an embedded browser view and carries commands both ways between that
 * page and the program. SendToPage records outgoing commands in the chat history and holds them in
 * MsgQueue until CanPreview says the page has loaded; SendDirect does neither. Messages from the
 * page arrive as JSON, are posted to the event loop and end in HandlePageCommand, which passes
 * them to the editor, the tool rounds or the request queue. One timer replaces a missing browser
 * and flushes MsgQueue, the other moves rounds and requests forward and animates the dock caption.
 * Each page load ends in pageLoaded, which loads the stored conversation the first time and later
 * replays the one in memory.
 */
#include "ai/chat/pnAIChat.h"

#include "ai/conversation/aiconversation.h"
#include "ai/frontend/aifrontend.h"
#include "ai/models/aimodels.h"
#include "ai/models/aitools.h"
#include "ai/permissions/frmAISettings.h"
#include "ai/preview/frmAIPreview.h"
#include "ai/prompt/aiprompt.h"
#include "ai/promptwin/frmAIPrompt.h"
#include "ai/service/aiprotocol.h"
#include "ai/tools/aitoolbackend.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/MarkdownProcessorLineNumbers.h"
#include "documents/preview/browsersite.h"
#include "documents/preview/pagehost.h"
#include "foundation/colorutils.h"
#include "foundation/constants.h"
#include "foundation/global.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/pernolyu.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QThread>
#include <QToolBar>
#include <QVBoxLayout>

#include <optional>

namespace ai {

namespace {

Q_LOGGING_CATEGORY(lcChat, "corvane.ai.chat")

QPointer<TpnAIChat> &chatPanel()
{
    // A QPointer turns null by itself when the widget is deleted, so a caller that tests the
    // result cannot meet a dangling panel.
    static QPointer<TpnAIChat> panel;
    return panel;
}

// Once this is true, both timers and SendToPage return at once and a finished page load is
// ignored, so nothing new is started during shutdown.
bool mainWindowClosing()
{
    return shell::ClosedByMessage;
}

QString jsonText(const QJsonObject &O)
{
    return QString::fromUtf8(QJsonDocument(O).toJson(QJsonDocument::Compact));
}

// The toolbar: component name and command, in order; an empty name is a
// separator.
const std::vector<std::pair<QString, QString>> &toolbarItems()
{
    // The first name of a pair serves three ends: object name of the toolbar button, command in
    // the home panel data, and the key aiAction looks up. The order here is also the order of the
    // home panel's buttons.
    static const std::vector<std::pair<QString, QString>> items = {
        {QStringLiteral("btnAsk"), QStringLiteral("ActAIAsk")},
        {QStringLiteral("btnWrite"), QStringLiteral("ActAIWrite")},
        {QStringLiteral("btnModify"), QStringLiteral("ActAIModify")},
        {{}, {}},
        {QStringLiteral("btnCheck"), QStringLiteral("ActAICheck")},
        {QStringLiteral("btnExplain"), QStringLiteral("ActAIExplain")},
        {QStringLiteral("btnSimplify"), QStringLiteral("ActAISimplify")},
        {QStringLiteral("btnComments"), QStringLiteral("ActAIComments")},
        {{}, {}},
        {QStringLiteral("btnHistory"), QStringLiteral("ActAILoadChat")},
    };
    return items;
}

// The result can be null, for one when there is no TDataActions instance; each caller skips such
// an entry.
QAction *command(const QString &Name)
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    return actions ? actions->Action(Name) : nullptr;
}

// The callback is optional, and an unset one counts as no open document.
bool hasDocument()
{
    const TAIDocumentAccess &d = DocumentAccess();
    return d.HasDocument && d.HasDocument();
}

// An empty result can mean no document, no SelectedText callback or nothing selected. Callers that
// tell the user which it is have to ask hasDocument first.
QString selectedText()
{
    const TAIDocumentAccess &d = DocumentAccess();
    return hasDocument() && d.SelectedText ? d.SelectedText() : QString();
}

QString appTitle()
{
    return QApplication::applicationDisplayName().isEmpty()
               ? QStringLiteral("Corvane")
               : QApplication::applicationDisplayName();
}

// SendToPage leaves these commands out of the recorded history, so a replay does not repeat them.
// For instance, set_translations is sent afresh by every page load and an old copy would be of no
// use.
const char *const kNotRecorded[] = {
    "home_init",     "set_translations", "show_abort_button",          "show_long_warning",
    "set_restoring", "add_error",        "add_error_with_compression", "round_update"};

} // namespace

// Turns the file tags of a reply into Markdown. A write tag named a.php becomes a bold caption,
// the name in code style and a block fenced as php; a diff tag gets the same form with a block
// fenced as diff.
QString ShowFileTags(const QString &Text)
{
    // A plain text search spares replies without file tags the regular expressions and returns
    // them unchanged.
    if (!Text.contains(QLatin1String("<write_to_ide_file_content")) &&
        !Text.contains(QLatin1String("<apply_diff_content")))
        return Text;
    // The lazy body with the back-reference ends at the first closing tag of the same kind, so two
    // tags in one reply stay apart. A tag that is still open, as in a partial reply, does not
    // match and passes through as it is.
    static const QRegularExpression tag(
        QStringLiteral("<(write_to_ide_file_content|apply_diff_content)\\b([^>]*)>(.*?)</\\1>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression name(QStringLiteral("\\bname=\"([^\"]*)\""));
    // Greedy on purpose of the match: it runs to the last closing diff tag in the body, so a
    // closing tag inside the diff's own text does not cut it short.
    static const QRegularExpression diff(QStringLiteral("<diff>(.*)</diff>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression ticks(QStringLiteral("`+"));
    QString out;
    qsizetype at = 0;
    for (auto it = tag.globalMatch(Text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // The text between two tags is copied as it stands; at marks the end of the last tag
        // handled, and the remainder is added after the loop.
        out += Text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const bool write = m.captured(1) == QLatin1String("write_to_ide_file_content");
        // A tag without a name attribute gives an empty string here, and then the caption shows no
        // name and a written file's block has no language.
        const QString file = name.match(m.captured(2)).captured(1);
        QString body = m.captured(3);
        if (!write) {
            const QRegularExpressionMatch d = diff.match(body);
            if (d.hasMatch())
                body = d.captured(1);
        }
        body = body.trimmed();
        // A fence longer than any run of backticks in the text keeps it whole.
        int longest = 2;
        for (auto t = ticks.globalMatch(body); t.hasNext();)
            longest = std::max(longest, int(t.next().capturedLength()));
        // longest starts at 2, so a fence has at least three backticks; a body holding a run of
        // four gets a fence of five.
        const QString fence(longest + 1, u'`');
        QString shown = file;
        // A backtick in the name would end the code span early, so it is shown as an apostrophe.
        // Only the displayed name changes; the suffix is still taken from file.
        shown.replace(u'`', u'\'');
        out += QStringLiteral("\n\n**") +
               (write ? foundation::strWritingFile : foundation::strApplyingChangesTo) +
               QStringLiteral("** `") + shown + QStringLiteral("`\n\n") + fence +
               (write ? QFileInfo(file).suffix() : QStringLiteral("diff")) + u'\n' + body + u'\n' +
               fence + QStringLiteral("\n\n");
    }
    out += Text.mid(at);
    return out;
}

QString RenderChatMarkdown(const QString &Text)
{
    documents::TCommonMarkProcessor processor;
    // Has to be set before process runs, since the text is model output that is placed in a live
    // page.
    processor.AllowUnsafe = false;
    return processor.process(Text);
}

// Null before the first panel is made and after the current one is destroyed, so callers have to
// test it.
TpnAIChat *ChatPanel()
{
    return chatPanel();
}

// Wires the round callbacks before the timers start, because the request timer calls into FRounds
// on each tick. The browser comes last, when MainPanel exists to hold it.
TpnAIChat::TpnAIChat(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnAIChat"));
    // The newest panel takes this place. An older one then fails the chatPanel() == this tests and
    // no longer makes a browser from the timer or acts on a finished load.
    chatPanel() = this;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    for (const auto &[name, commandName] : toolbarItems()) {
        if (name.isEmpty()) {
            Toolbar->addSeparator();
            continue;
        }
        // A command without an action is left out, so the toolbar can hold fewer buttons than the
        // table.
        if (QAction *a = command(commandName)) {
            Toolbar->addAction(a);
            // The button widget exists only after addAction, so the object name cannot be set
            // earlier.
            if (QWidget *button = Toolbar->widgetForAction(a))
                button->setObjectName(name);
        }
    }
    layout->addWidget(Toolbar);
    MainPanel = new QWidget(this);
    MainPanel->setObjectName(QStringLiteral("MainPanel"));
    auto *inner = new QVBoxLayout(MainPanel);
    inner->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(MainPanel, 1);

    // The navigation handler recognises the page by a path ending in FDefaultFile, so this address
    // has to keep that ending.
    FDefaultUrl = QUrl::fromLocalFile(foundation::GetExeDir() +
                                      QStringLiteral("data/scripts/aichat/") + FDefaultFile)
                      .toString();

    // Immediate commands are neither recorded nor queued, and are dropped while the page is not
    // ready; the others take the normal path through SendToPage.
    FRounds.SendToPage = [this](const QString &Command, const QString &Data, bool Immediate) {
        if (Immediate)
            SendDirect(Command, Data);
        else
            SendToPage(Command, Data);
    };
    FRounds.ShowError = [this](const QString &Text) { AddAIChatError(Text); };
    // The reason goes in the prompt window, files and all; the round checks
    // on the answer that it is still the one asked about.
    FRounds.AskDenyMessage = [](std::function<void(const QString &, const QStringList &)> Done) {
        ShowAIPromptWithCallback(Done, foundation::strDenyRequest,
                                 foundation::strEnterReasonForDenying);
    };
    FRounds.FileReviewActive = [] { return FileReviewActive(); };
    FRounds.SetFileReviewActive = [](bool On) { SetFileReviewActive(On); };
    // Looks for the id among the recorded round_show events. Ids have to differ within a
    // conversation because RestoreConversationHistory leaves out events by the open round's id; a
    // reused one would hide an older round as well.
    FRounds.RoundIdTaken = [](const QString &Id) {
        for (const TAIChatDisplayEvent &e : ChatHistory().History().DisplayEvents) {
            if (e.Command != QLatin1String("round_show"))
                continue;
            const QJsonObject o = QJsonDocument::fromJson(e.Data.toUtf8()).object();
            if (o.value(QStringLiteral("id")).toString() == Id)
                return true;
        }
        return false;
    };

    // A queued command waits at most about 50 ms for delivery once the page is ready.
    BrowserMessageTimer.setInterval(50);
    connect(&BrowserMessageTimer, &QTimer::timeout, this, &TpnAIChat::browserMessageTick);
    BrowserMessageTimer.start();
    // The tick counts in updateBusyCaption are based on this interval; changing it alters the
    // speed of the animation and the delay before the caption is restored.
    AIRequestQueueTimer.setInterval(100);
    connect(&AIRequestQueueTimer, &QTimer::timeout, this, &TpnAIChat::requestQueueTick);
    AIRequestQueueTimer.start();
    createBrowser();
}

TpnAIChat::~TpnAIChat()
{
    MsgQueue.clear();
    FRounds.FreeRound();
    // A newer panel may have taken the place since; clearing it without this test would cut that
    // panel off from ChatPanel.
    if (chatPanel() == this)
        chatPanel() = nullptr;
    ClearAIRequestQueue();
}

// Does nothing while a view exists, so the timer can call it again whenever the view is gone.
void TpnAIChat::createBrowser()
{
    if (WebkitBrowser)
        return;
    // After the first load a missing view means the old page is lost, so the state is set back to
    // not ready. On the very first creation the queue is kept, and commands sent before the page
    // existed still reach it.
    if (FHistoryLoadedOnce)
        resetPage();
    // Made without a parent and shown in a window of its own: a browser view
    // made inside the main window would make Qt compose all of it on every key
    // typed in the editor (see TBrowserSite).
    WebkitBrowser = new documents::TPageHost;
    WebkitBrowser->setObjectName(QStringLiteral("WebkitBrowser"));
    // The site widget is made once and put in the layout; a replacement view is set into the same
    // one.
    if (!BrowserSite) {
        BrowserSite = new documents::TBrowserSite(MainPanel);
        MainPanel->layout()->addWidget(BrowserSite);
    }
    BrowserSite->SetView(WebkitBrowser);
    WebkitBrowser->OnPageMessage = [this](const documents::TPageMessage &M) { onPageMessage(M); };
    // Decides which navigations may happen inside the chat view. The main frame stays on the chat
    // page; a clicked web link opens outside and other targets are refused.
    WebkitBrowser->OnNavigationRequest = [this](const QUrl &Url,
                                                QWebEnginePage::NavigationType Type, bool Main) {
        // Navigation in sub-frames and redirects pass without further tests.
        if (!Main || Type == QWebEnginePage::NavigationTypeRedirect)
            return true;
        if (Url.path().endsWith(FDefaultFile))
            return true;
        const QString scheme = Url.scheme();
        // Only a real click opens a web address outside, so a script on the page that changes its
        // location gets nowhere. The call is queued to run after this handler has returned its
        // answer to the browser.
        if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
            Type == QWebEnginePage::NavigationTypeLinkClicked)
            QMetaObject::invokeMethod(
                this, [Url] { documents::TPageHost::OpenOutside()(Url); }, Qt::QueuedConnection);
        return false;
    };
    // Queued, so pageLoaded runs after the view has finished emitting its signal. With this as the
    // context object, the call is dropped if the panel is destroyed first.
    connect(WebkitBrowser, &QWebEngineView::loadFinished, this, [this](bool) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Tested when the call runs, not when it is posted, because the panel can be
                // replaced or the main window begin to close in between.
                if (chatPanel() == this && !mainWindowClosing())
                    pageLoaded();
            },
            Qt::QueuedConnection);
    });
    WebkitBrowser->Navigate(QUrl(FDefaultUrl));
}

// The queue goes together with the ready flag: its recorded commands come back through the replay
// from the history, and delivering them too would show them twice.
void TpnAIChat::resetPage()
{
    CanPreview = false;
    MsgQueue.clear();
}

void TpnAIChat::pageLoaded()
{
    // Has to come first. With the flag off, SendDirect drops its commands and the replay below
    // would be lost.
    CanPreview = true;
    if (foundation::ShellServices().DarkThemeFlag && WebkitBrowser)
        WebkitBrowser->RunScript(DarkModePageScript());
    SendTranslations();
    if (!FHistoryLoadedOnce) {
        // The flag also tells createBrowser that any later view is a replacement and that its page
        // state has to be reset.
        FHistoryLoadedOnce = true;
        DeleteOldConversations();
        LoadCurrentConversation();
    } else if (ChatHistory().HasHistory()) {
        // Recorded commands are already part of the history that is about to be replayed, so they
        // leave the queue. With a recorded add_question and an unrecorded show_abort_button
        // waiting, only the second is kept, and the timer delivers it after the replay.
        std::vector<TQueued> kept;
        for (const TQueued &m : MsgQueue)
            if (!m.Recorded)
                kept.push_back(m);
        MsgQueue.swap(kept);
        RestoreConversationHistory();
    }
    // Asked anew here, because the loading above can have filled the history; the home panel is
    // for an empty conversation.
    if (!ChatHistory().HasHistory())
        InitializeHomePanel();
    emit PageLoaded();
}

void TpnAIChat::deliver(const QString &Command, const QString &Data)
{
    if (WebkitBrowser)
        WebkitBrowser->SendNoWait(Command, Data);
}

// The normal way to the page: the command is recorded first, if recording is on and it is not in
// kNotRecorded, then delivered or queued. Recording does not depend on the page, so commands sent
// while it loads are in the history too.
void TpnAIChat::SendToPage(const QString &Command, const QString &Data)
{
    if (mainWindowClosing())
        return;
    bool recorded = false;
    if (ChatHistory().Recording() &&
        std::none_of(std::begin(kNotRecorded), std::end(kNotRecorded),
                     [&](const char *C) { return Command == QLatin1String(C); })) {
        // Ties the event to the index of the latest API message: with five messages it is 4, with
        // none it is -1.
        ChatHistory().RecordDisplayEvent(Command, Data,
                                         ChatHistory().GetCurrentAPIMessageCount() - 1);
        recorded = true;
    }
    // Remembering whether the command was recorded lets pageLoaded tell which queued commands the
    // replay will bring back.
    if (CanPreview && WebkitBrowser)
        deliver(Command, Data);
    else
        MsgQueue.push_back({Command, Data, recorded});
}

// Bypasses recording and the queue. The replay needs this, as recorded events must not be recorded
// again. A command sent while the page is not ready is dropped.
void TpnAIChat::SendDirect(const QString &Command, const QString &Data)
{
    if (CanPreview && WebkitBrowser)
        deliver(Command, Data);
}

void TpnAIChat::browserMessageTick()
{
    if (mainWindowClosing())
        return;
    if (!WebkitBrowser && chatPanel() == this)
        createBrowser();
    if (CanPreview && WebkitBrowser && !MsgQueue.empty()) {
        // Swapped out before delivery: anything queued meanwhile goes into the now empty MsgQueue,
        // waits for the next tick and cannot disturb the loop.
        std::vector<TQueued> queue;
        queue.swap(MsgQueue);
        for (const TQueued &m : queue)
            deliver(m.Command, m.Data);
    }
}

// The caption is updated last, so it already reflects a request started in this same tick.
void TpnAIChat::requestQueueTick()
{
    if (mainWindowClosing())
        return;
    FRounds.SubmitResolvedRound();
    ProcessAIRequestQueue();
    updateBusyCaption();
}

// Runs the clock in the dock title while the AI is busy. FBusyCaptionOn tells that the title is
// borrowed, and FBusyCaptionBase keeps the real one to put back.
void TpnAIChat::updateBusyCaption()
{
    QDockWidget *dock = shell::ToolPanelDock(shell::TToolPanel::AIChat);
    if (!dock)
        return;
    if (IsAIBusy()) {
        FBusyIdleTicks = 0;
        if (!FBusyCaptionOn) {
            FBusyCaptionOn = true;
            FBusyCaptionTick = 0;
            // Saved only when the animation begins; reading the title later would pick up the
            // clock sign as part of the name.
            FBusyCaptionBase = dock->windowTitle();
        }
    } else if (FBusyCaptionOn) {
        // Five idle ticks in a row, about half a second, have to pass before the title is
        // restored. A short gap between two requests thus causes no flicker, and the clock keeps
        // turning meanwhile.
        if (++FBusyIdleTicks >= 5) {
            FBusyCaptionOn = false;
            dock->setWindowTitle(FBusyCaptionBase);
            return;
        }
    }
    if (!FBusyCaptionOn)
        return;
    static const QChar frames[] = {QChar(0x25F4), QChar(0x25F7), QChar(0x25F6), QChar(0x25F5)};
    ++FBusyCaptionTick;
    // Each frame lasts three ticks, about 300 ms: ticks 3 to 5 show frame 1, ticks 9 to 11 frame
    // 3, and tick 12 starts again with frame 0.
    const QString caption = QString(frames[(FBusyCaptionTick / 3) % 4]) + u' ' + FBusyCaptionBase;
    // The text changes on one tick in three, so this test avoids setting an equal title on the
    // others.
    if (dock->windowTitle() != caption)
        dock->setWindowTitle(caption);
}

// --- Host-to-page commands ------------------------------------------------------------------

void TpnAIChat::AddAIChatQuestion(const QString &Text, bool Editable)
{
    SendToPage(Editable ? QStringLiteral("add_question") : QStringLiteral("add_question_readonly"),
               Text);
}

void TpnAIChat::AddAIChatCode(const QString &Code)
{
    SendToPage(QStringLiteral("add_code"), Code);
}

void TpnAIChat::AddToolsStatus()
{
    const QString text = GetToolsStatusText();
    if (!text.isEmpty())
        SendToPage(QStringLiteral("add_tools_status"), text);
}

void TpnAIChat::AddAISentFiles(const QString &DisplayPaths)
{
    SendToPage(QStringLiteral("add_sent_files"), DisplayPaths);
}

void TpnAIChat::SendFileSentInfo(const QString &DisplayPath)
{
    SendToPage(QStringLiteral("file_sent"), DisplayPath);
}

namespace {

// The editor colour variables of both AI pages: with ReloadGuard the chat's
// check comes first; with a TransparentBackground, a style whose background
// is none or that colour gets "transparent".
QString editorColorsScript(bool ReloadGuard, std::optional<int> TransparentBackground)
{
    // Name and Value land inside single-quoted script strings, so a caller has to escape quotes
    // and backslashes itself. Passing both to one arg call keeps a percent sign in a value from
    // being taken as a placeholder.
    const auto property = [](const QString &Name, const QString &Value) {
        return QStringLiteral("document.documentElement.style.setProperty('%1', '%2');")
            .arg(Name, Value);
    };
    // The try block keeps an error in the page from surfacing; its closing part is added in the
    // return statement.
    QString script = QStringLiteral("try { ");
    // A page that lost its script asks to be loaded again.
    if (ReloadGuard)
        script += QStringLiteral("if (typeof Mirovel_OnData !== 'function') { "
                                 "MirovelData.Send('%1', JSON.stringify({command: "
                                 "'NeedsReload', text: ''})); } ")
                      .arg(QLatin1String(kChatChannel));
    const QString transparentOf =
        TransparentBackground ? foundation::ColorToHexResolved(*TransparentBackground) : QString();
    foundation::TShellServices &shell = foundation::ShellServices();
    // Without the callback the list is empty, and the script then sets the editor font but no
    // language colours.
    const QList<foundation::TParserStylesAccess *> parsers =
        shell.AllParsers ? shell.AllParsers() : QList<foundation::TParserStylesAccess *>();
    static const std::pair<const char *, const char *> languages[] = {{"html", "HTMLParser"},
                                                                      {"php", "PHPParser"},
                                                                      {"css", "CSSParser"},
                                                                      {"javascript", "JSParser"}};
    // Each page language is matched to a parser by component name; a language without one is
    // skipped and its variables are not set. If several parsers share a name, the last one is
    // used.
    for (const auto &[language, component] : languages) {
        foundation::TParserStylesAccess *parser = nullptr;
        for (foundation::TParserStylesAccess *p : parsers)
            if (p && p->ComponentName() == QLatin1String(component))
                parser = p;
        if (!parser)
            continue;
        // Styles exist once the rule script is loaded.
        if (parser->RuleCount() < 2 && shell.InitParserScript)
            shell.InitParserScript(*parser);
        for (const QString &style : parser->TokenNames()) {
            foundation::TParserStyleColors c;
            if (!parser->GetStyle(style, c))
                continue;
            // The variable name is built from language, style and property: a PHP style called
            // comment gives --php-comment-text, --php-comment-background and so on. The page's
            // style sheet has to use the same names.
            const QString base =
                QStringLiteral("--") + QLatin1String(language) + u'-' + style + u'-';
            script += property(base + QStringLiteral("text"),
                               foundation::ColorToHexResolved(c.FontColor));
            QString background = foundation::ColorToHexResolved(c.Color);
            // Compared without regard to case because these are hex colours: with an editor
            // background of #FFFFFF, a style with #ffffff becomes transparent. Without
            // TransparentBackground the colour is passed on as it is.
            if (TransparentBackground &&
                (background.isEmpty() ||
                 background.compare(transparentOf, Qt::CaseInsensitive) == 0))
                background = QStringLiteral("transparent");
            script += property(base + QStringLiteral("background"), background);
            script += property(base + QStringLiteral("bold"), c.FontStyle & foundation::kFontBold
                                                                  ? QStringLiteral("bold")
                                                                  : QStringLiteral("normal"));
            script += property(base + QStringLiteral("italic"),
                               c.FontStyle & foundation::kFontItalic ? QStringLiteral("italic")
                                                                     : QStringLiteral("normal"));
            script +=
                property(base + QStringLiteral("underline"),
                         c.FontStyle & foundation::kFontUnderline ? QStringLiteral("underline")
                                                                  : QStringLiteral("none"));
            script +=
                property(base + QStringLiteral("strike"), c.FontStyle & foundation::kFontStrikeOut
                                                              ? QStringLiteral("line-through")
                                                              : QStringLiteral("none"));
        }
    }
    QString font = foundation::Options.Font.Name;
    // Backslashes are doubled first. In the other order, the backslash put before a quote would be
    // doubled as well and the quote would end the script string.
    font.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    // The quotes around the font name are escaped because the whole value stands in a
    // single-quoted script string; the style sheet receives the name in plain quotes, followed by
    // monospace as the fallback.
    script += property(QStringLiteral("--editor-font"),
                       QStringLiteral("\\'") + font + QStringLiteral("\\',monospace"));
    return script + QStringLiteral("} catch(e) {}");
}

} // namespace

// The chat variant: it carries the check that makes a page without its script ask for a reload,
// and leaves style backgrounds as they are.
QString ChatEditorColorsScript()
{
    return editorColorsScript(true, std::nullopt);
}

// The diff variant: no reload check, since that message belongs to the chat channel, and styles on
// the plain editor background become transparent.
QString DiffEditorColorsScript(int EditorBackground)
{
    return editorColorsScript(false, EditorBackground);
}

// Goes straight to the page and is simply skipped while that is not ready; AddAIChatResponse sends
// the colours again with each reply.
void TpnAIChat::sendEditorColors()
{
    if (WebkitBrowser && CanPreview)
        WebkitBrowser->RunScript(ChatEditorColorsScript());
}

// Hands the file tags of a complete reply to the tool backend and queues the outcome as the next
// request to the model. Without both callbacks, or without tags, nothing happens.
void TpnAIChat::ProcessResponseFileTags(const QString &Text)
{
    const TAIToolBackend &b = AIToolBackend();
    if (!b.ContainsIDEFileTags || !b.ProcessIDEFileTags)
        return;
    // The tags are read in the escaped form a page holds a reply in. A reply
    // that comes as plain text is escaped first; the tag reader's unescaping
    // gives its content back exactly.
    QString escaped = Text;
    // The text is tested as it came first, because escaping an already escaped reply would spoil
    // its content. Only if no tags are found is the escaped copy tried.
    if (!b.ContainsIDEFileTags(escaped)) {
        escaped = Text.toHtmlEscaped();
        if (!b.ContainsIDEFileTags(escaped))
            return;
    }
    // An aborted reply must not begin to change files.
    if (RoundCancelled())
        return;
    QString results, statuses;
    // While the user reviews, no other request or tool starts.
    SetFileReviewActive(true);
    // The flag has to be cleared on an exception as well; left on, it would hold back later
    // requests and tools.
    try {
        b.ProcessIDEFileTags(escaped, results, statuses);
    } catch (...) {
        SetFileReviewActive(false);
        throw;
    }
    SetFileReviewActive(false);
    // Tested a second time because the user can abort during the review; the results then have no
    // request left to go to.
    if (results.isEmpty() || RoundCancelled())
        return;
    // Queued, not sent: the reply is shown first, and tool calls of the same
    // reply take it into their round as the user's reply.
    EnqueueAIRequest(MakeAIRequestItem(results, statuses, aiCustom, TAIHistoryMode::ahmContinueLast,
                                       {}, false, true));
}

// Takes the complete reply. The file tags are handled from the raw text, before the rendering for
// display changes it.
void TpnAIChat::AddAIChatResponse(const QString &Text)
{
    if (!Text.isEmpty())
        ProcessResponseFileTags(Text);
    // Sent ahead of the reply, so its code finds the current editor colours. The same script
    // notices a page that has lost its functions and has it ask for a reload.
    sendEditorColors();
    // The file tags have to become Markdown before the rendering, which then treats them as
    // captions and code blocks.
    SendToPage(QStringLiteral("add_response"), RenderChatMarkdown(ShowFileTags(Text)));
}

// Unlike a response, a thought is passed on as it is, without Markdown rendering on this side.
void TpnAIChat::AddAIChatThought(const QString &Text)
{
    SendToPage(QStringLiteral("add_thought"), Text);
}

// Display only: file tags in a partial reply are shown but not carried out, which is left to
// AddAIChatResponse.
void TpnAIChat::UpdatePartialResponse(const QString &Text)
{
    SendToPage(QStringLiteral("add_partial_response"), RenderChatMarkdown(ShowFileTags(Text)));
}

void TpnAIChat::UpdatePartialThought(const QString &Text)
{
    SendToPage(QStringLiteral("add_partial_thought"), Text);
}

// add_error is among the unrecorded commands, so an error disappears when the conversation is
// restored.
void TpnAIChat::AddAIChatError(const QString &Text)
{
    SendToPage(QStringLiteral("add_error"), Text);
}

void TpnAIChat::AddAIChatErrorWithCompressionButton(const QString &Text)
{
    SendToPage(QStringLiteral("add_error_with_compression"), Text);
}

// Ends the running round, stores the old conversation and starts with an empty one. The order
// matters: the saving needs the history that Clear removes.
void TpnAIChat::ClearAIChat()
{
    MsgQueue.clear();
    FRounds.CancelRoundSilently(QStringLiteral("clear"));
    // An empty conversation is not saved, so clearing twice leaves no empty entry behind.
    if (ChatHistory().HasHistory())
        SaveCurrentConversation();
    // Searches of the old conversation are stopped, as their results would have no place in the
    // new one.
    if (AIToolBackend().StopAllToolSearches)
        AIToolBackend().StopAllToolSearches();
    ChatHistory().Clear();
    // Stored at once: a crash after clearing must not bring the old
    // conversation back as the current one at the next start.
    foundation::Options.Tools.AICurrentConversationFile.clear();
    foundation::SaveAICurrentConversationFile();
    // The clear command also carries the theme, 1 for dark and 0 for light;
    // RestoreConversationHistory sends it in the same form.
    SendToPage(QStringLiteral("clear"), foundation::ShellServices().DarkThemeFlag
                                            ? QStringLiteral("1")
                                            : QStringLiteral("0"));
}

void TpnAIChat::StartHistoryRecording()
{
    ChatHistory().StartRecording();
}

void TpnAIChat::ShowAbortButton()
{
    SendToPage(QStringLiteral("show_abort_button"),
               foundation::Options.Tools.AIEngine == QLatin1String("OpenAI GPT-4o")
                   ? QStringLiteral("20|") + foundation::strSwitchToFasterGPT
                   : QString());
}

void TpnAIChat::SendGPT40Hint()
{
    const QString &engine = foundation::Options.Tools.AIEngine;
    if (engine == QLatin1String("OpenAI GPT-4o") ||
        engine == QLatin1String("OpenAI o3-mini-high") ||
        engine == QLatin1String("OpenAI o4-mini-high"))
        SendToPage(QStringLiteral("add_timeout_hint"),
                   QStringLiteral("20|") + foundation::strSwitchToFasterGPT);
}

void TpnAIChat::ShowLongWarning(int UserMessages, bool Severe)
{
    // Count and level travel in one string: twelve messages with a severe warning give "12|2",
    // with a mild one "12|1".
    SendToPage(QStringLiteral("show_long_warning"),
               QString::number(UserMessages) + u'|' + (Severe ? u'2' : u'1'));
}

void TpnAIChat::SendSelectionStatus(bool HasSelection)
{
    SendToPage(QStringLiteral("set_selection_status"),
               HasSelection ? QStringLiteral("1") : QStringLiteral("0"));
}

// Without a document the page is told that there is no selection.
void TpnAIChat::SelectionUpdated()
{
    SendSelectionStatus(hasDocument() && !selectedText().isEmpty());
}

void TpnAIChat::SendFileValidationResult(const QString &FileNames)
{
    SendToPage(QStringLiteral("file_validation_result"), FileNames);
}

void TpnAIChat::InitializeHomePanel()
{
    // Ordered members: the page reads them by name, but the text keeps the
    // order its readers expect.
    json buttons = json::array();
    for (const auto &[name, commandName] : toolbarItems()) {
        if (name.isEmpty())
            continue;
        QAction *a = command(commandName);
        if (!a)
            continue;
        // A tooltip can hold two parts around a bar, and the part after it is used: "Ask|Ask the
        // AI" gives "Ask the AI". Without a bar the whole tooltip is taken, and if nothing
        // remains, the action's text without its mnemonic ampersands.
        QString hint = a->toolTip();
        const int bar = hint.indexOf(u'|');
        if (bar >= 0)
            hint = hint.mid(bar + 1);
        if (hint.isEmpty())
            hint = a->text().remove(u'&');
        // Here name is the text to show and command is the button name from toolbarItems, the one
        // aiAction expects, not the name of the action.
        buttons.push_back({{"name", hint.toStdString()}, {"command", name.toStdString()}});
    }
    json models = json::array();
    for (const QString &model : foundation::AIEngineList()) {
        // These two are left out of the model list; SendMessage hands their prompts to a terminal
        // window instead of answering in the chat.
        if (model == QLatin1String("Claude Code") || model == QLatin1String("OpenAI Codex"))
            continue;
        // The page gets the model name without its thinking part; the AIModel command puts that
        // back with ModelWithThinking before it looks for the name in the engine list.
        json m = {{"name", ModelWithoutThinking(model).toStdString()},
                  {"description", AIModelDescription(model).toStdString()}};
        // Compared by the full engine name, not the shortened one. The member is present only on
        // the current model.
        if (model == foundation::Options.Tools.AIEngine)
            m["selected"] = 1;
        models.push_back(std::move(m));
    }
    QString title = QStringLiteral("AI Chat");
    // During the busy animation the window title begins with the clock sign, so the saved title is
    // used instead.
    if (QDockWidget *dock = shell::ToolPanelDock(shell::TToolPanel::AIChat))
        title = FBusyCaptionOn ? FBusyCaptionBase : dock->windowTitle();
    json home = json::object();
    home["title"] = title.toStdString();
    home["buttons"] = std::move(buttons);
    home["models"] = std::move(models);
    SendToPage(QStringLiteral("home_init"), QString::fromStdString(home.dump()));
}

void TpnAIChat::SendTranslations()
{
    // The hidden model label's caption, kept only for this list.
    static const QString selectModelCaption = QStringLiteral("Select AI Model");
    // The table holds pointers, not copies. Being static it is built once, yet each call reads the
    // strings as they are at that moment, so texts changed after the first call still reach the
    // page.
    static const struct {
        const char *Key;
        const QString *Text;
    } texts[] = {
        {"continue_conversation", &foundation::strContinueConversation},
        {"waiting_for_response", &foundation::strWaitingForResponse},
        {"abort", &foundation::strAbort},
        {"conversation_getting_long", &foundation::strConversationGettingLong},
        {"conversation_very_long", &foundation::strConversationVeryLong},
        {"add_source_code", &foundation::strAddSourceCode},
        {"translate_select_ai_model", &selectModelCaption},
        {"copy", &foundation::strCopy},
        {"insert", &foundation::strInsert},
        {"diff", &foundation::strDiff},
        {"open", &foundation::strOpen},
        {"summarize_continue", &foundation::strSummarizeContinue},
        {"reason", &foundation::strReason},
        {"writing_file", &foundation::strWritingFile},
        {"applying_changes_to", &foundation::strApplyingChangesTo},
        {"error", &foundation::strError},
        {"already_exists", &foundation::strAlreadyExists},
        {"file_does_not_exist", &foundation::strFileDoesNotExist},
        {"file_not_in_project", &foundation::strFileNotInProject},
        {"file_successfully_written", &foundation::strFileSuccessfullyWritten},
        {"file_successfully_updated", &foundation::strFileSuccessfullyUpdated},
        {"file_successfully_deleted", &foundation::strFileSuccessfullyDeleted},
        {"task_status_finished", &foundation::strTaskStatusFinished},
        {"task_status_error", &foundation::strTaskStatusError},
        {"task_status_stopped", &foundation::strTaskStatusStopped},
        {"sending_results", &foundation::strRoundSendingResults},
        {"waiting_for_decisions_header", &foundation::strRoundWaitingHeader},
        {"running_tools_header", &foundation::strRoundRunningHeader},
        {"reply_queued", &foundation::strRoundReplyQueued},
        {"allow", &foundation::strAllow},
        {"deny", &foundation::strDeny},
        {"deny_with_message", &foundation::strDenyWithMessage},
        {"allow_all", &foundation::strRoundAllowAll},
        {"deny_all", &foundation::strRoundDenyAll},
        {"round_cancel", &foundation::strRoundCancel},
        {"reply", &foundation::strRoundReply},
        {"stop", &foundation::strRoundStop},
        {"stopping", &foundation::strRoundStopping},
        {"executing", &foundation::strRoundExecuting},
        {"request_denied", &foundation::strRequestDenied},
        {"denied_replied_instead", &foundation::strRoundDeniedReplied},
        {"error_invalid_params", &foundation::strRoundErrorInvalidParams},
        {"stopped_partial", &foundation::strRoundStoppedPartial},
        {"cancelled", &foundation::strTaskStatusCancelled},
        {"of_done", &foundation::strRoundOfDone},
        {"preview_content", &foundation::strRoundPreviewContent},
        {"show_changes", &foundation::strRoundShowChanges},
        {"hide", &foundation::strRoundHide},
        {"selected", &foundation::strRoundSelected},
        {"unresolved_note", &foundation::strRoundUnresolved},
    };
    json o = json::object();
    for (const auto &t : texts)
        o[t.Key] = t.Text->toStdString();
    SendToPage(QStringLiteral("set_translations"), QString::fromStdString(o.dump()));
}

// Rebuilds the page from the recorded events: clear it, replay between the two set_restoring
// commands, then show the open round as it stands now.
void TpnAIChat::RestoreConversationHistory()
{
    if (!ChatHistory().HasHistory())
        return;
    // Recording is off during the replay, so nothing the replay triggers is added to the history
    // as a new event.
    ChatHistory().StopRecording();
    try {
        const QList<TAIChatDisplayEvent> events = ChatHistory().GetDisplayEventsForReplay();
        SendDirect(QStringLiteral("clear"), foundation::ShellServices().DarkThemeFlag
                                                ? QStringLiteral("1")
                                                : QStringLiteral("0"));
        SendDirect(QStringLiteral("set_restoring"), QStringLiteral("1"));
        // A round can still be open when the page is loaded again; it is kept apart from the
        // recorded events because they may show an earlier state of it.
        const TToolRound *open = FRounds.Round();
        for (const TAIChatDisplayEvent &e : events) {
            QJsonParseError error{};
            const QJsonDocument doc = QJsonDocument::fromJson(e.Data.toUtf8(), &error);
            const bool isObject = error.error == QJsonParseError::NoError && doc.isObject();
            // The open round's own show and close events are skipped, since SendRoundShow sends
            // its present state after the loop. Older rounds are replayed as recorded.
            if (open && isObject &&
                (e.Command == QLatin1String("round_show") ||
                 e.Command == QLatin1String("round_close")) &&
                doc.object().value(QStringLiteral("id")).toString() == open->Id)
                continue;
            // Tool request commands and data that is not a JSON object, such as a plain question,
            // go out exactly as recorded.
            if (e.Command == QLatin1String("tools_request_command") || !isObject) {
                SendDirect(e.Command, e.Data);
            } else {
                QJsonObject o = doc.object();
                // Marks a replayed event so that the page does not answer it again. A boolean
                // already in the data is kept, even false; a missing or different value becomes
                // true.
                if (!o.value(QStringLiteral("dontSendResponse")).isBool())
                    o[QStringLiteral("dontSendResponse")] = true;
                SendDirect(e.Command, jsonText(o));
            }
        }
        SendDirect(QStringLiteral("set_restoring"), QStringLiteral("0"));
        if (open)
            FRounds.SendRoundShow(true);
    } catch (...) {
    }
    // Reached after a failed replay too, because the exception ends above; otherwise the rest of
    // the conversation would go unrecorded.
    ChatHistory().StartRecording();
}

// --- Tool rounds ---------------------------------------------------------------------------

void TpnAIChat::ProcessToolsRequest(const QString &ToolCalls)
{
    FRounds.ProcessToolsRequest(ToolCalls);
}

bool TpnAIChat::HasOpenRound() const
{
    return FRounds.HasOpenRound();
}

bool TpnAIChat::RoundHasRunningSlots() const
{
    return FRounds.RoundHasRunningSlots();
}

void TpnAIChat::CancelRoundSilently(const QString &Reason)
{
    FRounds.CancelRoundSilently(Reason);
}

void TpnAIChat::ReplyInsteadOfRound(const QString &Prompt, const QString &ShowPrompt, int Action,
                                    const QStringList &Files, bool FromDialog, bool DenyPending)
{
    FRounds.ReplyInsteadOfRound(Prompt, ShowPrompt, Action, Files, FromDialog, DenyPending);
}

// The view has a window of its own, so the question goes to TBrowserSite instead of a test against
// this widget's children.
bool TpnAIChat::HasFocus() const
{
    return documents::TBrowserSite::Contains(this, QApplication::focusWidget());
}

// --- Page-to-host commands -----------------------------------------------------------------

void TpnAIChat::onPageMessage(const documents::TPageMessage &Message)
{
    // Takes only messages of the chat channel; the first argument names the channel and the second
    // is the JSON text.
    if (Message.Name != QLatin1String("sendtobrowser") || Message.Args.size() < 2 ||
        Message.Args[0] != QLatin1String(kChatChannel))
        return;
    const QString text = Message.Args[1];
    // Queued, because some commands open modal windows or load the page anew, which must not
    // happen inside the browser's own callback. The text is captured by value, as Message belongs
    // to the caller.
    QMetaObject::invokeMethod(
        this, [this, text] { HandlePageCommand(text); }, Qt::QueuedConnection);
}

// Carries out one command of the page. Text that is not a JSON object and unknown commands are
// ignored.
void TpnAIChat::HandlePageCommand(const QString &Text)
{
    try {
        const QJsonDocument doc = QJsonDocument::fromJson(Text.toUtf8());
        if (!doc.isObject())
            return;
        const QJsonObject o = doc.object();
        // A missing member, or one of another type, reads as an empty string, so the branches
        // below have to cope with empty text.
        const QString cmd = o.value(QStringLiteral("command")).toString();
        const QString text = o.value(QStringLiteral("text")).toString();
        if (cmd == QLatin1String("InsertText")) {
            insertText(text, false);
        } else if (cmd == QLatin1String("DiffText")) {
            insertText(text, true);
        } else if (cmd == QLatin1String("ToEditor")) {
            if (hasDocument() && DocumentAccess().FocusEditor)
                DocumentAccess().FocusEditor();
        } else if (cmd == QLatin1String("ShowFileToUser")) {
            // Links name files as the tools showed them: relative to the root.
            if (AIToolBackend().OpenFileLink) {
                AIToolBackend().OpenFileLink(text);
                return;
            }
            const int bar = text.lastIndexOf(u'|');
            const QString file = bar < 0 ? text : text.left(bar);
            bool ok = false;
            const int line = bar < 0 ? 0 : text.mid(bar + 1).toInt(&ok);
            if (!file.isEmpty())
                documents::OpenFileAtLine(file, ok ? line : 0, 0);
        } else if (cmd == QLatin1String("SendMessage")) {
            // Each agent needs both of its callbacks, the test and the start; if one is unset, the
            // message goes to the normal request queue.
            const TAIAgentHandOff &h = AgentHandOff();
            if (h.IsCodexModelSelected && h.IsCodexModelSelected() && h.StartCodexWithPrompt) {
                h.StartCodexWithPrompt(text, {});
                AddAIChatResponse(QStringLiteral("Opened in the OpenAI Codex terminal window."));
            } else if (h.IsClaudeCodeModelSelected && h.IsClaudeCodeModelSelected() &&
                       h.StartClaudeCodeWithPrompt) {
                h.StartClaudeCodeWithPrompt(text);
                AddAIChatResponse(QStringLiteral("Opened in the Claude Code terminal window."));
            } else {
                // The same text serves as prompt and as shown question, and the request continues
                // the present conversation with tools allowed.
                TAIRequestQueueItem item;
                item.Prompt = text;
                item.ShowPrompt = text;
                item.Action = aiCustom;
                item.CanUseTools = true;
                item.FromDialog = true;
                item.HistoryMode = TAIHistoryMode::ahmContinueLast;
                EnqueueAIRequestFirst(item);
            }
        } else if (cmd == QLatin1String("Followup")) {
            ShowAIPrompt(aiCustom);
        } else if (cmd == QLatin1String("Add Files")) {
            AddFilesToChat(text, window());
        } else if (cmd == QLatin1String("EditMessage")) {
            editMessage(text, o.value(QStringLiteral("index")).toInt(),
                        o.value(QStringLiteral("files")).toString());
        } else if (cmd == QLatin1String("CompressConversation")) {
            // Refused while a round is open, because its tool calls still wait for their answers
            // in this conversation.
            if (FRounds.HasOpenRound())
                AddAIChatError(QStringLiteral("Finish or abort the pending tool requests before "
                                              "summarizing the conversation."));
            else
                CompressConversation();
        } else if (cmd == QLatin1String("Abort")) {
            abort();
        } else if (cmd == QLatin1String("Close")) {
            shell::CloseAIChatPanel();
        } else if (cmd == QLatin1String("NeedsReload")) {
            // The answer to the check in ChatEditorColorsScript. The state is reset before the
            // navigation so that commands queue up while the page loads; pageLoaded then replays
            // the history.
            resetPage();
            if (WebkitBrowser)
                WebkitBrowser->Navigate(QUrl(FDefaultUrl));
        } else if (cmd == QLatin1String("ValidateFilePaths")) {
            validateFilePaths(text);
        } else if (cmd == QLatin1String("ProcessToolsRequest")) {
            FRounds.ProcessToolsRequest(text);
        } else if (cmd == QLatin1String("ExecuteToolAction")) {
            qCDebug(lcChat) << "ExecuteToolAction from a legacy card ignored";
        } else if (cmd == QLatin1String("RoundAction")) {
            FRounds.HandleRoundAction(o.value(QStringLiteral("action")).toString(),
                                      o.value(QStringLiteral("id")).toString(), text,
                                      o.value(QStringLiteral("slot")).toString());
        } else if (cmd == QLatin1String("AIAction")) {
            aiAction(text);
        } else if (cmd == QLatin1String("AIModel")) {
            // A name that is not found in the engine list leaves the current engine as it was. The
            // line breaks between the entries keep a match from reaching across two of them.
            const QString model = ModelWithThinking(text);
            if (foundation::AIEngineList().join(u'\n').contains(model))
                foundation::Options.Tools.AIEngine = model;
        } else if (cmd == QLatin1String("StopSearch")) {
            // The tool call id is passed as the slot to stop, with no round id; a message without
            // one is ignored.
            const QString id = o.value(QStringLiteral("toolCallId")).toString();
            if (!id.isEmpty())
                FRounds.HandleRoundAction(QStringLiteral("stop"), QString(), QString(), id);
        }
    } catch (...) {
        // A page message never takes the program down.
    }
}

// Puts a code block from the chat into the editor. A plain insert happens at once, a diff only
// after the user accepts it in the preview window.
void TpnAIChat::insertText(const QString &Text, bool Diff)
{
    TAIDocumentAccess &d = DocumentAccess();
    if (!Diff) {
        if (!hasDocument())
            return;
        // This window is not shown; it serves only to turn the text into the form GetPreview
        // returns, the same source the diff path uses.
        TfmAIPreview preview;
        preview.SetPreview(Text, QString(), false);
        if (d.ReplaceSelection)
            d.ReplaceSelection(preview.GetPreview());
        if (d.FocusEditor)
            d.FocusEditor();
        return;
    }
    // A diff needs selected text to compare with and to replace, so without a selection the user
    // gets a message instead.
    if (!hasDocument() || selectedText().isEmpty()) {
        foundation::ShowMessage(foundation::NoSelText, foundation::MessageKind::Information,
                                appTitle());
        return;
    }
    TfmAIPreview preview(window());
    preview.SetPreview(Text, QString(), true);
    // Runs modally; a cancelled preview leaves the document untouched.
    if (preview.exec() == QDialog::Accepted) {
        if (d.ReplaceSelection)
            d.ReplaceSelection(preview.GetPreview());
        if (d.FocusEditor)
            d.FocusEditor();
    }
}

// Without an open project the answer is an empty list, and the page still gets a reply to its
// question.
void TpnAIChat::validateFilePaths(const QString &Text)
{
    const auto project = CurrentAIProject();
    SendFileValidationResult(project ? ExistingProjectPaths(Text, project->RootFolder) : QString());
}

QString ExistingProjectPaths(const QString &Text, const QString &Root)
{
    // An empty root ends here; with the slash added below it would become the root of the whole
    // file system.
    QString root = QDir::fromNativeSeparators(Root);
    if (root.isEmpty())
        return {};
    // The closing slash makes the prefix test below exact: without it, root /p/app would also
    // accept a file in /p/app2.
    if (!root.endsWith(u'/'))
        root += u'/';
    QStringList kept;
    for (const QString &piece : Text.split(u'|')) {
        if (piece.isEmpty())
            continue;
        // Models write Windows separators too; no project file name holds one.
        QString p = QString(piece).replace(u'\\', u'/');
        // A leading slash is read as the project root, so /src/a.php is looked up as src/a.php.
        if (p.startsWith(u'/'))
            p.remove(0, 1);
        // Only names inside the project count; ".." could leave it.
        const QString full = QDir::cleanPath(root + p);
        if (!full.startsWith(root))
            continue;
        // Folders do not count. The piece is kept in the spelling it came in, so the page can
        // match the answer with the paths it asked about.
        if (QFileInfo(full).isFile())
            kept << piece;
    }
    return kept.join(u'|');
}

// Opens the edit window for an earlier question with its attached files; the sending is left to
// resendEdited once the user confirms.
void TpnAIChat::editMessage(const QString &Text, int Index, const QString &Files)
{
    // Splitting an empty string would give a list with one empty name, hence the separate case.
    QStringList files = Files.isEmpty() ? QStringList() : Files.split(u'|');
    if (const auto project = CurrentAIProject(); project && !project->RootFolder.isEmpty()) {
        QString root = QDir::fromNativeSeparators(project->RootFolder);
        if (!root.endsWith(u'/'))
            root += u'/';
        // A name that exists as it stands is kept. Otherwise it is tried below the project root,
        // and if it is not there either, it stays as it was.
        for (QString &f : files)
            if (!QFileInfo::exists(f) && QFileInfo::exists(root + f))
                f = root + f;
    }
    // The callback can come after the panel is gone; the guarded pointer is null then and the edit
    // is dropped.
    QPointer<TpnAIChat> self(this);
    OpenEditMessageWindow(Text, Index, files,
                          [self, Text, Index](const QString &Edited, const QStringList &NewFiles) {
                              if (self)
                                  self->resendEdited(Text, Index, Edited, NewFiles);
                          });
}

// Sends an edited question again from its place in the conversation. The open round goes first,
// because it belongs to the part that is being cut off.
void TpnAIChat::resendEdited(const QString &Original, int Index, const QString &Edited,
                             const QStringList &Files)
{
    FRounds.CancelRoundSilently(QStringLiteral("message edited"));
    // The old conversation is saved before its file name is cleared, so it stays stored as it was
    // and the edited one goes on apart from it.
    if (ChatHistory().HasHistory())
        SaveCurrentConversation();
    foundation::Options.Tools.AICurrentConversationFile.clear();
    foundation::SaveAICurrentConversationFile();
    ChatHistory().ResetConversationStartTime();
    SendToPage(QStringLiteral("clear_from_message"), QString::number(Index));
    // For a later question the history is cut back to what came before it and the request
    // continues from there. Index 0 has nothing before it, so it starts a new conversation.
    if (Index != 0) {
        SetAIHistory(HistoryBeforeUserMessage(Original, Index));
        SubmitAIRequest(Edited, Edited, aiCustom, TAIHistoryMode::ahmContinueLast, {}, Files, false,
                        true, true);
    } else {
        AIRequestWithMeta(Edited, Edited, aiAsk, TAIHistoryMode::ahmNewConversation, {}, Files,
                          false, true, true);
    }
}

// Runs the toolbar command behind a button name sent by the page, or tells the user why it is not
// available.
void TpnAIChat::aiAction(const QString &Name)
{
    for (const auto &[name, commandName] : toolbarItems()) {
        if (name != Name)
            continue;
        QAction *a = command(commandName);
        if (!a)
            continue;
        // Triggering a disabled action does nothing in Qt, so the likely reason is shown: first a
        // missing document, then a missing selection. If neither applies, nothing is shown.
        if (a->isEnabled()) {
            a->trigger();
        } else if (!hasDocument()) {
            foundation::ShowMessage(foundation::strAIOpenFileExpected,
                                    foundation::MessageKind::Information, appTitle());
        } else if (selectedText().isEmpty()) {
            foundation::ShowMessage(foundation::NoSelText, foundation::MessageKind::Information,
                                    appTitle());
        }
    }
}

// Stops everything under way, from the running request through the queue and the searches to the
// open round.
void TpnAIChat::abort()
{
    // Set first, so that code which tests RoundCancelled while the rest is being stopped, such as
    // ProcessResponseFileTags after a review, does not queue anything new.
    SetRoundCancelled(true);
    CancelCurrentAIRequest();
    ClearAIRequestQueue();
    if (AIToolBackend().StopAllToolSearches)
        AIToolBackend().StopAllToolSearches();
    if (FRounds.HasOpenRound())
        FRounds.AbortRound();
}

// Registers the panel with the shell and with the AI code. No panel is made here; that happens
// when the shell calls Create.
void InstallAIChatPanel()
{
    shell::TToolPanelContent content;
    content.Create = [] { return static_cast<QWidget *>(new TpnAIChat); };
    // Returns false while there is no panel or no browser view, which tells the shell that the
    // focus was not set.
    content.Focus = [] {
        TpnAIChat *p = ChatPanel();
        if (!p || !p->Browser())
            return false;
        documents::TBrowserSite::FocusView(p->Browser());
        return true;
    };
    shell::SetToolPanelContent(shell::TToolPanel::AIChat, content);
    // The hooks ask ChatPanel on each call instead of keeping a pointer, since the panel can be
    // destroyed and made again.
    SetAIChatPanelHooks([]() -> TAIChatPanel * { return ChatPanel(); },
                        [](bool Create) {
                            // With Create false, a panel that does not exist yet is left alone; an
                            // existing one is shown in either case.
                            if (ChatPanel() || Create)
                                shell::ShowAIChatPanel(false);
                        });
}

} // namespace ai
