/*
 * Runs a panel with two views: a flat list of messages, and a tree that the find results and the
 * to-do items take turns in. Initialize or Initialize2 comes first, as it shows the right view and
 * resets the state that menus, copying and double-clicks branch on. Results are then added while
 * the search counts grow in SearchStatus. A double-click turns a row back into a place in an
 * editor. For hits of a replacing search it goes on from hit to hit, asking each time, with the
 * texts and options held by LastFileSearch.
 */
#include "search/output/pnOutput.h"

#include "search/find/findengine.h"
#include "search/find/searchtexts.h"
#include "search/output/findresults.h"
#include "search/output/todoresults.h"

#include "documents/editing/editprocs.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasySettings.h"
#include "foundation/prompts.h"
#include "foundation/stringprocs.h"
#include "foundation/stringsu.h"
#include "shell/mainwindow/mz_themes.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace search {

using documents::TChildForm;
using editor::TCustomEasyEdit;

namespace {

// A QPointer, so pnOutput() answers null once the panel is gone, also when its parent widget
// deletes it.
QPointer<TpnOutput> theOutputPanel;

// Linux paths use "/", so the path classes take it besides the letters,
// digits, dots, underscores, backslashes and dashes the Windows form knows.
const char kLocationPattern[] =
    R"re(\bLine\:? ([0-9]+)(?:\:([0-9]+))?\b|(?:"((?:[a-z]\:\\)?[a-z0-9\._\\/ -]+)"|((?:[a-z]\:\\)?[a-z0-9\._\\/-]+))\:([0-9]+)\:([0-9]+)\b)re";

void setStatus(const QString &Text, bool Highlight)
{
    // The hook may be unset; the text is then dropped.
    if (documents::ShellHooks().SetStatusMessage)
        documents::ShellHooks().SetStatusMessage(Text, Highlight);
}

void beep()
{
    QApplication::beep();
}

QString tabsAsBlanks(QString S)
{
    // Done to each piece before it is measured and drawn, so the width added up in paint is that
    // of the characters on screen.
    return S.replace(u'\t', QStringLiteral("  "));
}

// Hit rows draw the matched text in bold between its fragments.
class THitDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *Option, const QModelIndex &Index) const override
    {
        // The base paint calls this as well, so the colour reaches plain rows and the hit rows
        // painted below alike.
        QStyledItemDelegate::initStyleOption(Option, Index);
        const QColor color = FindResultTextColor(Index, Option->palette, shell::DarkInterface);
        if (color.isValid())
            Option->palette.setColor(QPalette::Text, color);
    }

public:
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override
    {
        // File rows and the to-do list draw as plain rows.
        if (Index.column() != 1 || Index.data(TFindResultsModel::IsFileRole).toBool() ||
            !Index.data(TFindResultsModel::HitRole).isValid()) {
            QStyledItemDelegate::paint(Painter, Option, Index);
            return;
        }
        // A copy with its text emptied lets the style draw background, selection and icon, while
        // the three pieces of text are drawn by hand on top.
        QStyleOptionViewItem opt = Option;
        initStyleOption(&opt, Index);
        opt.text.clear();
        QStyle *style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, Painter, opt.widget);
        // The highlighted text colour is used only with the focus; a selected row in an unfocused
        // view keeps the normal text colour.
        const bool selected = (opt.state & QStyle::State_Selected) &&
                              (opt.state & QStyle::State_HasFocus || opt.widget->hasFocus());
        // The painter is shared with the other rows, so pen and font have to be put back at the
        // end.
        Painter->save();
        Painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, opt.widget);
        r.adjust(2, 0, 0, 0);
        const QString parts[3] = {
            tabsAsBlanks(Index.data(TFindResultsModel::FragmentStartRole).toString()),
            tabsAsBlanks(Index.data(TFindResultsModel::HitRole).toString()),
            tabsAsBlanks(Index.data(TFindResultsModel::FragmentEndRole).toString())};
        int x = r.left();
        // Each piece starts where the one before ended, measured in its own font because bold text
        // is wider. With a left edge of 100 and a first piece 60 pixels wide, the match starts at
        // 160. Drawing stops once the right edge is reached, which spares long lines the rest.
        for (int i = 0; i < 3 && x < r.right(); ++i) {
            QFont font = opt.font;
            font.setBold(i == 1);
            Painter->setFont(font);
            const QFontMetrics fm(font);
            Painter->drawText(QRect(x, r.top(), r.right() - x, r.height()),
                              Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, parts[i]);
            x += fm.horizontalAdvance(parts[i]);
        }
        Painter->restore();
    }
};

} // namespace

QColor FindResultTextColor(const QModelIndex &Index, const QPalette &Palette, bool Dark)
{
    // Only the find results answer whether a row is a file; the to-do list
    // keeps the view's colours.
    const QVariant file = Index.data(TFindResultsModel::IsFileRole);
    // An invalid colour tells the delegate to leave the palette alone. This also covers the second
    // column, where the matched line stands.
    if (!file.isValid() || Index.column() != 0)
        return {};
    if (file.toBool())
        return Dark ? QColor(0xBA, 0xBA, 0xBA) : QColor(0x53, 0x53, 0x53);
    // The "[row:col]" of a hit is drawn in the disabled colour, so it recedes behind the text
    // beside it.
    return Palette.color(QPalette::Disabled, QPalette::WindowText);
}

TLastFileSearch &LastFileSearch()
{
    // One record for the whole program. It is read long after a search has ended, when a file row
    // is searched again or a hit is replaced, so it has to keep matching the results on show.
    static TLastFileSearch last;
    return last;
}

QList<TOutputLocation> ParseOutputLocations(const QString &Caption)
{
    QList<TOutputLocation> result;
    // A regex error is not passed on; the caller gets the places gathered up to then, possibly
    // none.
    try {
        foundation::TPcreRegex::Options opts;
        opts.IgnoreCase = true;
        const foundation::TPcreRegex re(QString::fromLatin1(kLocationPattern), opts);
        re.ForEachMatch(QStringView(Caption), 0, [&](const foundation::TPcreRegex::Match &m) {
            const auto group = [&](int N) { return m.captured(QStringView(Caption), N); };
            TOutputLocation loc;
            if (!group(1).isEmpty()) {
                loc.InActiveDocument = true;
                loc.Line = group(1).toInt();
                loc.Column = group(2).toInt();
            } else {
                // A quoted path may hold blanks and lands in group 3; a bare one lands in group 4.
                loc.File = !group(3).isEmpty() ? group(3) : group(4);
                loc.Line = group(5).toInt();
                loc.Column = group(6).toInt();
            }
            if (m.length() > 0)
                result.append(loc);
            return true;
        });
    } catch (const foundation::ERegexError &) {
    }
    return result;
}

bool ParseTidyLocation(const QString &Caption, int &Line, int &Column)
{
    QString s = Caption.mid(5);
    qsizetype blank = s.indexOf(u' ');
    bool ok1 = false, ok2 = false;
    Line = s.left(blank).toInt(&ok1);
    // With no blank the rest becomes empty, the column does not convert, and the result is false.
    // Line and Column are written even then, so a caller must test the result first.
    s = s.mid(blank < 0 ? s.size() : blank + 8);
    blank = s.indexOf(u' ');
    Column = s.left(blank).toInt(&ok2);
    return ok1 && ok2;
}

// ---------------------------------------------------------------------------

TfmReplace::TfmReplace(QWidget *Owner) : QDialog(Owner), FAnswer(QDialogButtonBox::Cancel)
{
    // FAnswer already holds Cancel, so a window closed without using a button or key counts as
    // Cancel.
    setWindowTitle(strReplaceInFilesCaption());
    auto *icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    auto *text = new QLabel(strReplaceOccurrence());
    auto *buttons = new QDialogButtonBox;
    QPushButton *yes = buttons->addButton(QStringLiteral("&Yes"), QDialogButtonBox::YesRole);
    QPushButton *no = buttons->addButton(QStringLiteral("&No"), QDialogButtonBox::NoRole);
    QPushButton *cancel =
        buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    // Enter thus answers Yes.
    yes->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this] { answer(QDialogButtonBox::Yes); });
    connect(no, &QPushButton::clicked, this, [this] { answer(QDialogButtonBox::No); });
    connect(cancel, &QPushButton::clicked, this, [this] { answer(QDialogButtonBox::Cancel); });
    auto *row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

void TfmReplace::answer(int Button)
{
    // The dialog result has only accepted and rejected, which cannot tell Yes from No. The caller
    // therefore reads Answer(), and the value is stored before the dialog closes.
    FAnswer = Button;
    if (Button == QDialogButtonBox::Cancel)
        reject();
    else
        accept();
}

void TfmReplace::keyPressEvent(QKeyEvent *Event)
{
    // The bare letters work without Alt. Other keys go to QDialog, which handles Enter for the
    // default button.
    switch (Event->key()) {
    case Qt::Key_Y:
        answer(QDialogButtonBox::Yes);
        return;
    case Qt::Key_N:
        answer(QDialogButtonBox::No);
        return;
    case Qt::Key_C:
    case Qt::Key_Escape:
        answer(QDialogButtonBox::Cancel);
        return;
    default:
        QDialog::keyPressEvent(Event);
    }
}

// ---------------------------------------------------------------------------

TpnOutput::TpnOutput(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnOutput"));
    lvOutput = new QTreeWidget(this);
    lvOutput->setObjectName(QStringLiteral("lvOutput"));
    lvOutput->setHeaderHidden(true);
    lvOutput->setRootIsDecorated(false);
    lvOutput->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvOutput->setContextMenuPolicy(Qt::CustomContextMenu);

    // Both models live as long as the panel; Initialize2 only changes which of them the tree
    // shows.
    FModel = new TFindResultsModel(this);
    FTodo = new TTodoModel(this);
    vstOutput = new QTreeView(this);
    vstOutput->setObjectName(QStringLiteral("vstOutput"));
    vstOutput->setModel(FModel);
    vstOutput->setHeaderHidden(true);
    // Lets the view measure one row instead of all of them, which matters with very many hits. It
    // requires every row to have the same height, so hit text is drawn on a single line.
    vstOutput->setUniformRowHeights(true);
    vstOutput->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstOutput->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstOutput->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The double-click handler below folds rows itself; with the view doing it too, a row would be
    // toggled twice.
    vstOutput->setExpandsOnDoubleClick(false);
    // A path cut at its end hides the file name, the part a reader scans for.
    vstOutput->setTextElideMode(Qt::ElideMiddle);
    // One delegate serves both models and sorts out by role which rows it paints itself.
    vstOutput->setItemDelegate(new THitDelegate(vstOutput));
    vstOutput->setContextMenuPolicy(Qt::CustomContextMenu);
    vstOutput->header()->setStretchLastSection(true);
    // The room for the first column depends on the viewport's width, so eventFilter has to see its
    // size changes.
    vstOutput->viewport()->installEventFilter(this);
    vstOutput->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(lvOutput);
    layout->addWidget(vstOutput);

    connect(lvOutput, &QTreeWidget::itemDoubleClicked, this, [this] { lvOutputDblClick(); });
    connect(vstOutput, &QTreeView::doubleClicked, this, [this](const QModelIndex &Index) {
        // A double-click on a group folds or unfolds it; one on an item opens its file.
        if (gItemTypeLoaded == TOutputPaneItems::opiTodo) {
            int group = 0, item = 0;
            if (FTodo->Locate(Index, group, item) && item < 0)
                vstOutput->setExpanded(Index, !vstOutput->isExpanded(Index));
            else
                DblClickTodo();
            return;
        }
        int file = 0, hit = 0;
        // A file row with its hits below folds and unfolds.
        if (FModel->Locate(Index, file, hit) && hit < 0 && gResultTypeLoaded == 1) {
            vstOutput->setExpanded(Index, !vstOutput->isExpanded(Index));
            return;
        }
        // Reached for a hit, and for a file row of a files-only list, which has nothing to unfold.
        DblClickFindResults();
    });
    buildMenus();
    connect(lvOutput, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        // Enabled states are worked out only here, just before the menu opens, so nothing has to
        // keep them current in between.
        UpdateMenus();
        PopupMenu->popup(lvOutput->viewport()->mapToGlobal(P));
    });
    connect(vstOutput, &QWidget::customContextMenuRequested, this, [this](const QPoint &P) {
        UpdateMenus();
        PopupMenu2->popup(vstOutput->viewport()->mapToGlobal(P));
    });

    // Held as a replaceable function that returns a QDialogButtonBox value; replaceAtHit takes an
    // unset one as Cancel.
    AskReplace = [](QWidget *Owner, QPoint At) {
        TfmReplace dlg(Owner);
        // The size must be settled before the placing below, which reckons with the dialog's width
        // and height.
        dlg.adjustSize();
        // Kept on the owner's monitor: moved up when it would pass the
        // bottom, aligned to the right edge when it would pass it.
        QScreen *screen = QApplication::screenAt(At);
        // screenAt gives null for a point outside every screen; the owner's screen is used then.
        if (!screen && Owner)
            screen = Owner->screen();
        if (screen) {
            const QRect area = screen->availableGeometry();
            QPoint p = At;
            // With a bottom at 1039, a height of 120 and a point at 1000, the dialog moves up to
            // 880.
            if (p.y() + dlg.height() > area.bottom())
                p.ry() -= dlg.height();
            if (p.x() + dlg.width() > area.right())
                p.setX(area.right() - dlg.width());
            // The left and top edges are applied last and so win: a dialog larger than the screen
            // keeps its upper left corner in view.
            p.setX(std::max(p.x(), area.left()));
            p.setY(std::max(p.y(), area.top()));
            dlg.move(p);
        }
        dlg.exec();
        return dlg.Answer();
    };
}

TpnOutput::~TpnOutput()
{
    // Another instance may be the registered one, and that entry must stay.
    if (theOutputPanel == this)
        theOutputPanel = nullptr;
}

void TpnOutput::buildMenus()
{
    // The object names set here are the keys by which UpdateMenus finds the actions. A name
    // changed in one place only would make that lookup yield null, and the result is used
    // unchecked.
    PopupMenu = new QMenu(this);
    // Deleting a QTreeWidgetItem also takes it out of its tree, and deleting null does nothing
    // when there is no current item.
    PopupMenu
        ->addAction(QStringLiteral("&Remove Selected"), this,
                    [this] { delete lvOutput->currentItem(); })
        ->setObjectName(QStringLiteral("pmiRemove"));
    PopupMenu
        ->addAction(QStringLiteral("Copy &Line"), this,
                    [this] {
                        if (QTreeWidgetItem *item = lvOutput->currentItem())
                            QApplication::clipboard()->setText(CopyMessageLine(item));
                    })
        ->setObjectName(QStringLiteral("pmiCopyLine"));
    PopupMenu
        ->addAction(QStringLiteral("&Copy All as Text"), this,
                    [this] { QApplication::clipboard()->setText(CopyAllMessages()); })
        ->setObjectName(QStringLiteral("pmiCopy"));
    PopupMenu->addAction(QStringLiteral("&Clear All Messages"), this, [this] { lvOutput->clear(); })
        ->setObjectName(QStringLiteral("pmiClear"));

    PopupMenu2 = new QMenu(this);
    PopupMenu2->addAction(QStringLiteral("O&pen All"), this, [this] { OpenAll(); })
        ->setObjectName(QStringLiteral("pmiOpenAll"));
    PopupMenu2->addSeparator();
    PopupMenu2->addAction(QStringLiteral("Co&llapse All"), vstOutput, &QTreeView::collapseAll)
        ->setObjectName(QStringLiteral("pmiCollapse"));
    PopupMenu2->addAction(QStringLiteral("&Expand All"), this, [this] { ExpandAll(); })
        ->setObjectName(QStringLiteral("pmiExpand"));
    PopupMenu2->addSeparator();
    PopupMenu2
        ->addAction(QStringLiteral("&Remove Selected"), this, [this] { RemoveSelectedRows(); })
        ->setObjectName(QStringLiteral("pmiRemove2"));
    PopupMenu2
        ->addAction(QStringLiteral("Copy &Line"), this,
                    [this] { QApplication::clipboard()->setText(CopyTreeRows(false)); })
        ->setObjectName(QStringLiteral("pmiCopyLine2"));
    PopupMenu2
        ->addAction(QStringLiteral("C&opy All as Text"), this,
                    [this] { QApplication::clipboard()->setText(CopyTreeRows(true)); })
        ->setObjectName(QStringLiteral("pmiCopy2"));
    PopupMenu2->addAction(QStringLiteral("&Clear All Messages"), this, [this] { ClearAll(); })
        ->setObjectName(QStringLiteral("pmiClear2"));
}

void TpnOutput::UpdateMenus()
{
    // Works because addAction makes the menu the action's parent.
    const auto item = [](QMenu *Menu, const char *Name) {
        return Menu->findChild<QAction *>(QLatin1String(Name));
    };
    const bool hasLines = lvOutput->topLevelItemCount() > 0;
    // The current item can be unselected, so both conditions are needed.
    const bool lineSelected = lvOutput->currentItem() && lvOutput->currentItem()->isSelected();
    item(PopupMenu, "pmiClear")->setEnabled(hasLines);
    item(PopupMenu, "pmiRemove")->setEnabled(lineSelected);
    item(PopupMenu, "pmiCopyLine")->setEnabled(lineSelected);
    item(PopupMenu, "pmiCopy")->setEnabled(hasLines);

    const bool todo = gItemTypeLoaded == TOutputPaneItems::opiTodo;
    const bool hasRows = todo ? FTodo->GroupCount() > 0 : FModel->FileCount() > 0;
    // Asked of the view each time, because setModel in Initialize2 gives the view a new selection
    // model.
    const bool rowSelected = vstOutput->selectionModel()->hasSelection();
    item(PopupMenu2, "pmiRemove2")->setEnabled(rowSelected);
    item(PopupMenu2, "pmiCopyLine2")->setEnabled(rowSelected);
    for (const char *name : {"pmiCopy2", "pmiClear2", "pmiExpand", "pmiCollapse"})
        item(PopupMenu2, name)->setEnabled(hasRows);
    // Open All reads the find results only, so it stays off for the to-do list, and also when
    // Initialize2 was called with a CallType of 1.
    item(PopupMenu2, "pmiOpenAll")->setEnabled(gAllowOpenAll && hasRows && !todo);
}

void TpnOutput::showList(bool List)
{
    // The two views share one place; exactly one of them is meant to show.
    lvOutput->setVisible(List);
    vstOutput->setVisible(!List);
}

void TpnOutput::Initialize()
{
    showList(true);
    lvOutput->clear();
    // AddMessage widens the list as needed but does not narrow it, so the count starts over here.
    lvOutput->setColumnCount(1);
    lvOutput->header()->setStretchLastSection(true);
    // The source and the message editor are both reset, so a caller has to set them after this
    // call. With -1 a double-click falls through to parsing the caption.
    ValidationSource = -1;
    SetMessageEditor(nullptr);
    if (documents::ShellHooks().SetEditorFocus)
        documents::ShellHooks().SetEditorFocus();
}

void TpnOutput::SetMessageEditor(TCustomEasyEdit *Editor)
{
    FMessageEditor = Editor;
    // The flag remembers that an editor was named even after the pointer has become null.
    // MessageEditor can then tell "none was named", which means the active editor, from "the named
    // one is gone", which means no editor at all, so a message does not jump in an unrelated
    // document.
    FHasMessageEditor = Editor != nullptr;
}

TCustomEasyEdit *TpnOutput::MessageEditor() const
{
    if (!FHasMessageEditor)
        return documents::GetActiveEditor();
    TCustomEasyEdit *edit = FMessageEditor.data();
    if (!edit)
        return nullptr;
    // Bring its document forward: the user may have switched tabs since.
    documents::TChildFormList &m = documents::FormManager();
    for (int i = 0; i < m.GetFormCount(); ++i)
        if (TChildForm *f = m.GetChild(i);
            f && f->Editor == edit && f != documents::GetActiveChild())
            f->Show();
    return edit;
}

QTreeWidgetItem *TpnOutput::AddMessage(const QString &Caption, int ImageIndex,
                                       const QStringList &SubItems, const QString &Data)
{
    // Giving the list as parent appends the item and hands over its ownership.
    auto *item = new QTreeWidgetItem(lvOutput, QStringList{Caption} + SubItems);
    // Column 0 carries the image number and, one role further, the extra data; lvOutputDblClick
    // reads both to choose how to find the place.
    item->setData(0, Qt::UserRole, ImageIndex);
    item->setData(0, Qt::UserRole + 1, Data);
    static const QStyle::StandardPixmap icons[] = {QStyle::SP_MessageBoxInformation,
                                                   QStyle::SP_MessageBoxWarning,
                                                   QStyle::SP_MessageBoxCritical};
    // A number outside 0 to 2 gets no icon, and a double-click then looks for a place in the
    // caption itself.
    if (ImageIndex >= 0 && ImageIndex < 3)
        item->setIcon(0, style()->standardIcon(icons[ImageIndex]));
    if (lvOutput->columnCount() < 1 + SubItems.size())
        lvOutput->setColumnCount(int(1 + SubItems.size()));
    return item;
}

void TpnOutput::Initialize2(TOutputPaneItems ItemType, int CallType)
{
    // Both are emptied, so the model that leaves the view does not keep the results of an earlier
    // run.
    FModel->Clear();
    FTodo->Clear();
    QAbstractItemModel *model = ItemType == TOutputPaneItems::opiTodo
                                    ? static_cast<QAbstractItemModel *>(FTodo)
                                    : static_cast<QAbstractItemModel *>(FModel);
    if (vstOutput->model() != model)
        vstOutput->setModel(model);
    gItemTypeLoaded = ItemType;
    gLoadExpandedTree = 0;
    SearchStatus = {};
    // No result type until the first file arrives, which sets 1 for files with hits and 2 for
    // files only.
    gResultTypeLoaded = -1;
    gAllowOpenAll = CallType != 1;
    vstOutput->setToolTip(QString());
    showList(false);
    vstOutput->setColumnWidth(0, ItemType == TOutputPaneItems::opiFindResults ? 100 : 170);
    // Forgets the widest name of the last run; otherwise the first new row would stretch the
    // column for a path that is no longer listed.
    FLocationWanted = 0;
    if (documents::ShellHooks().SetEditorFocus)
        documents::ShellHooks().SetEditorFocus();
}

void TpnOutput::vstAddLoadTree_FindResults(const QString &FileName, const QString &Text, int ImgId,
                                           const foundation::TIntegerArray &Positions,
                                           bool IsItemToBeReplaced, bool AdvResults)
{
    gResultTypeLoaded = AdvResults ? 1 : 2;
    // Counts the files that brought at least one hit, a hit being four numbers. The closing status
    // update unfolds the tree when the count is exactly 1.
    if (AdvResults && Positions.size() >= 4)
        ++gLoadExpandedTree;
    FModel->AddFile(FileName, Text, ImgId, Positions, IsItemToBeReplaced, AdvResults);
    // The width follows the name as displayed, which may be relative to the base folder and so
    // shorter than FileName.
    WidenLocationColumn(FModel->DisplayName(FModel->File(FModel->FileCount() - 1)));
    emit resultsChanged();
}

void TpnOutput::WidenLocationColumn(const QString &FileName)
{
    // The first column starts narrow for the "[row:col]" of the hits; file rows
    // share it, so it grows to show their paths, up to under half the width so
    // the matched text stays readable.
    const int icon = std::max(vstOutput->iconSize().width(), 16);
    // Keeps the largest need seen so far. A name 200 pixels wide with an indentation of 20 and an
    // icon of 16 asks for 200 + 20 + 16 + 16 = 252.
    FLocationWanted =
        std::max(FLocationWanted, vstOutput->fontMetrics().horizontalAdvance(FileName) +
                                      vstOutput->indentation() + icon + 16);
    fitLocationColumn();
}

void TpnOutput::fitLocationColumn()
{
    // In a viewport 800 pixels wide the limit is 360: a need of 252 is met in full, one of 500
    // gets 360. The column is only ever widened here, and one already at or past the limit is left
    // alone.
    const int limit = vstOutput->viewport()->width() * 45 / 100;
    const int now = vstOutput->columnWidth(0);
    if (FLocationWanted > now && now < limit)
        vstOutput->setColumnWidth(0, std::min(FLocationWanted, limit));
}

bool TpnOutput::eventFilter(QObject *Watched, QEvent *Event)
{
    // Rows may arrive while the view is hidden or narrow, so the stored need is tried again when
    // it is shown or resized. The event is passed on, not swallowed.
    if (Watched == vstOutput->viewport() &&
        (Event->type() == QEvent::Resize || Event->type() == QEvent::Show))
        fitLocationColumn();
    return QWidget::eventFilter(Watched, Event);
}

QString TpnOutput::StatusText() const
{
    using namespace foundation;
    // The pieces are joined by single blanks, so the comma is attached to its word beforehand.
    QString text = QStringList{QString::number(SearchStatus.TotalFiles), strFilesSearched + u',',
                               QString::number(SearchStatus.MatchCount), strMatchesFoundIn,
                               QString::number(SearchStatus.MatchFiles), strFiles}
                       .join(u' ');
    if (SearchStatus.Ommited > 0)
        text += QStringLiteral(" (%1 %2)")
                    .arg(QString::number(SearchStatus.Ommited), strFilesExcludedByFilters);
    return text;
}

void TpnOutput::vstAddLoadTree_UpdateStatus(int, int Ommited, int UpdateType, int MatchesFound)
{
    // Type 1 counts one searched file, type 3 only brings a new number of excluded files, and type
    // 0 closes the run. Other values just show the status again. Ommited is a running total and
    // replaces the old value, while MatchesFound belongs to one file and is added.
    if (UpdateType == 1 || UpdateType == 3)
        SearchStatus.Ommited = Ommited;
    if (UpdateType == 1) {
        ++SearchStatus.TotalFiles;
        SearchStatus.MatchCount += MatchesFound;
        if (MatchesFound > 0)
            ++SearchStatus.MatchFiles;
    }
    const QString text = StatusText();
    setStatus(text, false);
    vstOutput->setToolTip(text);
    // A single file with hits is unfolded at the end; with more, the rows stay folded so the files
    // can be surveyed.
    if (UpdateType == 0 && gLoadExpandedTree == 1)
        ExpandAll();
}

void TpnOutput::CountSearchedFiles(int Files, int Matches, int MatchFiles, int Ommited)
{
    // The form for many files at once: the first three numbers are added to the totals, but
    // Ommited is a total already and replaces the old one.
    SearchStatus.TotalFiles += Files;
    SearchStatus.MatchCount += Matches;
    SearchStatus.MatchFiles += MatchFiles;
    SearchStatus.Ommited = Ommited;
    const QString text = StatusText();
    setStatus(text, false);
    vstOutput->setToolTip(text);
}

void TpnOutput::vstLoadTodo_AddResults(const QString &FileName, const QString &Text,
                                       const foundation::TIntegerArray &Positions)
{
    AddTodoItems(TodoItemsOf(FileName, Text, Positions));
}

bool TpnOutput::AddTodoItems(std::vector<TTodoItem> &&Items)
{
    const bool ok = FTodo->AddItems(std::move(Items));
    // Groups that the new items have just created start folded, so the tree is expanded after each
    // addition.
    ExpandAll();
    return ok;
}

void TpnOutput::vstLoadTodo_UpdateStatus(int FileCount, int Ommited, int UpdateType,
                                         int MatchesFound)
{
    // Empty groups go only at the end of the run, when no more items are to come. Type 0 is passed
    // on as -1, which shows the status without the unfolding meant for find results.
    if (UpdateType == 0)
        FTodo->RemoveEmptyGroups();
    vstAddLoadTree_UpdateStatus(FileCount, Ommited, UpdateType == 0 ? -1 : UpdateType,
                                MatchesFound);
}

void TpnOutput::DblClickTodo()
{
    int group = 0, item = 0;
    // A group row has no place to open.
    if (!FTodo->Locate(vstOutput->currentIndex(), group, item) || item < 0)
        return;
    // A copy, so the name and row hold whatever opening the file does to the list.
    const TTodoItem t = FTodo->Item(group, item);
    documents::OpenFileAtLine(t.FileName, t.Row, 0);
}

void TpnOutput::ExpandAll()
{
    // Only the top rows are expanded, as the rows below them have no children.
    if (gItemTypeLoaded == TOutputPaneItems::opiTodo) {
        for (int g = 0; g < FTodo->GroupCount(); ++g)
            vstOutput->expand(FTodo->GroupIndex(g));
        return;
    }
    for (int f = 0; f < FModel->FileCount(); ++f)
        vstOutput->expand(FModel->FileIndex(f));
}

// ---------------------------------------------------------------------------

void TpnOutput::jumpTo(TCustomEasyEdit *Edit, int Line, int Column)
{
    if (!Edit)
        return;
    const int line = std::clamp(Line - 1, 0, std::max(0, Edit->LineCount() - 1));
    documents::JumpToNamedPoint(*Edit, QPoint(std::max(0, Column - 1), line), false);
    Edit->setFocus(Qt::OtherFocusReason);
}

bool TpnOutput::openLocation(const TOutputLocation &Location)
{
    if (Location.InActiveDocument) {
        jumpTo(MessageEditor(), Location.Line, Location.Column);
        return true;
    }
    QList<TChildForm *> forms;
    TChildForm *active = documents::GetActiveChild();
    // Compared by its end, because a message may hold only the last part of a path. The active
    // document is tried first, so it wins over others with the same ending.
    if (active && active->FName.endsWith(Location.File)) {
        forms.append(active);
    } else {
        documents::TChildFormList &m = documents::FormManager();
        for (int i = 0; i < m.GetFormCount(); ++i)
            if (TChildForm *f = m.GetChild(i); f && f->FName.endsWith(Location.File)) {
                // Each matching document is brought up, and the last one found gets the caret. A
                // file that is not open is not opened here; the answer is then false.
                f->Show();
                forms.append(f);
            }
    }
    if (forms.isEmpty())
        return false;
    jumpTo(forms.last()->Editor, Location.Line, Location.Column);
    return true;
}

void TpnOutput::lvOutputDblClick()
{
    QTreeWidgetItem *item = lvOutput->currentItem();
    if (!item)
        return;
    const int image = item->data(0, Qt::UserRole).toInt();
    const QString caption = item->text(0);
    // MessageEditor may switch documents, so it is called only for messages whose place lies in
    // the validated text. The branches below repeat these conditions and have to stay in step with
    // them.
    const bool sourced =
        (image >= 0 && image <= 2 && ValidationSource == 2) ||
        ((image == 1 || image == 2) && (ValidationSource == 0 || ValidationSource == 1));
    TCustomEasyEdit *edit = sourced ? MessageEditor() : nullptr;
    const auto jumpToPoint = [&](int Line, int Column) {
        if (!edit)
            return;
        // Read before the caret moves, since the back mark needs the place it came from.
        const QPoint old = edit->CurrentPosition();
        edit->SetCurrentPosition(QPoint(std::max(0, Column - 1), std::max(0, Line - 1)));
        const QPoint now = edit->CurrentPosition();
        edit->EditSource()->PlaceNavigateBackMark(now.y(), now.x(), old, false);
        edit->EnsureCaretVisible();
        edit->setFocus(Qt::OtherFocusReason);
    };
    // With source 0 the place stands in the caption's own words. A caption that does not parse
    // leaves the caret alone and goes no further.
    if ((image == 1 || image == 2) && ValidationSource == 0) {
        int line = 0, column = 0;
        if (ParseTidyLocation(caption, line, column))
            jumpToPoint(line, column);
        return;
    }
    if ((image == 1 || image == 2) && ValidationSource == 1) {
        const QStringList parts = item->data(0, Qt::UserRole + 1).toString().split(u';');
        if (parts.size() >= 2)
            jumpToPoint(parts[0].trimmed().toInt(), parts[1].trimmed().toInt());
        return;
    }
    if (image >= 0 && image <= 2 && ValidationSource == 2) {
        // With source 2 the second column holds "line:column" and the third the message. Without a
        // place, that message is shown instead.
        const QString place = item->text(1);
        if (place.trimmed().isEmpty()) {
            foundation::ShowMessage(item->text(2));
            return;
        }
        const int colon = int(place.indexOf(u':'));
        const int line = place.left(colon).trimmed().toInt();
        const int column = colon >= 0 ? place.mid(colon + 1).trimmed().toInt() : 0;
        // The product is zero as soon as either number is missing or unreadable, and then there is
        // no jump.
        if (line * column > 0)
            jumpToPoint(line, column);
        return;
    }
    const QList<TOutputLocation> places = ParseOutputLocations(caption);
    // A caption that names no place is shown in a message of its own.
    if (places.isEmpty()) {
        foundation::ShowMessage(caption);
        return;
    }
    for (const TOutputLocation &place : places)
        openLocation(place);
}

void TpnOutput::DblClickFindResults()
{
    const QModelIndexList rows = vstOutput->selectionModel()->selectedRows();
    // With several rows selected the first one counts; without a selection the current row does.
    QModelIndex index = rows.isEmpty() ? vstOutput->currentIndex() : rows.first();
    int file = 0, hit = 0;
    if (!FModel->Locate(index, file, hit))
        return;
    // Such a row only folds, which the double-click handler has already done.
    if (hit < 0 && gResultTypeLoaded == 1)
        return;
    const QString name = FModel->File(file).Name;
    TChildForm *form = nullptr;
    // A never-saved document has no path to open, so it is looked up among the open ones by its
    // caption with the "*" in front.
    if (name.startsWith(u'*')) {
        documents::TChildFormList &m = documents::FormManager();
        for (int i = 0; i < m.GetFormCount(); ++i)
            if (TChildForm *f = m.GetChild(i); f && u'*' + f->FCaption == name) {
                f->Show();
                form = f;
            }
    }
    // Opening a file makes it the active document, which is how its form is found.
    if (!form && documents::OpenFileAtLine(name, 0, 0))
        form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    TCustomEasyEdit *edit = form->Editor;

    if (hit < 0) {
        // Files only: the search runs again in the file.
        const QPoint old = edit->CurrentPosition();
        // The search runs from the caret, so it is put at the start to find the file's first
        // match. The old place was read beforehand for the back mark.
        edit->SetSelStart(0);
        TFindOptions options;
        const TLastFileSearch &last = LastFileSearch();
        options.FindText = last.FindText;
        options.MatchCase = last.CaseSensitive;
        options.WholeWord = last.WholeWords;
        options.PresCase = last.PreserveCase;
        options.RegExpr = last.Regex;
        options.EntireScope = false;
        // Shows the engine a list of just this one document, so the search cannot move on to
        // another. It lives on the stack and must outlast the engine that refers to it.
        struct TOneDocument : TSearchDocuments {
            TChildForm *F;
            int Count() const override { return 1; }
            int ActiveIndex() const override { return 0; }
            TCustomEasyEdit *Editor(int) const override { return F->Editor; }
            QString ResultName(int) const override { return F->FName; }
            void Activate(int) override {}
        } one;
        one.F = form;
        TFindEngine engine(one, options);
        int count = 0;
        engine.DoSearchReplaceText(false, false, false, count);
        // The mark is set only if the search moved the caret; otherwise there is nowhere to go
        // back from.
        if (edit->CurrentPosition() != old)
            edit->EditSource()->PlaceNavigateBackMark(old.y(), old.x(), old, false);
        return;
    }
    replaceAtHit(file, hit);
}

void TpnOutput::replaceAtHit(int File, int Hit)
{
    while (File < FModel->FileCount()) {
        TFindFile &f = FModel->File(File);
        // Ends the run when a file has no hit at this number, which includes a file without any.
        if (Hit >= int(f.Hits.size()))
            return;
        const TFindHit h = f.Hits[size_t(Hit)];
        // The loop works on the active document, so the file of the hit must have been brought
        // forward before each round.
        TChildForm *form = documents::GetActiveChild();
        if (!form || !form->Editor)
            return;
        TCustomEasyEdit *edit = form->Editor;
        editor::TCustomEasyEditSource *src = edit->EditSource();
        const editor::TEasySourceOptions keep = src->Options();
        // Puts the options back at the end of each round and on every return. It has to be done
        // per round, because the next hit may lie in another document with options of its own.
        struct Restore {
            editor::TCustomEasyEditSource *S;
            editor::TEasySourceOptions O;
            ~Restore() { S->SetOptions(O); }
        } restore{src, keep};
        src->SetOptions(keep | editor::srLeaveTrailSpaces);

        const QPoint old = edit->CurrentPosition();
        src->PlaceNavigateBackMark(old.y(), old.x(), old, false);
        // Position counts from 1 and the selection from 0, so a hit at 101 starts at offset 100.
        SelectRange(*edit, h.Position - 1, h.Length);
        edit->setFocus(Qt::OtherFocusReason);
        const QString selected = edit->GetSelText();
        // The selection must still read as the search found it, apart from case. If not, the text
        // has changed since, the positions of the later hits cannot be relied on either, and the
        // run stops with a notice.
        if (QStringView(selected).compare(h.Name(), Qt::CaseInsensitive) != 0) {
            beep();
            setStatus(strFileChangedResults(), true);
            return;
        }
        // After a search without replacing, selecting the hit is all there is to do.
        if (!f.IsItemToBeReplaced)
            return;

        edit->EnsureCaretVisible();
        const QPoint end = edit->CurrentPosition();
        // One line below the end of the match, so the question does not cover the text it asks
        // about.
        const QPoint pixel = edit->TextToPixelPoint(QPoint(end.x(), end.y() + 1));
        const int answer = AskReplace
                               ? AskReplace(form->window(), edit->viewport()->mapToGlobal(pixel))
                               : int(QDialogButtonBox::Cancel);
        if (answer == QDialogButtonBox::Cancel)
            return;
        if (answer == QDialogButtonBox::Yes) {
            const TLastFileSearch &last = LastFileSearch();
            // Case is fitted first, and the result then serves as the replacement for the
            // expression, which runs on the selected text alone.
            QString result = last.ReplaceText;
            if (last.PreserveCase)
                result = foundation::MatchReplacementCase(selected, result);
            if (last.Regex) {
                int count = 0;
                result = foundation::RegexReplaceCounted(
                    foundation::TSearchErrorReport::ShowMessage, selected, last.FindText,
                    !last.CaseSensitive, result, count);
            }
            edit->SetSelText(result);
            // The later hits of this file move by the change in length. Replacing "colour" by
            // "color" gives -1, so a hit at 250 is looked for at 249. With an expression each
            // match can differ in length, so the actual texts are measured.
            const int delta = last.Regex ? int(result.size() - selected.size())
                                         : int(last.ReplaceText.size() - last.FindText.size());
            for (size_t i = size_t(Hit) + 1; i < f.Hits.size(); ++i)
                f.Hits[i].Position += delta;
            // The next hit slides into this number, so Hit stays as it is; after a No the hit
            // remains listed and has to be stepped over.
            FModel->RemoveHit(File, Hit);
        } else {
            ++Hit;
        }
        // After the file's last hit the next file opens with its first one.
        if (Hit >= int(FModel->File(File).Hits.size())) {
            ++File;
            Hit = 0;
            if (File >= FModel->FileCount())
                return;
            const QModelIndex next = FModel->FileIndex(File);
            vstOutput->expand(next);
            // The row is made current before the file opens, so the tree shows where the run has
            // got to even if opening fails and ends it.
            vstOutput->setCurrentIndex(FModel->HitIndex(File, 0));
            const QString name = FModel->File(File).Name;
            if (!documents::OpenFileAtLine(name, 0, 0))
                return;
        }
        vstOutput->setCurrentIndex(FModel->HitIndex(File, Hit));
    }
}

// ---------------------------------------------------------------------------

QString TpnOutput::CopyMessageLine(QTreeWidgetItem *Item) const
{
    QString line = Item->text(0);
    // Columns are parted by tabs, and an item with fewer texts than the list has columns yields
    // empty ones, which keeps the columns aligned when pasted.
    for (int c = 1; c < lvOutput->columnCount(); ++c)
        line += u'\t' + Item->text(c);
    return line + QStringLiteral("\r\n");
}

QString TpnOutput::CopyAllMessages() const
{
    QString text;
    for (int i = 0; i < lvOutput->topLevelItemCount(); ++i)
        text += CopyMessageLine(lvOutput->topLevelItem(i));
    return text;
}

QString TpnOutput::CopyTreeRows(bool All) const
{
    QString text;
    if (gItemTypeLoaded == TOutputPaneItems::opiTodo) {
        const auto addGroup = [&](int Group) {
            // CopyText starts each row with CR LF, so rows can simply be appended; the final
            // trimming takes off the first line break.
            text += FTodo->CopyText(Group, -1);
            for (int i = 0; i < FTodo->ItemCount(Group); ++i)
                text += FTodo->CopyText(Group, i);
        };
        int group = 0, item = 0;
        if (All)
            for (int g = 0; g < FTodo->GroupCount(); ++g)
                addGroup(g);
        else if (!FTodo->Locate(vstOutput->currentIndex(), group, item))
            return {};
        else if (item < 0)
            addGroup(group);
        else
            text = FTodo->CopyText(group, item);
        return text.trimmed();
    }
    const auto addFile = [&](int File) {
        text += FModel->CopyText(File, -1);
        for (int h = 0; h < int(FModel->File(File).Hits.size()); ++h)
            text += FModel->CopyText(File, h);
    };
    if (All) {
        for (int f = 0; f < FModel->FileCount(); ++f)
            addFile(f);
    } else {
        int file = 0, hit = 0;
        // Without All the current row counts, not the whole selection. A file row brings its hits
        // along, a hit stands alone.
        if (!FModel->Locate(vstOutput->currentIndex(), file, hit))
            return {};
        if (hit < 0)
            addFile(file);
        else
            text = FModel->CopyText(file, hit);
    }
    return text.trimmed();
}

void TpnOutput::RemoveSelectedRows()
{
    const bool todo = gItemTypeLoaded == TOutputPaneItems::opiTodo;
    // Rows are noted as numbers before anything is removed, because removals would make the
    // indexes out of date. A hit of -1 stands for the file or group itself.
    QList<QPair<int, int>> rows;
    for (const QModelIndex &index : vstOutput->selectionModel()->selectedRows()) {
        int file = 0, hit = 0;
        if (todo ? FTodo->Locate(index, file, hit) : FModel->Locate(index, file, hit))
            rows.append({file, hit});
    }
    // From the last row up, so the rows still to go keep their numbers.
    std::sort(rows.begin(), rows.end(), [](const auto &A, const auto &B) {
        // Selected rows (0,-1), (0,1) and (0,2) go in the order 2, 1, -1: the hits first, then
        // their file, so each number still fits when its turn comes.
        return A.first != B.first ? A.first > B.first : A.second > B.second;
    });
    for (const auto &[file, hit] : rows)
        if (todo)
            hit < 0 ? FTodo->RemoveGroup(file) : FTodo->RemoveItem(file, hit);
        else if (hit < 0)
            FModel->RemoveFile(file);
        else
            FModel->RemoveHit(file, hit);
}

void TpnOutput::ClearAll()
{
    // Only the rows go; the counts and the result type stay until the next Initialize2.
    FModel->Clear();
    FTodo->Clear();
}

void TpnOutput::OpenAll()
{
    const int files = FModel->FileCount();
    // Up to five files open without a question; from six on anything but Yes stops here.
    if (files > 5 &&
        foundation::AskQuestion(strOpenManyDocuments().arg(files), foundation::PromptButtons::YesNo,
                                foundation::MessageKind::Question, foundation::PromptAnswer::No,
                                strFindInFilesCaption()) != foundation::PromptAnswer::Yes)
        return;
    // The names are gathered first, so the loop that opens files does not depend on the model
    // staying unchanged meanwhile.
    QStringList names;
    for (int f = 0; f < files; ++f)
        names.append(FModel->File(f).Name);
    for (const QString &name : names)
        documents::OpenFileAtLine(name, 0, 0);
}

TpnOutput *pnOutput()
{
    // Null before CreateOutputPanel has run and after the panel is destroyed, so callers have to
    // check.
    return theOutputPanel;
}

TpnOutput *CreateOutputPanel(QWidget *Parent)
{
    // A second call returns the existing panel and ignores its Parent.
    if (!theOutputPanel)
        theOutputPanel = new TpnOutput(Parent);
    return theOutputPanel;
}

} // namespace search
