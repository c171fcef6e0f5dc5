#include "search/find/findcontrols.h"

#include <QAction>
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
    if (multi != IsMultiLine(Old)) {
        LockDropDown = true;
        if (multi) {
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
    qsizetype n = S.indexOf(u'\n');
    const qsizetype r = S.indexOf(u'\r');
    if (r >= 0 && (n < 0 || r < n))
        n = r;
    return n < 0 ? S : S.left(n);
}

QString MemoText(const QString &S)
{
    return QString(S).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace search
