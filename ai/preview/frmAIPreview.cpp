/*
 * Shows proposed code in a dialog, either as a read-only example or as a diff in a web page, and
 * returns what the user accepted. SetPreview serves a fragment meant for the selection,
 * SetPreviewForFile a whole file; both pick the highlighter before filling the example. The diff
 * page loads asynchronously, so messages to it wait in MsgQueue until CanPreview is set. FExample
 * is the text that counts: edits made in the page come back through onPageMessage, replace it and
 * close the dialog. ShowAICodePreview and ShowAIFilePreview run the dialog and turn its result
 * into a return value.
 */
#include "ai/preview/frmAIPreview.h"

#include "ai/chat/pnAIChat.h"
#include "ai/frontend/aiseams.h"
#include "ai/promptwin/frmAIPrompt.h"
#include "ai/service/aiprotocol.h"
#include "documents/editing/editprocs.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/preview/pagehost.h"
#include "editor/EasyEditor.h"
#include "editor/EasyExportSource.h"
#include "editor/EasyParserScripts.h"
#include "editor/EasyParserStyles.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "platform/ConfinedFile.h"
#include "shell/common/mz_forms.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>

#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <memory>

namespace ai {

namespace {

// Stands in when the caller names no language. The access callbacks may be unset, so each is
// tested before its call. An empty result makes setHighlighter take the active editor's
// highlighter.
QString languageFromCaret()
{
    const TAIDocumentAccess &d = DocumentAccess();
    if (!d.HasDocument || !d.HasDocument() || !d.ActiveCodeData)
        return {};
    switch (d.ActiveCodeData()) {
    case 4:
        return QStringLiteral("javascript");
    case 3:
        return QStringLiteral("css");
    case 6:
        return QStringLiteral("php");
    case 1:
        return d.ActiveDocType && d.ActiveDocType() == 9 ? QStringLiteral("php-template")
                                                         : QStringLiteral("html");
    default:
        return {};
    }
}

QString withFinalBreak(const QString &Text)
{
    // As an editor line list gives it back: CR LF breaks and a final one.
    QString t = Text;
    // CR LF is reduced first; replacing lone CRs first would turn each pair into two breaks.
    // "a\r\nb" goes to "a\nb", then "a\nb\n", and ends as "a\r\nb\r\n". Empty text stays empty.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    if (!t.isEmpty() && !t.endsWith(u'\n'))
        t += u'\n';
    t.replace(u'\n', QLatin1String("\r\n"));
    return t;
}

} // namespace

QString DarkModePageScript()
{
    return QStringLiteral("try{document.body.classList.add('dark-mode');"
                          "document.documentElement.setAttribute('data-color-scheme','dark');}"
                          "catch(e){}");
}

QString EditorFontPageScript()
{
    QString font = foundation::Options.Font.Name;
    // Backslashes are doubled before quotes are escaped. The other way round, the backslash put
    // before a quote would itself be doubled, and the quote would end the script's string.
    font.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    return QStringLiteral("try { document.documentElement.style.setProperty('--editor-font', "
                          "'\\'%1\\',monospace'); } catch(e) {}")
        .arg(font);
}

TPathLabel::TPathLabel(QWidget *Parent) : QLabel(Parent)
{
    // Ignored lets the layout give the label any width, so a long path cannot stretch the dialog.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

QSize TPathLabel::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    s.setWidth(std::min(s.width(), 400));
    return s;
}

QSize TPathLabel::minimumSizeHint() const
{
    QSize s = QLabel::minimumSizeHint();
    s.setWidth(std::min(s.width(), 40));
    return s;
}

void TPathLabel::setPath(const QString &Text)
{
    setText(Text);
    setToolTip(Text);
}

void TPathLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect r = contentsRect();
    // Shortening happens at paint time from the current width, so it follows a resize while text()
    // and the tooltip keep the whole path. The middle goes first, which keeps the start and the
    // file name in view as far as there is room.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideMiddle, r.width());
    style()->drawItemText(&painter, r, int(alignment()), palette(), isEnabled(), shown,
                          foregroundRole());
}

void KeepWithinScreen(QWidget &Window)
{
    QScreen *screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // The window with its frame (known once it is shown) fits the free area.
    const QRect inner = Window.geometry();
    const QRect frame = Window.frameGeometry();
    // The frame's margins around the inner geometry. Before the window is shown they can be 0, so
    // execInPlace calls this function again later.
    const int dx = inner.left() - frame.left(), dy = inner.top() - frame.top();
    const int dw = frame.width() - inner.width(), dh = frame.height() - inner.height();
    QRect r = frame;
    // The size is cut before the position is moved, so the frame fits and correcting one edge
    // cannot push the opposite one out. On a free area 1920 wide from 0, a frame at 1500 and 900
    // wide has its right edge at 2399, is moved to 1919 and so starts at 1020.
    r.setWidth(std::min(r.width(), free.width()));
    r.setHeight(std::min(r.height(), free.height()));
    if (r.right() > free.right())
        r.moveRight(free.right());
    if (r.bottom() > free.bottom())
        r.moveBottom(free.bottom());
    if (r.left() < free.left())
        r.moveLeft(free.left());
    if (r.top() < free.top())
        r.moveTop(free.top());
    // setGeometry takes the area without the frame, so the margins come off again: with dx 8 and
    // dw 16 the example above gives left 1028 and width 884.
    const QRect wanted(r.left() + dx, r.top() + dy, r.width() - dw, r.height() - dh);
    if (wanted != inner)
        Window.setGeometry(wanted);
}

TfmAIPreview::TfmAIPreview(QWidget *Parent) : QDialog(Parent), FLive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("fmAIPreview"));
    setWindowTitle(QStringLiteral("AI Code Preview"));
    resize(900, 600);
    auto *layout = new QVBoxLayout(this);
    lbTarget = new TPathLabel(this);
    lbTarget->setObjectName(QStringLiteral("lbTarget"));
    lbTarget->hide();
    layout->addWidget(lbTarget);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    tsNormal = new QWidget;
    tsNormal->setObjectName(QStringLiteral("tsNormal"));
    auto *normal = new QVBoxLayout(tsNormal);
    lbReplaceSelected = new QLabel(QStringLiteral("Replace selected with this?"), tsNormal);
    lbReplaceFile = new QLabel(QStringLiteral("Replace file contents with this?"), tsNormal);
    lbCreateFile = new QLabel(QStringLiteral("Create this file?"), tsNormal);
    for (QLabel *l : {lbReplaceSelected, lbReplaceFile, lbCreateFile})
        normal->addWidget(l);
    EditorExample = new editor::TEasyEdit(tsNormal);
    EditorExample->setObjectName(QStringLiteral("EditorExample"));
    EditorExample->SetReadOnly(true);
    {
        editor::TEasyEditorOptions o = EditorExample->Options();
        o.set(editor::TEasyEditorOption::eoPaintGutter, false);
        o.set(editor::TEasyEditorOption::eoPaintMargin, false);
        EditorExample->SetOptions(o);
    }
    // Copy takes the whole example when nothing is selected.
    EditorExample->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(QStringLiteral("Copy"), EditorExample);
    copy->setShortcut(QKeySequence::Copy);
    copy->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(copy, &QAction::triggered, this, [this] {
        if (EditorExample->GetSelLength() == 0)
            EditorExample->SelectAll();
        // A selection as long as FExample or longer is taken as the whole, and FExample itself is
        // copied, so the clipboard gets the proposal's own text; a shorter one is copied as the
        // editor returns it.
        QApplication::clipboard()->setText(EditorExample->GetSelLength() > 0 &&
                                                   EditorExample->GetSelText().size() <
                                                       FExample.size()
                                               ? EditorExample->GetSelText()
                                               : FExample);
    });
    auto *selectAll = new QAction(QStringLiteral("Select All"), EditorExample);
    selectAll->setShortcut(QKeySequence::SelectAll);
    selectAll->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(selectAll, &QAction::triggered, EditorExample, [this] { EditorExample->SelectAll(); });
    EditorExample->addActions({copy, selectAll});
    QFont font(foundation::Options.Font.Name,
               foundation::Options.Font.Size > 0 ? foundation::Options.Font.Size : 10);
    font.setStyleHint(QFont::Monospace);
    EditorExample->SetFont(font);
    normal->addWidget(EditorExample, 1);
    tsDiff = new QWidget;
    tsDiff->setObjectName(QStringLiteral("tsDiff"));
    new QVBoxLayout(tsDiff);
    tsDiff->layout()->setContentsMargins(0, 0, 0, 0);
    PageControl->addTab(tsNormal, QStringLiteral("Complete"));
    PageControl->addTab(tsDiff, QStringLiteral("Diff"));
    layout->addWidget(PageControl, 1);
    connect(PageControl, &QTabWidget::currentChanged, this, [this] {
        if (PageControl->currentWidget() == tsDiff)
            CreateDiffBrowser();
    });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto button = [&](const char *Name, const QString &Caption) {
        auto *b = new QPushButton(Caption, this);
        b->setObjectName(QString::fromLatin1(Name));
        // Push buttons in a dialog are auto-default in Qt, and the focused one would then take
        // Enter. With this off, focus alone does not draw Enter away from the default button.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    btnAcceptFile = button("btnAcceptFile", QStringLiteral("Accept and Save"));
    btnDenyFile = button("btnDenyFile", QStringLiteral("Deny"));
    btnDenyWithMessage = button("btnDenyWithMessage", QStringLiteral("Deny with message..."));
    btnOK = button("btnOK", QStringLiteral("OK"));
    btnOK->setDefault(true);
    btnCancel = button("btnCancel", QStringLiteral("Cancel"));
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &TfmAIPreview::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnAcceptFile, &QPushButton::clicked, this, &TfmAIPreview::btnAcceptFileClick);
    connect(btnDenyFile, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(btnDenyWithMessage, &QPushButton::clicked, this,
            &TfmAIPreview::btnDenyWithMessageClick);

    BrowserMessageTimer = new QTimer(this);
    BrowserMessageTimer->setInterval(50);
    connect(BrowserMessageTimer, &QTimer::timeout, this, &TfmAIPreview::flush);
}

// The browser is a child widget and is deleted by the base class, after this class's own members
// are gone. Its callbacks hold a weak pointer to FLive and test it before touching the dialog, so
// the flag is cleared first.
TfmAIPreview::~TfmAIPreview()
{
    *FLive = false;
    MsgQueue.clear();
}

void TfmAIPreview::CreateDiffBrowser()
{
    if (WebkitBrowser)
        return;
    WebkitBrowser = new documents::TPageHost(tsDiff);
    WebkitBrowser->setObjectName(QStringLiteral("WebkitBrowser"));
    tsDiff->layout()->addWidget(WebkitBrowser);
    std::weak_ptr<bool> live = FLive;
    WebkitBrowser->OnPageMessage = [this, live](const documents::TPageMessage &M) {
        // Queued, so that the message is handled from the event loop and not inside the browser's
        // own callback; handling it may close the dialog.
        QMetaObject::invokeMethod(
            this,
            [this, live, M] {
                if (!live.expired() && *live.lock())
                    onPageMessage(M);
            },
            Qt::QueuedConnection);
    };
    // The diff page shows texts; it goes nowhere.
    WebkitBrowser->OnNavigationRequest = [](const QUrl &Url, QWebEnginePage::NavigationType,
                                            bool Main) {
        return !Main || Url.path().endsWith(QLatin1String("/diff.htm"));
    };
    connect(WebkitBrowser, &QWebEngineView::loadFinished, this, [this, live](bool) {
        // loadFinished can come more than once; CanPreview lets the setup below run a single time.
        if (live.expired() || CanPreview)
            return;
        CanPreview = true;
        if (foundation::ShellServices().DarkThemeFlag)
            WebkitBrowser->RunScript(DarkModePageScript());
        // Theme and colours are sent before the queue, so that they reach the page ahead of the
        // first do_diff.
        sendDiffColors();
        flush();
        emit DiffPageReady();
    });
    BrowserMessageTimer->start();
    // Comes last, after the handlers are set and connected, so that no message or load signal is
    // missed.
    WebkitBrowser->Navigate(QUrl::fromLocalFile(foundation::GetExeDir() +
                                                QStringLiteral("data/scripts/diff/diff.htm")));
}

void TfmAIPreview::sendDiffColors()
{
    if (!WebkitBrowser || !CanPreview)
        return;
    // The highlighters' colours and the editor's font, a style's background
    // left out where it is the open document's (white without one).
    int background = 0xFFFFFF;
    if (editor::TCustomEasyEdit *e = documents::GetActiveEditor())
        background = e->Color();
    WebkitBrowser->RunScript(DiffEditorColorsScript(background));
}

// Keeps the text apart from the editor: FExample is what the preview returns, and EditorExample is
// a read-only display of it.
void TfmAIPreview::setExample(const QString &Text)
{
    FExample = Text;
    EditorExample->SetText(Text);
    EditorExample->SetCurrentPosition(QPoint(0, 0));
}

void TfmAIPreview::setHighlighter()
{
    const QString lang = PreviewCodeLangName.toLower();
    QString component;
    if (lang == QLatin1String("javascript") || lang == QLatin1String("js"))
        component = QStringLiteral("JSParser");
    else if (lang == QLatin1String("php") || lang == QLatin1String("php-template"))
        component = QStringLiteral("PHPParser");
    else if (lang == QLatin1String("css"))
        component = QStringLiteral("CSSParser");
    else if (lang == QLatin1String("markdown") || lang == QLatin1String("md"))
        component = QStringLiteral("MarkdownParser");
    // The languages named above use a shared highlighter. Anything else, html and an empty name
    // included, borrows the active editor's, which the cast leaves null if it is of another class.
    editor::TEasyEditorParser *source = nullptr;
    if (!component.isEmpty()) {
        source = documents::SharedParser(component);
    } else if (editor::TCustomEasyEdit *e = documents::GetActiveEditor()) {
        source = dynamic_cast<editor::TEasyEditorParser *>(e->EditSource()->Parser());
    }
    // Without a document, markup still reads as markup.
    if (!source && (lang == QLatin1String("html") || lang == QLatin1String("xml")))
        source =
            documents::SharedParser(lang == QLatin1String("xml") ? QStringLiteral("XMLParser")
                                                                 : QStringLiteral("HTMLParser"));
    // The editor lets go of the old highlighter before it is deleted, or it would keep a dangling
    // pointer.
    EditorExample->SetParser(nullptr);
    delete Parser;
    Parser = nullptr;
    if (!source)
        return;
    // A copy of the rules and styles: PHP code starts in the PHP state here,
    // which the shared highlighter of PHP pages does not.
    Parser = new editor::TEasyEditorParser(this);
    Parser->setObjectName(source->objectName());
    editor::InitParserScript(*Parser);
    Parser->SetStyles(source->Styles());
    if (lang == QLatin1String("php")) {
        // The PHP state of the shipped rule script is "Php"; a custom script
        // may call it "shtmlPHP".
        const QStringList &states = Parser->States();
        // indexOf gives -1 if the name is missing; only then does the loop search for "Php" in any
        // letter case, stopping at the first hit because state is no longer negative. If neither
        // is found, the initial state stays as it was.
        int state = int(states.indexOf(QStringLiteral("shtmlPHP")));
        for (int i = 0; state < 0 && i < states.size(); ++i)
            if (states[i].compare(QLatin1String("Php"), Qt::CaseInsensitive) == 0)
                state = i;
        if (state >= 0)
            Parser->SetInitialState(state);
    }
    EditorExample->SetParser(Parser);
    const editor::TEasyColor color = Parser->GetDefaultColor();
    if (color != editor::clEasyNone)
        EditorExample->SetColor(color);
}

// Runs the text through a temporary editor and turns each line into [length, style name] pairs
// that together cover it. An empty line gives an empty array, so indexes still match line numbers;
// without a highlighter the result is empty.
QJsonArray DiffHighlightRuns(const QString &Text, editor::TEasyEditorParser *Parser)
{
    QJsonArray lines;
    if (!Parser)
        return lines;
    editor::TEasyEdit edit;
    edit.SetParser(Parser);
    edit.SetText(Text);
    const std::unique_ptr<editor::TEasyExportSource> source = editor::EasyEditExportSource(edit);
    source->ParseAll();
    const editor::TEasyParserStyles &styles = Parser->Styles();
    const auto styleName = [&](std::uint16_t Code) {
        const editor::TEasyParserStyle *style =
            Code < styles.Count() ? styles.Items(Code) : nullptr;
        return style ? style->Name() : QString();
    };
    for (int i = 0, n = source->LineCount(); i < n; ++i) {
        const QString line = source->Line(i);
        QJsonArray runs;
        int start = 0;
        for (int pos = 1; pos <= line.size(); ++pos) {
            const bool last = pos == line.size();
            // Code() counts columns from 1 while start and pos count from 0. Five characters with
            // codes 2,2,2,5,5 differ first at pos 3 (column 4 against column 1), giving length 3,
            // and the end at pos 5 gives length 2. Testing last first avoids asking for a column
            // past the line.
            if (last || source->Code(i, pos + 1) != source->Code(i, start + 1)) {
                runs.append(QJsonArray{pos - start, styleName(source->Code(i, start + 1))});
                start = pos;
            }
        }
        lines.append(runs);
    }
    return lines;
}

void TfmAIPreview::sendToPage(const QString &Command, const QString &Data)
{
    MsgQueue.push_back({Command, Data});
    flush();
}

void TfmAIPreview::flush()
{
    if (!CanPreview || !WebkitBrowser)
        return;
    std::vector<TMsg> queue;
    // Swapped out before sending, so a message queued while these are sent lands in the emptied
    // MsgQueue and does not disturb the loop.
    queue.swap(MsgQueue);
    for (const TMsg &m : queue)
        WebkitBrowser->SendNoWait(m.Command, m.Data);
}

QString TfmAIPreview::extensionFor(bool ForFile) const
{
    const QString lang = PreviewCodeLangName.toLower();
    if (lang == QLatin1String("javascript") || lang == QLatin1String("js"))
        return QStringLiteral(".js");
    if (lang == QLatin1String("markdown") || lang == QLatin1String("md"))
        return QStringLiteral(".md");
    for (const char *l : {"php", "php-template", "css", "html"})
        if (lang == QLatin1String(l))
            return u'.' + lang;
    // For a fragment in another language, such as xml, the open document's suffix is used: with
    // page.tpl open that is ".tpl". A file preview skips this, as the active document need not be
    // the file shown.
    if (!ForFile) {
        const TAIDocumentAccess &d = DocumentAccess();
        if (d.HasDocument && d.HasDocument() && d.ActiveFileName) {
            const QString suffix = QFileInfo(d.ActiveFileName()).suffix().toLower().trimmed();
            if (!suffix.isEmpty())
                return u'.' + suffix;
        }
    }
    return u'.' + lang;
}

void TfmAIPreview::queueDoDiff(const QString &Left, const QString &Right, const QString &Ext,
                               const QString &Title1, const QString &Title2)
{
    // The names carry nothing but an extension, as in "filename1.js". The left side is fixed and
    // the right one editable; its text comes back as filetext2.
    QJsonObject o{{QStringLiteral("filetext1"), Left},
                  {QStringLiteral("filetext2"), Right},
                  {QStringLiteral("filename1"), QStringLiteral("filename1") + Ext},
                  {QStringLiteral("filename2"), QStringLiteral("filename2") + Ext},
                  {QStringLiteral("leftReadOnly"), true},
                  {QStringLiteral("rightReadOnly"), false},
                  {QStringLiteral("filetitle1"), Title1},
                  {QStringLiteral("filetitle2"), Title2}};
    // The page colours both sides with the example's highlighter; a very
    // big text is shown plain.
    constexpr qsizetype kMostHighlighted = qsizetype(2) << 20;
    // The limit is 2 << 20, or 2,097,152 UTF-16 units, for both sides together.
    if (Parser && Left.size() + Right.size() <= kMostHighlighted) {
        o.insert(QStringLiteral("highlight1"), DiffHighlightRuns(Left, Parser));
        o.insert(QStringLiteral("highlight2"), DiffHighlightRuns(Right, Parser));
    }
    sendToPage(QStringLiteral("do_diff"),
               QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

void TfmAIPreview::SetPreview(const QString &CodeFragment, const QString &Langname, bool DiffOnly)
{
    DiffOnlyMode = DiffOnly;
    FileMode = false;
    btnOK->show();
    btnCancel->show();
    btnAcceptFile->hide();
    btnDenyFile->hide();
    btnDenyWithMessage->hide();
    lbReplaceSelected->show();
    lbReplaceFile->hide();
    lbCreateFile->hide();
    PreviewCodeLangName = Langname.isEmpty() ? languageFromCaret() : Langname;
    setHighlighter();
    setExample(CodeFragment);
    // No diff is queued here. The page asks for it with AskDiffContents, and onPageMessage then
    // builds it from the selection of that moment.
    if (DiffOnlyMode || foundation::Options.Tools.AIPreviewPreferDiff) {
        PageControl->setCurrentWidget(tsDiff);
        CreateDiffBrowser();
    }
    PageControl->setTabVisible(PageControl->indexOf(tsNormal), !DiffOnlyMode);
}

void TfmAIPreview::SetPreviewForFile(const QString &OldContent, const QString &NewContent,
                                     const QString &Langname, bool IsNewFile)
{
    DiffOnlyMode = !IsNewFile;
    FileMode = true;
    FNewContent = NewContent;
    btnOK->hide();
    btnCancel->hide();
    btnAcceptFile->show();
    btnDenyFile->show();
    btnDenyWithMessage->show();
    lbReplaceSelected->hide();
    lbReplaceFile->setVisible(!IsNewFile);
    lbCreateFile->setVisible(IsNewFile);
    PreviewCodeLangName = Langname.isEmpty() ? languageFromCaret() : Langname;
    setHighlighter();
    setExample(NewContent);
    // A new file has nothing to compare with, so its Diff tab is hidden and no browser is created.
    if (IsNewFile) {
        PageControl->setCurrentWidget(tsNormal);
        PageControl->setTabVisible(PageControl->indexOf(tsDiff), false);
        return;
    }
    PageControl->setTabVisible(PageControl->indexOf(tsDiff), true);
    PageControl->setCurrentWidget(tsDiff);
    CreateDiffBrowser();
    // Unlike in SetPreview, the diff is queued at once and waits for the page to load. Only the
    // old text gets CR LF breaks and a final one; the new text goes as it is.
    queueDoDiff(withFinalBreak(OldContent), FExample, extensionFor(true),
                foundation::strCurrentFileContent, foundation::strNewFileContent);
}

QString TfmAIPreview::PreviewText() const
{
    return FExample;
}

QString TfmAIPreview::GetPreview() const
{
    QString result = FExample;
    const TAIDocumentAccess &d = DocumentAccess();
    if (!d.HasDocument || !d.HasDocument())
        return result;
    if (editor::TCustomEasyEdit *e = documents::GetActiveEditor()) {
        // Splits at LF and drops a trailing CR per line, so the indentation helpers get bare
        // lines. The result is joined with LF alone, so CR LF breaks do not survive when an editor
        // is active.
        QStringList lines = result.split(QStringLiteral("\n"));
        for (QString &l : lines)
            if (l.endsWith(u'\r'))
                l.chop(1);
        const bool tabs = !foundation::Options.Settings.TabsToSpaces;
        documents::AdaptPastedIndentation(*e, lines, foundation::Options.Settings.BlockIndent,
                                          tabs);
        documents::IndentInsertedLines(*e, lines, tabs);
        result = lines.join(u'\n');
    }
    const QString selected = d.SelectedText ? d.SelectedText() : QString();
    // A proposal that ends in a line break loses one if the selection does not end in one, so the
    // text after the selection stays on its line: "x();\r\n" replacing "y();" becomes "x();". LF
    // is taken before CR so that a CR LF pair goes whole.
    if ((result.endsWith(u'\r') || result.endsWith(u'\n')) && !selected.endsWith(u'\r') &&
        !selected.endsWith(u'\n')) {
        if (result.endsWith(u'\n'))
            result.chop(1);
        if (result.endsWith(u'\r'))
            result.chop(1);
    }
    return result;
}

// Only asks. The page answers later with DiffContents, and onPageMessage then takes the text and
// closes the dialog, so callers must not close it themselves.
void TfmAIPreview::RequestContents()
{
    sendToPage(QStringLiteral("request_contents"), QString());
}

void TfmAIPreview::onPageMessage(const documents::TPageMessage &Message)
{
    if (Message.Name != QLatin1String("sendtobrowser") || Message.Args.size() < 2 ||
        Message.Args[0] != QLatin1String(kDiffChannel))
        return;
    // Text that is not a JSON object gives an empty object, hence an empty command that matches
    // neither branch.
    const QJsonObject o = QJsonDocument::fromJson(Message.Args[1].toUtf8()).object();
    const QString cmd = o.value(QStringLiteral("command")).toString();
    if (cmd == QLatin1String("AskDiffContents") && !FileMode) {
        const TAIDocumentAccess &d = DocumentAccess();
        const QString selected = d.SelectedText ? d.SelectedText() : QString();
        if (!d.HasDocument || !d.HasDocument() || selected.isEmpty())
            return;
        // The right side is what would be inserted: the code fitted to the
        // document's indentation, so that what the user edits is what lands.
        sendDiffColors();
        queueDoDiff(selected, GetPreview(), extensionFor(false), foundation::strCurrentSelection,
                    foundation::strReplaceWithThis);
    } else if (cmd == QLatin1String("DiffContents")) {
        const QJsonValue right = o.value(QStringLiteral("filetext2"));
        if (right.isArray()) {
            QStringList lines;
            for (const QJsonValue &v : right.toArray())
                if (v.isString())
                    lines << v.toString();
            // The page hands back lines: they are joined with the proposal's
            // own line breaks, and a proposed file that ends with one keeps it.
            const QString brk = FNewContent.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n")
                                                                            : QStringLiteral("\n");
            QString text = lines.join(brk);
            // With "a\r\nb\r\n" proposed and the lines a and b returned, join gives "a\r\nb" and
            // this adds the last break. SetPreview leaves FNewContent unset, so a fragment is
            // joined with LF and gets no such ending.
            if (FileMode && (FNewContent.endsWith(u'\n') || FNewContent.endsWith(u'\r')))
                text += brk;
            setExample(text);
        }
        done(QDialog::Accepted);
    }
}

void TfmAIPreview::btnOKClick()
{
    if (PageControl->currentWidget() == tsDiff) {
        // The tab in use when OK is pressed becomes the preference for the next preview, but only
        // where the user could choose between both.
        if (!DiffOnlyMode)
            foundation::Options.Tools.AIPreviewPreferDiff = true;
        RequestContents();
        return;
    }
    if (!DiffOnlyMode)
        foundation::Options.Tools.AIPreviewPreferDiff = false;
    done(QDialog::Accepted);
}

void TfmAIPreview::btnAcceptFileClick()
{
    if (PageControl->currentWidget() == tsDiff)
        RequestContents();
    else
        done(QDialog::Accepted);
}

void TfmAIPreview::btnDenyWithMessageClick()
{
    const auto enable = [this](bool On) {
        for (QPushButton *b : {btnAcceptFile, btnDenyFile, btnDenyWithMessage})
            b->setEnabled(On);
    };
    // Keeps the three buttons out of reach while the prompt is open; an empty answer, a prompt
    // closed without one or a prompt that could not be opened enables them again.
    enable(false);
    // The answer comes later, from the prompt window; by then this dialog may
    // be gone or closing.
    const QPointer<TfmAIPreview> self(this);
    // Shared between the two handlers below, which may run after this method has returned; a local
    // variable would be gone by then.
    auto answered = std::make_shared<bool>(false);
    TfmAIPrompt *prompt = ShowAIPromptWithCallback(
        [self, answered, enable](const QString &Text, const QStringList &) {
            *answered = true;
            // enable works on the plain this pointer, so the guarded pointer has to be tested
            // before anything else touches the dialog.
            if (!self || !self->isVisible())
                return;
            if (Text.trimmed().isEmpty()) {
                enable(true);
                return;
            }
            self->DenialMessage = Text;
            // 2 is neither Rejected (0) nor Accepted (1), and ShowAIFilePreview passes
            // DenialMessage on for it alone.
            self->done(2);
        },
        foundation::strDenyRequest, foundation::strEnterReasonForDenying, this,
        TPromptInput::TextOnly);
    if (!prompt) {
        enable(true);
        return;
    }
    // A prompt closed without an answer gives the buttons back.
    connect(prompt, &QObject::destroyed, this, [answered, enable] {
        if (!*answered)
            enable(true);
    });
}

namespace {

// Both openers show the dialog where the user last left it, and remember it.
int execInPlace(TfmAIPreview &Dialog)
{
    foundation::TWindowRect &place = foundation::Options.AIPreview;
    shell::RestoreFormBounds(
        {place.Left, place.Top, place.Width, place.Height, place.Maximized, place.Known}, &Dialog);
    // A size remembered from a larger screen, or saved too wide, fits again,
    // its frame included once it is shown.
    KeepWithinScreen(Dialog);
    // A zero timer fires in the event loop that exec() starts, after the dialog has been shown.
    QTimer::singleShot(0, &Dialog, [&Dialog] { KeepWithinScreen(Dialog); });
    const int result = Dialog.exec();
    KeepWithinScreen(Dialog);
    shell::TFormBounds b;
    shell::SaveFormBounds(&Dialog, b);
    place = {b.Left, b.Top, b.Width, b.Height, b.Maximized, b.Valid};
    return result;
}

} // namespace

std::optional<QString> ShowAICodePreview(const QString &Code, const QString &Language, int Action,
                                         bool ShowDialog)
{
    TfmAIPreview dialog(QApplication::activeWindow());
    dialog.SetPreview(Code, Language, false);
    // The dialog is never shown here; it only fits the code to the document's indentation and to
    // the selection's line ending.
    if (Action == aiWrite || !ShowDialog)
        return dialog.GetPreview();
    const int result = execInPlace(dialog);
    if (result != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetPreview();
}

// Returns 0 for accepted, 1 for denied and 2 for denied with a message. Text is always filled,
// with the accepted text or, on denial, with NewContent; Message is written for 2 only.
int ShowAIFilePreview(const QString &FileName, const QString &OldContent, const QString &NewContent,
                      bool IsNewFile, QString &Text, QString &Message,
                      std::function<void(TfmAIPreview *)> Observer, bool HideDenyWithMessage,
                      const QString &FullPath)
{
    // An extension outside the list leaves this empty, and SetPreviewForFile then asks
    // languageFromCaret.
    QString lang;
    const QString ext = QFileInfo(FileName).suffix().toLower();
    if (ext == QLatin1String("html") || ext == QLatin1String("htm") ||
        ext == QLatin1String("xhtml"))
        lang = QStringLiteral("html");
    else if (ext == QLatin1String("xml") || ext == QLatin1String("svg"))
        lang = QStringLiteral("xml");
    else if (ext == QLatin1String("css") || ext == QLatin1String("scss") ||
             ext == QLatin1String("sass") || ext == QLatin1String("less"))
        lang = QStringLiteral("css");
    else if (ext == QLatin1String("js") || ext == QLatin1String("mjs"))
        lang = QStringLiteral("javascript");
    else if (ext == QLatin1String("php"))
        lang = QStringLiteral("php");
    else if (ext == QLatin1String("md") || ext == QLatin1String("markdown"))
        lang = QStringLiteral("markdown");
    TfmAIPreview dialog(QApplication::activeWindow());
    // Names as they are shown everywhere: a line break or another control
    // character in one as its picture.
    dialog.setWindowTitle((IsNewFile ? foundation::strCreateNewFile : foundation::strUpdateFile) +
                          u' ' + platform::shownFileName(FileName));
    dialog.SetPreviewForFile(OldContent, NewContent, lang, IsNewFile);
    // The caption names the file; where it lies (a link may lead elsewhere
    // than the name suggests) only the whole path says.
    if (!FullPath.isEmpty()) {
        static_cast<TPathLabel *>(dialog.lbTarget)
            ->setPath(QStringLiteral("File: ") + platform::shownFileName(FullPath));
        dialog.lbTarget->show();
    }
    // Has to follow SetPreviewForFile, which shows this button.
    if (HideDenyWithMessage)
        dialog.btnDenyWithMessage->hide();
    if (Observer)
        Observer(&dialog);
    const int result = execInPlace(dialog);
    // The dialog is a local object, so the observer is told with nullptr to drop the pointer it
    // got before exec().
    if (Observer)
        Observer(nullptr);
    if (result == QDialog::Accepted) {
        Text = dialog.PreviewText();
        // An accepted text loses a final break that the proposal did not have: "a" proposed and
        // "a\n" returned gives "a". At most one break is taken off.
        if (!NewContent.endsWith(u'\r') && !NewContent.endsWith(u'\n')) {
            if (Text.endsWith(QLatin1String("\r\n")))
                Text.chop(2);
            else if (Text.endsWith(u'\n'))
                Text.chop(1);
        }
        return 0;
    }
    Text = NewContent;
    if (result == 2) {
        Message = dialog.DenialMessage;
        return 2;
    }
    return 1;
}

} // namespace ai
