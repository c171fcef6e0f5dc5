/*
 * Lets the user mark the files of a project, or of a set of given items, that are to go to the FTP
 * server, and has a plainer dialog for files a document links to. The two publishing functions
 * create the window, fill its public fields, call LoadFileList and run it; after OK they save the
 * selection and collect the checked rows. The tree itself holds the rows: LoadFileList packs the
 * records into items, and Rows() turns the items back into records. FLoading silences the change
 * handlers during a rebuild. While one window is open, a second request returns false.
 */
#include "publishing/projects/dialogs/fmPublishProject.h"

#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace publishing {

namespace {

// Becomes null by itself when the window is destroyed, so the destructor has nothing to reset and
// Instance() cannot return a dead pointer.
QPointer<TfmPublishProject> openWindow;

// Lists of this size and more go without per-file icons: asking the icon
// provider for tens of thousands of files takes seconds.
constexpr int kIconLimit = 1000;

// On column 0 this role holds the full file name, on column 1 the base folder. The sort role holds
// the numeric time behind the date texts of columns 2 and 3.
constexpr int kRecRole = Qt::UserRole + 1;
constexpr int kSortRole = Qt::UserRole + 2;

const char kInstruction[] = "The list shows the files of the project.<BR>Please <B>mark the "
                            "files</B> you wish to <B>upload to FTP</B> server.";

// Formats a stored time for display in the user's locale. A value that gives no valid date shows
// as "n/a".
QString dosText(qint64 Dos)
{
    const QDateTime t = DosToDateTime(Dos);
    if (!t.isValid())
        return QStringLiteral("n/a");
    const QLocale l;
    return l.toString(t.date(), QLocale::ShortFormat) + u' ' +
           l.toString(t.time(), QLocale::LongFormat);
}

class TRowItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Date columns compare by number, as their texts sort wrongly: "10/2/24" would come before
    // "9/3/24". A file without an upload has 0 there and sorts before the uploaded ones. Name and
    // folder compare without regard to case.
    bool operator<(const QTreeWidgetItem &Other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        if (c >= 2)
            return data(c, kSortRole).toLongLong() < Other.data(c, kSortRole).toLongLong();
        return text(c).toLower() < Other.text(c).toLower();
    }
};

} // namespace

// Returns a reference to one shared function object, so the same call serves to install the
// handler and to run it. It is empty until installed, and callers have to test it.
std::function<void(const QString &FileName)> &TfmPublishProject::CompareWithRemoteHandler()
{
    static std::function<void(const QString &)> handler;
    return handler;
}

TfmPublishProject *TfmPublishProject::Instance()
{
    return openWindow;
}

TfmPublishProject::TfmPublishProject(QWidget *Parent) : QDialog(Parent)
{
    openWindow = this;
    setWindowTitle(QStringLiteral("Publish Project to FTP"));
    setObjectName(QStringLiteral("fmPublishProject"));
    auto *layout = new QVBoxLayout(this);
    lbInstruction = new QLabel(QString::fromLatin1(kInstruction));
    lbInstruction->setTextFormat(Qt::RichText);
    auto *top = new QHBoxLayout;
    top->addWidget(lbInstruction, 1);
    cbxFilter = new QComboBox;
    cbxFilter->setObjectName(QStringLiteral("cbxFilter"));
    cbxFilter->addItems({QStringLiteral("Show All"), QStringLiteral("Unpublished"),
                         QStringLiteral("Today"), QStringLiteral("Week"), QStringLiteral("Month")});
    top->addWidget(cbxFilter);
    layout->addLayout(top);
    VST = new QTreeWidget;
    VST->setObjectName(QStringLiteral("VST"));
    VST->setRootIsDecorated(false);
    VST->setSelectionMode(QAbstractItemView::ExtendedSelection);
    VST->setHeaderLabels({QStringLiteral("File name"), QStringLiteral("Directory"),
                          QStringLiteral("Modified"), QStringLiteral("Uploaded")});
    VST->setColumnWidth(0, 305);
    VST->setColumnWidth(1, 200);
    VST->setColumnWidth(2, 120);
    VST->setColumnWidth(3, 120);
    VST->setSortingEnabled(true);
    VST->sortByColumn(0, Qt::AscendingOrder);
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter gets the list's key presses first, which lets Space act on the whole selection.
    VST->installEventFilter(this);
    layout->addWidget(VST, 1);
    auto *checks = new QHBoxLayout;
    cbAutoSelect = new QCheckBox(QStringLiteral("&Auto select unpublished"));
    cbAutoSelect->setChecked(true);
    cbRemember = new QCheckBox(QStringLiteral("&Remember selection"));
    checks->addWidget(cbAutoSelect);
    checks->addWidget(cbRemember);
    checks->addStretch();
    layout->addLayout(checks);
    auto *buttons = new QHBoxLayout;
    auto *markAll = new QPushButton(QStringLiteral("&Mark All"));
    auto *unmarkAll = new QPushButton(QStringLiteral("&Unmark All"));
    auto *markSelected = new QPushButton(QStringLiteral("Mark &Selected"));
    btnPublish = new QPushButton(QStringLiteral("Publish"));
    btnPublish->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    auto *help = new QPushButton(QStringLiteral("Help"));
    for (QPushButton *b : {markAll, unmarkAll, markSelected})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnPublish);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    connect(help, &QPushButton::clicked, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("projects/dlgpublish.htm")); });
    layout->addLayout(buttons);

    Popup = new QMenu(this);
    Popup->addAction(QStringLiteral("&Mark All"), this, [this] { MarkAll(); });
    Popup->addAction(QStringLiteral("Mark &Selected"), this, [this] { MarkSelected(); });
    Popup->addAction(QStringLiteral("&Unmark All"), this, [this] { UnmarkAll(); });
    Popup->addSeparator();
    actCompare = Popup->addAction(QStringLiteral("Compare Selected with Remote"), this,
                                  [this] { CompareSelectedWithRemote(); });
    actMarkPublished = Popup->addAction(QStringLiteral("Mark Selected as &Published"), this,
                                        [this] { MarkSelectedAsPublished(); });

    // Applied before the signals are connected below, so that restoring the filter does not start
    // a load while the project fields are still empty.
    const TPublishOptions options = ReadPublishOptions();
    // The box has five entries, 0 to 4. A stored value outside them, such as 7, leaves none
    // chosen.
    cbxFilter->setCurrentIndex(
        options.DateFilter >= 0 && options.DateFilter <= 4 ? options.DateFilter : -1);
    cbAutoSelect->setChecked(options.AutoSelectUnpublished);

    connect(markAll, &QPushButton::clicked, this, [this] { MarkAll(); });
    connect(unmarkAll, &QPushButton::clicked, this, [this] { UnmarkAll(); });
    connect(markSelected, &QPushButton::clicked, this, [this] { MarkSelected(); });
    connect(btnPublish, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(cbxFilter, &QComboBox::currentIndexChanged, this, [this] { filterChanged(); });
    // The colours paintChecked sets come back through this signal as well. Those of the other
    // columns are ignored here, and column 0 settles because setting an unchanged value raises no
    // signal.
    connect(VST, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *Item, int Column) {
        if (Column == 0 && !FLoading)
            paintChecked(Item);
    });
    // Selected rows colour their name differently, so rows entering and rows leaving the selection
    // both need repainting. The test for column 0 paints each row once and not once per cell.
    connect(VST->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection &Selected, const QItemSelection &Deselected) {
                if (FLoading)
                    return;
                for (const QItemSelection &s : {Selected, Deselected})
                    for (const QModelIndex &i : s.indexes())
                        if (i.column() == 0)
                            if (QTreeWidgetItem *item = VST->topLevelItem(i.row()))
                                paintChecked(item);
            });
    connect(VST, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        // A right click outside the selection selects the row under the mouse alone, so the menu
        // acts on what was clicked. A click inside it keeps all selected rows.
        if (QTreeWidgetItem *item = VST->itemAt(P); item && !item->isSelected()) {
            VST->clearSelection();
            item->setSelected(true);
        }
        Popup->popup(VST->viewport()->mapToGlobal(P));
    });
    resize(820, 520);
}

TfmPublishProject::~TfmPublishProject() = default;

void TfmPublishProject::filterChanged()
{
    if (!FLoading)
        LoadFileList();
}

// Builds a row that is not yet in the tree. Texts are for the user, and the exact values go into
// the data roles, from which Rows() reads them; a field added to one of the two needs adding to
// the other.
QTreeWidgetItem *TfmPublishProject::addItem(const TMyFileRec &Rec, bool WithIcon)
{
    auto *item = new TRowItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setText(0, Rec.FileName);
    item->setText(1, Rec.Folder);
    item->setText(2, dosText(Rec.DateModified));
    item->setData(2, kSortRole, Rec.DateModified);
    // Zero stands for no recorded upload. It is kept as the sort value too, and so comes back from
    // Rows() unchanged.
    item->setText(3, Rec.DateUploaded ? dosText(Rec.DateUploaded) : QStringLiteral("n/a"));
    item->setData(3, kSortRole, Rec.DateUploaded);
    item->setData(0, kRecRole, QVariant::fromValue(Rec.FullName));
    item->setCheckState(0, Rec.Checked ? Qt::Checked : Qt::Unchecked);
    if (WithIcon) {
        // One icon provider serves all rows and windows and is created at the first use.
        static QFileIconProvider icons;
        item->setIcon(0, icons.icon(QFileInfo(Rec.FullName)));
    }
    return item;
}

// Scans the files anew and rebuilds all rows, so check marks set by hand are replaced by the rules
// below. The callers must have filled the project fields first; with neither a project folder nor
// given items it does nothing.
void TfmPublishProject::LoadFileList()
{
    if (ProjectFolder.isEmpty() && PublishProjectFoldersAndFiles.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Stays set until the rows are in place and sorted; without it each check mark and selection
    // change would run a handler on a half-built list.
    FLoading = true;
    TPublishScan scan;
    scan.ProjectName = ProjectName;
    scan.ProjectFolder = ProjectFolder;
    scan.DroppedItems = PublishProjectFoldersAndFiles;
    scan.ProjectFilter = ProjectFilter;
    scan.ProjectExcludeFilters = ProjectExcludeFilters;
    scan.PublishSubfolder = PublishSubfolder;
    scan.DateFilter = cbxFilter->currentIndex();
    bool cancel = false;
    QList<TMyFileRec> rows = ListPublishFiles(scan, cancel);
    const QStringList remembered = ReadRememberedSelection(ProjectName);
    // The box shows whether the project has a remembered selection. Without a project name it is
    // left as it is.
    if (!ProjectName.isEmpty())
        cbRemember->setChecked(!remembered.isEmpty());
    QSet<QString> keys;
    // Both sides are put in lower case, so a file whose name changed only in case is still
    // recognised.
    for (const QString &r : remembered)
        keys.insert(r.toLower());
    // 999 files get icons, 1000 do not.
    const bool icons = rows.size() < kIconLimit;
    // Sorting is off while rows are added and sorts once when it is switched on again; otherwise
    // the tree would keep re-sorting as it grows.
    VST->setSortingEnabled(false);
    VST->setUpdatesEnabled(false);
    VST->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(rows.size());
    for (TMyFileRec &r : rows) {
        // Two rules can check a row, and either is enough. With both boxes on, a remembered file
        // that is already uploaded and an unpublished one that was not remembered both end up
        // checked.
        r.Checked = cbRemember->isChecked() && keys.contains(r.Key(PublishSubfolder).toLower());
        if (cbAutoSelect->isChecked() && r.Unpublished())
            r.Checked = true;
        QTreeWidgetItem *item = addItem(r, icons);
        // addItem leaves the base folder out, and CollectChecked needs it for each file.
        item->setData(1, kRecRole, QVariant::fromValue(r.BaseDir));
        items << item;
    }
    VST->addTopLevelItems(items);
    // Done by hand because the handler that colours checked rows was silent, and after the
    // insertion because paintChecked asks whether the row is selected.
    for (QTreeWidgetItem *item : std::as_const(items))
        paintChecked(item);
    VST->setSortingEnabled(true);
    VST->setUpdatesEnabled(true);
    FLoading = false;
    QApplication::restoreOverrideCursor();
}

// Reads the records back from the tree in the order shown, with the check marks as they are now.
// Fields that addItem and LoadFileList do not store keep their defaults.
QList<TMyFileRec> TfmPublishProject::Rows() const
{
    QList<TMyFileRec> rows;
    for (int i = 0; i < VST->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = VST->topLevelItem(i);
        TMyFileRec r;
        r.FullName = item->data(0, kRecRole).toString();
        r.FileName = item->text(0);
        r.Folder = item->text(1);
        r.BaseDir = item->data(1, kRecRole).toString();
        r.DateModified = item->data(2, kSortRole).toLongLong();
        r.DateUploaded = item->data(3, kSortRole).toLongLong();
        r.Checked = item->checkState(0) == Qt::Checked;
        rows << r;
    }
    return rows;
}

void TfmPublishProject::paintChecked(QTreeWidgetItem *Item)
{
    // The background decides the shade of blue: plain blue is hard to read on a dark one.
    // Lightness runs from 0 to 255, so 128 is the middle.
    const bool dark = palette().color(QPalette::Base).lightness() < 128;
    const QColor blue = dark ? QColor(0x66, 0xAC, 0xE9) : QColor(Qt::blue);
    // An empty brush removes an earlier colour and returns the row to the palette's own.
    const QBrush brush = Item->checkState(0) == Qt::Checked ? QBrush(blue) : QBrush();
    // The name of a selected row keeps the selection's own text colour.
    for (int c = 0; c < VST->columnCount(); ++c)
        Item->setForeground(c, c == 0 && Item->isSelected() ? QBrush() : brush);
}

void TfmPublishProject::MarkAll()
{
    for (int i = 0; i < VST->topLevelItemCount(); ++i)
        VST->topLevelItem(i)->setCheckState(0, Qt::Checked);
    // The function for given items calls this before the window is shown, when moving the focus
    // would be too early.
    if (isVisible())
        btnPublish->setFocus();
}

void TfmPublishProject::UnmarkAll()
{
    for (int i = 0; i < VST->topLevelItemCount(); ++i)
        VST->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    btnPublish->setFocus();
}

// Adds to the marks already set; rows outside the selection keep theirs.
void TfmPublishProject::MarkSelected()
{
    for (QTreeWidgetItem *item : VST->selectedItems())
        item->setCheckState(0, Qt::Checked);
    btnPublish->setFocus();
}

// Records the selected files as uploaded now, without sending anything. Uploads are kept by
// project, so it does nothing without a project name.
void TfmPublishProject::MarkSelectedAsPublished()
{
    if (ProjectName.isEmpty())
        return;
    const qint64 now = DateTimeToDos(QDateTime::currentDateTime());
    QStringList lines;
    // Taken before the loop: when the list is sorted by upload time, changing the time can move
    // rows, and the copy is unaffected.
    const QList<QTreeWidgetItem *> selected = VST->selectedItems();
    for (QTreeWidgetItem *item : selected) {
        lines << item->text(0) + u'=' + QString::number(now);
        item->setData(3, kSortRole, now);
        item->setText(3, dosText(now));
    }
    // The lines hold the name as shown, and the subfolder goes along separately as a prefix: for a
    // subfolder "img" it is "img/".
    RecordProjectUploads(ProjectName, lines,
                         PublishSubfolder.isEmpty() ? QString() : PublishSubfolder + u'/');
    // Under this filter the rows no longer belong in the list, and deleting the items removes
    // them. With other filters they stay and show the new time.
    if (cbxFilter->currentIndex() == pdfUnpublished)
        qDeleteAll(selected);
}

void TfmPublishProject::CompareSelectedWithRemote()
{
    const QList<QTreeWidgetItem *> selected = VST->selectedItems();
    if (selected.isEmpty())
        return;
    // The first selected file is the one compared, however many are selected.
    const QString file = selected.first()->data(0, kRecRole).toString();
    if (foundation::Options.Tools.DiffPath.isEmpty()) {
        foundation::ShowMessage(foundation::strCompareNoTool, foundation::MessageKind::Information);
        return;
    }
    // The file may have gone since the list was made, and a handler may not be installed; in both
    // cases nothing happens.
    if (QFileInfo(file).isFile() && CompareWithRemoteHandler())
        CompareWithRemoteHandler()(file);
}

// Fills two lists in step, so that the base folder at one index belongs to the file at the same
// index. Both are appended to, not cleared, and the files come as shown in the list, not with
// their full paths.
void TfmPublishProject::CollectChecked(QStringList &Files, QStringList &BaseDirs) const
{
    for (const TMyFileRec &r : Rows())
        if (r.Checked) {
            Files << r.FileName;
            BaseDirs << r.BaseDir;
        }
}

// Both the marks and the options are saved under this call, and without a project name neither is.
void TfmPublishProject::SaveChecked()
{
    if (ProjectName.isEmpty())
        return;
    TPublishOptions o;
    o.DateFilter = cbxFilter->currentIndex();
    o.AutoSelectUnpublished = cbAutoSelect->isChecked();
    // All rows are passed on, the unchecked ones too.
    SaveRememberedSelection(ProjectName, PublishSubfolder, Rows(), cbRemember->isChecked(), o);
}

// The list's own Space would turn only the row the user is on.
bool TfmPublishProject::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched != VST || Event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(Watched, Event);
    const auto *key = static_cast<QKeyEvent *>(Event);
    // Space with a modifier, and the other keys, go on to the list as usual.
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier)
        return false;
    const QList<QTreeWidgetItem *> selected = VST->selectedItems();
    if (selected.isEmpty())
        return false;
    // The row the user is on sets the direction if it is selected, otherwise the first selected
    // row does. All selected rows then get the opposite of its state: a checked lead among
    // unchecked rows clears them all.
    QTreeWidgetItem *lead = VST->currentItem() && VST->currentItem()->isSelected()
                                ? VST->currentItem()
                                : selected.first();
    const Qt::CheckState state = lead->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (QTreeWidgetItem *item : selected)
        item->setCheckState(0, state);
    // Stops the key here; if the list saw it as well, it would turn the current row back.
    return true;
}

// Gives the name column the width the others leave. A viewport 800 wide with columns of 200, 120
// and 120 leaves 335 after the margin of 25. With 80 or less left, the column keeps its width. A
// hidden upload column counts as 0.
void TfmPublishProject::resizeEvent(QResizeEvent *Event)
{
    QDialog::resizeEvent(Event);
    const int rest = VST->viewport()->width() - VST->columnWidth(1) - VST->columnWidth(2) -
                     VST->columnWidth(3) - 25;
    if (rest > 80)
        VST->setColumnWidth(0, rest);
}

bool SelectProjectFilesToPublish(QWidget *Owner, QStringList &Files, QStringList &BaseDirs,
                                 const QString &ProjectName, const TProjectFolder &Project)
{
    if (TfmPublishProject::Instance())
        return false;
    // Read after exec(): the dialog goes at the end of this call, not when
    // it closes.
    QPointer<TfmPublishProject> w = new TfmPublishProject(Owner);
    // Deletes the window on each way out. If its owner was destroyed during exec() and took it
    // along, the pointer is null and the delete does nothing; the test of w after exec() covers
    // the same case.
    const auto drop = qScopeGuard([&w] { delete w.data(); });
    w->ProjectName = ProjectName;
    w->ProjectFolder = Project.RootFolder;
    // A project without file types lists all its files.
    w->ProjectFilter = Project.FileTypes.isEmpty() ? QStringLiteral("*.*") : Project.FileTypes;
    w->ProjectExcludeFilters = Project.ExcludeFilters;
    w->LoadFileList();
    if (w->exec() != QDialog::Accepted || !w)
        return false;
    w->SaveChecked();
    w->CollectChecked(Files, BaseDirs);
    return true;
}

bool SelectDroppedFilesToPublish(QWidget *Owner, QStringList &Files, QStringList &BaseDirs,
                                 const QStringList &Items, const QString &Subfolder,
                                 const QString &ProjectName, bool SelectAll)
{
    if (TfmPublishProject::Instance())
        return false;
    // Read after exec(): the dialog goes at the end of this call, not when
    // it closes.
    QPointer<TfmPublishProject> w = new TfmPublishProject(Owner);
    const auto drop = qScopeGuard([&w] { delete w.data(); });
    w->setWindowTitle(QStringLiteral("Publish files to FTP"));
    w->lbInstruction->setText(QStringLiteral("The directory contains following files.<BR>Please "
                                             "<B>mark the files</B> you wish to <B>upload to "
                                             "FTP</B> server."));
    // Signals are held back so that choosing the filter does not start a load of its own; the one
    // load comes below, when all fields are set.
    w->cbxFilter->blockSignals(true);
    w->cbxFilter->setCurrentIndex(pdfShowAll);
    w->cbxFilter->blockSignals(false);
    w->VST->setColumnHidden(3, true);
    w->ProjectName = ProjectName;
    w->PublishSubfolder = Subfolder;
    w->PublishProjectFoldersAndFiles = Items;
    w->ProjectFilter = QStringLiteral("*");
    // Upload records and remembered marks are kept by project name, so without one the controls
    // that depend on them are hidden or disabled.
    if (ProjectName.isEmpty()) {
        w->cbAutoSelect->hide();
        w->cbRemember->hide();
        // Hiding alone is not enough: LoadFileList reads the box even when it cannot be seen, and
        // would mark the files that count as unpublished.
        w->cbAutoSelect->setChecked(false);
        w->actMarkPublished->setEnabled(false);
        w->actCompare->setEnabled(false);
    }
    w->LoadFileList();
    // Comes after the load, which sets the marks by its own rules and would undo it.
    if (SelectAll)
        w->MarkAll();
    if (w->exec() != QDialog::Accepted || !w)
        return false;
    w->SaveChecked();
    w->CollectChecked(Files, BaseDirs);
    return true;
}

// The list serves as both input and output: it brings the candidates and returns the marked ones
// in the same order.
void SelectLinkedFilesToUpload(QWidget *Owner, QStringList &Files)
{
    QDialog dlg(Owner);
    dlg.setWindowTitle(QStringLiteral("Upload Linked Files"));
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("The document links to these local files. Mark "
                                                "the files to upload with it:")));
    auto *list = new QListWidget;
    for (const QString &f : std::as_const(Files)) {
        auto *item = new QListWidgetItem(f, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Connected after the rows are made, so the handler runs for later changes only.
    QObject::connect(list, &QListWidget::itemChanged, list, [](QListWidgetItem *Item) {
        Item->setForeground(Item->checkState() == Qt::Checked ? QBrush(Qt::blue) : QBrush());
    });
    layout->addWidget(list);
    // Emptied once the rows hold the names, so that Skip or closing the window leaves no files to
    // upload.
    Files.clear();
    auto *buttons = new QDialogButtonBox;
    auto *markAll = buttons->addButton(QStringLiteral("&Mark All"), QDialogButtonBox::ActionRole);
    auto *ok = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QStringLiteral("Skip"), QDialogButtonBox::RejectRole);
    buttons->addButton(QDialogButtonBox::Help);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::helpRequested, &dlg,
                     [] { foundation::OpenHelpTopic(QStringLiteral("files/dlgpublish.htm")); });
    QObject::connect(markAll, &QPushButton::clicked, &dlg, [list, ok] {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setCheckState(Qt::Checked);
        // With the focus on OK, Enter confirms straight after marking all.
        ok->setFocus();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (dlg.exec() != QDialog::Accepted)
        return;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            Files << list->item(i)->text();
}

} // namespace publishing
