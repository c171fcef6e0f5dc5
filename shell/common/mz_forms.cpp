/*
 * Saves and restores window bounds and adjusts the widgets of dialogs. SaveFormBounds and
 * RestoreFormBounds work as a pair over one TFormBounds, in which a zero width and height mean
 * that the size was too small to keep. EmbedPanelInSaveDialog and ReleaseSaveDialogPanel are a
 * pair too, lending a panel to a dialog and taking it back.
 */
#include "shell/common/mz_forms.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace shell {

void SaveFormBounds(QWidget *Form, TFormBounds &Bounds)
{
    // Resetting first leaves Valid false for a null Form, so a later restore does nothing instead
    // of using old bounds.
    Bounds = TFormBounds{};
    if (!Form)
        return;
    const QRect r = Form->isMaximized() ? Form->normalGeometry() : Form->geometry();
    Bounds.Maximized = Form->isMaximized();
    Bounds.Left = r.left();
    Bounds.Top = r.top();
    if (r.height() > 40 && r.width() > 50) {
        Bounds.Width = r.width();
        Bounds.Height = r.height();
    }
    Bounds.Valid = true;
}

void RestoreFormBounds(const TFormBounds &Bounds, QWidget *Form)
{
    if (!Form || !Bounds.Valid)
        return;
    QRect r = Form->geometry();
    if (Bounds.Height > 40)
        r.setHeight(Bounds.Height);
    if (Bounds.Width > 50)
        r.setWidth(Bounds.Width);
    r.moveTo(Bounds.Left, Bounds.Top);
    Form->setGeometry(r);
    // This follows setGeometry because CenterOnScreen computes from the size the form has by then.
    if (!IsOnAnyMonitor(r))
        CenterOnScreen(Form);
    if (Bounds.Maximized)
        Form->setWindowState(Form->windowState() | Qt::WindowMaximized);
    else
        Form->setWindowState(Form->windowState() & ~Qt::WindowMaximized);
}

bool IsOnAnyMonitor(const QRect &Rect)
{
    for (QScreen *screen : QGuiApplication::screens())
        if (screen->geometry().intersects(Rect))
            return true;
    return false;
}

void CenterOnScreen(QWidget *Form)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!Form || !screen)
        return;
    const QRect s = screen->geometry();
    Form->move(s.left() + (s.width() - Form->width()) / 2,
               s.top() + (s.height() - Form->height()) / 2);
}

void EmbedPanelInSaveDialog(QFileDialog *SaveDialog, QWidget *Panel)
{
    if (!SaveDialog || !Panel)
        return;
    // Must precede the layout query: only Qt's own dialog is built from widgets with a grid to
    // extend.
    SaveDialog->setOption(QFileDialog::DontUseNativeDialog);
    auto *grid = qobject_cast<QGridLayout *>(SaveDialog->layout());
    if (!grid)
        return;
    Panel->setParent(SaveDialog);
    grid->addWidget(Panel, grid->rowCount(), 0, 1, grid->columnCount());
    // setParent hides a widget, so it has to be shown again.
    Panel->show();
}

void ReleaseSaveDialogPanel(QWidget *Panel, QWidget *Owner)
{
    if (!Panel)
        return;
    Panel->hide();
    // Leaving the panel as a child would let the dialog delete it on destruction.
    Panel->setParent(Owner);
}

void SetEditColorByEnabled(QWidget *Edit)
{
    if (!Edit)
        return;
    QPalette p = Edit->palette();
    const QPalette style = QApplication::palette(Edit);
    // The colour comes from the application's palette, not the field's own, so an earlier call
    // does not affect the result. Call again after the enabled state changes.
    p.setColor(QPalette::Base, style.color(Edit->isEnabled() ? QPalette::Base : QPalette::Button));
    Edit->setPalette(p);
}

void SetPanelControlsEnabled(QWidget *Panel, bool Enabled)
{
    if (!Panel)
        return;
    // Deeper widgets follow their parent's state in Qt, and one disabled on its own stays
    // disabled.
    for (QWidget *child : Panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        child->setEnabled(Enabled);
}

} // namespace shell
