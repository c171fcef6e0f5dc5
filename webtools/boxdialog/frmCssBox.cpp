/*
 * Builds and runs a dialog that edits CSS box properties through fields, swatches and sliders. The
 * two functions at the end set FCode, call FormShow to spread it over the fields and run the
 * dialog; on acceptance, done puts the composed result back into FCode. In between, field edits go
 * through Change, which mirrors the border widths shown on two pages and rebuilds the preview from
 * a Values snapshot. FFilling is set while code moves the fields, so that this does not count as
 * an edit. Colours that cannot be parsed are kept as raw text, which wins over the swatch.
 */
#include "webtools/boxdialog/frmCssBox.h"

#include "documents/preview/chromiumhandlers.h"
#include "webtools/pickers/csscolor.h"

#include "foundation/colorutils.h"
#include "foundation/global_folders.h"
#include "shell/common/mz_swatches.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QRegularExpression>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace webtools {

namespace {

const QStringList &borderStyles()
{
    static const QStringList list = {"solid", "dotted", "dashed", "double", "groove",
                                     "ridge", "inset",  "outset", "hidden", "none"};
    return list;
}

QLineEdit *field(QWidget *Parent, const QString &Name, int Width = 52)
{
    auto *e = new QLineEdit(Parent);
    e->setObjectName(Name);
    e->setFixedWidth(Width);
    e->setAlignment(Qt::AlignCenter);
    return e;
}

// The whole-number part of a field with its sign, 0 without digits.
int wholeNumber(const QString &Text)
{
    // The lazy \D*? skips text between the sign and the first digits, and matching stops at the
    // first non-digit: "-12.5px" gives -12, "1.5em" gives 1 and ".5em" gives 5. Digits too long
    // for an int give 0, as toInt does on failure.
    static const QRegularExpression re(QStringLiteral("^\\s*(-?)\\D*?(\\d+)"));
    const QRegularExpressionMatch m = re.match(Text);
    return m.hasMatch() ? (m.captured(1) + m.captured(2)).toInt() : 0;
}

// Indexed by side slot. The empty last name belongs to the all-sides slot, whose object names
// therefore carry no side, such as "edBorder2" or "btnDefBorderColor"; FormShow builds the same
// names to find the reset buttons.
const char *const kSideNames[5] = {"Top", "Right", "Bottom", "Left", ""};

} // namespace

TfmCssBox::TfmCssBox(QWidget *Owner, bool ShadowOnly) : QDialog(Owner), FShadowOnly(ShadowOnly)
{
    setObjectName(QStringLiteral("fmCssBox"));
    setWindowTitle(QStringLiteral("Edit Box Properties"));
    auto *main = new QVBoxLayout(this);
    MainTabs = new QTabWidget(this);
    MainTabs->setObjectName(QStringLiteral("MainTabs"));
    main->addWidget(MainTabs);

    // Sizes: nested boxes, each with its four sides around the next.
    auto *tsBox = new QWidget(MainTabs);
    auto *boxLayout = new QVBoxLayout(tsBox);
    QWidget *inner = nullptr;
    {
        auto *content = new QFrame(tsBox);
        content->setObjectName(QStringLiteral("shContent"));
        // FShapes is filled from the content outwards, and its colours and field lists are what
        // the hover painting works from.
        FShapes.push_back({content, QColor(0xFF, 0xFF, 0xFF), true, {}});
        auto *cl = new QGridLayout(content);
        edWidth = field(content, QStringLiteral("edWidth"));
        edHeight = field(content, QStringLiteral("edHeight"));
        cl->addWidget(new QLabel(QStringLiteral("Width:"), content), 0, 0);
        cl->addWidget(edWidth, 0, 1);
        cl->addWidget(new QLabel(QStringLiteral("Height:"), content), 1, 0);
        cl->addWidget(edHeight, 1, 1);
        FShapes.back().Fields = {edWidth, edHeight};
        inner = content;
    }
    // Each ring holds a pointer to one of the member arrays, so the loop below creates the fields
    // directly in edPadding, edBorder and edMargin. The order matters: each ring wraps the box
    // built before it.
    struct Ring {
        const char *shape, *caption, *prefix, *colour;
        QLineEdit **fields;
    } rings[3] = {
        {"shPadding", "Padding", "edPadding", "#C3DDA0", edPadding},
        {"shBorder", "Border", "edBorder", "#FFE9A8", edBorder},
        {"shMargin", "Margin", "edMargin", "#F9CC9D", edMargin},
    };
    for (const Ring &ring : rings) {
        auto *frame = new QFrame(tsBox);
        frame->setObjectName(QLatin1String(ring.shape));
        auto *g = new QGridLayout(frame);
        auto *corner = new QHBoxLayout;
        corner->addWidget(new QLabel(QLatin1String(ring.caption), frame));
        ring.fields[bsAll] = field(frame, QLatin1String(ring.prefix));
        ring.fields[bsAll]->setToolTip(QStringLiteral("All sides"));
        corner->addWidget(ring.fields[bsAll]);
        corner->addStretch();
        g->addLayout(corner, 0, 0, 1, 3);
        for (int i = 0; i < 4; ++i)
            ring.fields[i] =
                field(frame, QLatin1String(ring.prefix) + QLatin1String(kSideNames[i]));
        g->addWidget(ring.fields[bsTop], 1, 1, Qt::AlignCenter);
        g->addWidget(ring.fields[bsLeft], 2, 0, Qt::AlignVCenter);
        // Adding the inner box to this layout makes it a child of this frame. The parent chain
        // thus follows the picture, content to padding to border to margin, and shapeOf depends on
        // that to find the part around a widget.
        g->addWidget(inner, 2, 1);
        g->addWidget(ring.fields[bsRight], 2, 2, Qt::AlignVCenter);
        g->addWidget(ring.fields[bsBottom], 3, 1, Qt::AlignCenter);
        // The pair of pointers is a range that copies all five fields, so the vector must be built
        // after the loop above has created them.
        FShapes.push_back(
            {frame, QColor(QLatin1String(ring.colour)), false, {ring.fields, ring.fields + 5}});
        inner = frame;
    }
    boxLayout->addWidget(inner);
    for (const TShape &shape : FShapes) {
        shape.Frame->installEventFilter(this);
        for (QLineEdit *f : shape.Fields)
            f->setAutoFillBackground(true);
    }
    // The page itself is watched too: it belongs to no shape, so entering it clears the highlight.
    tsBox->installEventFilter(this);
    ResetUI();
    boxLayout->addWidget(new QLabel(
        QStringLiteral("Use Up and Down arrow keys to increase or decrease value quickly."),
        tsBox));
    MainTabs->addTab(tsBox, QStringLiteral("Sizes"));

    // Borders.
    auto *tsBorder = new QWidget(MainTabs);
    auto *bl = new QGridLayout(tsBorder);
    bl->addWidget(new QLabel(QStringLiteral("Width"), tsBorder), 0, 1);
    bl->addWidget(new QLabel(QStringLiteral("Style"), tsBorder), 0, 2);
    bl->addWidget(new QLabel(QStringLiteral("Color"), tsBorder), 0, 3);
    // The all-sides row comes first on the page, so the row number r and the array slot differ;
    // everything below is indexed by slot.
    const int rowOrder[5] = {bsAll, bsTop, bsRight, bsBottom, bsLeft};
    for (int r = 0; r < 5; ++r) {
        const int slot = rowOrder[r];
        const QString side = QLatin1String(kSideNames[slot]);
        bl->addWidget(
            new QLabel(slot == bsAll ? QStringLiteral("All sides:") : side + u':', tsBorder), r + 1,
            0);
        edBorder2[slot] = field(tsBorder, QStringLiteral("edBorder") + side + u'2');
        bl->addWidget(edBorder2[slot], r + 1, 1);
        cbxBorderStyle[slot] = new QComboBox(tsBorder);
        cbxBorderStyle[slot]->setObjectName(QStringLiteral("cbxBorder") + side +
                                            QStringLiteral("Style"));
        // Being editable lets FormShow show a style that is not in the list, since setCurrentText
        // ignores unknown text on a combo box that is not editable. The empty first item stands
        // for no style.
        cbxBorderStyle[slot]->setEditable(true);
        cbxBorderStyle[slot]->addItem(QString());
        cbxBorderStyle[slot]->addItems(borderStyles());
        bl->addWidget(cbxBorderStyle[slot], r + 1, 2);
        pnBorderColor[slot] = new shell::TSwatchPanel(tsBorder);
        pnBorderColor[slot]->setObjectName(QStringLiteral("pnBorder") + side +
                                           QStringLiteral("Color"));
        pnBorderColor[slot]->setFixedSize(70, 22);
        shell::AttachAlphaColorImage(pnBorderColor[slot]);
        shell::SetColorSwatch(pnBorderColor[slot], foundation::kNoColor);
        bl->addWidget(pnBorderColor[slot], r + 1, 3);
        auto *reset = new QToolButton(tsBorder);
        reset->setObjectName(QStringLiteral("btnDef") + QStringLiteral("Border") + side +
                             QStringLiteral("Color"));
        reset->setText(QStringLiteral("x"));
        reset->setToolTip(QStringLiteral("Default colour"));
        bl->addWidget(reset, r + 1, 4);
        // The reset button shows only while its side has a colour; FormShow and the two handlers
        // below keep that up to date.
        reset->hide();
        connect(reset, &QToolButton::clicked, this, [this, slot, reset] {
            FRawColour[slot].clear();
            shell::SetColorSwatch(pnBorderColor[slot], foundation::kNoColor);
            reset->hide();
            Change();
        });
        connect(pnBorderColor[slot], &shell::TSwatchPanel::clicked, this, [this, slot, reset] {
            // The picker starts from the text now held, raw or from the swatch, and its answer
            // goes through setColour so that the raw text and the swatch are updated together.
            QString text = colourText(slot);
            if (!shell::PickColorText(this, text))
                return;
            setColour(slot, text);
            reset->setVisible(!colourText(slot).isEmpty());
            Change();
        });
        // textEdited comes from typing and from the arrow keys in eventFilter, but not from
        // setText. Change can therefore write into edBorder2 without coming back here. The new
        // text has to reach edBorder first, because Change copies from there and would otherwise
        // undo the edit.
        connect(edBorder2[slot], &QLineEdit::textEdited, this, [this, slot](const QString &T) {
            edBorder[slot]->setText(T);
            Change();
        });
        connect(cbxBorderStyle[slot], &QComboBox::currentTextChanged, this, [this] { Change(); });
    }
    pnlRadius = new QWidget(tsBorder);
    auto *rl = new QGridLayout(pnlRadius);
    rl->setContentsMargins(0, 8, 0, 0);
    const char *const corners[5] = {"TopLeft", "TopRight", "BottomRight", "BottomLeft", ""};
    const char *const cornerCaptions[5] = {
        "Top left:", "Top right:", "Bottom right:", "Bottom left:", "Radius:"};
    // Slots run clockwise but fields are created row by row, with bottom left (3) before bottom
    // right (2), because the default Tab order follows creation. The all-corners field sits alone
    // in row 0.
    for (int i : {int(bsAll), 0, 1, 3, 2}) {
        edRadius[i] = field(pnlRadius, QStringLiteral("ed%1Radius").arg(QLatin1String(corners[i])));
        const int at = i == bsAll ? 0 : (i == 0 || i == 1 ? 1 : 2);
        const int col = i == bsAll ? 0 : (i == 0 || i == 3 ? 0 : 2);
        rl->addWidget(new QLabel(QLatin1String(cornerCaptions[i]), pnlRadius), at, col);
        rl->addWidget(edRadius[i], at, col + 1);
        connect(edRadius[i], &QLineEdit::textEdited, this, [this] { Change(); });
    }
    bl->addWidget(pnlRadius, 6, 0, 1, 5);
    bl->setRowStretch(7, 1);
    MainTabs->addTab(tsBorder, QStringLiteral("Borders"));

    // Shadow.
    auto *tsShadow = new QWidget(MainTabs);
    auto *sl = new QGridLayout(tsShadow);
    // Pointers to the member pointers let one loop create each pair of field and slider. Blur
    // starts at 0 because CSS allows no negative blur radius.
    struct Track {
        const char *caption, *name;
        QLineEdit **edit;
        QSlider **bar;
        int min;
    } tracks[4] = {{"Horizontal offset:", "edX", &edX, &tbX, -30},
                   {"Vertical offset:", "edY", &edY, &tbY, -30},
                   {"Blur:", "edBlur", &edBlur, &tbBlur, 0},
                   {"Spread:", "edSpread", &edSpread, &tbSpread, -30}};
    for (int i = 0; i < 4; ++i) {
        sl->addWidget(new QLabel(QLatin1String(tracks[i].caption), tsShadow), i, 0);
        *tracks[i].edit = field(tsShadow, QLatin1String(tracks[i].name));
        *tracks[i].bar = new QSlider(Qt::Horizontal, tsShadow);
        (*tracks[i].bar)->setRange(tracks[i].min, 30);
        sl->addWidget(*tracks[i].edit, i, 1);
        sl->addWidget(*tracks[i].bar, i, 2);
        QLineEdit *edit = *tracks[i].edit;
        QSlider *bar = *tracks[i].bar;
        // Dragging writes a bare number, so a unit typed earlier is replaced: "3px" becomes "4"
        // when the slider moves to 4.
        connect(bar, &QSlider::valueChanged, this, [this, edit](int V) {
            if (FFilling)
                return;
            edit->setText(QString::number(V));
            Change();
        });
        connect(edit, &QLineEdit::textChanged, this, [this, bar](const QString &T) {
            // The slider clamps to its range, so its own signal must not write back: typing 100
            // moves it to 30, and without FFilling the field would then turn into "30". The
            // earlier value is restored rather than set to false, because this also runs while
            // FormShow is filling.
            const bool was = FFilling;
            FFilling = true;
            bar->setValue(wholeNumber(T));
            FFilling = was;
            Change();
        });
    }
    sl->addWidget(new QLabel(QStringLiteral("Color:"), tsShadow), 4, 0);
    pnlShadowColor = new shell::TSwatchPanel(tsShadow);
    pnlShadowColor->setObjectName(QStringLiteral("pnlShadowColor"));
    pnlShadowColor->setFixedSize(70, 22);
    shell::AttachAlphaColorImage(pnlShadowColor);
    shell::SetColorSwatch(pnlShadowColor, 0x808080, QStringLiteral("#808080"));
    sl->addWidget(pnlShadowColor, 4, 1);
    auto *defShadow = new QToolButton(tsShadow);
    defShadow->setObjectName(QStringLiteral("btnDefShadowColor"));
    defShadow->setText(QStringLiteral("x"));
    defShadow->setToolTip(QStringLiteral("No colour"));
    sl->addWidget(defShadow, 4, 2, Qt::AlignLeft);
    connect(defShadow, &QToolButton::clicked, this, [this] {
        FRawShadowColour.clear();
        shell::SetColorSwatch(pnlShadowColor, foundation::kNoColor);
        Change();
    });
    connect(pnlShadowColor, &shell::TSwatchPanel::clicked, this, [this] {
        shell::PickSwatchColor(pnlShadowColor);
        FRawShadowColour.clear();
        Change();
    });
    cbInset = new QCheckBox(QStringLiteral("Inset"), tsShadow);
    cbInset->setObjectName(QStringLiteral("cbInset"));
    connect(cbInset, &QCheckBox::toggled, this, [this] { Change(); });
    sl->addWidget(cbInset, 5, 0);
    sl->setRowStretch(6, 1);
    MainTabs->addTab(tsShadow, QStringLiteral("Shadow"));

    cbShortHands = new QCheckBox(QStringLiteral("Use short-hand properties"), this);
    cbShortHands->setObjectName(QStringLiteral("cbShortHands"));
    // ChangedBoxLines composes its baseline with short-hands on, so this starting state has to
    // match it; otherwise lines would differ although no field was touched.
    cbShortHands->setChecked(true);
    main->addWidget(cbShortHands);
    main->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    documents::PrepareBrowserGraphics();
    WebBrowser = new QWebEngineView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setMinimumHeight(150);
    WebBrowser->setContextMenuPolicy(Qt::NoContextMenu);
    main->addWidget(WebBrowser);

    auto *buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [] { foundation::OpenHelpTopic(QStringLiteral("css/dlgbox.htm")); });
    main->addWidget(buttons);

    // The filter gives these fields the arrow-key stepping and the select-all on click, on the
    // other pages as well as in the box picture.
    for (QLineEdit **group : {edMargin, edPadding, edBorder, edRadius, edBorder2})
        for (int i = 0; i < 5; ++i)
            group[i]->installEventFilter(this);
    for (QLineEdit *e : {edWidth, edHeight, edX, edY, edBlur, edSpread})
        e->installEventFilter(this);
    // edBorder2 and edRadius are left out here because they are connected to textEdited where they
    // are created. The three groups here react to textChanged, so edBorder also reports text
    // copied into it from the Borders page.
    for (QLineEdit **group : {edMargin, edPadding, edBorder})
        for (int i = 0; i < 5; ++i)
            connect(group[i], &QLineEdit::textChanged, this, [this] { Change(); });
    for (QLineEdit *e : {edWidth, edHeight})
        connect(e, &QLineEdit::textChanged, this, [this] { Change(); });
    connect(cbShortHands, &QCheckBox::toggled, this, [this] { Change(); });
    // The preview depends on which page is current. Connecting this last matters: adding the first
    // tab already changes the current page, at a time when most of the fields that Values reads do
    // not exist yet.
    connect(MainTabs, &QTabWidget::currentChanged, this, [this] { GeneratePreview(); });
}

// Keeps the raw text and the swatch of a slot exclusive. Text that parses goes to the swatch
// together with its original spelling; text that does not, such as "var(--line)", is stored raw
// and shown as a caption on a swatch without colour. The first two branches must clear the raw
// text, because colourText prefers it and would go on returning the old value.
void TfmCssBox::setColour(int Slot, const QString &Text)
{
    TCssColor c;
    if (Text.trimmed().isEmpty()) {
        FRawColour[Slot].clear();
        shell::SetColorSwatch(pnBorderColor[Slot], foundation::kNoColor);
    } else if (ParseCssColor(Text, c)) {
        FRawColour[Slot].clear();
        shell::SetColorSwatch(pnBorderColor[Slot], c.Color(), Text.trimmed());
    } else {
        FRawColour[Slot] = Text.trimmed();
        shell::SetColorSwatch(pnBorderColor[Slot], foundation::kNoColor);
        pnBorderColor[Slot]->setText(FRawColour[Slot]);
        pnBorderColor[Slot]->setToolTip(FRawColour[Slot]);
    }
}

QString TfmCssBox::colourText(int Slot) const
{
    if (!FRawColour[Slot].isEmpty())
        return FRawColour[Slot];
    QString text;
    shell::GetSwatchColorText(pnBorderColor[Slot], text);
    return text;
}

// Takes a snapshot of the fields for both the preview and the output. Border widths come from
// edBorder alone, as edBorder2 only mirrors it. The important flags and the full shadow value have
// no field and are passed through as FormShow read them.
TBoxValues TfmCssBox::Values() const
{
    TBoxValues v;
    v.Width = edWidth->text();
    v.Height = edHeight->text();
    for (int i = 0; i < 5; ++i) {
        v.Margin[i] = edMargin[i]->text();
        v.Padding[i] = edPadding[i]->text();
        v.BorderWidth[i] = edBorder[i]->text();
        v.BorderStyle[i] = cbxBorderStyle[i]->currentText().trimmed();
        v.BorderColour[i] = colourText(i);
        v.Radius[i] = edRadius[i]->text();
    }
    v.MarginImportant = FImportant[0];
    v.PaddingImportant = FImportant[1];
    // isHidden tells only whether the panel itself was hidden. isVisible would also be false while
    // another page is in front or before the dialog is shown, and the first snapshot is taken
    // before that.
    v.RadiusShown = !pnlRadius->isHidden();
    v.Shadow.Inset = cbInset->isChecked();
    v.Shadow.X = edX->text();
    v.Shadow.Y = edY->text();
    v.Shadow.Blur = edBlur->text();
    v.Shadow.Spread = edSpread->text();
    if (!FRawShadowColour.isEmpty())
        v.Shadow.Colour = FRawShadowColour;
    else
        shell::GetSwatchColorText(pnlShadowColor, v.Shadow.Colour);
    v.ShadowValue = FShadowValue;
    return v;
}

// Expects FCode to be set and runs before the dialog is shown. FFilling stays on until all fields
// are set, so the signals of half-filled fields do not reach the preview through Change.
void TfmCssBox::FormShow()
{
    FFilling = true;
    FStyleData.clear();
    TBoxValues v;
    if (FShadowOnly) {
        v.ShadowValue = FCode;
        v.Shadow = ParseBoxShadow(FCode);
        // Hidden tabs keep their indexes, so the Shadow page is still 2 here and in
        // GeneratePreview. Adding a page in front of it means changing both places.
        MainTabs->setTabVisible(0, false);
        MainTabs->setTabVisible(1, false);
        MainTabs->setCurrentIndex(2);
        cbShortHands->hide();
    } else {
        v = ReadBoxCode(FCode);
    }
    FShadowValue = v.ShadowValue;
    FImportant[0] = v.MarginImportant;
    FImportant[1] = v.PaddingImportant;
    edWidth->setText(v.Width);
    edHeight->setText(v.Height);
    for (int i = 0; i < 5; ++i) {
        edMargin[i]->setText(v.Margin[i]);
        edPadding[i]->setText(v.Padding[i]);
        edBorder[i]->setText(v.BorderWidth[i]);
        // Both copies of the border width are set here, since Change does no mirroring while
        // FFilling is on.
        edBorder2[i]->setText(v.BorderWidth[i]);
        cbxBorderStyle[i]->setCurrentText(v.BorderStyle[i]);
        setColour(i, v.BorderColour[i]);
        // The reset buttons are not kept as members, so they are looked up by the object name
        // given in the constructor.
        if (auto *reset =
                findChild<QToolButton *>(QStringLiteral("btnDefBorder") +
                                         QLatin1String(kSideNames[i]) + QStringLiteral("Color")))
            reset->setVisible(!colourText(i).isEmpty());
        edRadius[i]->setText(v.Radius[i]);
    }
    pnlRadius->setVisible(v.RadiusShown);
    cbInset->setChecked(v.Shadow.Inset);
    // Without a shadow, the fields stay empty and the swatch keeps its initial grey. With one, a
    // missing offset is shown as 0, while a missing blur or spread stays empty.
    if (!v.ShadowValue.trimmed().isEmpty()) {
        edX->setText(v.Shadow.X.isEmpty() ? QStringLiteral("0") : v.Shadow.X);
        edY->setText(v.Shadow.Y.isEmpty() ? QStringLiteral("0") : v.Shadow.Y);
        edBlur->setText(v.Shadow.Blur);
        edSpread->setText(v.Shadow.Spread);
        TCssColor c;
        if (v.Shadow.Colour.isEmpty())
            shell::SetColorSwatch(pnlShadowColor, foundation::kNoColor);
        else if (ParseCssColor(v.Shadow.Colour, c))
            shell::SetColorSwatch(pnlShadowColor, c.Color(), v.Shadow.Colour);
        else
            FRawShadowColour = v.Shadow.Colour;
    }
    // This has to happen before FFilling is cleared: a value beyond the range, such as "40px",
    // puts its slider at 30, and the slider's handler would then overwrite the field.
    for (auto [edit, bar] : {std::pair{edX, tbX}, std::pair{edY, tbY}, std::pair{edBlur, tbBlur},
                             std::pair{edSpread, tbSpread}})
        bar->setValue(wholeNumber(edit->text()));
    FFilling = false;
    // Change did nothing during the filling, so the preview of the finished fields needs this
    // direct call.
    GeneratePreview();
}

void TfmCssBox::Change()
{
    if (FFilling)
        return;
    // The Sizes page's border widths and the Borders page's are one value.
    FFilling = true;
    // Copying goes one way, from edBorder to edBorder2. Equal texts are skipped because setText
    // moves the cursor to the end, which would disturb someone typing in the middle of an
    // edBorder2 field.
    for (int i = 0; i < 5; ++i)
        if (edBorder2[i]->text() != edBorder[i]->text())
            edBorder2[i]->setText(edBorder[i]->text());
    FFilling = false;
    GeneratePreview();
}

void TfmCssBox::GeneratePreview()
{
    const TBoxValues v = Values();
    const bool shadowPage = MainTabs->currentIndex() == 2;
    FStyleData = PreviewDeclarations(v, shadowPage).join(u'\n');
    if (WebBrowser)
        WebBrowser->setHtml(PreviewPage(v, shadowPage));
}

// Gives a bare box-shadow value in shadow-only mode and name=value lines otherwise, the same two
// forms FormShow reads from FCode. The earlier shadow value goes along because the fields hold
// just one of its shadows.
QString TfmCssBox::GenerateOutput() const
{
    const TBoxValues v = Values();
    if (FShadowOnly)
        return ComposeBoxShadowValue(v.Shadow, v.ShadowValue);
    return WriteBoxCode(v, cbShortHands->isChecked()).join(u'\n');
}

void TfmCssBox::paintShape(const TShape &Shape, const QColor &Back, const QColor &Fields)
{
    // The selector names the frame, which keeps the rule off the boxes and fields nested inside
    // it, as Qt passes style sheets down to child widgets. For the padding it reads "#shPadding {
    // background: #c3dda0; border: 1px dashed #808080; }". The fields get their colour through the
    // palette instead.
    Shape.Frame->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px %3 #808080; }")
            .arg(Shape.Frame->objectName(), Back.name(),
                 Shape.Solid ? QStringLiteral("solid") : QStringLiteral("dashed")));
    for (QLineEdit *f : Shape.Fields) {
        QPalette p = f->palette();
        p.setColor(QPalette::Base, Fields);
        f->setPalette(p);
    }
}

void TfmCssBox::ResetUI()
{
    FHovered = nullptr;
    for (const TShape &shape : FShapes)
        paintShape(shape, shape.Colour, shape.Colour);
}

void TfmCssBox::HoverShape(QWidget *Shape)
{
    // Moving within the same part returns early and saves restyling the whole picture. A null
    // Shape goes on, so that it clears the highlight.
    if (Shape == FHovered && Shape)
        return;
    // ResetUI also clears FHovered, so it has to run before the loop that sets it. A widget that
    // is not in FShapes leaves nothing highlighted.
    ResetUI();
    for (const TShape &shape : FShapes)
        if (shape.Frame == Shape) {
            // A light blue picks out the hovered part, its fields white.
            paintShape(shape, QColor(0xDA, 0xE7, 0xF3), Qt::white);
            FHovered = Shape;
        }
}

QWidget *TfmCssBox::shapeOf(QObject *Object) const
{
    // The walk starts at the object itself and goes outwards, so the innermost part wins:
    // edPaddingTop finds shPadding, although shBorder and shMargin are further up the same chain.
    for (QObject *o = Object; o; o = o->parent())
        for (const TShape &shape : FShapes)
            if (shape.Frame == o)
                return shape.Frame;
    return nullptr;
}

bool TfmCssBox::eventFilter(QObject *Watched, QEvent *Event)
{
    // Entering a part of the picture, or one of its fields, picks it out;
    // leaving it goes back to the part around it (none around the margin).
    if (Event->type() == QEvent::Enter && !FShapes.empty())
        HoverShape(shapeOf(Watched));
    else if (Event->type() == QEvent::Leave && !FShapes.empty())
        HoverShape(shapeOf(Watched->parent()));
    auto *edit = qobject_cast<QLineEdit *>(Watched);
    if (edit && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            // Only the whole number survives the step: "10px" becomes "11" on Up, and "auto"
            // becomes "-1" on Down.
            edit->setText(
                QString::number(wholeNumber(edit->text()) + (key == Qt::Key_Up ? 1 : -1)));
            // setText does not emit textEdited, but the radius fields and edBorder2 listen to that
            // signal alone, so it is emitted by hand. Returning true keeps the key from being
            // handled any further.
            emit edit->textEdited(edit->text());
            return true;
        }
    }
    if (edit && Event->type() == QEvent::MouseButtonPress)
        QMetaObject::invokeMethod(edit, &QLineEdit::selectAll, Qt::QueuedConnection);
    return QDialog::eventFilter(Watched, Event);
}

// Both accept and reject end up here. The output is composed before the dialog closes, so the
// caller finds it in FCode once exec returns; on Cancel, FCode still holds the input.
void TfmCssBox::done(int Result)
{
    if (Result == QDialog::Accepted)
        FCode = GenerateOutput();
    QDialog::done(Result);
}

// FCode must be set before FormShow reads it, and FormShow must run before exec. Code is written
// only on OK, so the caller's text survives a Cancel.
bool EditCssBox(QWidget *Owner, QString &Code)
{
    TfmCssBox form(Owner);
    form.FCode = Code;
    form.FormShow();
    if (form.exec() != QDialog::Accepted)
        return false;
    Code = form.FCode;
    return true;
}

bool EditBoxShadow(QWidget *Owner, QString &Code)
{
    // The second argument selects shadow-only mode, in which FCode carries a single value in both
    // directions.
    TfmCssBox form(Owner, true);
    form.FCode = Code;
    form.FormShow();
    if (form.exec() != QDialog::Accepted)
        return false;
    Code = form.FCode;
    return true;
}

} // namespace webtools
