/*
 * Shows the CSS declarations or HTML attributes at the caret as rows of a two-column tree and
 * writes edited values back into the document. Loading runs from TryLoadCSS or TryLoadHTMLTag
 * through SetTarget, which records the text that was read, to LoadInspector, which builds the
 * rows, and FillValues, which puts the values in. An edit goes from PostValue through
 * InspectorEditValueChanged to WriteDeclaration or WriteAttribute, after which the rows are filled
 * again from Target. LockMain holds off reloads during a write, and FlagCSSValueMode marks rows
 * that stand for a tag's style attribute.
 */
#include "webtools/inspector/pnInspector.h"

#include "documents/codedata/codedata.h"
#include "documents/css/mz_cssedit.h"
#include "documents/hooks/dochooks.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/services.h"
#include "language/langutil_cssitems.h"
#include "language/langutil_style.h"
#include "language/langutil_styledialect.h"
#include "webtools/inspector/inspectordialogs.h"
#include "webtools/inspector/inspectorgrid.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace webtools {

namespace {

// The style-sheet language of a document's rules (plain CSS for a page's).
language::TStyleDialect dialectOf(const documents::TChildForm *Form)
{
    return Form ? documents::StyleDialectOfDocument(Form->DocType, Form->FName)
                : language::TStyleDialect::Css;
}

// The block at Open read in Dialect: an interpolation ("#{...}", "@{...}")
// is text, not a block of its own, and "//" starts a comment. The copy read
// is as long as Text, so every position found holds for Text itself.
bool parseBlockIn(const QString &Text, int Open, language::TStyleDialect Dialect,
                  TDeclarationBlock &Block)
{
    // Plain CSS has nothing to mask, so names and values come straight from the parser.
    if (Dialect == language::TStyleDialect::Css)
        return ParseDeclarationBlock(Text, Open, Block);
    // The positions come from the masked copy, and so do the names and values at first; the loop
    // below reads those again from Text.
    if (!ParseDeclarationBlock(language::MaskStyleDialect(Text, Dialect), Open, Block))
        return false;
    for (TDeclaration &d : Block.Declarations) {
        // The blanks a removal takes along stop at a "//" comment: it stays.
        int k = d.NameStart;
        // Walks back from the name over real blanks and stops at the Start the parser found, so
        // the range to remove can shrink but never grow.
        while (k > d.Start && Text.at(k - 1).isSpace())
            --k;
        d.Start = k;
        // Masking keeps the length, so the masked name's size cuts the true spelling,
        // interpolations included, out of Text.
        d.Name = Text.mid(d.NameStart, d.Name.size());
        // An empty value has no stretch to copy and stays as the parser left it.
        if (d.ValueLength > 0)
            d.Value = Text.mid(d.ValueStart, d.ValueLength);
    }
    return true;
}

// A QPointer turns null by itself when the panel's parent deletes it, so pnInspector() does not
// hand out a dead panel.
QPointer<TpnInspector> thePanel;

// The keyboard is on the grid or in one of its rows' editors.
bool keyboardIn(const QWidget *Grid)
{
    // focusWidget() is null while the application has no keyboard focus. A row's editor is a
    // descendant of the grid, hence the second test.
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == Grid || Grid->isAncestorOf(focus));
}

const QString kGroupPrefix = QStringLiteral("InspectorGroup_");
// The group of the declarations the profile does not know.
const QString kOtherGroup = QStringLiteral("%other");
const QString kOtherCaption = QStringLiteral("Other declarations");

// True only with UpperCaseTags set and UpperCaseTagNames clear; BuildHtmlRows passes the result on
// to ReadHtmlRows.
bool upperCaseAttributeNames()
{
    const foundation::THTMLOptions &o = foundation::Options.HTML;
    return o.UpperCaseTags && !o.UpperCaseTagNames;
}

// Whatever is not marked Editor counts as a category, a null pointer too. Where null matters, ask
// isEditorRow instead.
TRowKind kindOf(const QStandardItem *Row)
{
    return Row && Row->data(RoleKind).toInt() == int(TRowKind::Editor) ? TRowKind::Editor
                                                                       : TRowKind::Category;
}

// Accepts null, so the result of RowItem or of parent() can be passed in unchecked.
bool isEditorRow(const QStandardItem *Row)
{
    return Row && kindOf(Row) == TRowKind::Editor;
}

// A sub-row: an editor row under an editor (property) row.
bool isSubRow(const QStandardItem *Row)
{
    // The first test also guards Row->parent() against a null Row. A row at the top has a null
    // parent and is therefore no sub-row.
    return isEditorRow(Row) && isEditorRow(Row->parent());
}

// The item in column 1 beside a caption. QStandardItem::parent() is null for a row at the top
// level, so there the model itself is asked; an item that is in no model yet gives null.
QStandardItem *valueItem(const QStandardItem *Row)
{
    if (!Row)
        return nullptr;
    const QStandardItem *parent = Row->parent();
    QStandardItemModel *model = Row->model();
    if (parent)
        return parent->child(Row->row(), 1);
    return model ? model->item(Row->row(), 1) : nullptr;
}

// Gives an empty text both for a missing row and for an empty value; RoleDeclared tells a declared
// empty value from none.
QString valueOf(const QStandardItem *Row)
{
    const QStandardItem *v = valueItem(Row);
    return v ? v->text() : QString();
}

// The value of a declaration list by name (custom properties exactly, others
// ignoring case); Found tells an empty value from none.
QString inspectorParamValue(const QStringList &Params, const QString &Name, bool *Found = nullptr)
{
    // The first line of that name wins. Only the first "=" separates, so "href=a?b=c" gives
    // "a?b=c"; a line without "=" or without a name is passed over.
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && SamePropertyName(line.left(eq).trimmed(), Name)) {
            if (Found)
                *Found = true;
            return line.mid(eq + 1);
        }
    }
    if (Found)
        *Found = false;
    return QString();
}

// Marks a stretch of code whose expanding and collapsing is not the user's.
struct TQuiet {
    // A counter and not a flag, because the stretches nest: FillValues holds one while it calls
    // FocusRow, which takes another, and the outer one must still count when the inner one ends.
    explicit TQuiet(int &Count) : FCount(Count) { ++FCount; }
    ~TQuiet() { --FCount; }
    // A copy would count down a second time without having counted up.
    TQuiet(const TQuiet &) = delete;
    TQuiet &operator=(const TQuiet &) = delete;
    int &FCount;
};

// Gives -1 without a form or editor, which doctypeDeclarationAt refuses and which lies in no
// attribute value.
qint64 caretOffset(documents::TChildForm *Form)
{
    if (!Form || !Form->Editor)
        return -1;
    return Form->Editor->TextPointToPos(Form->Editor->CurrentPosition());
}

// The document type declaration ("<!DOCTYPE html>") the caret is in or
// right after; empty when it is on anything else.
QString doctypeDeclarationAt(const QString &Text, qint64 Caret)
{
    if (Caret < 0 || Caret > Text.size())
        return {};
    // With "<!DOCTYPE html>" alone and the caret at 15, right after the ">", the search starts at
    // the last character, 14, and finds the "<" at 0. A "<" standing at the caret itself is found
    // first, so a caret directly before the next tag belongs to that tag.
    const qsizetype start = Text.lastIndexOf(QLatin1Char('<'), std::min<qint64>(Caret, Text.size() - 1));
    // Nine characters are the length of "<!DOCTYPE"; the case of the word does not matter.
    if (start < 0 || !Text.mid(start, 9).startsWith(QLatin1String("<!DOCTYPE"), Qt::CaseInsensitive))
        return {};
    // A declaration without its ">" is not reported. The caret may be at most one past the ">", so
    // 15 is still accepted for an end at 14.
    const qsizetype end = Text.indexOf(QLatin1Char('>'), start);
    if (end < 0 || Caret > end + 1)
        return {};
    // Line breaks and runs of blanks become single blanks, so the note shows the declaration in
    // one piece.
    return Text.mid(start, end + 1 - start).simplified();
}

// Without a hook in the shell the message is dropped.
void setStatus(const QString &Text)
{
    if (const auto &status = documents::ShellHooks().SetStatusMessage)
        status(Text, false);
}

} // namespace

// Null before the panel is made and after it is destroyed.
TpnInspector *pnInspector()
{
    return thePanel;
}

// There is one panel: a second call returns the existing one and ignores its Parent.
TpnInspector *CreateInspectorPanel(QWidget *Parent)
{
    if (!thePanel)
        thePanel = new TpnInspector(Parent);
    return thePanel;
}

TpnInspector::TpnInspector(QWidget *Parent) : QWidget(Parent)
{
    setObjectName(QStringLiteral("pnInspector"));
    setWindowTitle(QStringLiteral("Inspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Toolbar = new QToolBar(this);
    Toolbar->setObjectName(QStringLiteral("Toolbar"));
    Toolbar->setIconSize(QSize(16, 16));
    btnSort = Toolbar->addAction(QStringLiteral("Sort"));
    btnSort->setObjectName(QStringLiteral("btnSort"));
    btnSort->setCheckable(true);
    btnSort->setToolTip(QStringLiteral("Sort the properties by name, without groups"));
    // Connected to triggered and not to toggled: setChecked() emits toggled, so btnSortClick and
    // the constructor would otherwise flip the option again by setting the button.
    connect(btnSort, &QAction::triggered, this, [this] { btnSortClick(); });
    layout->addWidget(Toolbar);

    TitlePanel = new QLabel(this);
    TitlePanel->setObjectName(QStringLiteral("TitlePanel"));
    QFont bold = TitlePanel->font();
    bold.setBold(true);
    TitlePanel->setFont(bold);
    TitlePanel->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(TitlePanel);
    NotePanel = new QLabel(this);
    NotePanel->setObjectName(QStringLiteral("NotePanel"));
    NotePanel->setWordWrap(true);
    NotePanel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    NotePanel->setContentsMargins(6, 6, 6, 6);
    // Plain text keeps Qt from reading "<!DOCTYPE html>" as markup and showing nothing of it.
    NotePanel->setTextFormat(Qt::PlainText);
    // The note and the grid both stretch, and take turns: LoadInspector hides the note,
    // clearForCaret hides the grid before it shows the note.
    layout->addWidget(NotePanel, 1);

    // Column 0 holds the caption together with all the roles of the row, column 1 the value text.
    Model = new QStandardItemModel(0, 2, this);
    Inspector = new TInspectorGrid(*this);
    Inspector->setObjectName(QStringLiteral("Inspector"));
    Inspector->setModel(Model);
    layout->addWidget(Inspector, 1);
    // Must follow setModel(), which gives the view a new selection model; a connection made
    // earlier would not reach it.
    connect(Inspector->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { InspectorChangeNode(); });
    // Both signals also come from expanding done by code; RememberExpanded leaves those out by
    // FQuietExpansion.
    connect(Inspector, &QTreeView::expanded, this, [this] { RememberExpanded(); });
    connect(Inspector, &QTreeView::collapsed, this, [this] { RememberExpanded(); });

    PanelCSS = new TCompatStrip(this);
    PanelCSS->setObjectName(QStringLiteral("PanelCSS"));
    PanelCSS->setToolTip(QStringLiteral(
        "Compatibility Watch shows which Web browsers support the selected property"));
    layout->addWidget(PanelCSS);

    // Puts off the switch to a tag's style rows until the click on the row's button has been dealt
    // with; see StyleButtonClick.
    Timer = new QTimer(this);
    Timer->setSingleShot(true);
    Timer->setInterval(50);
    connect(Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    // Each resize starts the timer anew, so a run of resize events ends in one scroll to the
    // current row, made after the layout has settled.
    TimerResized = new QTimer(this);
    TimerResized->setSingleShot(true);
    TimerResized->setInterval(1);
    connect(TimerResized, &QTimer::timeout, this, [this] {
        if (const QModelIndex current = Inspector->currentIndex(); current.isValid())
            Inspector->scrollTo(current);
    });

    // FormCreate.
    btnSort->setChecked(foundation::Options.Settings.InspectorSort);
    // Nothing is loaded yet; the loading methods show the parts they need.
    Toolbar->hide();
    TitlePanel->hide();
    NotePanel->hide();
    PanelCSS->hide();
    Inspector->hide();
    // Also set here, so that a panel constructed without CreateInspectorPanel is found by
    // pnInspector().
    thePanel = this;
}

TpnInspector::~TpnInspector()
{
    // A panel that is not the registered one must not take the entry of the one that is.
    if (thePanel == this)
        thePanel = nullptr;
}

void TpnInspector::showEvent(QShowEvent *Event)
{
    QWidget::showEvent(Event);
    Inspector->ApplyInterfaceColors();
}

void TpnInspector::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    TimerResized->start();
}

// ---------------------------------------------------------------------------
// Loading

void TpnInspector::TryLoadCSS(const QString &Text, int Pos, bool InHtml, qint64 Base)
{
    // A sheet's Pos is the caret and picks the row to select. For a style value the callers here
    // pass just a place behind the brace, which must not select anything; TryLoadHTMLTag, which
    // knows the caret, calls loadCssBlock itself.
    loadCssBlock(Text, Pos, InHtml, Base, !InHtml);
}

// Loads the block around Pos. Text is a style sheet that begins at Base in the document or, with
// InHtml, a style value wrapped in braces, for which Base goes unused. Search asks for the row of
// the declaration at Pos to be selected.
void TpnInspector::loadCssBlock(const QString &Text, int Pos, bool InHtml, qint64 Base, bool Search)
{
    if (!InHtml)
        FlagCSSValueMode = false;
    // While a value is being written, the document's change may lead back here; loading then would
    // replace Target and the rows in the middle of the write.
    if (LockReload || LockMain)
        return;
    const language::TStyleDialect dialect =
        InHtml ? language::TStyleDialect::Css : dialectOf(documents::GetActiveChild());
    // The brace and the selector are looked for in the masked copy, so the brace of an
    // interpolation is not taken for that of a rule. Its positions hold for Text.
    const QString read = language::MaskStyleDialect(Text, dialect);
    const int brace = language::FindRuleOpenBrace(read, Pos);
    if (brace <= 0) {
        HideInspector();
        return;
    }
    // FindRuleOpenBrace counts from 1 and gives 0 or less for none, while the parser counts from
    // 0: brace 1 is the character at 0.
    const int open = brace - 1;
    TDeclarationBlock block;
    // A wrapped style value starts with its brace and has no selector. For a rule, a grouping
    // at-rule such as @media is turned away below, since its block holds rules and not
    // declarations.
    const int prelude = InHtml ? 0 : PreludeStart(read, open);
    if (!parseBlockIn(Text, open, dialect, block) ||
        (!InHtml && IsGroupingAtRule(read.mid(prelude, open - prelude)))) {
        HideInspector();
        return;
    }
    QString param, value;
    if (Search)
        for (const TDeclaration &d : std::as_const(block.Declarations))
            if (d.Start <= Pos && Pos < d.End) {
                // In the name, the name alone picks the row. Behind the colon the value is asked
                // for as well, so of two declarations of one property the row is selected only for
                // the one whose value it shows.
                param = d.Name;
                if (Pos > d.Colon)
                    value = d.Value;
                break;
            }
    // Target covers the rule from its selector to the closing brace, and Open counts from that
    // start: prelude 10, open 15 and close 30 give 21 characters with the brace at 5. For a style
    // value Target stays the tag, into which the value is written back.
    if (!InHtml)
        SetTarget(TInspectorTarget::TKind::Rule, Base + prelude,
                  Text.mid(prelude, block.Close + 1 - prelude), open - prelude);
    // All rules share the empty name and type 3, so going from rule to rule keeps the rows and
    // only fills in new values.
    const bool rebuilt = LoadInspector(QString(), 3, Text);
    // While the keyboard is in the grid its row is the user's. The follow of
    // the caret that the grid's own write starts comes a moment later, after
    // the user may have gone on to the next row: it must not put the keyboard
    // back on the caret's property, where the next value typed would land.
    if (!rebuilt && keyboardIn(Inspector))
        param.clear();
    FillValues(block.Params(), param, value);
    Toolbar->show();
    // FHasCompat is set by BuildCssRows, so the strip can be shown or hidden only after
    // LoadInspector.
    PanelCSS->setVisible(FHasCompat);
    // Comes after LoadInspector because a rebuild hides the title. The flag then sends each write
    // into the style attribute instead of a rule.
    if (InHtml) {
        // Which tag's style the rows are.
        TitlePanel->setText(QStringLiteral(" HTML ") + FStyleTag + QStringLiteral(" style"));
        TitlePanel->show();
        FlagCSSValueMode = true;
    }
}

void TpnInspector::TryLoadHTMLTag(const QString &Text, qint64 Base)
{
    FlagCSSValueMode = false;
    if (LockReload || LockMain)
        return;
    const documents::TCodeStatusData *cache = documents::GetActiveCodeDataCache();
    if (!cache || !cache->Valid || cache->HtmlTagData.TagStart <= 0) {
        clearForCaret(Text, Base);
        return;
    }
    const language::TTagData &tag = cache->HtmlTagData;
    // TagStart counts from 1 in the document, start from 0 in Text: TagStart 101 and TagEnd 120
    // with Base 100 give 0 and 20, a tag of 20 characters.
    const qint64 start = tag.TagStart - 1 - Base;
    const qint64 end = tag.TagEnd - Base; // one past the ">"
    TTagText parsed;
    // The cached positions need not fit Text, so they are checked against its bounds, and the
    // piece they cut out must parse as a tag with its ">".
    if (start < 0 || end <= start || end > Text.size() ||
        !ParseTagText(Text.mid(start, end - start), parsed) || !parsed.Closed) {
        clearForCaret(Text, Base);
        return;
    }
    // The target is the whole tag even when its style is shown, since style writes are edits of
    // the tag. A tag has no brace, so Open is 0.
    SetTarget(TInspectorTarget::TKind::Tag, Base + start, Text.mid(start, end - start), 0);
    // A caret inside the style attribute's value shows its declarations.
    const qint64 caret = caretOffset(documents::GetActiveChild()) - (Base + start);
    const int style = parsed.IndexOf(QStringLiteral("style"));
    if (style >= 0 && parsed.Attributes[style].HasValue) {
        const TTagAttribute &a = parsed.Attributes[style];
        // Both ends count: the caret right after the opening quote and the one right before the
        // closing quote are in the value.
        if (caret >= a.InnerStart() && caret <= a.InnerStart() + a.InnerLength()) {
            // Set before the load, which puts the tag's name in the title. ValueString is the text
            // the rows are read from and WriteDeclaration later compares with.
            FStyleTag = parsed.Name;
            ValueString = a.Value;
            // The added "{" moves everything by one, so a caret at the start of the value becomes
            // Pos 1.
            loadCssBlock(QLatin1Char('{') + ValueString + QLatin1Char('}'),
                         int(caret - a.InnerStart()) + 1, true, 0, true);
            return;
        }
    }
    // Reuses the rows when the caret moves to another tag of the same name.
    LoadInspector(parsed.Name, 1, Text);
    FillValues(parsed.Params(), QString(), QString());
    Toolbar->hide();
}

// Makes sure the rows for an item exist, type 1 for a tag's attributes and 3 for CSS. True only
// when they were built anew; loadCssBlock relies on that to decide whether the user's row may be
// left.
bool TpnInspector::LoadInspector(const QString &AName, int AType, const QString &Text)
{
    Q_UNUSED(Text);
    if (LockMain)
        return false;
    const TQuiet quiet(FQuietExpansion);
    NotePanel->hide();
    Inspector->show();
    // Another profile has other rows, although name and type of the item are the same.
    const bool profileChanged = AType == 3 && FBuiltProfile != CssProfileFile();
    // An empty grid is always built again, as no rows are there to reuse.
    if (AType == CurrentType && AName.compare(CurrentItem, Qt::CaseInsensitive) == 0 &&
        !profileChanged && Model->rowCount() > 0)
        return false;
    // Holds back the repaints while rows are added one by one.
    Inspector->setUpdatesEnabled(false);
    // Comes before the two assignments, because clearing resets CurrentItem and CurrentType.
    ClearInspector();
    CurrentItem = AName;
    CurrentType = AType;
    if (AType == 1)
        BuildHtmlRows();
    else if (AType == 3)
        BuildCssRows();
    Inspector->setUpdatesEnabled(true);
    Inspector->show();
    return true;
}

void TpnInspector::ClearInspector()
{
    if (LockMain || LockReload)
        return;
    const TQuiet quiet(FQuietExpansion);
    // An open editor belongs to a row that is about to go, so it is closed first.
    Inspector->CloseEditor();
    // ColorRows and FRowsByName hold plain pointers to items that removeRows() deletes, so both
    // are emptied before the rows go.
    ColorRows.clear();
    CurrentItem.clear();
    // Removing rows moves the current index and calls InspectorChangeNode; with type 0 that looks
    // up no property.
    CurrentType = 0;
    TitlePanel->hide();
    TitlePanel->clear();
    NotePanel->hide();
    NotePanel->clear();
    LockReload = false;
    FRowsByName.clear();
    Model->removeRows(0, Model->rowCount());
    PanelCSS->Clear();
    PanelCSS->hide();
    Toolbar->hide();
}

void TpnInspector::clearForCaret(const QString &Text, qint64 Base)
{
    ClearInspector();
    if (LockMain || LockReload)
        return;
    // The caret counts from the start of the document; subtracting Base makes it a position in
    // Text.
    const QString declaration =
        doctypeDeclarationAt(Text, caretOffset(documents::GetActiveChild()) - Base);
    if (declaration.isEmpty())
        return;
    // A declaration, not a tag: no attributes to list, but an empty grid
    // would look as if the panel had failed.
    Inspector->hide();
    TitlePanel->setText(QStringLiteral(" DOCTYPE"));
    TitlePanel->show();
    // arg() applies to the literal alone, so a "%1" in the declaration would stay as it is.
    NotePanel->setText(
        declaration +
        QStringLiteral("\n\nThe document type declaration has no attributes to edit. "
                       "HTML > DOCTYPE replaces it. Tags are listed as %1 defines them.")
            .arg(documents::GetCurrentHtmlSpec()));
    NotePanel->show();
}

// Hides the grid but keeps its rows, so the next rule can be shown without a rebuild.
void TpnInspector::HideInspector()
{
    if (LockMain || LockReload)
        return;
    LockReload = false;
    Inspector->CloseEditor();
    TitlePanel->hide();
    NotePanel->hide();
    Inspector->hide();
    PanelCSS->hide();
    Toolbar->hide();
    // The rows no longer stand for anything in the document; without a valid target both write
    // methods refuse.
    Target.Clear();
}

// Builds the rows from the profile without values; FillValues adds those.
void TpnInspector::BuildCssRows()
{
    TitlePanel->hide();
    Inspector->setIconsShown(false);
    // Kept so that LoadInspector can tell when another profile has been chosen.
    FBuiltProfile = CssProfileFile();
    const TCssRows rows = ReadCssRows(FBuiltProfile, CompatFile());
    FHasCompat = rows.HasCompat;
    NumberTypes = rows.NumberTypes;
    const bool sorted = foundation::Options.Settings.InspectorSort;
    // The groups must exist before the rows, because ParentFor looks among the rows already in the
    // model. In sort mode there are no groups and each property goes to the top level.
    if (!sorted)
        for (const auto &[id, caption] : rows.Groups)
            AddCategory(id, caption);
    for (const TRowDef &def : rows.Rows) {
        QStandardItem *row = AddPropertyRow(def, sorted ? nullptr : ParentFor(def.Group));
        // Sub-rows hang under their property, whose value SplitInto spreads over them.
        for (const TRowDef &sub : def.Subs)
            AddPropertyRow(sub, row);
    }
    for (int i = 0; i < Model->rowCount(); ++i) {
        QStandardItem *item = Model->item(i);
        // Groups the user had open are opened again by their caption, the others stay closed.
        // LoadInspector's TQuiet keeps this from counting as the user's doing.
        if (kindOf(item) == TRowKind::Category)
            Inspector->setExpanded(item->index(), FExpandedItems.contains(item->text()));
    }
    if (Model->rowCount() > 0)
        Inspector->setCurrentIndex(Model->index(0, 0));
}

void TpnInspector::BuildHtmlRows()
{
    // Set before the rows are added, since AddPropertyRow gives icons only while they are shown.
    Inspector->setIconsShown(true);
    TitlePanel->setText(QStringLiteral(" HTML ") + CurrentItem);
    TitlePanel->show();
    // Attributes come from the definitions of the current HTML version and form a flat list
    // without groups.
    const QString file = TagDefinitionFile(documents::GetCurrentHtmlSpec());
    for (const TRowDef &def : ReadHtmlRows(file, CurrentItem, upperCaseAttributeNames()))
        AddPropertyRow(def, nullptr);
    if (Model->rowCount() > 0)
        Inspector->setCurrentIndex(Model->index(0, 0));
}

QStandardItem *TpnInspector::AddCategory(const QString &Id, const QString &Caption)
{
    auto *item = new QStandardItem(Caption);
    item->setData(int(TRowKind::Category), RoleKind);
    item->setData(Id, RoleGroupId);
    item->setEditable(false);
    auto *value = new QStandardItem;
    value->setEditable(false);
    Model->appendRow({item, value});
    // Needs the row number, so the item has to be in the model already.
    Inspector->setFirstColumnSpanned(item->row(), QModelIndex(), true);
    return item;
}

// Looks for a category by its id first, then for a caption. Null stands for the top level.
QStandardItem *TpnInspector::ParentFor(const QString &Group) const
{
    if (Group.isEmpty())
        return nullptr;
    for (int i = 0; i < Model->rowCount(); ++i) {
        QStandardItem *item = Model->item(i);
        if (kindOf(item) == TRowKind::Category && item->data(RoleGroupId).toString() == Group)
            return item;
    }
    // Else the last row of that caption, a category or an editor row.
    for (int i = Model->rowCount() - 1; i >= 0; --i)
        if (Model->item(i)->text() == Group)
            return Model->item(i);
    return nullptr;
}

QStandardItem *TpnInspector::AddPropertyRow(const TRowDef &Def, QStandardItem *Parent)
{
    auto *caption = new QStandardItem(Def.Name);
    caption->setEditable(false);
    caption->setData(int(TRowKind::Editor), RoleKind);
    // RoleHint is what the drop-down list and the splitting of shorthands read: a list row uses
    // its resolved definition, other rows the one written in the profile.
    caption->setData(Def.Editor == TRowEditor::List ? Def.Resolved : Def.Definition, RoleHint);
    caption->setData(Def.Definition, RoleDefinition);
    caption->setData(int(Def.Editor), RoleEditor);
    caption->setData(Def.Vendor, RoleVendor);
    caption->setData(Def.Color, RoleColorRow);
    caption->setToolTip(Def.Definition);
    // A tag's rows show the kind of their value; a rule's rows have none.
    if (Inspector->IconsShown())
        caption->setIcon(InspectorRowIcon(Def.Icon));
    auto *value = new QStandardItem;
    // A Boolean row is set or not set and has no text to edit.
    value->setEditable(Def.Editor != TRowEditor::Boolean);
    // The model owns both items from here on; the returned pointer is good until the row is
    // removed.
    if (Parent) {
        Parent->appendRow({caption, value});
    } else {
        Model->appendRow({caption, value});
    }
    if (Def.Color)
        ColorRows << caption;
    // Sub-rows stay out of the index. A longhand that the profile has only as a sub-row is thus
    // unknown to FillValues and gets an extra row when it is declared on its own.
    if (!isEditorRow(Parent)) {
        const QString key = Def.Name.toLower();
        // When a property appears in several groups, the first row keeps the entry.
        if (!FRowsByName.contains(key))
            FRowsByName.insert(key, caption);
    }
    return caption;
}

// ---------------------------------------------------------------------------
// Values

void TpnInspector::FillRow(QStandardItem *Row, const QString &Value, bool Declared)
{
    // Writes only what differs, so unchanged rows send no change signals to the view.
    QStandardItem *v = valueItem(Row);
    if (!v)
        return;
    if (v->text() != Value)
        v->setText(Value);
    if (Row->data(RoleDeclared).toBool() != Declared)
        Row->setData(Declared, RoleDeclared);
}

// Spreads a shorthand's value over its sub-rows. Entry i of subs belongs to child i throughout, so
// neither order may change in between.
void TpnInspector::SplitInto(QStandardItem *Property)
{
    std::vector<TSubValue> subs;
    for (int i = 0; i < Property->rowCount(); ++i) {
        QStandardItem *s = Property->child(i);
        subs.push_back({s->text(), s->data(RoleHint).toString(), QString()});
    }
    const QString value = valueOf(Property);
    // An empty value has nothing to lose: the sub-rows become empty and stay editable.
    const bool lossless =
        value.isEmpty() || SplitShorthandValue(subs, value, Property->text(), NumberTypes);
    for (int i = 0; i < Property->rowCount(); ++i) {
        QStandardItem *s = Property->child(i);
        FillRow(s, subs[size_t(i)].Value, !subs[size_t(i)].Value.isEmpty());
        // After a split that lost something, a change in one sub-row would join the shorthand from
        // the remaining pieces and drop the rest from the document. So all sub-rows are locked
        // together.
        s->setData(!lossless, RoleReadOnly);
        if (QStandardItem *v = valueItem(s))
            v->setEditable(lossless);
    }
}

void TpnInspector::ClearExtraRows()
{
    // The lambda gets itself as an argument, because a lambda held in an auto variable cannot name
    // itself. Rows are walked from the last to the first, as removing one shifts those after it.
    auto clearIn = [](QStandardItem *Parent, auto &&Self) -> void {
        for (int i = Parent->rowCount() - 1; i >= 0; --i) {
            QStandardItem *c = Parent->child(i);
            if (c->data(RoleExtra).toBool())
                Parent->removeRow(i);
            else if (kindOf(c) == TRowKind::Category)
                Self(c, Self);
        }
    };
    QStandardItem *root = Model->invisibleRootItem();
    for (int i = root->rowCount() - 1; i >= 0; --i) {
        QStandardItem *c = root->child(i);
        // The group of unknown declarations goes as a whole with its rows; other groups are
        // searched for single extra rows.
        if (c->data(RoleExtra).toBool() ||
            (kindOf(c) == TRowKind::Category && c->data(RoleGroupId).toString() == kOtherGroup))
            root->removeRow(i);
        else if (kindOf(c) == TRowKind::Category)
            clearIn(c, clearIn);
    }
}

// Adds a row for a name that has no row of its own. It goes into the group of unknown declarations
// for CSS in groups, and to the top level for tags and in sort mode.
void TpnInspector::AddExtraRow(const QString &Name, const QString &Value)
{
    QStandardItem *parent = nullptr;
    if (CurrentType == 3 && !foundation::Options.Settings.InspectorSort) {
        parent = ParentFor(kOtherGroup);
        // ParentFor may also return a row whose caption merely matches, so the id is checked
        // before the row is used as the group.
        if (!parent || parent->data(RoleGroupId).toString() != kOtherGroup) {
            parent = new QStandardItem(kOtherCaption);
            parent->setData(int(TRowKind::Category), RoleKind);
            parent->setData(kOtherGroup, RoleGroupId);
            parent->setEditable(false);
            auto *value = new QStandardItem;
            value->setEditable(false);
            // First, so what the profile does not know is not buried.
            Model->insertRow(0, {parent, value});
            Inspector->setFirstColumnSpanned(0, QModelIndex(), true);
            Inspector->setExpanded(parent->index(), true);
        }
    }
    TRowDef def;
    def.Name = Name;
    def.Editor = TRowEditor::Text;
    // "-webkit-x" is a vendor's property, "--main" a custom one.
    def.Vendor = Name.startsWith(u'-') && !Name.startsWith(QLatin1String("--"));
    QStandardItem *row = AddPropertyRow(def, parent);
    row->setData(true, RoleExtra);
    row->setToolTip(CurrentType == 3 ? QStringLiteral("A declaration the CSS profile does not know")
                                     : QStringLiteral("An attribute the tag definitions do not "
                                                      "know"));
    // Takes out the entry AddPropertyRow has just made. ClearExtraRows deletes these rows without
    // touching the index, so an entry would dangle. It would also hide "--a" after "--A", since
    // the keys are lower case while custom properties differ by case.
    FRowsByName.remove(Name.toLower());
    FillRow(row, Value, true);
}

// Puts a list of "name=value" lines into the rows: known rows first, then an extra row for each
// other name. ParamToSelect and ValueToSelect name the row to make current; with an empty
// ParamToSelect the current row is not moved.
void TpnInspector::FillValues(const QStringList &Params, const QString &ParamToSelect,
                              const QString &ValueToSelect)
{
    const TQuiet quiet(FQuietExpansion);
    Inspector->setUpdatesEnabled(false);
    // Extra rows belong to the previous rule or tag and must be gone before the walk, which would
    // fill them like known ones.
    ClearExtraRows();
    QStandardItem *focus = nullptr;
    // The walk, in display order: rows at the top or under a group take
    // their value; a property's sub-rows split its value.
    auto walk = [&](QStandardItem *Parent, auto &&Self) -> void {
        for (int i = 0; i < Parent->rowCount(); ++i) {
            QStandardItem *row = Parent->child(i);
            if (kindOf(row) == TRowKind::Category) {
                Self(row, Self);
                continue;
            }
            bool found = false;
            const QString value = inspectorParamValue(Params, row->text(), &found);
            FillRow(row, value, found);
            // SplitInto reads the value from the row, so it runs after FillRow.
            if (row->rowCount() > 0)
                SplitInto(row);
            // The first fitting row in display order gets the focus; a ValueToSelect must match
            // exactly.
            if (!focus && !ParamToSelect.isEmpty() &&
                SamePropertyName(row->text(), ParamToSelect) &&
                (ValueToSelect.isEmpty() || value == ValueToSelect))
                focus = row;
        }
    };
    walk(Model->invisibleRootItem(), walk);
    // Declarations and attributes nobody defined are shown as they are.
    QStringList done;
    for (const QString &line : Params) {
        // A line without "=" is a name with an empty value, such as an attribute that stands
        // alone.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = (eq < 0 ? line : line.left(eq)).trimmed();
        // Names in the index were filled by the walk. A repeated unknown name gets one row, with
        // the value of its first line.
        if (name.isEmpty() || FRowsByName.contains(name.toLower()) ||
            std::any_of(done.begin(), done.end(),
                        [&](const QString &d) { return SamePropertyName(d, name); }))
            continue;
        done << name;
        AddExtraRow(name, eq < 0 ? QString() : line.mid(eq + 1));
        if (!focus && !ParamToSelect.isEmpty() && SamePropertyName(name, ParamToSelect)) {
            QStandardItem *row = FindRow(name);
            if (row && (ValueToSelect.isEmpty() || valueOf(row) == ValueToSelect))
                focus = row;
        }
    }
    Inspector->setUpdatesEnabled(true);
    if (focus)
        FocusRow(focus);
    // Called by hand because the current row is often the same as before, and then currentChanged
    // does not fire.
    InspectorChangeNode();
}

// Opens the groups above the row first, so that it can be seen. TQuiet keeps those groups out of
// the list of what the user opened.
void TpnInspector::FocusRow(QStandardItem *Row)
{
    const TQuiet quiet(FQuietExpansion);
    for (QStandardItem *p = Row->parent(); p; p = p->parent())
        Inspector->setExpanded(p->index(), true);
    Inspector->SetCurrentRow(Row->index());
}

// With a Parent it looks among that property's sub-rows, without one at the top level and directly
// under the groups. A sub-row is therefore never found by its caption alone.
QStandardItem *TpnInspector::FindRow(const QString &Caption, const QString &Parent) const
{
    if (!Parent.isEmpty()) {
        QStandardItem *property = FindRow(Parent);
        if (!property)
            return nullptr;
        for (int i = 0; i < property->rowCount(); ++i)
            if (SamePropertyName(property->child(i)->text(), Caption))
                return property->child(i);
        return nullptr;
    }
    QStandardItem *root = Model->invisibleRootItem();
    for (int i = 0; i < root->rowCount(); ++i) {
        QStandardItem *row = root->child(i);
        if (isEditorRow(row) && SamePropertyName(row->text(), Caption))
            return row;
        if (kindOf(row) == TRowKind::Category)
            for (int k = 0; k < row->rowCount(); ++k)
                if (isEditorRow(row->child(k)) && SamePropertyName(row->child(k)->text(), Caption))
                    return row->child(k);
    }
    return nullptr;
}

QString TpnInspector::RowValue(const QString &Caption, const QString &Parent) const
{
    return valueOf(FindRow(Caption, Parent));
}

QModelIndex TpnInspector::ValueIndex(const QStandardItem *Row) const
{
    const QStandardItem *v = valueItem(Row);
    return v ? v->index() : QModelIndex();
}

// Takes an index of either column and returns the caption item, which carries the roles. An
// invalid index has no model and gives null, as does an index of another kind of model.
QStandardItem *TpnInspector::RowItem(const QModelIndex &Index)
{
    const auto *model = qobject_cast<const QStandardItemModel *>(Index.model());
    if (!model)
        return nullptr;
    const QModelIndex first = Index.sibling(Index.row(), 0);
    return model->itemFromIndex(first);
}

QStringList TpnInspector::Categories() const
{
    QStringList names;
    for (int i = 0; i < Model->rowCount(); ++i)
        if (kindOf(Model->item(i)) == TRowKind::Category)
            names << Model->item(i)->text();
    return names;
}

// Null when the current row is a group or when there is no current row.
QStandardItem *TpnInspector::FocusedRow() const
{
    QStandardItem *row = RowItem(Inspector->currentIndex());
    return isEditorRow(row) ? row : nullptr;
}

void TpnInspector::RememberExpanded()
{
    // Only what the user opens is remembered, not what a rebuild or the
    // caret opens.
    if (CurrentType != 3 || FQuietExpansion > 0)
        return;
    QStringList expanded;
    for (int i = 0; i < Model->rowCount(); ++i) {
        // The group of unknown declarations is left out, as AddExtraRow opens it each time it
        // makes it.
        QStandardItem *item = Model->item(i);
        if (kindOf(item) == TRowKind::Category &&
            item->data(RoleGroupId).toString() != kOtherGroup &&
            Inspector->isExpanded(item->index()))
            expanded << item->text();
    }
    FExpandedItems = expanded;
}

// ---------------------------------------------------------------------------
// Writing back

void TpnInspector::PostValue(const QModelIndex &Index, const QString &Value)
{
    // The entry for values from the grid. Groups and locked sub-rows take none, and an unchanged
    // value stops here, so closing an editor without a change does not edit the document.
    QStandardItem *row = RowItem(Index);
    if (!isEditorRow(row) || row->data(RoleReadOnly).toBool())
        return;
    // A check box row is set or not, whatever its value text.
    if (row->data(RoleEditor).toInt() == int(TRowEditor::Boolean)
            ? row->data(RoleDeclared).toBool() == !Value.isEmpty()
            : valueOf(row) == Value)
        return;
    InspectorEditValueChanged(row, Value);
}

void TpnInspector::ForcePostEditor(const QString &Value)
{
    if (QStandardItem *row = FocusedRow())
        PostValue(ValueIndex(row), Value);
}

// Writes one value. For a sub-row it joins the shorthand anew and calls itself once more with the
// property's row, which is the one that stands in the document.
void TpnInspector::InspectorEditValueChanged(QStandardItem *Row, const QString &Value)
{
    LockReload = false;
    if (!isEditorRow(Row))
        return;
    if (isSubRow(Row)) {
        QStandardItem *property = Row->parent();
        // SplitInto locks or frees all sub-rows alike, so looking at the first is enough.
        if (property->rowCount() > 0 && property->child(0)->data(RoleReadOnly).toBool())
            return;
        std::vector<TSubValue> subs;
        for (int i = 0; i < property->rowCount(); ++i) {
            QStandardItem *s = property->child(i);
            // The edited sub-row gives the new value, the others the one they show.
            subs.push_back(
                {s->text(), s->data(RoleHint).toString(), s == Row ? Value.trimmed() : valueOf(s)});
        }
        QString current = valueOf(property);
        // Sub-rows do not carry "!important". It is taken from the shorthand's present value and
        // put back after joining, so editing a side of "0 auto !important" keeps it.
        const bool important = TakeImportant(current);
        InspectorEditValueChanged(
            property, WithImportant(JoinShorthandValue(subs, property->text()), important));
        return;
    }
    const QString name = Row->text().trimmed();
    const QString value = Value.trimmed();
    if (CurrentType == 3 && !StaysInsideDeclaration(value)) {
        // A brace or an open string would end the rule, or swallow the ones
        // after it, where the user meant to change one value.
        setStatus(QStringLiteral("Not written: the value of %1 has a brace, or a string or "
                                 "comment that does not close.")
                      .arg(name));
        emit WriteRefused(name);
        // Fills the rows from the unchanged text, so the refused value does not stay in the grid.
        RefreshFromTarget(name, valueOf(Row));
        return;
    }
    // The edit can make the caret's follow call the loaders; with LockMain set they return at once
    // and Target stays what it is during the write.
    LockMain = true;
    bool written = false;
    // An emptied value removes the attribute. Style rows have type 3 and take the other branch.
    if (CurrentType == 1 && !FlagCSSValueMode)
        written = WriteAttribute(name, value, value.isEmpty());
    else if (CurrentType == 3)
        written = WriteDeclaration(name, value);
    // Released before the reload below, because ClearInspector does nothing while it is set.
    LockMain = false;
    if (!written) {
        // The rule or tag is not where it was read: read the caret again
        // rather than write into whatever is there now.
        setStatus(QStringLiteral("The inspector was reloaded: the rule or tag changed before the "
                                 "value could be written."));
        emit WriteRefused(name);
        ReloadFromCaret();
        return;
    }
    // Reads the rows back from Target's text, so other rows affected by the write are right
    // without waiting for the caret's follow.
    RefreshFromTarget(name, value);
    emit ValueWritten(name, value);
}

// Writes one declaration, either into the rule or, in style mode, into the tag's style attribute.
// False means that nothing could be written, and the caller then reloads.
bool TpnInspector::WriteDeclaration(const QString &Name, const QString &Value)
{
    if (!Target.IsValid())
        return false;
    if (FlagCSSValueMode) {
        if (Target.Kind != TInspectorTarget::TKind::Tag)
            return false;
        TTagText tag;
        if (!ParseTagText(Target.Text, tag))
            return false;
        const int index = tag.IndexOf(QStringLiteral("style"));
        // Null when the tag has no style yet; double quotes are then assumed for the attribute to
        // be made.
        const TTagAttribute *style = index >= 0 ? &tag.Attributes[index] : nullptr;
        // The attribute's quotes cannot appear in the value: the other kind
        // of quote stands in for them, as CSS reads both alike.
        const QChar quote = style && !style->Quote.isNull() ? style->Quote : QChar(u'"');
        QString value = Value;
        // In style="..." the value url("a.png") is written as url('a.png'); the double quote would
        // end the attribute.
        value.replace(quote, quote == u'"' ? QChar(u'\'') : QChar(u'"'));
        // The style text is wrapped in braces so that the parser and SetDeclaration can treat it
        // as a rule's block.
        const QString braced = QLatin1Char('{') + ValueString + QLatin1Char('}');
        TDeclarationBlock block;
        if (!ParseDeclarationBlock(braced, 0, block))
            return false;
        TRuleLayout layout = CurrentRuleLayout();
        layout.RuleFormat = 0;
        const TTextEdit inner = SetDeclaration(braced, block, Name, value, layout);
        QString styleText = inner.ApplyTo(braced);
        // Cuts off the two added braces: from "{a:b}" three characters remain, beginning at 1.
        styleText = styleText.mid(1, styleText.size() - 2);
        TTextEdit edit;
        // When the last declaration is gone, the attribute goes too instead of staying behind
        // empty.
        if (styleText.trimmed().isEmpty()) {
            edit = SetTagAttributeText(Target.Text, tag, QStringLiteral("style"), QString(), true);
        } else if (style && style->HasValue && !style->Quote.isNull() &&
                   style->Value == ValueString) {
            // Only the changed declaration moves, inside the attribute's quotes.
            edit = inner;
            // The edit counts from the added brace, the tag from its own start. With the value
            // starting at 12 in the tag, an edit at 1, right behind the brace, lands at 12.
            edit.Offset = style->InnerStart() + inner.Offset - 1;
        } else {
            // Without a quoted value equal to ValueString the offsets of the small edit would not
            // fit, so the whole attribute is written.
            edit = SetTagAttributeText(Target.Text, tag, QStringLiteral("style"),
                                       styleText.trimmed(), false);
        }
        if (!ApplyTargetEdit(Target, edit))
            return false;
        TTagText changed;
        // Read back from the changed tag, since the refresh and the next write start from it. It
        // stays empty when the attribute has been removed.
        ValueString.clear();
        if (ParseTagText(Target.Text, changed))
            if (const int at = changed.IndexOf(QStringLiteral("style")); at >= 0)
                ValueString = changed.Attributes[at].Value;
        return true;
    }
    if (Target.Kind != TInspectorTarget::TKind::Rule)
        return false;
    TDeclarationBlock block;
    // The dialect is that of the document the rule was read from, which need not be the active one
    // by now.
    if (!parseBlockIn(Target.Text, Target.Open, dialectOf(Target.Form), block))
        return false;
    return ApplyTargetEdit(Target,
                           SetDeclaration(Target.Text, block, Name, Value, CurrentRuleLayout()));
}

bool TpnInspector::WriteAttribute(const QString &Name, const QString &Value, bool Remove)
{
    if (!Target.IsValid() || Target.Kind != TInspectorTarget::TKind::Tag)
        return false;
    TTagText tag;
    if (!ParseTagText(Target.Text, tag))
        return false;
    return ApplyTargetEdit(Target, SetTagAttributeText(Target.Text, tag, Name, Value, Remove));
}

// Fills the rows from the text held in Target, without asking the document, and selects the row of
// Name.
void TpnInspector::RefreshFromTarget(const QString &Name, const QString &Value)
{
    Inspector->CloseEditor();
    // Asked first, because in style mode the target is a tag and its attributes would be put into
    // CSS rows.
    if (FlagCSSValueMode) {
        TDeclarationBlock block;
        if (ParseDeclarationBlock(QLatin1Char('{') + ValueString + QLatin1Char('}'), 0, block))
            FillValues(block.Params(), Name, Value);
        return;
    }
    if (Target.Kind == TInspectorTarget::TKind::Rule) {
        TDeclarationBlock block;
        if (parseBlockIn(Target.Text, Target.Open, dialectOf(Target.Form), block))
            FillValues(block.Params(), Name, Value);
    } else if (Target.Kind == TInspectorTarget::TKind::Tag) {
        TTagText tag;
        if (ParseTagText(Target.Text, tag))
            FillValues(tag.Params(), Name, QString());
    }
}

void TpnInspector::ToggleImportant(const QModelIndex &Index)
{
    QStandardItem *row = RowItem(Index);
    if (!isEditorRow(row) || CurrentType != 3)
        return;
    // The mark belongs to the whole declaration, so from a sub-row the property's row is changed.
    if (isSubRow(row))
        row = row->parent();
    QString value = valueOf(row);
    if (value.isEmpty())
        return;
    // TakeImportant strips the mark and tells whether it was there; putting it back with the
    // opposite answer turns "red !important" into "red" and the other way round.
    const bool important = TakeImportant(value);
    InspectorEditValueChanged(row, WithImportant(value, !important));
}

// Forgets rows and target and has the shell run the inspector for the caret again. Without that
// service the panel stays empty.
void TpnInspector::ReloadFromCaret()
{
    ClearInspector();
    Target.Clear();
    if (const auto &invoke = foundation::ChildFormServices().InvokeCodeFeatures)
        invoke(foundation::kCodeFeatureInspector);
}

// Records which piece of which document the rows stand for, so that a later write can be placed
// there.
void TpnInspector::SetTarget(TInspectorTarget::TKind Kind, qint64 Start, const QString &Text,
                             int Open)
{
    documents::TChildForm *form = documents::GetActiveChild();
    // Compared before Target is overwritten. Reading the same text again leaves an open editor
    // alone; anything else closes it, so its value cannot land in another rule.
    const bool sameRule =
        Target.Kind == Kind && Target.Form == form && Target.Start == Start && Target.Text == Text;
    if (!sameRule)
        Inspector->CloseEditor();
    Target.Kind = form ? Kind : TInspectorTarget::TKind::None;
    Target.Form = form;
    // A weak pointer, so the panel does not keep the text of a closed document alive.
    Target.Source = form ? form->SharedSource() : std::weak_ptr<editor::TCustomEasyEditSource>();
    Target.Start = Start;
    Target.Text = Text;
    Target.Open = Open;
    Target.EditCount = form ? form->EditCount : 0;
    if (FWatchedForm != form) {
        // The former document is let go of first, so closing it later does not clear rows that
        // belong to another.
        if (FWatchedForm)
            disconnect(FWatchedForm, nullptr, this, nullptr);
        FWatchedForm = form;
        // A closed document takes its rows along.
        if (form)
            connect(form, &QObject::destroyed, this, [this] { TargetFormGone(); });
    }
}

// The locks are dropped before ClearInspector, which would otherwise return at once and leave the
// closed document's rows standing. FWatchedForm is reset so that SetTarget does not disconnect
// from an object that is gone.
void TpnInspector::TargetFormGone()
{
    Target.Clear();
    FWatchedForm = nullptr;
    LockMain = LockReload = false;
    ClearInspector();
}

// ---------------------------------------------------------------------------
// Editors and their dialogs

std::vector<TListEntry> TpnInspector::ListEntriesFor(const QModelIndex &Index)
{
    std::vector<TListEntry> entries;
    QStandardItem *row = RowItem(Index);
    if (!isEditorRow(row))
        return entries;
    const auto editor = TRowEditor(row->data(RoleEditor).toInt());
    if (editor == TRowEditor::FontList) {
        for (const QString &family : QFontDatabase::families())
            entries.push_back({family, family});
        return entries;
    }
    if (editor == TRowEditor::ClassList || editor == TRowEditor::IdList) {
        // ClassesAndIds joins the names with "|", so they are taken apart at the same sign.
        for (const QString &name :
             ClassesAndIds(editor == TRowEditor::IdList).split(u'|', Qt::SkipEmptyParts))
            entries.push_back({name, name});
        return entries;
    }
    const TInspectorDialogs &d = InspectorDialogs();
    for (const TListEntry &e : ListEntries(row->data(RoleHint).toString(), NumberTypes)) {
        // Plain keywords are always offered; only entries with "..." in the caption open a dialog.
        if (!e.Chooser()) {
            entries.push_back(e);
            continue;
        }
        // A chooser whose dialog is not there is not offered.
        const QString &t = e.Token;
        // These three sorts of token share one number dialog.
        const bool number = t == QLatin1String("<percentage>") || t == QLatin1String("<integer>") ||
                            std::any_of(NumberTypes.begin(), NumberTypes.end(),
                                        [&](const TNumberType &n) { return n.Name == t; });
        if ((t == QLatin1String("<color>") && d.PickColor) ||
            ((t == QLatin1String("<url>") || t == QLatin1String("<imageurl>")) && d.PickFile) ||
            (t == QLatin1String("<text-shadow>") && d.EditTextShadow) ||
            (t == QLatin1String("<box-shadow>") && d.EditBoxShadow) ||
            (t == QLatin1String("<gradient>") && d.EditCssGradient) ||
            (t == QLatin1String("<font>") && d.SelectFontFamily) || (number && d.EditNumberValue))
            entries.push_back(e);
    }
    return entries;
}

// Opens the dialog for a token with the row's present value. Value is touched only when the dialog
// was accepted; writing it is left to the caller.
bool TpnInspector::RunChooser(const QModelIndex &Index, const QString &Token, QString &Value)
{
    QStandardItem *row = RowItem(Index);
    if (!isEditorRow(row))
        return false;
    const TInspectorDialogs &d = InspectorDialogs();
    QString value = valueOf(row);
    // The dialogs get the bare value; the mark is put back on the result.
    const bool important = TakeImportant(value);
    bool ok = false;
    if (Token == QLatin1String("<color>") && d.PickColor) {
        ok = d.PickColor(window(), value);
    } else if ((Token == QLatin1String("<url>") || Token == QLatin1String("<imageurl>")) &&
               d.PickFile) {
        ok = d.PickFile(window(), value, Token == QLatin1String("<imageurl>"));
        // CSS needs the address as url(...), whereas an attribute takes it as it is.
        if (ok && CurrentType == 3)
            value = QStringLiteral("url(") + value + QLatin1Char(')');
    } else if (Token == QLatin1String("<text-shadow>") && d.EditTextShadow) {
        ok = d.EditTextShadow(window(), value);
    } else if (Token == QLatin1String("<box-shadow>") && d.EditBoxShadow) {
        ok = d.EditBoxShadow(window(), value);
    } else if (Token == QLatin1String("<gradient>") && d.EditCssGradient) {
        ok = d.EditCssGradient(window(), value);
    } else if (Token == QLatin1String("<percentage>") && d.EditNumberValue) {
        ok = d.EditNumberValue(window(), value, 2, QString());
    } else if (Token == QLatin1String("<font>") && d.SelectFontFamily) {
        ok = d.SelectFontFamily(window(), value);
    } else if (Token == QLatin1String("<integer>") && d.EditNumberValue) {
        ok = d.EditNumberValue(window(), value, 0, QString());
    } else if (d.EditNumberValue) {
        for (size_t i = 0; i < NumberTypes.size(); ++i)
            if (NumberTypes[i].Name == Token) {
                // The first number type opens like "<integer>", with 0 and no units; the others
                // pass 1 and their unit list, such as "px|em". "<percentage>" and "<integer>" are
                // caught above and do not reach this loop.
                ok = i == 0 ? d.EditNumberValue(window(), value, 0, QString())
                            : d.EditNumberValue(window(), value, 1, NumberTypes[i].Typestr);
                break;
            }
    }
    if (ok)
        Value = WithImportant(value, important);
    return ok;
}

// A row has a button only when the dialog behind it is there. The style row needs none, since its
// button changes what the grid shows.
bool TpnInspector::HasButton(const QModelIndex &Index) const
{
    QStandardItem *row = RowItem(Index);
    if (!isEditorRow(row))
        return false;
    const TInspectorDialogs &d = InspectorDialogs();
    switch (TRowEditor(row->data(RoleEditor).toInt())) {
    case TRowEditor::Url:
    case TRowEditor::ImageUrl:
        return bool(d.PickFile);
    case TRowEditor::Color:
        return bool(d.PickColor);
    case TRowEditor::Font:
        return bool(d.SelectFontFamily);
    case TRowEditor::TextShadow:
        return bool(d.EditTextShadow);
    case TRowEditor::BoxShadow:
        return bool(d.EditBoxShadow);
    case TRowEditor::Gradient:
        return bool(d.EditCssGradient);
    case TRowEditor::Style:
        return true;
    default:
        return false;
    }
}

// True when Value holds a result to be written. The style button gives false, as it has no value
// to hand back.
bool TpnInspector::RunButton(const QModelIndex &Index, QString &Value)
{
    QStandardItem *row = RowItem(Index);
    if (!isEditorRow(row))
        return false;
    const TInspectorDialogs &d = InspectorDialogs();
    QString value = valueOf(row);
    switch (TRowEditor(row->data(RoleEditor).toInt())) {
    case TRowEditor::Url:
        return RunChooser(Index, QStringLiteral("<url>"), Value);
    case TRowEditor::ImageUrl:
        return RunChooser(Index, QStringLiteral("<imageurl>"), Value);
    case TRowEditor::Color:
        return RunChooser(Index, QStringLiteral("<color>"), Value);
    case TRowEditor::TextShadow:
        return RunChooser(Index, QStringLiteral("<text-shadow>"), Value);
    case TRowEditor::BoxShadow:
        return RunChooser(Index, QStringLiteral("<box-shadow>"), Value);
    case TRowEditor::Gradient:
        return RunChooser(Index, QStringLiteral("<gradient>"), Value);
    case TRowEditor::Font: {
        const bool important = TakeImportant(value);
        if (!d.SelectFontFamily || !d.SelectFontFamily(window(), value))
            return false;
        Value = WithImportant(value, important);
        return true;
    }
    case TRowEditor::Style:
        // The switch comes later from the timer, which takes the style from the focused row, so
        // that row is made current now.
        Inspector->SetCurrentRow(Index.sibling(Index.row(), 0));
        StyleButtonClick();
        return false;
    default:
        return false;
    }
}

QString TpnInspector::ListChoiceValue(const QModelIndex &Index, const QString &Keyword) const
{
    // TakeImportant changes a local copy only. Choosing "red" over "blue !important" gives "red
    // !important".
    QString current = valueOf(RowItem(Index));
    return WithImportant(Keyword, TakeImportant(current));
}

// The class or id names found for the target's document, without duplicates, sorted regardless of
// case and joined with "|". Empty when there is no document.
QString TpnInspector::ClassesAndIds(bool Ids) const
{
    documents::TChildForm *form = Target.Form;
    if (!form)
        return QString();
    language::TCSSItems items;
    language::TStyleSelectors selectors;
    language::CollectHtmlCssItems(form->TextWithBreaks(), QString(), form->FName, true, items,
                                  Ids ? 2 : 1, language::TStyleSearch(), selectors);
    QStringList names;
    for (const language::TCSSItem &item : items)
        if (!names.contains(item.Name))
            names << item.Name;
    names.sort(Qt::CaseInsensitive);
    return names.join(u'|');
}

// Loading the style rows deletes the row whose button is being clicked, so it waits for the timer.
void TpnInspector::StyleButtonClick()
{
    FlagCSSButtonClick = true;
    Timer->start();
}

void TpnInspector::TimerTimer()
{
    // Without a pending style click the timer just commits the open editor.
    if (!FlagCSSButtonClick) {
        Inspector->CommitEditor();
        return;
    }
    FlagCSSButtonClick = false;
    QStandardItem *row = FocusedRow();
    // Value and tag name are taken before the load, which clears the rows and CurrentItem. Target
    // is still the tag, as WriteDeclaration needs it for style rows.
    ValueString = row ? valueOf(row) : QString();
    FStyleTag = CurrentItem;
    TryLoadCSS(QLatin1Char('{') + ValueString + QLatin1Char('}'), 1, true);
}

void TpnInspector::btnSortClick()
{
    // A reference, so the flip changes the option itself, which BuildCssRows reads.
    bool &sort = foundation::Options.Settings.InspectorSort;
    sort = !sort;
    btnSort->setChecked(sort);
    const bool styleMode = FlagCSSValueMode;
    LockReload = false;
    // Also resets CurrentType, without which LoadInspector would keep the rows in their old
    // arrangement.
    ClearInspector();
    if (styleMode) {
        // The style rows are rebuilt from ValueString, because the caret may be in the tag but
        // outside the style value, and following it would show the attributes instead.
        TryLoadCSS(QLatin1Char('{') + ValueString + QLatin1Char('}'), 1, true);
    } else if (const auto &invoke = foundation::ChildFormServices().InvokeCodeFeatures) {
        invoke(foundation::kCodeFeatureInspector);
    }
}

// Shows the browser support of the current property in the strip below the grid. A sub-row stands
// for its shorthand; a group or an attribute row clears the strip.
void TpnInspector::InspectorChangeNode()
{
    QStandardItem *row = FocusedRow();
    if (row && isSubRow(row))
        row = row->parent();
    const QString property = CurrentType == 3 && row ? row->text() : QString();
    if (property.isEmpty()) {
        PanelCSS->Clear();
        return;
    }
    const auto compat = FHasCompat ? CachedDataFile(CompatFile()) : nullptr;
    // Without the data file there is nothing to show for any property, so the strip is hidden and
    // not just cleared.
    if (!compat) {
        PanelCSS->hide();
        return;
    }
    // A property the data has no entry for (a custom property, one newer
    // than the data) has no known support: nothing is claimed for it.
    if (!compat->SectionExists(property)) {
        PanelCSS->Clear();
        return;
    }
    const TCompatStatus status = ReadCompatStatus(*compat, property);
    for (int i = 0; i < 6; ++i)
        csstatus[i] = status.Values[i];
    PanelCSS->SetStatus(status);
}

} // namespace webtools
