#pragma once

// A floating window for documents dragged out of the main window: a window
// of its own on the task bar, with a document area that takes documents only.

#include "shell/mainwindow/childformmanager.h"

#include <QWidget>

namespace shell {

class TDocumentArea;

class TfmFloating : public QWidget, public TDocumentHost {
    Q_OBJECT
public:
    explicit TfmFloating(QWidget *Owner = nullptr);
    ~TfmFloating() override;

    TDocumentArea *DocumentArea() const override { return FloatDockSite; }
    TDocumentArea *FloatDockSite;

protected:
    // Closes the documents it holds, last listed first; stays open when one
    // of them refuses to close.
    void closeEvent(QCloseEvent *Event) override;
};

// Closes the document windows of Area from the last listed to the first.
// False as soon as one refuses; the ones after it are closed already.
bool CloseDocumentsLastToFirst(const QList<QWidget *> &Listed, TDocumentArea *Area);

} // namespace shell
