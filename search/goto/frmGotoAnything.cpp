/*
 * A small search window that jumps to a file, symbol, word, line or project from typed text. An
 * edit restarts a short timer; when it runs out, ChangesEnded parses the text into GotoData and
 * fills the list, and updateSelection turns the current row into SelectedFile or
 * SelectedSymbolInd, which ExecuteGoto acts on. The project's files come from a worker thread, and
 * fileListLoaded takes them over on the window's thread and starts the timer again. SelectedFile
 * survives a switch to symbols or words, so a file picked first narrows what is searched next.
 * Closing the window also schedules its deletion.
 */
#include "search/goto/frmGotoAnything.h"

#include "search/fuzzy/fuzzyutils.h"
#include "search/goto/gotosymbols.h"

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/previewwindow/keyhandover.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasySettings.h"
#include "foundation/proclib.h"
#include "foundation/stringsu.h"
#include "foundation/threadhandoff.h"
#include "platform/KeyboardHandOff.h"
#include "platform/Seams.h"
#include "shell/actions/dmActions.h"
#include "shell/caret/caretfeatures.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace search {

namespace {

// Turns null by itself when the closed window is deleted, so the next ShowGotoAnything builds a
// new one.
QPointer<TfmGotoAnything> gotoWindow;
bool showing = false; // ShowGotoAnything is not re-entered

constexpr int kTopPanelHeight = 41;
constexpr int kErrorPanelHeight = 41;
constexpr int kClientWidth = 601;
constexpr int kRowSpacing = 5;
// Holds the row's HTML, which the delegate draws; the item's ordinary text is the same content
// without markup.
constexpr int kHtmlRole = Qt::UserRole + 1;

const char *const kLoadingRow = "<span style=\"color:#999999\">Loading...</span>";

// Rows are two lines of simple HTML: the match in bold, the path in grey.
class TResultDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Painted in two layers: the style draws the row's background and selection, then the HTML is
    // laid over it.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override
    {
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        // Has to come after initStyleOption, which fills in the item's plain text; left there, the
        // style would draw it underneath the HTML.
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, opt.widget);
        QTextDocument doc;
        prepare(doc, Index, opt);
        if (opt.state & QStyle::State_Selected)
            doc.setDefaultStyleSheet(QString());
        Painter->save();
        // The 4 pixels on the left are half of the 8 that prepare takes off the text width,
        // leaving the same margin on the right.
        Painter->translate(opt.rect.topLeft() + QPoint(4, kRowSpacing / 2));
        QPalette::ColorGroup group =
            opt.state & QStyle::State_Active ? QPalette::Active : QPalette::Inactive;
        Painter->setPen(opt.palette.color(group, (opt.state & QStyle::State_Selected)
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette = opt.palette;
        // The document layout takes its default text colour from this palette and not from the
        // painter's pen, so a selected row needs the highlight colour set here.
        ctx.palette.setColor(QPalette::Text,
                             opt.palette.color(group, (opt.state & QStyle::State_Selected)
                                                          ? QPalette::HighlightedText
                                                          : QPalette::Text));
        doc.documentLayout()->draw(Painter, ctx);
        Painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        QTextDocument doc;
        prepare(doc, Index, opt);
        return QSize(int(doc.idealWidth()) + 8, int(doc.size().height()) + kRowSpacing);
    }

private:
    // Shared by paint and sizeHint so that a row is measured with the same font, margin and
    // wrapping it is drawn with.
    static void prepare(QTextDocument &Doc, const QModelIndex &Index,
                        const QStyleOptionViewItem &Opt)
    {
        Doc.setDocumentMargin(0);
        Doc.setDefaultFont(Opt.font);
        Doc.setHtml(Index.data(kHtmlRole).toString());
        // A size may be asked for before the row has a rectangle; no width is set then and the
        // lines are measured unwrapped.
        if (Opt.rect.width() > 8)
            Doc.setTextWidth(Opt.rect.width() - 8);
    }
};

// A project counts only with both a name and a root folder. The two outputs mean something only
// when this answers true, since the hook may have filled one of them before the check failed.
bool currentProject(QString &Name, language::TProjectFolder &Folder)
{
    return language::CurrentProjectHook && language::CurrentProjectHook(Name, Folder) &&
           !Name.isEmpty() && !Folder.RootFolder.isEmpty();
}

QString joinPath(const QString &Base, const QString &Relative)
{
    return foundation::IncludeTrailingSlash(Base) + Relative;
}

// The name a document's symbols and words carry: its file, or "*" and its
// caption while it is untitled (what OpenFileAtLine finds it by).
QString documentPath(const documents::TChildForm *Form)
{
    return Form->IsUntitled() ? u'*' + Form->FCaption : Form->FName;
}

bool isHtmlType(int DocType)
{
    return DocType == documents::dtHTML || DocType == documents::dtPHP;
}

// Which parsers a file's text goes through: a style sheet has no script
// functions and a script no selectors; a page has both in its blocks.
bool parsesAs(TSymbolLanguage Language, int DocType)
{
    using namespace documents;
    switch (Language) {
    case TSymbolLanguage::Php:
        return DocType == dtPHP;
    case TSymbolLanguage::JavaScript:
        return DocType == dtJavaScript || DocType == dtHTML || DocType == dtPHP;
    case TSymbolLanguage::Css:
        return DocType == dtCSS || DocType == dtSass || DocType == dtLess || DocType == dtHTML ||
               DocType == dtPHP;
    }
    return false;
}

// Without a slash lastIndexOf gives -1, so the cut starts at 0 and the whole text comes back;
// "css/main.css" gives "main.css".
QString fileNameOf(const QString &Path)
{
    return Path.mid(Path.lastIndexOf(u'/') + 1);
}

// Window titles and plain item texts cannot show markup: "<b>a</b> &lt; b" becomes "a < b".
QString plainText(const QString &Html)
{
    return QTextDocumentFragment::fromHtml(Html).toPlainText();
}

QStringList defaultProjectNames()
{
    QStringList names;
    const auto &list = shell::Hooks().Publishing.ListProjectNames;
    if (list)
        names = list();
    // The current project is added when the list lacks it, or when there is no list hook at all;
    // sorting comes afterwards so that it lands in its place.
    const QString current = language::CurrentProjectName();
    if (!current.isEmpty() && !names.contains(current))
        names << current;
    names.sort(Qt::CaseInsensitive);
    return names;
}

void runCommand(const char *Name)
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    if (QAction *a = actions->Action(QLatin1String(Name)); a && a->isEnabled())
        a->trigger();
}

// Falls back to opening a folder when the new-project action is missing or disabled.
void defaultCreateProject()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    QAction *create = actions ? actions->Action(QStringLiteral("ActProjectNew")) : nullptr;
    runCommand(create && create->isEnabled() ? "ActProjectNew" : "ActFolderOpen");
}

} // namespace

TGotoHooks &GotoHooks()
{
    // Made on the first call, so code that sets hooks during static initialisation does not depend
    // on the order in which units are initialised.
    static TGotoHooks hooks;
    return hooks;
}
// The others have their defaults here; the explorer lives in its own unit.
[[maybe_unused]] static const bool gotoHooksDeclared = platform::DeclareSeam(
    "GotoHooks.FilterCodeExplorer", [] { return bool(GotoHooks().FilterCodeExplorer); });

// ---------------------------------------------------------------------------
// The file list thread

TFileListThread::TFileListThread(const language::TProjectFolder &ProjectData,
                                 std::shared_ptr<std::atomic<bool>> StopFlag)
    : FProjectData(ProjectData), FStop(std::move(StopFlag))
{
}

// Runs on the worker thread and touches only this object's own fields and the shared stop flag.
// Nothing may be thrown out of here, since an exception leaving a thread's run ends the program.
void TFileListThread::run()
{
    try {
        QString root = FProjectData.RootFolder;
        // Trailing separators go, but one character is kept so that the root "/" does not become
        // empty; "/site//" becomes "/site".
        while (root.size() > 1 && (root.endsWith(u'/') || root.endsWith(u'\\')))
            root.chop(1);
        // "*.*" means every file, as it always has for project file types.
        QString masks = FProjectData.FileTypes.trimmed();
        if (masks.isEmpty() || masks == QLatin1String("*.*"))
            masks = QStringLiteral("*");
        bool cancel = false;
        int rejected = 0;
        // The flag is atomic and jointly owned: the window sets it from its own thread, and the
        // callback passes it on to the file search as a cancel.
        const auto stop = FStop;
        foundation::FindFiles(
            root, masks, true, cancel, FFileList, true, rejected, {},
            [stop](bool &Cancel) {
                if (*stop)
                    Cancel = true;
            },
            FProjectData.ExcludeFilters);
    } catch (...) {
        // A partly filled list is dropped, so the window gets either what the search returned or
        // nothing.
        FFileList.clear();
    }
    // The list is read on the main thread once the thread has finished, an order Qt keeps
    // out of the thread sanitizer's sight.
    foundation::HandOver(this);
}

// ---------------------------------------------------------------------------
// The window

TfmGotoAnything::TfmGotoAnything(QWidget *Owner)
    : QWidget(Owner, Qt::Tool | Qt::WindowStaysOnTopHint),
      FStop(std::make_shared<std::atomic<bool>>(false))
{
    setObjectName(QStringLiteral("fmGotoAnything"));
    // Closing leads to the destructor, which stops the file thread and waits for it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Goto"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    TopPanel = new QWidget(this);
    TopPanel->setFixedHeight(kTopPanelHeight);
    auto *top = new QHBoxLayout(TopPanel);
    top->setContentsMargins(6, 6, 6, 6);
    cbxType = new QComboBox(TopPanel);
    // The order must match the gk kinds and the prefixes in typeChanged, because the list's index
    // is compared with GotoData.Kind and set from it.
    cbxType->addItems({QStringLiteral("File"), QStringLiteral("Symbol"), QStringLiteral("Word"),
                       QStringLiteral("Line number"), QStringLiteral("Project")});
    edSearch = new QLineEdit(TopPanel);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setClearButtonEnabled(true);
    top->addWidget(cbxType);
    top->addWidget(edSearch, 1);
    layout->addWidget(TopPanel);

    lstResults = new QListWidget(this);
    lstResults->setItemDelegate(new TResultDelegate(lstResults));
    lstResults->setSelectionMode(QAbstractItemView::SingleSelection);
    // One row is measured and stands for all of them, which adjustHeight relies on as well.
    lstResults->setUniformItemSizes(true);
    lstResults->setMinimumHeight(0);
    // The keyboard stays in the search box while the list is clicked; eventFilter moves the
    // selection for the arrow and page keys.
    lstResults->setFocusPolicy(Qt::NoFocus);
    lstResults->hide();
    layout->addWidget(lstResults, 1);

    ErrorPanel = new QFrame(this);
    ErrorPanel->setFixedHeight(kErrorPanelHeight);
    ErrorPanel->setAutoFillBackground(true);
    QPalette tip = ErrorPanel->palette();
    tip.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    ErrorPanel->setPalette(tip);
    auto *error = new QHBoxLayout(ErrorPanel);
    error->setContentsMargins(8, 4, 8, 4);
    auto *icon = new QLabel(ErrorPanel);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    error->addWidget(icon);
    HTMLabel9 = new QLabel(ErrorPanel);
    HTMLabel9->setTextFormat(Qt::RichText);
    HTMLabel9->setText(QStringLiteral(
        "To use goto with files, please first <a href=\"create\">create a project</a>."));
    error->addWidget(HTMLabel9, 1);
    ErrorPanel->hide();
    layout->addWidget(ErrorPanel);

    // Starting a running timer begins its 50 ms anew, so a burst of typing is filtered once, after
    // the last key.
    ChangesEndedTimer = new QTimer(this);
    ChangesEndedTimer->setSingleShot(true);
    ChangesEndedTimer->setInterval(50);

    connect(ChangesEndedTimer, &QTimer::timeout, this, &TfmGotoAnything::ChangesEnded);
    connect(edSearch, &QLineEdit::textChanged, this, &TfmGotoAnything::searchChanged);
    // The activated signal comes from a choice by the user and not from setCurrentIndex. Otherwise
    // ChangesEnded, by adjusting the type list, would make typeChanged replace the typed text with
    // a bare prefix.
    connect(cbxType, &QComboBox::activated, this, &TfmGotoAnything::typeChanged);
    // This also fires while a list is being cleared or rebuilt, which is why updateSelection
    // checks the row against both the list and the results.
    connect(lstResults, &QListWidget::currentRowChanged, this, [this] { updateSelection(); });
    connect(lstResults, &QListWidget::itemDoubleClicked, this, [this] { ExecuteGoto(); });
    connect(HTMLabel9, &QLabel::linkActivated, this, [this] { createProjectClicked(); });
    for (QWidget *w : {static_cast<QWidget *>(edSearch), static_cast<QWidget *>(cbxType),
                       static_cast<QWidget *>(lstResults)})
        w->installEventFilter(this);

    resize(kClientWidth, kTopPanelHeight);
    // Has to follow the resize, as the centring uses the window's width.
    placeWindow();
    Reload();
}

// The count goes down here only for a window destroyed without being closed; closeEvent clears
// FCounted once it has done so itself.
TfmGotoAnything::~TfmGotoAnything()
{
    stopFileListThread();
    if (FCounted)
        --shell::GotoAnythingWindows;
}

// Blocks until the thread has ended, which may take until the file search next polls the flag. It
// must end before reset, because destroying a QThread that still runs aborts the program.
void TfmGotoAnything::stopFileListThread()
{
    *FStop = true;
    if (!FFileThread)
        return;
    FFileThread->disconnect(this);
    FFileThread->wait();
    FFileThread.reset();
}

bool TfmGotoAnything::FileListPending() const
{
    return LoadingFlag;
}

// Centres the window over the active editor, level with its top: over an editor 1001 pixels wide
// the 601-pixel window starts 200 in. Without a visible editor it is centred over the main window,
// at the top of the document area when that is visible.
void TfmGotoAnything::placeWindow()
{
    if (editor::TCustomEasyEdit *e = documents::GetActiveEditor(); e && e->isVisible()) {
        const QPoint origin = e->mapToGlobal(QPoint(0, 0));
        move(origin.x() + (e->width() - width()) / 2, origin.y());
        return;
    }
    if (shell::TMirovel *w = shell::Mirovel()) {
        QPoint origin = w->mapToGlobal(QPoint(0, 0));
        if (QWidget *site = w->DocumentArea(); site && site->isVisible())
            origin.ry() = site->mapToGlobal(QPoint(0, 0)).y();
        move(origin.x() + (w->width() - width()) / 2, origin.y());
    }
}

// Empties the lists and asks for them anew. Project names are there when this returns, while the
// files follow later through fileListLoaded.
void TfmGotoAnything::Reload()
{
    edSearch->clear();
    lstResults->clear();
    FileList.clear();
    FileNameList.clear();
    FileRelativeList.clear();
    ProjectsList.clear();
    Results.clear();
    SymResults.clear();
    startFileListThread();
    if (!*FStop)
        ProjectsList =
            GotoHooks().ProjectNames ? GotoHooks().ProjectNames() : defaultProjectNames();
}

void TfmGotoAnything::startFileListThread()
{
    // Any earlier run is ended first, so there is at most one file thread, and it belongs to the
    // folder in BasePath.
    stopFileListThread();
    QString name;
    language::TProjectFolder folder;
    if (!currentProject(name, folder)) {
        BasePath.clear();
        FNoProject = true;
        FStop = std::make_shared<std::atomic<bool>>(false);
        return;
    }
    FNoProject = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BasePath = folder.RootFolder;
    // stopFileListThread left the old flag at true, so a new run needs a new one or it would
    // cancel itself at once.
    FStop = std::make_shared<std::atomic<bool>>(false);
    LoadingFlag = true;
    FFileThread = std::make_unique<TFileListThread>(folder, FStop);
    // Queued, so that the slot runs in the window's thread: finished is emitted from the worker,
    // and the slot touches widgets.
    connect(FFileThread.get(), &QThread::finished, this, &TfmGotoAnything::fileListLoaded,
            Qt::QueuedConnection);
    FFileThread->start();
    QApplication::restoreOverrideCursor();
}

void TfmGotoAnything::fileListLoaded()
{
    LoadingFlag = false;
    // A queued call can still arrive after the thread was stopped and dropped, and after closing
    // there is no list left to fill.
    if (!FFileThread || *FStop)
        return;
    // The finished signal comes shortly before the thread really ends; waiting makes sure of that
    // end before the list is read and the object deleted. TakeOver pairs with the HandOver at the
    // end of run.
    FFileThread->wait();
    foundation::TakeOver(FFileThread.get());
    FileList = std::move(FFileThread->FFileList);
    FFileThread.reset();
    // The three lists run in parallel: index i means the same file in the full paths, the bare
    // names and the paths relative to BasePath.
    FileNameList.clear();
    FileRelativeList.clear();
    FileNameList.reserve(FileList.size());
    FileRelativeList.reserve(FileList.size());
    for (const QString &path : std::as_const(FileList)) {
        FileNameList << fileNameOf(path);
        FileRelativeList << foundation::GetRelativeToFolder(BasePath, path);
    }
    // Replaces the loading row by real matches for the text typed so far. A window not shown yet
    // needs no start here, as showEvent starts the timer.
    if (isVisible())
        ChangesEndedTimer->start();
}

void TfmGotoAnything::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    // Showing the same window again must not count it twice.
    if (!FCounted) {
        FCounted = true;
        ++shell::GotoAnythingWindows;
    }
    edSearch->setFocus(Qt::OtherFocusReason);
    // Behind any preset prefix, so that digits typed after ":" land in the right place.
    edSearch->setCursorPosition(int(edSearch->text().size()));
    ChangesEndedTimer->start();
}

void TfmGotoAnything::closeEvent(QCloseEvent *Event)
{
    *FStop = true;
    // Counted down at closing, not at the later deletion; clearing FCounted keeps the destructor
    // from doing it a second time.
    if (FCounted) {
        FCounted = false;
        --shell::GotoAnythingWindows;
    }
    QWidget::closeEvent(Event);
    // The keys go back to where they came from, whether or not a window
    // manager hands the activation back.
    if (QWidget *owner = parentWidget(); owner && owner->isVisible())
        owner->activateWindow();
    if (editor::TCustomEasyEdit *e = documents::GetActiveEditor(); e && e->isVisible())
        e->setFocus(Qt::OtherFocusReason);
}

// Filtering waits for the timer, but emptying the box forgets the chosen file at once, so a
// following "@" or "#" request starts from the active document.
void TfmGotoAnything::searchChanged(const QString &Text)
{
    ChangesEndedTimer->start();
    if (Text.isEmpty())
        SelectedFile.clear();
}

// Choosing a type replaces the text by that type's prefix, and the text change then starts the
// usual filtering. Choosing "File" empties the box, which also drops SelectedFile.
void TfmGotoAnything::typeChanged(int Index)
{
    static const char16_t *const prefixes[] = {u"", u"@", u"#", u":", u"\\"};
    if (Index < 0 || Index > 4)
        return;
    edSearch->setText(QString::fromUtf16(prefixes[Index]));
    edSearch->setFocus(Qt::OtherFocusReason);
    edSearch->setCursorPosition(Index == 0 ? 0 : 1);
    // Loaded here because the type list already shows symbols: ChangesEnded loads them only when
    // it has to change the list's index itself.
    if (Index == gkSymbol)
        loadProjectSymbols();
}

// Also called straight from eventFilter when Return comes inside the pause, hence the stop: the
// timer would otherwise repeat the work, perhaps after the window has closed.
void TfmGotoAnything::ChangesEnded()
{
    ChangesEndedTimer->stop();
    GotoData = ParseGotoText(edSearch->text());
    // A typed prefix moves the type list along with it. Symbols are loaded on this switch and not
    // on later keystrokes, which merely filter them.
    if (cbxType->currentIndex() != GotoData.Kind) {
        cbxType->setCurrentIndex(GotoData.Kind);
        if (GotoData.Kind == gkSymbol)
            loadProjectSymbols();
    }
    switch (GotoData.Kind) {
    case gkFile:
    case gkLine:
        if (GotoData.FileFilter.isEmpty()) {
            // ":25" alone is a line of the active document.
            ErrorPanel->hide();
            lstResults->clear();
            Results.clear();
            // With no file part there is nothing to keep; clearing this makes the next file part
            // filter afresh.
            FFilteredFor.clear();
            updateSelection();
            break;
        }
        // A line request keeps the file chosen for the same file part.
        if (GotoData.Kind == gkLine && GotoData.FileFilter == FFilteredFor && !LoadingFlag &&
            !Results.isEmpty()) {
            updateSelection();
            break;
        }
        // The loading row has no entry in Results, so updateSelection finds it invalid and Return
        // cannot open it.
        if (LoadingFlag) {
            lstResults->clear();
            Results.clear();
            FFilteredFor.clear();
            auto *item = new QListWidgetItem(foundation::strLoading);
            item->setData(kHtmlRole, QLatin1String(kLoadingRow));
            lstResults->addItem(item);
        } else {
            filterFiles();
        }
        // The hint to create a project belongs to requests with a file part; the other kinds hide
        // it.
        ErrorPanel->setVisible(FNoProject);
        break;
    case gkProject:
        ErrorPanel->hide();
        filterProjects();
        break;
    case gkSymbol:
        ErrorPanel->hide();
        updateSelection();
        filterSymbols();
        break;
    case gkWord:
        ErrorPanel->hide();
        updateSelection();
        filterWords();
        break;
    }
    // Comes last because the height depends on the rows and on whether the error panel shows.
    adjustHeight();
}

// The explicit updateSelection is needed because no signal comes when the row is already current,
// or when Row is -1 or the list is empty; title and selection must still follow the new results.
void TfmGotoAnything::selectRow(int Row)
{
    if (Row >= 0 && Row < lstResults->count())
        lstResults->setCurrentRow(Row);
    updateSelection();
}

void TfmGotoAnything::filterFiles()
{
    lstResults->setUpdatesEnabled(false);
    lstResults->clear();
    Results = FilterFiles(GotoData.FileFilter, FileNameList, FileRelativeList);
    FFilteredFor = GotoData.FileFilter;
    const QString q = GotoData.FileFilter;
    // Only the first kGotoShownFiles matches get a row, while Results keeps them all. Rows are
    // taken from the front, so a row number is also an index into Results.
    const int shown = int(std::min<qsizetype>(Results.size(), kGotoShownFiles));
    for (int i = 0; i < shown; ++i) {
        const TFileFilteringResult &r = Results[i];
        auto *item = new QListWidgetItem(r.FName + u'\n' + r.FPath);
        // FuzzyHighlight escapes the names itself and gives the plain escaped name when it cannot
        // place the query, so its answer can go straight into the HTML.
        item->setData(kHtmlRole, ResultRow(FuzzyHighlight(q, r.FName), FuzzyHighlight(q, r.FPath)));
        lstResults->addItem(item);
    }
    lstResults->setUpdatesEnabled(true);
    selectRow(shown > 0 ? 0 : -1);
}

void TfmGotoAnything::filterProjects()
{
    Results.clear();
    // Results now holds project names; with the old filter text kept, a later line request for the
    // same file part would take them for files.
    FFilteredFor.clear();
    lstResults->clear();
    for (const QString &name : FilterProjectNames(GotoData.Data, ProjectsList)) {
        Results.append({name, QString(), 0});
        auto *item = new QListWidgetItem(name);
        item->setData(kHtmlRole, EscapeAngles(name));
        lstResults->addItem(item);
    }
    selectRow(0);
}

// A file chosen in this window goes before the active document; the answer is empty when there is
// neither.
QString TfmGotoAnything::currentFile() const
{
    if (!SelectedFile.isEmpty())
        return SelectedFile;
    const documents::TChildForm *active = documents::GetActiveChild();
    return active ? documentPath(active) : QString();
}

// An open document's text goes before the file on disk, so unsaved edits are seen. A name that is
// no file on disk, such as a project name left in SelectedFile, gives false and leaves the outputs
// untouched.
bool TfmGotoAnything::textOfFile(const QString &File, QString &Text, bool &IsHtml) const
{
    if (File.isEmpty() || !QFileInfo(File).isFile())
        return false;
    if (const documents::TChildForm *open = documents::FindDocumentByFileName(File)) {
        Text = open->EditSource().Strings().GetTextAsStr(editor::TEasyLineBreak::lbLF);
        IsHtml = isHtmlType(open->DocType);
        return true;
    }
    Text = foundation::LoadTextFromFile(File);
    if (!Text.isEmpty())
        Text += u'\n';
    IsHtml = isHtmlType(documents::DocTypeForName(File));
    return true;
}

// Collects the symbols filterSymbols works on. A selected file gives its own symbols alone;
// otherwise the active document's symbols come first, read from its live text, followed by those
// of the project's index.
void TfmGotoAnything::loadProjectSymbols()
{
    // The list is kept while the selected file stays the same. With no file selected, an empty
    // list does not count as loaded and is built again.
    if (ProjectSymbolsFile == SelectedFile && !(SelectedFile.isEmpty() && ProjectSymbols.isEmpty()))
        return;
    ProjectSymbols.clear();
    ProjectSymbolsFile = SelectedFile;
    QString projectName;
    language::TProjectFolder folder;
    const QString root = currentProject(projectName, folder) ? folder.RootFolder : QString();

    QString selectedText;
    bool selectedHtml = false;
    const bool fromSelected = textOfFile(SelectedFile, selectedText, selectedHtml);
    const int selectedType = documents::DocTypeForName(SelectedFile);
    const documents::TChildForm *active = fromSelected ? nullptr : documents::GetActiveChild();
    QString activeText, activePath;
    if (active) {
        activeText = active->EditSource().Strings().GetTextAsStr(editor::TEasyLineBreak::lbLF);
        activePath = documentPath(active);
    }

    const TSymbolLanguage languages[] = {TSymbolLanguage::Php, TSymbolLanguage::JavaScript,
                                         TSymbolLanguage::Css};
    // Both arrays run in step with languages, one slot for each.
    QList<TProjectSymbol> mainItems[3];
    QString skipFile[3];
    for (int i = 0; i < 3; ++i) {
        const TSymbolLanguage lang = languages[i];
        if (fromSelected) {
            if (parsesAs(lang, selectedType))
                mainItems[i] =
                    ParseTextSymbols(lang, selectedText, selectedHtml, SelectedFile, root);
            continue;
        }
        if (active) {
            if (parsesAs(lang, active->DocType))
                ProjectSymbols += ParseTextSymbols(lang, activeText, isHtmlType(active->DocType),
                                                   activePath, root);
            // Set even when the document's type does not go through this parser, so index entries
            // for the active document are left out for all three languages.
            skipFile[i] = activePath;
        }
        if (root.isEmpty())
            continue;
        // The index holds what was saved; positions there count in the file
        // as it is on disk, so the jump reads the file to place them.
        switch (lang) {
        case TSymbolLanguage::Php: {
            language::ReloadProjectPhpItems();
            AppendPhpSymbols(language::ProjectPhpItems, root, mainItems[i]);
            break;
        }
        case TSymbolLanguage::JavaScript:
            language::ReloadProjectJsItems();
            AppendJsSymbols(language::ProjectJsItems, root, mainItems[i]);
            break;
        case TSymbolLanguage::Css:
            language::ReloadProjectCssItems();
            AppendCssSymbols(language::ProjectCssItems, root, mainItems[i]);
            break;
        }
    }
    for (int i = 0; i < 3; ++i)
        for (const TProjectSymbol &s : std::as_const(mainItems[i])) {
            // Paths are made full before comparing. The active document's symbols were already
            // taken from its live text, so the index's entries for that file would be repeats with
            // the positions of the saved text.
            const QString file = s.IsRelativeFPath ? joinPath(root, s.FPath) : s.FPath;
            if (!skipFile[i].isEmpty() && foundation::SameFolder(file, skipFile[i]))
                continue;
            ProjectSymbols.append(s);
        }
}

void TfmGotoAnything::filterSymbols()
{
    lstResults->setUpdatesEnabled(false);
    lstResults->clear();
    // When nothing matches, selectRow is not called below, so this reset is what keeps Return from
    // going to a symbol of the previous list.
    SelectedSymbolInd = -1;
    SymResults = FilterSymbols(GotoData.SymFilter, ProjectSymbols, currentFile(), BasePath);
    for (const TSymbolFilteringResult &r : std::as_const(SymResults)) {
        // The path is highlighted only when the text also has a file part; otherwise it is just
        // escaped.
        const QString path = GotoData.FileFilter.isEmpty()
                                 ? EscapeAngles(r.Symbol.FPath)
                                 : FuzzyHighlight(GotoData.FileFilter, r.Symbol.FPath);
        auto *item = new QListWidgetItem(r.Symbol.DispName + u'\n' + r.Symbol.FPath);
        item->setData(kHtmlRole,
                      ResultRow(FuzzyHighlight(GotoData.SymFilter, r.Symbol.DispName), path));
        lstResults->addItem(item);
    }
    lstResults->setUpdatesEnabled(true);
    if (lstResults->count() > 0)
        selectRow(0);
}

// Searches one text: that of the selected file, or else of the active document. With neither, path
// stays empty and the list too.
void TfmGotoAnything::filterWords()
{
    lstResults->setUpdatesEnabled(false);
    lstResults->clear();
    SymResults.clear();
    SelectedSymbolInd = -1;
    QString text, path;
    bool isHtml = false;
    if (textOfFile(SelectedFile, text, isHtml)) {
        path = SelectedFile;
    } else if (const documents::TChildForm *active = documents::GetActiveChild()) {
        text = active->EditSource().Strings().GetTextAsStr(editor::TEasyLineBreak::lbLF);
        path = documentPath(active);
    }
    if (!path.isEmpty())
        for (const TProjectSymbol &s : FindWordOccurrences(GotoData.SymFilter, text, path)) {
            SymResults.append({s, 0});
            // Name and DispName serve as HTML here, so they go into the row unchanged, and the
            // item's plain text is derived from them.
            auto *item = new QListWidgetItem(plainText(s.Name) + u'\n' + plainText(s.DispName));
            item->setData(kHtmlRole, ResultRow(s.Name, s.DispName));
            lstResults->addItem(item);
        }
    lstResults->setUpdatesEnabled(true);
    selectRow(0);
}

// Brings SelectedFile or SelectedSymbolInd and the window title in line with the current row. What
// a row means depends on GotoData.Kind, so GotoData has to be up to date first.
void TfmGotoAnything::updateSelection()
{
    const int row = lstResults->currentRow();
    const bool symbolRows = GotoData.Kind == gkSymbol || GotoData.Kind == gkWord;
    // List and results are filled one after the other, and signals arrive in between; a row counts
    // only when it exists in both.
    const bool valid = row >= 0 && row < (symbolRows ? SymResults.size() : Results.size()) &&
                       row < lstResults->count();
    const QString base = QStringLiteral("Goto");
    const QString withFile =
        SelectedFile.isEmpty() ? base : base + QStringLiteral(" - ") + fileNameOf(SelectedFile);
    switch (GotoData.Kind) {
    case gkProject:
        // For projects SelectedFile carries the project's name, which ExecuteGoto hands to
        // gotoProject.
        SelectedFile = valid ? Results[row].FName : QString();
        setWindowTitle(valid ? base + QStringLiteral(" - ") + SelectedFile : base);
        break;
    case gkSymbol:
    case gkWord: {
        SelectedSymbolInd = valid ? row : -1;
        QString title = withFile;
        if (valid && GotoData.Kind == gkSymbol)
            title += QStringLiteral(" - ") + plainText(SymResults[row].Symbol.DispName);
        else if (valid)
            title = base + QStringLiteral(" - ") + fileNameOf(SymResults[row].Symbol.FPath);
        setWindowTitle(title);
        break;
    }
    default:
        if (!GotoData.FileFilter.isEmpty() && valid) {
            SelectedFile = joinPath(BasePath, Results[row].FPath);
            setWindowTitle(base + QStringLiteral(" - ") + fileNameOf(SelectedFile));
        } else {
            // A request without a file part, such as ":25", must not keep an earlier file:
            // jumpToLine uses the active editor only when SelectedFile is empty.
            SelectedFile.clear();
            setWindowTitle(base);
        }
    }
}

// Goes row by row and stops at the ends without wrapping: from row 8 of 10, a Delta of 5 ends on
// row 9. With no current row, the first step down reaches row 0.
void TfmGotoAnything::moveSelection(int Delta)
{
    const int count = lstResults->count();
    if (count == 0)
        return;
    const int step = Delta > 0 ? 1 : -1;
    for (int i = 0; i < std::abs(Delta); ++i) {
        const int row = lstResults->currentRow() + step;
        if (row < 0 || row >= count)
            break;
        lstResults->setCurrentRow(row);
        updateSelection();
    }
}

// Catches keys for the search box, the type list and the result list alike. Answering true uses
// the key up, while false lets the widget handle it.
bool TfmGotoAnything::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(Watched, Event);
    auto *key = static_cast<QKeyEvent *>(Event);
    switch (key->key()) {
    case Qt::Key_Escape:
        close();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // The type list's own Return, when it is dropped down (a popup). Asking the
        // combo box for its list would make the list, and its popup, on every Return.
        if (QApplication::activePopupWidget())
            return false;
        // What was typed last counts, even inside the pause.
        if (ChangesEndedTimer->isActive())
            ChangesEnded();
        ExecuteGoto();
        return true;
    case Qt::Key_Down:
    case Qt::Key_Up:
        // The type list keeps its own arrow keys, which change the type.
        if (Watched == cbxType)
            return false;
        moveSelection(key->key() == Qt::Key_Down ? 1 : -1);
        return true;
    case Qt::Key_PageDown:
    case Qt::Key_PageUp: {
        const int itemHeight = lstResults->count() ? lstResults->sizeHintForRow(0) : 0;
        // A page is one row less than fits, so one row stays in sight: a list 400 high with rows
        // of 40 moves by 9. An empty list has height 0 here and takes the fixed step of 1, which
        // avoids dividing by zero.
        const int page = itemHeight < 11 ? 1 : std::max(1, lstResults->height() / itemHeight - 1);
        moveSelection(key->key() == Qt::Key_PageDown ? page : -page);
        return true;
    }
    default:
        return QWidget::eventFilter(Watched, Event);
    }
}

// Three rows of 40 give 3 * 40 + 5 = 125, and with 8 more and the top panel's 41 the window is 174
// high. From ten rows of that height on the list part stays at 400 and scrolls.
void TfmGotoAnything::adjustHeight()
{
    const int rows = lstResults->count();
    lstResults->setVisible(rows > 0);
    int height = kTopPanelHeight;
    if (rows > 0) {
        int h = lstResults->sizeHintForRow(0);
        // A row height too small to be real is replaced by a plausible one, or the list would be
        // squeezed to almost nothing.
        if (h < 5)
            h = 40;
        height += std::min(rows * h + 5, 400) + 8;
    } else if (ErrorPanel->isVisible()) {
        height += kErrorPanelHeight;
    }
    if (rows > 0 && ErrorPanel->isVisible())
        height += kErrorPanelHeight;
    resize(width(), height);
}

void TfmGotoAnything::ExecuteGoto()
{
    // An empty box does nothing, even when rows are listed.
    if (edSearch->text().isEmpty())
        return;
    switch (GotoData.Kind) {
    case gkFile:
        if (!SelectedFile.isEmpty()) {
            const QString file = SelectedFile;
            close();
            documents::OpenFileAtLine(file, 0, 0);
        }
        break;
    case gkLine:
        jumpToLine(SelectedFile, GotoData.Data);
        break;
    case gkProject:
        gotoProject(SelectedFile);
        break;
    default:
        gotoSymbol(SelectedSymbolInd);
    }
}

// Name may refer to this window's own SelectedFile. It can still be read after close(), since Qt
// deletes a closed window through a posted event and not on the spot.
void TfmGotoAnything::gotoProject(const QString &Name)
{
    if (Name.isEmpty())
        return;
    close();
    // As the Project menu's list does: the selected project is remembered and
    // shown in the status bar, not only handed to the project store.
    if (GotoHooks().SwitchProject)
        GotoHooks().SwitchProject(Name);
    else
        shell::SwitchProject(Name);
}

void TfmGotoAnything::gotoSymbol(int Row)
{
    if (Row < 0 || Row >= SymResults.size())
        return;
    const TProjectSymbol s = SymResults[Row].Symbol;
    // The caret's place is marked before another document opens, while the active editor is still
    // the one the user came from.
    if (editor::TCustomEasyEdit *e = documents::GetActiveEditor()) {
        const QPoint caret = e->CurrentPosition();
        e->EditSource()->PlaceNavigateBackMark(caret.y(), caret.x(), caret, true);
    }
    const QString file = s.IsRelativeFPath ? joinPath(BasePath, s.FPath) : s.FPath;
    close();
    if (!documents::OpenFileAtLine(file, 0, 0))
        return;
    // Asked for again, because opening the file may have made another editor the active one.
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e)
        return;
    QPoint at(s.Column, s.Line);
    if (s.Line < 0) {
        // Index positions count in the file as saved.
        at = PointOfOffset(foundation::LoadTextFromFile(file), s.Position);
    }
    // The editor's text may have fewer lines than the text the symbol was read from. The inner max
    // keeps the upper bound from going below 0, which std::clamp requires.
    at.setY(std::clamp(at.y(), 0, std::max(0, e->LineCount() - 1)));
    editor::TCustomEasyEditSource *source = e->EditSource();
    if (source->NeedTabs())
        at.setX(source->GetRelativeChar(at.y(), at.x()));
    e->SetCurrentPosition(at);
    e->EnsureCaretVisible();
    // A symbol is read from its first line on: put it a third down the view
    // rather than on the bottom row, once a newly opened view has its size.
    QTimer::singleShot(0, e, [e, line = at.y()] {
        // If the caret has moved on in the meantime, the view is left where it is. With the editor
        // as the timer's context, the call is dropped should the editor be destroyed first.
        if (e->CurrentPosition().y() != line)
            return;
        const int first = e->EmGetFirstVisibleLine();
        const int last = e->PixelToTextPoint(QPoint(0, e->viewport()->height() - 1)).y();
        const int below = line - first - (last - first) / 3;
        if (below > 0)
            e->EmLineScroll(0, below);
    });
    e->setFocus(Qt::OtherFocusReason);
    if (s.SymbolType == stCss && GotoHooks().FilterCodeExplorer)
        GotoHooks().FilterCodeExplorer(s.Name);
}

// Text that is no number beeps and leaves the window open for correction. With a file the number
// goes to OpenFileAtLine, raised to at least 1; without one the active editor jumps and the number
// is also held to its line count.
void TfmGotoAnything::jumpToLine(const QString &File, const QString &Text)
{
    bool ok = false;
    int n = Text.trimmed().toInt(&ok);
    if (!ok) {
        beep();
        return;
    }
    if (!File.isEmpty()) {
        close();
        documents::OpenFileAtLine(File, std::max(1, n), 0);
        return;
    }
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e)
        return;
    if (n > e->LineCount()) {
        beep();
        n = e->LineCount();
    }
    n = std::max(1, n);
    // GotoLine takes no argument, so the number is passed through the shared search settings and
    // has to be set before the call.
    editor::EasySearchSettings().GotoLineNumber = n;
    const QPoint old = e->CurrentPosition();
    e->GotoLine();
    // A line that lands on the top row gets some lines above it for context.
    if (e->CurrentPosition().y() == e->EmGetFirstVisibleLine())
        e->EmLineScroll(0, -std::min(5, e->EmGetFirstVisibleLine()));
    e->SetCurrentPosition(QPoint(0, e->CurrentPosition().y()));
    const QPoint now = e->CurrentPosition();
    // Both ends of the jump are marked, and only when the caret really moved, so repeating a jump
    // to the same place adds no marks.
    if (now != old) {
        e->EditSource()->PlaceNavigateBackMark(old.y(), old.x(), old, true);
        e->EditSource()->PlaceNavigateBackMark(now.y(), now.x(), old, true);
    }
    // The tools that follow the caret (the CSS toolbar's commands, the inspector, the code
    // explorer) follow a jump at once: they wait for a pause only to let a burst of moves
    // end, and a jump is no burst. Their changes are then in the jump's one paint, not in
    // a second one 30 ms later.
    // The commands a full look at the caret decides (Copy and Cut with a word at the caret,
    // the bracket selection, ...) are set now as well: the Return key's release reaches the
    // editor once this window is gone and asks for that look, which would otherwise switch
    // their buttons after the jump's paint, in a frame of their own.
    if (const auto &manage = documents::ShellHooks().ManageActns)
        manage(true);
    if (const auto &follow = documents::ShellHooks().InvokeCodeFeatures)
        follow(shell::kCaretMoveFeatures);
    // The screen after the jump is painted once: this window is taken off the screen first
    // (the window system waited for), then the lines jumped to are painted together with
    // the strip it uncovered, and the window system's news of that strip, which would have
    // it drawn again in a frame of its own, is let go. The window's deletion (its backing
    // store's memory given back) waits until after the paint.
    QWidget *main = e->window();
    // This path is for an editor in another top-level window that has a native window; otherwise
    // closing alone will do.
    if (main != window() && main->windowHandle()) {
        // Taken before close(), while this window's geometry still describes the place it covers,
        // and turned into the main window's coordinates for update.
        const QRect uncovered(main->mapFromGlobal(frameGeometry().topLeft()),
                              frameGeometry().size());
        close();
        platform::SyncWithWindowSystem();
        // The activation the window system gives back (the editor's focus frame, its caret
        // line, the scroll bars) is taken now, for the same paint.
        QApplication::setActiveWindow(main);
        e->setFocus(Qt::OtherFocusReason);
        // What the jump made lay out again (the status bar's position pane grown for a longer
        // line number) is laid out now: left to its posted request, the bar would be drawn
        // again whole after the jump's paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        main->update(uncovered);
        // Sends the pending paint now instead of waiting for the event loop. It has to come after
        // update and before the exposures are dropped, since those may go only once the strip has
        // been drawn.
        QCoreApplication::sendPostedEvents(main, QEvent::UpdateRequest);
        platform::DropExposuresDrawn(main->windowHandle(), uncovered);
    } else {
        close();
    }
    e->setFocus(Qt::OtherFocusReason);
}

void TfmGotoAnything::createProjectClicked()
{
    close();
    if (GotoHooks().CreateProject)
        GotoHooks().CreateProject();
    else
        defaultCreateProject();
}

void TfmGotoAnything::beep()
{
    if (GotoHooks().Beep)
        GotoHooks().Beep();
    else
        QApplication::beep();
}

// ---------------------------------------------------------------------------

TfmGotoAnything *GotoAnythingWindow()
{
    return gotoWindow;
}

void ShowGotoAnything(int Mode)
{
    if (showing)
        return;
    showing = true;
    if (!gotoWindow)
        gotoWindow = new TfmGotoAnything(shell::Mirovel());
    // Modes 3 and 4 match the places of line and project in the type list and preset their prefix.
    // Other modes leave the text alone, so a window already open keeps what was typed.
    if (Mode == 3)
        gotoWindow->edSearch->setText(QStringLiteral(":"));
    else if (Mode == 4)
        gotoWindow->edSearch->setText(QStringLiteral("\\"));
    // Read before the window is shown, because afterwards the active window may already be this
    // one, and the keys have to be handed over from the old one.
    QWidget *from = QApplication::activeWindow();
    gotoWindow->show();
    gotoWindow->raise();
    gotoWindow->activateWindow();
    // The line number typed right after Ctrl+G, before the window system has
    // moved the keyboard here, is meant for the search box.
    if (from && from != gotoWindow)
        documents::HandKeysOver(from, gotoWindow);
    showing = false;
}

} // namespace search
