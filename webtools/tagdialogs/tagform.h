#pragma once

// What every HTML tag dialog shares: the form base that carries the input and
// the answer, the modal run that turns the answer into a code, the reading of
// the attribute list of the element being edited, and the helpers that write
// attributes safely (values escaped, file paths written as URLs).

#include "foundation/mz_tagdialogs.h"
#include "foundation/proclib.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QString>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;

namespace shell {
class TSwatchPanel;
}

namespace webtools {

// The open dialog filter of the picture Browse buttons.
inline constexpr char kPictureFilter[] =
    "All Image Files (*.gif *.jpg *.jpeg *.png *.svg *.webp *.bmp);;"
    "GIF and JPEG Images (*.gif *.jpg *.jpeg);;PNG Images (*.png);;SVG Images (*.svg);;"
    "WebP Images (*.webp);;Bitmap Images (*.bmp);;All Files (*)";

class TTagForm : public QDialog {
    Q_OBJECT
public:
    explicit TTagForm(QWidget *Parent = nullptr);

    QString Add;
    foundation::TGetAppData Data;
    QString TextBuffA, TextBuffB, TextBuffC;
    qint32 CodeA = 0, CodeB = 0;
    QString BrowseDir;

    // Fills the controls from Data (defaults, then the element in replace
    // mode); run once before the form is shown.
    virtual void Prepare() = 0;
    // Builds the answer from the controls; false keeps the dialog open (the
    // form has said why).
    virtual bool BuildAnswer() = 0;

    bool DoingReplace() const;
    // The element the Help button explains.
    virtual QString HelpElement() const = 0;

    void accept() override;

    // A file chosen through a Browse button, as a URL relative to the
    // document; its folder becomes BrowseDir. Empty when cancelled.
    QString BrowseForFile(const QString &Title, const QString &Filter);
    // A path field's text as the page must hold it: a file of this computer
    // named by its absolute path (or a file: URL), dropped or pasted into the
    // field, becomes a URL relative to the document, as Browse makes it;
    // anything else stays as typed. A page published from its folder cannot
    // reach /home/... on the server.
    QString DocumentUrl(const QString &Text) const;
    // Files dropped on Field (from a file manager, the File Explorer) go in
    // as URLs relative to the document.
    void TakeFileDrops(QLineEdit *Field);

protected:
    // The OK / Cancel / Help row every dialog ends with.
    QDialogButtonBox *MakeButtons();
    // An error box over the dialog.
    void ShowError(const QString &Text);
};

// Runs one tag dialog: Data copied in, shown modally, the answer copied out.
// Returns Code on OK and 0 (with an empty answer) otherwise.
qint32 ShowTagDialog(QObject *App, const foundation::TGetAppData &Data,
                     foundation::TSetAppData &Answer, qint32 Code,
                     const std::function<TTagForm *(QWidget *Parent)> &Create);

// Tests and scripted runs put this in place of the modal loop: it gets the
// prepared form and returns whether the user pressed OK (the runner then
// builds the answer as OK does). Returns the previous runner.
using TTagDialogRunner = std::function<bool(TTagForm &Form)>;
TTagDialogRunner SetTagDialogRunner(TTagDialogRunner Runner);

// The attribute list in replace mode: each name=value line followed by CR
// LF. Names come back as written; the caller compares them in lower case.
// Reading stops at a line without its CR LF.
void ForEachAttribute(const QString &List,
                      const std::function<void(const QString &Name, const QString &Value)> &Use);

// Escapes what would end or break a double-quoted attribute value: '"' and
// '<' always, '&' unless it already starts a character reference ("&amp;",
// "&#39;", "&#x2014;"), so values read from a document come back unchanged.
QString EscapeAttrValue(const QString &Value);
// A typed or chosen path as a valid URL: blanks, controls and characters
// outside ASCII percent-encoded as UTF-8; "\" becomes "/"; existing "%xx"
// escapes and everything else are kept.
QString PathToUrl(const QString &Path);
// Target as a URL relative to the folder of the document DocFileName ("/"
// separators, "../" across folders); the absolute path when the document is
// untitled.
QString RelativeUrl(const QString &DocFileName, const QString &Target);

// The attribute routines of the dialogs, with the value escaped.
void AddAttr(QString &Tag, const QString &Name, const QString &Value);
void AddAttrIfSet(QString &Tag, const QString &Name, const QString &Value);
// Written on Tag when Value is not empty, else named on Removed.
void AddAttrOrRemove(QString &Tag, QString &Removed, const QString &Name, const QString &Value);

// A length field and its unit box, filled from a value such as "80%" or
// "1.5em"; WithUnitOnlyForPercent leaves the unit box alone unless the
// value ends with "%" (width and height attributes).
void SetLengthFields(QLineEdit *Number, QComboBox *Unit, const QString &Value,
                     bool UnitOnlyForPercent);
QString LengthText(const QLineEdit *Number, const QComboBox *Unit);

// The up-down beside a number field: its arrows, and Up and Down in the
// field, step the field's number between Min and Max (an empty field counts
// as Min); holding an arrow repeats.
class TUpDown : public QWidget {
    Q_OBJECT
public:
    TUpDown(QLineEdit *Buddy, int Min, int Max, QWidget *Parent);
    void Step(int By);
    QLineEdit *Buddy() const { return FBuddy; }
    int Min() const { return FMin; }
    int Max() const { return FMax; }

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    QLineEdit *FBuddy;
    int FMin, FMax;
};

// A number field with its unit box, in one row widget; with UpDownMax, an
// up-down from 0 to UpDownMax between them.
QWidget *MakeLengthRow(QWidget *Parent, QLineEdit *&Edit, QComboBox *&Unit,
                       const QStringList &Units, int UpDownMax = 0);
// A number field with an up-down from Min to Max, in one row widget (the
// field takes the row's focus).
QWidget *WithUpDown(QLineEdit *Edit, int Min, int Max);
// A colour swatch with its reset button, laid out in one row widget.
QWidget *MakeSwatchRow(QWidget *Parent, const QString &Name, shell::TSwatchPanel *&Panel);
// The swatch from a colour text (hex, name, rgb()); an unreadable text
// leaves no colour.
void SetSwatchFromText(shell::TSwatchPanel *Panel, const QString &Text, bool FromStyle);
QString SwatchText(const shell::TSwatchPanel *Panel);

// A label whose mnemonic moves to Buddy (rows that hold a layout get no
// buddy of their own).
QLabel *BuddyLabel(const QString &Text, QWidget *Buddy);
// A number field that takes digits only, with a range.
void MakeNumberField(QLineEdit *Edit, int Max);
// An editable list box.
QComboBox *MakeEditableList(QWidget *Parent, const QStringList &Items);
// A list box that offers only its items.
QComboBox *MakeFixedList(QWidget *Parent, const QStringList &Items);

} // namespace webtools
