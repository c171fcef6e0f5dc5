/*
 * Builds the text of a new HTML page or style sheet from a set of choices, and runs the dialog
 * that gathers them beside a live preview. The generator functions work only on their arguments
 * and know nothing of the widgets. The dialog turns its controls into a TNewDocChoices, makes the
 * CSS first and then the page that embeds it, keeping both in FStyleSheet and FBody. Each change
 * of a control repeats this chain and rewrites one temporary file for the browser. The static
 * entry points at the end run the dialog modally and hand back one of the two texts.
 */
#include "shell/wizards/frmNewDocument.h"

#include "documents/preview/pagehost.h"
#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "foundation/proclib.h"
#include "shell/common/mz_scaling.h"
#include "shell/common/mz_swatches.h"
#include "shell/environment/mz_environment.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/services.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryFile>
#include <QToolButton>
#include <QVBoxLayout>

namespace shell {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// One rule with its declarations, punctuated as the format says.
QString rule(const QString &Selector, const QStringList &Declarations, const TRuleFormat &Format,
             const QString &Indent)
{
    // Line breaks come only from the Format strings, so the same loop serves one-line and
    // multi-line rules. In the one-line format, with an empty Indent, "body" and "color: red"
    // become "body {color: red; }" and a line break.
    QString text = Selector + Format.AfterSelector;
    for (const QString &d : Declarations)
        text += Indent + d + Format.AfterDeclaration;
    return text + Format.AfterRule;
}

// kNoColor is what a swatch holds after a reset, and it means that no declaration is written for
// that colour.
bool chosen(int Color)
{
    return Color != foundation::kNoColor;
}

} // namespace

// Gives the punctuation for rule(). Zero and below keep a rule on one line, 1 puts the opening
// brace after the selector, and every other value puts the brace on a line of its own. The two
// multi-line forms also leave a blank line after each rule.
TRuleFormat RuleFormatFor(int RuleFormat)
{
    if (RuleFormat <= 0)
        return {QStringLiteral(" {"), QStringLiteral("; "), QStringLiteral("}") + CRLF};
    if (RuleFormat == 1)
        return {QStringLiteral(" {") + CRLF, QStringLiteral(";") + CRLF,
                QStringLiteral("}") + CRLF + CRLF};
    return {CRLF + QStringLiteral("{") + CRLF, QStringLiteral(";") + CRLF,
            QStringLiteral("}") + CRLF + CRLF};
}

// Writes only what was chosen: with no colours, font, size, margin or font code and both underline
// flags on, the result is empty. GenerateNewDocBody relies on that to leave out the style block.
QString GenerateNewDocCss(const TNewDocChoices &C, int RuleFormat, const QString &Indent)
{
    const TRuleFormat format = RuleFormatFor(RuleFormat);
    QString css;
    // CSS accepts @import only ahead of the other rules, so the font code has to come first. A
    // page gets it as a link tag from GenerateNewDocBody instead.
    if (!C.IsHTML && !C.FontCode.isEmpty())
        css += C.FontCode + CRLF + CRLF;

    // The condition names the same five choices as the block below, so a body rule is never
    // written without a declaration. A new body property has to be added in both places.
    if (chosen(C.BgColor) || chosen(C.TextColor) || !C.Font.isEmpty() || !C.FontSize.isEmpty() ||
        !C.Margin.isEmpty()) {
        QStringList d;
        if (chosen(C.BgColor))
            d << QStringLiteral("background-color: ") + foundation::ColorToHex(C.BgColor);
        if (chosen(C.TextColor))
            d << QStringLiteral("color: ") + foundation::ColorToHex(C.TextColor);
        if (!C.Font.isEmpty())
            d << QStringLiteral("font-family: ") + C.Font;
        if (!C.FontSize.isEmpty())
            d << QStringLiteral("font-size: ") + C.FontSize;
        // Margin is a bare number as text. "0" is a real choice and gives "margin: 0px", while an
        // empty string means no margin declaration.
        if (!C.Margin.isEmpty())
            d << QStringLiteral("margin: ") + C.Margin + QStringLiteral("px");
        css += rule(QStringLiteral("body"), d, format, Indent);
    }
    if (chosen(C.LinkColor) || !C.UnderlineLinks) {
        QStringList d;
        if (chosen(C.LinkColor))
            d << QStringLiteral("color: ") + foundation::ColorToHex(C.LinkColor);
        if (!C.UnderlineLinks)
            d << QStringLiteral("text-decoration: none");
        css += rule(QStringLiteral("a"), d, format, Indent);
    }
    // The order a, a:visited, a:hover matters: the last two are equally specific, so the later one
    // wins. With a:hover first, a visited link would keep its visited colour under the mouse.
    if (chosen(C.VisitedColor))
        css += rule(QStringLiteral("a:visited"),
                    {QStringLiteral("color: ") + foundation::ColorToHex(C.VisitedColor)}, format,
                    Indent);
    if (chosen(C.HoverColor) || !C.UnderlineLinks || !C.UnderlineHover) {
        QStringList d;
        if (chosen(C.HoverColor))
            d << QStringLiteral("color: ") + foundation::ColorToHex(C.HoverColor);
        // Decoration is stated on hover only where it differs from the normal link. Links plain
        // and hover underlined gives "underline", the reverse gives "none", and when both flags
        // agree the look set for a, or the browser's default, already holds.
        if (!C.UnderlineLinks && C.UnderlineHover)
            d << QStringLiteral("text-decoration: underline");
        if (C.UnderlineLinks && !C.UnderlineHover)
            d << QStringLiteral("text-decoration: none");
        css += rule(QStringLiteral("a:hover"), d, format, Indent);
    }
    return css;
}

// Turns a CSS import into the equivalent link tag. The url( ) wrapper and the quotes are both
// optional, so @import url('a.css') and @import "a.css" both yield a.css. Only the first import
// found is used, and text without one gives an empty string.
QString ImportToLinkTag(const QString &ImportLine, bool Xhtml)
{
    static const QRegularExpression address(
        QStringLiteral(R"(@import\s+(?:url\(\s*)?['"]?([^'")\s;]+)['"]?)"));
    const QRegularExpressionMatch m = address.match(ImportLine);
    if (!m.hasMatch())
        return {};
    // Escaping turns an "&" between query parameters into "&amp;", as an attribute value needs.
    return QStringLiteral("<link href=\"") + m.captured(1).toHtmlEscaped() +
           QStringLiteral("\" rel=\"stylesheet\" type=\"text/css\"") +
           (Xhtml ? QStringLiteral(" />") : QStringLiteral(">"));
}

// Puts the page together from the head lines outward, with the doctype added last in front.
// StyleSheet is the finished CSS, embedded as it is.
QString GenerateNewDocBody(const TNewDocChoices &C, const QString &StyleSheet)
{
    // The test is made on the doctype's text and not its name: a public identifier such as
    // "-//W3C//DTD XHTML 1.0 Strict//EN" contains the word between spaces. It decides how empty
    // tags are closed and how the style block is wrapped.
    const bool xhtml = C.DoctypeText.contains(QStringLiteral(" XHTML "));
    const QString end = xhtml ? QStringLiteral(" />") : QStringLiteral(">");

    QStringList head;
    head << QStringLiteral("<title>") + C.Title + QStringLiteral("</title>");
    if (!C.Charset.isEmpty())
        head << QStringLiteral("<meta http-equiv=\"content-type\" content=\"text/html; charset=") +
                    C.Charset + QLatin1Char('"') + end;
    if (C.MetaTags)
        head << QStringLiteral("<meta name=\"description\" content=\"\"") + end + CRLF +
                    QStringLiteral("<meta name=\"keywords\" content=\"\"") + end;
    if (!C.FontCode.isEmpty()) {
        // ImportToLinkTag gives an empty string for code it cannot read, and the head then simply
        // has no link.
        const QString link = ImportToLinkTag(C.FontCode, xhtml);
        if (!link.isEmpty())
            head << link;
    }
    // The StyleBlock choice matters only when there is no CSS: it then gives an empty block to
    // fill in. Any CSS brings the block in by itself.
    if (C.StyleBlock || !StyleSheet.isEmpty()) {
        // XHTML parsed as XML would drop a style sheet inside an HTML comment, so it gets a CDATA
        // section whose markers are hidden in CSS comments. In HTML the comment markers are
        // ignored by CSS parsers.
        const QString wrapped =
            xhtml ? QStringLiteral("/*<![CDATA[*/") + CRLF + StyleSheet + CRLF +
                        QStringLiteral("/*]]>*/")
                  : QStringLiteral("<!--") + CRLF + StyleSheet + CRLF + QStringLiteral("-->");
        head << QStringLiteral("<style type=\"text/css\">") + CRLF + wrapped + CRLF +
                    QStringLiteral("</style>");
    }

    QString body = QStringLiteral("<html>") + CRLF + CRLF + QStringLiteral("<head>") + CRLF +
                   head.join(CRLF) + CRLF + QStringLiteral("</head>") + CRLF + CRLF +
                   QStringLiteral("<body>") + CRLF + CRLF +
                   QStringLiteral("<!-- page content goes here -->") + CRLF + CRLF +
                   QStringLiteral("</body>") + CRLF + CRLF + QStringLiteral("</html>");
    if (!C.DoctypeText.isEmpty()) {
        QString doctype = C.DoctypeText;
        // A list entry takes a single line, so a line break in a doctype is written there as a
        // backslash and an "n", and becomes a real one here.
        doctype.replace(QStringLiteral("\\n"), CRLF);
        body = doctype + CRLF + CRLF + body;
    }
    return body;
}

// Works on a copy, so the sample text appears in the preview but never in the document handed to
// the caller.
QString NewDocPreviewText(const QString &Body)
{
    QString text = Body;
    const int at = text.indexOf(QStringLiteral("<body>"));
    // 6 is the length of "<body>", which puts the sample right after the tag. Text without the tag
    // comes back unchanged.
    if (at >= 0)
        text.insert(at + 6, QStringLiteral("This is sample body text.<br><br>") + CRLF +
                                QStringLiteral("Please, <a href=\"") +
                                foundation::ProductURLs.strURLGeneral +
                                QStringLiteral("\" target=\"_blank\">visit our web site</a>.") +
                                CRLF);
    return text;
}

// ---------------------------------------------------------------------------

namespace {

// The lists hold "Name=Value" lines. The cut is at the first "=", as in valueOf, so a value may
// contain further ones; a line without "=" is shown whole.
QStringList namesOf(const QStringList &Lines)
{
    QStringList names;
    for (const QString &line : Lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        names << (eq < 0 ? line : line.left(eq));
    }
    return names;
}

// Adds one row of caption, colour panel and reset button to the grid and returns the panel, which
// Choices later reads. Both buttons end in Form->Change, so the texts and the preview follow at
// once.
TSwatchPanel *swatch(QWidget *Parent, QGridLayout *Grid, int Row, const QString &Caption,
                     const QString &Name, TfmNewDocument *Form)
{
    auto *panel = new TSwatchPanel(Parent);
    panel->setObjectName(Name);
    panel->setMinimumSize(ScaleForDPI(90), ScaleForDPI(22));
    auto *reset = new QToolButton(Parent);
    // Drops the three-letter prefix of the panel's name: "pnlBgColor" gives "btnDefBgColor".
    reset->setObjectName(QStringLiteral("btnDef") + Name.mid(3));
    reset->setText(QStringLiteral("x"));
    reset->setToolTip(QStringLiteral("Default"));
    Grid->addWidget(new QLabel(Caption, Parent), Row, 0);
    Grid->addWidget(panel, Row, 1);
    Grid->addWidget(reset, Row, 2);
    QObject::connect(panel, &TSwatchPanel::clicked, Form, [panel, Form] {
        PickSwatchColor(panel);
        Form->Change();
    });
    QObject::connect(reset, &QToolButton::clicked, Form, [panel, Form] {
        SetColorSwatch(panel, foundation::kNoColor);
        Form->Change();
    });
    SetColorSwatch(panel, foundation::kNoColor);
    return panel;
}

} // namespace

// Builds all controls for both kinds of wizard, since Choices reads every one of them whichever
// kind runs. The two lists are kept whole because the combo boxes show only the names, and valueOf
// needs the values later.
TfmNewDocument::TfmNewDocument(QWidget *Parent, bool IsHTML, const QStringList &Doctypes,
                               const QStringList &Encodings, const QStringList &Fonts)
    : QDialog(Parent), FIsHTML(IsHTML), FDoctypes(Doctypes), FEncodings(Encodings)
{
    setObjectName(QStringLiteral("fmNewDocument"));
    setWindowTitle(IsHTML ? QStringLiteral("New HTML Page Wizard")
                          : QStringLiteral("New Style Sheet Wizard"));
    auto *outer = new QHBoxLayout(this);
    auto *left = new QVBoxLayout;
    outer->addLayout(left, 0);
    auto *intro = new QLabel(IsHTML ? QStringLiteral("Create a new HTML page: choose its title, "
                                                     "doctype, encoding, colours and fonts.")
                                    : QStringLiteral("Create a basic style sheet: choose the "
                                                     "page colours, fonts and margins."),
                             this);
    intro->setObjectName(QStringLiteral("lbIntro"));
    intro->setWordWrap(true);
    left->addWidget(intro);

    Pages = new QTabWidget(this);
    left->addWidget(Pages);

    tsGeneral = new QWidget;
    auto *general = new QFormLayout(tsGeneral);
    edTitle = new QLineEdit(tsGeneral);
    cbxEncoding = new QComboBox(tsGeneral);
    cbxDoctype = new QComboBox(tsGeneral);
    cbStyle = new QCheckBox(QStringLiteral("Insert &STYLE block"), tsGeneral);
    cbMeta = new QCheckBox(QStringLiteral("Insert &META Description and Keywords tags"), tsGeneral);
    general->addRow(QStringLiteral("&Title:"), edTitle);
    general->addRow(QStringLiteral("&Encoding:"), cbxEncoding);
    general->addRow(QStringLiteral("&Doctype:"), cbxDoctype);
    general->addRow(cbStyle);
    general->addRow(cbMeta);

    tsStyle = new QWidget;
    auto *style = new QGridLayout(tsStyle);
    pnlBgColor = swatch(tsStyle, style, 0, QStringLiteral("Background:"),
                        QStringLiteral("pnlBgColor"), this);
    pnlTextColor =
        swatch(tsStyle, style, 1, QStringLiteral("Text:"), QStringLiteral("pnlTextColor"), this);
    pnlLinkColor =
        swatch(tsStyle, style, 2, QStringLiteral("Links:"), QStringLiteral("pnlLinkColor"), this);
    pnlVlinkColor = swatch(tsStyle, style, 3, QStringLiteral("Visited links:"),
                           QStringLiteral("pnlVlinkColor"), this);
    pnlAlinkColor = swatch(tsStyle, style, 4, QStringLiteral("Mouse over links:"),
                           QStringLiteral("pnlAlinkColor"), this);
    cbxFont = new QComboBox(tsStyle);
    cbxFont->setEditable(true);
    cbxFont->addItems(Fonts);
    // A combo box selects its first item when filled. Clearing the text keeps the wizard from
    // starting with a font nobody chose.
    cbxFont->setCurrentText(QString());
    btnFont = new QToolButton(tsStyle);
    btnFont->setText(QStringLiteral("..."));
    style->addWidget(new QLabel(QStringLiteral("Font:"), tsStyle), 5, 0);
    style->addWidget(cbxFont, 5, 1);
    style->addWidget(btnFont, 5, 2);
    cbxFontSize = new QComboBox(tsStyle);
    cbxFontSize->setEditable(true);
    cbxFontSize->setMaxVisibleItems(20);
    // The empty entries separate the pixel, point and keyword groups in the list. Picking one
    // means no font size, the same as leaving the field blank.
    QStringList sizes;
    for (int px = 10; px <= 16; ++px)
        sizes << QStringLiteral("%1px").arg(px);
    sizes << QStringLiteral("18px") << QString();
    for (int pt = 8; pt <= 12; ++pt)
        sizes << QStringLiteral("%1pt").arg(pt);
    sizes << QStringLiteral("14pt") << QStringLiteral("16pt") << QString();
    sizes << QStringLiteral("xx-small") << QStringLiteral("x-small") << QStringLiteral("small")
          << QStringLiteral("medium") << QStringLiteral("large") << QStringLiteral("x-large")
          << QStringLiteral("xx-large") << QString() << QStringLiteral("larger")
          << QStringLiteral("smaller");
    cbxFontSize->addItems(sizes);
    cbxFontSize->setCurrentText(QString());
    style->addWidget(new QLabel(QStringLiteral("Font size:"), tsStyle), 6, 0);
    style->addWidget(cbxFontSize, 6, 1);
    cbUnderlineLinks = new QCheckBox(QStringLiteral("&Underline links"), tsStyle);
    cbUnderlineLinks->setChecked(true);
    cbUnderlineHover = new QCheckBox(QStringLiteral("U&nderline links when mouse over"), tsStyle);
    cbUnderlineHover->setChecked(true);
    style->addWidget(cbUnderlineLinks, 7, 0, 1, 3);
    style->addWidget(cbUnderlineHover, 8, 0, 1, 3);
    style->setRowStretch(9, 1);

    tsLayout = new QWidget;
    auto *layout = new QFormLayout(tsLayout);
    edMargin = new QSpinBox(tsLayout);
    edMargin->setRange(-1, 100);
    // The lowest value shows as empty: no margin rule.
    edMargin->setSpecialValueText(QStringLiteral(" "));
    // -1 stands for "no margin" and is the starting value; Choices turns it into an empty string.
    edMargin->setValue(-1);
    layout->addRow(QStringLiteral("Page &margin (px):"), edMargin);

    // The style sheet has no page of its own to head.
    if (IsHTML)
        Pages->addTab(tsGeneral, QStringLiteral("General"));
    else
        tsGeneral->setParent(this), tsGeneral->hide();
    Pages->addTab(tsStyle, QStringLiteral("Style"));
    Pages->addTab(tsLayout, QStringLiteral("Layout"));

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    left->addWidget(buttons);

    FPreviewBox = new QVBoxLayout;
    FPreviewBox->addWidget(new QLabel(QStringLiteral("Preview:"), this));
    outer->addLayout(FPreviewBox, 1);

    cbxDoctype->addItem(QStringLiteral("<none>"));
    cbxDoctype->addItems(namesOf(Doctypes));
    cbxDoctype->setCurrentIndex(cbxDoctype->count() > 1 ? 1 : 0);
    cbxEncoding->addItem(QStringLiteral("<none>"));
    cbxEncoding->addItems(namesOf(Encodings));
    cbxEncoding->setCurrentIndex(0);

    // Connected only after the controls are filled, so setting them up does not regenerate the
    // texts each time. The single Change at the end does it once.
    for (QLineEdit *e : {edTitle})
        connect(e, &QLineEdit::textChanged, this, &TfmNewDocument::Change);
    for (QComboBox *c : {cbxEncoding, cbxDoctype, cbxFont, cbxFontSize})
        connect(c, &QComboBox::currentTextChanged, this, &TfmNewDocument::Change);
    for (QCheckBox *c : {cbStyle, cbMeta, cbUnderlineLinks, cbUnderlineHover})
        connect(c, &QCheckBox::toggled, this, &TfmNewDocument::Change);
    connect(edMargin, &QSpinBox::valueChanged, this, &TfmNewDocument::Change);
    connect(btnFont, &QToolButton::clicked, this, &TfmNewDocument::chooseFont);

    resize(ScaleForDPI(860), ScaleForDPI(470));
    (IsHTML ? static_cast<QWidget *>(edTitle) : cbxFont)->setFocus();
    // Makes the first texts. The browser is created in showEvent, so nothing is previewed yet.
    Change();
}

TfmNewDocument::~TfmNewDocument() = default;

// Returns the value of the first line with exactly this name, so of two lines with the same name
// the second is never reached. An unknown name gives an empty string, which the generators treat
// as "leave it out".
QString TfmNewDocument::valueOf(const QStringList &List, const QString &Name) const
{
    for (const QString &line : List) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0 && line.left(eq) == Name)
            return line.mid(eq + 1);
    }
    return {};
}

// Takes a snapshot of the controls in the form the generators expect, where empty strings and
// kNoColor mean "not chosen". The font code is the one part with no control behind it: it comes
// from chooseFont.
TNewDocChoices TfmNewDocument::Choices() const
{
    TNewDocChoices c;
    c.IsHTML = FIsHTML;
    c.Title = edTitle->text();
    if (cbxDoctype->currentIndex() > 0)
        c.DoctypeText = valueOf(FDoctypes, cbxDoctype->currentText());
    if (cbxEncoding->currentIndex() > 0)
        c.Charset = valueOf(FEncodings, cbxEncoding->currentText());
    c.StyleBlock = cbStyle->isChecked();
    c.MetaTags = cbMeta->isChecked();
    c.BgColor = GetSwatchColor(pnlBgColor);
    c.TextColor = GetSwatchColor(pnlTextColor);
    c.LinkColor = GetSwatchColor(pnlLinkColor);
    c.VisitedColor = GetSwatchColor(pnlVlinkColor);
    c.HoverColor = GetSwatchColor(pnlAlinkColor);
    c.Font = cbxFont->currentText().trimmed();
    c.FontSize = cbxFontSize->currentText().trimmed();
    if (edMargin->value() >= 0)
        c.Margin = QString::number(edMargin->value());
    c.UnderlineLinks = cbUnderlineLinks->isChecked();
    c.UnderlineHover = cbUnderlineHover->isChecked();
    c.FontCode = FFontCode;
    return c;
}

void TfmNewDocument::GenerateCss()
{
    FStyleSheet = GenerateNewDocCss(Choices(), foundation::Options.CSS.RuleFormat, GetIndentText());
}

// Embeds FStyleSheet as it stands, so GenerateCss has to run first. In the style sheet wizard this
// page serves only as the preview.
void TfmNewDocument::GenerateBody()
{
    FBody = GenerateNewDocBody(Choices(), FStyleSheet);
}

void TfmNewDocument::DoPreview()
{
    if (!FPreview)
        return;
    // One file serves the whole life of the dialog and is rewritten on every change. Qt replaces
    // the X's to make the name unique, and the dialog owns the object, which removes the file when
    // destroyed.
    if (!FPreviewFile) {
        FPreviewFile = new QTemporaryFile(
            QDir(foundation::AppFolders.TempFolder).filePath(QStringLiteral("wizardXXXXXX.html")),
            this);
        if (!FPreviewFile->open())
            return;
    }
    // Without truncating, a shorter page would keep the tail of the longer one before it: 700
    // bytes over 900 would leave 200 old ones at the end.
    FPreviewFile->resize(0);
    FPreviewFile->seek(0);
    FPreviewFile->write(NewDocPreviewText(FBody).toUtf8());
    // The browser reads the file from disk, so buffered text must be written out before it
    // navigates there.
    FPreviewFile->flush();
    static_cast<documents::TPageHost *>(FPreview)->Navigate(
        QUrl::fromLocalFile(FPreviewFile->fileName()));
}

void TfmNewDocument::Change()
{
    GenerateCss();
    GenerateBody();
    DoPreview();
}

// Makes both texts once more from the controls before closing, since runWizard reads FBody or
// FStyleSheet right after exec returns.
void TfmNewDocument::accept()
{
    GenerateCss();
    GenerateBody();
    QDialog::accept();
}

void TfmNewDocument::showEvent(QShowEvent *Event)
{
    QDialog::showEvent(Event);
    // The browser is made only for a wizard on screen.
    if (!FPreview) {
        auto *page = new documents::TPageHost(this);
        page->SetBridgeEnabled(false);
        page->setObjectName(QStringLiteral("WebBrowser"));
        FPreview = page;
        FPreviewBox->addWidget(page, 1);
        // The changes made before the browser existed were not shown, so the current page is
        // loaded now.
        DoPreview();
    }
}

void TfmNewDocument::chooseFont()
{
    // The font code belongs to the font picked before and must not be carried over to a new one.
    FFontCode.clear();
    // The web tools' font picker, with its web fonts.
    if (const auto &pick = Hooks().WebTools.SelectCssFont) {
        QString family = cbxFont->currentText().trimmed();
        QString webFont;
        if (pick(this, family, webFont)) {
            cbxFont->setCurrentText(family);
            FFontCode = webFont;
        }
        // Setting the combo box text can already trigger Change, but at that point FFontCode is
        // still empty. This call brings the web font's code into the texts.
        Change();
        return;
    }
    bool ok = false;
    const QFont font =
        QFontDialog::getFont(&ok, QFont(cbxFont->currentText()), this, QStringLiteral("Font"));
    if (!ok)
        return;
    const QString family = font.family();
    // A family name with spaces is quoted for CSS: Times New Roman becomes "Times New Roman" in
    // double quotes, while Arial stays bare.
    cbxFont->setCurrentText(
        family.contains(QLatin1Char(' ')) ? QLatin1Char('"') + family + QLatin1Char('"') : family);
    Change();
}

namespace {

// Text is written only when the user accepts; after a cancel it keeps what the caller had in it.
// The result is read from the form while it still exists, as it lives on this function's stack.
bool runWizard(QWidget *Parent, bool IsHTML, QString &Text)
{
    TfmNewDocument form(Parent, IsHTML, Environment().DoctypeList, Environment().EncodingList,
                        FavouriteFontStacks());
    if (form.exec() != QDialog::Accepted)
        return false;
    Text = IsHTML ? form.FBody : form.FStyleSheet;
    return true;
}

} // namespace

bool TfmNewDocument::CreateHtmlPage(QWidget *Parent, QString &Text)
{
    return runWizard(Parent, true, Text);
}

bool TfmNewDocument::CreateStyleSheet(QWidget *Parent, QString &Text)
{
    return runWizard(Parent, false, Text);
}

} // namespace shell
