/*
 * Builds three modal dialogs that turn their controls into CSS text: a number with its unit, a
 * group of paragraph declarations and a media query. Each has an Edit function that creates the
 * form on the stack, runs it and writes the caller's string only after OK, so Cancel leaves that
 * string as it was. The number and paragraph forms are filled by Load before they are shown; the
 * media query form starts from its own defaults. Result composes the text from the controls, with
 * helpers such as SplitNumberValue, WriteParagraph and ComposeMediaQuery doing the CSS parsing and
 * writing.
 */
#include "webtools/cssbuilders/frmCssValueDialogs.h"

#include "shell/mainwindow/pernolyu.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QUrl>

namespace webtools {

namespace {

// Dialog owns the box, but the caller still has to put it in a layout. The two buttons end exec()
// with Accepted or Rejected, which is the result the Edit functions test.
QDialogButtonBox *okCancel(QDialog *Dialog)
{
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    return buttons;
}

// CSS numbers are written with "." whatever the user's locale.
QString cssNumber(double Value, int Decimals)
{
    QString s = QString::number(Value, 'f', Decimals);
    // A small negative value can round to a signed zero: -0.3 with 0 decimals would be written
    // "-0" and becomes "0" here.
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

} // namespace

// ---------------------------------------------------------------------------
// Number

TfmEditNum::TfmEditNum(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmEditNum"));
    setWindowTitle(QStringLiteral("Edit Value"));
    auto *main = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    main->addLayout(row);
    auto *label = new QLabel(QStringLiteral("&Value:"), this);
    row->addWidget(label);
    edValue = new QDoubleSpinBox(this);
    edValue->setObjectName(QStringLiteral("edValue"));
    // The C locale makes the field show and read a point as its decimal sign, in line with what
    // Result writes.
    edValue->setLocale(QLocale::c());
    edValue->setRange(-5000, 5000);
    edValue->setDecimals(0);
    label->setBuddy(edValue);
    row->addWidget(edValue, 1);
    lbPercent = new QLabel(QStringLiteral("%"), this);
    // The percent sign and the units start hidden. Load shows what its mode needs and never hides
    // anything again, so a form should keep to one mode.
    lbPercent->setVisible(false);
    row->addWidget(lbPercent);
    lbUnits = new QLabel(QStringLiteral("&Units:"), this);
    lbUnits->setVisible(false);
    row->addWidget(lbUnits);
    cbxUnits = new QComboBox(this);
    cbxUnits->setObjectName(QStringLiteral("cbxUnits"));
    cbxUnits->setEditable(true);
    // These units serve until a Load in mode 1 puts the caller's list in their place.
    cbxUnits->addItems({"px", "pt", "em", "ex", "in", "pc", "mm", "cm"});
    cbxUnits->setCurrentText(QStringLiteral("px"));
    cbxUnits->setVisible(false);
    lbUnits->setBuddy(cbxUnits);
    row->addWidget(cbxUnits);
    main->addWidget(okCancel(this));
    // Connected after the setup calls, so none of them can run the handler.
    connect(edValue, &QDoubleSpinBox::valueChanged, this, [this] { edValueChange(); });
}

void TfmEditNum::LoadUnits(const QString &Units)
{
    // With empty Units the list stays empty and a unit can only be typed. A leading separator is
    // kept as an empty first entry: "|%|pt" gives "", "%" and "pt".
    cbxUnits->clear();
    if (Units.isEmpty())
        return;
    cbxUnits->addItems(Units.split(u'|'));
}

// Shows the controls for the mode, splits Value into number and unit, sizes the spin box by the
// decimals written in the text, then picks the unit.
void TfmEditNum::Load(const QString &Value, int Mode, const QString &Units, bool MatchUnit)
{
    FMode = Mode;
    if (Mode == 1) {
        lbUnits->setVisible(true);
        cbxUnits->setVisible(true);
        LoadUnits(Units);
    } else if (Mode == 2) {
        lbPercent->setVisible(true);
    }
    const TNumberParts parts = SplitNumberValue(Value);
    double step = 1;
    int places = 0;
    NumberStepForDecimals(parts.Decimals, step, places);
    // The step was just taken from the written decimals. Without the blocker, setValue would run
    // edValueChange, which would replace it with the step for the bare value.
    const QSignalBlocker block(edValue);
    edValue->setDecimals(std::max(places, 2));
    edValue->setSingleStep(step);
    edValue->setValue(parts.Number.toDouble());
    // The spin box rounds to its current number of decimals, so the value is set again once the
    // final number is in place. Text that is no number converts to 0, and values beyond 5000
    // either way are held at that limit.
    edValue->setDecimals(places);
    edValue->setValue(parts.Number.toDouble());
    if (Mode == 1) {
        // Split in the same way as in LoadUnits, so an index found here is also the index in the
        // combo. A unit that is not found goes into the editable text instead and so reaches
        // Result unchanged.
        const QStringList units = Units.isEmpty() ? QStringList() : Units.split(u'|');
        const int index = UnitIndex(units, parts.Unit, MatchUnit);
        if (index >= 0)
            cbxUnits->setCurrentIndex(index);
        else
            cbxUnits->setCurrentText(parts.Unit);
    }
}

// Only the step follows the value while the user edits. The field keeps the decimals Load gave it,
// and the number of places worked out here is not used.
void TfmEditNum::edValueChange()
{
    double step = 1;
    int places = 0;
    NumberStepFor(edValue->value(), step, places);
    edValue->setSingleStep(step);
}

QString TfmEditNum::Result() const
{
    double step = 1;
    int places = 0;
    NumberStepFor(edValue->value(), step, places);
    // The value decides how many places are written, but never more than the field itself holds.
    // With 0 places, 50 becomes "50", then "50px" in mode 1 with px chosen, or "50%" in mode 2.
    QString value = cssNumber(edValue->value(), std::min(places, edValue->decimals()));
    if (FMode == 1)
        value += cbxUnits->currentText().trimmed();
    else if (FMode == 2)
        value += u'%';
    return value;
}

// Value is both the starting text and the answer. It is replaced only after OK, and the return
// value tells the caller which case it was.
bool EditNumberValue(QWidget *Owner, QString &Value, int Mode, const QString &Units, bool MatchUnit)
{
    TfmEditNum form(Owner);
    form.Load(Value, Mode, Units, MatchUnit);
    if (form.exec() != QDialog::Accepted)
        return false;
    Value = form.Result();
    return true;
}

// ---------------------------------------------------------------------------
// Paragraph

TfmCssParagraph::TfmCssParagraph(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmCssParagraph"));
    setWindowTitle(QStringLiteral("Paragraph"));
    auto *main = new QVBoxLayout(this);
    auto *top = new QFormLayout;
    main->addLayout(top);
    edTextAlign = new QComboBox(this);
    edTextAlign->setObjectName(QStringLiteral("edTextAlign"));
    edTextAlign->setEditable(true);
    edTextAlign->addItems({"", "left", "right", "center", "justify"});
    top->addRow(QStringLiteral("Text &align:"), edTextAlign);

    // A field is known by its position: 0 to 3 are the margins, 4 the word spacing and 5 the text
    // indent. Load and Result copy the TParagraphValues arrays by the same index, so the order
    // here must match the order there.
    static const char *const names[6] = {"MarginLeft",   "MarginRight", "MarginTop",
                                         "MarginBottom", "WordSpacing", "TextIndent"};
    static const char *const captions[6] = {
        "&Left:", "&Right:", "&Top:", "&Bottom:", "&Word spacing:", "Text &indent:"};
    auto *margins = new QGroupBox(QStringLiteral("Margins"), this);
    auto *marginGrid = new QGridLayout(margins);
    auto *spacing = new QGroupBox(QStringLiteral("Spacing"), this);
    auto *spacingGrid = new QGridLayout(spacing);
    for (int i = 0; i < 6; ++i) {
        QGridLayout *grid = i < 4 ? marginGrid : spacingGrid;
        // Each grid counts from row 0. Fields 4 and 5 land in rows 0 and 1 of the spacing grid,
        // which leaves row 2 for the line height below.
        const int row = i < 4 ? i : i - 4;
        auto *label = new QLabel(QLatin1String(captions[i]), this);
        grid->addWidget(label, row, 0);
        Numbers[i] = new QLineEdit(this);
        label->setBuddy(Numbers[i]);
        Numbers[i]->setObjectName(QLatin1String("ed") + QLatin1String(names[i]));
        // Puts the field under eventFilter, which turns away keys that cannot be part of a number.
        Numbers[i]->installEventFilter(this);
        grid->addWidget(Numbers[i], row, 1);
        Units[i] = new QComboBox(this);
        Units[i]->setObjectName(QLatin1String("cbx") + QLatin1String(names[i]));
        // Editable: a unit the list lacks (%, rem, vw) is kept, not turned
        // into px.
        Units[i]->setEditable(true);
        Units[i]->addItems({"px", "em"});
        grid->addWidget(Units[i], row, 2);
    }
    edLineHeight = new QComboBox(this);
    edLineHeight->setObjectName(QStringLiteral("edLineHeight"));
    edLineHeight->setEditable(true);
    edLineHeight->addItems({"", "1", "1.2", "1.5", "2"});
    auto *lineHeight = new QLabel(QStringLiteral("Line &height:"), this);
    lineHeight->setBuddy(edLineHeight);
    spacingGrid->addWidget(lineHeight, 2, 0);
    spacingGrid->addWidget(edLineHeight, 2, 1);
    main->addWidget(margins);
    main->addWidget(spacing);
    main->addWidget(okCancel(this));
}

bool TfmCssParagraph::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(Event);
        // Arrow keys carry no text and Backspace carries a control character, so both get past the
        // tests below. A letter, a space, a comma or a percent sign is printable and is refused.
        const QString text = key->text();
        // Digits, a sign and a point; editing and moving keys pass.
        if (!text.isEmpty() && text[0].isPrint() && !text[0].isDigit() && text[0] != u'.' &&
            text[0] != u'-') {
            QApplication::beep();
            // Returning true consumes the key, so the line edit never receives it.
            return true;
        }
    }
    return QDialog::eventFilter(Watched, Event);
}

// Takes the whole rule as lines; ReadParagraph picks the values shown here. Empty lines are
// dropped before it sees them.
void TfmCssParagraph::Load(const QString &Code)
{
    const TParagraphValues v = ReadParagraph(Code.split(u'\n', Qt::SkipEmptyParts));
    edTextAlign->setCurrentText(v.TextAlign);
    edLineHeight->setCurrentText(v.LineHeight);
    for (int i = 0; i < 6; ++i) {
        Numbers[i]->setText(v.Numbers[i]);
        // px is offered only where there is neither a number nor a unit. A number written without
        // a unit, such as 0, keeps its empty unit and is not turned into a px value.
        Units[i]->setCurrentText(
            v.Units[i].isEmpty() && v.Numbers[i].isEmpty() ? QStringLiteral("px") : v.Units[i]);
    }
    edTextAlign->setFocus();
}

// Reads the fields back by the same index Load used and returns the declarations as lines, the
// form Load takes.
QString TfmCssParagraph::Result() const
{
    TParagraphValues v;
    v.TextAlign = edTextAlign->currentText();
    v.LineHeight = edLineHeight->currentText();
    for (int i = 0; i < 6; ++i) {
        v.Numbers[i] = Numbers[i]->text();
        v.Units[i] = Units[i]->currentText();
    }
    return WriteParagraph(v).join(u'\n');
}

// Without an owner the dialog is parented to shell::Mirovel(). Code changes only after OK.
bool EditCssParagraph(QWidget *Owner, QString &Code)
{
    TfmCssParagraph form(Owner ? Owner : shell::Mirovel());
    form.Load(Code);
    if (form.exec() != QDialog::Accepted)
        return false;
    Code = form.Result();
    return true;
}

// ---------------------------------------------------------------------------
// Media query

QString MediaQueryHelpUrl()
{
    return QStringLiteral("https://developer.mozilla.org/en-US/docs/Web/CSS/CSS_media_queries/"
                          "Using_media_queries");
}

TfmCssMediaType::TfmCssMediaType(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmCssMediaType"));
    setWindowTitle(QStringLiteral("Media Query"));
    auto *main = new QVBoxLayout(this);
    auto *columns = new QHBoxLayout;
    main->addLayout(columns);
    auto *types = new QGroupBox(QStringLiteral("Media Type"), this);
    auto *typesLayout = new QVBoxLayout(types);
    cbxMediaTypes = new QListWidget(types);
    cbxMediaTypes->setObjectName(QStringLiteral("cbxMediaTypes"));
    for (const TMediaTypeInfo &t : MediaTypes()) {
        // Passing the list as parent both appends the item and gives the list ownership of it.
        // Items follow the order of MediaTypes(), which lets cbxMediaTypesClick use a row as an
        // index.
        auto *item = new QListWidgetItem(t.Name, cbxMediaTypes);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    typesLayout->addWidget(cbxMediaTypes);
    lbInfoTitle = new QLabel(types);
    lbInfoTitle->setObjectName(QStringLiteral("lbInfoTitle"));
    QFont bold = lbInfoTitle->font();
    bold.setBold(true);
    lbInfoTitle->setFont(bold);
    lbInfo = new QLabel(types);
    lbInfo->setObjectName(QStringLiteral("lbInfo"));
    lbInfo->setWordWrap(true);
    lbInfo->setMinimumHeight(60);
    lbInfo->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    typesLayout->addWidget(lbInfoTitle);
    typesLayout->addWidget(lbInfo);
    columns->addWidget(types, 1);

    auto *right = new QVBoxLayout;
    columns->addLayout(right);
    auto widthField = [this](QFormLayout *Form, const QString &Caption, const char *Name) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(Name));
        // The field owns its validator, which limits typing to whole numbers from 0 to 99999. A
        // field may also stay empty, and Result then passes an empty width.
        edit->setValidator(new QIntValidator(0, 99999, edit));
        auto *row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(QStringLiteral("px"), this));
        // A row of a layout gets no buddy of its own: the label is given one.
        auto *label = new QLabel(Caption, this);
        label->setBuddy(edit);
        Form->addRow(label, row);
        return edit;
    };
    auto *viewport = new QGroupBox(QStringLiteral("Browser / Viewport"), this);
    auto *viewportForm = new QFormLayout(viewport);
    edMaxWidth = widthField(viewportForm, QStringLiteral("&max-width:"), "edMaxWidth");
    edMinWidth = widthField(viewportForm, QStringLiteral("m&in-width:"), "edMinWidth");
    auto *surface = new QGroupBox(QStringLiteral("Screen / Surface"), this);
    auto *surfaceForm = new QFormLayout(surface);
    edMaxDeviceWidth =
        widthField(surfaceForm, QStringLiteral("m&ax-device-width:"), "edMaxDeviceWidth");
    edMinDeviceWidth =
        widthField(surfaceForm, QStringLiteral("mi&n-device-width:"), "edMinDeviceWidth");
    cbxOrientation = new QComboBox(this);
    cbxOrientation->setObjectName(QStringLiteral("cbxOrientation"));
    cbxOrientation->addItems({"", "landscape", "portrait"});
    surfaceForm->addRow(QStringLiteral("&orientation:"), cbxOrientation);
    right->addWidget(viewport);
    right->addWidget(surface);
    right->addStretch(1);

    auto *buttons = okCancel(this);
    QPushButton *help = buttons->addButton(QDialogButtonBox::Help);
    // Help opens the page and leaves the dialog open, since only the accepted and rejected signals
    // close it.
    connect(help, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(MediaQueryHelpUrl())); });
    main->addWidget(buttons);
    // Connected once the list is filled. The lines below use item 0, so MediaTypes() must hold at
    // least one entry.
    connect(cbxMediaTypes, &QListWidget::currentRowChanged, this, [this] { cbxMediaTypesClick(); });
    // "all" starts selected and checked.
    cbxMediaTypes->item(0)->setCheckState(Qt::Checked);
    cbxMediaTypes->setCurrentRow(0);
    cbxMediaTypesClick();
}

void TfmCssMediaType::cbxMediaTypesClick()
{
    const int row = cbxMediaTypes->currentRow();
    // The row is -1 while nothing is current, so it is checked before it is used as an index.
    if (row < 0 || row >= MediaTypes().size())
        return;
    lbInfoTitle->setText(MediaTypes()[row].Name);
    lbInfo->setText(MediaTypes()[row].Description);
}

QString TfmCssMediaType::Result() const
{
    TMediaQueryValues v;
    // The check marks count here, not the highlighted row, which only chooses the description
    // shown. Types are gathered in list order.
    for (int i = 0; i < cbxMediaTypes->count(); ++i)
        if (cbxMediaTypes->item(i)->checkState() == Qt::Checked)
            v.Types << cbxMediaTypes->item(i)->text();
    v.MaxWidth = edMaxWidth->text();
    v.MinWidth = edMinWidth->text();
    v.MaxDeviceWidth = edMaxDeviceWidth->text();
    v.MinDeviceWidth = edMinDeviceWidth->text();
    v.Orientation = cbxOrientation->currentText();
    return ComposeMediaQuery(v);
}

// Code is output only: the dialog opens with its defaults whatever the string holds, and fills it
// after OK.
bool EditMediaQuery(QWidget *Owner, QString &Code)
{
    TfmCssMediaType form(Owner ? Owner : shell::Mirovel());
    if (form.exec() != QDialog::Accepted)
        return false;
    Code = form.Result();
    return true;
}

} // namespace webtools
