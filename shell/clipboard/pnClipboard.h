#pragma once

// The "Clipboard" panel: the clipboard history, newest first. A double
// click, the Paste button or a drag onto an editor pastes an entry into the
// document; entries can be removed one by one or all at once, and
// monitoring can be switched off.

#include <QListWidget>
#include <QStyledItemDelegate>
#include <QWidget>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;

namespace shell {

class TDataActions;

class TClipboardListBox;

// The drag format of a history row (the row's number); the row's text goes
// along as plain text for other programs.
inline constexpr char kClipboardEntryMime[] = "application/x-corvane-clipboard-entry";

class TpnClipboard : public QWidget {
    Q_OBJECT
public:
    explicit TpnClipboard(QWidget *Parent = nullptr);
    ~TpnClipboard() override;

    QToolBar *ToolBar;
    QToolButton *btnPaste;
    QToolButton *btnClearAll;
    QToolButton *btnDisable;
    TClipboardListBox *ListBox;
    QMenu *PopupMenu;
    QAction *pmRemove;
    // The entry icon drawn on every row.
    QIcon EntryIcon;

    // One row per history entry; Paste is enabled while a row is selected.
    void RefreshList();
    // Puts the selected entry on the clipboard, pastes it into the active
    // document (a new one when none is open) and gives the editor the focus.
    void btnPasteClick();
    // Empties the history and forgets the last clipboard text.
    void btnClearAllClick();
    void pmRemoveClick();
    // Switches clipboard monitoring (the WatchClipboard option) over.
    void btnDisableClick();

    // The dock panel holding this panel is shown.
    bool DockVisible() const;

private:
    void updateButtons();
    void showPopupMenu(const QPoint &At);
};

// Rows are drawn from the history: the row's own text is only a placeholder.
class TClipboardListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TClipboardListBox(QWidget *Parent = nullptr);

protected:
    QMimeData *mimeData(const QList<QListWidgetItem *> &Items) const override;
    bool viewportEvent(QEvent *Event) override;
};

class TClipboardItemDelegate : public QStyledItemDelegate {
public:
    TClipboardItemDelegate(TpnClipboard *Panel);
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option,
               const QModelIndex &Index) const override;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override;

    // The lines an entry shows in a text area of Width pixels: a text with
    // line breaks line by line, any other word-wrapped.
    static QStringList LayoutLines(const QString &Text, const QFont &Font, int Width);
    static constexpr int kMaxRowHeight = 87;

private:
    TpnClipboard *FPanel;
};

// The panel of this run; null until it is first shown and after it is gone.
TpnClipboard *pnClipboard();

// Creates the panel on first use, docks it into the main window's clipboard
// dock panel and shows it (in front and focused when Show); refreshes the
// list.
TpnClipboard *ShowClipboardPanel(bool Show);

// Before the main window is created: the main window starts and stops
// clipboard monitoring and gives a clipboard dock panel that shows its
// contents.
void InstallClipboardHistory();
// The Extended Clipboard command shows the panel.
void InstallClipboardCommands(TDataActions &Actions);

} // namespace shell
