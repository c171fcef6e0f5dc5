// Every dialog of the web tools: a label that marks a letter with "&" is the
// buddy of the field it names, so the letter is underlined and Alt with it
// reaches the field, instead of "&X:" showing as it is written.

#include "shell/tests/ShellFixture.h"

#include "webtools/boxdialog/frmCssBox.h"
#include "webtools/charmap/frmChar.h"
#include "webtools/cssbuilders/frmCssBuilders.h"
#include "webtools/cssbuilders/frmCssValueDialogs.h"
#include "webtools/externaltools/frmAddTool.h"
#include "webtools/formatters/formattersettings.h"
#include "webtools/formatters/frmCSSBeautyCssComb.h"
#include "webtools/pickers/frmColorPicker.h"
#include "webtools/pickers/frmSelectFont.h"
#include "webtools/tagdialogs/formu.h"
#include "webtools/tagdialogs/imageu.h"
#include "webtools/tagdialogs/linku.h"
#include "webtools/tagdialogs/listboxu.h"
#include "webtools/tagdialogs/listu.h"
#include "webtools/tagdialogs/tableu.h"
#include "webtools/tidy/frmTidy.h"
#include "webtools/validators/csevalidator.h"
#include "webtools/validators/frmW3Validator.h"

#include <QLabel>
#include <QTextDocument>

#include <functional>
#include <memory>

namespace dialog_labels {

// Plain-text labels with a mnemonic ("&X", not "&&") and no buddy.
QStringList unlinkedMnemonics(const QWidget &Dialog)
{
    QStringList found;
    for (const QLabel *label : Dialog.findChildren<QLabel *>()) {
        const QString text = label->text();
        if (label->buddy() || label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
            continue;
        for (qsizetype i = text.indexOf(u'&'); i >= 0 && i + 1 < text.size();
             i = text.indexOf(u'&', i + 2)) {
            if (text[i + 1] != u'&' && !text[i + 1].isSpace()) {
                found << text;
                break;
            }
        }
    }
    return found;
}

class DialogLabels : public ShellFixture {};

TEST_F(DialogLabels, EveryMarkedLetterLeadsToItsField)
{
    using namespace webtools;
    const std::pair<const char *, std::function<QWidget *()>> dialogs[] = {
        {"text shadow", [] { return new TfmCssTextShadow(); }},
        {"gradient", [] { return new TfmCssGradient(); }},
        {"number", [] { return new TfmEditNum(); }},
        {"paragraph", [] { return new TfmCssParagraph(); }},
        {"media query", [] { return new TfmCssMediaType(); }},
        {"box", [] { return new TfmCssBox(nullptr); }},
        {"colour picker", [] { return new TfmColorPickerEx(nullptr); }},
        {"font", [] { return new TfmCssSelectFont(nullptr); }},
        {"character map", [] { return new TfmChar(); }},
        {"external tool", [] { return new TfmAddTool(nullptr); }},
        {"prettier settings", [] { return new TfmCSSBeautyPrettier(); }},
        {"html formatter settings", [] { return new TfmHTMLBeauty(); }},
        {"csscomb settings", [] { return new TfmCSSBeautyCssComb(); }},
        {"tidy tasks", [] { return new TfmTidy(nullptr); }},
        {"tidy task", [] { return new TfmTidyConfig(nullptr); }},
        {"cse validator", [] { return new TfmCseValidator(nullptr); }},
        {"w3c validator",
         [] {
             return new TfmW3Validator(nullptr, TW3ValidatorType::w3HTML, QString(), QString());
         }},
        {"table", [] { return new TTableForm(); }},
        {"cell", [] { return new TCellForm(); }},
        {"line", [] { return new TLineForm(); }},
        {"list", [] { return new TListForm(); }},
        {"meta", [] { return new TMetaForm(); }},
        {"meta refresh", [] { return new TMetaRefForm(); }},
        {"meta viewport", [] { return new TfmMetaViewport(); }},
        {"frameset", [] { return new TFramesetForm(); }},
        {"frame", [] { return new TFrameForm(); }},
        {"iframe", [] { return new TIframeForm(); }},
        {"base", [] { return new TBaseForm(); }},
        {"form", [] { return new TFormForm(); }},
        {"text box", [] { return new TTextBoxForm(); }},
        {"button", [] { return new TButtonForm(); }},
        {"check box", [] { return new TCheckRadioForm(); }},
        {"hidden", [] { return new THiddenForm(); }},
        {"text area", [] { return new TTextAreaForm(); }},
        {"image", [] { return new TImageForm(); }},
        {"list box", [] { return new TListBoxForm(); }},
        {"list item", [] { return new TListItemForm(); }},
        {"link", [] { return new TLinkForm(); }},
    };
    for (const auto &[name, make] : dialogs) {
        const std::unique_ptr<QWidget> dialog(make());
        EXPECT_EQ(unlinkedMnemonics(*dialog), QStringList()) << name;
    }
}

} // namespace dialog_labels
