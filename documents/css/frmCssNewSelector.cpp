/*
 * Runs a dialog that composes CSS selectors and gathers them in a list. Changes in the wizard's
 * boxes end in RebuildSelector, which writes the combined text into edSelector, and AddSelector
 * copies that text into lbSelectors. SelectorCode turns the list, and not the edit box, into the
 * final code. The constructor builds and connects the widgets; the first showEvent loads the tag
 * names and the stored insertion choice, which accept writes back. updateOk enables OK only while
 * there is something to insert.
 */
#include "documents/css/frmCssNewSelector.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace documents {

namespace {

// Read in showEvent and written in accept; both must use the same name or the choice is not
// remembered.
const char kSingleSelectorValue[] = "SingleSelector";

// The combinators in the order of the list, and the text each puts between
// the two groups.
const struct {
    // The row number in cbxCombinator is the index into this table, so the order here decides what
    // each row does. Row 0 must stay the one without a second group, because the code tests for an
    // index above 0.
    const char *Caption;
    const char *Joint;
    const QString *FirstGroup; // none: the box keeps "Apply style to"
} kCombinators[] = {{"None", "", nullptr},
                    {"Descendant", " ", &foundation::strAncestor},
                    {"> Child", " > ", &foundation::strParent},
                    {"+ Direct sibling", " + ", &foundation::strSibling},
                    {"~ Sibling", " ~ ", &foundation::strSibling}};

// Joins the three parts without spaces, since a space would mean a descendant in CSS: "a", ".nav"
// and ":hover" give "a.nav:hover". An empty part adds nothing.
QString groupText(const QComboBox *Element, const QLineEdit *Name, const QComboBox *Pseudo)
{
    return Element->currentText().trimmed() + Name->text().trimmed() +
           Pseudo->currentText().trimmed();
}

// Reads the tag names for the document type in use: the current document's if the service is set
// and gives one, else the one from the options. A name without a definition file falls back to
// HTML 5.
QStringList tagNames()
{
    const auto &docs = foundation::DocumentServices();
    QString spec = docs.GetCurrentHtmlSpec ? docs.GetCurrentHtmlSpec() : QString();
    if (spec.isEmpty())
        spec = foundation::Options.HTML.HTMLSpec;
    const QString folder = foundation::GetExeDir() + QStringLiteral("data/mldefs/");
    QString file = folder + spec + QStringLiteral(".ini");
    if (!QFileInfo(file).isFile())
        file = folder + QStringLiteral("HTML 5.ini");
    QStringList names;
    try {
        foundation::TMemDataFile defs(file);
        // The list holds bare names, one a line.
        QStringList lines;
        defs.ReadSectionValues(QStringLiteral("%tags"), lines);
        // Only the part before a "=" counts, and lines that are blank there are skipped.
        for (const QString &line : std::as_const(lines))
            if (const QString tag = line.section(u'=', 0, 0).trimmed(); !tag.isEmpty())
                names << tag;
    } catch (...) {
        // A failed read drops even the names already gathered. The dialog still works, as the
        // element boxes accept typed text.
        names.clear();
    }
    return names;
}

void setBold(QGroupBox *Box, bool Bold)
{
    QFont font = Box->font();
    font.setBold(Bold);
    Box->setFont(font);
    // The controls inside keep the normal weight.
    for (QWidget *child : Box->findChildren<QWidget *>()) {
        // A widget without a weight of its own inherits the box's. Setting it explicitly on each
        // child stops the bold title from spreading to the labels and edits.
        QFont f = child->font();
        f.setBold(false);
        child->setFont(f);
    }
}

} // namespace

// Entries with "()" are inserted with empty brackets, for the user to fill in the editable box.
// The constructor puts this list into the first group, and showEvent copies it from there to the
// second.
QStringList TfmCssNewSelector::PseudoClasses()
{
    return {":active",
            ":checked",
            ":disabled",
            ":empty",
            ":enabled",
            ":first-child",
            ":first-of-type",
            ":focus",
            ":hover",
            ":lang()",
            ":last-child",
            ":last-of-type",
            ":link",
            ":not()",
            ":nth-child()",
            ":nth-last-child()",
            ":nth-last-of-type()",
            ":nth-of-type()",
            ":only-child",
            ":only-of-type",
            ":root",
            ":target",
            ":visited",
            "::after",
            "::before",
            "::first-letter",
            "::first-line"};
}

// Gives a name the mark of its kind, looking only at the first character. With Id set, "nav" and
// ".nav" both become "#nav", and "#nav" stays as it is. Empty text stays empty, so a cleared box
// leaves no lone mark in the selector.
QString TfmCssNewSelector::MarkName(const QString &Text, bool Id)
{
    const QChar mark = Id ? u'#' : u'.';
    const QChar other = Id ? u'.' : u'#';
    if (Text.isEmpty() || Text.startsWith(mark))
        return Text;
    if (Text.startsWith(other))
        return mark + Text.mid(1);
    return mark + Text;
}

TfmCssNewSelector::TfmCssNewSelector(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmCssNewSelector"));
    setWindowTitle(QStringLiteral("New Selector"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 3);

    auto *selectorRow = new QHBoxLayout;
    auto *selectorLabel = new QLabel(QStringLiteral("Selector:"), this);
    edSelector = new QLineEdit(this);
    edSelector->setObjectName(QStringLiteral("edSelector"));
    edSelector->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    selectorLabel->setBuddy(edSelector);
    btnAdd = new QPushButton(QStringLiteral("Add >>"), this);
    // Push buttons in a dialog are auto-default unless told otherwise; turning this off leaves
    // Enter to the default button, OK.
    btnAdd->setAutoDefault(false);
    selectorRow->addWidget(selectorLabel);
    selectorRow->addWidget(edSelector, 1);
    selectorRow->addWidget(btnAdd);
    left->addLayout(selectorRow);
    auto *wizard = new QLabel(QStringLiteral("Selector Wizard"), this);
    QFont bold = wizard->font();
    bold.setBold(true);
    wizard->setFont(bold);
    left->addWidget(wizard);
    left->addWidget(
        new QLabel(QStringLiteral("Use the wizard below to generate a new selector."), this));

    // One group: element, class or id, pseudo-class.
    auto makeGroup = [this](QGroupBox *&Box, QComboBox *&Element, QRadioButton *&Class,
                            QRadioButton *&Id, QLineEdit *&Name, QComboBox *&Pseudo) {
        // The parameters are references to the member pointers, so each call fills one group's set
        // of members. Qt's parent links own the widgets.
        Box = new QGroupBox(QStringLiteral("Apply style to"), this);
        auto *grid = new QGridLayout(Box);
        Element = new QComboBox(Box);
        Element->setEditable(true);
        // Typed text is used for the selector but does not become a new entry of the list.
        Element->setInsertPolicy(QComboBox::NoInsert);
        auto *elementLabel = new QLabel(QStringLiteral("&HTML element:"), Box);
        elementLabel->setBuddy(Element);
        grid->addWidget(elementLabel, 0, 0);
        grid->addWidget(Element, 0, 1, 1, 2);
        Class = new QRadioButton(QStringLiteral("&Class:"), Box);
        Id = new QRadioButton(QStringLiteral("&ID:"), Box);
        Class->setChecked(true);
        auto *kind = new QButtonGroup(Box);
        kind->addButton(Class);
        kind->addButton(Id);
        auto *kinds = new QVBoxLayout;
        kinds->addWidget(Class);
        kinds->addWidget(Id);
        grid->addLayout(kinds, 1, 0);
        Name = new QLineEdit(Box);
        grid->addWidget(Name, 1, 1, 1, 2);
        Pseudo = new QComboBox(Box);
        Pseudo->setEditable(true);
        Pseudo->setInsertPolicy(QComboBox::NoInsert);
        auto *pseudoLabel = new QLabel(QStringLiteral("&Pseudo class:"), Box);
        pseudoLabel->setBuddy(Pseudo);
        grid->addWidget(pseudoLabel, 2, 0);
        grid->addWidget(Pseudo, 2, 1, 1, 2);
    };
    makeGroup(gbFirst, lbHTML, rbClass, rbID, cbxClass, lbPseudoElement);
    left->addWidget(gbFirst);
    lbPseudoElement->addItem(QString());
    lbPseudoElement->addItems(PseudoClasses());

    auto *combinatorRow = new QHBoxLayout;
    cbxCombinator = new QComboBox(this);
    for (const auto &c : kCombinators)
        cbxCombinator->addItem(QString::fromLatin1(c.Caption));
    auto *combinatorLabel = new QLabel(QStringLiteral("Combinator:"), this);
    combinatorLabel->setBuddy(cbxCombinator);
    combinatorRow->addWidget(combinatorLabel);
    combinatorRow->addWidget(cbxCombinator, 1);
    left->addLayout(combinatorRow);

    makeGroup(gbSecond, lbHTML2, tbClass2, rbID2, cbxClass2, lbPseudoElement2);
    // Shown by combinatorChanged once a combinator other than "None" is chosen.
    gbSecond->hide();
    left->addWidget(gbSecond);
    left->addStretch(1);

    // The list of selectors and how they go in.
    auto *right = new QVBoxLayout;
    outer->addLayout(right, 2);
    auto *listLabel = new QLabel(QStringLiteral("Se&lectors:"), this);
    lbSelectors = new QListWidget(this);
    lbSelectors->setObjectName(QStringLiteral("lbSelectors"));
    // Lets eventFilter catch the Delete key while the list has the focus.
    lbSelectors->installEventFilter(this);
    listLabel->setBuddy(lbSelectors);
    right->addWidget(listLabel);
    auto *listRow = new QHBoxLayout;
    listRow->addWidget(lbSelectors, 1);
    auto *listButtons = new QVBoxLayout;
    btnRemove = new QPushButton(QStringLiteral("Remove"), this);
    btnRemove->setToolTip(QStringLiteral("Remove the selected selector"));
    btnUp = new QPushButton(QStringLiteral("Up"), this);
    btnUp->setToolTip(QStringLiteral("Move the selected selector up"));
    btnDown = new QPushButton(QStringLiteral("Down"), this);
    btnDown->setToolTip(QStringLiteral("Move the selected selector down"));
    for (QPushButton *b : {btnRemove, btnUp, btnDown}) {
        b->setAutoDefault(false);
        listButtons->addWidget(b);
    }
    listButtons->addStretch(1);
    listRow->addLayout(listButtons);
    right->addLayout(listRow, 1);
    rbSingle = new QRadioButton(QStringLiteral("Insert as si&ngle selector"), this);
    rbSeparate = new QRadioButton(QStringLiteral("Insert as sep&arate selectors"), this);
    rbSingle->setChecked(true);
    auto *insertion = new QButtonGroup(this);
    insertion->addButton(rbSingle);
    insertion->addButton(rbSeparate);
    right->addWidget(rbSingle);
    right->addWidget(rbSeparate);

    auto *buttons = new QDialogButtonBox(this);
    btnOK = buttons->addButton(QDialogButtonBox::Ok);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnHelp = buttons->addButton(QDialogButtonBox::Help);
    btnHelp->setToolTip(QStringLiteral("Help"));
    btnOK->setDefault(true);
    right->addWidget(buttons);

    // The slot is virtual, so OK runs this class's accept, with its check for an empty list, and
    // not the base version directly.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [] {
        if (const auto &open = foundation::ShellServices().OpenUrl)
            open(foundation::ProductURLs.strURLHelp + QStringLiteral("css/dlgselector.htm"));
    });
    connect(btnAdd, &QPushButton::clicked, this, [this] { AddSelector(); });
    connect(btnRemove, &QPushButton::clicked, this, [this] { RemoveSelector(); });
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveSelector(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveSelector(1); });
    // These boxes are editable, so the signal comes for typed text as well as for a chosen entry.
    // Each rebuild replaces the whole of edSelector, including text typed there by hand.
    for (QComboBox *box : {lbHTML, lbPseudoElement, lbHTML2, lbPseudoElement2})
        connect(box, &QComboBox::currentTextChanged, this, [this] { RebuildSelector(); });
    connect(cbxCombinator, &QComboBox::currentIndexChanged, this, [this] {
        combinatorChanged();
        RebuildSelector();
    });
    // Uses clicked and textEdited because they report user actions only. The setText in markGroup
    // therefore does not call markGroup again, and checking a button from code does not move the
    // focus.
    auto nameRules = [this](QRadioButton *Class, QRadioButton *Id, QLineEdit *Box) {
        connect(Class, &QRadioButton::clicked, this, [this, Box] { markGroup(Box, false); });
        connect(Id, &QRadioButton::clicked, this, [this, Box] { markGroup(Box, true); });
        connect(Box, &QLineEdit::textEdited, this,
                [this, Box, Id] { markGroup(Box, Id->isChecked()); });
    };
    nameRules(rbClass, rbID, cbxClass);
    nameRules(tbClass2, rbID2, cbxClass2);
    connect(edSelector, &QLineEdit::textChanged, this, [this] { updateOk(); });
    // Listening to the model covers every way the list changes, so the methods that add, remove or
    // move entries need not call updateOk themselves.
    connect(lbSelectors->model(), &QAbstractItemModel::rowsInserted, this, [this] { updateOk(); });
    connect(lbSelectors->model(), &QAbstractItemModel::rowsRemoved, this, [this] { updateOk(); });
    updateOk();
}

void TfmCssNewSelector::updateOk()
{
    btnOK->setEnabled(lbSelectors->count() > 0 || !edSelector->text().trimmed().isEmpty());
}

// Fills the dialog on its first showing only; showing it again keeps the boxes and the list as the
// user left them.
void TfmCssNewSelector::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (FShown)
        return;
    FShown = true;
    gbFirst->setTitle(gbSecond->title());
    {
        foundation::TRegistryAPI reg(false);
        // Without a stored value the constructor's choice, a single selector, stays.
        if (reg.OpenKey(QString::fromLatin1(foundation::kOptionsKey), false) &&
            reg.ValueExists(QString::fromLatin1(kSingleSelectorValue))) {
            const bool single = reg.ReadBool(QString::fromLatin1(kSingleSelectorValue));
            rbSingle->setChecked(single);
            rbSeparate->setChecked(!single);
        }
    }
    // The universal selector comes first and is offered even when no tag names could be read.
    const QStringList tags = QStringList{QStringLiteral("*")} + tagNames();
    for (QComboBox *box : {lbHTML, lbHTML2}) {
        // Without the blocker, clearing and refilling could fire currentTextChanged and so let
        // RebuildSelector overwrite edSelector. The empty first entry means no element.
        const QSignalBlocker block(box);
        box->clear();
        box->addItem(QString());
        box->addItems(tags);
        box->setCurrentIndex(0);
    }
    {
        const QSignalBlocker block(lbPseudoElement2);
        lbPseudoElement2->clear();
        for (int i = 0; i < lbPseudoElement->count(); ++i)
            lbPseudoElement2->addItem(lbPseudoElement->itemText(i));
    }
    // Setting the index it already has emits no signal, so combinatorChanged is called directly to
    // bring titles and weights in line.
    cbxCombinator->setCurrentIndex(0);
    combinatorChanged();
    edSelector->setFocus();
}

void TfmCssNewSelector::combinatorChanged()
{
    // An index of -1, meaning no selection, is treated as row 0, "None", which keeps the table
    // access in range.
    const int index = std::max(0, cbxCombinator->currentIndex());
    const bool second = index > 0;
    gbSecond->setVisible(second);
    // Bold marks the group that receives the style. With a combinator that is the second one, as a
    // CSS selector matches its rightmost part; the first then takes the title of its relation,
    // such as the parent.
    setBold(gbSecond, second);
    setBold(gbFirst, !second);
    const QString *first = kCombinators[index].FirstGroup;
    gbFirst->setTitle(first ? *first : QStringLiteral("Apply style to"));
}

// Builds the text from the current state of the boxes: "ul", the row "> Child" and "li" with ".on"
// give "ul > li.on". With "None" the second group is left out, though its boxes keep their
// contents.
void TfmCssNewSelector::RebuildSelector()
{
    QString text = groupText(lbHTML, cbxClass, lbPseudoElement);
    const int index = cbxCombinator->currentIndex();
    if (index > 0) {
        text += QString::fromLatin1(kCombinators[index].Joint);
        text += groupText(lbHTML2, cbxClass2, lbPseudoElement2);
    }
    // The change of text also triggers updateOk through textChanged.
    edSelector->setText(text);
    edSelector->setCursorPosition(int(text.size()));
}

// Corrects the mark as the user types or switches the kind: "n" typed with Class checked becomes
// ".n", and a click on ID turns it into "#n". The caret goes to the end each time, behind the
// added mark. The rebuild is called here because no signal of the name box leads to it directly.
void TfmCssNewSelector::markGroup(QLineEdit *Box, bool Id)
{
    const QString marked = MarkName(Box->text(), Id);
    if (marked != Box->text())
        Box->setText(marked);
    Box->setFocus();
    Box->setCursorPosition(int(Box->text().size()));
    RebuildSelector();
}

// Blank text is ignored, and equal entries may be added more than once. The new row becomes
// current, so Remove, Up and Down act on it. The text stays in edSelector as a start for the next
// selector.
void TfmCssNewSelector::AddSelector()
{
    const QString text = edSelector->text().trimmed();
    if (text.isEmpty())
        return;
    lbSelectors->addItem(text);
    lbSelectors->setCurrentRow(lbSelectors->count() - 1);
    edSelector->setFocus();
}

void TfmCssNewSelector::RemoveSelector()
{
    const int row = lbSelectors->currentRow();
    if (row < 0)
        return;
    // takeItem hands the item over to the caller, so it must be deleted here.
    delete lbSelectors->takeItem(row);
    // The entry that followed moves up and is selected. Removing row 2 of three leaves two
    // entries, so min(2, 1) selects row 1, the new last one.
    if (lbSelectors->count() > 0)
        lbSelectors->setCurrentRow(std::min(row, lbSelectors->count() - 1));
}

// By is -1 for up and 1 for down. Nothing happens without a selection or when the move would pass
// either end of the list.
void TfmCssNewSelector::MoveSelector(int By)
{
    const int row = lbSelectors->currentRow();
    const int to = row + By;
    if (row < 0 || to < 0 || to >= lbSelectors->count())
        return;
    // The same item goes back in, so the list owns it again and nothing is deleted. The current
    // row is set afterwards to let repeated clicks carry the entry further.
    QListWidgetItem *item = lbSelectors->takeItem(row);
    lbSelectors->insertItem(to, item);
    lbSelectors->setCurrentRow(to);
}

// For the entries "h1" and "h2" this gives "h1, h2" as a single selector and "h1;h2;" as separate
// ones, where each entry, the last included, ends in ";". An empty list gives empty text.
QString TfmCssNewSelector::SelectorCode() const
{
    QStringList entries;
    for (int i = 0; i < lbSelectors->count(); ++i)
        entries << lbSelectors->item(i)->text();
    if (rbSingle->isChecked())
        return entries.join(QStringLiteral(", "));
    QString code;
    for (const QString &entry : std::as_const(entries))
        code += entry + u';';
    return code;
}

// Text still in edSelector is taken over only if the list is empty; with entries present it is
// left out. If the list is empty even then, the dialog stays open and the choice is not stored.
void TfmCssNewSelector::accept()
{
    // A rule without a selector is no rule.
    if (lbSelectors->count() == 0)
        AddSelector();
    if (lbSelectors->count() == 0)
        return;
    try {
        foundation::TRegistryAPI reg(false);
        if (reg.OpenKey(QString::fromLatin1(foundation::kOptionsKey), true))
            reg.WriteBool(QString::fromLatin1(kSingleSelectorValue), rbSingle->isChecked());
    } catch (...) {
        // The choice is only a convenience; the selectors still go in.
    }
    QDialog::accept();
}

// Returning true uses up the key, so the list does not handle it as well. Other events go on to
// the base class.
bool TfmCssNewSelector::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == lbSelectors && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(Event)->key() == Qt::Key_Delete) {
        RemoveSelector();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

} // namespace documents
