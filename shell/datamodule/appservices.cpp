#include "shell/datamodule/appservices.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/pernolyu.h"

#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPointer>

namespace shell {

void SetInvalidSyntaxLine(editor::TCustomEasyEditSource &Source)
{
    const int line = Source.InvalidSyntaxLine;
    if (line >= 0 && line < Source.Strings().Count())
        SetLineStyle(Source, -1, kInvalidSyntaxStyle, line);
}

void ClearInvalidSyntaxLine(editor::TCustomEasyEditSource &Source)
{
    // The mark moves with the text it was put on, also onto another line when
    // the marked lines are deleted: wherever it is now, it goes.
    for (int line : InvalidSyntaxMarks(Source))
        SetLineStyle(Source, kInvalidSyntaxStyle, -1, line);
}

QList<int> InvalidSyntaxMarks(const editor::TCustomEasyEditSource &Source)
{
    const editor::TEasyBookMarkList &styles = Source.LineStyles();
    QList<int> marked;
    for (int i = 0; i < styles.Count(); ++i)
        if (styles.Items(i).Number == kInvalidSyntaxStyle)
            marked << styles.Items(i).Y;
    return marked;
}

void SetLineStyle(editor::TCustomEasyEditSource &Source, int OldValue, int Value, int Index)
{
    const int current = Source.GetLineStyle(Index);
    // 1. The mark goes only where it hides nothing but style 2.
    if (Value == kInvalidSyntaxStyle) {
        if (current == -1 || OldValue == 2)
            Source.SetLineStyle(Index, Value);
        return;
    }
    // 2. Taking the mark away.
    if (OldValue == kInvalidSyntaxStyle) {
        if (Source.GetLineBookMark(Index) >= 0) {
            Source.SetLineStyle(Index, 0);
        } else if (current != kInvalidSyntaxStyle) {
            // The mark moved with the text: wherever it is now, it goes.
            for (int line : InvalidSyntaxMarks(Source))
                Source.SetLineStyle(line, Value);
        } else {
            Source.SetLineStyle(Index, Value);
        }
        return;
    }
    // 3. Removing another style from the invalid line keeps the mark.
    if (Value == -1 && Index == Source.InvalidSyntaxLine) {
        Source.SetLineStyle(Index, kInvalidSyntaxStyle);
        return;
    }
    // 4.
    Source.SetLineStyle(Index, Value);
}

QString FileNameForSaveType(const QString &FileName, const QString &Mask, QString &DefaultSuffix)
{
    if (FileName.isEmpty()) {
        DefaultSuffix.clear();
        return FileName;
    }
    // The name part only: a dot in a folder name is no extension.
    const qsizetype slash = std::max(FileName.lastIndexOf(u'/'), FileName.lastIndexOf(u'\\'));
    const qsizetype dot = FileName.lastIndexOf(u'.');
    const QString stem = dot > slash + 1 ? FileName.left(dot) : FileName;
    const QString mask = Mask.trimmed();
    if (mask == QLatin1String("*") || mask == QLatin1String("*.*") || mask.isEmpty()) {
        DefaultSuffix.clear();
        return stem;
    }
    DefaultSuffix = mask.mid(mask.lastIndexOf(u'.') + 1);
    return stem + u'.' + DefaultSuffix;
}

namespace {

// Ctrl+Tab walks the document tabs wherever the focus is inside a
// document; a hint of one blank is none.
class TApplicationEvents : public QObject {
public:
    explicit TApplicationEvents(QObject *Owner) : QObject(Owner) {}

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override
    {
        switch (Event->type()) {
        case QEvent::KeyPress:
            return keyPress(static_cast<QKeyEvent *>(Event));
        case QEvent::ToolTip:
            if (auto *w = qobject_cast<QWidget *>(Watched); w && w->toolTip() == QLatin1String(" "))
                return true;
            break;
        default:
            break;
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    static bool keyPress(QKeyEvent *Key)
    {
        if (!(Key->modifiers() & Qt::ControlModifier) ||
            (Key->key() != Qt::Key_Tab && Key->key() != Qt::Key_Backtab))
            return false;
        QWidget *focus = QApplication::focusWidget();
        QWidget *top = QApplication::activeWindow();
        if (!focus || !top || (top != Mirovel() && !ChildFormManager().IsHostWindow(top)))
            return false;
        documents::TChildForm *form = documents::GetActiveChild();
        if (!form || !form->isAncestorOf(focus))
            return false;
        const bool back = Key->key() == Qt::Key_Backtab || (Key->modifiers() & Qt::ShiftModifier);
        if (TDataActions *actions = TDataActions::Instance())
            if (QAction *a = actions->Action(back ? QStringLiteral("ActTabPrevious")
                                                  : QStringLiteral("ActTabNext"));
                a && a->isEnabled()) {
                a->trigger();
                return true;
            }
        return false;
    }
};

} // namespace

void InstallApplicationEvents(QObject *Owner)
{
    static QPointer<TApplicationEvents> filter;
    if (filter)
        return;
    filter = new TApplicationEvents(Owner);
    qApp->installEventFilter(filter);
}

} // namespace shell
