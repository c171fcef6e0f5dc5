/*
 * Shows a small modal dialog that asks for the passphrase of a protected private key. The
 * constructor builds the widgets, and the static Ask runs the dialog and copies the text out when
 * it is accepted.
 */
#include "publishing/sftp/fmpasswordquery.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace publishing {

TfrmPasswordQuery::TfrmPasswordQuery(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("frmPasswordQuery"));
    setWindowTitle(QStringLiteral("Key passphrase"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("The specified private key file is password protected."), this));
    layout->addWidget(new QLabel(QStringLiteral("Please enter the passphrase:"), this));
    edPassphrase = new QLineEdit(this);
    edPassphrase->setObjectName(QStringLiteral("edPassphrase"));
    // Typed characters are masked on screen; text() still returns the real input.
    edPassphrase->setEchoMode(QLineEdit::Password);
    layout->addWidget(edPassphrase);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// PassPhrase is written only on OK, so after Cancel it keeps its old value. An empty entry with OK
// returns true.
bool TfrmPasswordQuery::Ask(QString &PassPhrase)
{
    TfrmPasswordQuery form(QApplication::activeWindow());
    if (form.exec() != QDialog::Accepted)
        return false;
    PassPhrase = form.edPassphrase->text();
    return true;
}

} // namespace publishing
