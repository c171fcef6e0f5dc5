/*
 * Two dialogs that turn a table cell and a horizontal line into HTML text, and an existing tag
 * back into field values. Prepare fills the fields, taking them from Data.sData when
 * DoingReplace() is true, and BuildAnswer writes the result to the TextBuff strings. Prepare also
 * keeps the tag's style text in StyleValue and BuildAnswer edits a copy of it, so Prepare has to
 * run first. The answer is built as two tags side by side: one with the attributes to write, the
 * other naming those to take off the edited tag.
 */
#include "foundation/colorutils.h"
#include "foundation/proclib.h"
#include "language/langutil_style.h"
#include "shell/common/mz_swatches.h"
#include "webtools/tagdialogs/tableu.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace webtools {

TCellForm::TCellForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Table Cell"));
    auto *top = new QVBoxLayout(this);
    const QStringList units = {QStringLiteral("px"), QStringLiteral("%")};
    auto *layoutBox = new QGroupBox(tr("Layout"), this);
    auto *lay = new QFormLayout(layoutBox);
    edColSpan = new QLineEdit(layoutBox);
    edRowSpan = new QLineEdit(layoutBox);
    edColSpan->setObjectName(QStringLiteral("edColSpan"));
    edRowSpan->setObjectName(QStringLiteral("edRowSpan"));
    // The upper limit is given both to the field and to its up-down control below, so change the
    // two together.
    MakeNumberField(edColSpan, 9999);
    MakeNumberField(edRowSpan, 9999);
    lay->addRow(BuddyLabel(tr("Col&umns spanned:"), edColSpan), WithUpDown(edColSpan, 1, 9999));
    lay->addRow(BuddyLabel(tr("&Rows spanned:"), edRowSpan), WithUpDown(edRowSpan, 1, 9999));
    // edWidth and cbxWidth are not created in this constructor: MakeLengthRow sets them, so
    // nothing may use them before this call. The swatch panels get their values from MakeSwatchRow
    // in the same way.
    lay->addRow(tr("&Width:"), MakeLengthRow(layoutBox, edWidth, cbxWidth, units));
    lay->addRow(tr("&Height:"), MakeLengthRow(layoutBox, edHeight, cbxHeight, units));
    top->addWidget(layoutBox);
    cbHCell = new QCheckBox(tr("H&eader cell"), this);
    top->addWidget(cbHCell);
    auto *colours = new QGroupBox(tr("Colors"), this);
    auto *col = new QFormLayout(colours);
    col->addRow(tr("Background color:"),
                MakeSwatchRow(colours, QStringLiteral("pnlBgColor"), pnlBgColor));
    col->addRow(tr("Border color:"),
                MakeSwatchRow(colours, QStringLiteral("pnlBorderColor"), pnlBorderColor));
    top->addWidget(colours);
    auto *text = new QGroupBox(tr("Text"), this);
    auto *tl = new QFormLayout(text);
    // The list is editable because Prepare puts the tag's own text in it, which need not be one of
    // these four.
    cbxTAlign = MakeEditableList(text, {QStringLiteral("left"), QStringLiteral("right"),
                                        QStringLiteral("center"), QStringLiteral("justify")});
    cbxVAlign = MakeEditableList(text, {QStringLiteral("top"), QStringLiteral("middle"),
                                        QStringLiteral("bottom"), QStringLiteral("baseline")});
    cbNowrap = new QCheckBox(tr("&No wrap"), text);
    tl->addRow(tr("Text align:"), cbxTAlign);
    tl->addRow(tr("Vertical align:"), cbxVAlign);
    tl->addRow(cbNowrap);
    top->addWidget(text);
    top->addWidget(MakeButtons());
}

// Works in three layers, each overriding the one before: fixed defaults, then the old
// presentational attributes, then the matching style properties.
void TCellForm::Prepare()
{
    edColSpan->setText(QStringLiteral("1"));
    edRowSpan->setText(QStringLiteral("1"));
    edWidth->clear();
    edHeight->clear();
    cbNowrap->setChecked(false);
    cbHCell->setChecked(false);
    if (!DoingReplace())
        return;
    // Names are compared in lower case, so WIDTH and width are the same. "#tag#" is not an HTML
    // attribute but an entry that carries the element name; the header box is ticked only when it
    // is exactly "th". A nowrap entry counts only with a non-empty value.
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        if (n == QLatin1String("align"))
            cbxTAlign->setCurrentText(Value.toLower());
        else if (n == QLatin1String("valign"))
            cbxVAlign->setCurrentText(Value.toLower());
        else if (n == QLatin1String("width"))
            SetLengthFields(edWidth, cbxWidth, Value, true);
        else if (n == QLatin1String("height"))
            SetLengthFields(edHeight, cbxHeight, Value, true);
        else if (n == QLatin1String("nowrap") && !Value.isEmpty())
            cbNowrap->setChecked(true);
        else if (n == QLatin1String("rowspan"))
            edRowSpan->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("colspan"))
            edColSpan->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("bgcolor"))
            SetSwatchFromText(pnlBgColor, Value, false);
        else if (n == QLatin1String("bordercolor"))
            SetSwatchFromText(pnlBorderColor, Value, false);
        else if (n == QLatin1String("style"))
            StyleValue = Value;
        else if (n == QLatin1String("#tag#"))
            cbHCell->setChecked(Value == QLatin1String("th"));
    });
    // Reads from StyleValue, which the loop above fills, so these lookups cannot move before it.
    // They come last so that CSS wins, as it does in a browser: with width="50" and a style width
    // of 80px, the field ends up showing the 80px.
    auto prop = [this](const char *Name) {
        return language::GetStyleProperty(StyleValue, QString::fromLatin1(Name));
    };
    if (const QString v = prop("background-color"); !v.isEmpty())
        SetSwatchFromText(pnlBgColor, v, true);
    if (const QString v = prop("border-color"); !v.isEmpty())
        SetSwatchFromText(pnlBorderColor, v, true);
    if (const QString v = prop("width"); !v.isEmpty())
        SetLengthFields(edWidth, cbxWidth, v, false);
    if (const QString v = prop("height"); !v.isEmpty())
        SetLengthFields(edHeight, cbxHeight, v, false);
    if (const QString v = prop("text-align"); !v.isEmpty())
        cbxTAlign->setCurrentText(v);
    if (const QString v = prop("vertical-align"); !v.isEmpty())
        cbxVAlign->setCurrentText(v);
    // This can only tick the box; another white-space value leaves a tick that came from the
    // nowrap attribute.
    if (prop("white-space") == QLatin1String("nowrap"))
        cbNowrap->setChecked(true);
}

// Writes the presentation as CSS in the style attribute, and leaves only the spans as attributes
// of their own.
bool TCellForm::BuildAnswer()
{
    const QString name = cbHCell->isChecked() ? QStringLiteral("th") : QStringLiteral("td");
    // A span of 0 is turned into 1 in the field itself, so the user sees the change too. The
    // lambda below then treats that 1 as the default.
    for (QLineEdit *span : {edColSpan, edRowSpan})
        if (span->text().trimmed() == QLatin1String("0"))
            span->setText(QStringLiteral("1"));
    QString tag = u'<' + name, removed = u'<' + name;
    // These are named for removal whatever the fields hold, because their values now go into the
    // style; left in place, they would state the same thing twice.
    for (const char *legacy : {"align", "valign", "width", "height", "nowrap"})
        foundation::AddAttr(removed, QString::fromLatin1(legacy), QString());
    // 1 is what HTML assumes without the attribute, so it becomes an empty value: "1" gives "",
    // while " 3 " gives "3".
    auto span = [](const QLineEdit *E) {
        const QString v = E->text().trimmed();
        return v == QLatin1String("1") ? QString() : v;
    };
    AddAttrOrRemove(tag, removed, QStringLiteral("colspan"), span(edColSpan));
    AddAttrOrRemove(tag, removed, QStringLiteral("rowspan"), span(edRowSpan));
    foundation::AddAttr(removed, QStringLiteral("bordercolor"), QString());
    foundation::AddAttr(removed, QStringLiteral("bgcolor"), QString());
    // Starting from the tag's own style carries along declarations that have no field here, such
    // as padding. StyleValue itself stays as it was read.
    QString style = StyleValue;
    if (const QString v = LengthText(edWidth, cbxWidth); !v.isEmpty())
        language::SetStyleProperty(style, QStringLiteral("width"), v);
    if (const QString v = LengthText(edHeight, cbxHeight); !v.isEmpty())
        language::SetStyleProperty(style, QStringLiteral("height"), v);
    language::SetStyleProperty(style, QStringLiteral("text-align"),
                               cbxTAlign->currentText().trimmed());
    language::SetStyleProperty(style, QStringLiteral("vertical-align"),
                               cbxVAlign->currentText().trimmed());
    language::SetStyleProperty(style, QStringLiteral("background-color"), SwatchText(pnlBgColor));
    language::SetStyleProperty(style, QStringLiteral("border-color"), SwatchText(pnlBorderColor));
    language::SetStyleProperty(style, QStringLiteral("white-space"),
                               cbNowrap->isChecked() ? QStringLiteral("nowrap") : QString());
    AddAttrOrRemove(tag, removed, QStringLiteral("style"), style.trimmed());
    tag += u'>';
    removed += u'>';
    TextBuffA = tag;
    // TextBuffB changes meaning with the mode: the removal tag when editing, the end tag when
    // inserting, such as </td>. When editing, TextBuffC passes on the element name, since the
    // header box may have turned a td into a th.
    if (DoingReplace()) {
        TextBuffB = removed;
        TextBuffC = name;
    } else {
        TextBuffB = QStringLiteral("</") + name + u'>';
    }
    return true;
}

TLineForm::TLineForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Horizontal Line"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    const QStringList units = {QStringLiteral("%"), QStringLiteral("px")};
    form->addRow(tr("&Width:"), MakeLengthRow(this, edWidth, cbxWidth, units));
    form->addRow(tr("&Height:"), MakeLengthRow(this, edHeight, cbxHeight, units));
    // The starting units differ, percent for the width and pixels for the height, though both
    // lists offer the same two.
    cbxWidth->setCurrentText(QStringLiteral("%"));
    cbxHeight->setCurrentText(QStringLiteral("px"));
    form->addRow(tr("Color:"), MakeSwatchRow(this, QStringLiteral("pnlColor"), pnlColor));
    cbNoshade = new QCheckBox(tr("No &shading"), this);
    form->addRow(cbNoshade);
    top->addLayout(form);
    top->addWidget(MakeButtons());
    // Qt emits clicked for user actions but not for setChecked(), so Prepare has to call
    // noShadeClicked() itself after ticking the box.
    connect(cbNoshade, &QCheckBox::clicked, this, [this](bool On) {
        if (On)
            noShadeClicked();
    });
}

// Without a border, a line is drawn only by its height and background, and would vanish if it had
// neither. This fills in just what is missing: an empty or 0 height becomes 1, and a swatch
// without a colour gets colour value 0.
void TLineForm::noShadeClicked()
{
    const QString h = edHeight->text().trimmed();
    if (h.isEmpty() || h == QLatin1String("0"))
        edHeight->setText(QStringLiteral("1"));
    if (shell::GetSwatchColor(pnlColor) == foundation::kNoColor)
        shell::SetColorSwatch(pnlColor, 0);
}

// Of the tag's attributes only style is read; width, height and colour are then looked up inside
// it.
void TLineForm::Prepare()
{
    edWidth->clear();
    edHeight->clear();
    if (DoingReplace()) {
        ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
            if (Name.toLower() == QLatin1String("style"))
                StyleValue = Value;
        });
        auto prop = [this](const char *Name) {
            return language::GetStyleProperty(StyleValue, QString::fromLatin1(Name));
        };
        if (const QString v = prop("width"); !v.isEmpty())
            SetLengthFields(edWidth, cbxWidth, v, false);
        if (const QString v = prop("height"); !v.isEmpty())
            SetLengthFields(edHeight, cbxHeight, v, false);
        if (const QString v = prop("background-color"); !v.isEmpty())
            SetSwatchFromText(pnlColor, v, true);
        // The border has to be exactly one of these three texts. The check follows the height and
        // colour lookups so that noShadeClicked() sees the loaded values: "height:4px;
        // border:none" keeps its height and only gains a colour.
        const QString border = prop("border");
        if (border == QLatin1String("none") || border == QLatin1String("0") ||
            border == QLatin1String("0px")) {
            cbNoshade->setChecked(true);
            noShadeClicked();
        }
    }
    edWidth->setFocus();
}

// Fills the same two buffers in both modes, since hr is a void element and has no end tag to pass
// on.
bool TLineForm::BuildAnswer()
{
    QString tag = QStringLiteral("<hr"), removed = QStringLiteral("<hr");
    QString style = StyleValue;
    language::SetStyleProperty(style, QStringLiteral("width"), LengthText(edWidth, cbxWidth));
    language::SetStyleProperty(style, QStringLiteral("height"), LengthText(edHeight, cbxHeight));
    language::SetStyleProperty(style, QStringLiteral("background-color"), SwatchText(pnlColor));
    if (cbNoshade->isChecked())
        language::SetStyleProperty(style, QStringLiteral("border"), QStringLiteral("none"));
    AddAttrOrRemove(tag, removed, QStringLiteral("style"), style.trimmed());
    // Both tags are closed by the same XHTML setting, so that they end alike.
    foundation::CloseTagText(tag, Data.DocIsXHTML);
    foundation::CloseTagText(removed, Data.DocIsXHTML);
    TextBuffA = tag;
    TextBuffB = removed;
    return true;
}

} // namespace webtools
