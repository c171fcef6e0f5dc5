/*
 * Supplies the building blocks the preferences pages are put together from: the navigator's names,
 * list views with their buttons, key handling, the tool dialog and the colour swatches. A list
 * page is made in steps: makeListView creates the view, listWithButtons sets the delete and move
 * buttons beside it, and addEditButtons then puts the add and change buttons above those.
 * enableWithRow keeps the buttons that need a row in step with the view. Two function-local
 * statics, ExtraPrefFields and EditToolDialog, are shared by the whole program and can be changed
 * through the references they return. Texts are looked up by their English form, so the English
 * names serve as keys as well as captions.
 */
#include "shell/preferences/prefwidgets.h"

#include "editor/EasyParser.h"
#include "editor/EasyParserStyles.h"
#include "foundation/global.h"
#include "foundation/global_folders.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "shell/actions/dmActions.h"
#include "shell/common/mz_listviews.h"
#include "shell/common/mz_swatches.h"
#include "shell/datamodule/dmMain.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/docarea.h"
#include "shell/mainwindow/mz_themes.h"
#include "shell/preferences/associations.h"
#include "shell/preferences/colorscheme.h"
#include "shell/preferences/prefbindings.h"
#include "shell/preferences/satellites.h"
#include "shell/services.h"
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace shell::prefui {

// The same separator stands in the full page names used by PreferenceBindings and swatchDefs, such
// as "Text Editor - General". Changing it here alone would make names joined with it differ from
// those rows.
const QString kSep = QStringLiteral(" - ");

// The navigator: groups and their items in order; a group without items is
// a page of its own.
const QList<QPair<QString, QStringList>> &navigatorTree()
{
    // These are English names, not display texts; translated() maps such a name to the current
    // language. An item name is unique just within its group, as "General" occurs in several, so
    // the group is needed to identify a page.
    static const QList<QPair<QString, QStringList>> tree = {
        {QStringLiteral("General"), {}},
        {QStringLiteral("Text Editor"),
         {QStringLiteral("General"), QStringLiteral("Margin and Gutter"),
          QStringLiteral("Highlighting"), QStringLiteral("Colors"), QStringLiteral("Auto Complete"),
          QStringLiteral("Auto Replace"), QStringLiteral("Special")}},
        {QStringLiteral("Files"),
         {QStringLiteral("General"), QStringLiteral("Backups"), QStringLiteral("Associations"),
          QStringLiteral("Open Dialog"), QStringLiteral("Save Dialog")}},
        {QStringLiteral("Document Types"), {}},
        {QStringLiteral("Language Options"), {QStringLiteral("HTML"), QStringLiteral("CSS")}},
        {QStringLiteral("Preview"),
         {QStringLiteral("General"), QStringLiteral("Browsers"), QStringLiteral("Mappings"),
          QStringLiteral("CSS Preview")}},
        {QStringLiteral("External Tools"),
         {QStringLiteral("External Programs"), QStringLiteral("Integration")}},
        {QStringLiteral("Search"), {}},
        {QStringLiteral("AI"), {}},
        {QStringLiteral("Spelling"), {}},
        {QStringLiteral("Account"), {}},
        {QStringLiteral("Other"), {}},
    };
    return tree;
}

// The position in this list is the Row that standardBrowserPath expects: 0 is Edge, 3 is Google
// Chrome. Reorder or extend both together, or a path is stored under the wrong browser.
QStringList standardBrowserNames()
{
    return {QStringLiteral("Edge"), QStringLiteral("Mozilla Firefox"), QStringLiteral("Opera"),
            QStringLiteral("Google Chrome")};
}

// Returns a pointer into T, so the caller can read or change the path in place while T lives. Row
// 3 and any number outside 0 to 2 lead to Chrome, so a caller with more rows than the standard
// ones has to check the row first.
QString *standardBrowserPath(foundation::TToolsOptions &T, int Row)
{
    switch (Row) {
    case 0:
        return &T.Edge;
    case 1:
        return &T.FireFox;
    case 2:
        return &T.Opera;
    default:
        return &T.Chrome;
    }
}

QTreeWidget *makeListView(QWidget *Parent, const char *Name, const QStringList &Columns)
{
    auto *view = new QTreeWidget(Parent);
    view->setObjectName(QString::fromLatin1(Name));
    // Without the root decoration the tree widget looks like a flat list with columns.
    view->setRootIsDecorated(false);
    view->setHeaderLabels(Columns);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->header()->setStretchLastSection(true);
    view->setAlternatingRowColors(true);
    return view;
}

QPushButton *button(QWidget *Parent, const QString &Caption, const char *Name)
{
    auto *b = new QPushButton(Caption, Parent);
    // Without a name the button cannot be found by findChild; that suits buttons wired up on the
    // spot through the returned pointer.
    if (Name)
        b->setObjectName(QString::fromLatin1(Name));
    return b;
}

// A list view with its buttons on the right; Delete and the move buttons
// work the same on every list.

void enableWithRow(QTreeWidget *View, QPushButton *Button)
{
    // The model reports its reset once more while the list is destroyed, when
    // the object is a plain widget already: it is only asked while it is a list.
    QObject *list = View;
    const auto enable = [list, Button] {
        if (auto *view = qobject_cast<QTreeWidget *>(list))
            Button->setEnabled(view->currentItem() != nullptr);
    };
    // Button is the context object of the connections, so they end when it is destroyed and the
    // lambda cannot reach a dead button.
    QObject::connect(View, &QTreeWidget::currentItemChanged, Button, enable);
    // A row deleted or the list refilled may leave no row focused without a
    // change of the current item being told.
    QObject::connect(View->model(), &QAbstractItemModel::rowsRemoved, Button, enable);
    QObject::connect(View->model(), &QAbstractItemModel::modelReset, Button, enable);
    // Sets the first state right away: with an empty list the button starts disabled, before any
    // signal has come.
    enable();
}

namespace {

// Takes some keys pressed in a widget for the widget alone: before any command
// of the program can claim them as a shortcut, and before a dialog's default
// button sees them.
class TKeyTaker : public QObject {
public:
    // The target becomes the parent, so the filter is freed with the widget it watches. The
    // constructor does not install the filter; the caller does that.
    TKeyTaker(QWidget *Target, QList<int> Keys, std::function<void()> Run)
        : QObject(Target), FKeys(std::move(Keys)), FRun(std::move(Run))
    {
    }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        // The type is tested first because the casts are valid just for key events. The keypad
        // flag is masked out since Enter on the number pad carries it; with Shift, Ctrl or Alt
        // held the key is not taken and goes its normal way.
        if ((type == QEvent::ShortcutOverride || type == QEvent::KeyPress) &&
            FKeys.contains(static_cast<QKeyEvent *>(Event)->key()) &&
            (static_cast<QKeyEvent *>(Event)->modifiers() & ~Qt::KeypadModifier) ==
                Qt::NoModifier) {
            // Accepting the ShortcutOverride event tells Qt that the widget wants the key itself,
            // so it arrives as an ordinary KeyPress instead of triggering a shortcut.
            Event->accept();
            // One stroke passes here twice, first as ShortcutOverride and then as KeyPress;
            // running on the second alone avoids doing the action twice. With an empty FRun the
            // key is still swallowed.
            if (type == QEvent::KeyPress && FRun)
                FRun();
            // True ends the handling of the KeyPress, so neither the widget nor a dialog around it
            // sees the key.
            return type == QEvent::KeyPress;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    QList<int> FKeys;
    std::function<void()> FRun;
};

} // namespace

// The line edit does not get the key press, so its returnPressed signal does not fire for a plain
// Enter; whatever Enter should do has to go into OnEnter.
void keepEnter(QLineEdit *Box, std::function<void()> OnEnter)
{
    Box->installEventFilter(
        new TKeyTaker(Box, {Qt::Key_Return, Qt::Key_Enter}, std::move(OnEnter)));
}

void onDeleteKey(QWidget *View, std::function<void()> Remove)
{
    View->installEventFilter(new TKeyTaker(View, {Qt::Key_Delete}, std::move(Remove)));
}

// The result carries the view and the button column, which addEditButtons needs to put its own
// buttons on top. The page's layout owns the rows made here.
TListPage listWithButtons(QWidget *Page, QVBoxLayout *Layout, QTreeWidget *View, bool Moves)
{
    auto *row = new QHBoxLayout;
    row->addWidget(View, 1);
    auto *buttons = new QVBoxLayout;
    row->addLayout(buttons);
    Layout->addLayout(row, 1);
    auto *del = button(Page, QStringLiteral("&Delete"));
    QObject::connect(del, &QPushButton::clicked, View, [View] { DeleteSelectedListItem(View); });
    onDeleteKey(View, [View] { DeleteSelectedListItem(View); });
    // Holds the buttons that act on the current row; the loop below adds them to the column in
    // this order and ties each to the view.
    QList<QPushButton *> needRow = {del};
    if (Moves) {
        auto *up = button(Page, QStringLiteral("Move &Up"));
        auto *down = button(Page, QStringLiteral("Move Do&wn"));
        QObject::connect(up, &QPushButton::clicked, View, [View] { MoveListItemUp(View); });
        QObject::connect(down, &QPushButton::clicked, View, [View] { MoveListItemDown(View); });
        needRow << up << down;
    }
    for (QPushButton *b : needRow) {
        buttons->addWidget(b);
        enableWithRow(View, b);
    }
    // The stretch comes last and pushes the buttons to the top. Buttons added later must be
    // inserted before it, as addEditButtons does with fixed positions.
    buttons->addStretch(1);
    return {View, buttons};
}

// Ask receives copies of the first two columns and may change them; when it returns false the list
// stays as it was and After is not called. For a new row both texts start empty. Both functions
// are copied into the connections, so they must not refer to locals of the caller that are gone by
// the time a button is clicked.
void addEditButtons(const TListPage &List, const QString &EditCaption, bool DoubleClick,
                    std::function<bool(QString &Caption, QString &Value)> Ask,
                    std::function<void()> After)
{
    QTreeWidget *view = List.View;
    const auto edit = [view, Ask, After](bool Add) {
        QTreeWidgetItem *item = Add ? nullptr : view->currentItem();
        // A change without a current row does nothing; adding needs no row.
        if (!Add && !item)
            return;
        QString caption = item ? item->text(0) : QString();
        QString value = item ? item->text(1) : QString();
        if (!Ask(caption, value))
            return;
        if (!item)
            item = AddListViewItem(view, caption, value, false, -1);
        else
            SetListViewItem(item, caption, value, false);
        // Making a new row current also emits currentItemChanged, which enables the buttons tied
        // to the view through enableWithRow.
        view->setCurrentItem(item);
        if (After)
            After();
    };
    // The new buttons are created on the view's parent, so the view must already have one.
    QWidget *page = view->parentWidget();
    auto *add = button(page, QStringLiteral("&Add..."));
    auto *change = button(page, EditCaption);
    // Positions 0 and 1 put these above the delete button, giving the order add, change, delete,
    // up, down.
    List.Buttons->insertWidget(0, add);
    List.Buttons->insertWidget(1, change);
    QObject::connect(add, &QPushButton::clicked, view, [edit] { edit(true); });
    QObject::connect(change, &QPushButton::clicked, view, [edit] { edit(false); });
    enableWithRow(view, change);
    if (DoubleClick)
        QObject::connect(view, &QTreeWidget::itemDoubleClicked, view, [edit] { edit(false); });
}

// Three fields of an external tool; Name or Params may be fixed.
QList<TExtraPrefField> &ExtraPrefFields()
{
    // One list for the whole program, empty at first. Being a local static it exists from the
    // first call, so code that runs during static initialization can already append to it.
    static QList<TExtraPrefField> fields;
    return fields;
}

TEditToolDialog &EditToolDialog()
{
    // As long as this holds nothing, editTool shows its own plain dialog; once set, it replaces
    // that dialog completely.
    static TEditToolDialog dialog;
    return dialog;
}

// Returns true when the user accepted. The three strings are input and output: the built-in dialog
// starts from them and writes them back on OK alone, so after Cancel the caller's values are
// unchanged.
bool editTool(QWidget *Owner, QString &Name, QString &Path, QString &Params, bool NameFixed,
              bool ParamsFixed)
{
    if (EditToolDialog())
        return EditToolDialog()(Owner, Name, Path, Params, NameFixed, ParamsFixed);
    QDialog dialog(Owner);
    dialog.setWindowTitle(QStringLiteral("Add Tool"));
    auto *name = new QLineEdit(Name, &dialog);
    auto *path = new QLineEdit(Path, &dialog);
    auto *params = new QLineEdit(Params, &dialog);
    // Fixed fields stay visible and are read back like the others; the user just cannot type in
    // them.
    name->setReadOnly(NameFixed);
    params->setReadOnly(ParamsFixed);
    auto *browse = button(&dialog, QStringLiteral("..."));
    QObject::connect(browse, &QPushButton::clicked, &dialog, [&dialog, path] {
        const QString file = QFileDialog::getOpenFileName(&dialog, QString(), path->text());
        // The file dialog returns an empty string when cancelled, and the path typed so far is
        // then kept.
        if (!file.isEmpty())
            path->setText(file);
    });
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(path, 1);
    pathRow->addWidget(browse);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Name:"), name);
    form->addRow(QStringLiteral("&Path:"), pathRow);
    form->addRow(QStringLiteral("P&arameters:"), params);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addLayout(form);
    layout->addWidget(box);
    // The height is taken from the size hint, so this has to follow the filling of the layout.
    dialog.resize(480, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    Name = name->text().trimmed();
    Path = path->text().trimmed();
    Params = params->text().trimmed();
    return true;
}

QLabel *buddyLabel(QWidget *Parent, const QString &Text, QWidget *Buddy)
{
    auto *label = new QLabel(Text, Parent);
    // The buddy gets the focus when the label's "&" shortcut key is pressed.
    label->setBuddy(Buddy);
    return label;
}

// A browse button beside the line edit of a bound row.
void attachBrowse(QLineEdit *Edit, QPushButton *Browse)
{
    // Works when the edit's parent widget has a horizontal layout of its own; with another layout
    // or none the button is not placed. The edit must already have a parent.
    if (auto *row = qobject_cast<QHBoxLayout *>(Edit->parentWidget()->layout()))
        row->addWidget(Browse);
}

const QString kFileParam = QStringLiteral("\"%file\"");

QString translated(const QString &English)
{
    using namespace foundation;
    // Built once, but it holds pointers to the text variables rather than copies, so a later
    // change of those texts shows in the next call.
    static const QHash<QString, const QString *> texts = [] {
        const QString *const pages[] = {
            &strItemGeneral,
            &strItemEditor,
            &strItemEditor_General,
            &strItemEditor_MarginGutter,
            &strItemEditor_Highlighting,
            &strItemEditor_Colors,
            &strItemEditor_AutoComplete,
            &strItemEditor_AutoReplace,
            &strItemEditor_Special,
            &strItemFiles,
            &strItemFiles_General,
            &strItemFiles_Backups,
            &strItemFiles_Associations,
            &strItemFiles_OpenDialog,
            &strItemFiles_SaveDialog,
            &strItemDocumentTypes,
            &strItemLanguageOptions,
            &strItemLanguageOptions_HTML,
            &strItemLanguageOptions_CSS,
            &strItemPreview,
            &strItemPreview_General,
            &strItemPreview_Browsers,
            &strItemPreview_Mappings,
            &strItemPreview_CSSPreview,
            &strItemTools,
            &strItemTools_Programs,
            &strItemTools_Integration,
            &strItemSearch,
            &strItemSpelling,
            &strItemAccount,
            &strItemOther,
            &strFileExtensions,
        };
        // Keyed by the English text, which is also the page's name.
        QHash<QString, const QString *> byName;
        // Only the variables listed above are taken in, compared by address, so an equal English
        // text used elsewhere in the program cannot supply the translation. If two listed rows
        // share an English text, the later one replaces the earlier.
        for (const TTextRow &row : TextTable())
            if (std::find(std::begin(pages), std::end(pages), row.Text) != std::end(pages))
                byName.insert(row.English, row.Text);
        return byName;
    }();
    // A missing key gives a null pointer, and the English text is then returned unchanged.
    const QString *text = texts.value(English);
    return text ? *text : English;
}

TSwatchPanel *makeSwatch(QWidget *Parent, const char *Name)
{
    auto *panel = new TSwatchPanel(Parent);
    panel->setObjectName(QString::fromLatin1(Name));
    panel->setMinimumSize(64, 22);
    panel->setFrameShape(QFrame::Box);
    panel->setAlignment(Qt::AlignCenter);
    panel->setCursor(Qt::PointingHandCursor);
    // A click passes the panel itself to PickSwatchColor, so pages need no click handler of their
    // own for a swatch.
    QObject::connect(panel, &TSwatchPanel::clicked, panel, [panel] { PickSwatchColor(panel); });
    return panel;
}

// The swatch panels of the margin, gutter and highlighting pages, with their
// scheme names and captions.
const QList<TSwatchDef> &swatchDefs()
{
    // The object name cannot be derived from the scheme name: pnlIndentLinesColor goes with
    // IndentLineColor. Keep both columns as separate texts.
    static const QList<TSwatchDef> defs = {
        {"Text Editor - Margin and Gutter", "pnlFmtMarkColor", "FmtMarkColor",
         "&Formatting Mark Color:"},
        {"Text Editor - Margin and Gutter", "pnlIndentLinesColor", "IndentLineColor",
         "Indent line color:"},
        {"Text Editor - Margin and Gutter", "pnlLineNumberColor", "LineNumberColor",
         "Line number color:"},
        {"Text Editor - Margin and Gutter", "pnlGutterColor", "GutterColor", "Gutter color:"},
        {"Text Editor - Margin and Gutter", "pnlMarginColor", "MarginColor", "Margin color:"},
        {"Text Editor - Highlighting", "pnlFocusedColor", "FocusedColor", "Focused line color:"},
        {"Text Editor - Highlighting", "pnlBookmarkedColor", "BookmarkedColor",
         "Bookmarked line color:"},
        {"Text Editor - Highlighting", "pnlErrorLineColor", "ErrorLineColor", "&Error line color:"},
        {"Text Editor - Highlighting", "pnlBracketMatchColor", "BracketMatchColor",
         "Matching bracket color:"},
        {"Text Editor - Highlighting", "pnlBlockMatchColor", "BlockMatchColor",
         "Matching tag color:"},
        {"Text Editor - Highlighting", "pnlBlockMatchErrorColor", "BlockMatchErrorColor",
         "Missing tag color:"},
        {"Text Editor - Highlighting", "pnlSelectedMatchColor", "SelectedMatchColor",
         "Selected word color:"},
    };
    return defs;
}

// Returns a pointer to member, not a value, so one lookup can be applied to any TEditorColors
// object, as in colors.*field. Test it for null before use.
int foundation::TEditorColors::*swatchField(const char *Setting)
{
    // qstrcmp respects letter case, so "GutterColor" and "gutterColor" are different names here.
    for (const TSwatchField &f : SwatchFields())
        if (qstrcmp(f.Name, Setting) == 0)
            return f.Field;
    return nullptr;
}

} // namespace shell::prefui
