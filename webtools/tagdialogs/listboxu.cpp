#include "webtools/tagdialogs/listboxu.h"

#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace webtools {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kYes = QStringLiteral("Yes");
const QString kNo = QStringLiteral("No");

void setSubItems(QTreeWidgetItem *Item, const QString &SubItemsText)
{
    for (int c = 1; c < Item->columnCount(); ++c)
        Item->setText(c, QString());
    const QStringList subs = SubItemsText.split(kCrLf);
    for (int i = 0; i < subs.size(); ++i)
        Item->setText(i + 1, subs.at(i));
}

// The sub-items of an option: the selected flag, and the value when it has one.
QString subItemsText(bool Selected, const QString &Value)
{
    return (Selected ? kYes : kNo) + (Value.isEmpty() ? QString() : kCrLf + Value);
}

void swapItems(QTreeWidget *List, int From, int To)
{
    QTreeWidgetItem *moved = List->takeTopLevelItem(From);
    List->insertTopLevelItem(To, moved);
    List->setCurrentItem(moved);
    moved->setSelected(true);
}

} // namespace

void DeleteSelectedListItem(QTreeWidget *List)
{
    const QList<QTreeWidgetItem *> selected = List->selectedItems();
    if (selected.isEmpty())
        return;
    delete selected.first();
}

void MoveListItemUp(QTreeWidget *List)
{
    QTreeWidgetItem *item = List->currentItem();
    if (!item)
        return;
    const int i = List->indexOfTopLevelItem(item);
    if (i > 0)
        swapItems(List, i, i - 1);
}

void MoveListItemDown(QTreeWidget *List)
{
    QTreeWidgetItem *item = List->currentItem();
    if (!item)
        return;
    const int i = List->indexOfTopLevelItem(item);
    if (i >= 0 && i + 1 < List->topLevelItemCount())
        swapItems(List, i, i + 1);
}

QTreeWidgetItem *AddListItem(QTreeWidget *List, const QString &Caption, const QString &SubItemsText)
{
    auto *item = new QTreeWidgetItem(List);
    SetListItem(item, Caption, SubItemsText);
    return item;
}

void SetListItem(QTreeWidgetItem *Item, const QString &Caption, const QString &SubItemsText)
{
    Item->setText(0, Caption);
    setSubItems(Item, SubItemsText);
}

// ---- item editor --------------------------------------------------------------

TListItemForm::TListItemForm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(tr("Add List Item"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edChoice = new QLineEdit(this);
    cbSelected = new QCheckBox(tr("&Selected"), this);
    edValue = new QLineEdit(this);
    form->addRow(tr("&Choice:"), edChoice);
    form->addRow(cbSelected);
    form->addRow(tr("&Value:"), edValue);
    top->addLayout(form);
    auto *box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(box, &QDialogButtonBox::accepted, this, &TListItemForm::accept);
    connect(box, &QDialogButtonBox::rejected, this, &TListItemForm::reject);
    connect(box, &QDialogButtonBox::helpRequested, this,
            [] { foundation::ShowHtmlElementHelp(QStringLiteral("option")); });
    top->addWidget(box);
    edChoice->setFocus();
}

void TListItemForm::accept()
{
    if (edChoice->text().isEmpty()) {
        QApplication::beep();
        foundation::ShowMessage(foundation::NoChoiceVal, foundation::MessageKind::Warning);
        edChoice->setFocus();
        return;
    }
    QDialog::accept();
}

// ---- list box -----------------------------------------------------------------

TListBoxForm::TListBoxForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("List Box"));
    auto *top = new QVBoxLayout(this);
    auto *general = new QGroupBox(tr("General"), this);
    auto *gf = new QFormLayout(general);
    edName = new QLineEdit(general);
    edID = new QLineEdit(general);
    gf->addRow(tr("&Name:"), edName);
    gf->addRow(tr("&ID:"), edID);
    top->addWidget(general);

    auto *items = new QHBoxLayout;
    ItemList = new QTreeWidget(this);
    ItemList->setObjectName(QStringLiteral("ItemList"));
    ItemList->setColumnCount(3);
    ItemList->setHeaderLabels({tr("Choice"), tr("Selected"), tr("Value")});
    ItemList->setRootIsDecorated(false);
    ItemList->setSelectionMode(QAbstractItemView::SingleSelection);
    items->addWidget(ItemList, 1);
    auto *buttons = new QVBoxLayout;
    btnAdd = new QPushButton(tr("Add..."), this);
    btnRemove = new QPushButton(tr("Remove"), this);
    btnEdit = new QPushButton(tr("Edit..."), this);
    btnUp = new QToolButton(this);
    btnUp->setArrowType(Qt::UpArrow);
    btnUp->setToolTip(tr("Move Up"));
    btnDown = new QToolButton(this);
    btnDown->setArrowType(Qt::DownArrow);
    btnDown->setToolTip(tr("Move Down"));
    // Return answers the dialog, whichever list button was used last.
    for (QPushButton *b : {btnAdd, btnRemove, btnEdit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    auto *moves = new QHBoxLayout;
    moves->addWidget(btnUp);
    moves->addWidget(btnDown);
    buttons->addLayout(moves);
    buttons->addStretch();
    items->addLayout(buttons);
    top->addLayout(items);

    auto *options = new QGroupBox(tr("Options"), this);
    auto *of = new QFormLayout(options);
    edHeight = new QLineEdit(options);
    edTab = new QLineEdit(options);
    MakeNumberField(edHeight, 999);
    MakeNumberField(edTab, 999);
    cbDisabled = new QCheckBox(tr("&Disabled"), options);
    cbMultiple = new QCheckBox(tr("&Allow multiple selections"), options);
    of->addRow(tr("&Height:"), edHeight);
    of->addRow(tr("&Tab order:"), edTab);
    of->addRow(cbDisabled);
    of->addRow(cbMultiple);
    top->addWidget(options);
    top->addWidget(MakeButtons());

    btnRemove->setEnabled(false);
    btnEdit->setEnabled(false);
    btnUp->setEnabled(false);
    btnDown->setEnabled(false);
    connect(btnAdd, &QPushButton::clicked, this, &TListBoxForm::AddItem);
    connect(btnEdit, &QPushButton::clicked, this, &TListBoxForm::EditItem);
    connect(btnRemove, &QPushButton::clicked, this, &TListBoxForm::RemoveItem);
    connect(btnUp, &QToolButton::clicked, this, [this] {
        MoveListItemUp(ItemList);
        SetButtons();
    });
    connect(btnDown, &QToolButton::clicked, this, [this] {
        MoveListItemDown(ItemList);
        SetButtons();
    });
    connect(ItemList, &QTreeWidget::currentItemChanged, this, [this] { SetButtons(); });
    connect(ItemList, &QTreeWidget::itemDoubleClicked, this, [this] { EditItem(); });
    connect(cbMultiple, &QCheckBox::toggled, this, &TListBoxForm::multipleToggled);
}

void TListBoxForm::SetButtons()
{
    const bool focused = !DoingReplace() && ItemList->currentItem() != nullptr;
    if (DoingReplace())
        btnAdd->setEnabled(false);
    for (QWidget *w : {static_cast<QWidget *>(btnRemove), static_cast<QWidget *>(btnEdit),
                       static_cast<QWidget *>(btnUp), static_cast<QWidget *>(btnDown)})
        w->setEnabled(focused);
}

bool TListBoxForm::runEditor(TListItemForm &Editor)
{
    if (!ItemEditorRunner)
        return Editor.exec() == QDialog::Accepted;
    if (!ItemEditorRunner(Editor))
        return false;
    Editor.accept();
    return Editor.result() == QDialog::Accepted;
}

void TListBoxForm::AddItem()
{
    TListItemForm editor(this);
    if (!runEditor(editor))
        return;
    if (editor.cbSelected->isChecked() && !cbMultiple->isChecked())
        for (int i = 0; i < ItemList->topLevelItemCount(); ++i)
            ItemList->topLevelItem(i)->setText(1, kNo);
    QTreeWidgetItem *item =
        AddListItem(ItemList, editor.edChoice->text(),
                    subItemsText(editor.cbSelected->isChecked(), editor.edValue->text()));
    ItemList->setCurrentItem(item);
    SetButtons();
}

void TListBoxForm::EditItem()
{
    QTreeWidgetItem *item = ItemList->currentItem();
    if (!item || DoingReplace())
        return;
    TListItemForm editor(this);
    editor.edChoice->setText(item->text(0));
    editor.cbSelected->setChecked(item->text(1) == kYes);
    editor.edValue->setText(item->text(2));
    if (!runEditor(editor))
        return;
    SetListItem(item, editor.edChoice->text(),
                subItemsText(editor.cbSelected->isChecked(), editor.edValue->text()));
    SetButtons();
}

void TListBoxForm::RemoveItem()
{
    DeleteSelectedListItem(ItemList);
    SetButtons();
}

bool TListBoxForm::Validate() const
{
    int selected = 0;
    for (int i = 0; i < ItemList->topLevelItemCount(); ++i)
        if (ItemList->topLevelItem(i)->text(1) == kYes)
            ++selected;
    return selected <= 1;
}

void TListBoxForm::multipleToggled(bool On)
{
    if (On || Validate())
        return;
    QApplication::beep();
    foundation::ShowMessage(foundation::NoMultiple, foundation::MessageKind::Warning);
    cbMultiple->setFocus();
}

void TListBoxForm::Prepare()
{
    edHeight->setText(QStringLiteral("1"));
    edTab->clear();
    if (!DoingReplace())
        return;
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        if (n == QLatin1String("name"))
            edName->setText(Value);
        else if (n == QLatin1String("id"))
            edID->setText(Value);
        else if (n == QLatin1String("size"))
            edHeight->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("tabindex"))
            edTab->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("multiple")) {
            const QSignalBlocker quiet(cbMultiple);
            cbMultiple->setChecked(!Value.isEmpty());
        } else if (n == QLatin1String("disabled"))
            cbDisabled->setChecked(!Value.isEmpty());
    });
    ItemList->setEnabled(false);
    QPalette grey = ItemList->palette();
    grey.setColor(QPalette::Base, QColor(0xC0, 0xC0, 0xC0));
    ItemList->setPalette(grey);
    SetButtons();
}

bool TListBoxForm::BuildAnswer()
{
    QString tag = QStringLiteral("<select"), removed = QStringLiteral("<select");
    AddAttrOrRemove(tag, removed, QStringLiteral("id"), edID->text().trimmed());
    const QString name = edName->text().trimmed();
    if (!name.isEmpty() || !DoingReplace())
        AddAttr(tag, QStringLiteral("name"), name);
    AddAttrOrRemove(tag, removed, QStringLiteral("size"), edHeight->text().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("tabindex"), edTab->text().trimmed());
    for (const auto &[attr, set] :
         {std::pair{QStringLiteral("multiple"), cbMultiple->isChecked()},
          std::pair{QStringLiteral("disabled"), cbDisabled->isChecked()}}) {
        if (set)
            AddAttr(tag, attr, attr);
        else
            foundation::AddAttr(removed, attr, QString());
    }
    tag += u'>';
    removed += u'>';
    if (!DoingReplace()) {
        for (int i = 0; i < ItemList->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = ItemList->topLevelItem(i);
            QString option = QStringLiteral("<option");
            if (!item->text(2).isEmpty())
                AddAttr(option, QStringLiteral("value"), item->text(2));
            if (item->text(1) != kNo)
                AddAttr(option, QStringLiteral("selected"), QStringLiteral("selected"));
            tag += kCrLf + option + u'>' + EscapeAttrValue(item->text(0)) +
                   QStringLiteral("</option>");
        }
        tag += kCrLf + QStringLiteral("</select>");
    }
    TextBuffA = tag;
    TextBuffB = removed;
    return true;
}

} // namespace webtools
