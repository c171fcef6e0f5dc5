#include "webtools/tagdialogs/listu.h"

#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "language/langutil_style.h"
#include "platform/Seams.h"
#include "webtools/tagdialogs/formu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace webtools {

namespace {

const QString kListCrLf = QStringLiteral("\r\n");

QLineEdit *numberField(QWidget *Parent, int Max, const QString &Text = QString())
{
    auto *e = new QLineEdit(Text, Parent);
    MakeNumberField(e, Max);
    return e;
}

// A source field with its Browse button in one row.
QWidget *browseRow(TTagForm *Form, QLineEdit *&Edit, const QString &Hint, const QString &Filter)
{
    auto *row = new QWidget(Form);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    Edit = new QLineEdit(row);
    auto *browse = new QToolButton(row);
    browse->setText(QStringLiteral("..."));
    browse->setToolTip(Hint);
    l->addWidget(Edit, 1);
    l->addWidget(browse);
    QLineEdit *edit = Edit;
    QObject::connect(browse, &QToolButton::clicked, Form, [Form, edit, Hint, Filter] {
        const QString url = Form->BrowseForFile(Hint, Filter);
        if (!url.isEmpty())
            edit->setText(url);
    });
    return row;
}

// The text of a declaration as the list dialog reads it: colons dropped,
// trimmed.
QString declarationText(const QString &Style, const QString &Name)
{
    QString v = language::GetStyleProperty(Style, Name);
    v.remove(u':');
    return v.trimmed();
}

TViewportRunner &viewportRunner()
{
    static TViewportRunner r;
    return r;
}

} // namespace

// ---- list ---------------------------------------------------------------------

TListForm::TListForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("List"));
    auto *top = new QVBoxLayout(this);
    auto *kind = new QHBoxLayout;
    rbNumbered = new QRadioButton(tr("&Numbered (Ordered)"), this);
    rbBulleted = new QRadioButton(tr("&Bulleted (Unordered)"), this);
    rbBulleted->setChecked(true);
    kind->addWidget(rbNumbered);
    kind->addWidget(rbBulleted);
    top->addLayout(kind);
    Pages = new QTabWidget(this);
    tsNumbers = new QWidget(Pages);
    auto *nf = new QFormLayout(tsNumbers);
    Numberbox = MakeFixedList(
        tsNumbers, {QStringLiteral("<default>"), QStringLiteral("1 (decimal)"),
                    QStringLiteral("a (lower-alpha)"), QStringLiteral("A (upper-alpha)"),
                    QStringLiteral("i (lower-roman)"), QStringLiteral("I (upper-roman)")});
    Startvaled = numberField(tsNumbers, 32767, QStringLiteral("1"));
    nf->addRow(tr("&Numbers:"), Numberbox);
    nf->addRow(tr("&Start at:"), Startvaled);
    tsStyle = new QWidget(Pages);
    auto *sf = new QFormLayout(tsStyle);
    Stylebox = MakeFixedList(tsStyle, {"<default>",       "disc",
                                       "circle",          "square",
                                       "decimal",         "decimal-leading-zero",
                                       "lower-roman",     "upper-roman",
                                       "lower-greek",     "lower-alpha",
                                       "lower-latin",     "upper-alpha",
                                       "upper-latin",     "hebrew",
                                       "armenian",        "georgian",
                                       "cjk-ideographic", "hiragana",
                                       "katakana",        "hiragana-iroha",
                                       "katakana-iroha",  "none"});
    sf->addRow(tr("&List-style-type:"), Stylebox);
    sf->addRow(BuddyLabel(tr("&Image:"), tsStyle),
               browseRow(this, edImageS, tr("Select File"), tr(kPictureFilter)));
    Pages->addTab(tsStyle, tr("Style"));
    // Out of the tabs (a bulleted list) the page would be drawn loose over the
    // tab bar and the Style page; the tabs show it again once it is inserted.
    tsNumbers->hide();
    top->addWidget(Pages);
    top->addWidget(MakeButtons());
    connect(rbNumbered, &QRadioButton::toggled, this, [this] { ShowNumbersPage(); });
}

void TListForm::ShowNumbersPage()
{
    const int at = Pages->indexOf(tsNumbers);
    if (rbNumbered->isChecked() && at < 0)
        Pages->insertTab(0, tsNumbers, tr("Numbers"));
    else if (!rbNumbered->isChecked() && at >= 0)
        Pages->removeTab(at);
}

void TListForm::Prepare()
{
    Numberbox->setCurrentIndex(0);
    Stylebox->setCurrentIndex(0);
    edImageS->clear();
    Startvaled->setText(QStringLiteral("1"));
    ShowNumbersPage();
    Pages->setCurrentWidget(tsStyle);
    if (!DoingReplace())
        return;
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        if (n == QLatin1String("#tag#")) {
            const bool ordered = Value.toLower() != QLatin1String("ul");
            (ordered ? rbNumbered : rbBulleted)->setChecked(true);
            ShowNumbersPage();
            Pages->setCurrentWidget(ordered ? tsNumbers : tsStyle);
        } else if (n == QLatin1String("type") && !rbBulleted->isChecked()) {
            for (int i = 1; i < Numberbox->count(); ++i)
                if (!Value.isEmpty() && Numberbox->itemText(i).startsWith(Value.at(0))) {
                    Numberbox->setCurrentIndex(i);
                    break;
                }
        } else if (n == QLatin1String("start")) {
            Startvaled->setText(foundation::ExtractDigits(Value));
        } else if (n == QLatin1String("style")) {
            aStyle = Value;
            QString image = declarationText(Value, QStringLiteral("list-style-image"));
            if (image.startsWith(QLatin1String("url("), Qt::CaseInsensitive))
                image.remove(0, 4);
            if (image.endsWith(u')'))
                image.chop(1);
            image.remove(u'"');
            image.remove(u'\'');
            edImageS->setText(image);
            const int type = Stylebox->findText(
                declarationText(Value, QStringLiteral("list-style-type")).toLower());
            Stylebox->setCurrentIndex(type < 0 ? 0 : type);
        }
    });
}

bool TListForm::BuildAnswer()
{
    const bool numbered = rbNumbered->isChecked();
    TextBuffC = numbered ? QStringLiteral("ol") : QStringLiteral("ul");
    aTypeNum = Numberbox->currentIndex() == 0 ? QString() : Numberbox->currentText().left(1);
    aStart = Startvaled->text().trimmed();
    QString style = DoingReplace() ? aStyle : QString();
    language::SetStyleProperty(style, QStringLiteral("list-style-type"),
                               Stylebox->currentIndex() == 0 ? QString() : Stylebox->currentText());
    const QString image = edImageS->text().trimmed();
    language::SetStyleProperty(
        style, QStringLiteral("list-style-image"),
        image.isEmpty() ? QString() : QStringLiteral("url('") + image + QStringLiteral("')"));
    aStyle = style;
    QString tag = u'<' + TextBuffC, removed = u'<' + TextBuffC;
    if (numbered) {
        AddAttrOrRemove(tag, removed, QStringLiteral("type"), aTypeNum);
        AddAttrOrRemove(tag, removed, QStringLiteral("start"),
                        aStart == QLatin1String("1") ? QString() : aStart);
    } else {
        foundation::AddAttr(removed, QStringLiteral("imagesrc"), QString());
    }
    AddAttrOrRemove(tag, removed, QStringLiteral("style"), style.trimmed());
    tag += u'>';
    removed += u'>';
    TextBuffA = tag;
    TextBuffB = DoingReplace() ? removed : QStringLiteral("</") + TextBuffC + u'>';
    return true;
}

// ---- meta ---------------------------------------------------------------------

TMetaForm::TMetaForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("User Meta Variable"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    Named = MakeEditableList(this, {});
    Contented = new QLineEdit(this);
    form->addRow(tr("&Name:"), Named);
    form->addRow(tr("&Content:"), Contented);
    top->addLayout(form);
    top->addWidget(MakeButtons());
}

void TMetaForm::Prepare()
{
    const bool system = Data.iData == 1;
    setWindowTitle(system ? tr("System Meta Variable") : tr("User Meta Variable"));
    Named->clear();
    Named->addItems(system ? QStringList{"content-type", "refresh"}
                           : QStringList{"author", "description", "generator", "keywords"});
    Named->setCurrentText(QString());
}

bool TMetaForm::BuildAnswer()
{
    QString tag = QStringLiteral("<meta");
    AddAttr(tag, Data.iData == 1 ? QStringLiteral("http-equiv") : QStringLiteral("name"),
            Named->currentText().trimmed());
    AddAttr(tag, QStringLiteral("content"), Contented->text());
    foundation::CloseTagText(tag, Data.DocIsXHTML);
    TextBuffA = tag;
    return true;
}

TMetaRefForm::TMetaRefForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Meta Refresh"));
    auto *top = new QVBoxLayout(this);
    auto *group = new QGroupBox(tr("Redirect Settings"), this);
    auto *form = new QFormLayout(group);
    edUrl = new QLineEdit(group);
    edSec = numberField(group, 9999);
    auto *after = new QWidget(group);
    auto *al = new QHBoxLayout(after);
    al->setContentsMargins(0, 0, 0, 0);
    al->addWidget(edSec);
    al->addWidget(new QLabel(tr("seconds"), after));
    form->addRow(tr("Go to &URL:"), edUrl);
    form->addRow(BuddyLabel(tr("&After"), edSec), after);
    top->addWidget(group);
    top->addWidget(MakeButtons());
}

void TMetaRefForm::Prepare()
{
    edUrl->setText(QStringLiteral("http://"));
    edSec->setText(QStringLiteral("0"));
}

bool TMetaRefForm::BuildAnswer()
{
    const QString url = edUrl->text().trimmed();
    const QString urlPart = url.isEmpty() || url == QLatin1String("http://")
                                ? QString()
                                : QStringLiteral("; url=") + url;
    QString tag = QStringLiteral("<meta");
    AddAttr(tag, QStringLiteral("http-equiv"), QStringLiteral("refresh"));
    AddAttr(tag, QStringLiteral("content"), edSec->text().trimmed() + urlPart);
    foundation::CloseTagText(tag, Data.DocIsXHTML);
    TextBuffA = tag;
    return true;
}

// ---- meta viewport --------------------------------------------------------------

TfmMetaViewport::TfmMetaViewport(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(tr("Meta Viewport"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edWidth = MakeEditableList(this, {QStringLiteral("device-width")});
    // Scales are decimals ("1.0"): digits and the point only.
    auto scale = [this] {
        auto *e = new QLineEdit(this);
        e->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("[0-9]*\\.?[0-9]*")), e));
        return e;
    };
    edInitialScale = scale();
    edMaximumScale = scale();
    edMinimumScale = scale();
    cbUserScalable = new QCheckBox(tr("&user-scalable"), this);
    cbUserScalable->setChecked(true);
    form->addRow(tr("&width:"), edWidth);
    form->addRow(tr("&initial-scale:"), edInitialScale);
    form->addRow(tr("ma&ximum-scale:"), edMaximumScale);
    form->addRow(tr("mi&nimum-scale:"), edMinimumScale);
    form->addRow(cbUserScalable);
    top->addLayout(form);
    btnTypical = new QPushButton(tr("Typical Mobile Optimized"), this);
    top->addWidget(btnTypical);
    connect(btnTypical, &QPushButton::clicked, this, &TfmMetaViewport::TypicalMobileOptimized);
    auto *box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(box, &QDialogButtonBox::helpRequested, this,
            [] { foundation::ShowHtmlElementHelp(QStringLiteral("meta")); });
    top->addWidget(box);
}

void TfmMetaViewport::TypicalMobileOptimized()
{
    edWidth->setCurrentText(QStringLiteral("device-width"));
    edInitialScale->setText(QStringLiteral("1.0"));
    edMaximumScale->setText(QStringLiteral("1.0"));
}

QString TfmMetaViewport::Element(bool IsXHTML) const
{
    QStringList parts;
    auto add = [&parts](const char *Name, const QString &Value) {
        if (!Value.trimmed().isEmpty())
            parts << QString::fromLatin1(Name) + u'=' + Value.trimmed();
    };
    add("width", edWidth->currentText());
    add("initial-scale", edInitialScale->text());
    add("maximum-scale", edMaximumScale->text());
    add("minimum-scale", edMinimumScale->text());
    if (!cbUserScalable->isChecked())
        parts << QStringLiteral("user-scalable=no");
    QString tag = QStringLiteral("<meta");
    AddAttr(tag, QStringLiteral("name"), QStringLiteral("viewport"));
    AddAttr(tag, QStringLiteral("content"), parts.join(QStringLiteral(", ")));
    foundation::CloseTagText(tag, IsXHTML);
    return tag;
}

TViewportRunner SetViewportRunner(TViewportRunner Runner)
{
    TViewportRunner previous = std::move(viewportRunner());
    viewportRunner() = std::move(Runner);
    return previous;
}
CORVANE_SEAM(SetViewportRunner, [] { return bool(viewportRunner()); });

bool EditMetaViewport(QString &Code, bool IsXHTML)
{
    TfmMetaViewport form(QApplication::activeWindow());
    const bool ok = viewportRunner() ? viewportRunner()(form) : form.exec() == QDialog::Accepted;
    if (ok)
        Code = form.Element(IsXHTML);
    return ok;
}

// ---- frameset, frame, inline frame, base ------------------------------------------

TFramesetForm::TFramesetForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Frameset"));
    auto *top = new QVBoxLayout(this);
    auto *general = new QGroupBox(tr("General"), this);
    auto *gf = new QFormLayout(general);
    cbType = MakeFixedList(general, {QStringLiteral("cols"), QStringLiteral("rows")});
    edSpacing = numberField(general, 999);
    const QStringList units = {QStringLiteral("relative"), QStringLiteral("percent"),
                               QStringLiteral("pixels")};
    auto frameRow = [&](QLineEdit *&Edit, QComboBox *&Unit) {
        auto *row = new QWidget(general);
        auto *l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        Edit = numberField(row, 9999, QStringLiteral("0"));
        Unit = MakeFixedList(row, units);
        l->addWidget(Edit, 1);
        l->addWidget(Unit);
        return row;
    };
    gf->addRow(tr("&Type:"), cbType);
    gf->addRow(tr("&Spacing:"), edSpacing);
    QWidget *row1 = frameRow(edFrame1, cbF1);
    gf->addRow(BuddyLabel(tr("Frame &1:"), edFrame1), row1);
    QWidget *row2 = frameRow(edFrame2, cbF2);
    gf->addRow(BuddyLabel(tr("Frame &2:"), edFrame2), row2);
    top->addWidget(general);
    auto *border = new QGroupBox(tr("Border"), this);
    auto *bf = new QFormLayout(border);
    edWidth = numberField(border, 999, QStringLiteral("0"));
    cbBorder = new QCheckBox(tr("Show &borders"), border);
    bf->addRow(tr("&Width:"), edWidth);
    bf->addRow(cbBorder);
    top->addWidget(border);
    top->addWidget(MakeButtons());
}

void TFramesetForm::Prepare()
{
    cbType->setCurrentIndex(0);
    cbF1->setCurrentIndex(2);
    cbF2->setCurrentIndex(2);
    edSpacing->clear();
}

bool TFramesetForm::BuildAnswer()
{
    auto sign = [](const QComboBox *Unit) {
        switch (Unit->currentIndex()) {
        case 0:
            return QStringLiteral("*");
        case 1:
            return QStringLiteral("%");
        default:
            return QString();
        }
    };
    QString tag = QStringLiteral("<frameset");
    AddAttr(tag, cbType->currentText(),
            edFrame1->text().trimmed() + sign(cbF1) + u',' + edFrame2->text().trimmed() +
                sign(cbF2));
    AddAttrIfSet(tag, QStringLiteral("framespacing"), edSpacing->text().trimmed());
    AddAttrIfSet(tag, QStringLiteral("border"), edWidth->text().trimmed());
    if (!cbBorder->isChecked())
        AddAttr(tag, QStringLiteral("frameborder"), QStringLiteral("0"));
    TextBuffA = tag + u'>' + kListCrLf;
    TextBuffB = kListCrLf + QStringLiteral("</frameset>");
    return true;
}

TFrameForm::TFrameForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Frame"));
    auto *top = new QVBoxLayout(this);
    auto *general = new QGroupBox(tr("General"), this);
    auto *gf = new QFormLayout(general);
    edName = new QLineEdit(general);
    gf->addRow(tr("&Name:"), edName);
    QWidget *source = browseRow(this, edSource, tr("Browse for file"), tr("All Files (*)"));
    gf->addRow(BuddyLabel(tr("&Source:"), edSource), source);
    top->addWidget(general);
    auto *margins = new QGroupBox(tr("Margins"), this);
    auto *mf = new QFormLayout(margins);
    edWidth = numberField(margins, 999);
    edHeight = numberField(margins, 999);
    mf->addRow(tr("&Width:"), edWidth);
    mf->addRow(tr("&Height:"), edHeight);
    top->addWidget(margins);
    auto *options = new QGroupBox(tr("Options"), this);
    auto *of = new QFormLayout(options);
    cbResizable = new QCheckBox(tr("&Resizable"), options);
    cbxScrollbars = MakeFixedList(options, {QStringLiteral("<default>"), QStringLiteral("auto"),
                                            QStringLiteral("no"), QStringLiteral("yes")});
    of->addRow(cbResizable);
    of->addRow(tr("S&crollbars:"), cbxScrollbars);
    top->addWidget(options);
    top->addWidget(MakeButtons());
}

void TFrameForm::Prepare()
{
    cbxScrollbars->setCurrentIndex(0);
    edWidth->setText(QStringLiteral("12"));
    edHeight->setText(QStringLiteral("16"));
}

bool TFrameForm::BuildAnswer()
{
    QString tag = QStringLiteral("<frame");
    AddAttrIfSet(tag, QStringLiteral("name"), edName->text().trimmed());
    AddAttrIfSet(tag, QStringLiteral("src"), edSource->text().trimmed());
    const QString w = edWidth->text().trimmed(), h = edHeight->text().trimmed();
    if (!w.isEmpty() && w != QLatin1String("12"))
        AddAttr(tag, QStringLiteral("marginwidth"), w);
    if (!h.isEmpty() && h != QLatin1String("16"))
        AddAttr(tag, QStringLiteral("marginheight"), h);
    if (!cbResizable->isChecked())
        AddAttr(tag, QStringLiteral("noresize"), QStringLiteral("noresize"));
    if (cbxScrollbars->currentIndex() > 0)
        AddAttr(tag, QStringLiteral("scrolling"), cbxScrollbars->currentText());
    foundation::CloseTagText(tag, Data.DocIsXHTML);
    TextBuffA = tag;
    return true;
}

TIframeForm::TIframeForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Inline Frame"));
    auto *top = new QVBoxLayout(this);
    auto *general = new QGroupBox(tr("General"), this);
    auto *gf = new QFormLayout(general);
    edName = new QLineEdit(general);
    gf->addRow(tr("&Name:"), edName);
    QWidget *source = browseRow(this, edSource, tr("Browse for file"), tr("All Files (*)"));
    gf->addRow(BuddyLabel(tr("&Source:"), edSource), source);
    top->addWidget(general);
    auto *size = new QGroupBox(tr("Size"), this);
    auto *sf = new QFormLayout(size);
    auto pxRow = [size](QLineEdit *&Edit) {
        auto *row = new QWidget(size);
        auto *l = new QHBoxLayout(row);
        l->setContentsMargins(0, 0, 0, 0);
        Edit = numberField(row, 9999);
        l->addWidget(Edit, 1);
        l->addWidget(new QLabel(QStringLiteral("px"), row));
        return row;
    };
    QWidget *w = pxRow(edWidth);
    sf->addRow(BuddyLabel(tr("&Width:"), edWidth), w);
    QWidget *h = pxRow(edHeight);
    sf->addRow(BuddyLabel(tr("&Height:"), edHeight), h);
    top->addWidget(size);
    auto *options = new QGroupBox(tr("Options"), this);
    auto *of = new QFormLayout(options);
    cbxScrollbars = MakeFixedList(options, {QStringLiteral("<default>"), QStringLiteral("auto"),
                                            QStringLiteral("no"), QStringLiteral("yes")});
    cbxVAlign = MakeEditableList(
        options, {QStringLiteral("top"), QStringLiteral("middle"), QStringLiteral("bottom")});
    cbSeamless = new QCheckBox(tr("S&eamless"), options);
    of->addRow(tr("S&crollbars:"), cbxScrollbars);
    of->addRow(tr("&Vertical-align:"), cbxVAlign);
    of->addRow(cbSeamless);
    top->addWidget(options);
    top->addWidget(MakeButtons());
}

void TIframeForm::Prepare()
{
    cbxScrollbars->setCurrentIndex(0);
    edWidth->clear();
    edHeight->clear();
    if (!DoingReplace())
        return;
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        if (n == QLatin1String("width"))
            edWidth->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("height"))
            edHeight->setText(foundation::ExtractDigits(Value));
        else if (n == QLatin1String("name"))
            edName->setText(Value);
        else if (n == QLatin1String("src"))
            edSource->setText(Value);
        else if (n == QLatin1String("seamless"))
            cbSeamless->setChecked(true);
        else if (n == QLatin1String("scrolling"))
            cbxScrollbars->setCurrentIndex(std::max(0, cbxScrollbars->findText(Value)));
        else if (n == QLatin1String("style"))
            StyleValue = Value;
    });
    const QString align = language::GetStyleProperty(StyleValue, QStringLiteral("vertical-align"));
    if (!align.trimmed().isEmpty())
        cbxVAlign->setCurrentText(align.trimmed());
}

bool TIframeForm::BuildAnswer()
{
    QString tag = QStringLiteral("<iframe"), removed = QStringLiteral("<iframe");
    AddAttrOrRemove(tag, removed, QStringLiteral("name"), edName->text().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("src"), edSource->text().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("width"), edWidth->text().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("height"), edHeight->text().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("scrolling"),
                    cbxScrollbars->currentIndex() == 0 ? QString() : cbxScrollbars->currentText());
    AddBoolAttr(tag, removed, QStringLiteral("seamless"), cbSeamless->isChecked());
    QString style = StyleValue;
    language::SetStyleProperty(style, QStringLiteral("vertical-align"),
                               cbxVAlign->currentText().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("style"), style.trimmed());
    tag += u'>';
    removed += u'>';
    TextBuffA = tag;
    TextBuffB = DoingReplace() ? removed : QStringLiteral("</iframe>");
    return true;
}

TBaseForm::TBaseForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Base"));
    auto *top = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    edURL = new QLineEdit(this);
    edTarget = MakeEditableList(this, {QStringLiteral("_self"), QStringLiteral("_top"),
                                       QStringLiteral("_blank"), QStringLiteral("_parent")});
    form->addRow(tr("&URL:"), edURL);
    form->addRow(tr("&Target:"), edTarget);
    top->addLayout(form);
    top->addWidget(MakeButtons());
}

void TBaseForm::Prepare()
{
    edURL->setFocus();
}

bool TBaseForm::BuildAnswer()
{
    const QString url = edURL->text().trimmed(), target = edTarget->currentText().trimmed();
    if (url.isEmpty() && target.isEmpty()) {
        QApplication::beep();
        foundation::ShowMessage(foundation::NoBase, foundation::MessageKind::Warning);
        edURL->setFocus();
        return false;
    }
    QString tag = QStringLiteral("<base");
    AddAttrIfSet(tag, QStringLiteral("href"), url);
    AddAttrIfSet(tag, QStringLiteral("target"), target);
    foundation::CloseTagText(tag, Data.DocIsXHTML);
    TextBuffA = tag;
    return true;
}

} // namespace webtools
