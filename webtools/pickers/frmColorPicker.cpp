/*
 * Builds and runs a modal colour dialog and hands the chosen colour back as CSS text or as a
 * colour number. Input from the wheel, slider, grids, number fields and text is turned into colour
 * text and passed to UpdateGui, which parses it, stores it in FColor and refreshes the other
 * widgets. Lock flags keep that refresh from overwriting the values the user is working on.
 * PickColor and PickColorValue show the order of calls: construct, SetIncoming, LoadExtraColors
 * where used, SetLayout, exec, then read the result. Recent colours, format and palette are kept
 * in the registry between runs.
 */
#include "webtools/pickers/frmColorPicker.h"

#include "foundation/colorutils.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/global_folders.h"
#include "foundation/proclib.h"
#include "foundation/registryAPI.h"
#include "foundation/stringsu.h"
#include "platform/ColorPalette.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/services.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace webtools {

namespace {

const QString kRegistryKey = QStringLiteral("\\Software\\Vendrel\\Common\\ColorPicker");
const QString kDefaultColor = QStringLiteral("#CC0000");
constexpr int kRecentCount = 20;

// The override lives in a function-local static, so it is built on first use and does not depend
// on the start-up order of other globals. Empty means that no override is set.
QString &palettesFile()
{
    static QString file;
    return file;
}

QString palettesFileName()
{
    // The relative part is appended without a separator, so the folder has to end in one.
    return palettesFile().isEmpty() ? foundation::GetExeDir() + QStringLiteral("data/colors.ini")
                                    : palettesFile();
}

// The lines of one section of the palettes file, as written.
QStringList sectionLines(const foundation::TMemDataFile &File, const QString &Name)
{
    // The first section whose name matches, ignoring case, wins; a later section with the same
    // name is not read.
    for (int i = 0; i < File.SectionCount(); ++i)
        if (File.SectionName(i).compare(Name, Qt::CaseInsensitive) == 0) {
            QStringList out;
            // Blank lines and lines starting with ';' are dropped and the rest are trimmed, so
            // callers can parse what they get without checking for comments.
            for (const QString &l : File.SectionLines(i))
                if (!l.trimmed().isEmpty() && !l.trimmed().startsWith(u';'))
                    out << l.trimmed();
            return out;
        }
    // A missing section gives the same empty list as a section without entries, so callers need no
    // separate error path.
    return {};
}

int readInt(const foundation::TRegistryAPI &Reg, const QString &Name, int Default)
{
    // A missing value and a standard exception while reading both give Default, so a damaged
    // setting does not stop the dialog from opening. The range is left for the caller to check.
    try {
        return Reg.ValueExists(Name) ? Reg.ReadInteger(Name) : Default;
    } catch (const std::exception &) {
        return Default;
    }
}

QLineEdit *numberField(QWidget *Parent, const char *Name)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(QLatin1String(Name));
    e->setMaximumWidth(56);
    return e;
}

// QString::toInt returns 0 on failure, so Value is overwritten with 0 even when the result is
// false. A caller that wants another default must assign it after the call, as edHChange does;
// presetting the variable is not enough.
bool isNumber(const QString &Text, int &Value)
{
    bool ok = false;
    Value = Text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

// An empty name goes back to the default path. The setting is shared by the whole process and read
// again by the constructor and by cbxPaletteChange, so set it before opening a dialog.
void TfmColorPickerEx::SetPalettesFile(const QString &FileName)
{
    palettesFile() = FileName;
}

QStringList TfmColorPickerEx::RecentColors()
{
    foundation::TRegistryAPI reg;
    if (!reg.OpenKey(kRegistryKey, false) || !reg.ValueExists(QStringLiteral("Recent")))
        return {};
    QStringList out;
    // Entries that do not parse as a colour are skipped, so callers may parse the returned texts
    // again without testing for failure. The stored order is kept.
    for (const QString &t : reg.ReadString(QStringLiteral("Recent")).split(u';'))
        if (TCssColor c; ParseCssColor(t, c))
            out << t.trimmed();
    return out;
}

void TfmColorPickerEx::AddRecentColor(const QString &Text)
{
    TCssColor c;
    // The list is stored as one string with ';' between entries, so a text containing ';' would
    // come back as several pieces and is refused here.
    if (!ParseCssColor(Text, c) || Text.contains(u';'))
        return;
    QStringList list = RecentColors();
    // Removing the text before putting it in front moves a repeated colour to the top instead of
    // listing it twice. The comparison is by exact text: "#FFF" and "#fff" count as two entries.
    list.removeAll(Text.trimmed());
    list.prepend(Text.trimmed());
    // Entries drop off at the end, which holds the oldest ones. With 20 stored and a new one in
    // front the list has 21, and one is removed.
    while (list.size() > kRecentCount)
        list.removeLast();
    foundation::TRegistryAPI reg;
    if (reg.OpenKey(kRegistryKey, true))
        reg.WriteString(QStringLiteral("Recent"), list.join(u';'));
}

// The order matters here: widgets first, then the saved choices, then the starting colour, then
// the signal connections, and last the two change handlers. Restoring the saved indexes before
// connecting keeps the handlers from running while FColor is still unset.
TfmColorPickerEx::TfmColorPickerEx(QWidget *Owner, bool Compact) : QDialog(Owner), FCompact(Compact)
{
    setObjectName(QStringLiteral("fmColorPickerEx"));
    setWindowTitle(QStringLiteral("Color Picker"));

    auto *main = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    main->addLayout(left);

    pnlCircle = new QStackedWidget(this);
    auto *wheelPage = new QWidget(pnlCircle);
    auto *wheelRow = new QHBoxLayout(wheelPage);
    wheelRow->setContentsMargins(0, 0, 0, 0);
    ImageHS = new THueSatWheel(wheelPage);
    ImageHS->setObjectName(QStringLiteral("ImageHS"));
    ImageHS->setFixedSize(275, 275);
    ImageL = new TLightnessSlider(wheelPage);
    ImageL->setObjectName(QStringLiteral("ImageL"));
    ImageL->setFixedHeight(275);
    wheelRow->addWidget(ImageHS);
    wheelRow->addWidget(ImageL);
    pnlCircle->addWidget(wheelPage);
    auto *gridPage = new QWidget(pnlCircle);
    auto *gridBox = new QVBoxLayout(gridPage);
    gridBox->setContentsMargins(0, 0, 0, 0);
    ColorGrid = new TColorGrid(gridPage);
    ColorGrid->setObjectName(QStringLiteral("ColorGrid"));
    gridBox->addWidget(ColorGrid, 0, Qt::AlignLeft | Qt::AlignTop);
    gridBox->addStretch();
    pnlCircle->addWidget(gridPage);
    left->addWidget(pnlCircle);

    // The optional lists share one container, so the compact variant can hide them with a single
    // call.
    FExtra = new QWidget(this);
    auto *extra = new QVBoxLayout(FExtra);
    extra->setContentsMargins(0, 0, 0, 0);
    // Label and Grid are references to the dialog's members, which the lambda fills in. Both start
    // hidden; the constructor shows the recent list and SetLayout the other two once it is known
    // whether they have content.
    auto grid = [&](QLabel *&Label, const QString &Caption, TColorGrid *&Grid, const char *Name) {
        Label = new QLabel(Caption, FExtra);
        Grid = new TColorGrid(FExtra);
        Grid->setObjectName(QLatin1String(Name));
        extra->addWidget(Label);
        extra->addWidget(Grid, 0, Qt::AlignLeft);
        Label->hide();
        Grid->hide();
    };
    grid(lbRecent, QStringLiteral("Recent colors:"), RecentGrid, "RecentGrid");
    grid(lbDocument, QStringLiteral("Document colors:"), ColorGrid1, "ColorGrid1");
    grid(lbProject, QStringLiteral("Project colors:"), ColorGrid2, "ColorGrid2");
    btnRefresh = new QPushButton(foundation::strRefresh, FExtra);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->hide();
    extra->addWidget(btnRefresh, 0, Qt::AlignLeft);
    left->addWidget(FExtra);
    left->addStretch();

    auto *right = new QGridLayout;
    main->addLayout(right);
    int row = 0;
    pnlNew = new QLabel(this);
    pnlCurrent = new QLabel(this);
    for (QLabel *p : {pnlNew, pnlCurrent}) {
        p->setFixedSize(64, 40);
        p->setFrameShape(QFrame::Box);
        p->setAutoFillBackground(true);
    }
    pnlNew->setObjectName(QStringLiteral("pnlNew"));
    pnlCurrent->setObjectName(QStringLiteral("pnlCurrent"));
    pnlCurrent->setToolTip(QStringLiteral("Click to go back to this colour"));
    // QLabel has no clicked signal, so clicks on this swatch are caught in eventFilter.
    pnlCurrent->installEventFilter(this);
    auto *swatches = new QHBoxLayout;
    auto *newBox = new QVBoxLayout;
    newBox->addWidget(new QLabel(QStringLiteral("New:"), this));
    newBox->addWidget(pnlNew);
    auto *curBox = new QVBoxLayout;
    curBox->addWidget(new QLabel(QStringLiteral("Current:"), this));
    curBox->addWidget(pnlCurrent);
    swatches->addLayout(newBox);
    swatches->addLayout(curBox);
    swatches->addStretch();
    right->addLayout(swatches, row++, 0, 1, 4);

    cbxPalette = new QComboBox(this);
    cbxPalette->setObjectName(QStringLiteral("cbxPalette"));
    cbxPalette->addItem(QStringLiteral("Default"));
    right->addWidget(new QLabel(QStringLiteral("Palette:"), this), row, 0);
    right->addWidget(cbxPalette, row++, 1, 1, 3);

    edColor = new QLineEdit(QStringLiteral("#000000"), this);
    edColor->setObjectName(QStringLiteral("edColor"));
    right->addWidget(new QLabel(QStringLiteral("Color:"), this), row, 0);
    right->addWidget(edColor, row++, 1, 1, 3);
    edName = new QLineEdit(this);
    edName->setObjectName(QStringLiteral("edName"));
    edName->setReadOnly(true);
    right->addWidget(new QLabel(QStringLiteral("Name:"), this), row, 0);
    right->addWidget(edName, row++, 1, 1, 3);

    cbxResultType = new QComboBox(this);
    cbxResultType->setObjectName(QStringLiteral("cbxResultType"));
    // The order of these entries is fixed: the index is compared with cfHexNames, cfRgba and
    // cfHsla, passed to FormatCssColor and saved in the registry. A new format inserted in the
    // middle would change the meaning of saved settings.
    cbxResultType->addItems({QStringLiteral("HEX"), QStringLiteral("HEX + names"),
                             QStringLiteral("rgb"), QStringLiteral("rgba"), QStringLiteral("hsl"),
                             QStringLiteral("hsla")});
    auto *lbFormat = new QLabel(QStringLiteral("Format:"), this);
    right->addWidget(lbFormat, row, 0);
    right->addWidget(cbxResultType, row, 1);
    lbA = new QLabel(QStringLiteral("A:"), this);
    edA = numberField(this, "edA");
    // The field needs a valid number from the start, because currentAlpha() reads it even while it
    // is hidden.
    edA->setText(QStringLiteral("1"));
    right->addWidget(lbA, row, 2);
    right->addWidget(edA, row++, 3);
    lbA->hide();
    edA->hide();
    if (FCompact) {
        lbFormat->hide();
        cbxResultType->hide();
    }

    edR = numberField(this, "edR");
    edG = numberField(this, "edG");
    edB = numberField(this, "edB");
    edH = numberField(this, "edH");
    edS = numberField(this, "edS");
    edL = numberField(this, "edL");
    // The fields are listed in reading order, two to a row, so RGB fills the left pair of columns
    // and HSL the right. For i = 3 (S) the row offset is 3 / 2 = 1, the label goes to column 2 and
    // the field to column 3.
    const std::pair<const char *, QLineEdit *> fields[6] = {{"R:", edR}, {"H:", edH}, {"G:", edG},
                                                            {"S:", edS}, {"B:", edB}, {"L:", edL}};
    for (int i = 0; i < 6; ++i) {
        right->addWidget(new QLabel(QLatin1String(fields[i].first), this), row + i / 2,
                         (i % 2) * 2);
        right->addWidget(fields[i].second, row + i / 2, (i % 2) * 2 + 1);
        fields[i].second->installEventFilter(this);
    }
    // Six fields at two per row took three grid rows.
    row += 3;

    auto *quick = new QHBoxLayout;
    for (const auto &[name, colour] : {std::pair{"Panel2", QStringLiteral("#FFFFFF")},
                                       std::pair{"Panel3", QStringLiteral("#000000")}}) {
        auto *b = new QPushButton(this);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(24, 24);
        b->setToolTip(colour);
        b->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid gray;").arg(colour));
        // The colour is captured by value, since the loop's copy is gone by the time the button is
        // clicked.
        connect(b, &QPushButton::clicked, this, [this, colour] { UpdateGui(colour, true); });
        quick->addWidget(b);
    }
    btnSelect = new QPushButton(QStringLiteral("Select..."), this);
    btnSelect->setObjectName(QStringLiteral("btnSelect"));
    btnSelect->setToolTip(QStringLiteral("Pick a colour anywhere on the screen"));
    quick->addWidget(btnSelect);
    quick->addStretch();
    right->addLayout(quick, row++, 0, 1, 4);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName(QStringLiteral("lbStatus"));
    lbStatus->setWordWrap(true);
    lbStatus->setMaximumWidth(260);
    // Room for a two-line message, so that one appearing moves nothing.
    lbStatus->setMinimumHeight(lbStatus->fontMetrics().lineSpacing() * 2 + 4);
    right->addWidget(lbStatus, row++, 0, 1, 4);
    right->setRowStretch(row++, 1);

    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    btnOK = buttons->button(QDialogButtonBox::Ok);
    btnOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("dialogs/dlgcolor.htm")); });
    right->addWidget(buttons, row++, 0, 1, 4);

    // Palettes and the saved choices.
    const foundation::TMemDataFile file(palettesFileName());
    // Entry 0 is the built-in "Default", which stands for the wheel. The names added here double
    // as section names: cbxPaletteChange looks up the colours under the same text.
    cbxPalette->addItems(sectionLines(file, QStringLiteral("Palettes")));
    {
        foundation::TRegistryAPI reg;
        if (reg.OpenKey(kRegistryKey, false)) {
            if (!FCompact) {
                const int format = readInt(reg, QStringLiteral("ResultType"), 0);
                // The saved index is checked against the list, because the registry may hold a
                // number that does not fit it.
                if (format >= 0 && format < cbxResultType->count())
                    cbxResultType->setCurrentIndex(format);
            }
            const int palette = readInt(reg, QStringLiteral("Palette"), 0);
            // The palettes file may have changed since the index was saved; one that no longer
            // exists leaves the combo on "Default".
            if (palette >= 0 && palette < cbxPalette->count())
                cbxPalette->setCurrentIndex(palette);
        }
    }
    if (!FCompact) {
        QList<TColorData> recent;
        for (const QString &t : RecentColors()) {
            TCssColor c;
            // The result needs no check, because RecentColors() has already dropped texts that do
            // not parse. The text is stored beside the colour number, as the number holds no
            // alpha.
            ParseCssColor(t, c);
            recent << TColorData{c.Color(), t};
        }
        if (!recent.isEmpty()) {
            // Ten columns let the limit of 20 recent colours fill exactly two rows.
            RecentGrid->SetColors(recent, 10, 17);
            lbRecent->show();
            RecentGrid->show();
        }
    } else {
        FExtra->hide();
    }

    // FColor has to be valid before the handlers at the end of the constructor run, as both format
    // it and feed it back to UpdateGui.
    ParseCssColor(kDefaultColor, FColor);
    CurrentColor = kDefaultColor;
    FIncoming = kDefaultColor;

    connect(cbxPalette, &QComboBox::currentIndexChanged, this, [this] { cbxPaletteChange(); });
    connect(cbxResultType, &QComboBox::currentIndexChanged, this,
            [this] { cbxResultTypeChange(); });
    // textEdited reports typing but not setText, so the dialog's own updates do not come back
    // here. Passing false leaves the text alone, so it is not rewritten under the user's cursor.
    connect(edColor, &QLineEdit::textEdited, this, [this](const QString &T) {
        if (!FlagFreezeChanges)
            UpdateGui(T, false);
    });
    // Passing true makes UpdateGui take the alpha from this field and write it into the colour
    // text.
    connect(edA, &QLineEdit::textEdited, this, [this] {
        if (!FlagFreezeChanges)
            UpdateGui(edColor->text(), true);
    });
    for (QLineEdit *e : {edH, edS, edL})
        connect(e, &QLineEdit::textEdited, this, [this, e] { edHChange(e); });
    for (QLineEdit *e : {edR, edG, edB})
        connect(e, &QLineEdit::textEdited, this, [this, e] { edRChange(e); });
    // The wheel supplies hue and saturation only, so the value part is taken from the present
    // colour. Picking on the wheel thus keeps a dark colour dark.
    connect(ImageHS, &THueSatWheel::picked, this, [this](int H, int S) {
        int h, s, v;
        RGBToHSV(FColor.R, FColor.G, FColor.B, h, s, v);
        int r, g, b;
        HSVToRGB(H, S, v, r, g, b);
        FlagFreezeChanges = true;
        edH->setText(QString::number(H));
        FlagFreezeChanges = false;
        UpdateGui(foundation::ColorToHex(foundation::MakeColorRGB(r, g, b)), true);
    });
    connect(ImageL, &TLightnessSlider::lightnessPicked, this, [this](int L) {
        // Black and white have no hue, so recomputing H and S at the ends of the slider would lose
        // them. With H 210 and S 80, dragging to L 100 gives #FFFFFF; the lock leaves 210 and 80
        // in the fields, and dragging back to L 50 brings the blue back instead of a grey.
        LockHSFlag = true;
        int h = 0, s = 0;
        isNumber(edH->text(), h);
        isNumber(edS->text(), s);
        UpdateGui(foundation::ColorToHex(foundation::HSLToColor(h, s, L)), true);
        LockHSFlag = false;
    });
    // On release the text is read once more without the lock, which brings H, S and the wheel in
    // line with the final colour.
    connect(ImageL, &TLightnessSlider::released, this,
            [this] { UpdateGui(edColor->text(), false); });
    for (TColorGrid *g : {ColorGrid, ColorGrid1, ColorGrid2, RecentGrid})
        connect(g, &TColorGrid::colorSelected, this,
                [this, g](const TColorData &C) { selectFromGrid(g, C); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnRefresh, &QPushButton::clicked, this, [this] { btnRefreshClick(); });

    // The saved indexes were set before the signals were connected, so both handlers are run by
    // hand once to bring the widgets into step.
    cbxResultTypeChange();
    cbxPaletteChange();
}

TfmColorPickerEx::~TfmColorPickerEx() = default;

// Call this before exec(). It sets the text that Cancel leaves in CurrentColor, the colour of the
// "Current" swatch and the starting colour. Empty text quietly starts from the default colour;
// other text that does not parse does the same but leaves a message.
void TfmColorPickerEx::SetIncoming(const QString &Text)
{
    CurrentColor = Text.trimmed().toLower();
    if (!FCompact) {
        const int format = DetectColorFormat(CurrentColor, cbxResultType->currentIndex());
        cbxResultType->setCurrentIndex(format);
        // setCurrentIndex emits nothing when the index stays the same, so the handler is called
        // directly to make sure that the alpha field is shown or hidden.
        cbxResultTypeChange();
    }
    TCssColor c;
    if (!ParseCssColor(CurrentColor, c)) {
        // Nothing to start from: the picker's own colour, and a word on why.
        if (!CurrentColor.isEmpty())
            lbStatus->setText(QStringLiteral("\"%1\" is not a colour.").arg(Text.trimmed()));
        CurrentColor = kDefaultColor;
        ParseCssColor(CurrentColor, c);
    }
    FIncoming = CurrentColor;
    FlagFreezeChanges = true;
    // The alpha field is filled before UpdateGui runs, because with true as second argument
    // UpdateGui takes the alpha from the field and not from the text.
    edA->setText(AlphaToText(c.Alpha));
    FlagFreezeChanges = false;
    showColor(pnlCurrent, c);
    // Typed text stays as it was written.
    FlagFreezeChanges = true;
    edColor->setText(Text.trimmed().isEmpty() || !ParseCssColor(Text, c) ? CurrentColor
                                                                         : Text.trimmed());
    FlagFreezeChanges = false;
    // UpdateGui clears the status line, so the message set above is saved here and put back
    // afterwards.
    const QString keep = lbStatus->text();
    // With no text to keep, the colour is written in the chosen format.
    UpdateGui(edColor->text(), Text.trimmed().isEmpty());
    if (!keep.isEmpty())
        lbStatus->setText(keep);
}

// Empty, unreadable or out-of-range text gives the alpha of the present colour. Typing "1.5" over
// an alpha of 0.4 therefore still yields 0.4.
double TfmColorPickerEx::currentAlpha() const
{
    bool ok = false;
    const double a = edA->text().trimmed().toDouble(&ok);
    return ok && a >= 0 && a <= 1 ? a : FColor.Alpha;
}

void TfmColorPickerEx::showColor(QLabel *Panel, const TCssColor &Color)
{
    QPalette p = Panel->palette();
    // The Window role shows because the constructor turned on autoFillBackground for both
    // swatches. The colour is painted opaque; the alpha can be read in the tooltip.
    p.setColor(QPalette::Window, QColor(Color.R, Color.G, Color.B));
    Panel->setPalette(p);
    Panel->setToolTip(FormatCssColor(Color, cfRgba));
}

// On a text that does not parse, the method returns with a message and leaves FColor and the other
// widgets as they were. UpdateColorText also decides where the alpha comes from: true takes it
// from the alpha field and rewrites the colour text, false takes it from CCode and leaves the text
// as typed.
void TfmColorPickerEx::UpdateGui(const QString &CCode, bool UpdateColorText)
{
    TCssColor c;
    if (!ParseCssColor(CCode, c)) {
        lbStatus->setText(
            QStringLiteral("\"%1\" is not a colour; the previous colour is kept.").arg(CCode));
        return;
    }
    // An earlier message goes away here, so a caller with something to report must set lbStatus
    // after calling UpdateGui, as edHChange, edRChange and SetIncoming do.
    lbStatus->clear();
    // The compact picker hands back a colour number, which holds no alpha:
    // a typed transparency is said to be dropped rather than lost unseen.
    if (FCompact && c.Alpha < 0.9995)
        lbStatus->setText(QStringLiteral("Transparency is not kept here: the colour is used as "
                                         "%1, without its alpha of %2.")
                              .arg(foundation::ColorToHex(c.Color()), AlphaToText(c.Alpha)));
    FlagFreezeChanges = true;
    if (UpdateColorText) {
        // Picked colours take the alpha of the field.
        c.Alpha = currentAlpha();
    } else {
        edA->setText(AlphaToText(c.Alpha));
    }
    // The new colour is stored only after currentAlpha() has run, because that method falls back
    // on the alpha of the old FColor.
    FColor = c;
    if (UpdateColorText)
        edColor->setText(FormatCssColor(c, cbxResultType->currentIndex(),
                                        !edA->isHidden() ? edA->text() : QString()));
    showColor(pnlNew, c);
    // The name is looked up from the colour without its alpha; ResultText checks the alpha before
    // using it.
    edName->setText(foundation::HexToColorName(foundation::ColorToHex(c.Color())));
    int h, s, l;
    foundation::ColorToHSL(c.Color(), h, s, l);
    // H and S stay as they are while the slider is dragged or while H, S or L is being typed.
    // Converting to RGB and back rounds, so the numbers could otherwise change under the user's
    // hands.
    if (!LockHSFlag && !LockHFlag) {
        edH->setText(QString::number(h));
        edS->setText(QString::number(s));
    }
    edL->setText(QString::number(l));
    edR->setText(QString::number(c.R));
    edG->setText(QString::number(c.G));
    edB->setText(QString::number(c.B));
    int hh = 0, ss = 0;
    isNumber(edH->text(), hh);
    isNumber(edS->text(), ss);
    // During a slider drag FColor may be black or white, so the slider is given the hue and
    // saturation kept in the fields instead of the computed ones.
    ImageL->SetHSL(LockHSFlag ? hh : h, LockHSFlag ? ss : s, l);
    int wh, ws, wv;
    // The wheel works in HSV while the fields use HSL, whose saturation differs, so h and s from
    // above cannot be reused.
    RGBToHSV(c.R, c.G, c.B, wh, ws, wv);
    // The wheel's marker stays put during a slider drag, for the same reason as the H and S
    // fields.
    if (!LockHSFlag)
        ImageHS->SetHSV(wh, ws, wv);
    FlagFreezeChanges = false;
}

void TfmColorPickerEx::edHChange(QLineEdit *Field)
{
    if (FlagFreezeChanges)
        return;
    LockHFlag = true;
    int h = 0, s = 100, l = 50;
    // The defaults are assigned again because isNumber sets 0 on failure. With the three fields
    // empty the result is H 0, S 100, L 50, which is pure red.
    if (!isNumber(edH->text(), h))
        h = 0;
    if (!isNumber(edS->text(), s))
        s = 100;
    if (!isNumber(edL->text(), l))
        l = 50;
    int value = 0;
    isNumber(Field->text(), value);
    // Only the field being edited is checked against its limit.
    const int limit = Field == edH ? 360 : 100;
    if (value >= 0 && value <= limit) {
        UpdateGui(foundation::ColorToHex(foundation::HSLToColor(h, s, l)), true);
    } else {
        // Out of range: the field wraps or stops at its end, the colour stays.
        FlagFreezeChanges = true;
        // Hue is a circle, so stepping up from 360 gives 361 and shows 0, and stepping down from 0
        // gives -1 and shows 360. S and L stop instead: 101 becomes 100 and -1 becomes 0.
        if (Field == edH)
            Field->setText(value > 360 ? QStringLiteral("0") : QStringLiteral("360"));
        else
            Field->setText(value > 100 ? QStringLiteral("100") : QStringLiteral("0"));
        FlagFreezeChanges = false;
        lbStatus->setText(
            QStringLiteral("%1 is out of range; the previous colour is kept.").arg(value));
    }
    LockHFlag = false;
}

void TfmColorPickerEx::edRChange(QLineEdit *Field)
{
    if (FlagFreezeChanges)
        return;
    int value = 0;
    // An empty or unreadable field counts as 0, which passes the range check, and UpdateGui then
    // writes the 0 into the field.
    isNumber(Field->text(), value);
    if (value >= 0 && value < 256) {
        int r = 0, g = 0, b = 0;
        isNumber(edR->text(), r);
        isNumber(edG->text(), g);
        isNumber(edB->text(), b);
        // UpdateGui rewrites the field, and setText moves the cursor to the end, so its position
        // is put back for typing in the middle of a number.
        const int keep = Field->cursorPosition();
        UpdateGui(foundation::ColorToHex(foundation::MakeColorRGB(r, g, b)), true);
        Field->setCursorPosition(keep);
    } else {
        // Feeding the stored colour back restores the number fields: R at 255 stepped up to 256
        // shows 255 again. The rgba form is used so that the alpha survives the trip through text.
        // The message comes afterwards because UpdateGui clears it.
        UpdateGui(FormatCssColor(FColor, cfRgba), false);
        lbStatus->setText(
            QStringLiteral("%1 is out of range; the previous colour is kept.").arg(value));
    }
}

// Field must be one of the six R, G, B, H, S, L fields, as anything outside RGB is handled as HSL.
// setText does not emit textEdited, so the change handler is called directly; it also deals with a
// step past the limits.
void TfmColorPickerEx::stepField(QLineEdit *Field, int Delta)
{
    int v = 0;
    isNumber(Field->text(), v);
    Field->setText(QString::number(v + Delta));
    Field->selectAll();
    if (Field == edR || Field == edG || Field == edB)
        edRChange(Field);
    else
        edHChange(Field);
}

bool TfmColorPickerEx::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == pnlCurrent && Event->type() == QEvent::MouseButtonRelease) {
        UpdateGui(FIncoming, true);
        return true;
    }
    if (Event->type() == QEvent::KeyPress) {
        auto *field = qobject_cast<QLineEdit *>(Watched);
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (field && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            stepField(field, key == Qt::Key_Up ? 1 : -1);
            // Returning true uses up the key, so the line edit does not act on it as well.
            return true;
        }
    }
    // The selection is queued so that it happens after the line edit has handled the press itself;
    // done at once, it would be undone when the click places the cursor.
    if (Event->type() == QEvent::MouseButtonPress)
        if (auto *field = qobject_cast<QLineEdit *>(Watched))
            QMetaObject::invokeMethod(field, &QLineEdit::selectAll, Qt::QueuedConnection);
    return QDialog::eventFilter(Watched, Event);
}

// The step goes to the number field that has the focus, wherever in the dialog the pointer is. An
// event moves the number by one, however large its delta.
void TfmColorPickerEx::wheelEvent(QWheelEvent *Event)
{
    auto *field = qobject_cast<QLineEdit *>(focusWidget());
    if (field && QList<QLineEdit *>({edR, edG, edB, edH, edS, edL}).contains(field)) {
        stepField(field, Event->angleDelta().y() > 0 ? 1 : -1);
        Event->accept();
        return;
    }
    QDialog::wheelEvent(Event);
}

void TfmColorPickerEx::selectFromGrid(TColorGrid *Grid, const TColorData &Color)
{
    // The four grids act as one choice, so a pick in one clears the selection in the others.
    for (TColorGrid *g : {ColorGrid, ColorGrid1, ColorGrid2, RecentGrid})
        if (g != Grid)
            g->ClearSelection();
    // A recent colour comes back with its alpha; palette cells are opaque.
    if (Grid == RecentGrid)
        UpdateGui(Color.Code, false), UpdateGui(edColor->text(), true);
    else
        UpdateGui(foundation::ColorToHex(Color.Color), true);
}

// This also serves as a plain refresh: the constructor and SetIncoming call it without a change of
// index.
void TfmColorPickerEx::cbxResultTypeChange()
{
    const int format = cbxResultType->currentIndex();
    const bool alpha = format == cfRgba || format == cfHsla;
    // isHidden() is used instead of isVisible() because this also runs before the dialog is on
    // screen, when isVisible() is false for every child. isHidden() tells whether the field itself
    // was hidden.
    if (alpha && edA->isHidden()) {
        // An opaque colour shows "1.0" to say where the alpha goes; a colour
        // that has an alpha keeps it.
        if (currentAlpha() >= 0.9995) {
            FlagFreezeChanges = true;
            edA->setText(QStringLiteral("1.0"));
            FlagFreezeChanges = false;
        }
    }
    lbA->setVisible(alpha);
    edA->setVisible(alpha);
    // This comes after the alpha field is shown or hidden, because UpdateGui looks at that state
    // when it writes the text. The colour passes through rgba text and is written again in the new
    // format.
    UpdateGui(FormatCssColor(FColor, cfRgba), true);
}

void TfmColorPickerEx::cbxPaletteChange()
{
    // Index 0 is "Default" and -1 means no entry; both show the wheel.
    if (cbxPalette->currentIndex() <= 0) {
        pnlCircle->setCurrentIndex(0);
        UpdateGui(FormatCssColor(FColor, cfRgba), false);
        return;
    }
    // The file is read again at each change of palette, so edits to its colours show up without
    // reopening the dialog.
    const foundation::TMemDataFile file(palettesFileName());
    int cols = 10, rows = 10;
    QList<TColorData> colors;
    for (const QString &line : sectionLines(file, cbxPalette->currentText())) {
        // A line with '%' is a setting and is not tried as a colour. "%cols=12" gives 12 columns;
        // a missing, zero or unreadable number leaves the default of 10.
        if (line.contains(u'%')) {
            const qsizetype eq = line.indexOf(u'=');
            const int n = line.mid(eq + 1).trimmed().toInt();
            if (line.startsWith(QLatin1String("%cols")) && n > 0)
                cols = n;
            else if (line.startsWith(QLatin1String("%rows")) && n > 0)
                rows = n;
            continue;
        }
        TCssColor c;
        // Entries may leave out the '#': "CC0000" is parsed as "#CC0000". Those that do not parse
        // are skipped.
        if (ParseCssColor(line.startsWith(u'#') ? line : u'#' + line, c))
            colors << TColorData{c.Color(), line};
    }
    // The grid keeps the wheel's area: cells shrink to fit it.
    const int cell = std::max(8, std::min(275 / cols, 275 / std::max(rows, 1)));
    // With the default 10 by 10, a cell is 275 / 10 = 27 pixels. A palette of 40 columns would get
    // 275 / 40 = 6, which is raised to the minimum of 8.
    ColorGrid->SetColors(colors, cols, cell);
    pnlCircle->setCurrentIndex(1);
}

// Idx 1 fills the document grid and any other value the project grid, replacing what was there.
// Visibility is not touched, so SetLayout has to follow.
void TfmColorPickerEx::LoadExtraColors(const QString &Colors, int Idx)
{
    TColorGrid *grid = Idx == 1 ? ColorGrid1 : ColorGrid2;
    QStringList lines;
    for (const QString &l : Colors.split(u'\n'))
        if (!l.trimmed().isEmpty())
            lines << l.trimmed();
    int cell = 17, cols = 16;
    // Long lists get smaller cells and more columns at about the same width: 17 / 1.5 rounds to 11
    // and 16 * 1.5 is 24, so 24 * 11 = 264 pixels against 16 * 17 = 272. The count includes lines
    // that later fail to parse.
    if (lines.size() > 80) {
        cell = int(std::lround(cell / 1.5));
        cols = int(std::lround(cols * 1.5));
    }
    QList<TColorData> colors;
    // At most the first 151 lines are looked at, which bounds the height of the grid.
    for (const QString &l : lines.mid(0, 151)) {
        TCssColor c;
        if (ParseCssColor(l, c))
            colors << TColorData{c.Color(), l};
    }
    grid->SetColors(colors, cols, cell);
}

// Call this after LoadExtraColors, since it decides from the grids' content what to show.
void TfmColorPickerEx::SetLayout()
{
    const bool doc = !ColorGrid1->Colors().isEmpty();
    lbDocument->setVisible(doc);
    ColorGrid1->setVisible(doc);
    const bool project = !foundation::Options.Settings.SelectedProject.isEmpty();
    // The label and the refresh button depend on a project being selected, not on colours being
    // found, so a scan can be started while the project grid is still empty.
    lbProject->setVisible(project);
    ColorGrid2->setVisible(project && !ColorGrid2->Colors().isEmpty());
    btnRefresh->setVisible(project);
    for (TColorGrid *g : {ColorGrid, ColorGrid1, ColorGrid2, RecentGrid})
        g->ClearSelection();
    adjustSize();
}

void TfmColorPickerEx::btnSelectClick()
{
    QString why;
    if (!TfmColorPickerScreen::Available(&why)) {
        lbStatus->setText(why);
        return;
    }
    TfmColorPickerScreen screen(this);
    screen.GrabDesktop();
    // A cancelled pick or an invalid colour changes nothing. The name is taken as plain RGB, and
    // UpdateGui adds the alpha from the field.
    if (screen.exec() == QDialog::Accepted && screen.Picked.isValid())
        UpdateGui(screen.Picked.name(QColor::HexRgb), true);
}

void TfmColorPickerEx::btnRefreshClick()
{
    // A click can arrive while the scan below is still on the stack. It then raises the stop flag
    // and leaves the clean-up to the first call.
    if (FScanning) {
        *FlagStopRefresh = true;
        return;
    }
    const auto &scan = shell::Hooks().Publishing.ScanProjectColors;
    const QString project = foundation::Options.Settings.SelectedProject;
    if (!scan || project.isEmpty())
        return;
    FScanning = true;
    // The local shared pointer keeps the flag alive for the scan, which holds a reference to it,
    // even if the dialog is destroyed in the meantime.
    const std::shared_ptr<bool> stop = FlagStopRefresh;
    *stop = false;
    btnRefresh->setText(foundation::strStop);
    QPointer<TfmColorPickerEx> self(this);
    const QString colors = scan(project, *stop);
    // If the dialog was destroyed during the scan, its members are gone, so nothing past this
    // point may run.
    if (!self)
        return;
    // An empty result leaves the colours already in the grid as they are.
    if (!colors.isEmpty()) {
        LoadExtraColors(colors, 2);
        SetLayout();
    }
    *FlagStopRefresh = true;
    FScanning = false;
    btnRefresh->setText(foundation::strRefresh);
}

// The text is tried in three steps: the colour name, the text as typed, then FColor in the chosen
// format. A name is used only for an opaque colour, as it cannot carry an alpha.
QString TfmColorPickerEx::ResultText() const
{
    if (cbxResultType->currentIndex() == cfHexNames && !edName->text().isEmpty() &&
        FColor.Alpha >= 0.9995)
        return edName->text();
    TCssColor typed;
    // The text as the user wrote it when it is a colour; never a text that is not.
    if (ParseCssColor(edColor->text(), typed) && typed == FColor)
        return edColor->text().trimmed();
    return FormatCssColor(FColor, cbxResultType->currentIndex(),
                          !edA->isHidden() ? edA->text() : QString());
}

// Accepting, cancelling and closing the window all pass through here, so format and palette are
// saved even after Cancel. CurrentColor changes only on OK.
void TfmColorPickerEx::done(int Result)
{
    // A project scan still running ends with the dialog.
    *FlagStopRefresh = true;
    if (Result == QDialog::Accepted)
        CurrentColor = ResultText();
    foundation::TRegistryAPI reg;
    if (reg.OpenKey(kRegistryKey, true)) {
        // The compact variant hides the format list and does not load the saved format, so writing
        // its index would overwrite the choice made in the full dialog.
        if (!FCompact)
            reg.WriteInteger(QStringLiteral("ResultType"), cbxResultType->currentIndex());
        reg.WriteInteger(QStringLiteral("Palette"), cbxPalette->currentIndex());
    }
    QDialog::done(Result);
}

// Returns false and leaves Colour untouched on Cancel. After OK the text is also put at the front
// of the recent list.
bool PickColor(QWidget *Owner, QString &Colour, const QString &DocumentColours,
               const QString &ProjectColours)
{
    TfmColorPickerEx form(Owner);
    form.SetIncoming(Colour);
    form.LoadExtraColors(DocumentColours, 1);
    form.LoadExtraColors(ProjectColours, 2);
    form.SetLayout();
    if (form.exec() != QDialog::Accepted)
        return false;
    Colour = form.CurrentColor;
    TfmColorPickerEx::AddRecentColor(Colour);
    return true;
}

// Special values are resolved to a real colour for display. After OK, Color holds a plain colour
// number without alpha, even if the colour was not changed; on Cancel the original value stays, so
// a system colour remains one.
bool PickColorValue(QWidget *Owner, int &Color)
{
    TfmColorPickerEx form(Owner, true);
    form.SetIncoming(Color == foundation::kNoColor || foundation::IsSystemColor(Color)
                         ? foundation::ColorToHexResolved(Color)
                         : foundation::ColorToHex(Color));
    form.SetLayout();
    if (form.exec() != QDialog::Accepted)
        return false;
    Color = form.NewColor().Color();
    return true;
}

} // namespace webtools
