/*
 * Runs two modal dialogs that edit a text shadow and a gradient with a live browser preview. An
 * Edit function builds the dialog, loads the caller's text and writes the composed code back only
 * on OK. Changes to the controls lead to Change(), which reads the widgets, composes FCode and,
 * once the preview is ready, gives the browser view a new page. Signal blockers and the
 * UpdateControls flag keep fields, bars and the preset list from answering one another. The view
 * is created when the dialog is first shown, so loading and composing work without it.
 */
#include "webtools/cssbuilders/frmCssBuilders.h"

#include "documents/preview/chromiumhandlers.h"
#include "foundation/colorutils.h"
#include "shell/common/mz_swatches.h"
#include "shell/mainwindow/pernolyu.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace webtools {

namespace {

// An empty hex text means there is no colour to convert, so kNoColor is returned in its place.
int colourOf(const QString &Text)
{
    const QString hex = foundation::ColorValueToHex(Text);
    return hex.isEmpty() ? foundation::kNoColor : foundation::HexToColor(hex);
}

// Starts out hidden; the Load() methods show it when a value is about to be replaced.
QLabel *warningLabel(const QString &Text, QWidget *Parent)
{
    auto *label = new QLabel(QStringLiteral("\u26A0 ") + Text, Parent);
    label->setObjectName(QStringLiteral("htmWarning"));
    label->setVisible(false);
    return label;
}

// The panel gets an empty layout so that CreatePreviewView() can add the view to it later and have
// it fill the space.
QWidget *previewPanel(QWidget *Parent)
{
    auto *panel = new QWidget(Parent);
    panel->setObjectName(QStringLiteral("pnlPreview"));
    panel->setMinimumSize(320, 180);
    auto *l = new QVBoxLayout(panel);
    l->setContentsMargins(0, 0, 0, 0);
    return panel;
}

// The parent for dialogs whose caller passes no owner.
QWidget *mainForm()
{
    return shell::Mirovel();
}

} // namespace

QWebEngineView *CreatePreviewView(QWidget *Parent)
{
    documents::PrepareBrowserGraphics();
    auto *view = new QWebEngineView(Parent);
    QWebEngineSettings *s = view->settings();
    // The sample carries a document's declarations: it may style, never run.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    // A disabled view takes no mouse or keyboard input, so the sample cannot be scrolled or
    // clicked and the focus stays with the dialog's controls.
    view->setEnabled(false);
    // Without a layout on the parent, placing and sizing the view is left to the caller.
    if (Parent && Parent->layout())
        Parent->layout()->addWidget(view);
    return view;
}

// ---------------------------------------------------------------------------
// Text shadow

TfmCssTextShadow::TfmCssTextShadow(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmCssTextShadow"));
    setWindowTitle(QStringLiteral("Text Shadow"));
    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    main->addLayout(grid);
    // Builds one row and fills the members behind Edit and Bar. The signals are connected last:
    // edChange() and tbChange() use all three rows, so setting a start value must not call them
    // while later rows are still missing. Min is -20 for the offsets but 0 for the blur, since CSS
    // allows no negative blur radius.
    auto field = [&](int Row, const QString &Caption, QLineEdit *&Edit, QSlider *&Bar,
                     const char *Name, const QString &Initial, int Min) {
        auto *label = new QLabel(Caption, this);
        grid->addWidget(label, Row, 0);
        Edit = new QLineEdit(Initial, this);
        label->setBuddy(Edit);
        Edit->setObjectName(QLatin1String("ed") + QLatin1String(Name));
        Edit->setFixedWidth(50);
        grid->addWidget(Edit, Row, 1);
        grid->addWidget(new QLabel(QStringLiteral("px"), this), Row, 2);
        Bar = new QSlider(Qt::Horizontal, this);
        Bar->setObjectName(QLatin1String("tb") + QLatin1String(Name));
        Bar->setRange(Min, 20);
        Bar->setValue(Initial.toInt());
        grid->addWidget(Bar, Row, 3);
        connect(Edit, &QLineEdit::textChanged, this, [this] { edChange(); });
        connect(Bar, &QSlider::valueChanged, this, [this] { tbChange(); });
    };
    field(0, QStringLiteral("&X:"), edX, tbX, "X", QStringLiteral("1"), -20);
    field(1, QStringLiteral("&Y:"), edY, tbY, "Y", QStringLiteral("1"), -20);
    field(2, QStringLiteral("&Blur:"), edBlur, tbBlur, "Blur", QStringLiteral("3"), 0);

    grid->addWidget(new QLabel(QStringLiteral("Color:"), this), 3, 0);
    pnlColor = new shell::TSwatchPanel(this);
    pnlColor->setObjectName(QStringLiteral("pnlColor"));
    pnlColor->setFixedSize(70, 22);
    shell::AttachAlphaColorImage(pnlColor);
    shell::SetColorSwatch(pnlColor, 0x808080, QStringLiteral("#808080"));
    grid->addWidget(pnlColor, 3, 1, 1, 2);
    btnDefColor = new QToolButton(this);
    btnDefColor->setObjectName(QStringLiteral("btnDefColor"));
    btnDefColor->setText(QStringLiteral("x"));
    btnDefColor->setToolTip(QStringLiteral("No colour"));
    grid->addWidget(btnDefColor, 3, 3, Qt::AlignLeft);
    connect(pnlColor, &shell::TSwatchPanel::clicked, this, [this] {
        shell::PickSwatchColor(pnlColor);
        const QSignalBlocker block(cbxPresets);
        cbxPresets->setCurrentIndex(0);
        Change();
    });
    connect(btnDefColor, &QToolButton::clicked, this, [this] {
        shell::SetColorSwatch(pnlColor, foundation::kNoColor);
        Change();
    });

    auto *row = new QHBoxLayout;
    main->addLayout(row);
    auto tool = [&](const char *Name, const QString &Caption) {
        auto *b = new QToolButton(this);
        b->setObjectName(QLatin1String(Name));
        b->setText(Caption);
        b->setCheckable(true);
        row->addWidget(b);
        return b;
    };
    btnBold = tool("btnBold", QStringLiteral("B"));
    btnWhite = tool("btnWhite", QStringLiteral("White"));
    btnGray = tool("btnGray", QStringLiteral("Gray"));
    btnBlack = tool("btnBlack", QStringLiteral("Black"));
    auto *group = new QButtonGroup(this);
    // The three backgrounds exclude one another; btnBold stays outside the group and toggles
    // freely.
    group->setExclusive(true);
    for (QToolButton *b : {btnWhite, btnGray, btnBlack})
        group->addButton(b);
    // Checked before the toggled signals are connected, so this does not call Change() in the
    // middle of construction.
    btnWhite->setChecked(true);
    for (QToolButton *b : {btnBold, btnWhite, btnGray, btnBlack})
        connect(b, &QToolButton::toggled, this, [this] { Change(); });
    row->addSpacing(12);
    auto *presets = new QLabel(QStringLiteral("&Presets:"), this);
    row->addWidget(presets);
    cbxPresets = new QComboBox(this);
    presets->setBuddy(cbxPresets);
    cbxPresets->setObjectName(QStringLiteral("cbxPresets"));
    cbxPresets->addItem(QStringLiteral("<none>"));
    for (const TTextShadowPreset &p : TextShadowPresets())
        cbxPresets->addItem(p.Name);
    row->addWidget(cbxPresets, 1);
    connect(cbxPresets, &QComboBox::currentIndexChanged, this,
            [this](int Index) { ChoosePreset(Index); });

    htmWarning = warningLabel(QStringLiteral("Existing shadow will be replaced."), this);
    main->addWidget(htmWarning);
    pnlPreview = previewPanel(this);
    main->addWidget(pnlPreview, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);
    // Composes FCode from the start values, so there is a result even before Load().
    Change();
}

QString TfmCssTextShadow::swatchText() const
{
    QString text;
    shell::GetSwatchColorText(pnlColor, text);
    return text;
}

// White is also the answer when none of the three buttons is checked.
TShadowBackground TfmCssTextShadow::background() const
{
    if (btnGray->isChecked())
        return TShadowBackground::Gray;
    if (btnBlack->isChecked())
        return TShadowBackground::Black;
    return TShadowBackground::White;
}

void TfmCssTextShadow::Load(const QString &Code, const QString &Css)
{
    // Stored first, because the Change() calls below build the preview page from it.
    FCss = Css;
    // Blank text leaves the controls as they are; in a new dialog that is 1, 1, 3 and grey, the
    // same values ReadTextShadow() gives for it.
    if (!Code.trimmed().isEmpty()) {
        const TTextShadowValue v = ReadTextShadow(Code);
        htmWarning->setVisible(v.Replaced);
        shell::SetColorSwatch(pnlColor, colourOf(v.ColorText), v.ColorText);
        // Each field moves its bar; the last one recomposes with all three.
        const QSignalBlocker bx(edX), by(edY);
        edX->setText(v.X);
        edY->setText(v.Y);
        edBlur->setText(v.Blur);
        // Needed besides the setText() calls: X and Y are blocked, and the blur field emits
        // nothing if its text stays the same, for example "3" over the initial "3". The bars would
        // then keep their old positions.
        edChange();
    }
    const QSignalBlocker block(cbxPresets);
    cbxPresets->setCurrentIndex(0);
    Change();
}

bool TfmCssTextShadow::ReplacementNoteShown() const
{
    // Asks whether the note itself is hidden. isVisible() would also be false as long as the
    // dialog is not on screen.
    return !htmWarning->isHidden();
}

void TfmCssTextShadow::edChange()
{
    // Moving a bar calls tbChange(), which returns while this flag is set. Otherwise the bar's
    // rounded value would overwrite what is being typed: "2.6" moves the bar to 3 and the field
    // would turn into "3".
    UpdateControls = true;
    auto follow = [](QLineEdit *Edit, QSlider *Bar) {
        bool ok = false;
        const double v = Edit->text().toDouble(&ok);
        // Text that is no number puts the bar at 0. The slider also limits the value to its range:
        // 50 moves the bar to 20, while the field and the composed code keep 50.
        Bar->setValue(ok ? int(std::lround(v)) : 0);
    };
    follow(edX, tbX);
    follow(edY, tbY);
    follow(edBlur, tbBlur);
    UpdateControls = false;
    const QSignalBlocker block(cbxPresets);
    cbxPresets->setCurrentIndex(0);
    Change();
}

void TfmCssTextShadow::tbChange()
{
    if (UpdateControls)
        return;
    {
        // Blocked so that the fields do not answer with edChange(), which would set the bars again
        // and compose once more.
        const QSignalBlocker bx(edX), by(edY), bb(edBlur);
        edX->setText(QString::number(tbX->value()));
        edY->setText(QString::number(tbY->value()));
        edBlur->setText(QString::number(tbBlur->value()));
    }
    const QSignalBlocker block(cbxPresets);
    cbxPresets->setCurrentIndex(0);
    Change();
}

void TfmCssTextShadow::ChoosePreset(int Index)
{
    if (Index <= 0 || Index > TextShadowPresets().size())
        return;
    const TTextShadowPreset &p = TextShadowPresets()[Index - 1];
    // The fields are blocked outright, while the bars still emit and rely on this flag to make
    // tbChange() return. Change() then runs once, at the end, with the whole preset in place.
    UpdateControls = true;
    {
        const QSignalBlocker bx(edX), by(edY), bb(edBlur);
        edX->setText(QString::number(p.X));
        edY->setText(QString::number(p.Y));
        edBlur->setText(QString::number(p.Blur));
        tbX->setValue(p.X);
        tbY->setValue(p.Y);
        tbBlur->setValue(p.Blur);
    }
    UpdateControls = false;
    shell::SetColorSwatch(pnlColor, colourOf(p.Color), p.Color);
    {
        // Without the blockers, the toggled buttons would call Change() before the preset is
        // complete.
        const QSignalBlocker bw(btnWhite), bg(btnGray), bk(btnBlack);
        (p.Background == TShadowBackground::Gray    ? btnGray
         : p.Background == TShadowBackground::Black ? btnBlack
                                                    : btnWhite)
            ->setChecked(true);
    }
    {
        // Brings the list into line if the call did not come from it; the blocker keeps this from
        // calling the method again.
        const QSignalBlocker block(cbxPresets);
        cbxPresets->setCurrentIndex(Index);
    }
    Change();
}

QString TfmCssTextShadow::PreviewPage() const
{
    return TextShadowPreviewPage(FCode, FCss, btnBold->isChecked(), background());
}

void TfmCssTextShadow::Change()
{
    // The fields are read as typed, not from the bars, so fractions and values beyond the bars'
    // range reach the code.
    TTextShadowValue v;
    v.X = edX->text().trimmed();
    v.Y = edY->text().trimmed();
    v.Blur = edBlur->text().trimmed();
    v.ColorText = swatchText();
    FCode = ComposeTextShadow(v);
    if (CanPreview && WebkitBrowser)
        WebkitBrowser->setHtml(PreviewPage());
}

void TfmCssTextShadow::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // A dialog can receive more than one show event; the view is created on the first.
    if (WebkitBrowser)
        return;
    WebkitBrowser = CreatePreviewView(pnlPreview);
    CanPreview = true;
    // Runs after this event has been handled. With the dialog as its context, the call is dropped
    // if the dialog is destroyed first.
    QTimer::singleShot(1, this, [this] { Change(); });
}

bool EditTextShadow(QWidget *Owner, QString &Code, const QString &Css)
{
    TfmCssTextShadow form(Owner ? Owner : mainForm());
    form.Load(Code, Css);
    // On Cancel the caller's Code stays as it was.
    if (form.exec() != QDialog::Accepted)
        return false;
    Code = form.Code();
    return true;
}

// ---------------------------------------------------------------------------
// Gradient

TfmCssGradient::TfmCssGradient(QWidget *Owner) : QDialog(Owner)
{
    setObjectName(QStringLiteral("fmCssGradient"));
    setWindowTitle(QStringLiteral("Gradient Assistant"));
    auto *main = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    main->addLayout(grid);
    // The same defaults ReadGradient() starts from, so a new dialog and a blank value show the
    // same colours.
    const TGradientValue defaults;
    auto swatch = [&](int Row, const QString &Caption, const char *Name, const QString &Colour) {
        grid->addWidget(new QLabel(Caption, this), Row, 0);
        auto *panel = new shell::TSwatchPanel(this);
        panel->setObjectName(QLatin1String(Name));
        panel->setFixedSize(70, 22);
        shell::AttachAlphaColorImage(panel);
        shell::SetColorSwatch(panel, colourOf(Colour), Colour);
        grid->addWidget(panel, Row, 1);
        // The panel pointer is captured by value, because the local variable is gone by the time
        // of a click.
        connect(panel, &shell::TSwatchPanel::clicked, this, [this, panel] {
            shell::PickSwatchColor(panel);
            Change();
        });
        return panel;
    };
    pnlColor1 = swatch(0, QStringLiteral("Color 1:"), "pnlColor1", defaults.Color1);
    pnlColor2 = swatch(1, QStringLiteral("Color 2:"), "pnlColor2", defaults.Color2);
    auto *swap = new QToolButton(this);
    swap->setObjectName(QStringLiteral("RzBitBtn1"));
    swap->setText(QStringLiteral("\u21C5 Swap"));
    grid->addWidget(swap, 0, 2, 2, 1);
    connect(swap, &QToolButton::clicked, this, [this] { Swap(); });
    grid->addWidget(new QLabel(QStringLiteral("Gradient Type:"), this), 2, 0);
    cbxType = new TKvImageCombo(this);
    cbxType->setObjectName(QStringLiteral("cbxType"));
    cbxType->SetImageList(GradientTypeImages());
    cbxType->SetItems(GradientTypeNames());
    grid->addWidget(cbxType, 2, 1, 1, 2);
    // Connected after the list is filled, so filling it does not call Change().
    connect(cbxType, &QComboBox::currentIndexChanged, this, [this] { Change(); });
    htmWarning = warningLabel(QStringLiteral("Existing gradient will be replaced."), this);
    main->addWidget(htmWarning);
    pnlPreview = previewPanel(this);
    main->addWidget(pnlPreview, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    main->addWidget(buttons);
    Change();
}

void TfmCssGradient::setSwatch(shell::TSwatchPanel *Panel, const QString &Text)
{
    shell::SetColorSwatch(Panel, colourOf(Text), Text);
}

void TfmCssGradient::Load(const QString &Code)
{
    // Blank text gives the default colours and type with no note. Anything else shows the note,
    // even a value that could not be read, such as "url(a.png)", which gets the wording for a
    // picture.
    const TGradientValue v = ReadGradient(Code);
    setSwatch(pnlColor1, v.Color1);
    setSwatch(pnlColor2, v.Color2);
    // What the gradient takes the place of: a gradient, or a picture.
    htmWarning->setText(QStringLiteral("\u26A0 ") +
                        (Code.contains(QLatin1String("gradient("), Qt::CaseInsensitive)
                             ? QStringLiteral("Existing gradient will be replaced.")
                             : QStringLiteral("The existing background image will be replaced.")));
    htmWarning->setVisible(v.Replaced);
    // The type is set without a signal, so the gradient is composed once below, with both colours
    // and the type in place.
    const QSignalBlocker block(cbxType);
    cbxType->setCurrentIndex(v.Type);
    Change();
}

TGradientValue TfmCssGradient::Value() const
{
    TGradientValue v;
    // With nothing selected currentIndex() is -1, which becomes the first type.
    v.Type = std::max(0, cbxType->currentIndex());
    shell::GetSwatchColorText(pnlColor1, v.Color1);
    shell::GetSwatchColorText(pnlColor2, v.Color2);
    return v;
}

bool TfmCssGradient::ReplacementNoteShown() const
{
    return !htmWarning->isHidden();
}

void TfmCssGradient::Swap()
{
    // Both colours are read before either swatch is written. Reading colour 1 after the first
    // setSwatch() would give both swatches the same colour.
    const TGradientValue v = Value();
    setSwatch(pnlColor1, v.Color2);
    setSwatch(pnlColor2, v.Color1);
    Change();
}

void TfmCssGradient::Change()
{
    FCode = ComposeGradient(Value());
    // If the view exists but the blank page has not finished loading, a change only adds a "." to
    // the title. The handler in showEvent() then resets the title and calls Change(), so the
    // latest values still reach the preview.
    if (CanPreview && WebkitBrowser)
        WebkitBrowser->setHtml(GradientPreviewPage(FCode));
    else if (WebkitBrowser)
        setWindowTitle(windowTitle() + u'.');
}

void TfmCssGradient::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    if (WebkitBrowser)
        return;
    WebkitBrowser = CreatePreviewView(pnlPreview);
    // Becomes null when the dialog is destroyed, which the handler and the delayed call check
    // before touching it.
    QPointer<TfmCssGradient> self(this);
    connect(WebkitBrowser, &QWebEngineView::loadFinished, this, [self] {
        // Pages set by Change() end in loadFinished too. Without the CanPreview test each of them
        // would start another Change() and so another load, without end.
        if (!self || self->CanPreview)
            return;
        self->CanPreview = true;
        self->setWindowTitle(QStringLiteral("Gradient Assistant"));
        // Leaves the loadFinished handler before setHtml() starts the next load.
        QTimer::singleShot(1, self, [self] {
            if (self)
                self->Change();
        });
    });
    // Starts the load whose end enables the preview; the handler is connected beforehand so that
    // the signal is not missed.
    WebkitBrowser->setUrl(QUrl(QStringLiteral("about:blank")));
}

bool EditCssGradient(QWidget *Owner, QString &Code)
{
    TfmCssGradient form(Owner ? Owner : mainForm());
    form.Load(Code);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The new gradient replaces the whole text, including any parts that ReadGradient() passed
    // over, such as further colour stops.
    Code = form.Code();
    return true;
}

} // namespace webtools
