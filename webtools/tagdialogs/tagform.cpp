/*
 * Carries the common machinery of the tag dialogs: running a form, reading attribute lists,
 * writing escaped attributes and building the usual input rows. ShowTagDialog creates a form,
 * gives it the input, calls Prepare, runs it and copies out the answer that BuildAnswer left in
 * the form's fields. The free functions below serve the forms' Prepare and BuildAnswer, turning
 * attribute text into control contents and back. Helper objects such as event filters are parented
 * to the widgets they serve, so nobody has to delete them.
 */
#include "webtools/tagdialogs/tagform.h"

#include "foundation/colorutils.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "platform/Seams.h"
#include "shell/common/mz_swatches.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace webtools {

namespace {

// An empty function here means that the real modal loop runs. Being a local static, it is
// constructed on first use, whatever the order in which other statics are set up.
TTagDialogRunner &runner()
{
    static TTagDialogRunner r;
    return r;
}

} // namespace

TTagForm::TTagForm(QWidget *Parent) : QDialog(Parent)
{
    setModal(true);
}

// A value other than exactly "true" counts as insert mode.
bool TTagForm::DoingReplace() const
{
    return foundation::GetConfigValue(Data.ConfigString, QStringLiteral("DoingReplace")) ==
           QLatin1String("true");
}

// The dialog closes with Accepted after BuildAnswer has succeeded, so a caller that sees Accepted
// can read the answer fields at once.
void TTagForm::accept()
{
    if (BuildAnswer())
        QDialog::accept();
}

QDialogButtonBox *TTagForm::MakeButtons()
{
    auto *box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    connect(box, &QDialogButtonBox::accepted, this, &TTagForm::accept);
    connect(box, &QDialogButtonBox::rejected, this, &TTagForm::reject);
    connect(box, &QDialogButtonBox::helpRequested, this,
            [this] { foundation::ShowHtmlElementHelp(HelpElement()); });
    return box;
}

// The dialog opens in Data.BrowsePath. A cancelled choice leaves BrowseDir unchanged; a successful
// one sets it, and ShowTagDialog passes it back to the caller.
QString TTagForm::BrowseForFile(const QString &Title, const QString &Filter)
{
    const QString file = QFileDialog::getOpenFileName(this, Title, Data.BrowsePath, Filter);
    if (file.isEmpty())
        return QString();
    BrowseDir = QFileInfo(file).absolutePath();
    return RelativeUrl(Data.DocFileName, file);
}

QString TTagForm::DocumentUrl(const QString &Text) const
{
    // Trimming serves the tests alone: whenever no conversion applies, Text goes back exactly as
    // typed. A document without an absolute local path gives nothing to be relative to, so it ends
    // here too.
    const QString typed = Text.trimmed();
    const QString doc = Data.DocFileName;
    if (typed.isEmpty() || doc.isEmpty() || doc.startsWith(u'*') ||
        foundation::IsFtpFileName(doc) || !QFileInfo(doc).isAbsolute())
        return Text;
    // Stays empty for web addresses and relative names, which then fail the test below. For a
    // document /site/a/p.html, an existing file /site/img/x.png becomes ../img/x.png.
    QString path;
    if (typed.startsWith(QLatin1String("file:"), Qt::CaseInsensitive))
        path = QUrl(typed).toLocalFile();
    else if (QDir::isAbsolutePath(QDir::fromNativeSeparators(typed)))
        path = QDir::fromNativeSeparators(typed);
    // "/images/a.png" is a root-relative address of the site, not a file here.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return Text;
    return RelativeUrl(doc, path);
}

namespace {

// The first local file a drag carries, or empty.
QString droppedFile(const QMimeData *Data)
{
    // Folders and remote URLs are passed over; when several files are dragged, the first one
    // counts.
    if (!Data || !Data->hasUrls())
        return QString();
    for (const QUrl &url : Data->urls())
        if (url.isLocalFile() && QFileInfo(url.toLocalFile()).isFile())
            return url.toLocalFile();
    return QString();
}

// Event filter that turns a file dropped on a line edit into a document-relative URL. It is a
// child of the field and is destroyed with it.
class TFileDropField : public QObject {
public:
    TFileDropField(TTagForm *Form, QLineEdit *Field) : QObject(Field), FForm(Form), FField(Field)
    {
        Field->setAcceptDrops(true);
        Field->installEventFilter(this);
    }
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        if (Watched != FField ||
            (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
            return false;
        // Drag enter and drag move events derive from QDropEvent in Qt, so one cast serves the
        // three types let through above.
        auto *drop = static_cast<QDropEvent *>(Event);
        const QString file = droppedFile(drop->mimeData());
        if (file.isEmpty())
            return false; // text drops as the field takes them
        // Enter and move have to be accepted as well, or Qt would not deliver the drop. The text
        // changes on the drop itself.
        drop->acceptProposedAction();
        if (type == QEvent::Drop) {
            FField->setText(FForm->DocumentUrl(file));
            FField->setFocus();
        }
        // Stops the event here; otherwise the line edit would handle the drop too and insert the
        // dragged text itself.
        return true;
    }

private:
    TTagForm *FForm;
    QLineEdit *FField;
};

} // namespace

void TTagForm::TakeFileDrops(QLineEdit *Field)
{
    // The pointer is not kept because the field owns the filter.
    new TFileDropField(this, Field);
}

void TTagForm::ShowError(const QString &Text)
{
    foundation::ShowMessage(Text, foundation::MessageKind::Error);
}

TTagDialogRunner SetTagDialogRunner(TTagDialogRunner Runner)
{
    // Returning the former runner lets a caller put it back when done; an empty one restores the
    // modal loop.
    TTagDialogRunner previous = std::move(runner());
    runner() = std::move(Runner);
    return previous;
}
CORVANE_SEAM(SetTagDialogRunner, [] { return bool(runner()); });

qint32 ShowTagDialog(QObject *App, const foundation::TGetAppData &Data,
                     foundation::TSetAppData &Answer, qint32 Code,
                     const std::function<TTagForm *(QWidget *Parent)> &Create)
{
    Q_UNUSED(App);
    // Cleared first, so a cancelled dialog cannot leave an earlier answer behind.
    Answer = foundation::TSetAppData();
    // The form has a Qt parent as well, but deleting it here detaches it from that parent, so it
    // is not deleted twice.
    std::unique_ptr<TTagForm> form(Create(QApplication::activeWindow()));
    // Must come before Prepare, which fills the controls from Data.
    form->Data = Data;
    form->Prepare();
    bool ok;
    // The runner takes the place of exec, so accept is not what builds the answer and BuildAnswer
    // is called here. In the modal case accept has already called it, and a second call is not
    // needed.
    if (runner())
        ok = runner()(*form) && form->BuildAnswer();
    else
        ok = form->exec() == QDialog::Accepted;
    if (!ok)
        return 0;
    Answer.TextBuffA = form->TextBuffA;
    Answer.TextBuffB = form->TextBuffB;
    Answer.TextBuffC = form->TextBuffC;
    Answer.CodeA = form->CodeA;
    Answer.CodeB = form->CodeB;
    Answer.BrowseDir = form->BrowseDir;
    return Code;
}

// ReadAttributeLine takes a line off the front of rest as it reads, which is what moves the loop
// on. An empty name ends the reading, even if text remains.
void ForEachAttribute(const QString &List,
                      const std::function<void(const QString &Name, const QString &Value)> &Use)
{
    QString rest = List;
    while (!rest.isEmpty()) {
        QString name, value;
        foundation::ReadAttributeLine(rest, name, value);
        if (name.isEmpty())
            break;
        Use(name, value);
    }
}

// Turns a&b into a&amp;b but leaves &amp; as it is, so escaping a value twice changes nothing
// more. The ">" is kept, as it cannot end a quoted value.
QString EscapeAttrValue(const QString &Value)
{
    // The longest reference this accepts has 34 characters: "&", a name of 32 and ";". The
    // 40-character slice taken below is therefore long enough, and it keeps the match from
    // scanning the rest of a long value.
    static const QRegularExpression reference(
        QStringLiteral("^&(#[0-9]{1,7}|#[xX][0-9a-fA-F]{1,6}|[A-Za-z][A-Za-z0-9]{1,31});"));
    QString out;
    out.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value.at(i);
        if (c == u'"')
            out += QLatin1String("&quot;");
        else if (c == u'<')
            out += QLatin1String("&lt;");
        else if (c == u'&' && !reference.match(QStringView(Value).mid(i, 40)).hasMatch())
            out += QLatin1String("&amp;");
        else
            out += c;
    }
    return out;
}

// Works on UTF-8 bytes, so "my pic\é.png" becomes "my%20pic/%C3%A9.png". A "%" passes through,
// which keeps existing escapes but also means that a literal "%" in a file name is not encoded.
QString PathToUrl(const QString &Path)
{
    QString out;
    out.reserve(Path.size());
    const QByteArray utf8 = Path.toUtf8();
    for (const char ch : utf8) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
        // numbers.
        const auto b = static_cast<unsigned char>(ch);
        if (b == '\\')
            out += u'/';
        else if (b <= 0x20 || b >= 0x7F)
            out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        else
            out += QLatin1Char(char(b));
    }
    return out;
}

// A document on FTP is treated like an unnamed one: no relative path is worked out, and Target is
// just written with "/" and percent-encoded.
QString RelativeUrl(const QString &DocFileName, const QString &Target)
{
    const QString target = QDir::fromNativeSeparators(Target);
    if (DocFileName.isEmpty() || foundation::IsFtpFileName(DocFileName))
        return PathToUrl(target);
    return PathToUrl(foundation::GetRelativeUrl(DocFileName, target));
}

void AddAttr(QString &Tag, const QString &Name, const QString &Value)
{
    // The namespace has to be written out: a bare AddAttr would find this function and recurse
    // without end.
    foundation::AddAttr(Tag, Name, EscapeAttrValue(Value));
}

void AddAttrIfSet(QString &Tag, const QString &Name, const QString &Value)
{
    if (!Value.isEmpty())
        AddAttr(Tag, Name, Value);
}

// An emptied field must also delete the attribute from the element being edited, so its name is
// recorded in Removed with an empty value.
void AddAttrOrRemove(QString &Tag, QString &Removed, const QString &Name, const QString &Value)
{
    if (!Value.isEmpty())
        AddAttr(Tag, Name, Value);
    else
        foundation::AddAttr(Removed, Name, QString());
}

// "80%" gives 80 and the unit "%" in both modes. With UnitOnlyForPercent, "120" sets the number
// and leaves the unit box as it stood, where the other mode would replace its text.
void SetLengthFields(QLineEdit *Number, QComboBox *Unit, const QString &Value,
                     bool UnitOnlyForPercent)
{
    const QString v = Value.trimmed();
    Number->setText(foundation::ExtractDigits(v));
    if (UnitOnlyForPercent) {
        if (v.endsWith(u'%'))
            Unit->setCurrentText(QStringLiteral("%"));
    } else {
        Unit->setCurrentText(foundation::ExtractUnit(v));
    }
}

// A unit without a number counts as no length, so the unit preselected in the box does not produce
// a value. With an empty unit, the bare number is returned.
QString LengthText(const QLineEdit *Number, const QComboBox *Unit)
{
    const QString n = Number->text().trimmed();
    return n.isEmpty() ? QString() : n + Unit->currentText().trimmed();
}

// The object name is derived from the field's name at this moment, with its two-letter prefix
// swapped: edRows gives udRows. The field should therefore be named before this is built.
TUpDown::TUpDown(QLineEdit *Buddy, int Min, int Max, QWidget *Parent)
    : QWidget(Parent), FBuddy(Buddy), FMin(Min), FMax(Max)
{
    setObjectName(QStringLiteral("ud") + Buddy->objectName().mid(2));
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    for (const int by : {1, -1}) {
        auto *b = new QToolButton(this);
        b->setObjectName(by > 0 ? QStringLiteral("btnUp") : QStringLiteral("btnDown"));
        b->setArrowType(by > 0 ? Qt::UpArrow : Qt::DownArrow);
        b->setAutoRepeat(true);
        // Keeps the focus in the field while an arrow is clicked, and leaves the arrows out of the
        // tab order.
        b->setFocusPolicy(Qt::NoFocus);
        b->setFixedWidth(16);
        b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        connect(b, &QToolButton::clicked, this, [this, by] { Step(by); });
        l->addWidget(b);
    }
    setFixedHeight(Buddy->sizeHint().height());
    // Lets eventFilter see the field's arrow keys and its changes between enabled and disabled.
    Buddy->installEventFilter(this);
}

// With a range of 0 to 10, an empty field steps up to 1, and 10 stays 10. A number outside the
// range is pulled back to the nearest limit by the first step.
void TUpDown::Step(int By)
{
    if (!FBuddy->isEnabled() || FBuddy->isReadOnly())
        return;
    const QString digits = foundation::ExtractDigits(FBuddy->text());
    // An empty field stands at Min.
    const int now = digits.isEmpty() ? FMin : digits.toInt();
    // setText does not emit textEdited, so the signal is sent by hand for code that listens for
    // user edits.
    FBuddy->setText(QString::number(std::clamp(now + By, FMin, FMax)));
    // A step is the user's change, as typing is.
    emit FBuddy->textEdited(FBuddy->text());
}

bool TUpDown::eventFilter(QObject *Watched, QEvent *Event)
{
    // A field that cannot be changed cannot be stepped either.
    if (Watched == FBuddy && Event->type() == QEvent::EnabledChange)
        setEnabled(FBuddy->isEnabled());
    if (Watched == FBuddy && Event->type() == QEvent::KeyPress && FBuddy->isEnabled()) {
        const int key = static_cast<QKeyEvent *>(Event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // The key is used up here, so the field does not act on it as well.
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

// Edit and Unit are output parameters: the widgets are created here and owned by the row. The unit
// box is editable, so other units can be typed, and it starts on the first entry of Units.
QWidget *MakeLengthRow(QWidget *Parent, QLineEdit *&Edit, QComboBox *&Unit,
                       const QStringList &Units, int UpDownMax)
{
    auto *row = new QWidget(Parent);
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    Edit = new QLineEdit(row);
    MakeNumberField(Edit, 9999);
    Unit = new QComboBox(row);
    Unit->setEditable(true);
    Unit->addItems(Units);
    l->addWidget(Edit, 1);
    if (UpDownMax > 0)
        l->addWidget(new TUpDown(Edit, 0, UpDownMax, row));
    l->addWidget(Unit);
    // Focus given to the row goes on to the number field, so a label can use the row as its buddy.
    row->setFocusProxy(Edit);
    return row;
}

// The row is created under the field's present parent, and the field then moves into the row. The
// caller has to put the returned row in its layout, not the field.
QWidget *WithUpDown(QLineEdit *Edit, int Min, int Max)
{
    auto *row = new QWidget(Edit->parentWidget());
    auto *l = new QHBoxLayout(row);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(2);
    Edit->setParent(row);
    l->addWidget(Edit, 1);
    l->addWidget(new TUpDown(Edit, Min, Max, row));
    row->setFocusProxy(Edit);
    return row;
}

// The reset button takes its name from the panel's by swapping the prefix: pnlBgColor gives
// btnDefBgColor. The swatch starts without a colour.
QWidget *MakeSwatchRow(QWidget *Parent, const QString &Name, shell::TSwatchPanel *&Panel)
{
    auto *row = new QWidget(Parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel = new shell::TSwatchPanel(row);
    Panel->setObjectName(Name);
    Panel->setMinimumSize(64, 22);
    auto *reset = new QToolButton(row);
    reset->setObjectName(QStringLiteral("btnDef") + Name.mid(3));
    reset->setText(QStringLiteral("x"));
    reset->setToolTip(QObject::tr("No colour"));
    layout->addWidget(Panel, 1);
    layout->addWidget(reset);
    shell::TSwatchPanel *panel = Panel;
    // Using the panel as the context object ends the connections when it is destroyed, so the
    // lambdas cannot run with a dead pointer.
    QObject::connect(panel, &shell::TSwatchPanel::clicked, panel,
                     [panel] { shell::PickSwatchColor(panel); });
    QObject::connect(reset, &QToolButton::clicked, panel,
                     [panel] { shell::SetColorSwatch(panel, foundation::kNoColor); });
    shell::SetColorSwatch(Panel, foundation::kNoColor);
    return row;
}

// FromStyle picks the reader for CSS colour values; otherwise the text is read as the value of a
// colour attribute.
void SetSwatchFromText(shell::TSwatchPanel *Panel, const QString &Text, bool FromStyle)
{
    const QString hex =
        FromStyle ? foundation::ColorValueToHex(Text) : foundation::ColorNameToHex(Text.trimmed());
    const int color = hex.isEmpty() ? foundation::kNoColor : foundation::HexToColor(hex);
    shell::SetColorSwatch(Panel, color);
}

QString SwatchText(const shell::TSwatchPanel *Panel)
{
    QString text;
    shell::GetSwatchColorText(Panel, text);
    return text;
}

// The label shares the buddy's parent, so Buddy needs its final parent before this call.
QLabel *BuddyLabel(const QString &Text, QWidget *Buddy)
{
    auto *label = new QLabel(Text, Buddy->parentWidget());
    label->setBuddy(Buddy);
    return label;
}

namespace {

// Typed characters other than digits are swallowed with a beep; editing and
// shortcut keys (no text, or with Ctrl or Alt) pass.
class TDigitKeys : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->text().isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        // The filter clears a rejected character to null. One rejected character drops the whole
        // key event, and the loop works on copies, so the event's text is not altered.
        for (QChar c : key->text()) {
            foundation::FilterDigitKey(c);
            if (c.isNull())
                return true;
        }
        return QObject::eventFilter(Watched, Event);
    }
};

} // namespace

// The key filter covers typing, while the validator and the length limit also cover pasted text.
// For a Max of 9999 the field takes 4 characters.
void MakeNumberField(QLineEdit *Edit, int Max)
{
    Edit->setValidator(new QIntValidator(0, Max, Edit));
    Edit->setMaxLength(QString::number(Max).size());
    Edit->installEventFilter(new TDigitKeys(Edit));
}

QComboBox *MakeEditableList(QWidget *Parent, const QStringList &Items)
{
    auto *box = new QComboBox(Parent);
    box->setEditable(true);
    box->addItems(Items);
    // Adding items to an empty combo box selects the first one; clearing the text lets the field
    // start out as not set.
    box->setCurrentText(QString());
    return box;
}

// Starts on its first item, so Items should begin with the entry that means the default.
QComboBox *MakeFixedList(QWidget *Parent, const QStringList &Items)
{
    auto *box = new QComboBox(Parent);
    box->addItems(Items);
    return box;
}

} // namespace webtools
