/*
 * Asks whether to save one named document and returns the answer as one of four kSaveConfirm
 * codes. ShowSaveConfirm offers the question to a replacement handler first; with none set it
 * builds a modal dialog, puts the name in it and runs it. Buttons and keys both end the dialog
 * through done(), so exec() gives the same code whichever way the user answers.
 */
#include "documents/state/frmSaveConfirm.h"

#include "documents/hooks/dochooks.h"
#include "foundation/stringsu.h"
#include "platform/Seams.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace documents {

namespace {
// The function is built on first use, so a handler may be set during another file's static
// initialisation without depending on the order in which files are initialised.
TSaveConfirmHandler &handler()
{
    static TSaveConfirmHandler h;
    return h;
}
} // namespace

TfmSaveConfirm::TfmSaveConfirm(QWidget *Parent) : QDialog(Parent)
{
    setWindowTitle(ShellHooks().ProgramTitle);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // The question sits on the window colour (white, or dark with a dark style).
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);

    auto *image = new QLabel(this);
    const QIcon icon = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    image->setPixmap(icon.pixmap(32, 32));
    image->setAlignment(Qt::AlignTop);
    lbMessage = new QLabel(this);
    lbMessage->setWordWrap(true);
    lbMessage->setFixedWidth(380);

    auto *top = new QHBoxLayout;
    top->addWidget(image);
    top->addWidget(lbMessage, 1);

    btnYes = new QPushButton(QStringLiteral("&Yes"), this);
    btnNo = new QPushButton(QStringLiteral("&No"), this);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnNoToAll = new QPushButton(QStringLiteral("No to All"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton *b : {btnYes, btnNo, btnCancel, btnNoToAll}) {
        b->setMinimumSize(89, 27);
        buttons->addWidget(b);
    }
    // Enter answers Yes until the focus moves to another button.
    btnYes->setDefault(true);
    btnYes->setFocus();
    connect(btnYes, &QPushButton::clicked, this, [this] { done(kSaveConfirmYes); });
    connect(btnNo, &QPushButton::clicked, this, [this] { done(kSaveConfirmNo); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(kSaveConfirmCancel); });
    connect(btnNoToAll, &QPushButton::clicked, this, [this] { done(kSaveConfirmNoToAll); });

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(buttons);
    resize(465, 136);
}

void TfmSaveConfirm::SetDocumentName(const QString &Name)
{
    lbMessage->setText(foundation::strSaveChanges + Name + QLatin1Char('?'));
}

void TfmSaveConfirm::keyPressEvent(QKeyEvent *Event)
{
    // Esc is Cancel, as is closing the dialog through its title bar; the three
    // letters answer without Alt.
    switch (Event->key()) {
    case Qt::Key_Escape:
        done(kSaveConfirmCancel);
        return;
    case Qt::Key_Y:
        done(kSaveConfirmYes);
        return;
    case Qt::Key_N:
        done(kSaveConfirmNo);
        return;
    case Qt::Key_C:
        done(kSaveConfirmCancel);
        return;
    default:
        // The remaining keys, Enter among them, need the base class: it clicks the default button.
        QDialog::keyPressEvent(Event);
    }
}

int ShowSaveConfirm(const QString &DocumentName)
{
    // The handler's number goes back as it is; only the dialog's own result is narrowed to the
    // four codes below.
    if (handler())
        return handler()(DocumentName);
    TfmSaveConfirm dialog(QApplication::activeWindow());
    dialog.SetDocumentName(DocumentName);
    QApplication::beep();
    const int result = dialog.exec();
    // Closed through the title bar: exec gives Rejected (0).
    return result == kSaveConfirmYes || result == kSaveConfirmNo || result == kSaveConfirmNoToAll
               ? result
               : kSaveConfirmCancel;
}

// Hands back the handler that was set before, so that a caller can restore it afterwards. It is
// copied out first because the assignment overwrites the shared one.
TSaveConfirmHandler SetSaveConfirmHandler(TSaveConfirmHandler Handler)
{
    TSaveConfirmHandler old = handler();
    handler() = std::move(Handler);
    return old;
}
CORVANE_SEAM(SetSaveConfirmHandler, [] { return bool(handler()); });

} // namespace documents
