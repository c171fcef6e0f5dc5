#pragma once

// The New HTML Page and New Style Sheet wizards: a page skeleton or a basic
// style sheet built from a few choices (title, encoding, doctype, colours,
// font, margin), with a live preview of the page.
//
// The generation itself is plain functions over the choices, so that what a
// choice writes does not depend on the form being shown.

#include "foundation/colorutils.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTabWidget;
class QTemporaryFile;
class QToolButton;
class QVBoxLayout;

namespace shell {

class TSwatchPanel;

// What the wizard's fields hold.
struct TNewDocChoices {
    bool IsHTML = true;
    QString Title;
    // The doctype declaration (a "\n" pair stands for a line break) and the
    // charset; empty for none.
    QString DoctypeText;
    QString Charset;
    bool StyleBlock = false; // "Insert STYLE block"
    bool MetaTags = false;   // "Insert META Description and Keywords tags"
    int BgColor = foundation::kNoColor;
    int TextColor = foundation::kNoColor;
    int LinkColor = foundation::kNoColor;
    int VisitedColor = foundation::kNoColor;
    int HoverColor = foundation::kNoColor;
    QString Font;
    QString FontSize;
    QString Margin; // pixels; empty for none
    bool UnderlineLinks = true;
    bool UnderlineHover = true;
    // An "@import url(...)" line of a web-font style sheet; empty for none.
    QString FontCode;
};

// The punctuation of a generated rule for the RuleFormat option (0, 1, 2;
// larger values count as 2, smaller as 0).
struct TRuleFormat {
    QString AfterSelector;
    QString AfterDeclaration;
    QString AfterRule;
};
TRuleFormat RuleFormatFor(int RuleFormat);

// The style sheet of the choices; Indent is one indent unit.
QString GenerateNewDocCss(const TNewDocChoices &Choices, int RuleFormat, const QString &Indent);
// The HTML page of the choices around StyleSheet (lines end in CR LF).
QString GenerateNewDocBody(const TNewDocChoices &Choices, const QString &StyleSheet);
// A web font's "@import url(...)" line as a link tag (" />" for XHTML);
// empty when the line names no address.
QString ImportToLinkTag(const QString &ImportLine, bool Xhtml);
// The page with sample text and a sample link after its first "<body>".
QString NewDocPreviewText(const QString &Body);

class TfmNewDocument : public QDialog {
    Q_OBJECT
public:
    // IsHTML: the page wizard; false: the style-sheet wizard. Doctypes and
    // Encodings are name=value lines (misc.ini's "Doctype" and "Encoding"),
    // Fonts the favourite font list.
    TfmNewDocument(QWidget *Parent, bool IsHTML, const QStringList &Doctypes,
                   const QStringList &Encodings, const QStringList &Fonts);
    ~TfmNewDocument() override;

    bool FIsHTML;
    QString FBody;
    QString FStyleSheet;
    QString FFontCode;

    QTabWidget *Pages;
    QWidget *tsGeneral, *tsStyle, *tsLayout;
    QLineEdit *edTitle;
    QComboBox *cbxEncoding, *cbxDoctype;
    QCheckBox *cbStyle, *cbMeta;
    TSwatchPanel *pnlBgColor, *pnlTextColor, *pnlLinkColor, *pnlVlinkColor, *pnlAlinkColor;
    QComboBox *cbxFont, *cbxFontSize;
    QToolButton *btnFont;
    QCheckBox *cbUnderlineLinks, *cbUnderlineHover;
    QSpinBox *edMargin;

    // The fields as choices.
    TNewDocChoices Choices() const;
    void GenerateCss();
    void GenerateBody();
    // Shows the page in the preview once the dialog is on screen.
    void DoPreview();
    // Every change runs the three steps.
    void Change();

    // The wizards of the two commands; true, with the text, on OK.
    static bool CreateHtmlPage(QWidget *Parent, QString &Text);
    static bool CreateStyleSheet(QWidget *Parent, QString &Text);

protected:
    void accept() override;
    void showEvent(QShowEvent *Event) override;

private:
    QString valueOf(const QStringList &List, const QString &Name) const;
    void chooseFont();

    QStringList FDoctypes, FEncodings;
    QVBoxLayout *FPreviewBox = nullptr;
    QWidget *FPreview = nullptr;
    QTemporaryFile *FPreviewFile = nullptr;
};

} // namespace shell
