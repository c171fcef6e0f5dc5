#pragma once

// The inspector's property grid: a two-column tree of group rows and
// property rows, each property row with the editor its value type asks for
// (a drop-down list, a text box with a button that opens a value dialog, a
// check box, or plain text), colour swatches beside colour values, and the
// compatibility strip under it. Painted with the interface style's colours.

#include "webtools/inspector/inspectordefs.h"

#include <QComboBox>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>

namespace webtools {

class TpnInspector;

// The picture of a tag attribute's row by the kind of its value (the icon
// index of its value-type definition): 0 a list or a keyword, 1 a switch,
// 2 an event, 3 a colour, 4 an address, 5 a picture, 7 a font; none for -1.
QIcon InspectorRowIcon(int IconIndex);

class TInspectorGrid : public QTreeView {
    Q_OBJECT
public:
    explicit TInspectorGrid(TpnInspector &Panel);

    // Makes Index (any column) the focused row without opening its editor,
    // unless the grid has the keyboard focus.
    void SetCurrentRow(const QModelIndex &Index);
    // The open editor, if any: its value posted, or dropped.
    void CommitEditor();
    void CloseEditor();
    // Drops Editor when it is still the open one (a write-back may already
    // have closed it).
    void CloseEditor(QWidget *Editor);
    QWidget *OpenEditor() const;
    void EditorCreated(QWidget *Editor);
    // The editor whose value is being written: the grid closes it itself
    // once the write is over, so a refresh on the way leaves it be.
    void SetCommitting(QWidget *Editor) { FCommitting = Editor; }
    void setIconsShown(bool Shown) { FIcons = Shown; }
    bool IconsShown() const { return FIcons; }
    // The value column's background from the interface style.
    void ApplyInterfaceColors();

protected:
    void currentChanged(const QModelIndex &Current, const QModelIndex &Previous) override;
    void keyPressEvent(QKeyEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void drawBranches(QPainter *Painter, const QRect &Rect,
                      const QModelIndex &Index) const override;

private:
    // Up, Down, Page Up and Page Down in an open editor move to another row,
    // as on a row without one: they never step the editor's list to another
    // entry, which would write it or open its dialog. What the user typed
    // into the editor is kept, as when the focus leaves it.
    bool leaveEditor(QKeyEvent *Key);
    TpnInspector &FPanel;
    bool FIcons = false;
    QPointer<QWidget> FEditor;
    QPointer<QWidget> FCommitting;
};

class TInspectorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit TInspectorDelegate(TpnInspector &Panel, QObject *Parent);

    QWidget *createEditor(QWidget *Parent, const QStyleOptionViewItem &Option,
                          const QModelIndex &Index) const override;
    void setEditorData(QWidget *Editor, const QModelIndex &Index) const override;
    void setModelData(QWidget *Editor, QAbstractItemModel *Model,
                      const QModelIndex &Index) const override;
    void updateEditorGeometry(QWidget *Editor, const QStyleOptionViewItem &Option,
                              const QModelIndex &Index) const override;
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;
    bool editorEvent(QEvent *Event, QAbstractItemModel *Model, const QStyleOptionViewItem &Option,
                     const QModelIndex &Index) override;

private:
    QWidget *makeEditor(QWidget *Parent, const QModelIndex &Index, TInspectorDelegate *self,
                        const QPersistentModelIndex &index) const;
    // What an editor asks for (a value to write, a dialog to run) happens
    // once the event it came from is over: a write-back rebuilds rows and
    // closes editors, which must not happen under an editor still in its
    // own event handler.
    void later(std::function<void()> Action) const;
    TpnInspector &FPanel;
};

// The drop-down of a list row: its entries in definition order, choosers
// (entries that open a dialog) in bold; choosing an entry posts it. The
// wheel is the panel's, which it scrolls, until the user clicks into the
// list: only then does a turn of the wheel step through its entries, the
// plain values only (it never opens a chooser's dialog).
class TInspectorListEdit : public QComboBox {
    Q_OBJECT
public:
    explicit TInspectorListEdit(QWidget *Parent);
    void showPopup() override;
    void hidePopup() override;
    bool TakesWheel() const { return FClicked; }

signals:
    void popupShown(bool Shown);

protected:
    void mousePressEvent(QMouseEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    bool FClicked = false;
};

// The strip that shows, for the focused property, which browsers support it.
class TCompatStrip : public QWidget {
    Q_OBJECT
public:
    explicit TCompatStrip(QWidget *Parent);
    void SetStatus(const TCompatStatus &Status);
    void Clear();
    bool Filled() const { return FFilled; }
    // The labels as painted ("CH4+", "IE" ...), in order.
    QStringList Labels() const;
    // The height the labels need at a width.
    int HeightFor(int Width) const;

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void updateHeight();
    TCompatStatus FStatus;
    bool FFilled = false;
};

} // namespace webtools
