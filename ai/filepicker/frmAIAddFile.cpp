/*
 * Lets the user pick files by checking rows in a tree with one heading per category. Rows come
 * from text lists, from the file dialog or a drop, and from a worker thread that posts the
 * project's files in batches. FNodes maps each tree item to its facts, and one path may have a row
 * under several headings, so itemChanged copies a check to the others. The check marks are the
 * source of truth: refreshAddedFiles derives FAddedFilesFullPath and the lower list from them.
 * FUpdating is above zero while code changes items itself, which keeps itemChanged quiet.
 */
#include "ai/filepicker/frmAIAddFile.h"

#include "foundation/constants.h"
#include "search/fuzzy/fuzzyutils.h"
#include "shell/common/mz_forms.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ai {

namespace {

// refreshNode stores the marked-up name under this role; a row without it is painted the ordinary
// way.
constexpr int kMarkedRole = Qt::UserRole + 1;

// Judges by the window colour, whose lightness runs from 0 to 255, so a palette set by the user
// counts too.
bool darkTheme(const QWidget *W)
{
    return W->palette().color(QPalette::Window).lightness() < 128;
}

// Draws a file name whose matched characters the filter marked in bold.
class TMarkedNameDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Paints in two steps: the style draws the row without its text, then a QTextDocument draws
    // the marked-up name in the rectangle the style reserves for text.
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override
    {
        const QString html = Index.data(kMarkedRole).toString();
        if (html.isEmpty() || Index.column() != 0) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        const QColor color = opt.state & QStyle::State_Selected
                                 ? opt.palette.color(QPalette::HighlightedText)
                                 : Index.data(Qt::ForegroundRole).value<QBrush>().color();
        // With the text emptied, the style still draws background, check box and icon, but not the
        // plain name that would otherwise show beneath the marked one.
        opt.text.clear();
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, w);
        const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        QTextDocument doc;
        doc.setDefaultFont(opt.font);
        doc.setDocumentMargin(0);
        doc.setHtml(html);
        Painter->save();
        // Centres the name vertically: a name 16 pixels high in a row of 20 starts 2 pixels down.
        Painter->translate(textRect.left(),
                           textRect.top() + (textRect.height() - doc.size().height()) / 2);
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.palette.setColor(QPalette::Text,
                             color.isValid() ? color : opt.palette.color(QPalette::Text));
        ctx.clip = QRectF(0, 0, textRect.width(), textRect.height());
        // The painter has already been moved to the text's corner, so the clip starts at 0, 0. It
        // cuts off a long name before it runs into the size column.
        Painter->setClipRect(ctx.clip);
        doc.documentLayout()->draw(Painter, ctx);
        Painter->restore();
    }
};

// Asks the icon provider once per suffix and reuses the answer, so the first file seen with a
// suffix sets the icon for the rest. Files without a suffix share one entry. The cache has no
// lock; call it from the GUI thread only.
QIcon fileIcon(const QString &Path)
{
    static QFileIconProvider provider;
    static QHash<QString, QIcon> bySuffix;
    const QString suffix = QFileInfo(Path).suffix().toLower();
    auto it = bySuffix.find(suffix);
    if (it == bySuffix.end())
        it = bySuffix.insert(suffix, provider.icon(QFileInfo(Path)));
    return *it;
}

// The two size tags exclude each other, while the sent tag can follow either, as in " [LARGE]
// [SENT]".
QString tags(const TFileNodeInfo &Info)
{
    QString t;
    if (Info.ExceedsTooLargeThreshold)
        t += QStringLiteral(" [TOO LARGE]");
    else if (Info.ExceedsSizeThreshold)
        t += QStringLiteral(" [LARGE]");
    if (Info.AlreadySent)
        t += QStringLiteral(" [SENT]");
    return t;
}

} // namespace

// ---- Worker -----------------------------------------------------------------------

TProjectFilesThread::TProjectFilesThread(TfmAIAddFile *Form, bool DefaultChecked,
                                         TFileCategory Category, const TAIProject &Project,
                                         const TSizeThresholds &Other)
    : FForm(Form), FProjectData(Project), FCategory(Category), FDefaultChecked(DefaultChecked),
      FOther(Other)
{
}

// Runs on the worker thread and touches no widget. Results go to the form as queued calls, which
// Qt runs on the form's thread in the order they were posted, so SetProjectTotal comes before the
// first ProcessBatch.
void TProjectFilesThread::run()
{
    try {
        const QStringList files = ListProjectFiles(FProjectData, FStopFlag);
        // The lambdas below capture this local pointer, so they don't depend on the thread object,
        // which stopWorker deletes.
        TfmAIAddFile *form = FForm;
        // Tested before the empty check because a stopped search also returns an empty list.
        if (FStopFlag)
            return;
        if (files.isEmpty()) {
            QMetaObject::invokeMethod(
                form, [form] { form->ProjectLoadEnded(); }, Qt::QueuedConnection);
            return;
        }
        const int total = int(files.size());
        QMetaObject::invokeMethod(
            form, [form, total] { form->SetProjectTotal(total); }, Qt::QueuedConnection);
        // A tenth of the files, held between 50 and 200: 100 files go in batches of 50, 1200 in
        // batches of 120 and 5000 in batches of 200.
        const int batchSize = std::clamp(total / 10, 50, 200);
        // FillFileNodeInfo needs the trailing "/" to cut the project folder off each path.
        QString base = QDir::fromNativeSeparators(FProjectData.RootFolder);
        if (!base.endsWith(u'/'))
            base += u'/';
        for (int start = 0; start < total; start += batchSize) {
            std::vector<TFileNodeInfo> batch;
            const int end = std::min(total, start + batchSize);
            batch.reserve(size_t(end - start));
            for (int i = start; i < end; ++i) {
                // Tested for each file, since each costs a disk lookup and the form's destructor
                // waits for this thread.
                if (FStopFlag)
                    return;
                TFileNodeInfo info;
                FillFileNodeInfo(info, files.at(i), base, FOther);
                batch.push_back(std::move(info));
            }
            // With 120 files in batches of 50, the batches end at 50, 100 and 120, and only the
            // third is the last. The form removes its loading line on that one.
            const bool last = end >= total;
            // Queued, not blocking: the dialog may be waiting for this thread
            // in its destructor, and an event for a deleted dialog is dropped.
            QMetaObject::invokeMethod(
                form,
                [form, batch = std::move(batch), last, end] {
                    form->ProcessBatch(batch, last, end);
                },
                Qt::QueuedConnection);
        }
    } catch (...) {
        // A failure leaves the placeholder up; the rest of the dialog works.
    }
}

// ---- Dialog -----------------------------------------------------------------------

TfmAIAddFile::TfmAIAddFile(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmAIAddFile"));
    setWindowTitle(QStringLiteral("Add Files to AI Chat"));
    resize(640, 520);
    setAcceptDrops(true);
    // Fetched once, so paths, the project name check and the worker all use the same project while
    // the dialog is open.
    FProject = CurrentAIProject();

    edFilter = new QLineEdit(this);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Filter"));
    edFilter->setClearButtonEnabled(true);
    // The clear button leaves the typing in the filter box, ready for the next one.
    for (QAction *a : edFilter->findChildren<QAction *>())
        if (a->objectName() == QLatin1String("_q_qlineeditclearaction"))
            connect(a, &QAction::triggered, edFilter, [this] { edFilter->setFocus(); });
    FTree = new QTreeWidget(this);
    FTree->setObjectName(QStringLiteral("Tree"));
    FTree->setColumnCount(2);
    FTree->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Size")});
    FTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    FTree->header()->setStretchLastSection(false);
    FTree->header()->setSectionsClickable(true);
    FTree->setUniformRowHeights(true);
    FTree->setItemDelegate(new TMarkedNameDelegate(FTree));
    btnAddFiles = new QPushButton(QStringLiteral("Add Files..."), this);
    btnAddFiles->setObjectName(QStringLiteral("btnAddFiles"));
    btnDeselectAll = new QPushButton(QStringLiteral("&Deselect All"), this);
    btnDeselectAll->setObjectName(QStringLiteral("btnDeselectAll"));
    cbRemember = new QCheckBox(QStringLiteral("&Remember selection"), this);
    cbRemember->setObjectName(QStringLiteral("cbRemember"));
    cbRemember->setChecked(foundation::Options.Tools.AIRememberAddFileSelection);
    auto *addedLabel = new QLabel(QStringLiteral("Add&ed Files:"), this);
    lbAdded = new QListWidget(this);
    lbAdded->setObjectName(QStringLiteral("lbAdded"));
    lbAdded->setMaximumHeight(90);
    addedLabel->setBuddy(lbAdded);
    // Routes the list's key presses through eventFilter, which handles Delete.
    lbAdded->installEventFilter(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    lbDrop = new QLabel(QStringLiteral("Drop files here to add them"), this);
    lbDrop->setAlignment(Qt::AlignCenter);
    lbDrop->setStyleSheet(QStringLiteral("background: palette(base); border: 2px dashed gray;"));
    lbDrop->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(edFilter);
    layout->addWidget(FTree, 1);
    layout->addWidget(addedLabel);
    layout->addWidget(lbAdded);
    auto *row = new QHBoxLayout;
    row->addWidget(btnAddFiles);
    row->addWidget(btnDeselectAll);
    row->addWidget(cbRemember);
    row->addStretch(1);
    row->addWidget(buttons);
    layout->addLayout(row);

    // Headings are created in enum order, so a TFileCategory value is also the index into
    // FCategoryNodes. They are not checkable, have no entry in FNodes and stay hidden until there
    // is something to show under them.
    for (int c = 0; c < kFileCategoryCount; ++c) {
        auto *node = new QTreeWidgetItem(FTree);
        node->setText(0, FileCategoryCaption(TFileCategory(c)));
        QFont f = node->font(0);
        f.setBold(true);
        node->setFont(0, f);
        node->setFlags(Qt::ItemIsEnabled);
        node->setIcon(0, QFileIconProvider().icon(QFileIconProvider::Folder));
        node->setExpanded(true);
        node->setHidden(true);
        FCategoryNodes[c] = node;
    }

    // Connected after the headings are filled in, so building them calls no handler.
    connect(edFilter, &QLineEdit::textChanged, this, [this] { refreshFilter(); });
    connect(FTree, &QTreeWidget::itemChanged, this, &TfmAIAddFile::itemChanged);
    connect(FTree->header(), &QHeaderView::sectionClicked, this, &TfmAIAddFile::headerClicked);
    connect(btnAddFiles, &QPushButton::clicked, this, &TfmAIAddFile::AddAdditionalFiles);
    connect(btnDeselectAll, &QPushButton::clicked, this, &TfmAIAddFile::DeselectAll);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// The worker holds a pointer to this form, so it must have ended before the form's members go
// away.
TfmAIAddFile::~TfmAIAddFile()
{
    FFormClosed = true;
    stopWorker();
}

// Waits until the thread has really finished, because deleting a running QThread is a fatal error.
// The wait lasts until the worker next looks at its stop flag.
void TfmAIAddFile::stopWorker()
{
    if (!FProjectLoadingThread)
        return;
    FProjectLoadingThread->Stop();
    FProjectLoadingThread->wait();
    delete FProjectLoadingThread;
    FProjectLoadingThread = nullptr;
}

// Returns the root with a trailing "/", which PickerPathFromLine and FillFileNodeInfo rely on, or
// an empty string when there is no project folder.
QString TfmAIAddFile::projectFolder() const
{
    if (!FProject || FProject->RootFolder.isEmpty())
        return {};
    QString root = QDir::fromNativeSeparators(FProject->RootFolder);
    if (!root.endsWith(u'/'))
        root += u'/';
    return root;
}

QTreeWidgetItem *TfmAIAddFile::CategoryNode(TFileCategory Category) const
{
    return FCategoryNodes[int(Category)];
}

// Leaves out the loading line, so callers see real files only. The list is a copy, which lets them
// add rows while they walk through it.
QList<QTreeWidgetItem *> TfmAIAddFile::FileNodes(TFileCategory Category) const
{
    QList<QTreeWidgetItem *> list;
    QTreeWidgetItem *cat = CategoryNode(Category);
    for (int i = 0; i < cat->childCount(); ++i)
        if (QTreeWidgetItem *c = cat->child(i); c != FLoadingNode)
            list << c;
    return list;
}

// Goes through the headings in enum order, manually added files first and project files last.
// GetSelectedFilesFullPath returns its paths in this order.
QList<QTreeWidgetItem *> TfmAIAddFile::allFileNodes() const
{
    QList<QTreeWidgetItem *> list;
    for (int c = 0; c < kFileCategoryCount; ++c)
        list += FileNodes(TFileCategory(c));
    return list;
}

// Null for a heading, which FNodes does not know, and for the loading line. The pointer leads into
// FNodes, so don't keep it across a call that adds or removes rows.
const TFileNodeInfo *TfmAIAddFile::NodeInfo(QTreeWidgetItem *Node) const
{
    auto it = FNodes.constFind(Node);
    return it == FNodes.constEnd() || it->Placeholder ? nullptr : &it->Info;
}

QString TfmAIAddFile::NodeCaption(QTreeWidgetItem *Node) const
{
    const TFileNodeInfo *info = NodeInfo(Node);
    return info ? info->FileName + tags(*info) : Node->text(0);
}

// Compares the path text exactly, so both sides should come from PickerPathFromLine or the project
// listing. It walks through the whole category on each call.
bool TfmAIAddFile::categoryHolds(TFileCategory Category, const QString &FullName) const
{
    for (QTreeWidgetItem *n : FileNodes(Category))
        if (FNodes.value(n).Info.FullName == FullName)
            return true;
    return false;
}

// The first rule that fits decides. A file that is too large is never checked. DefaultChecked
// covers only files below the large limit: at the default limits 20000 bytes is checked, 40000 is
// not. A remembered file is checked if the box is on and it was not sent yet. Otherwise the row
// follows a checked row with the same path under another heading.
bool TfmAIAddFile::initialCheck(const TFileNodeInfo &Info, bool DefaultChecked) const
{
    if (Info.ExceedsTooLargeThreshold)
        return false;
    if (DefaultChecked && !Info.ExceedsSizeThreshold)
        return true;
    if (cbRemember->isChecked() && RememberedSelection().contains(Info.FullName) &&
        !FAlreadySentFiles.contains(Info.FullName))
        return true;
    return FAddedFilesFullPath.contains(Info.FullName);
}

// Appends a row at the end of its category without sorting or filtering; callers run refreshFilter
// afterwards for that. Checked has no effect on a file that is too large.
QTreeWidgetItem *TfmAIAddFile::addNode(TFileCategory Category, const TFileNodeInfo &Info,
                                       bool Checked, bool WithIcon)
{
    // Setting flags, check state and text each signals a change; the counter makes itemChanged
    // ignore them.
    ++FUpdating;
    auto *item = new QTreeWidgetItem(CategoryNode(Category));
    TNode node;
    node.Info = Info;
    node.Info.AlreadySent = FAlreadySentFiles.contains(Info.FullName);
    node.Category = Category;
    // Must come before refreshNode, which finds the row's facts through FNodes.
    FNodes.insert(item, node);
    if (Info.ExceedsTooLargeThreshold) {
        // Neither enabled nor checkable, which is also what setChecked, itemChanged and
        // DeselectAll look at before they change a check mark.
        item->setFlags(Qt::ItemNeverHasChildren);
        item->setCheckState(0, Qt::Unchecked);
    } else {
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable |
                       Qt::ItemNeverHasChildren);
        item->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
    }
    item->setText(1, FormatPickerFileSize(Info.FileSize));
    item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    item->setToolTip(0, QDir::toNativeSeparators(Info.FullName));
    if (WithIcon)
        item->setIcon(0, fileIcon(Info.FullName));
    refreshNode(item);
    --FUpdating;
    return item;
}

// Brings a row's text, colour and marked-up name in line with its facts. Call it after a change to
// AlreadySent, Marked or the check state.
void TfmAIAddFile::refreshNode(QTreeWidgetItem *Node)
{
    auto it = FNodes.find(Node);
    if (it == FNodes.end() || it->Placeholder)
        return;
    ++FUpdating;
    const TFileNodeInfo &info = it->Info;
    Node->setText(0, info.FileName + tags(info));
    const bool dark = darkTheme(this);
    QColor color;
    // The first state that applies sets the colour: sent, too large, large, then checked. A large
    // file that was sent is therefore grey, not yellow.
    if (info.AlreadySent)
        color = dark ? QColor(192, 192, 192) : QColor(128, 128, 128);
    else if (info.ExceedsTooLargeThreshold)
        color = dark ? QColor(255, 96, 96) : QColor(255, 0, 0);
    else if (info.ExceedsSizeThreshold)
        color = dark ? QColor(255, 255, 0) : QColor(128, 128, 0);
    else if (Node->checkState(0) == Qt::Checked)
        color = dark ? QColor(102, 172, 233) : QColor(0, 0, 255);
    // No state applies when the colour is invalid; removing the stored value then brings back the
    // theme's own text colour.
    if (color.isValid())
        Node->setForeground(0, color);
    else
        Node->setData(0, Qt::ForegroundRole, QVariant());
    Node->setData(0, kMarkedRole, it->Marked.isEmpty() ? QVariant() : QVariant(it->Marked));
    --FUpdating;
}

// Takes one path per line, absolute or relative to the project. Lines that name no existing file,
// or one already in this category, are skipped; the same file under another heading gets its own
// row.
void TfmAIAddFile::PopulateList(const QString &FileListText, TFileCategory Category,
                                bool DefaultChecked)
{
    if (FFormClosed)
        return;
    const QString root = projectFolder();
    QStringList paths;
    // "\r\n" turns into two line ends; the blank line between them is dropped by
    // PickerPathFromLine.
    for (const QString &line : QString(FileListText).replace(u'\r', u'\n').split(u'\n')) {
        const QString p = PickerPathFromLine(line, root);
        if (!p.isEmpty())
            paths << p;
    }
    // Long lists go without icons, from 1000 paths on.
    const bool icons = paths.size() < 1000;
    for (const QString &path : paths) {
        if (!QFileInfo(path).isFile() || categoryHolds(Category, path))
            continue;
        TFileNodeInfo info;
        FillFileNodeInfo(info, path, root, FOther);
        info.AlreadySent = FAlreadySentFiles.contains(path);
        addNode(Category, info, initialCheck(info, DefaultChecked), icons);
    }
    if (CategoryNode(Category)->childCount() > 0)
        CategoryNode(Category)->setExpanded(true);
    // Also shows the heading, which stays hidden while it has no rows.
    refreshFilter();
    refreshAddedFiles();
}

void TfmAIAddFile::PopulateRecentlySentList()
{
    PopulateList(RecentlySentFiles().join(u'\n'), TFileCategory::fcRecentlySent, false);
}

// Replaces the whole set of sent files. A sent file that already has a row elsewhere also gets one
// under the recently sent heading, with the same check state. One without a row is only kept in
// the set, and addNode marks it if it turns up later.
void TfmAIAddFile::SetAlreadySentFiles(const QString &FileListText)
{
    FAlreadySentFiles.clear();
    const QString root = projectFolder();
    for (const QString &line : QString(FileListText).replace(u'\r', u'\n').split(u'\n')) {
        const QString path = PickerPathFromLine(line, root);
        if (path.isEmpty())
            continue;
        FAlreadySentFiles.insert(path);
        if (!QFileInfo(path).isFile() || categoryHolds(TFileCategory::fcRecentlySent, path))
            continue;
        for (QTreeWidgetItem *n : allFileNodes()) {
            const TNode &node = FNodes[n];
            if (node.Info.FullName != path)
                continue;
            addNode(TFileCategory::fcRecentlySent, node.Info, n->checkState(0) == Qt::Checked,
                    true);
            break;
        }
    }
    // Goes over all rows, since a file marked before may be missing from the new set.
    for (QTreeWidgetItem *n : allFileNodes()) {
        TNode &node = FNodes[n];
        node.Info.AlreadySent = FAlreadySentFiles.contains(node.Info.FullName);
        refreshNode(n);
    }
    refreshFilter();
    refreshAddedFiles();
}

// Starts the worker and returns at once; false means nothing was started. The thread object stays
// after its work is done, so a second call on the same dialog is turned down too.
bool TfmAIAddFile::LoadProjectFilesAsync(const QString &ProjectName, TFileCategory Category,
                                         bool DefaultChecked)
{
    if (FFormClosed || !FProject || FProject->Name != ProjectName || projectFolder().isEmpty() ||
        FProjectLoadingThread)
        return false;
    FIsLoadingProject = true;
    FProcessedFilesCount = 0;
    FTotalFilesCount = 0;
    FLoadingNode = new QTreeWidgetItem(CategoryNode(Category));
    FLoadingNode->setText(0, QStringLiteral("Loading project files..."));
    FLoadingNode->setFlags(Qt::ItemIsEnabled | Qt::ItemNeverHasChildren);
    // Marked as a placeholder, so checks and file lists pass over the loading line, while the
    // filter keeps it visible.
    TNode placeholder;
    placeholder.Placeholder = true;
    placeholder.Category = Category;
    FNodes.insert(FLoadingNode, placeholder);
    CategoryNode(Category)->setHidden(false);
    CategoryNode(Category)->setExpanded(true);
    FProjectLoadingThread =
        new TProjectFilesThread(this, DefaultChecked, Category, *FProject, FOther);
    // The batches carry only file facts; ProcessBatch reads the category and the default check
    // from these properties. They are set before the thread starts, so the first batch finds them.
    FProjectLoadingThread->setProperty("category", int(Category));
    FProjectLoadingThread->setProperty("checked", DefaultChecked);
    FProjectLoadingThread->start();
    return true;
}

void TfmAIAddFile::SetProjectTotal(int Total)
{
    if (FFormClosed || !FLoadingNode)
        return;
    FTotalFilesCount = Total;
    FLoadingNode->setText(0, QStringLiteral("Loading project files... (0 of %1)").arg(Total));
}

// Runs on the GUI thread for each batch the worker posts. Processed counts all files handed over
// so far, including those skipped here as already listed.
void TfmAIAddFile::ProcessBatch(const std::vector<TFileNodeInfo> &Batch, bool Last, int Processed)
{
    if (FFormClosed || !FProjectLoadingThread || !FLoadingNode)
        return;
    const auto category = TFileCategory(FProjectLoadingThread->property("category").toInt());
    const bool defaultChecked = FProjectLoadingThread->property("checked").toBool();
    const QString filter = edFilter->text().trimmed().toLower();
    // The total is already known here, because the worker posts it ahead of the batches.
    const bool icons = FTotalFilesCount < 500;
    bool anyChecked = false;
    for (const TFileNodeInfo &info : Batch) {
        if (categoryHolds(category, info.FullName))
            continue;
        const bool checked = initialCheck(info, defaultChecked);
        QTreeWidgetItem *item = addNode(category, info, checked, icons);
        anyChecked = anyChecked || checked;
        // Only hides rows that don't match. Scoring, sorting and marking wait for refreshFilter at
        // the end of the load, so they are not repeated over the whole tree for each batch.
        if (!filter.isEmpty())
            item->setHidden(!PickerFileMatches(filter, info.Folder, info.FileName));
    }
    if (anyChecked)
        refreshAddedFiles();
    FProcessedFilesCount = Processed;
    FLoadingNode->setText(0, QStringLiteral("Loading project files... (%1 of %2)")
                                 .arg(FProcessedFilesCount)
                                 .arg(FTotalFilesCount));
    if (Last)
        ProjectLoadEnded();
}

// Reached from the last batch, or straight from the worker when the project has no files. Once
// FLoadingNode is null, another call does nothing.
void TfmAIAddFile::ProjectLoadEnded()
{
    if (FFormClosed || !FLoadingNode)
        return;
    QTreeWidgetItem *category = FLoadingNode->parent();
    // The item's address is the key, so the entry goes before the item is deleted.
    FNodes.remove(FLoadingNode);
    delete FLoadingNode;
    FLoadingNode = nullptr;
    FIsLoadingProject = false;
    if (category)
        category->setExpanded(true);
    // Hides the heading again if no file came, and ranks the new rows when a filter is set.
    refreshFilter();
}

// Checks a row that already shows the file and still adds one under the manually added heading,
// unless the file has one there. A file that is too large is listed but not checked. Folders and
// missing files are skipped.
void TfmAIAddFile::AddFiles(const QStringList &Paths)
{
    if (FFormClosed)
        return;
    for (const QString &raw : Paths) {
        const QString path = PickerPathFromLine(raw, QString());
        if (path.isEmpty() || !QFileInfo(path).isFile())
            continue;
        TFileNodeInfo info;
        FillFileNodeInfo(info, path, QString(), FOther);
        bool held = false;
        for (QTreeWidgetItem *n : allFileNodes())
            if (FNodes[n].Info.FullName == path) {
                held = true;
                if (!info.ExceedsTooLargeThreshold)
                    setChecked(n, true);
                break;
            }
        (void)held;
        if (categoryHolds(TFileCategory::fcAdditional, path))
            continue;
        // Added files show their bare names; the folder is the file's own.
        info.FileName = QFileInfo(path).fileName();
        info.Folder = QFileInfo(path).path() + u'/';
        QTreeWidgetItem *item =
            addNode(TFileCategory::fcAdditional, info, !info.ExceedsTooLargeThreshold, true);
        if (!info.ExceedsTooLargeThreshold)
            setChecked(item, true);
    }
    CategoryNode(TFileCategory::fcAdditional)->setExpanded(true);
    refreshFilter();
    refreshAddedFiles();
}

void TfmAIAddFile::AddAdditionalFiles()
{
    const QStringList files =
        QFileDialog::getOpenFileNames(this, QStringLiteral("Select Files to Add"), projectFolder(),
                                      QStringLiteral("All Files (*)"));
    if (!files.isEmpty())
        AddFiles(files);
}

// Leaves FUpdating alone on purpose: a real change must reach itemChanged, which updates the other
// rows of the same path and the list of added files.
void TfmAIAddFile::setChecked(QTreeWidgetItem *Node, bool Checked)
{
    if (!(Node->flags() & Qt::ItemIsUserCheckable))
        return;
    Node->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void TfmAIAddFile::itemChanged(QTreeWidgetItem *Item, int Column)
{
    // contains() is asked first because FNodes[Item] would create an empty entry for a heading.
    if (FUpdating || FFormClosed || Column != 0 || !FNodes.contains(Item) ||
        FNodes[Item].Placeholder)
        return;
    ++FUpdating;
    const QString path = FNodes[Item].Info.FullName;
    const Qt::CheckState state = Item->checkState(0);
    // Gives the other rows of this path the same state. FUpdating is raised around it, or each
    // change would start this handler again.
    for (QTreeWidgetItem *n : allFileNodes())
        if (n != Item && FNodes[n].Info.FullName == path &&
            (n->flags() & Qt::ItemIsUserCheckable) && n->checkState(0) != state)
            n->setCheckState(0, state);
    --FUpdating;
    for (QTreeWidgetItem *n : allFileNodes())
        if (FNodes[n].Info.FullName == path)
            refreshNode(n);
    refreshAddedFiles();
}

// With itemChanged held off, the list of added files is rebuilt once at the end instead of once
// per row. Rows hidden by the filter are unchecked too.
void TfmAIAddFile::DeselectAll()
{
    ++FUpdating;
    for (QTreeWidgetItem *n : allFileNodes())
        if (n->flags() & Qt::ItemIsUserCheckable)
            n->setCheckState(0, Qt::Unchecked);
    --FUpdating;
    for (QTreeWidgetItem *n : allFileNodes())
        refreshNode(n);
    refreshAddedFiles();
}

// Reads the check marks themselves, so rows hidden by the filter count. A file checked under two
// headings is returned once.
QStringList TfmAIAddFile::GetSelectedFilesFullPath() const
{
    QStringList list;
    for (QTreeWidgetItem *n : allFileNodes())
        if (n->checkState(0) == Qt::Checked) {
            const QString &path = FNodes.value(n).Info.FullName;
            if (!list.contains(path))
                list << path;
        }
    return list;
}

// Must run after a change to the check marks, since initialCheck reads FAddedFilesFullPath to
// decide about rows added later.
void TfmAIAddFile::refreshAddedFiles()
{
    FAddedFilesFullPath = GetSelectedFilesFullPath();
    lbAdded->clear();
    for (const QString &path : FAddedFilesFullPath) {
        auto *item = new QListWidgetItem(QFileInfo(path).fileName(), lbAdded);
        // The list shows bare names, which can repeat; the full path kept here tells eventFilter
        // which file is meant.
        item->setData(Qt::UserRole, path);
        item->setToolTip(QDir::toNativeSeparators(path));
    }
}

// Delete in the added list unchecks the file in the tree instead of removing the list entry
// directly; the list then follows through itemChanged and refreshAddedFiles.
bool TfmAIAddFile::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == lbAdded && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
        if (QListWidgetItem *item = lbAdded->currentItem()) {
            // Copied before unchecking, because that rebuilds the list and deletes this item.
            const QString path = item->data(Qt::UserRole).toString();
            for (QTreeWidgetItem *n : allFileNodes())
                if (FNodes[n].Info.FullName == path) {
                    setChecked(n, false);
                    // One row is enough, as itemChanged passes the new state on to the others.
                    break;
                }
        }
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

// Works in passes: hide or show rows and headings, score and sort if there is a filter, then renew
// each row's marked-up name. An empty filter matches each file.
void TfmAIAddFile::refreshFilter()
{
    if (FFormClosed)
        return;
    const QString filter = edFilter->text().trimmed().toLower();
    for (int c = 0; c < kFileCategoryCount; ++c) {
        QTreeWidgetItem *cat = FCategoryNodes[c];
        bool anyVisible = false;
        for (int i = 0; i < cat->childCount(); ++i) {
            QTreeWidgetItem *n = cat->child(i);
            TNode &node = FNodes[n];
            const bool visible =
                node.Placeholder || PickerFileMatches(filter, node.Info.Folder, node.Info.FileName);
            n->setHidden(!visible);
            anyVisible = anyVisible || visible;
        }
        // An empty heading is always hidden. One with rows goes only when a filter is set and none
        // of them fits; a loading line counts as visible.
        cat->setHidden(cat->childCount() == 0 || (!filter.isEmpty() && !anyVisible));
    }
    if (!filter.isEmpty()) {
        // Typing a filter replaces a sort chosen in the header with the ranking by score.
        FSortType = TSortType::stScore;
        FSortDescending = true;
        for (QTreeWidgetItem *n : allFileNodes()) {
            TNode &node = FNodes[n];
            node.Score = PickerFileScore(filter, QFileInfo(node.Info.FullName).fileName(),
                                         node.Info.Folder, node.Info.FileName);
        }
        for (QTreeWidgetItem *cat : FCategoryNodes)
            sortCategory(cat);
        FTree->header()->setSortIndicatorShown(true);
        FTree->header()->setSortIndicator(0, Qt::DescendingOrder);
    } else if (FSortType == TSortType::stScore) {
        // Clearing the filter ends the ranking but leaves the rows in the order they have. A sort
        // by name or size chosen meanwhile is kept.
        FSortType = TSortType::stNone;
        FTree->header()->setSortIndicatorShown(false);
    }
    for (QTreeWidgetItem *n : allFileNodes()) {
        TNode &node = FNodes[n];
        // The painted text replaces the plain one, so the tags are added here as well, escaped
        // because the result is read as HTML.
        node.Marked = filter.isEmpty() || n->isHidden()
                          ? QString()
                          : search::FuzzyHighlight(filter, node.Info.FileName) +
                                tags(node.Info).toHtmlEscaped();
        refreshNode(n);
    }
}

// Takes the rows out, sorts them and puts them back, with itemChanged held off meanwhile. Without
// a sort type the rows keep the order in which they were added.
void TfmAIAddFile::sortCategory(QTreeWidgetItem *Category)
{
    if (FSortType == TSortType::stNone)
        return;
    ++FUpdating;
    QList<QTreeWidgetItem *> children = Category->takeChildren();
    const auto byName = [this](QTreeWidgetItem *A, QTreeWidgetItem *B) {
        return FNodes[A].Info.FileName.compare(FNodes[B].Info.FileName, Qt::CaseInsensitive) < 0;
    };
    const bool desc = FSortDescending;
    // Stable, so files of equal size keep their earlier order.
    std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem *A, QTreeWidgetItem *B) {
        const TNode &a = FNodes[A];
        const TNode &b = FNodes[B];
        // The loading line stays last whatever the order.
        if (a.Placeholder != b.Placeholder)
            return b.Placeholder;
        switch (FSortType) {
        case TSortType::stSize:
            return desc ? a.Info.FileSize > b.Info.FileSize : a.Info.FileSize < b.Info.FileSize;
        case TSortType::stScore:
            // The best score comes first whatever FSortDescending says; the direction only orders
            // names with equal scores.
            if (a.Score != b.Score)
                return a.Score > b.Score;
            return desc ? byName(B, A) : byName(A, B);
        default:
            return desc ? byName(B, A) : byName(A, B);
        }
    });
    Category->addChildren(children);
    --FUpdating;
}

// Choosing the same type again turns the order round, and a new type starts ascending: Size, Size,
// Name gives size up, size down, name up. With a filter typed, the choice holds until
// refreshFilter next runs and ranks by score again.
void TfmAIAddFile::SortBy(TSortType Type)
{
    if (FSortType == Type)
        FSortDescending = !FSortDescending;
    else {
        FSortType = Type;
        FSortDescending = false;
    }
    for (QTreeWidgetItem *cat : FCategoryNodes)
        sortCategory(cat);
    FTree->header()->setSortIndicatorShown(true);
    FTree->header()->setSortIndicator(Type == TSortType::stSize ? 1 : 0,
                                      FSortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TfmAIAddFile::headerClicked(int Column)
{
    SortBy(Column == 1 ? TSortType::stSize : TSortType::stName);
}

// Replaces the remembered selection rather than adding to it. With the box off the old list stays
// in memory, but initialCheck ignores it.
void TfmAIAddFile::accept()
{
    foundation::Options.Tools.AIRememberAddFileSelection = cbRemember->isChecked();
    if (cbRemember->isChecked())
        RememberedSelection() = GetSelectedFilesFullPath();
    QDialog::accept();
}

// QDialog's accept and reject both end here, so the window's position is kept on Cancel too,
// unlike the remember option, which only accept() stores.
void TfmAIAddFile::done(int Result)
{
    shell::TFormBounds b;
    shell::SaveFormBounds(this, b);
    foundation::TWindowRect &r = foundation::Options.AIAddFile;
    r = {b.Left, b.Top, b.Width, b.Height, b.Maximized, b.Valid};
    QDialog::done(Result);
}

void TfmAIAddFile::dragEnterEvent(QDragEnterEvent *Event)
{
    if (Event->mimeData()->hasUrls()) {
        // The hint lies over the whole dialog and belongs to no layout, so it is placed by hand, 8
        // pixels in from each edge, and raised above the other widgets.
        lbDrop->setGeometry(rect().adjusted(8, 8, -8, -8));
        lbDrop->raise();
        lbDrop->show();
        Event->acceptProposedAction();
    }
}

void TfmAIAddFile::dragLeaveEvent(QDragLeaveEvent *Event)
{
    lbDrop->hide();
    QDialog::dragLeaveEvent(Event);
}

void TfmAIAddFile::dropEvent(QDropEvent *Event)
{
    lbDrop->hide();
    QStringList paths;
    // A drag may hold web addresses as well; only local files are taken, and the drop is accepted
    // only if there is at least one.
    for (const QUrl &url : Event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (!paths.isEmpty()) {
        AddFiles(paths);
        Event->acceptProposedAction();
    }
}

void TfmAIAddFile::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    // No layout moves the hint, so it has to follow a resize while it shows.
    if (lbDrop->isVisible())
        lbDrop->setGeometry(rect().adjusted(8, 8, -8, -8));
}

} // namespace ai
