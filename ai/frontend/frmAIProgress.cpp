/*
 * Keeps one wait dialog that closes as accepted when the awaited request finishes and as rejected
 * when the user presses Cancel.
 */
#include "ai/frontend/frmAIProgress.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

namespace ai {

namespace {

QPointer<TfmAIProgress> &theForm()
{
    // A QPointer, because the main window owns the form and may delete it first; the pointer then
    // turns null and the next AIProgressForm() makes a new form.
    static QPointer<TfmAIProgress> form;
    return form;
}

QWidget *mainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow"))
            return w;
    return nullptr;
}

} // namespace

TfmAIProgress::TfmAIProgress(QWidget *Owner) : QDialog(Owner)
{
    setWindowTitle(QStringLiteral("Waiting for AI..."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(364, 99);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(13, 12, 337, 33);
    ProgressBar1->setRange(0, 0); // marquee
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setGeometry(142, 61, 81, 25);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfmAIProgress::~TfmAIProgress()
{
    if (theForm() == this)
        theForm() = nullptr;
}

void TfmAIProgress::WorkDone(THttpGetThread *Thread)
{
    // A request other than the awaited one must not close the form, and with no request set
    // nothing does.
    if (ExpectedThread && Thread == ExpectedThread)
        accept();
}

TfmAIProgress *AIProgressForm()
{
    if (!theForm())
        theForm() = new TfmAIProgress(mainWindow());
    return theForm();
}

} // namespace ai
