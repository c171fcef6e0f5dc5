/*
 * Supplies the controls and text rules that find forms share. A mouse click on a button and an Alt
 * letter typed inside a bar both end in the button's clicked signal, which for the four find
 * buttons calls Run. Each text has a line edit and a memo, and ShowFieldsOfLayout carries it
 * across when the layout changes kind. KeepButtonLetters and ChainTabOrder work on widgets that
 * already exist.
 */
#include "search/find/findcontrols.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace search {

TFindButtons MakeFindButtons(QWidget *Owner, const std::function<void(TFindButton)> &Run)
{
    TFindButtons b{new QPushButton(QStringLiteral("&Find Next"), Owner),
                   new QPushButton(QStringLiteral("F&ind All"), Owner),
                   new QPushButton(QStringLiteral("&Replace"), Owner),
                   new QPushButton(QStringLiteral("Replace &All"), Owner)};
    b.Find->setDefault(true);
    b.Find->setEnabled(false);
    const std::pair<QPushButton *, TFindButton> map[] = {{b.Find, TFindButton::FindNext},
                                                         {b.FindAll, TFindButton::FindAll},
                                                         {b.Replace, TFindButton::Replace},
                                                         {b.ReplaceAll, TFindButton::ReplaceAll}};
    for (const auto &[button, which] : map)
        QObject::connect(button, &QPushButton::clicked, Owner,
                         [Run, which = which] { Run(which); });
    return b;
}

namespace {

// Turns an Alt letter into a click in two steps: accepting the shortcut override keeps menus and
// shortcuts from taking the key, and the key press that follows does the click. Keys that match no
// button pass on untouched.
class TButtonLetters : public QObject {
public:
    explicit TButtonLetters(QWidget *Bar) : QObject(Bar), FBar(Bar) {}

    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        const QEvent::Type type = Event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        auto *key = static_cast<QKeyEvent *>(Event);
        if (key->modifiers() != Qt::AltModifier)
            return QObject::eventFilter(Watched, Event);
        QAbstractButton *button = buttonFor(QKeySequence(key->keyCombination()));
        if (!button)
            return QObject::eventFilter(Watched, Event);
        if (type == QEvent::ShortcutOverride) {
            // Claimed here, the key comes to the focused widget as a key press.
            Event->accept();
            return true;
        }
        button->setFocus(Qt::ShortcutFocusReason);
        button->click();
        return true;
    }

private:
    QAbstractButton *buttonFor(const QKeySequence &Pressed) const
    {
        // Looked up at each key, so a changed text or state counts at once. "Replace &All" answers
        // to Alt+A; of two buttons with one letter, the first found wins.
        for (QAbstractButton *b : FBar->findChildren<QAbstractButton *>())
            if (b->isVisible() && b->isEnabled() && !b->text().isEmpty() &&
                QKeySequence::mnemonic(b->text()) == Pressed)
                return b;
        return nullptr;
    }
    QWidget *FBar;
};

} // namespace

void KeepButtonLetters(QWidget *Bar)
{
    // The filter belongs to Bar and goes with it. It watches the descendants present now, not Bar
    // itself or widgets added later, so call this once the bar is filled.
    auto *letters = new TButtonLetters(Bar);
    for (QWidget *w : Bar->findChildren<QWidget *>())
        w->installEventFilter(letters);
}

void ChainTabOrder(std::initializer_list<QWidget *> Fields)
{
    QWidget *previous = nullptr;
    for (QWidget *w : Fields) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
}

void AddDropDownButton(QLineEdit *Field, const std::function<void()> &Drop)
{
    QAction *drop = Field->addAction(Field->style()->standardIcon(QStyle::SP_ArrowDown),
                                     QLineEdit::TrailingPosition);
    QObject::connect(drop, &QAction::triggered, Field, Drop);
}

void SetUpMemo(QPlainTextEdit *Memo, QObject *Filter)
{
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setTabChangesFocus(true);
    Memo->installEventFilter(Filter);
}

void ShowFieldsOfLayout(const TFindFieldSet &F, TSearchDialogLayout Old, TSearchDialogLayout Layout,
                        bool &LockDropDown)
{
    const bool multi = IsMultiLine(Layout);
    const bool replace = IsReplaceLayout(Layout);
    // Going from sdlSingleFind to sdlSingleReplace moves no text and only changes what is visible.
    if (multi != IsMultiLine(Old)) {
        LockDropDown = true;
        if (multi) {
            // With "ab" in the edit, a memo holding the lines "ab" and "cd" stays whole, so its
            // later lines survive a trip through the single-line layout. Once the edit says "ax",
            // the memo becomes just "ax".
            if (FirstLineOf(F.Find2->toPlainText()) != F.Find->text())
                F.Find2->setPlainText(F.Find->text());
            if (FirstLineOf(F.Replace2->toPlainText()) != F.Replace->text())
                F.Replace2->setPlainText(F.Replace->text());
        } else {
            F.Find->setText(FirstLineOf(F.Find2->toPlainText()));
            F.Replace->setText(FirstLineOf(F.Replace2->toPlainText()));
        }
        LockDropDown = false;
    }
    F.Find->setVisible(!multi);
    F.Find2->setVisible(multi);
    F.Replace->setVisible(replace && !multi);
    F.Replace2->setVisible(replace && multi);
    for (QWidget *w : F.ReplaceOnly)
        w->setVisible(replace);
}

QString FirstLineOf(const QString &S)
{
    // The earlier break wins: "ab\r\ncd" has its LF at 3 and its CR at 2, so the cut is at 2.
    // Without a break the whole text comes back.
    qsizetype n = S.indexOf(u'\n');
    const qsizetype r = S.indexOf(u'\r');
    if (r >= 0 && (n < 0 || r < n))
        n = r;
    return n < 0 ? S : S.left(n);
}

QString MemoText(const QString &S)
{
    // replace() changes the string in place, hence the copy. A lone CR stays as it is.
    return QString(S).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace search
