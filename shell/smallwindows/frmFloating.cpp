/*
 * Gives documents a top-level window of their own, built around one document area. The window is
 * registered with the child form manager from construction to destruction, and the area's signals
 * keep its title and visibility in step with the documents inside. Closing it closes those
 * documents first, and a single refusal keeps it open.
 */
#include "shell/smallwindows/frmFloating.h"
#include "shell/mainwindow/mainservices.h"

#include "shell/mainwindow/docarea.h"
#include "shell/services.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>

namespace shell {

bool CloseDocumentsLastToFirst(const QList<QWidget *> &Listed, TDocumentArea *Area)
{
    for (qsizetype i = Listed.size() - 1; i >= 0; --i) {
        QWidget *w = Listed.at(i);
        // The list may cover several windows, so documents outside Area are passed over. A null
        // Area turns this test off and the whole list is closed.
        if (Area && !Area->Contains(w))
            continue;
        // The hook takes precedence when one is set; otherwise the widget's own close decides.
        const bool closed =
            Hooks().Documents.CloseWindow ? Hooks().Documents.CloseWindow(w) : w->close();
        if (!closed)
            return false;
    }
    return true;
}

TfmFloating::TfmFloating(QWidget *Owner)
    : QWidget(Owner, Qt::Window), FloatDockSite(new TDocumentArea(this))
{
    setObjectName(QStringLiteral("fmFloating"));
    setWindowTitle(AppWindowTitle(QString()));
    FloatDockSite->setObjectName(QStringLiteral("FloatDockSite"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FloatDockSite);
    ChildFormManager().AddFloatingHost(this);
    // A floating window with no document left steps aside until it is
    // needed again; its title names the document it shows.
    auto update = [this] {
        if (FloatDockSite->DocumentCount() == 0) {
            hide();
            return;
        }
        setWindowTitle(
            AppWindowTitle(FloatDockSite->DocumentHint(FloatDockSite->SelectedDocument())));
    };
    connect(FloatDockSite, &TDocumentArea::layoutChanged, this, update);
    connect(FloatDockSite, &TDocumentArea::documentActivated, this, update);
}

TfmFloating::~TfmFloating()
{
    ChildFormManager().RemoveFloatingHost(this);
}

// A refusal part way leaves the window open with the documents not yet reached.
void TfmFloating::closeEvent(QCloseEvent *Event)
{
    if (CloseDocumentsLastToFirst(ChildFormManager().Children(), FloatDockSite))
        Event->accept();
    else
        Event->ignore();
}

} // namespace shell
