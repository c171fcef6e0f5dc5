/*
 * Shows the inspector's rows as a two-column tree, edits their values in place and draws the
 * browser support strip. The grid handles keys, focus and menus, while the delegate makes the
 * editors and paints the cells; both take what they know of a row from the roles of its item. New
 * values do not go into the model: they are passed to the panel's PostValue, which may rebuild the
 * rows. For that reason work that outlives a call holds persistent indexes and guarded pointers,
 * and dialogs are started from the event loop after the editor's own signal has returned.
 */
#include "webtools/inspector/inspectorgrid.h"

#include "documents/hooks/dochooks.h"
#include "webtools/inspector/pnInspector.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStandardItem>
#include <QStandardItemModel>

namespace webtools {

namespace {

QStandardItem *rowOf(const QModelIndex &Index)
{
    return TpnInspector::RowItem(Index);
}

// Tells property and attribute rows from the category headings.
bool isEditorRow(const QModelIndex &Index)
{
    const QStandardItem *row = rowOf(Index);
    return row && row->data(RoleKind).toInt() == int(TRowKind::Editor);
}

TRowEditor editorOf(const QModelIndex &Index)
{
    const QStandardItem *row = rowOf(Index);
    return row ? TRowEditor(row->data(RoleEditor).toInt()) : TRowEditor::Text;
}

// The "..." of a row whose value a dialog can pick.
QIcon colourIcon()
{
    // Four colours in a square: no desktop theme names a colour value.
    QPixmap pixmap(16, 16);
    // A new pixmap has undefined content, so it is cleared before painting.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.fillRect(2, 2, 6, 6, QColor(0xE5, 0x39, 0x35));
    p.fillRect(8, 2, 6, 6, QColor(0x43, 0xA0, 0x47));
    p.fillRect(2, 8, 6, 6, QColor(0x1E, 0x88, 0xE5));
    p.fillRect(8, 8, 6, 6, QColor(0xFD, 0xD8, 0x35));
    p.setPen(QColor(0x60, 0x60, 0x60));
    p.drawRect(1, 1, 13, 13);
    return QIcon(pixmap);
}

QIcon ellipsisIcon(const QPalette &Palette)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Palette.color(QPalette::Text));
    for (int i = 0; i < 3; ++i)
        p.drawEllipse(QPointF(3.5 + 4.5 * i, 11.5), 1.3, 1.3);
    return QIcon(pixmap);
}

QColor dimmed(const QPalette &Palette)
{
    return Palette.color(QPalette::Disabled, QPalette::Text);
}

// The compatibility icons: supported, partly supported, not supported.
} // namespace

// Index 3 is painted here, once, on first use, when the application that pixmaps need exists. The
// others come from the icon theme, with a standard icon of the style as fallback; an index outside
// the table, such as the -1 of a row without an icon, gives a null icon.
QIcon InspectorRowIcon(int IconIndex)
{
    if (IconIndex == 3) {
        static const QIcon colour = colourIcon();
        return colour;
    }
    static const struct {
        int Index;
        const char *Theme;
        QStyle::StandardPixmap Fallback;
    } icons[] = {
        {0, "view-list-text", QStyle::SP_FileDialogListView},
        {1, "checkbox", QStyle::SP_DialogApplyButton},
        {2, "system-run", QStyle::SP_MediaPlay},
        {4, "emblem-symbolic-link", QStyle::SP_DirLinkIcon},
        {5, "image-x-generic", QStyle::SP_FileIcon},
        {7, "preferences-desktop-font", QStyle::SP_FileDialogDetailedView},
    };
    for (const auto &i : icons)
        if (i.Index == IconIndex)
            return QIcon::fromTheme(QLatin1String(i.Theme),
                                    QApplication::style()->standardIcon(i.Fallback));
    return {};
}

namespace {

// Draws a cross on red for "0", a bar on amber for "@" and a tick on green for other values. The
// painter is saved and restored because the caller goes on to draw text with it.
void drawCompatIcon(QPainter &P, const QRect &R, const QString &Value)
{
    P.save();
    P.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(R).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = Value == u"0"   ? QColor(0xD0, 0x3B, 0x2E)
                  : Value == u"@" ? QColor(0xE0, 0xA0, 0x20)
                                  : QColor(0x3C, 0xA0, 0x4A);
    P.setPen(fill.darker(130));
    P.setBrush(fill);
    P.drawEllipse(r);
    P.setPen(QPen(Qt::white, 1.4));
    if (Value == u"0") {
        P.drawLine(r.center() + QPointF(-2, -2), r.center() + QPointF(2, 2));
        P.drawLine(r.center() + QPointF(-2, 2), r.center() + QPointF(2, -2));
    } else if (Value == u"@") {
        P.drawLine(r.center() + QPointF(-2.5, 0), r.center() + QPointF(2.5, 0));
    } else {
        QPainterPath tick;
        tick.moveTo(r.center() + QPointF(-2.5, 0));
        tick.lineTo(r.center() + QPointF(-0.5, 2));
        tick.lineTo(r.center() + QPointF(2.5, -2));
        // Without this the path would be filled with the disc's brush as well as stroked.
        P.setBrush(Qt::NoBrush);
        P.drawPath(tick);
    }
    P.restore();
}

} // namespace

// ---------------------------------------------------------------------------
// TInspectorGrid

TInspectorGrid::TInspectorGrid(TpnInspector &Panel) : QTreeView(&Panel), FPanel(Panel)
{
    // The view does not take ownership of a delegate; the grid as its parent does.
    setItemDelegate(new TInspectorDelegate(Panel, this));
    setHeaderHidden(true);
    // Lets the tree measure one row for the whole list, which relies on the delegate's sizeHint
    // giving one height to rows of the same font.
    setUniformRowHeights(true);
    setIndentation(12);
    setAnimated(false);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    header()->setStretchLastSection(true);
    header()->setSectionResizeMode(QHeaderView::Interactive);
}

// Makes column 0 of the row current, whatever column was passed. This leads to currentChanged, so
// with the keyboard in the grid the row's editor opens too.
void TInspectorGrid::SetCurrentRow(const QModelIndex &Index)
{
    if (!Index.isValid())
        return;
    const QModelIndex first = Index.sibling(Index.row(), 0);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    scrollTo(first);
}

// FEditor alone is not enough: a closed editor is deleted later and the pointer may still be set,
// so the view's state is asked as well.
QWidget *TInspectorGrid::OpenEditor() const
{
    return state() == QAbstractItemView::EditingState ? FEditor.data() : nullptr;
}

// Writes the text through the delegate's setModelData and then closes, without moving on to
// another row.
void TInspectorGrid::CommitEditor()
{
    if (QWidget *editor = OpenEditor()) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Closes without writing the typed text. The editor whose setModelData is running is left alone,
// so a rebuild caused by its own write does not close it in the middle of the commit.
void TInspectorGrid::CloseEditor()
{
    if (QWidget *editor = OpenEditor(); editor && editor != FCommitting)
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

// For deferred calls: it acts only if the given editor is still the open one, so a late call
// cannot close the editor of another row, and null does nothing.
void TInspectorGrid::CloseEditor(QWidget *Editor)
{
    if (Editor && OpenEditor() == Editor)
        closeEditor(Editor, QAbstractItemDelegate::NoHint);
}

void TInspectorGrid::ApplyInterfaceColors()
{
    // The interface style (and the dark skin) set the application's palette:
    // the grid takes its window and text colours from there.
    QPalette p = QApplication::palette(this);
    setPalette(p);
    viewport()->update();
}

void TInspectorGrid::currentChanged(const QModelIndex &Current, const QModelIndex &Previous)
{
    QTreeView::currentChanged(Current, Previous);
    // The focused row shows its editor, but only while the grid has the
    // keyboard: following the caret must not take it from the document.
    if (!Current.isValid() || !hasFocus() || !isEditorRow(Current))
        return;
    // The current cell may be the caption, but the value in column 1 is what gets edited.
    const QModelIndex value = Current.sibling(Current.row(), 1);
    if (value.flags() & Qt::ItemIsEditable)
        edit(value);
}

// The special keys are taken before the base class, which would otherwise treat them as its own
// navigation or as a start of editing.
void TInspectorGrid::keyPressEvent(QKeyEvent *Event)
{
    const QModelIndex current = currentIndex();
    // Escape gives the keyboard back to the document, but only when no editor is open; otherwise
    // it belongs to the editor.
    if (Event->key() == Qt::Key_Escape && state() != QAbstractItemView::EditingState) {
        if (const auto &focus = documents::ShellHooks().SetEditorFocus)
            focus();
        Event->accept();
        return;
    }
    if ((Event->key() == Qt::Key_Space || Event->key() == Qt::Key_Select) && current.isValid() &&
        editorOf(current) == TRowEditor::Boolean) {
        const QStandardItem *row = rowOf(current);
        // Toggles the attribute: an undeclared "disabled" posts its own name as the value, a
        // declared one posts an empty string, which removes it.
        FPanel.PostValue(current.sibling(current.row(), 1),
                         row->data(RoleDeclared).toBool() ? QString() : row->text());
        Event->accept();
        return;
    }
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && current.isValid() &&
        isEditorRow(current)) {
        // Enter opens the value's editor even when the caption is the current cell. A row that
        // cannot be edited falls through to the base class.
        const QModelIndex value = current.sibling(current.row(), 1);
        if (value.flags() & Qt::ItemIsEditable) {
            edit(value);
            Event->accept();
            return;
        }
    }
    QTreeView::keyPressEvent(Event);
}

// Called by the delegate for each attempt to create an editor, with null when a row has none, so
// that FEditor does not keep pointing at the previous one.
void TInspectorGrid::EditorCreated(QWidget *Editor)
{
    FEditor = Editor;
    if (!Editor)
        return;
    Editor->installEventFilter(this);
    // The text field of an editable list is a widget of its own, so it is watched too; otherwise
    // keys delivered to it would be missed.
    if (auto *combo = qobject_cast<QComboBox *>(Editor); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
}

// Lets leaveEditor see the keys of the open editor and its children; a key it handles goes no
// further. The widget check comes first because the cast below depends on it.
bool TInspectorGrid::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && FEditor && Watched->isWidgetType() &&
        (Watched == FEditor || FEditor->isAncestorOf(static_cast<QWidget *>(Watched))) &&
        leaveEditor(static_cast<QKeyEvent *>(Event)))
        return true;
    return QTreeView::eventFilter(Watched, Event);
}

// Turns Up, Down, Page Up and Page Down inside an editor into a move to another row, committing a
// typed change on the way. Returns false for keys the editor should handle itself.
bool TInspectorGrid::leaveEditor(QKeyEvent *Key)
{
    // Alt+Down opens a list, as F4 does.
    if (Key->modifiers() & Qt::AltModifier)
        return false;
    CursorAction move;
    switch (Key->key()) {
    case Qt::Key_Up:
        move = MoveUp;
        break;
    case Qt::Key_Down:
        move = MoveDown;
        break;
    case Qt::Key_PageUp:
        move = MovePageUp;
        break;
    case Qt::Key_PageDown:
        move = MovePageDown;
        break;
    default:
        return false;
    }
    QWidget *editor = OpenEditor();
    if (!editor)
        return false;
    const auto *line = qobject_cast<QLineEdit *>(editor);
    // For a list the text, and with it the modified flag, is in its inner field.
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        line = combo->lineEdit();
    // Persistent, because the commit below can change the rows before it is compared with the
    // target.
    const QPersistentModelIndex from = currentIndex();
    // The write-back may rebuild the rows and close the editor itself.
    if (line && line->isModified())
        commitData(editor);
    if (OpenEditor() == editor)
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    // The grid must have the focus before the row changes, since currentChanged opens the next
    // editor only then.
    setFocus(Qt::OtherFocusReason);
    const QModelIndex to = moveCursor(move, Key->modifiers());
    // At the first or last row there is nowhere to go; the key is still consumed, and the editor
    // stays closed.
    if (to.isValid() && to != from)
        SetCurrentRow(to);
    return true;
}

void TInspectorGrid::resizeEvent(QResizeEvent *Event)
{
    QTreeView::resizeEvent(Event);
    // The captions take half of the grid.
    header()->resizeSection(0, viewport()->width() / 2);
}

// A double click on a style row opens its declarations instead of a text editor. StyleButtonClick
// takes no row, so the clicked one is made current first.
void TInspectorGrid::mouseDoubleClickEvent(QMouseEvent *Event)
{
    const QModelIndex index = indexAt(Event->position().toPoint());
    if (index.isValid() && editorOf(index) == TRowEditor::Style && isEditorRow(index)) {
        SetCurrentRow(index);
        FPanel.StyleButtonClick();
        return;
    }
    QTreeView::mouseDoubleClickEvent(Event);
}

// Offers the actions of one row; category rows and empty space get no menu. The actions hold
// persistent indexes rather than item pointers, because the menu runs its own event loop and the
// rows may be rebuilt meanwhile.
void TInspectorGrid::contextMenuEvent(QContextMenuEvent *Event)
{
    const QModelIndex index = indexAt(Event->pos());
    if (!index.isValid() || !isEditorRow(index))
        return;
    QStandardItem *row = rowOf(index);
    const QModelIndex value = index.sibling(index.row(), 1);
    QMenu menu(this);
    if (FPanel.CurrentType == 3) {
        // For a sub-property the flag belongs to the whole shorthand, so the parent is used when
        // it is a property row; when the parent is a category, the row itself is.
        QStandardItem *property =
            row->parent() && row->parent()->data(RoleKind).toInt() == int(TRowKind::Editor)
                ? row->parent()
                : row;
        const QString v = FPanel.ValueIndex(property).data().toString();
        QAction *important = menu.addAction(QStringLiteral("!important"));
        important->setCheckable(true);
        // TakeImportant gets a copy, so v keeps the full text for the test for an empty value.
        QString bare = v;
        important->setChecked(TakeImportant(bare));
        important->setEnabled(!v.isEmpty());
        connect(
            important, &QAction::triggered, this,
            [this, p = QPersistentModelIndex(property->index())] { FPanel.ToggleImportant(p); });
    }
    QAction *clear = menu.addAction(FPanel.CurrentType == 3 ? QStringLiteral("Remove Declaration")
                                                            : QStringLiteral("Remove Attribute"));
    // There is nothing to remove when the row is not declared, and a read-only row is not to be
    // written.
    clear->setEnabled(row->data(RoleDeclared).toBool() && !row->data(RoleReadOnly).toBool());
    connect(clear, &QAction::triggered, this,
            [this, p = QPersistentModelIndex(value)] { FPanel.PostValue(p, QString()); });
    menu.exec(Event->globalPos());
}

void TInspectorGrid::drawBranches(QPainter *Painter, const QRect &Rect,
                                  const QModelIndex &Index) const
{
    QTreeView::drawBranches(Painter, Rect, Index);
}

// ---------------------------------------------------------------------------
// TInspectorListEdit

TInspectorListEdit::TInspectorListEdit(QWidget *Parent) : QComboBox(Parent)
{
    setEditable(true);
    // Text typed by the user is a value for the document, not a new entry for the list.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(8);
    setFrame(false);
    setMinimumContentsLength(1);
    // Not focused by the wheel passing over it.
    setFocusPolicy(Qt::StrongFocus);
    if (QLineEdit *line = lineEdit())
        line->installEventFilter(this);
}

// A click arms the wheel: until then wheelEvent passes the turn to the grid. Presses on the text
// go to the inner field and not to this method, so eventFilter sets the same flag.
void TInspectorListEdit::mousePressEvent(QMouseEvent *Event)
{
    FClicked = true;
    QComboBox::mousePressEvent(Event);
}

bool TInspectorListEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == lineEdit() && Event->type() == QEvent::MouseButtonPress)
        FClicked = true;
    return QComboBox::eventFilter(Watched, Event);
}

void TInspectorListEdit::wheelEvent(QWheelEvent *Event)
{
    if (!FClicked) {
        // Left to the grid under it, which scrolls.
        Event->ignore();
        return;
    }
    // A notch steps to the next plain value. Entries that open a dialog
    // ("Length...") are passed over: a turn of the wheel never opens a
    // modal dialog, only a click or a key chooses one.
    const int delta = Event->angleDelta().y();
    // Turning away from the user goes up the list. With "auto", "Length...", "inherit" and "auto"
    // current, a notch down goes to index 2, skipping 1.
    const int step = delta > 0 ? -1 : 1;
    int next = currentIndex();
    if (delta != 0)
        for (next += step; next >= 0 && next < count(); next += step)
            if (!itemText(next).contains(QLatin1String("...")))
                break;
    // When no plain value is left in that direction, next has run off the list and nothing
    // changes.
    if (next >= 0 && next < count() && next != currentIndex()) {
        setCurrentIndex(next);
        // setCurrentIndex does not emit the activated signals, which stand for a choice by the
        // user. They are sent by hand so that the delegate's handler writes the value.
        emit activated(next);
        emit textActivated(itemText(next));
    }
    // Accepted even at the end of the list, so that the grid does not suddenly start to scroll.
    Event->accept();
}

// The signal goes out before the list opens, and in hidePopup after it has closed, so the panel's
// LockReload covers the whole time it is visible.
void TInspectorListEdit::showPopup()
{
    emit popupShown(true);
    QComboBox::showPopup();
}

void TInspectorListEdit::hidePopup()
{
    QComboBox::hidePopup();
    emit popupShown(false);
}

// ---------------------------------------------------------------------------
// TInspectorDelegate

TInspectorDelegate::TInspectorDelegate(TpnInspector &Panel, QObject *Parent)
    : QStyledItemDelegate(Parent), FPanel(Panel)
{
}

// Gives an editor only to the value column of writable property rows. The grid is told of the
// result here, before the view opens it, so its event filter is in place from the first key.
QWidget *TInspectorDelegate::createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                                          const QModelIndex &Index) const
{
    Q_UNUSED(Option);
    if (Index.column() != 1 || !isEditorRow(Index))
        return nullptr;
    const QStandardItem *row = rowOf(Index);
    if (row->data(RoleReadOnly).toBool())
        return nullptr;
    // The signal connections need a non-const object as context, while this method is const by its
    // base class.
    auto *self = const_cast<TInspectorDelegate *>(this);
    const QPersistentModelIndex index(Index);
    QWidget *editor = makeEditor(Parent, Index, self, index);
    FPanel.Inspector->EditorCreated(editor);
    return editor;
}

// Chooses the widget by the row's editor kind: an editable list for the list kinds, a line edit,
// possibly with a button, for the rest.
QWidget *TInspectorDelegate::makeEditor(QWidget *Parent, const QModelIndex &Index,
                                        TInspectorDelegate *self,
                                        const QPersistentModelIndex &index) const
{
    switch (editorOf(Index)) {
    case TRowEditor::Boolean:
        // A check box has no editor widget; editorEvent and the grid's key handler toggle it.
        return nullptr;
    case TRowEditor::List:
    case TRowEditor::FontList:
    case TRowEditor::ClassList:
    case TRowEditor::IdList: {
        auto *combo = new TInspectorListEdit(Parent);
        combo->setObjectName(QStringLiteral("InspectorListEdit"));
        QFont bold = combo->font();
        bold.setBold(true);
        for (const TListEntry &e : FPanel.ListEntriesFor(Index)) {
            // The token travels with the entry, because the dialog entries are identified by it
            // and not by their caption. Those entries are shown in bold.
            combo->addItem(e.Caption, e.Token);
            if (e.Chooser())
                combo->setItemData(combo->count() - 1, bold, Qt::FontRole);
        }
        connect(combo, &TInspectorListEdit::popupShown, self,
                [this](bool Shown) { FPanel.LockReload = Shown; });
        connect(combo, qOverload<int>(&QComboBox::activated), self,
                [this, combo = QPointer<TInspectorListEdit>(combo), index](int Item) {
                    // The editor or the row may be gone by the time the signal is handled.
                    if (!combo || !index.isValid())
                        return;
                    const QString caption = combo->itemText(Item);
                    const QString token = combo->itemData(Item).toString();
                    // Released here as well as on closing the list, so that the write does not
                    // depend on which signal comes first.
                    FPanel.LockReload = false;
                    if (caption.contains(QLatin1String("..."))) {
                        // The list has just put the caption, such as "Length...", into the text.
                        // The row's value is put back, so that cancelling the dialog leaves the
                        // right text and the caption is not committed as a value.
                        combo->setEditText(index.data().toString());
                        later([this, index, token] {
                            QString value;
                            if (index.isValid() && FPanel.RunChooser(index, token, value))
                                FPanel.PostValue(index, value);
                        });
                        return;
                    }
                    const QString value = FPanel.ListChoiceValue(index, caption);
                    combo->setEditText(value);
                    // Deferred until the list has finished with its signal, since closing deletes
                    // it. The editor is closed first, without a commit, so the value is written
                    // once, by PostValue. If it has already gone, CloseEditor gets null and does
                    // nothing.
                    later([this, combo, index, value] {
                        FPanel.Inspector->CloseEditor(combo);
                        if (index.isValid())
                            FPanel.PostValue(index, value);
                    });
                });
        // Enter in the list's text is the delegate's: it commits, then
        // closes, once the key's event is over.
        return combo;
    }
    default:
        break;
    }
    auto *line = new QLineEdit(Parent);
    line->setObjectName(QStringLiteral("InspectorTextEdit"));
    line->setFrame(false);
    if (FPanel.HasButton(Index)) {
        QAction *button =
            line->addAction(ellipsisIcon(line->palette()), QLineEdit::TrailingPosition);
        button->setObjectName(QStringLiteral("InspectorButton"));
        button->setToolTip(editorOf(Index) == TRowEditor::Style
                               ? QStringLiteral("Edit the declarations of the style attribute")
                               : QStringLiteral("Choose a value"));
        // The dialog starts after the button's event is over. The index is tested at that moment,
        // because the row may have disappeared since the click.
        connect(button, &QAction::triggered, self, [this, index] {
            later([this, index] {
                QString value;
                if (index.isValid() && FPanel.RunButton(index, value))
                    FPanel.PostValue(index, value);
            });
        });
    }
    return line;
}

// Runs Action from the event loop, after the current handler has returned. The call is bound to
// the delegate, so it is dropped if the delegate is destroyed first.
void TInspectorDelegate::later(std::function<void()> Action) const
{
    QMetaObject::invokeMethod(
        const_cast<TInspectorDelegate *>(this), [Action = std::move(Action)] { Action(); },
        Qt::QueuedConnection);
}

void TInspectorDelegate::setEditorData(QWidget *Editor, const QModelIndex &Index) const
{
    const QString value = Index.data(Qt::EditRole).toString();
    if (auto *combo = qobject_cast<QComboBox *>(Editor)) {
        // Sets the text without choosing an entry, as the value need not be in the list. Like
        // setText below, it leaves the field unmodified, which leaveEditor relies on.
        combo->setEditText(value);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(Editor))
        line->setText(value);
}

// Hands the text to the panel instead of the model. An editor that is neither a list nor a line
// edit is ignored.
void TInspectorDelegate::setModelData(QWidget *Editor, QAbstractItemModel *Model,
                                      const QModelIndex &Index) const
{
    Q_UNUSED(Model);
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(Editor))
        text = combo->currentText();
    else if (auto *line = qobject_cast<QLineEdit *>(Editor))
        text = line->text();
    else
        return;
    // The panel writes the document and then shows what it holds.
    FPanel.Inspector->SetCommitting(Editor);
    FPanel.PostValue(Index, text);
    FPanel.Inspector->SetCommitting(nullptr);
}

void TInspectorDelegate::updateEditorGeometry(QWidget *Editor, const QStyleOptionViewItem &Option,
                                              const QModelIndex &Index) const
{
    Q_UNUSED(Index);
    Editor->setGeometry(Option.rect);
}

QSize TInspectorDelegate::sizeHint(const QStyleOptionViewItem &Option,
                                   const QModelIndex &Index) const
{
    QSize size = QStyledItemDelegate::sizeHint(Option, Index);
    // Leaves 6 pixels around the text, with 18 as the least: a font height of 15 gives 21, one of
    // 10 gives 18.
    size.setHeight(std::max(18, Option.fontMetrics.height() + 6));
    return size;
}

// Works through the cases from the general to the special: rows without an item, categories,
// captions, check boxes, and then values with or without a swatch. The changes are made on a copy
// of the option, which the base class keeps unless the model supplies its own font or colour.
void TInspectorDelegate::paint(QPainter *Painter, const QStyleOptionViewItem &Option,
                               const QModelIndex &Index) const
{
    const QStandardItem *row = rowOf(Index);
    if (!row) {
        QStyledItemDelegate::paint(Painter, Option, Index);
        return;
    }
    QStyleOptionViewItem option = Option;
    initStyleOption(&option, Index);
    if (row->data(RoleKind).toInt() == int(TRowKind::Category)) {
        // Not filled when selected, so that the selection colour stays visible.
        if (!(option.state & QStyle::State_Selected))
            Painter->fillRect(option.rect, option.palette.color(QPalette::AlternateBase));
        option.font.setBold(true);
        QStyledItemDelegate::paint(Painter, option, Index);
        return;
    }
    if (Index.column() == 0) {
        if (row->data(RoleVendor).toBool() && !(option.state & QStyle::State_Selected))
            option.palette.setColor(QPalette::Text, dimmed(option.palette));
        // Bold marks what is declared; dimmed vendor names keep their normal colour when selected,
        // to stay readable on the highlight.
        if (row->data(RoleDeclared).toBool())
            option.font.setBold(true);
        if (row->data(RoleExtra).toBool())
            option.font.setItalic(true);
        QStyledItemDelegate::paint(Painter, option, Index);
        return;
    }
    const QString value = Index.data().toString();
    if (TRowEditor(row->data(RoleEditor).toInt()) == TRowEditor::Boolean) {
        QStyledItemDelegate::paint(Painter, option, QModelIndex());
        QStyleOptionButton box;
        // The box is at most 14 pixels and is centred: in a row 21 high it starts 3 below the top.
        const int side = std::min(option.rect.height() - 4, 14);
        box.rect = QRect(option.rect.left() + 2,
                         option.rect.top() + (option.rect.height() - side) / 2, side, side);
        box.state = QStyle::State_Enabled |
                    (row->data(RoleDeclared).toBool() ? QStyle::State_On : QStyle::State_Off);
        QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, Painter,
                                             option.widget);
        return;
    }
    if (row->data(RoleReadOnly).toBool() && !(option.state & QStyle::State_Selected))
        option.palette.setColor(QPalette::Text, dimmed(option.palette));
    // An empty result, for a row without colours or a value that gives none, leads to plain text.
    const QString hex = row->data(RoleColorRow).toBool() ? ValueColorHex(value) : QString();
    if (hex.isEmpty()) {
        QStyledItemDelegate::paint(Painter, option, Index);
        return;
    }
    // A colour value: its swatch, then its text.
    option.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, Painter, option.widget);
    const QRect cell = option.rect;
    const QRect swatch(cell.left() + 2, cell.top() + 2, cell.height() - 4, cell.height() - 4);
    Painter->save();
    Painter->fillRect(swatch, QColor(hex));
    Painter->setPen(option.palette.color(QPalette::Text));
    // An outline reaches one pixel past its rectangle to the right and below, hence the reduction.
    Painter->drawRect(swatch.adjusted(0, 0, -1, -1));
    Painter->setFont(option.font);
    Painter->setPen(option.palette.color(
        (option.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text));
    const QRect textRect = cell.adjusted(cell.height() + 2, 1, 0, 0);
    Painter->drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                      option.fontMetrics.elidedText(value, Qt::ElideRight, textRect.width()));
    Painter->restore();
}

// Toggles a check box row on release of the left button over the cell, posting the same values as
// the Space key in the grid.
bool TInspectorDelegate::editorEvent(QEvent *Event, QAbstractItemModel *Model,
                                     const QStyleOptionViewItem &Option, const QModelIndex &Index)
{
    if (Index.column() == 1 && isEditorRow(Index) && editorOf(Index) == TRowEditor::Boolean &&
        Event->type() == QEvent::MouseButtonRelease) {
        const auto *mouse = static_cast<QMouseEvent *>(Event);
        if (mouse->button() == Qt::LeftButton &&
            Option.rect.contains(mouse->position().toPoint())) {
            const QStandardItem *row = rowOf(Index);
            FPanel.PostValue(Index, row->data(RoleDeclared).toBool() ? QString() : row->text());
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(Event, Model, Option, Index);
}

// ---------------------------------------------------------------------------
// TCompatStrip

TCompatStrip::TCompatStrip(QWidget *Parent) : QWidget(Parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The real width is not known yet; resizeEvent corrects this first guess.
    setFixedHeight(HeightFor(200));
}

// Adds the value to the browser code when it says more than yes, no or partly: "4+" gives "CH4+",
// while "0", "1" and "@" give just "CH".
QStringList TCompatStrip::Labels() const
{
    QStringList labels;
    for (int i = 0; i < 6; ++i) {
        const QString &v = FStatus.Values[i];
        QString label = QLatin1String(TCompatStatus::Codes[i]);
        if (v != u"0" && v != u"1" && v != u"@")
            label += v;
        labels << label;
    }
    return labels;
}

// Walks through the labels with the same steps as paintEvent, so the two must change together or
// the last line is cut off. With a width of 100 and labels 30 wide, the first two start at 3 and
// 55; the third would start at 107 and wraps to a new line.
int TCompatStrip::HeightFor(int Width) const
{
    const double scale = logicalDpiY() / 96.0;
    const int line = int(std::lround(15 * scale));
    const QFontMetrics fm(font());
    int x = 3, y = 5;
    for (const QString &label : Labels()) {
        const int w = fm.horizontalAdvance(label);
        if (x + w + 14 > Width) {
            y += line;
            x = 3;
        }
        x += 22 + w;
    }
    return y + int(std::lround(12 * scale)) + fm.height() / 2;
}

void TCompatStrip::SetStatus(const TCompatStatus &Status)
{
    FStatus = Status;
    FFilled = true;
    // New values can make the labels longer and need another line, so the height is settled before
    // the repaint.
    updateHeight();
    update();
}

// Empties the strip but leaves its height as it is, so the layout around it does not jump.
void TCompatStrip::Clear()
{
    FFilled = false;
    FStatus = TCompatStatus();
    update();
}

void TCompatStrip::updateHeight()
{
    const int h = HeightFor(width());
    // setFixedHeight can lead back here through resizeEvent. At an unchanged width the second call
    // computes the same height, and this test ends the loop.
    if (h != height())
        setFixedHeight(h);
}

void TCompatStrip::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    updateHeight();
}

void TCompatStrip::paintEvent(QPaintEvent *Event)
{
    Q_UNUSED(Event);
    if (!FFilled)
        return;
    QPainter p(this);
    const double scale = logicalDpiY() / 96.0;
    const int line = int(std::lround(15 * scale));
    const QFontMetrics fm(font());
    const QStringList labels = Labels();
    int x = 3, y = 5;
    for (int i = 0; i < 6; ++i) {
        const int w = fm.horizontalAdvance(labels[i]);
        // The same wrapping test as in HeightFor.
        if (x + w + 14 > width()) {
            y += line;
            x = 3;
        }
        const QString &v = FStatus.Values[i];
        const int iconTop = y - 2 + (fm.height() - 10) / 2;
        // Version values are reduced to "1", as the icon shows just the kind of support; the
        // version itself is in the label.
        drawCompatIcon(p, QRect(x, iconTop, 10, 10),
                       v == u"0" || v == u"@" ? v : QStringLiteral("1"));
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(QRect(x + 12, y - 3, w + 2, fm.height()), Qt::AlignLeft | Qt::AlignTop,
                   labels[i]);
        x += 22 + w;
    }
}

} // namespace webtools
