#pragma once

// Watches the clipboard while monitoring is on and takes every new text
// into the clipboard history, from this program or any other.

#include <QMetaObject>
#include <QString>

namespace shell {

class TClipboardMonitor {
public:
    void StartClipboardMonitoring();
    void StopClipboardMonitoring();
    bool Monitoring() const { return bool(FConnection); }

    // The clipboard changed: a text that is not empty and differs from the
    // last one taken goes into the history, and a visible clipboard panel
    // shows it.
    void ClipboardChanged();

    // The last clipboard text taken into the history.
    QString ClipboardBuff;

private:
    QMetaObject::Connection FConnection;
};

TClipboardMonitor &ClipboardMonitor();

} // namespace shell
