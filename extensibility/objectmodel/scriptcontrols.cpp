/*
 * Gives plug-in scripts their own edits, tree views, string lists, open dialogs and image lists.
 * RegisterControlClasses puts one class object per type on the script engine, and its Create
 * builds the wrapper, placing a control's widget inside the host that ScriptHostWidget finds for
 * the owner. Wrappers watch their widget through a guarded pointer, so control members go through
 * live() first and fall back to a neutral value once the widget is gone. A string list either
 * stands alone or is bound to a memo's text, which it pulls before reading and pushes after a
 * change. Wrong arguments surface as script errors through raise.
 */
#include "extensibility/objectmodel/scriptcontrols.h"

#include "extensibility/objectmodel/scriptableeditor.h"
#include "extensibility/objectmodel/scriptableform.h"
#include "extensibility/objectmodel/scriptdownloads.h"
#include "extensibility/objectmodel/scriptgraphics.h"
#include "extensibility/plugins/pluginscripts.h"
#include "extensibility/script/scriptengine.h"
#include "extensibility/script/scriptwatchdog.h"

#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "platform/ColorPalette.h"

#include <QDockWidget>
#include <QFileDialog>
#include <QFileInfo>
#include <QJSEngine>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace extensibility {

namespace {

// Throws a RangeError into the engine the object belongs to, and does nothing for an object no
// engine knows. The call only records the error and C++ carries on, so callers must still return a
// fallback value themselves.
void raise(const QObject *Object, const QString &Message)
{
    if (QJSEngine *engine = qjsEngine(Object))
        engine->throwError(QJSValue::RangeError, Message);
}

// Falls back to black when the value does not convert to a valid colour, so callers can use the
// result without testing it.
QColor controlColorOf(int Value)
{
    const QColor c = platform::toQColor(platform::TColor(Value));
    return c.isValid() ? c : QColor(Qt::black);
}

// The tree view's rows at the height a plug-in asked for.
class TItemHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Any value below 1 keeps the height the style works out; only a positive one replaces it.
    int Height = -1;
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(Option, Index);
        if (Height > 0)
            size.setHeight(Height);
        return size;
    }
};

} // namespace

// Finds the widget that new controls go into. A null result means the owner cannot hold controls,
// or that its widget is gone, and Create turns that into a script error.
QWidget *ScriptHostWidget(QObject *Owner)
{
    if (auto *panel = qobject_cast<TDockPanel *>(Owner))
        return panel->Panel() ? panel->Panel()->widget() : nullptr;
    if (auto *component = qobject_cast<TScriptableComponent *>(Owner)) {
        // A dock hands out its content widget, not itself, since the dock's own layout is there
        // for its title bar and content.
        if (auto *dock = qobject_cast<QDockWidget *>(component->Target()))
            return dock->widget();
        return qobject_cast<QWidget *>(component->Target());
    }
    if (auto *control = qobject_cast<TScriptableControl *>(Owner))
        return control->Widget();
    return nullptr;
}

// ---------------------------------------------------------------------------
// Control

TScriptableControl::TScriptableControl(QWidget *Widget, QWidget *Host, TPluginScript *Owner)
    : QObject(Owner), FWidget(Widget)
{
    KeepProgramOwnership(this);
    // Without a host the widget stays parentless and hidden. SetVisible then refuses to show it.
    if (Host) {
        // The first control gives a bare host a vertical layout without margins. Later controls
        // find that layout and line up below the first.
        if (!Host->layout()) {
            auto *layout = new QVBoxLayout(Host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        Widget->setParent(Host);
        Host->layout()->addWidget(Widget);
        // Needed because setParent hides a widget, even one that was visible before.
        Widget->show();
    }
}

// The guarded pointer is null if the host has already destroyed the widget, and deleting null does
// nothing, so either side may go first.
TScriptableControl::~TScriptableControl()
{
    // A control goes with the plug-in that made it, also from a component
    // of the main window that stays.
    delete FWidget.data();
}

// Returns the widget, or reports the loss to the script and returns null. Callers must test the
// result, as the report does not stop the C++ code.
QWidget *TScriptableControl::live() const
{
    if (!FWidget)
        RaiseObjectGone(this, "control");
    return FWidget;
}

QString TScriptableControl::Name() const
{
    QWidget *w = live();
    return w ? w->objectName() : QString();
}

void TScriptableControl::SetName(const QString &Value)
{
    if (QWidget *w = live())
        w->setObjectName(Value);
}

bool TScriptableControl::Visible() const
{
    QWidget *w = live();
    // Asks for the control's own state, not whether it is on screen: a control in a closed panel
    // still reads as visible.
    return w && !w->isHidden();
}

void TScriptableControl::SetVisible(bool Value)
{
    QWidget *w = live();
    // A control without an owner has nowhere to show: it would become a
    // window of its own.
    if (w && (w->parentWidget() || !Value))
        w->setVisible(Value);
}

bool TScriptableControl::Enabled() const
{
    QWidget *w = live();
    return w && w->isEnabled();
}

void TScriptableControl::SetEnabled(bool Value)
{
    if (QWidget *w = live())
        w->setEnabled(Value);
}

QString TScriptableControl::Hint() const
{
    QWidget *w = live();
    return w ? w->toolTip() : QString();
}

void TScriptableControl::SetHint(const QString &Value)
{
    if (QWidget *w = live())
        w->setToolTip(Value);
}

int TScriptableControl::Left() const
{
    QWidget *w = live();
    return w ? w->x() : 0;
}

void TScriptableControl::SetLeft(int Value)
{
    if (QWidget *w = live())
        w->move(Value, w->y());
}

int TScriptableControl::Top() const
{
    QWidget *w = live();
    return w ? w->y() : 0;
}

void TScriptableControl::SetTop(int Value)
{
    if (QWidget *w = live())
        w->move(w->x(), Value);
}

int TScriptableControl::Width() const
{
    QWidget *w = live();
    return w ? w->width() : 0;
}

void TScriptableControl::SetWidth(int Value)
{
    if (QWidget *w = live())
        w->resize(std::max(0, Value), w->height());
}

int TScriptableControl::Height() const
{
    QWidget *w = live();
    return w ? w->height() : 0;
}

// Sets the minimum and maximum height to the same value, so the layout can neither stretch nor
// squeeze the control. Negative heights become 0.
void TScriptableControl::SetHeight(int Value)
{
    QWidget *w = live();
    if (!w)
        return;
    // In a panel's layout a height sticks only as the control's own.
    w->setFixedHeight(std::max(0, Value));
}

void TScriptableControl::Show()
{
    SetVisible(true);
}

void TScriptableControl::Hide()
{
    SetVisible(false);
}

void TScriptableControl::SetFocus()
{
    if (QWidget *w = live())
        w->setFocus();
}

void TScriptableControl::Free()
{
    // The widget goes at once, but the wrapper must outlive the script call that is running on it.
    // Until it is deleted, its members find no widget and report that.
    delete FWidget.data();
    deleteLater();
}

// ---------------------------------------------------------------------------
// Edits

namespace {

// The widgets are made without a parent; the base class constructor puts them into the host, if
// there is one.
QWidget *newEditWidget(TScriptableEdit::TKind Kind)
{
    switch (Kind) {
    case TScriptableEdit::Edit:
        return new QLineEdit;
    case TScriptableEdit::Memo:
        return new QPlainTextEdit;
    case TScriptableEdit::RichEdit:
        break;
    }
    return new QTextEdit;
}

// The cursor of a memo or rich edit, which both keep a QTextDocument.
QTextCursor textCursor(QWidget *W)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(W))
        return plain->textCursor();
    if (auto *rich = qobject_cast<QTextEdit *>(W))
        return rich->textCursor();
    // A null cursor. Callers handle line edits and a missing widget before they come here.
    return {};
}

// The cursor an edit hands out is a copy, so moving it changes nothing on screen until it is set
// back here. This also scrolls the caret into view.
void setTextCursor(QWidget *W, const QTextCursor &C)
{
    if (auto *plain = qobject_cast<QPlainTextEdit *>(W)) {
        plain->setTextCursor(C);
        plain->ensureCursorVisible();
    } else if (auto *rich = qobject_cast<QTextEdit *>(W)) {
        rich->setTextCursor(C);
        rich->ensureCursorVisible();
    }
}

// Length in the positions a cursor uses, where each paragraph break counts as one: "ab", a break
// and "c" give 4. The selection and caret setters clamp against it.
int textLength(QWidget *W)
{
    if (auto *line = qobject_cast<QLineEdit *>(W))
        return int(line->text().size());
    QTextCursor c = textCursor(W);
    c.movePosition(QTextCursor::End);
    return c.position();
}

} // namespace

TScriptableEdit::TScriptableEdit(TKind Kind, QWidget *Host, TPluginScript *Owner)
    : TScriptableControl(newEditWidget(Kind), Host, Owner), FKind(Kind)
{
    // Looks up FOnChange when the text changes, so a handler assigned later is still found. The
    // plug-in is held by a guarded pointer, and passing this as the connection's context ends the
    // connection when the wrapper dies. Changes made by the script itself, through SetText for
    // example, reach the handler too.
    const auto changed = [this, Owner = QPointer<TPluginScript>(Owner)] {
        if (Owner)
            Owner->CallHandler(FOnChange, this);
    };
    if (auto *line = qobject_cast<QLineEdit *>(Widget()))
        connect(line, &QLineEdit::textChanged, this, changed);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(Widget()))
        connect(plain, &QPlainTextEdit::textChanged, this, changed);
    else if (auto *rich = qobject_cast<QTextEdit *>(Widget()))
        connect(rich, &QTextEdit::textChanged, this, changed);
}

QString TScriptableEdit::Text() const
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->text();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->toPlainText();
    if (auto *rich = qobject_cast<QTextEdit *>(w))
        return rich->toPlainText();
    return {};
}

void TScriptableEdit::SetText(const QString &Value)
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setText(Value);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setPlainText(Value);
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->setPlainText(Value);
}

int TScriptableEdit::SelStart() const
{
    QWidget *w = live();
    // A line edit reports -1 as the selection start when nothing is selected, so the caret
    // position stands in for it.
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->hasSelectedText() ? line->selectionStart() : line->cursorPosition();
    return w ? textCursor(w).selectionStart() : 0;
}

void TScriptableEdit::SetSelStart(int Value)
{
    // As in the edits plug-ins know: setting the start drops the selection.
    QWidget *w = live();
    if (!w)
        return;
    // Values outside the text are pulled to its nearest end: in a text of 10 characters, -3
    // becomes 0 and 50 becomes 10.
    const int pos = std::clamp(Value, 0, textLength(w));
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->setCursorPosition(pos);
        return;
    }
    QTextCursor c = textCursor(w);
    c.setPosition(pos);
    setTextCursor(w, c);
}

int TScriptableEdit::SelLength() const
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return int(line->selectedText().size());
    if (!w)
        return 0;
    const QTextCursor c = textCursor(w);
    return c.selectionEnd() - c.selectionStart();
}

// Keeps the start and moves only the end, so a script sets SelStart first and SelLength second;
// the other way round, setting the start would drop the selection again.
void TScriptableEdit::SetSelLength(int Value)
{
    QWidget *w = live();
    if (!w)
        return;
    const int start = SelStart();
    // With 10 characters and a start of 7, a length of 5 ends at 10 and selects 3. A negative
    // length selects nothing.
    const int end = std::clamp(start + std::max(0, Value), 0, textLength(w));
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->setSelection(start, end - start);
        return;
    }
    QTextCursor c = textCursor(w);
    c.setPosition(start);
    // The anchor stays at the start while the caret moves to the end, which is what makes the
    // selection.
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(w, c);
}

QString TScriptableEdit::SelText() const
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->selectedText();
    if (!w)
        return {};
    // Paragraph breaks come back as the line breaks the text holds.
    return textCursor(w).selectedText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Replaces the selection, or inserts at the caret when there is none. Afterwards the caret stands
// behind the new text and nothing is selected.
void TScriptableEdit::SetSelText(const QString &Value)
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->insert(Value);
        return;
    }
    if (!w)
        return;
    QTextCursor c = textCursor(w);
    c.insertText(Value);
    setTextCursor(w, c);
}

bool TScriptableEdit::ReadOnly() const
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return line->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        return plain->isReadOnly();
    if (auto *rich = qobject_cast<QTextEdit *>(w))
        return rich->isReadOnly();
    return false;
}

void TScriptableEdit::SetReadOnly(bool Value)
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->setReadOnly(Value);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->setReadOnly(Value);
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->setReadOnly(Value);
}

QObject *TScriptableEdit::SelAttributes()
{
    QWidget *w = live();
    auto *rich = qobject_cast<QTextEdit *>(w);
    // live() has already reported a missing widget, so this leaves without raising a second,
    // misleading error about the kind of edit.
    if (!w)
        return nullptr;
    if (FKind != RichEdit || !rich) {
        raise(this, QStringLiteral("SelAttributes belongs to rich edits only"));
        return nullptr;
    }
    // Made on first use as a child of the edit. Scripts get the same object each time, and it
    // follows the current selection rather than the one at the time of the call.
    if (!FAttributes)
        FAttributes = new TTextAttributes(this, rich);
    return FAttributes;
}

// Copies the values into this edit's own attributes object and never adopts the other one.
// Assigning an edit's attributes to itself does nothing, and on a memo or line edit SelAttributes
// raises the error and returns null.
void TScriptableEdit::SetSelAttributes(QObject *Value)
{
    auto *from = qobject_cast<TTextAttributes *>(Value);
    if (!from) {
        raise(this, QStringLiteral("SelAttributes takes the text attributes of a rich edit"));
        return;
    }
    if (auto *to = qobject_cast<TTextAttributes *>(SelAttributes()); to && to != from)
        to->Assign(*from);
}

QObject *TScriptableEdit::Lines()
{
    QWidget *w = live();
    if (!w)
        return nullptr;
    if (FKind == Edit) {
        raise(this, QStringLiteral("Lines belongs to memos and rich edits"));
        return nullptr;
    }
    if (!FLines) {
        // Created once and bound to the edit. The list keeps no text of its own that counts: reads
        // fetch the edit's present text, and changes write the whole text back as plain text, even
        // if only one line differs.
        FLines = new TScriptableStringList(this);
        QPointer<TScriptableEdit> self(this);
        FLines->Bind(
            [self] {
                // Tests Widget() rather than live(), so a missing widget gives an empty list
                // without raising another error.
                if (!self || !self->Widget())
                    return QStringList();
                // "a", break, "b", break splits into "a", "b" and an empty piece; dropping the
                // piece leaves 2 lines. An empty text splits into one empty piece and so counts as
                // no lines.
                QStringList lines = self->Text().split(QLatin1Char('\n'));
                // A final break ends the last line; it does not start another.
                if (!lines.isEmpty() && lines.last().isEmpty())
                    lines.removeLast();
                return lines;
            },
            [self](const QStringList &Lines) {
                if (self && self->Widget())
                    self->SetText(Lines.join(QLatin1Char('\n')));
            });
    }
    return FLines;
}

void TScriptableEdit::CopyToClipboard()
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->copy();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->copy();
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->copy();
}

void TScriptableEdit::PasteFromClipboard()
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->paste();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->paste();
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->paste();
}

void TScriptableEdit::SelectAll()
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w))
        line->selectAll();
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(w))
        plain->selectAll();
    else if (auto *rich = qobject_cast<QTextEdit *>(w))
        rich->selectAll();
}

void TScriptableEdit::Clear()
{
    SetText(QString());
}

// Both values count from 0. The row is the paragraph number, so a long line wrapped on screen
// still counts as one; a line edit stays in row 0.
QVariantMap TScriptableEdit::GetCaretPos()
{
    QWidget *w = live();
    int x = 0, y = 0;
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        x = line->cursorPosition();
    } else if (w) {
        const QTextCursor c = textCursor(w);
        x = c.positionInBlock();
        y = c.blockNumber();
    }
    return {{QStringLiteral("x"), x}, {QStringLiteral("y"), y}};
}

void TScriptableEdit::SetCaretPos(int x, int y)
{
    QWidget *w = live();
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        line->setCursorPosition(std::clamp(x, 0, int(line->text().size())));
        return;
    }
    if (!w)
        return;
    QTextCursor c = textCursor(w);
    const QTextDocument *doc = c.document();
    // A document has at least one block, so the upper bound is never negative. In a text of 3
    // lines, y = 9 lands on block 2.
    const QTextBlock block = doc->findBlockByNumber(std::clamp(y, 0, doc->blockCount() - 1));
    // A block's length includes its closing separator, so the last column is one less: "abc" has
    // length 4 and x goes up to 3. Without the limit the caret would slip into the next line.
    c.setPosition(block.position() + std::clamp(x, 0, block.length() - 1));
    // Scrolls the caret into view even where the selection is hidden.
    setTextCursor(w, c);
}

// ---------------------------------------------------------------------------
// Text attributes

namespace {

// The format at the cursor, or an empty one when the edit is gone. Properties the text never set
// are absent, which the readers below test or fill in.
QTextCharFormat formatOf(QTextEdit *Text)
{
    return Text ? Text->textCursor().charFormat() : QTextCharFormat();
}

// Changes only the properties present in Format, so each setter fills in just its own and leaves
// the rest of the style alone. It applies to the selection, or without one to the text typed next.
void merge(QTextEdit *Text, const QTextCharFormat &Format)
{
    if (Text)
        Text->mergeCurrentCharFormat(Format);
}

// The font as it appears: what the text's format leaves open is filled from the edit's own font.
// This is why Name and Size have an answer for text that was never styled.
QFont fontOf(QTextEdit *Text)
{
    QFont font = Text ? Text->font() : QFont();
    return formatOf(Text).font().resolve(font);
}

} // namespace

TTextAttributes::TTextAttributes(TScriptableEdit *Edit, QTextEdit *Text)
    : QObject(Edit), FText(Text)
{
    KeepProgramOwnership(this);
}

int TTextAttributes::Color() const
{
    const QTextCharFormat format = formatOf(FText);
    // Text without a colour of its own is drawn in the palette's text colour, so that is what gets
    // reported.
    const QColor c = format.hasProperty(QTextFormat::ForegroundBrush)
                         ? format.foreground().color()
                         : (FText ? FText->palette().color(QPalette::Text) : QColor(Qt::black));
    return int(platform::fromQColor(c));
}

void TTextAttributes::SetColor(int Value)
{
    QTextCharFormat format;
    format.setForeground(controlColorOf(Value));
    merge(FText, format);
}

int TTextAttributes::Height() const
{
    // Height is in pixels at the screen's resolution, Size in points.
    const int dpi = FText ? FText->logicalDpiY() : 96;
    // Size 10 at 96 dpi gives 13.33 and so 13. SetHeight turns 13 back into 9.75, rounded to 10.
    return qRound(Size() * dpi / 72.0);
}

void TTextAttributes::SetHeight(int Value)
{
    const int dpi = FText ? FText->logicalDpiY() : 96;
    // The sign is dropped, so -13 and 13 give the same size. A height of 0 becomes size 0, which
    // SetSize ignores.
    SetSize(qRound(std::abs(Value) * 72.0 / dpi));
}

QString TTextAttributes::Name() const
{
    return fontOf(FText).family();
}

void TTextAttributes::SetName(const QString &Value)
{
    QTextCharFormat format;
    format.setFontFamilies({Value});
    merge(FText, format);
}

int TTextAttributes::Pitch() const
{
    // 0 default, 1 variable, 2 fixed.
    const QTextCharFormat format = formatOf(FText);
    // A format that says nothing about pitch reads as default, which is different from one that
    // says "not fixed".
    if (!format.hasProperty(QTextFormat::FontFixedPitch))
        return 0;
    return format.fontFixedPitch() ? 2 : 1;
}

void TTextAttributes::SetPitch(int Value)
{
    QTextCharFormat format;
    format.setFontFixedPitch(Value == 2);
    // Asks font matching to prefer a fixed-width family.
    if (Value == 2)
        format.setFontStyleHint(QFont::Monospace);
    merge(FText, format);
}

int TTextAttributes::Size() const
{
    const double points = fontOf(FText).pointSizeF();
    // A font whose size was set in pixels has a point size of -1, reported here as 0.
    return points > 0 ? qRound(points) : 0;
}

void TTextAttributes::SetSize(int Value)
{
    // Zero and negative sizes are ignored, and the text keeps the size it has.
    if (Value <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(std::min(Value, 1638));
    merge(FText, format);
}

int TTextAttributes::Style() const
{
    const QFont font = fontOf(FText);
    // One bit per style: 1 bold, 2 italic, 4 underline, 8 strikeout. Bold underlined text gives 5.
    return (font.bold() ? 1 : 0) | (font.italic() ? 2 : 0) | (font.underline() ? 4 : 0) |
           (font.strikeOut() ? 8 : 0);
}

// Writes all four styles, not only the ones whose bit is set, so a missing bit switches its style
// off: 2 leaves the text italic and nothing else.
void TTextAttributes::SetStyle(int Value)
{
    QTextCharFormat format;
    format.setFontWeight(Value & 1 ? QFont::Bold : QFont::Normal);
    format.setFontItalic(Value & 2);
    format.setFontUnderline(Value & 4);
    format.setFontStrikeOut(Value & 8);
    merge(FText, format);
}

// Collects everything in one format and merges it once. The values are the source's effective
// ones, so what it only inherited from its edit becomes an explicit setting in the target.
void TTextAttributes::Assign(const TTextAttributes &Other)
{
    QTextCharFormat format;
    const QFont font = fontOf(Other.FText);
    format.setForeground(controlColorOf(Other.Color()));
    format.setFontFamilies({font.family()});
    // Takes the unrounded size: 10.5 points stay 10.5, where Size() would give a whole number.
    if (font.pointSizeF() > 0)
        format.setFontPointSize(font.pointSizeF());
    const int style = Other.Style();
    format.setFontWeight(style & 1 ? QFont::Bold : QFont::Normal);
    format.setFontItalic(style & 2);
    format.setFontUnderline(style & 4);
    format.setFontStrikeOut(style & 8);
    format.setFontFixedPitch(Other.Pitch() == 2);
    merge(FText, format);
    FProtected = Other.FProtected;
}

// ---------------------------------------------------------------------------
// Tree view

TScriptableTreeView::TScriptableTreeView(QWidget *Host, TPluginScript *Owner)
    : TScriptableControl(new QTreeWidget, Host, Owner)
{
    auto *tree = static_cast<QTreeWidget *>(Widget());
    tree->setHeaderHidden(true);
    // The view does not take ownership of a delegate, so the tree is made its parent. The item
    // height members cast the delegate to this type without a check, so no other type may be
    // installed.
    tree->setItemDelegate(new TItemHeightDelegate(tree));
}

int TScriptableTreeView::Count() const
{
    auto *tree = qobject_cast<QTreeWidget *>(live());
    if (!tree)
        return 0;
    int count = 0;
    // The iterator walks the whole tree, so nested items count as well, also under collapsed
    // parents.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        ++count;
    return count;
}

void TScriptableTreeView::SetItemHeight(int Height)
{
    auto *tree = qobject_cast<QTreeWidget *>(live());
    if (!tree)
        return;
    // A height below one means the default, as for the native control.
    static_cast<TItemHeightDelegate *>(tree->itemDelegate())->Height =
        Height > 0 ? std::min(Height, 32767) : -1;
    // The delegate's height is read only while the rows are laid out, so a new value needs a fresh
    // layout to show.
    tree->doItemsLayout();
}

int TScriptableTreeView::ItemHeight() const
{
    auto *tree = qobject_cast<QTreeWidget *>(live());
    if (!tree)
        return 0;
    // With items the answer is measured on the first row. An empty tree falls back to the height
    // asked for, or else to the height of the font.
    if (tree->topLevelItemCount() > 0)
        return tree->visualItemRect(tree->topLevelItem(0)).height();
    const int h = static_cast<TItemHeightDelegate *>(tree->itemDelegate())->Height;
    return h > 0 ? h : tree->fontMetrics().height();
}

// Returns the new item's index, which counts items in the order they were added, not as they are
// shown. ParentIndex is such an index, and a negative one adds at the top level. Adding "a" with
// -1 gives 0, and adding "b" with 0 gives 1, nested under "a".
int TScriptableTreeView::Add(const QString &Text, int ParentIndex)
{
    auto *tree = qobject_cast<QTreeWidget *>(live());
    if (!tree)
        return -1;
    if (ParentIndex >= int(FItems.size())) {
        raise(this, QStringLiteral("Tree item index %1 out of bounds").arg(ParentIndex));
        return -1;
    }
    if (ParentIndex >= 0)
        FItems.push_back(new QTreeWidgetItem(FItems[size_t(ParentIndex)], {Text}));
    else
        FItems.push_back(new QTreeWidgetItem(tree, {Text}));
    return int(FItems.size()) - 1;
}

void TScriptableTreeView::Clear()
{
    if (auto *tree = qobject_cast<QTreeWidget *>(live()))
        tree->clear();
    // The tree has deleted the items, so these pointers must go too, or a later Add could use one
    // as a parent. Numbering starts at 0 again.
    FItems.clear();
}

// ---------------------------------------------------------------------------
// String list

TScriptableStringList::TScriptableStringList(QObject *Parent) : QObject(Parent)
{
    KeepProgramOwnership(this);
}

// Ties the list to text kept elsewhere. A list that was never bound has neither function, and its
// Items are then the data itself.
void TScriptableStringList::Bind(TPull Pull, TPush Push)
{
    FPull = std::move(Pull);
    FPush = std::move(Push);
}

// Refreshes Items from the bound text. It has to run before an index is checked or an item
// changed, or edits the user made meanwhile would be overwritten by the next push.
void TScriptableStringList::pull() const
{
    if (FPull)
        Items = FPull();
}

void TScriptableStringList::push()
{
    if (FPush)
        FPush(Items);
}

int TScriptableStringList::Count() const
{
    pull();
    return int(Items.size());
}

void TScriptableStringList::Clear()
{
    // No pull is needed first, since the old content is dropped anyway.
    Items.clear();
    push();
}

int TScriptableStringList::IndexOf(const QString &S) const
{
    pull();
    // Matches the exact text, case included, although sorting ignores case. A missing string gives
    // -1.
    return int(Items.indexOf(S));
}

void TScriptableStringList::Free()
{
    // A control's lines go with the control.
    if (!FPull)
        deleteLater();
}

// End also admits the position just behind the last item, which only inserting may use: with 3
// items, 3 passes with End and raises an error without it.
bool TScriptableStringList::check(int Index, bool End) const
{
    if (Index >= 0 && Index < Items.size() + (End ? 1 : 0))
        return true;
    raise(this, QStringLiteral("List index out of bounds (%1)").arg(Index));
    return false;
}

// Each line is followed by a break, the last one too: "a" and "b" give "a\nb\n". SetText drops
// that final break, so the number of lines survives a round trip.
QString TScriptableStringList::Text() const
{
    pull();
    QString text;
    for (const QString &s : Items)
        text += s + QLatin1Char('\n');
    return text;
}

void TScriptableStringList::SetText(const QString &Value)
{
    QString text = Value;
    // The pairs must be replaced before the single returns. In the other order "a\r\nb" would
    // become "a", two breaks and "b", with an empty line in between.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
        .replace(QLatin1Char('\r'), QLatin1Char('\n'));
    Items = text.split(QLatin1Char('\n'));
    // The break after the last line ends it; it does not start another.
    if (!Items.isEmpty() && Items.last().isEmpty())
        Items.removeLast();
    if (FSorted)
        sortItems();
    push();
}

// Switching it on sorts at once; switching it off leaves the items in the order they have.
void TScriptableStringList::SetSorted(bool Value)
{
    FSorted = Value;
    if (Value)
        Sort();
}

int TScriptableStringList::Add(const QString &S)
{
    pull();
    if (!FSorted) {
        Items.append(S);
        push();
        return int(Items.size()) - 1;
    }
    // Finds the place behind items that compare equal, and duplicates are kept: adding "PEAR" to
    // "apple" and "Pear" gives index 2. The search relies on the items being in the order
    // sortItems makes, so both comparisons must stay the same.
    const auto at =
        std::upper_bound(Items.begin(), Items.end(), S, [](const QString &A, const QString &B) {
            return A.compare(B, Qt::CaseInsensitive) < 0;
        });
    // Worked out before inserting, because the insertion makes the iterator invalid.
    const int index = int(at - Items.begin());
    Items.insert(index, S);
    push();
    return index;
}

void TScriptableStringList::Insert(int Index, const QString &S)
{
    // A sorted list chooses the place itself, so a position given by the script is refused before
    // the index is even looked at.
    if (FSorted) {
        raise(this, QStringLiteral("Operation not allowed on sorted list"));
        return;
    }
    pull();
    if (check(Index, true)) {
        Items.insert(Index, S);
        push();
    }
}

void TScriptableStringList::Delete(int Index)
{
    pull();
    if (check(Index)) {
        Items.removeAt(Index);
        push();
    }
}

QString TScriptableStringList::Get(int Index) const
{
    pull();
    return check(Index) ? Items.at(Index) : QString();
}

void TScriptableStringList::Put(int Index, const QString &S)
{
    if (FSorted) {
        raise(this, QStringLiteral("Operation not allowed on sorted list"));
        return;
    }
    pull();
    if (check(Index)) {
        Items[Index] = S;
        push();
    }
}

void TScriptableStringList::sortItems()
{
    // Stable, so strings that differ only in case keep their order from one sort to the next.
    std::stable_sort(Items.begin(), Items.end(), [](const QString &A, const QString &B) {
        return A.compare(B, Qt::CaseInsensitive) < 0;
    });
}

void TScriptableStringList::Sort()
{
    pull();
    sortItems();
    push();
}

void TScriptableStringList::LoadFromFile(const QString &FileName)
{
    const foundation::TEncoding *encoding = nullptr;
    // A C++ exception must not travel through the script engine, so it is turned into a script
    // error. Loading throws before SetText is entered, so a file that cannot be read leaves the
    // list as it was.
    try {
        SetText(foundation::LoadTextFromFileWithEncoding(FileName, encoding, true));
    } catch (const std::exception &e) {
        raise(this, QStringLiteral("Cannot open file \"%1\": %2")
                        .arg(FileName, QString::fromLocal8Bit(e.what())));
    }
}

void TScriptableStringList::SaveToFile(const QString &FileName)
{
    SaveToFileWithEncoding(FileName, foundation::enUtf8NoBom);
}

void TScriptableStringList::LoadFromFileWithEncoding(const QString &Filename, int Encoding)
{
    const foundation::TEncoding *encoding = foundation::GetTextEncoding(Encoding);
    try {
        SetText(foundation::LoadTextFromFileWithEncoding(Filename, encoding, false));
    } catch (const std::exception &e) {
        raise(this, QStringLiteral("Cannot open file \"%1\": %2")
                        .arg(Filename, QString::fromLocal8Bit(e.what())));
    }
}

void TScriptableStringList::SaveToFileWithEncoding(const QString &Filename, int Encoding)
{
    QString error;
    // Text() pulls first, so a bound list saves what the control shows now. Saving reports failure
    // through its result and the error text.
    if (!foundation::SaveTextToFile(Text(), Filename, foundation::GetTextEncoding(Encoding),
                                    &error))
        raise(this, QStringLiteral("Cannot create file \"%1\": %2").arg(Filename, error));
}

// ---------------------------------------------------------------------------
// Open dialog

namespace {

// "Text files|*.txt;*.text|All files|*.*" as the file chooser takes it.
QString qtFilter(const QString &Filter)
{
    // The example becomes "Text files (*.txt *.text);;All files (*.*)". Parts are taken in pairs,
    // so a last name without a pattern is dropped, and an empty filter gives an empty result.
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << QStringLiteral("%1 (%2)").arg(
            parts.at(i), QString(parts.at(i + 1)).replace(QLatin1Char(';'), QLatin1Char(' ')));
    return out.join(QLatin1String(";;"));
}

// Starts at the last file name if there is one, otherwise in the initial directory. Cancelling
// gives an empty list in both modes, which Execute relies on.
QStringList chooseFiles(const TScriptableOpenDialog &D)
{
    const QString start = D.FFileName.isEmpty() ? D.FInitialDir : D.FFileName;
    if (D.FMultiSelect)
        return QFileDialog::getOpenFileNames(nullptr, D.FTitle, start, qtFilter(D.FFilter));
    const QString file =
        QFileDialog::getOpenFileName(nullptr, D.FTitle, start, qtFilter(D.FFilter));
    return file.isEmpty() ? QStringList() : QStringList{file};
}

} // namespace

TScriptableOpenDialog::TScriptableOpenDialog(TPluginScript *Owner)
    : QObject(Owner), FFiles(new TScriptableStringList(this))
{
    KeepProgramOwnership(this);
}

// One chooser shared by all open dialogs. It is returned by reference, so assigning to it replaces
// the file chooser for each of them.
TScriptableOpenDialog::TChooser &TScriptableOpenDialog::Chooser()
{
    static TChooser chooser = chooseFiles;
    return chooser;
}

bool TScriptableOpenDialog::Execute()
{
    QStringList files;
    {
        // The guard covers only the time the chooser is open; the block ends it before the result
        // is processed.
        TScriptWaitGuard waiting;
        files = Chooser()(*this);
    }
    // Cancelling leaves the file name and the file list from the previous run untouched.
    if (files.isEmpty())
        return false;
    // Only names without an extension get the default one: with "txt", "notes" becomes "notes.txt"
    // and "a.md" stays.
    if (!FDefaultExt.isEmpty())
        for (QString &file : files)
            if (QFileInfo(file).suffix().isEmpty())
                file += QLatin1Char('.') + FDefaultExt;
    FFileName = files.first();
    // Written directly, since this list is not bound to a control and has nothing to push to.
    FFiles->Items = files;
    return true;
}

QObject *TScriptableOpenDialog::Files()
{
    return FFiles;
}

// ---------------------------------------------------------------------------
// Image list

TScriptableImageList::TScriptableImageList(TPluginScript *Owner) : QObject(Owner)
{
    KeepProgramOwnership(this);
}

bool TScriptableImageList::check(int Index)
{
    if (Index >= 0 && Index < Count())
        return true;
    raise(this, QStringLiteral("Image index %1 out of bounds").arg(Index));
    return false;
}

// Turns a script bitmap into images of the list's size, with the masked parts see-through. An
// empty result means an error was raised; insert and replace then change nothing.
std::vector<QImage> TScriptableImageList::pieces(QObject *Image, QObject *Mask, int MaskColor)
{
    TScriptableBitmap *bitmap = BitmapOf(Image);
    if (!bitmap || bitmap->Empty()) {
        raise(this, QStringLiteral("The image list takes a bitmap with a picture"));
        return {};
    }
    // Needs an alpha channel, since masking works by setting pixels to fully transparent. The
    // script's bitmap itself is not touched.
    QImage image = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
    // Where the mask is white, or the picture has the mask colour, it is see-through.
    if (TScriptableBitmap *mask = BitmapOf(Mask); mask && !mask->Empty()) {
        // The mask is stretched to the picture's size so that both can be read at the same
        // coordinates. Grey values above 127 count as white.
        const QImage m = mask->Image().scaled(image.size()).convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(m.pixel(x, y)) > 127)
                    image.setPixel(x, y, 0);
    } else if (MaskColor >= 0) {
        // Both sides are compared with full alpha, so only the colour decides. A negative
        // MaskColor means no colour is masked.
        const QRgb key = controlColorOf(MaskColor).rgb();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if ((image.pixel(x, y) | 0xFF000000u) == (key | 0xFF000000u))
                    image.setPixel(x, y, 0);
    }
    // A strip of pictures of the list's size gives one image each;
    // anything else is fitted to the size.
    std::vector<QImage> out;
    // In a list of 16 x 16, a bitmap of 48 x 16 gives three images. One of 40 x 16 is no whole
    // multiple and is squeezed into a single image.
    if (image.height() == FHeight && image.width() > FWidth && image.width() % FWidth == 0) {
        for (int x = 0; x < image.width(); x += FWidth)
            out.push_back(image.copy(x, 0, FWidth, FHeight));
    } else {
        out.push_back(
            image.size() == QSize(FWidth, FHeight)
                ? image
                : image.scaled(FWidth, FHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    return out;
}

std::vector<QImage> TScriptableImageList::iconPiece(QObject *Image)
{
    TScriptableIcon *icon = IconOf(Image);
    if (!icon || icon->Empty()) {
        raise(this, QStringLiteral("The image list takes an icon with a picture"));
        return {};
    }
    return {icon->ImageFor(QSize(FWidth, FHeight))};
}

// Runs the plug-in's change handler. Callers update the list first, so the handler sees the new
// content.
void TScriptableImageList::changed()
{
    if (auto *owner = qobject_cast<TPluginScript *>(parent()))
        owner->CallHandler(FOnChange, this);
}

// Puts the images in front of Index, which the caller must already have checked to lie within 0
// and Count(). Returns the index of the first: a strip of three added to two images gives 2 and a
// count of 5. Without images it returns -1 and no handler runs.
int TScriptableImageList::insert(int Index, std::vector<QImage> Images)
{
    if (Images.empty())
        return -1;
    FImages.insert(FImages.begin() + Index, Images.begin(), Images.end());
    changed();
    return Index;
}

void TScriptableImageList::replace(int Index, std::vector<QImage> Images)
{
    if (Images.empty())
        return;
    // Only the first image of a strip is used, so replacing never changes the count.
    FImages[size_t(Index)] = Images.front();
    changed();
}

int TScriptableImageList::Add(QObject *Image, QObject *Mask)
{
    return insert(Count(), pieces(Image, Mask, -1));
}

int TScriptableImageList::AddIcon(QObject *Image)
{
    return insert(Count(), iconPiece(Image));
}

int TScriptableImageList::AddMasked(QObject *Image, int MaskColor)
{
    return insert(Count(), pieces(Image, nullptr, MaskColor));
}

void TScriptableImageList::AddImages(QObject *Value)
{
    auto *other = qobject_cast<TScriptableImageList *>(Value);
    if (!other || other->FImages.empty())
        return;
    // Copied into a separate vector first, because a list may be added to itself and a vector
    // cannot insert a range of its own elements. Each image is scaled to this list's size.
    std::vector<QImage> copy;
    for (const QImage &image : other->FImages)
        copy.push_back(image.scaled(FWidth, FHeight));
    insert(Count(), std::move(copy));
}

int TScriptableImageList::AddImage(QObject *Value, int Index)
{
    auto *other = qobject_cast<TScriptableImageList *>(Value);
    // The other list checks the index, as it is that list's image that is wanted.
    if (!other || !other->check(Index))
        return -1;
    return insert(Count(), {other->FImages[size_t(Index)].scaled(FWidth, FHeight)});
}

void TScriptableImageList::Insert(int Index, QObject *Image, QObject *Mask)
{
    // Index == Count() appends and has to be tested first, as check would raise an error for it.
    if (Index == Count() || check(Index))
        insert(Index, pieces(Image, Mask, -1));
}

void TScriptableImageList::InsertIcon(int Index, QObject *Image)
{
    if (Index == Count() || check(Index))
        insert(Index, iconPiece(Image));
}

void TScriptableImageList::InsertMasked(int Index, QObject *Image, int MaskColor)
{
    if (Index == Count() || check(Index))
        insert(Index, pieces(Image, nullptr, MaskColor));
}

void TScriptableImageList::Clear()
{
    if (FImages.empty())
        return;
    FImages.clear();
    changed();
}

void TScriptableImageList::Delete(int Index)
{
    // -1 empties the list, as plug-ins may expect.
    if (Index == -1) {
        Clear();
    } else if (check(Index)) {
        FImages.erase(FImages.begin() + Index);
        changed();
    }
}

bool TScriptableImageList::GetBitmap(int Index, QObject *Image)
{
    TScriptableBitmap *bitmap = BitmapOf(Image);
    // A bad index or target gives false here and raises no error, unlike GetIcon.
    if (!bitmap || Index < 0 || Index >= Count())
        return false;
    bitmap->SetImage(FImages[size_t(Index)]);
    return true;
}

void TScriptableImageList::GetIcon(int Index, QObject *Image)
{
    TScriptableIcon *icon = IconOf(Image);
    if (!icon) {
        raise(this, QStringLiteral("GetIcon needs a TIcon to fill"));
        return;
    }
    if (check(Index))
        icon->SetImage(FImages[size_t(Index)]);
}

void TScriptableImageList::Move(int CurIndex, int NewIndex)
{
    if (!check(CurIndex) || !check(NewIndex))
        return;
    QImage image = FImages[size_t(CurIndex)];
    FImages.erase(FImages.begin() + CurIndex);
    // NewIndex is the place after the removal: moving 0 to 2 in a, b, c gives b, c, a. It was
    // checked against the full count, so it is at most the end of the shortened list.
    FImages.insert(FImages.begin() + NewIndex, image);
    if (CurIndex != NewIndex)
        changed();
}

void TScriptableImageList::Replace(int Index, QObject *Image, QObject *Mask)
{
    if (check(Index))
        replace(Index, pieces(Image, Mask, -1));
}

// An index of -1 appends the icon; others must name an existing image.
void TScriptableImageList::ReplaceIcon(int Index, QObject *Image)
{
    if (Index == -1)
        insert(Count(), iconPiece(Image));
    else if (check(Index))
        replace(Index, iconPiece(Image));
}

void TScriptableImageList::ReplaceMasked(int Index, QObject *NewImage, int MaskColor)
{
    if (check(Index))
        replace(Index, pieces(NewImage, nullptr, MaskColor));
}

void TScriptableImageList::SetSize(int AWidth, int AHeight)
{
    if (AWidth < 1 || AHeight < 1 || AWidth > TScriptableBitmap::kMaxSide ||
        AHeight > TScriptableBitmap::kMaxSide) {
        raise(this, QStringLiteral("Invalid image size %1 x %2").arg(AWidth).arg(AHeight));
        return;
    }
    // Setting the size the list already has keeps the images and does not call the handler.
    if (AWidth == FWidth && AHeight == FHeight)
        return;
    // A new size empties the list, as it does for the native control.
    FWidth = AWidth;
    FHeight = AHeight;
    FImages.clear();
    changed();
}

void TScriptableImageList::Draw(QObject *Canvas, int X, int Y, int Index, bool Enabled)
{
    auto *canvas = qobject_cast<TScriptableCanvas *>(Canvas);
    if (!canvas || !check(Index))
        return;
    QPainter *painter = canvas->Painter();
    if (!painter) {
        raise(this, QStringLiteral("The canvas cannot be drawn on any more"));
        return;
    }
    const QImage &image = FImages[size_t(Index)];
    if (Enabled) {
        painter->drawImage(X, Y, image);
        return;
    }
    // Disabled: grey and faint, keeping what is see-through.
    QImage grey = image;
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            // Writing to the copy detaches it, so the image in the list keeps its colours. Alpha
            // is halved: 255 becomes 127, and 0 stays 0.
            const QRgb p = grey.pixel(x, y);
            const int g = qGray(p);
            grey.setPixel(x, y, qRgba(g, g, g, qAlpha(p) / 2));
        }
    painter->drawImage(X, Y, grey);
}

// ---------------------------------------------------------------------------
// Classes

TControlClass::TControlClass(TWhat What, TPluginScript *Owner)
    : QObject(Owner), FWhat(What), FOwner(Owner)
{
    KeepProgramOwnership(this);
}

QObject *TControlClass::Create(QObject *AOwner)
{
    // These three have no widget, so AOwner is ignored for them and the plug-in becomes their
    // parent.
    switch (FWhat) {
    case StringList:
        return new TScriptableStringList(FOwner);
    case OpenDialog:
        return new TScriptableOpenDialog(FOwner);
    case ImageList:
        return new TScriptableImageList(FOwner);
    default:
        break;
    }
    QWidget *host = ScriptHostWidget(AOwner);
    // Passing no owner is allowed and gives a control without a host. Only an owner that offers no
    // widget is an error.
    if (AOwner && !host) {
        FOwner->Engine().JS().throwError(
            QStringLiteral("A control needs a dock panel, a window control or a component of "
                           "the main window as owner"));
        return nullptr;
    }
    switch (FWhat) {
    case Edit:
        return new TScriptableEdit(TScriptableEdit::Edit, host, FOwner);
    case Memo:
        return new TScriptableEdit(TScriptableEdit::Memo, host, FOwner);
    case RichEdit:
        return new TScriptableEdit(TScriptableEdit::RichEdit, host, FOwner);
    default:
        // Only the tree view is left here, since the first switch has already returned for the
        // classes without a widget. A new kind of control needs its own case above.
        return new TScriptableTreeView(host, FOwner);
    }
}

void RegisterControlClasses(TPluginScript &Owner)
{
    static const std::pair<const char *, TControlClass::TWhat> kClasses[] = {
        {"TEdit", TControlClass::Edit},
        {"TMemo", TControlClass::Memo},
        {"TRichEdit", TControlClass::RichEdit},
        {"TTreeView", TControlClass::TreeView},
        {"TStringList", TControlClass::StringList},
        {"TOpenDialog", TControlClass::OpenDialog},
        {"TImageList", TControlClass::ImageList},
    };
    QJSEngine &js = Owner.Engine().JS();
    QJSValue global = js.globalObject();
    // Each name becomes a global object, on which scripts call Create, as in TEdit.Create(owner).
    // The class objects are children of the plug-in and go with it.
    for (const auto &[name, what] : kClasses)
        global.setProperty(QLatin1String(name), js.newQObject(new TControlClass(what, &Owner)));
}

} // namespace extensibility
