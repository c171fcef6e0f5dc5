/*
 * Edits a picture element, either an img with an optional link around it or a form's image input,
 * chosen by iData. Prepare fills the fields from the attributes in Data.sData when replacing, or
 * from the remembered border choice when inserting. While the source is edited, LookUpSize reads
 * the picture file and fills in its width and height. BuildAnswer then turns the fields into text
 * buffers: the new tag, a second tag naming attributes to take off, and in replace mode the link.
 * Prepare must run before the dialog is used, since it chooses the visible pages.
 */
#include "webtools/tagdialogs/imageu.h"

#include "foundation/registryAPI.h"
#include "language/langutil_style.h"
#include "webtools/tagdialogs/picturesize.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace webtools {

namespace {

// Returns false, with NoBorder untouched, when the key or value is missing or the registry access
// throws. Prepare then leaves the check box as it is.
bool readBorderChoice(bool &NoBorder)
{
    try {
        foundation::TRegistryAPI reg(false);
        if (!reg.OpenKey(QString::fromLatin1(kImageDialogKey), false) ||
            !reg.ValueExists(QStringLiteral("Border")))
            return false;
        NoBorder = reg.ReadBool(QStringLiteral("Border"));
        return true;
    } catch (...) {
        return false;
    }
}

// The value is named "Border" but holds true when there is to be no border. The reader takes it
// the same way, so both must change together.
void writeBorderChoice(bool NoBorder)
{
    try {
        foundation::TRegistryAPI reg(false);
        if (reg.OpenKey(QString::fromLatin1(kImageDialogKey), true))
            reg.WriteBool(QStringLiteral("Border"), NoBorder);
    } catch (...) {
        // Only a remembered choice: the dialog's answer does not depend on it.
    }
}

} // namespace

// The signals are connected last, after the pages are added, so building the dialog triggers
// neither a size lookup nor generalTabShown.
TImageForm::TImageForm(QWidget *Parent) : TTagForm(Parent)
{
    setWindowTitle(tr("Image"));
    auto *top = new QVBoxLayout(this);
    PageControl = new QTabWidget(this);
    top->addWidget(PageControl);

    FormTab = new QWidget;
    auto *formLayout = new QFormLayout(FormTab);
    edName = new QLineEdit(FormTab);
    edID = new QLineEdit(FormTab);
    formLayout->addRow(tr("&Name:"), edName);
    formLayout->addRow(tr("&ID:"), edID);

    GeneralTab = new QWidget;
    auto *general = new QVBoxLayout(GeneralTab);
    auto *fields = new QFormLayout;
    auto *sourceRow = new QHBoxLayout;
    edSource = new QLineEdit(GeneralTab);
    edSource->setObjectName(QStringLiteral("edSource"));
    auto *btnBrowse = new QToolButton(GeneralTab);
    btnBrowse->setText(QStringLiteral("..."));
    btnBrowse->setToolTip(tr("Select File"));
    sourceRow->addWidget(edSource, 1);
    sourceRow->addWidget(btnBrowse);
    fields->addRow(BuddyLabel(tr("&Source:"), edSource), sourceRow);
    edAlt = new QLineEdit(GeneralTab);
    fields->addRow(tr("&Alt. text:"), edAlt);
    general->addLayout(fields);

    auto *sizeBox = new QGroupBox(tr("Size"), GeneralTab);
    auto *sizeLayout = new QHBoxLayout(sizeBox);
    edWidth = new QLineEdit(sizeBox);
    edHeight = new QLineEdit(sizeBox);
    MakeNumberField(edWidth, 9999);
    MakeNumberField(edHeight, 9999);
    cbFix = new QCheckBox(tr("&Fix"), sizeBox);
    sizeLayout->addWidget(BuddyLabel(tr("&Width:"), edWidth));
    sizeLayout->addWidget(edWidth);
    sizeLayout->addWidget(BuddyLabel(tr("&Height:"), edHeight));
    sizeLayout->addWidget(edHeight);
    sizeLayout->addWidget(cbFix);
    general->addWidget(sizeBox);
    lblSizeMessage = new QLabel(GeneralTab);
    lblSizeMessage->setWordWrap(true);
    lblSizeMessage->hide();
    general->addWidget(lblSizeMessage);

    LinkBox = new QGroupBox(tr("Hyperlink"), GeneralTab);
    auto *linkLayout = new QFormLayout(LinkBox);
    auto *urlRow = new QHBoxLayout;
    edUrl = new QLineEdit(QStringLiteral("http://"), LinkBox);
    auto *btnEmail = new QToolButton(LinkBox);
    btnEmail->setText(QStringLiteral("@"));
    btnEmail->setToolTip(tr("Make a hyperlink to e-mail"));
    urlRow->addWidget(edUrl, 1);
    urlRow->addWidget(btnEmail);
    linkLayout->addRow(BuddyLabel(tr("&URL:"), edUrl), urlRow);
    cbxTarget = MakeEditableList(LinkBox, {QStringLiteral("_self"), QStringLiteral("_top"),
                                           QStringLiteral("_blank"), QStringLiteral("_parent")});
    linkLayout->addRow(tr("&Target:"), cbxTarget);
    general->addWidget(LinkBox);

    auto *layoutBox = new QGroupBox(tr("CSS"), GeneralTab);
    auto *css = new QFormLayout(layoutBox);
    cbxFloat = MakeEditableList(layoutBox, {QStringLiteral("left"), QStringLiteral("right")});
    css->addRow(tr("&Float:"), cbxFloat);
    cbxVerticalAlign = MakeEditableList(
        layoutBox, {QStringLiteral("baseline"), QStringLiteral("sub"), QStringLiteral("super"),
                    QStringLiteral("top"), QStringLiteral("text-top"), QStringLiteral("middle"),
                    QStringLiteral("bottom"), QStringLiteral("text-bottom")});
    css->addRow(tr("&Vertical-Align:"), cbxVerticalAlign);
    cbNoBorder = new QCheckBox(tr("No &border"), layoutBox);
    css->addRow(cbNoBorder);
    general->addWidget(layoutBox);

    // The form page has to stay first, because Prepare shows and hides it by index 0.
    PageControl->addTab(FormTab, tr("Form Field"));
    PageControl->addTab(GeneralTab, tr("General"));
    top->addWidget(MakeButtons());

    // textChanged also fires for setText, so the Browse button and Prepare start a lookup as well
    // as typing does.
    connect(edSource, &QLineEdit::textChanged, this, [this] { LookUpSize(); });
    TakeFileDrops(edSource);
    TakeFileDrops(edUrl);
    connect(btnBrowse, &QToolButton::clicked, this, [this] {
        const QString url = BrowseForFile(tr("Select File"), QString::fromLatin1(kPictureFilter));
        // An empty result means no file to take, and the present source is kept.
        if (!url.isEmpty())
            edSource->setText(url);
    });
    connect(btnEmail, &QToolButton::clicked, this, [this] {
        // Replaces the whole address and leaves the caret after the colon, ready for the recipient
        // to be typed.
        edUrl->setText(QStringLiteral("mailto:"));
        edUrl->setFocus();
        edUrl->end(false);
    });
    connect(PageControl, &QTabWidget::currentChanged, this, [this](int Index) {
        if (PageControl->widget(Index) == GeneralTab)
            generalTabShown();
    });
}

// Ends in one of three ways: no such file clears both sizes, an unreadable picture shows the
// reason and leaves the sizes alone, and a readable one fills them in. With Fix checked nothing
// changes at all, which is how a user keeps sizes of their own while changing the source.
void TImageForm::LookUpSize()
{
    if (cbFix->isChecked())
        return;
    // Hidden first, so that a message about the previous source does not outlive it.
    lblSizeMessage->hide();
    const QString source = edSource->text().trimmed();
    // The source is a URL: its "%20" escapes name the file's blanks.
    const QString relative = QUrl::fromPercentEncoding(source.toUtf8());
    // A relative source is resolved against the document's folder, or the current directory when
    // the document has no file name yet. On Windows, with the document C:\site\index.htm, the
    // source "img/my%20cat.png" gives C:/site/img/my cat.png. QDir::filePath returns an absolute
    // source unchanged.
    const QString folder = Data.DocFileName.isEmpty()
                               ? QDir::currentPath()
                               : QFileInfo(QDir::fromNativeSeparators(Data.DocFileName)).path();
    const QString path = source.isEmpty() ? QString() : QDir(folder).filePath(relative);
    // A web address is not a local file and ends here too, as does the name of a folder.
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        edWidth->clear();
        edHeight->clear();
        return;
    }
    const TPictureSize size = ReadPictureSize(path);
    if (!size.Ok) {
        lblSizeMessage->setText(size.Error);
        lblSizeMessage->show();
        return;
    }
    edWidth->setText(QString::number(size.Width));
    edHeight->setText(QString::number(size.Height));
}

// Acts once after Prepare has set ResetGeneralTab, which it does only for a form image, whose
// General page is not the first one seen. A size of "0" is blanked. When replacing, the element's
// own sizes from edgW and edgH are put back, because filling in the source made LookUpSize write
// over the fields.
void TImageForm::generalTabShown()
{
    if (!ResetGeneralTab)
        return;
    if (edWidth->text() == QLatin1String("0"))
        edWidth->clear();
    if (edHeight->text() == QLatin1String("0"))
        edHeight->clear();
    ResetGeneralTab = false;
    if (DoingReplace()) {
        edWidth->setText(edgW);
        edHeight->setText(edgH);
    }
}

// Chooses the pages first, then clears the sizes, and only then reads the attributes, so that the
// clearing cannot wipe out what the element supplies.
void TImageForm::Prepare()
{
    if (formImage()) {
        // Armed here for the first visit to the General page; see generalTabShown.
        ResetGeneralTab = true;
        LinkBox->hide();
        PageControl->setTabVisible(0, true);
        PageControl->setCurrentWidget(FormTab);
        edName->setFocus();
    } else {
        LinkBox->show();
        PageControl->setTabVisible(0, false);
        PageControl->setCurrentWidget(GeneralTab);
        edSource->setFocus();
    }
    edWidth->clear();
    edHeight->clear();
    // A new element has no attributes to read, so the remembered border choice is the only thing
    // to restore.
    if (!DoingReplace()) {
        bool noBorder = false;
        if (readBorderChoice(noBorder))
            cbNoBorder->setChecked(noBorder);
        return;
    }
    edgW.clear();
    edgH.clear();
    ForEachAttribute(Data.sData, [this](const QString &Name, const QString &Value) {
        const QString n = Name.toLower();
        // The names "ahref" and "atarget" carry the link's attributes, kept apart from those of
        // the picture itself.
        if (n == QLatin1String("ahref")) {
            edUrl->setText(Value);
        } else if (n == QLatin1String("atarget")) {
            // The list holds lower-case names, so "_BLANK" selects "_blank". A frame name that is
            // not in the list is kept in its original case.
            const int i = cbxTarget->findText(Value.toLower());
            if (i >= 0)
                cbxTarget->setCurrentIndex(i);
            else
                cbxTarget->setCurrentText(Value);
        } else if (n == QLatin1String("src")) {
            edSource->setText(Value);
        } else if (n == QLatin1String("width")) {
            edgW = foundation::ExtractDigits(Value);
            edWidth->setText(edgW);
        } else if (n == QLatin1String("height")) {
            edgH = foundation::ExtractDigits(Value);
            edHeight->setText(edgH);
        } else if (n == QLatin1String("border")) {
            if (Value == QLatin1String("0"))
                cbNoBorder->setChecked(true);
        } else if (n == QLatin1String("alt")) {
            edAlt->setText(Value);
        } else if (n == QLatin1String("id")) {
            edID->setText(Value);
        } else if (n == QLatin1String("name")) {
            edName->setText(Value);
        } else if (n == QLatin1String("style")) {
            // The whole style text is kept, because BuildAnswer starts from it and the dialog has
            // fields for only some properties.
            StyleValue = Value;
        }
    });
    // Read after the walk, since StyleValue is filled during it. The box may already be checked by
    // a border attribute of "0"; this adds the CSS ways of saying the same.
    const QString border = language::GetStyleProperty(StyleValue, QStringLiteral("border"));
    if (border == QLatin1String("0") || border == QLatin1String("0px") ||
        border == QLatin1String("none"))
        cbNoBorder->setChecked(true);
    if (const QString v = language::GetStyleProperty(StyleValue, QStringLiteral("float"));
        !v.isEmpty())
        cbxFloat->setCurrentText(v);
    if (const QString v = language::GetStyleProperty(StyleValue, QStringLiteral("vertical-align"));
        !v.isEmpty())
        cbxVerticalAlign->setCurrentText(v);
}

// Builds two tags side by side: tag carries the values to write, removed names the attributes to
// take off an existing element. They go to TextBuffA and TextBuffB. It has no failing case and
// returns true.
bool TImageForm::BuildAnswer()
{
    writeBorderChoice(cbNoBorder->isChecked());
    QString tag, removed;
    if (formImage()) {
        tag = removed = QStringLiteral("<input");
        AddAttrOrRemove(tag, removed, QStringLiteral("id"), edID->text());
        AddAttr(tag, QStringLiteral("name"), edName->text());
        AddAttr(tag, QStringLiteral("type"), QStringLiteral("image"));
    } else {
        tag = removed = QStringLiteral("<img");
    }
    AddAttr(tag, QStringLiteral("src"), PathToUrl(DocumentUrl(edSource->text()).trimmed()));
    AddAttrOrRemove(tag, removed, QStringLiteral("width"), edWidth->text().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("height"), edHeight->text().trimmed());
    // Works on a copy, so building the answer again starts from the style that was read and not
    // from an edited one.
    QString style = StyleValue;
    if (cbNoBorder->isChecked()) {
        language::SetStyleProperty(style, QStringLiteral("border"), QStringLiteral("0"));
        // With the border now set in the style, the older border attribute is named for removal.
        foundation::AddAttr(removed, QStringLiteral("border"), QString());
    }
    language::SetStyleProperty(style, QStringLiteral("float"), cbxFloat->currentText().trimmed());
    language::SetStyleProperty(style, QStringLiteral("vertical-align"),
                               cbxVerticalAlign->currentText().trimmed());
    AddAttrOrRemove(tag, removed, QStringLiteral("style"), style.trimmed());
    AddAttr(tag, QStringLiteral("alt"), edAlt->text());
    foundation::CloseTagText(tag, Data.DocIsXHTML);
    foundation::CloseTagText(removed, Data.DocIsXHTML);
    TextBuffA = tag;
    TextBuffB = removed;
    // Emptied before the early return below, so that a link from an earlier answer cannot remain.
    TextBuffC.clear();

    const QString url = edUrl->text().trimmed();
    if (formImage() || url.isEmpty() || url == QLatin1String("http://"))
        return true;
    QString link = QStringLiteral("<a");
    AddAttr(link, QStringLiteral("href"), PathToUrl(DocumentUrl(url)));
    const QString target = cbxTarget->currentText().trimmed();
    AddAttrIfSet(link, QStringLiteral("target"), target);
    link += u'>';
    // When replacing, the link travels apart from the picture: its opening tag, a line break, then
    // a remove tag that names target only if the target field is empty. When inserting, the
    // picture tag is wrapped in the link and a closing tag, all in TextBuffA.
    if (DoingReplace())
        TextBuffC = link + QStringLiteral("\r\n") +
                    (target.isEmpty() ? QStringLiteral("<a target=\"\">") : QStringLiteral("<a >"));
    else
        TextBuffA = link + tag + QStringLiteral("</a>");
    return true;
}

} // namespace webtools
