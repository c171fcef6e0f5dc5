/*
 * Gives the completion lists plain Qt dialogs for a colour, a font family, a number with its unit
 * and a file. InstallValueChoosers puts them into the hook table of the document subsystem. The
 * font and number dialogs rewrite Value and return true when accepted, and return false with Value
 * untouched when cancelled; the file chooser returns a path, empty on cancel. The folder of the
 * last file chosen is the state kept between calls.
 */
#include "shell/startup/completionseam.h"

#include "documents/completion/completion.h"
#include "shell/common/mz_swatches.h"
#include "shell/mainwindow/pernolyu.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QInputDialog>
#include <QRegularExpression>

namespace shell {

namespace {

// Looked up afresh for each dialog, because the hooks are installed before the main window exists
// and a pointer taken then would be of no use.
QWidget *owner()
{
    return Mirovel();
}

const QString kImageFilter = QStringLiteral(
    "All Image Files (*.gif *.jpg *.jpeg *.png *.svg *.webp *.bmp);;"
    "GIF Images (*.gif);;JPEG Images (*.jpg *.jpeg);;PNG Images (*.png);;SVG Images (*.svg);;"
    "WebP Images (*.webp);;Bitmap Images (*.bmp);;All Files (*)");
const QString kWebFilter =
    QStringLiteral("All Web Documents (*.htm *.html *.css *.js *.vbs *.md *.markdown);;"
                   "HTML Documents (*.htm *.html);;CSS Style Sheets (*.css);;Scripts (*.js *.vbs);;"
                   "Markdown Documents (*.md *.markdown);;All Files (*)");

// The folder the image and address choosers open in: the folder of the last
// file chosen, else the document's.
QString &assetsFolder()
{
    static QString folder;
    return folder;
}

// A CSS number with its unit: mode 0 a plain number, 1 with one of Units, 2 a
// percentage.
bool editNumberValue(QString &Value, int Mode, const QStringList &Units)
{
    // Splits "12.5px" into "12.5" and "px"; ".5" and "-3 %" match as well. Text such as "auto"
    // does not, and the dialog then starts at 0.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([-+]?(?:\\d+\\.?\\d*|\\.\\d+))\\s*([a-zA-Z%]*)\\s*$"));
    const QRegularExpressionMatch m = number.match(Value);
    QDialog dialog(owner());
    dialog.setWindowTitle(QStringLiteral("Edit Value"));
    auto *form = new QFormLayout(&dialog);
    auto *spin = new QDoubleSpinBox(&dialog);
    // Range and decimals come before the value: a new spin box runs from 0 to 99.99 and would cut
    // 250 down to that.
    spin->setRange(-100000, 100000);
    spin->setDecimals(3);
    spin->setValue(m.hasMatch() ? m.captured(1).toDouble() : 0);
    form->addRow(QStringLiteral("Value:"), spin);
    QComboBox *unit = nullptr;
    if (Mode == 1 && !Units.isEmpty()) {
        unit = new QComboBox(&dialog);
        unit->addItems(Units);
        // The search heeds letter case: "PX" is not found in a list that has "px", and the first
        // unit is preselected.
        const int at = m.hasMatch() ? int(Units.indexOf(m.captured(2))) : -1;
        unit->setCurrentIndex(at >= 0 ? at : 0);
        form->addRow(QStringLiteral("Unit:"), unit);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Ten significant digits cover the whole range with three decimals, so no exponent appears;
    // 12.500 becomes "12.5".
    QString text = QString::number(spin->value(), 'g', 10);
    // Zero loses its unit unless that is the percent sign: 0 with "px" gives "0", 0 with "%" gives
    // "0%".
    if (Mode == 2)
        text += u'%';
    else if (unit && !(spin->value() == 0 && unit->currentText() != QLatin1String("%")))
        text += unit->currentText();
    Value = text;
    return true;
}

bool selectFontFamily(QString &Value)
{
    QStringList families = QFontDatabase::families();
    for (const QString &generic : documents::GenericFontFamilies())
        if (!families.contains(generic))
            families << generic;
    int current = int(families.indexOf(Value.trimmed()));
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(owner(), QStringLiteral("Font Family"), QStringLiteral("Font:"),
                              families, std::max(current, 0), true, &ok);
    if (!ok || chosen.trimmed().isEmpty())
        return false;
    // A name with a space gets double quotes unless it starts with one; a one-word name stays
    // bare.
    Value = chosen.contains(u' ') && !chosen.startsWith(u'"') ? u'"' + chosen + u'"' : chosen;
    return true;
}

QString chooseFile(bool Image, const QString &StartFolder)
{
    // StartFolder counts until a first file is chosen; a cancelled dialog leaves the remembered
    // folder as it was.
    const QString start = assetsFolder().isEmpty() ? StartFolder : assetsFolder();
    const QString file = QFileDialog::getOpenFileName(
        owner(), Image ? QStringLiteral("Choose Image") : QStringLiteral("Choose URL"), start,
        Image ? kImageFilter : kWebFilter);
    if (!file.isEmpty())
        assetsFolder() = QFileInfo(file).absolutePath();
    return file;
}

} // namespace

void InstallValueChoosers()
{
    // The web tools install their pickers and builders before the main
    // window exists; the shell's own dialogs only fill what is still empty.
    // The shadow and gradient builders have no stand-in: without them the
    // entry keeps the value as it is.
    documents::TValueChooserHooks &h = documents::ValueChooserHooks();
    auto fill = [](auto &Hook, auto Dialog) {
        if (!Hook)
            Hook = Dialog;
    };
    fill(h.PickColor, [](QString &Value) { return PickColorText(owner(), Value); });
    fill(h.SelectFontFamily, selectFontFamily);
    fill(h.EditNumberValue, editNumberValue);
    fill(h.ChooseFile, chooseFile);
}

} // namespace shell
