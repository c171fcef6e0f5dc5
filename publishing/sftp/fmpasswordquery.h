#pragma once

// "Key passphrase": asks for the pass phrase of a protected private key.

#include <QDialog>

class QLineEdit;

namespace publishing {

class TfrmPasswordQuery : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPasswordQuery(QWidget *Parent = nullptr);

    QLineEdit *edPassphrase = nullptr;

    // Shows the dialog over the active window; false on Cancel.
    static bool Ask(QString &PassPhrase);
};

} // namespace publishing
