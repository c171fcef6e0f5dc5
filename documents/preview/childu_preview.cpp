// The document window's preview engine: made when a preview view first needs
// it, switched by the engine commands, loading, reloading and running scripts,
// reporting status and zoom, and the developer tools.

#include "documents/hooks/dochooks.h"
#include "documents/preview/browsersite.h"
#include "documents/preview/previewarea.h"
#include "documents/preview/pagescheme.h"
#include "documents/preview/previewengine.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QSplitter>

namespace documents {

namespace {

void statusText(const QString &Text)
{
    // An empty text shows the window's hint, a single blank.
    if (const auto &status = ShellHooks().SetStatusMessage)
        status(Text.isEmpty() ? QStringLiteral(" ") : Text, false);
}

} // namespace

namespace {

// The text an open style sheet with unsaved edits has in the editor, for the
// local pages that link it (see SetUnsavedPageResource): its canonical path
// is Path. With its byte-order mark the sheet is read as UTF-8 whatever its
// @charset says.
bool unsavedSheetText(const QString &Path, QByteArray &Body)
{
    TChildFormList &forms = FormManager();
    for (int i = 0, n = forms.GetFormCount(); i < n; ++i) {
        const TChildForm *f = forms.GetChild(i);
        if (!f || f->FlagClosed || f->DocType != dtCSS || !f->IsModified() || f->IsUntitled() ||
            f->FName.startsWith(QLatin1String("FTP:")))
            continue;
        if (QFileInfo(f->FName).canonicalFilePath() != Path)
            continue;
        Body = QByteArrayLiteral("\xEF\xBB\xBF") + f->TextWithBreaks().toUtf8();
        return true;
    }
    return false;
}

// While the program's units load: every preview of the run serves them.
const bool unsavedSheetsServed = (SetUnsavedPageResource(unsavedSheetText), true);

} // namespace

bool TChildForm::InitPreviewBrowser()
{
    foundation::TToolsOptions &tools = foundation::Options.Tools;
    FormPreviewBrowser = PreviewBrowserFromSetting(tools.PreviewBrowser);
    TPreviewBrowser want = FormPreviewBrowser;
    if (!FEngine || FEngine->Kind() != want) {
        std::unique_ptr<TPreviewEngine> engine =
            // No parent yet: a browser view made inside the window would turn it
            // to composing for good (see TBrowserSite); the site takes it in.
            MakePreviewEngine(want, nullptr, ActEdge, ActWebkit);
        FormPreviewBrowser = want;
        if (engine) {
            HideDevTools();
            FEngine.reset();
            FEngine = std::move(engine);
            // Answers the old engine owed are never coming.
            FPageUpdateInFlight = 0;
            FPageUpdateQueued = false;
            QWidget *view = FEngine->Widget();
            view->setMinimumSize(1, 1);
            FArea->Site->SetView(view);
            FEngine->OnLoadFinished = [this](bool Ok) { PreviewLoaded(Ok); };
            FEngine->OnStatusText = statusText;
            FEngine->OnConsoleText = [this](const QString &Text) { ConsoleSyncMessage(Text); };
            FEngine->OnScriptError = [this](const QString &Message, int Line,
                                            const QString &Source) {
                // Not inside the browser's own call: the box waits for the user.
                QMetaObject::invokeMethod(
                    this,
                    [this, Message, Line, Source] { WebBrowserScriptError(Message, Line, Source); },
                    Qt::QueuedConnection);
            };
            FEngine->OnZoomChanged = [](int Step) { statusText(ZoomStatusText(Step)); };
            FEngine->OnInspectElement = [this](QPoint At) {
                ActDevTools->setChecked(true);
                OpenDevToolsPanel(&At);
            };
            FEngine->OnUserNavigation = [this](const QUrl &) {
                // While the caret follows the page, a click in it places the
                // caret: a link clicked does not leave the page, or the
                // preview would show another page than the code beside it.
                return !IsSyncApplicable();
            };
            FArea->Placeholder->hide();
        }
    }
    ActIE->setChecked(FormPreviewBrowser == pbIE);
    if ((foundation::Options.PreviewIE || ActIE->isChecked()) && !ActIE->isVisible())
        ActIE->setVisible(true);
    ActWebkit->setChecked(FormPreviewBrowser == pbWebkit);
    ActEdge->setChecked(FormPreviewBrowser == pbEdge);
    return FEngine != nullptr;
}

void TChildForm::ShowPreviewBrowser()
{
    if (FEngine)
        FArea->Site->show();
    FormResize();
}

void TChildForm::HidePreviewBrowser()
{
    if (FEngine)
        FArea->Site->hide();
}

void TChildForm::WebBrowserNavigate(const QString &Url, bool SaveScrollPosition)
{
    if (!FEngine && !InitPreviewBrowser())
        return;
    // What the page loaded shows, when it is the preview file as just written.
    FShownPageText = PreviewPageText;
    FChangesShown = DocumentChanges();
    pageLoadStarts();
    FEngine->Navigate(Url, SaveScrollPosition);
}

void TChildForm::ReloadPreview()
{
    FShownPageText = PreviewPageText;
    FChangesShown = DocumentChanges();
    pageLoadStarts();
    if (FEngine)
        FEngine->Reload();
}

void TChildForm::pageLoadStarts()
{
    // The load shows the text as written now: an in-place update still
    // awaited, or one waiting for it, is about an older one.
    ++FPreviewLoads;
    FPageUpdateInFlight = 0;
    FPageUpdateQueued = false;
}

QString TChildForm::GetPreviewUrl() const
{
    return FEngine ? FEngine->Url() : QString();
}

void TChildForm::RunPreviewScript(const QString &Script)
{
    if (FEngine)
        FEngine->RunScript(Script);
}

void TChildForm::RunPreviewScriptFile(const QString &FileName)
{
    RunPreviewScript(foundation::LoadTextFromFile(FileName));
}

namespace {

TStyleSheetEdits &sheetEdits()
{
    static TStyleSheetEdits edits;
    return edits;
}

} // namespace

const TStyleSheetEdits &StyleSheetEdits()
{
    return sheetEdits();
}

void StyleSheetEdited(const QString &FileName)
{
    TStyleSheetEdits &edits = sheetEdits();
    edits.Last[FileName] = ++edits.Count;
}

namespace {

quint64 &documentChangeCount()
{
    static quint64 count = 0;
    return count;
}

} // namespace

quint64 DocumentChanges()
{
    return documentChangeCount();
}

void DocumentChanged()
{
    ++documentChangeCount();
}

// The view's preview opened again: engine, preview file, the address loaded
// from the top.
void TChildForm::PreviewReload()
{
    InitPreviewBrowser();
    ShowPreviewBrowser();
    UpdatePreviewFile(false, QString());
    QString address = PName;
    if (const auto &prepare = ShellHooks().PrepareWebserverIfNeeded)
        prepare(address, DocType);
    FlagReloadWebBrowser = false;
    // The page now shows the text as it is: the timed refresh has nothing to
    // do (and must not reload the page under a load started meanwhile).
    NeedRefresh = false;
    WebBrowserNavigate(address, false);
}

void TChildForm::PreviewLoaded(bool Ok)
{
    (void)Ok;
    if (IsSyncApplicable())
        SyncWebkitToCaret(true);
    GiveMyCaretBackTimer.start();
}

// ---------------------------------------------------------------------------
// Developer tools

void TChildForm::OpenDevToolsPanel(const QPoint *At)
{
    if (!FEngine)
        return;
    if (FEngine->Kind() == pbEdge) {
        // Edge keeps its tools in a window of their own.
        HideDevTools();
        FEngine->ShowDevTools(nullptr, At);
        return;
    }
    QSplitter *site = FArea->BrowserSite;
    const bool below = TabIndex() == kTabVSplit;
    site->setOrientation(below ? Qt::Vertical : Qt::Horizontal);
    FArea->DevToolsPanel->show();
    const int whole = below ? site->height() : site->width();
    const int tools = below ? whole / 2 : (whole > 1000 ? whole / 3 : whole / 2);
    site->setSizes({std::max(1, whole - tools), std::max(1, tools)});
    FEngine->ShowDevTools(FArea->DevToolsHost, At);
    ActDevTools->setChecked(true);
    UpdatePreviewPosition();
}

void TChildForm::HideDevTools()
{
    if (FEngine)
        FEngine->HideDevTools();
    if (FArea && FArea->DevToolsPanel)
        FArea->DevToolsPanel->hide();
    if (ActDevTools)
        ActDevTools->setChecked(false);
    if (FArea)
        UpdatePreviewPosition();
}

} // namespace documents
