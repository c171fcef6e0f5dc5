/*
 * Builds the character dialog and keeps its grid and its tree in step over one item list.
 * LoadCategory gives both views the items in the same order, so the grid cell at row * columns +
 * column and the tree row of that index show the same item. InsertSelected reads the tree's
 * current row; choosing a grid cell moves that row through SelectCell, and clicking a tree row
 * moves the grid cell. The first show loads the items, and Instance keeps one window for later
 * calls.
 */
#include "webtools/charmap/frmChar.h"

#include "documents/editing/mz_editor.h"
#include "documents/open/mz_documents.h"
#include "foundation/proclib.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/pernolyu.h"

#include <QCheckBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

namespace webtools {

namespace {

// 120 DPI gives 1.25; below 96 DPI the result stays 1, so cells never shrink.
double screenScale(const QWidget *W)
{
    return std::max(1.0, W->logicalDpiX() / 96.0);
}

} // namespace

TfmChar::TfmChar(QWidget *Parent) : QDialog(Parent, Qt::Tool | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("fmChar"));
    setWindowTitle(tr("Special Characters"));
    setMinimumSize(609, 300);
    setModal(false);
    auto *top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    tsGrid = new QWidget(PageControl);
    auto *gl = new QVBoxLayout(tsGrid);
    gl->setContentsMargins(0, 0, 0, 0);
    CharMap = new QTableWidget(tsGrid);
    CharMap->setObjectName(QStringLiteral("CharMap"));
    const double scale = screenScale(this);
    // Fewer but wider columns keep the grid about 500 pixels wide: scale 1 gives 25 columns of 20,
    // and scale 1.25 gives 20 columns of 25. Other methods must ask columnCount() and not assume
    // 25.
    const int columns = int(std::lround(25 / scale));
    CharMap->setColumnCount(columns);
    CharMap->setRowCount(1);
    CharMap->horizontalHeader()->hide();
    CharMap->verticalHeader()->hide();
    // The style's own minimum could be wider than the cells wanted here, so it is lowered before
    // the size is set.
    CharMap->horizontalHeader()->setMinimumSectionSize(1);
    CharMap->horizontalHeader()->setDefaultSectionSize(int(std::lround(20 * scale)));
    CharMap->verticalHeader()->setMinimumSectionSize(1);
    CharMap->verticalHeader()->setDefaultSectionSize(int(std::lround(22 * scale)));
    CharMap->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    CharMap->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    CharMap->setEditTriggers(QAbstractItemView::NoEditTriggers);
    CharMap->setSelectionMode(QAbstractItemView::SingleSelection);
    QFont big = CharMap->font();
    big.setPixelSize(16);
    CharMap->setFont(big);
    gl->addWidget(CharMap, 1);
    lbDescription = new QLabel(tsGrid);
    lbDescription->setAutoFillBackground(true);
    QPalette tip = lbDescription->palette();
    // The label paints with the window roles, so the tooltip colours are copied into them; the
    // background shows only because autofill is on.
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, tip.color(QPalette::ToolTipText));
    lbDescription->setPalette(tip);
    lbDescription->setMargin(4);
    gl->addWidget(lbDescription);
    PageControl->addTab(tsGrid, tr("Grid View"));

    tsTable = new QWidget(PageControl);
    auto *tl = new QVBoxLayout(tsTable);
    tl->setContentsMargins(0, 0, 0, 0);
    lvCharMap = new QTreeWidget(tsTable);
    lvCharMap->setObjectName(QStringLiteral("lvCharMap"));
    lvCharMap->setHeaderLabels({tr("Character"), tr("Entity"), tr("Preview")});
    lvCharMap->setRootIsDecorated(false);
    lvCharMap->setSelectionBehavior(QAbstractItemView::SelectRows);
    tl->addWidget(lvCharMap);
    PageControl->addTab(tsTable, tr("Table View"));
    top->addWidget(PageControl, 1);

    auto *buttons = new QHBoxLayout;
    cbCloseOnInsert = new QCheckBox(tr("Close on Insert"), this);
    cbCloseOnInsert->setChecked(true);
    InsertButt = new QPushButton(tr("Insert"), this);
    InsertButt->setDefault(true);
    CloseButt = new QPushButton(tr("Close"), this);
    // An auto-default button takes over Enter while it has the focus; with this off, Enter keeps
    // going to Insert.
    CloseButt->setAutoDefault(false);
    buttons->addWidget(cbCloseOnInsert);
    buttons->addStretch();
    buttons->addWidget(InsertButt);
    buttons->addWidget(CloseButt);
    top->addLayout(buttons);

    // The signal gives the row first, while SelectCell takes the column first.
    connect(CharMap, &QTableWidget::currentCellChanged, this,
            [this](int Row, int Col) { SelectCell(Col, Row); });
    connect(CharMap, &QTableWidget::cellDoubleClicked, this, [this] { InsertSelected(); });
    // With 20 columns, tree row 45 leads to cell (2, 5). Setting that cell calls SelectCell, which
    // sets the tree row again; this ends there, because itemClicked comes from the mouse only.
    connect(lvCharMap, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *Item) {
        const int i = lvCharMap->indexOfTopLevelItem(Item);
        const int cols = CharMap->columnCount();
        if (i >= 0 && i / cols < CharMap->rowCount())
            CharMap->setCurrentCell(i / cols, i % cols);
    });
    connect(lvCharMap, &QTreeWidget::itemDoubleClicked, this, [this] { InsertSelected(); });
    connect(InsertButt, &QPushButton::clicked, this, &TfmChar::InsertSelected);
    connect(CloseButt, &QPushButton::clicked, this, &QDialog::hide);
}

int TfmChar::ItemCount() const
{
    return int(FItems.size());
}

void TfmChar::LoadCategory(const QString &Name, const QString &FileName)
{
    // Clearing and refilling would otherwise call SelectCell while the tree and FItems are out of
    // step. The block lasts to the end of the method, which is why SelectCell is called directly
    // below.
    const QSignalBlocker quiet(CharMap);
    CharMap->clearContents();
    CharMap->setRowCount(1);
    lvCharMap->clear();
    FItems = LoadCharMapSection(FileName.isEmpty()
                                    ? foundation::GetExeDir() + QStringLiteral("data/entities.ini")
                                    : FileName,
                                Name);
    const int cols = CharMap->columnCount();
    // Rounds up to whole rows: 45 items in 20 columns give 64 / 20 = 3. An empty list still keeps
    // one row.
    CharMap->setRowCount(std::max(1, int((FItems.size() + cols - 1) / cols)));
    for (int i = 0; i < FItems.size(); ++i) {
        const TCharMapItem &item = FItems.at(i);
        // The constructor appends the row to the tree, which owns it, so tree row i is item i.
        // InsertSelected depends on the entity being in column 1.
        new QTreeWidgetItem(lvCharMap, {item.Description, item.Entity, item.Char});
        auto *cell = new QTableWidgetItem(item.Char);
        cell->setTextAlignment(Qt::AlignCenter);
        cell->setToolTip(item.Description);
        CharMap->setItem(i / cols, i % cols, cell);
    }
    // The empty cells after the last item cannot be chosen.
    for (int i = int(FItems.size()); i < CharMap->rowCount() * cols; ++i) {
        auto *cell = new QTableWidgetItem;
        cell->setFlags(Qt::NoItemFlags);
        CharMap->setItem(i / cols, i % cols, cell);
    }
    CharMap->setCurrentCell(0, 0);
    SelectCell(0, 0);
}

// Moves the tree row and the description to the item of a cell. The range test must come first:
// the table reports -1 when it has no current cell, and cells after the last item have no tree
// row.
bool TfmChar::SelectCell(int Col, int Row)
{
    const int index = Row * CharMap->columnCount() + Col;
    if (Col < 0 || Row < 0 || index >= FItems.size())
        return false;
    QTreeWidgetItem *item = lvCharMap->topLevelItem(index);
    lvCharMap->setCurrentItem(item);
    item->setSelected(true);
    lbDescription->setText(FItems.at(index).Description);
    return true;
}

void TfmChar::InsertSelected()
{
    QTreeWidgetItem *item = lvCharMap->currentItem();
    if (!item || !documents::GetActiveEditor())
        return;
    // Column 1 is the entity, so that is what goes into the document, not the character.
    documents::InsertTextIndented(item->text(1));
    shell::SetEditorFocus();
    if (cbCloseOnInsert->isChecked())
        hide();
}

void TfmChar::showEvent(QShowEvent *Event)
{
    // Loading waits for the first show, and the flag keeps later shows from resetting the
    // selection.
    if (!Loaded) {
        LoadCategory(QStringLiteral("General"));
        Loaded = true;
    }
    QDialog::showEvent(Event);
}

TfmChar *TfmChar::Instance()
{
    // The parent window owns the dialog and may delete it; the guarded pointer then turns null,
    // and the next call makes a new one.
    static QPointer<TfmChar> window;
    if (!window)
        window = new TfmChar(shell::Mirovel());
    return window;
}

void TfmChar::ShowCharMap()
{
    TfmChar *w = Instance();
    w->show();
    // show() does nothing for a window that is already visible, so it is also brought to the front
    // and given the focus.
    w->raise();
    w->activateWindow();
}

} // namespace webtools
