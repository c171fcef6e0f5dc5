/*
 * Edits the opening tag of a table, or composes a whole new table. Prepare must run before
 * BuildAnswer: when replacing, it loads the fields from Data.sData and keeps the old style text in
 * StyleValue, which BuildAnswer then uses as the base of the new style. Sizes and colours may come
 * in as old attributes or as style properties, but they go out as style properties only. The
 * answer is left in two buffers: TextBuffA holds the new markup and TextBuffB a second table tag
 * that collects the attributes to drop.
 */
#include "webtools/tagdialogs/tableu.h"

#include "foundation/proclib.h"
#include "foundation/stringsu.h"
#include "language/langutil_style.h"
#include "shell/common/mz_swatches.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace webtools {

// Builds the groups from top to bottom. The length fields, their unit lists and the two colour
// panels are not created here but handed to the row helpers, so those rows must exist before
// Prepare touches the members.
TTableForm::TTableForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Table"));
    auto *top = new QVBoxLayout(this);
    auto *counts = new QFormLayout;
    edRows = new QLineEdit(this);
    edColumns = new QLineEdit(this);
    edRows->setObjectName(QStringLiteral("edRows"));
    edColumns->setObjectName(QStringLiteral("edColumns"));
    // The limit of 99 is given twice, here for typed text and below for the up and down buttons;
    // change both together.
    for (QLineEdit *e : {edRows, edColumns})
        MakeNumberField(e, 99);
    counts->addRow(BuddyLabel(tr("&Rows:"), edRows), WithUpDown(edRows, 0, 99));
    counts->addRow(BuddyLabel(tr("&Columns:"), edColumns), WithUpDown(edColumns, 0, 99));
    top->addLayout(counts);

    const QStringList units = {QStringLiteral("px"), QStringLiteral("%")};
    auto *layoutBox = new QGroupBox(tr("Layout"), this);
    auto *lay = new QFormLayout(layoutBox);
    lay->addRow(tr("&Width:"), MakeLengthRow(layoutBox, edWidth, cbxWidth, units, 9999));
    lay->addRow(tr("&Height:"), MakeLengthRow(layoutBox, edHeight, cbxHeight, units, 9999));
    cbxFloat = MakeEditableList(layoutBox, {QStringLiteral("left"), QStringLiteral("right")});
    lay->addRow(tr("&Float:"), cbxFloat);
    top->addWidget(layoutBox);

    auto *colours = new QGroupBox(tr("Borders and Colors"), this);
    auto *col = new QFormLayout(colours);
    col->addRow(tr("Background color:"),
                MakeSwatchRow(colours, QStringLiteral("pnlBgColor"), pnlBgColor));
    col->addRow(tr("Border color:"),
                MakeSwatchRow(colours, QStringLiteral("pnlBorderColor"), pnlBorderColor));
    // Pixels are the only unit offered for the border, unlike width and height, which also take a
    // percentage.
    col->addRow(tr("Border &size:"),
                MakeLengthRow(colours, edBorder, cbxBorder, {QStringLiteral("px")}, 9999));
    cbCollapse = new QCheckBox(tr("Border collapse"), colours);
    col->addRow(cbCollapse);
    top->addWidget(colours);

    auto *legacy = new QGroupBox(tr("Legacy (not recommended)"), this);
    auto *leg = new QFormLayout(legacy);
    edCellPad = new QLineEdit(legacy);
    edCellSp = new QLineEdit(legacy);
    edCellPad->setObjectName(QStringLiteral("edCellPad"));
    edCellSp->setObjectName(QStringLiteral("edCellSp"));
    MakeNumberField(edCellPad, 9999);
    MakeNumberField(edCellSp, 9999);
    leg->addRow(BuddyLabel(tr("C&ell padding:"), edCellPad), WithUpDown(edCellPad, 0, 9999));
    leg->addRow(BuddyLabel(tr("Ce&ll spacing:"), edCellSp), WithUpDown(edCellSp, 0, 9999));
    top->addWidget(legacy);
    top->addWidget(MakeButtons());
}

void TTableForm::Prepare()
{
    for (QLineEdit *e : {edCellPad, edCellSp, edRows, edColumns, edBorder, edWidth, edHeight})
        e->clear();
    // A new table has no attributes to load, so the work ends here with the cursor in the row
    // count.
    if (!DoingReplace()) {
        edRows->setFocus();
        return;
    }
    // Attributes are read first and style properties after them, so the style wins, as it does in
    // a browser: width="100" with style="width:50%" ends up showing 50%.
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        // HTML attribute names ignore case, so WIDTH must be found as well as width.
        const QString n = Name.toLower();
        if (n == QLatin1String("width"))
            SetLengthFields(edWidth, cbxWidth, Value, true);
        else if (n == QLatin1String("height"))
            SetLengthFields(edHeight, cbxHeight, Value, true);
        else if (n == QLatin1String("cellpadding"))
            edCellPad->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("cellspacing"))
            edCellSp->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("bgcolor"))
            SetSwatchFromText(pnlBgColor, Value, false);
        else if (n == QLatin1String("bordercolor"))
            SetSwatchFromText(pnlBorderColor, Value, false);
        else if (n == QLatin1String("style"))
            StyleValue = Value;
    });
    // Reads StyleValue at the moment of the call, so it is of use only after the loop above has
    // stored the style attribute.
    auto prop = [this](const char *Name) {
        return language::GetStyleProperty(StyleValue, QString::fromLatin1(Name));
    };
    cbCollapse->setChecked(prop("border-collapse") == QLatin1String("collapse"));
    // The empty test keeps a colour already taken from bgcolor when the style has none. The final
    // flag runs opposite ways in the two helpers: SetSwatchFromText gets true for a style value,
    // SetLengthFields gets true for an attribute value.
    if (const QString v = prop("background-color"); !v.isEmpty())
        SetSwatchFromText(pnlBgColor, v, true);
    if (const QString v = prop("border-color"); !v.isEmpty())
        SetSwatchFromText(pnlBorderColor, v, true);
    if (const QString v = prop("border-width"); !v.isEmpty())
        SetLengthFields(edBorder, cbxBorder, v, false);
    if (const QString v = prop("width"); !v.isEmpty())
        SetLengthFields(edWidth, cbxWidth, v, false);
    if (const QString v = prop("height"); !v.isEmpty())
        SetLengthFields(edHeight, cbxHeight, v, false);
    // No attribute is read for float, so there is nothing to preserve and an absent property
    // simply empties the field.
    cbxFloat->setCurrentText(prop("float"));
    // The rows of an existing table are edited in the text, not here.
    for (QLineEdit *e : {edRows, edColumns}) {
        e->setEnabled(false);
        e->setStyleSheet(QStringLiteral("background-color: #C0C0C0"));
    }
}

// Checks the counts before touching either buffer, so a refused entry such as "2a" or "-1" returns
// false with the previous buffers intact.
bool TTableForm::BuildAnswer()
{
    // Empty text passes, and toInt() later turns it into zero rows or columns.
    auto digitsOrEmpty = [](const QString &S) {
        for (QChar c : S)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    };
    const QString rows = edRows->text(), columns = edColumns->text();
    if (!digitsOrEmpty(rows) || !digitsOrEmpty(columns)) {
        ShowError(foundation::Integ);
        return false;
    }
    // The two tags are built side by side. The second starts with width, height, bordercolor and
    // bgcolor, whose values now travel in the style.
    QString tag = QStringLiteral("<table"), removed = QStringLiteral("<table");
    for (const char *legacy : {"width", "height", "bordercolor", "bgcolor"})
        foundation::AddAttr(removed, QString::fromLatin1(legacy), QString());
    const QString pad = edCellPad->text().trimmed(), spacing = edCellSp->text().trimmed();
    // Padding 1 and spacing 2 are what browsers use by default, so these values are handed on as
    // empty instead of being written out.
    AddAttrOrRemove(tag, removed, QStringLiteral("cellpadding"),
                    pad == QLatin1String("1") ? QString() : pad);
    AddAttrOrRemove(tag, removed, QStringLiteral("cellspacing"),
                    spacing == QLatin1String("2") ? QString() : spacing);
    // Starting from the old style keeps properties this dialog has no field for, such as a margin.
    QString style = StyleValue;
    if (const QString v = LengthText(edWidth, cbxWidth); !v.isEmpty())
        language::SetStyleProperty(style, QStringLiteral("width"), v);
    if (const QString v = LengthText(edHeight, cbxHeight); !v.isEmpty())
        language::SetStyleProperty(style, QStringLiteral("height"), v);
    if (const QString v = LengthText(edBorder, cbxBorder); !v.isEmpty())
        language::SetStyleProperty(style, QStringLiteral("border-width"), v);
    language::SetStyleProperty(style, QStringLiteral("float"), cbxFloat->currentText().trimmed());
    language::SetStyleProperty(style, QStringLiteral("background-color"), SwatchText(pnlBgColor));
    language::SetStyleProperty(style, QStringLiteral("border-color"), SwatchText(pnlBorderColor));
    // An unticked box passes an empty string, not "separate", which is the CSS default anyway.
    language::SetStyleProperty(style, QStringLiteral("border-collapse"),
                               cbCollapse->isChecked() ? QStringLiteral("collapse") : QString());
    AddAttrOrRemove(tag, removed, QStringLiteral("style"), style.trimmed());
    tag += u'>';
    removed += u'>';
    TextBuffB = removed;
    // When replacing, the answer is the opening tag alone, without rows or a closing tag.
    if (DoingReplace()) {
        TextBuffA = tag;
        return true;
    }
    const QString indent = Data.CodeIndent;
    const QString crlf = QStringLiteral("\r\n");
    QString body;
    const int rowCount = rows.toInt(), columnCount = columns.toInt();
    // Two rows of three columns give 2 * (1 + 3 + 1) = 10 lines, with cells indented twice and row
    // tags once.
    for (int r = 0; r < rowCount; ++r) {
        body += indent + QStringLiteral("<tr>") + crlf;
        for (int c = 0; c < columnCount; ++c)
            body += indent + indent + QStringLiteral("<td></td>") + crlf;
        body += indent + QStringLiteral("</tr>") + crlf;
    }
    // Every body line brings its own line break, so none is added before the closing tag. With
    // zero rows the two table tags stand on adjacent lines.
    TextBuffA = tag + crlf + body + QStringLiteral("</table>");
    return true;
}

} // namespace webtools
