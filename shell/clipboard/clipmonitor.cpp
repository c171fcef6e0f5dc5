/*
 * Turns clipboard changes into history entries while a Qt connection is held, which also serves as
 * the on/off state; ClipboardChanged filters each change, stores the text and then refreshes a
 * visible panel.
 */
#include "shell/clipboard/clipmonitor.h"

#include "foundation/proclib.h"
#include "shell/clipboard/extclipboard.h"
#include "shell/clipboard/pnClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace shell {

TClipboardMonitor &ClipboardMonitor()
{
    static TClipboardMonitor monitor;
    return monitor;
}

void TClipboardMonitor::StartClipboardMonitoring()
{
    // A second start would connect twice and handle each change twice; without a GUI application
    // there is no clipboard to connect to.
    if (FConnection || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    FConnection = QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged,
                                   QGuiApplication::clipboard(), [this] { ClipboardChanged(); });
}

void TClipboardMonitor::StopClipboardMonitoring()
{
    QObject::disconnect(FConnection);
    FConnection = {};
}

void TClipboardMonitor::ClipboardChanged()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    const QString text = foundation::GetClipboardText();
    // Storing one entry again to paste it, for example, ends here or in the history's own
    // duplicate check.
    if (text.isEmpty() || text == ClipboardBuff)
        return;
    ClipboardBuff = text;
    if (TExtClipBoard *history = ExtClipBoard())
        history->Add(text);
    if (TpnClipboard *panel = pnClipboard(); panel && panel->DockVisible())
        panel->RefreshList();
}

} // namespace shell
