/*
 * Dialogs for the form element and its controls: text box, button, check box or radio button,
 * hidden field and text area. In each, the constructor lays out the widgets, Prepare loads them
 * from Data.sData when DoingReplace() is true, and BuildAnswer turns them into text in the
 * TextBuff strings. BuildAnswer builds two tags in step: "tag" holds what is to be written, and
 * "removed" names the attributes an edited tag should lose. Small local helpers keep number
 * fields, on/off attributes and tag endings the same across the dialogs.
 */
#include "webtools/tagdialogs/formu.h"

#include "foundation/proclib.h"
#include "foundation/stringsu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace webtools {

namespace {

// Line break used in the text handed over and in the editor's selection; Qt's own text widgets use
// a bare \n, so TTextAreaForm converts between the two.
const QString kCrLf = QStringLiteral("\r\n");

// All number fields here share the limit of 999. Parent owns the new field, so callers need not
// delete it.
QLineEdit *numberField(QWidget *Parent)
{
    auto *e = new QLineEdit(Parent);
    MakeNumberField(e, 999);
    return e;
}

// For fields where outer spaces mean nothing, such as names, IDs and numbers. Value and
// placeholder texts are read directly instead, because spaces may be part of them.
QString trimmed(const QLineEdit *E)
{
    return E->text().trimmed();
}

// Decides whether an on/off attribute counts as set. The text itself does not matter:
// disabled="false" ticks the box just as disabled="disabled" does, in line with HTML, where
// presence is what counts.
bool isSet(const QString &Value)
{
    return !Value.isEmpty();
}

// For the input elements, which have no end tag. Both strings must go through here, or one would
// be left without its closing bracket.
void closeTags(QString &Tag, QString &Removed, bool Xhtml)
{
    foundation::CloseTagText(Tag, Xhtml);
    foundation::CloseTagText(Removed, Xhtml);
}

// Name, value and ID in one group, the fields most input dialogs share.
QGroupBox *generalGroup(QWidget *Parent, QLineEdit *&Name, QLineEdit *&Value, QLineEdit *&ID)
{
    auto *box = new QGroupBox(QObject::tr("General"), Parent);
    auto *form = new QFormLayout(box);
    // The three pointers are references to the caller's members, so the dialog can use its fields
    // as soon as this returns. The widgets belong to the box, and the box to Parent.
    Name = new QLineEdit(box);
    Value = new QLineEdit(box);
    ID = new QLineEdit(box);
    form->addRow(QObject::tr("&Name:"), Name);
    form->addRow(QObject::tr("&Value:"), Value);
    form->addRow(QObject::tr("&ID:"), ID);
    return box;
}

} // namespace

// Puts an on/off attribute into exactly one of the two tags. When set, the name doubles as the
// value, the form XHTML needs: disabled="disabled". When not set, the name goes into Removed with
// no value, so that clearing a box also clears the attribute from an edited tag.
void AddBoolAttr(QString &Tag, QString &Removed, const QString &Name, bool Set)
{
    if (Set)
        AddAttr(Tag, Name, Name);
    else
        foundation::AddAttr(Removed, Name, QString());
}

// ---- form ---------------------------------------------------------------------

TFormForm::TFormForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Form"));
    auto *top = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    auto *props = new QWidget(pages);
    auto *pf = new QFormLayout(props);
    edName = new QLineEdit(props);
    // Editable, so a named frame or window can be typed as well as the four standard targets.
    cbxTarget = MakeEditableList(props, {QStringLiteral("_self"), QStringLiteral("_top"),
                                         QStringLiteral("_blank"), QStringLiteral("_parent")});
    edID = new QLineEdit(props);
    pf->addRow(tr("&Name:"), edName);
    pf->addRow(tr("&Target:"), cbxTarget);
    pf->addRow(tr("&ID:"), edID);
    pages->addTab(props, tr("Properties"));

    auto *handler = new QWidget(pages);
    auto *hf = new QFormLayout(handler);
    // The field and its button need a widget of their own to share one form row. The label is then
    // tied to edAction by hand, as the row's widget is only the container.
    auto *actionRow = new QWidget(handler);
    auto *al = new QHBoxLayout(actionRow);
    al->setContentsMargins(0, 0, 0, 0);
    edAction = new QLineEdit(actionRow);
    EmlBtn = new QToolButton(actionRow);
    EmlBtn->setObjectName(QStringLiteral("EmlBtn"));
    EmlBtn->setText(QStringLiteral("@"));
    EmlBtn->setToolTip(tr("Make a hyperlink to e-mail"));
    al->addWidget(edAction, 1);
    al->addWidget(EmlBtn);
    hf->addRow(BuddyLabel(tr("&Action:"), edAction), actionRow);
    cbxMethod = MakeEditableList(handler, {QStringLiteral("POST"), QStringLiteral("GET")});
    cbxEncod = MakeEditableList(handler, {QStringLiteral("text/plain"),
                                          QStringLiteral("multipart/form-data"),
                                          QStringLiteral("application/x-www-form-urlencoded")});
    hf->addRow(tr("&Method:"), cbxMethod);
    hf->addRow(tr("&Encoding:"), cbxEncod);
    pages->addTab(handler, tr("Handler"));
    top->addWidget(pages);
    top->addWidget(MakeButtons());
    // Replaces whatever the action field held with "mailto:" and places the cursor behind its 7
    // characters, ready for the address to be typed.
    connect(EmlBtn, &QToolButton::clicked, this, [this] {
        edAction->setText(QStringLiteral("mailto:"));
        edAction->setFocus();
        edAction->setCursorPosition(int(edAction->text().size()));
    });
}

void TFormForm::Prepare()
{
    // A starting text for new forms only. It is cleared again when editing, so that a tag without
    // an action shows an empty field and not an address it never had.
    edAction->setText(QStringLiteral("http://"));
    if (DoingReplace()) {
        edAction->clear();
        ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
            const QString n = Name.toLower();
            if (n == QLatin1String("name"))
                edName->setText(Value);
            else if (n == QLatin1String("id"))
                edID->setText(Value);
            else if (n == QLatin1String("action"))
                edAction->setText(Value);
            else if (n == QLatin1String("method"))
                cbxMethod->setCurrentText(Value);
            else if (n == QLatin1String("target"))
                cbxTarget->setCurrentText(Value);
            else if (n == QLatin1String("enctype"))
                cbxEncod->setCurrentText(Value);
        });
    }
    edName->setFocus();
}

// The mode decides how the two buffers are used: when editing they hold the new and the removal
// tag, when inserting the start and end tag.
bool TFormForm::BuildAnswer()
{
    QString tag = QStringLiteral("<form"), removed = QStringLiteral("<form");
    AddAttrOrRemove(tag, removed, QStringLiteral("id"), trimmed(edID));
    AddAttrOrRemove(tag, removed, QStringLiteral("name"), trimmed(edName));
    // Unlike its neighbours, action goes only to the tag to be written and is never named for
    // removal.
    AddAttr(tag, QStringLiteral("action"), trimmed(edAction));
    AddAttrOrRemove(tag, removed, QStringLiteral("method"), cbxMethod->currentText().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("enctype"), cbxEncod->currentText().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("target"), cbxTarget->currentText().trimmed());
    tag += u'>';
    removed += u'>';
    if (DoingReplace()) {
        TextBuffA = tag;
        TextBuffB = removed;
    } else {
        // The two line breaks leave an empty line after the start tag, where the form's content
        // can go.
        TextBuffA = tag + kCrLf + kCrLf;
        TextBuffB = QStringLiteral("</form>");
    }
    return true;
}

// ---- text box -----------------------------------------------------------------

TTextBoxForm::TTextBoxForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Text Box"));
    auto *top = new QVBoxLayout(this);
    auto *general = new QGroupBox(tr("General"), this);
    auto *gf = new QFormLayout(general);
    edName = new QLineEdit(general);
    edID = new QLineEdit(general);
    edValue = new QLineEdit(general);
    edPlaceholder = new QLineEdit(general);
    gf->addRow(tr("&Name:"), edName);
    gf->addRow(tr("&ID:"), edID);
    gf->addRow(tr("&Value:"), edValue);
    gf->addRow(tr("Place&holder:"), edPlaceholder);
    top->addWidget(general);

    auto *options = new QGroupBox(tr("Options"), this);
    auto *of = new QFormLayout(options);
    edWidth = numberField(options);
    edMaxlength = numberField(options);
    edTab = numberField(options);
    // The first entry is not a type but stands for "no type attribute". Prepare and BuildAnswer
    // both rely on it being at index 0, so new types must go after it.
    cbxType = MakeFixedList(options, {QStringLiteral("<default>"), QStringLiteral("date"),
                                      QStringLiteral("datetime-local"), QStringLiteral("email"),
                                      QStringLiteral("file"), QStringLiteral("number"),
                                      QStringLiteral("password"), QStringLiteral("tel"),
                                      QStringLiteral("text"), QStringLiteral("time")});
    of->addRow(tr("Typ&e:"), cbxType);
    of->addRow(tr("&Width in characters:"), edWidth);
    // The label is kept in a member because ApplyTypeRules greys it out together with its field.
    lbMaxlength = BuddyLabel(tr("&Max length:"), edMaxlength);
    of->addRow(lbMaxlength, edMaxlength);
    of->addRow(tr("&Tab order:"), edTab);
    edStep = new QLineEdit(options);
    lbStep = BuddyLabel(tr("&Step:"), edStep);
    of->addRow(lbStep, edStep);
    // Min and max share one row and one label, whose shortcut leads to edMin. ApplyTypeRules
    // therefore has to switch both fields and the label together.
    auto *range = new QWidget(options);
    auto *rl = new QHBoxLayout(range);
    rl->setContentsMargins(0, 0, 0, 0);
    edMin = new QLineEdit(range);
    edMax = new QLineEdit(range);
    rl->addWidget(edMin);
    rl->addWidget(edMax);
    lbMinMax = BuddyLabel(tr("Min / Max:"), edMin);
    of->addRow(lbMinMax, range);
    cbDisabled = new QCheckBox(tr("&Disabled"), options);
    cbReadonly = new QCheckBox(tr("&Read only"), options);
    of->addRow(cbDisabled);
    of->addRow(cbReadonly);
    top->addWidget(options);
    top->addWidget(MakeButtons());
    connect(cbxType, &QComboBox::currentIndexChanged, this, [this] { ApplyTypeRules(); });
}

// Matches the options to the chosen type. Maximum length is greyed out where it does not apply,
// whereas step, min and max disappear altogether. For "number", length is disabled and the range
// fields are shown; for "email" it is the other way round.
void TTextBoxForm::ApplyTypeRules()
{
    static const QStringList limited = {"text", "search", "tel", "url", "email", "password"};
    static const QStringList ranged = {"number", "date", "datetime-local"};
    // The visible text is compared with the lists above, so the entries of cbxType must stay
    // untranslated HTML keywords.
    const QString type = cbxType->currentText();
    const bool limits = limited.contains(type);
    edMaxlength->setEnabled(limits);
    lbMaxlength->setEnabled(limits);
    const bool range = ranged.contains(type);
    // The fields and labels have different pointer types, and a braced list in a range-for needs a
    // single one, hence the casts to QWidget.
    for (QWidget *w : {static_cast<QWidget *>(edStep), static_cast<QWidget *>(lbStep),
                       static_cast<QWidget *>(edMin), static_cast<QWidget *>(edMax),
                       static_cast<QWidget *>(lbMinMax)})
        w->setVisible(range);
}

// Loads the tag's attributes and then brings the option fields into line with the type that came
// out of them.
void TTextBoxForm::Prepare()
{
    cbxType->setCurrentIndex(0);
    if (DoingReplace()) {
        ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
            const QString n = Name.toLower();
            if (n == QLatin1String("name"))
                edName->setText(Value);
            else if (n == QLatin1String("id"))
                edID->setText(Value);
            else if (n == QLatin1String("value"))
                edValue->setText(Value);
            else if (n == QLatin1String("placeholder"))
                edPlaceholder->setText(Value);
            else if (n == QLatin1String("step"))
                edStep->setText(Value);
            else if (n == QLatin1String("min"))
                edMin->setText(Value);
            else if (n == QLatin1String("max"))
                edMax->setText(Value);
            else if (n == QLatin1String("size"))
                edWidth->setText(foundation::ExtractDigits(Value));
            else if (n == QLatin1String("tabindex"))
                edTab->setText(foundation::ExtractDigits(Value));
            else if (n == QLatin1String("maxlength"))
                edMaxlength->setText(foundation::ExtractDigits(Value));
            else if (n == QLatin1String("disabled"))
                cbDisabled->setChecked(isSet(Value));
            else if (n == QLatin1String("readonly"))
                cbReadonly->setChecked(isSet(Value));
            else if (n == QLatin1String("type")) {
                // findText gives -1 for a type that is not in the list; index 0 is taken then, so
                // the box always has a selection. The lower-casing lets TYPE="Email" find "email".
                const int i = cbxType->findText(Value.toLower());
                cbxType->setCurrentIndex(i < 0 ? 0 : i);
            }
        });
    }
    // Needed even though the type box is connected to this method: Qt sends currentIndexChanged
    // only when the index really changes, so a box that stays at 0 would leave the fields as the
    // constructor made them.
    ApplyTypeRules();
}

// The order of the calls is the order in which the attributes are added to the tag.
bool TTextBoxForm::BuildAnswer()
{
    QString tag = QStringLiteral("<input"), removed = QStringLiteral("<input");
    AddAttrOrRemove(tag, removed, QStringLiteral("id"), trimmed(edID));
    AddAttr(tag, QStringLiteral("name"), trimmed(edName));
    // Index 0 is turned into an empty value so that the text "<default>" never gets into the tag.
    AddAttrOrRemove(tag, removed, QStringLiteral("type"),
                    cbxType->currentIndex() == 0 ? QString() : cbxType->currentText());
    AddAttrOrRemove(tag, removed, QStringLiteral("size"), trimmed(edWidth));
    AddAttrOrRemove(tag, removed, QStringLiteral("value"), edValue->text());
    AddAttrOrRemove(tag, removed, QStringLiteral("tabindex"), trimmed(edTab));
    AddAttrOrRemove(tag, removed, QStringLiteral("maxlength"), trimmed(edMaxlength));
    AddAttrOrRemove(tag, removed, QStringLiteral("placeholder"), edPlaceholder->text());
    AddAttrOrRemove(tag, removed, QStringLiteral("step"), trimmed(edStep));
    AddAttrOrRemove(tag, removed, QStringLiteral("min"), trimmed(edMin));
    AddAttrOrRemove(tag, removed, QStringLiteral("max"), trimmed(edMax));
    AddBoolAttr(tag, removed, QStringLiteral("disabled"), cbDisabled->isChecked());
    AddBoolAttr(tag, removed, QStringLiteral("readonly"), cbReadonly->isChecked());
    closeTags(tag, removed, Data.DocIsXHTML);
    TextBuffA = tag;
    TextBuffB = removed;
    return true;
}

// ---- button -------------------------------------------------------------------

TButtonForm::TButtonForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Button"));
    auto *top = new QVBoxLayout(this);
    top->addWidget(generalGroup(this, edName, edValue, edID));
    auto *options = new QGroupBox(tr("Options"), this);
    auto *of = new QFormLayout(options);
    edTab = numberField(options);
    // There is no "default" entry here, unlike in the text box: one of these three is always
    // chosen, and BuildAnswer always passes it on.
    cbxType = MakeFixedList(
        options, {QStringLiteral("button"), QStringLiteral("submit"), QStringLiteral("reset")});
    cbDisabled = new QCheckBox(tr("&Disabled"), options);
    of->addRow(tr("Typ&e:"), cbxType);
    of->addRow(tr("&Tab order:"), edTab);
    of->addRow(cbDisabled);
    top->addWidget(options);
    top->addWidget(MakeButtons());
}

// The first type, "button", serves twice: as the start value for a new element and as the fallback
// when the edited tag has a type outside the list, where max(0, -1) gives 0.
void TButtonForm::Prepare()
{
    cbxType->setCurrentIndex(0);
    if (!DoingReplace())
        return;
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        if (n == QLatin1String("name"))
            edName->setText(Value);
        else if (n == QLatin1String("id"))
            edID->setText(Value);
        else if (n == QLatin1String("value"))
            edValue->setText(Value);
        else if (n == QLatin1String("tabindex"))
            edTab->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("disabled"))
            cbDisabled->setChecked(isSet(Value));
        else if (n == QLatin1String("type"))
            cbxType->setCurrentIndex(std::max(0, cbxType->findText(Value.toLower())));
    });
}

// Produces an input element, not a button element, so the caption is the value attribute. Name,
// type and value are never named for removal.
bool TButtonForm::BuildAnswer()
{
    QString tag = QStringLiteral("<input"), removed = QStringLiteral("<input");
    AddAttrOrRemove(tag, removed, QStringLiteral("id"), trimmed(edID));
    AddAttr(tag, QStringLiteral("name"), trimmed(edName));
    AddAttr(tag, QStringLiteral("type"), cbxType->currentText());
    AddAttr(tag, QStringLiteral("value"), edValue->text());
    AddAttrOrRemove(tag, removed, QStringLiteral("tabindex"), trimmed(edTab));
    AddBoolAttr(tag, removed, QStringLiteral("disabled"), cbDisabled->isChecked());
    closeTags(tag, removed, Data.DocIsXHTML);
    TextBuffA = tag;
    TextBuffB = removed;
    return true;
}

// ---- check box / radio button ---------------------------------------------------

TCheckRadioForm::TCheckRadioForm(QWidget *Parent) : TTagForm(Parent)
{
    // Only a provisional title, as Prepare sets the one that fits the kind of control.
    setWindowTitle(tr("Checkbox"));
    auto *top = new QVBoxLayout(this);
    top->addWidget(generalGroup(this, edName, edValue, edID));
    auto *options = new QGroupBox(tr("Options"), this);
    auto *of = new QFormLayout(options);
    edTab = numberField(options);
    cbChecked = new QCheckBox(tr("&Checked"), options);
    cbDisabled = new QCheckBox(tr("&Disabled"), options);
    of->addRow(tr("&Tab order:"), edTab);
    of->addRow(cbChecked);
    of->addRow(cbDisabled);
    top->addWidget(options);
    top->addWidget(MakeButtons());
}

// One dialog serves both kinds, and IsRadio() tells them apart. Title and caption are set before
// the mode is checked, because new elements need them too.
void TCheckRadioForm::Prepare()
{
    setWindowTitle(IsRadio() ? foundation::RadioButton : foundation::CheckBox);
    cbChecked->setText(IsRadio() ? foundation::SelectedCapt : foundation::CheckedCapt);
    if (!DoingReplace())
        return;
    // The tag's type is not read here; the kind comes from IsRadio() alone, both for the captions
    // and in BuildAnswer.
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        if (n == QLatin1String("name"))
            edName->setText(Value);
        else if (n == QLatin1String("id"))
            edID->setText(Value);
        else if (n == QLatin1String("value"))
            edValue->setText(Value);
        else if (n == QLatin1String("tabindex"))
            edTab->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("checked"))
            cbChecked->setChecked(isSet(Value));
        else if (n == QLatin1String("disabled"))
            cbDisabled->setChecked(isSet(Value));
    });
}

// Checked and disabled go through AddBoolAttr, so an unticked box is named for removal and does
// not linger in the edited tag.
bool TCheckRadioForm::BuildAnswer()
{
    QString tag = QStringLiteral("<input"), removed = QStringLiteral("<input");
    AddAttrOrRemove(tag, removed, QStringLiteral("id"), trimmed(edID));
    AddAttr(tag, QStringLiteral("name"), trimmed(edName));
    AddAttr(tag, QStringLiteral("type"),
            IsRadio() ? QStringLiteral("radio") : QStringLiteral("checkbox"));
    AddAttrOrRemove(tag, removed, QStringLiteral("value"), edValue->text());
    AddAttrOrRemove(tag, removed, QStringLiteral("tabindex"), trimmed(edTab));
    AddBoolAttr(tag, removed, QStringLiteral("checked"), cbChecked->isChecked());
    AddBoolAttr(tag, removed, QStringLiteral("disabled"), cbDisabled->isChecked());
    closeTags(tag, removed, Data.DocIsXHTML);
    TextBuffA = tag;
    TextBuffB = removed;
    return true;
}

// ---- hidden field -------------------------------------------------------------

THiddenForm::THiddenForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Hidden Field"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edName = new QLineEdit(this);
    edValue = new QLineEdit(this);
    edID = new QLineEdit(this);
    form->addRow(tr("&Name:"), edName);
    form->addRow(tr("&Value:"), edValue);
    form->addRow(tr("&ID:"), edID);
    top->addLayout(form);
    top->addWidget(MakeButtons());
}

// A new field starts with whatever the constructor left, which is three empty boxes.
void THiddenForm::Prepare()
{
    if (!DoingReplace())
        return;
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        if (n == QLatin1String("name"))
            edName->setText(Value);
        else if (n == QLatin1String("id"))
            edID->setText(Value);
        else if (n == QLatin1String("value"))
            edValue->setText(Value);
    });
}

// The type is fixed, so it is passed straight to the tag; name, value and ID are named for removal
// when they do not apply. The value is not trimmed, as it is data for the server and its spaces
// may matter.
bool THiddenForm::BuildAnswer()
{
    QString tag = QStringLiteral("<input"), removed = QStringLiteral("<input");
    AddAttrOrRemove(tag, removed, QStringLiteral("id"), trimmed(edID));
    AddAttr(tag, QStringLiteral("type"), QStringLiteral("hidden"));
    AddAttrOrRemove(tag, removed, QStringLiteral("name"), trimmed(edName));
    AddAttrOrRemove(tag, removed, QStringLiteral("value"), edValue->text());
    closeTags(tag, removed, Data.DocIsXHTML);
    TextBuffA = tag;
    TextBuffB = removed;
    return true;
}

// ---- text area ----------------------------------------------------------------

TTextAreaForm::TTextAreaForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Text Area"));
    auto *top = new QVBoxLayout(this);
    auto *general = new QGroupBox(tr("General"), this);
    auto *gf = new QFormLayout(general);
    edName = new QLineEdit(general);
    edID = new QLineEdit(general);
    edValue = new QPlainTextEdit(general);
    // Without wrapping, each line on screen is a real line of the content, so line breaks are not
    // confused with wrapped text.
    edValue->setLineWrapMode(QPlainTextEdit::NoWrap);
    edValue->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edValue->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    edPlaceholder = new QLineEdit(general);
    gf->addRow(tr("&Name:"), edName);
    gf->addRow(tr("&ID:"), edID);
    gf->addRow(tr("&Value:"), edValue);
    gf->addRow(tr("Place&holder:"), edPlaceholder);
    top->addWidget(general);
    auto *options = new QGroupBox(tr("Options"), this);
    auto *of = new QFormLayout(options);
    edWidth = numberField(options);
    edLines = numberField(options);
    edTab = numberField(options);
    cbDisabled = new QCheckBox(tr("&Disabled"), options);
    cbReadonly = new QCheckBox(tr("&Read only"), options);
    of->addRow(tr("&Width in characters:"), edWidth);
    of->addRow(tr("N&umber of lines:"), edLines);
    of->addRow(tr("&Tab order:"), edTab);
    of->addRow(cbDisabled);
    of->addRow(cbReadonly);
    top->addWidget(options);
    top->addWidget(MakeButtons());
}

// Gathers the text as a list of lines from one of two sources, the editor's selection for a new
// element or the tag data for an existing one, and puts it in the memo in one step at the end.
void TTextAreaForm::Prepare()
{
    // In edit mode the selection is part of the tag being edited, not
    // content, so only a new element starts from it.
    QStringList content;
    const bool replace = DoingReplace();
    // Splitting here and joining with \n below changes the line ends for the memo: "a\r\nb"
    // becomes the two lines a and b, then "a\nb".
    if (!replace && !Data.EditorSelText.isEmpty())
        content << Data.EditorSelText.split(kCrLf);
    if (replace) {
        // The lambda captures by reference because it adds to the local list; a "value" entry is
        // taken as the element's text, not as an attribute.
        ForEachAttribute(Data.sData, [&](const QString &Name, const QString &Value) {
            const QString n = Name.toLower();
            if (n == QLatin1String("name"))
                edName->setText(Value);
            else if (n == QLatin1String("id"))
                edID->setText(Value);
            else if (n == QLatin1String("placeholder"))
                edPlaceholder->setText(Value);
            else if (n == QLatin1String("cols"))
                edWidth->setText(foundation::ExtractDigits(Value));
            else if (n == QLatin1String("rows"))
                edLines->setText(foundation::ExtractDigits(Value));
            else if (n == QLatin1String("tabindex"))
                edTab->setText(foundation::ExtractDigits(Value));
            else if (n == QLatin1String("disabled"))
                cbDisabled->setChecked(isSet(Value));
            else if (n == QLatin1String("readonly"))
                cbReadonly->setChecked(isSet(Value));
            else if (n == QLatin1String("value"))
                content << Value;
        });
    }
    edValue->setPlainText(content.join(u'\n'));
}

// Unlike the input dialogs, this one has to deliver content and an end tag as well, so the tags
// are closed with a plain bracket and not with closeTags.
bool TTextAreaForm::BuildAnswer()
{
    QString tag = QStringLiteral("<textarea"), removed = QStringLiteral("<textarea");
    AddAttrOrRemove(tag, removed, QStringLiteral("id"), trimmed(edID));
    AddAttr(tag, QStringLiteral("name"), trimmed(edName));
    AddAttrOrRemove(tag, removed, QStringLiteral("rows"), trimmed(edLines));
    AddAttrOrRemove(tag, removed, QStringLiteral("cols"), trimmed(edWidth));
    AddAttrOrRemove(tag, removed, QStringLiteral("tabindex"), trimmed(edTab));
    AddAttrOrRemove(tag, removed, QStringLiteral("placeholder"), edPlaceholder->text());
    AddBoolAttr(tag, removed, QStringLiteral("disabled"), cbDisabled->isChecked());
    AddBoolAttr(tag, removed, QStringLiteral("readonly"), cbReadonly->isChecked());
    tag += u'>';
    removed += u'>';
    QString memo = edValue->toPlainText();
    // toPlainText() separates lines with \n, so this restores the \r\n that Prepare took out:
    // "a\nb" becomes "a\r\nb".
    memo.replace(u'\n', kCrLf);
    const QString close = QStringLiteral("</textarea>");
    // Set before the branch because it is the same in both modes.
    TextBuffB = removed;
    // When editing, the text travels apart from the tag: TextBuffA has the start and end tag with
    // nothing between, and TextBuffC the content with its end tag. When inserting, TextBuffA is
    // the whole element; the text "hi" stands on a line of its own between the tags. An empty memo
    // adds no line breaks in either mode, since breaks inside a textarea can count as its text.
    if (DoingReplace()) {
        TextBuffA = tag + close;
        TextBuffC = memo.isEmpty() ? close : kCrLf + memo + kCrLf + close;
    } else {
        TextBuffA = (memo.isEmpty() ? tag : tag + kCrLf + memo + kCrLf) + close;
    }
    return true;
}

} // namespace webtools
