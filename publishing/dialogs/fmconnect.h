#pragma once

// "Connect": the site form (label, host, port, server type, user, password,
// passive mode, initial folder, key file) and its quick-connect mode, which
// keeps what was typed, never the password, for the rest of the run.

#include "publishing/sites/ftp_lib.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace publishing {

class TfrmConnect : public QDialog {
public:
    explicit TfrmConnect(QWidget *Parent = nullptr);

    void SetQuick();
    void SetValues(const TFtpSiteFormValues &Values);
    TFtpSiteFormValues Values() const;
    // The OK step: the port checked, an empty label taken from the host, the
    // quick-connect memory updated; then the form closes with OK.
    void ConfirmAndAccept();

    QLineEdit *edLabel = nullptr, *edHost = nullptr, *edPort = nullptr, *edUser = nullptr,
              *edPassword = nullptr, *edInitialDir = nullptr, *edKeyFile = nullptr;
    QComboBox *cbxServerType = nullptr;
    QCheckBox *cbPassive = nullptr, *cbRememberDir = nullptr;
    QPushButton *btnBrowse = nullptr, *btnOK = nullptr;
    QLabel *lbTip = nullptr;
    QString KeyPassPhrase;
    // Set while the form is being filled: a key file put in then is not
    // checked (its phrase is resolved when connecting).
    bool Updating = false;

private:
    void updateEnabling();
    QWidget *FLabelRow[2] = {};
};

// The quick-connect memory (for tests: forget it).
void ForgetQuickConnect();
// Shows the form in quick mode; true with the values when the user connects.
// Connection is the name a quick connection gave its documents (server +
// ":" + port): the form proposes that server and port when the run's
// memory holds another.
bool ShowQuickConnect(QWidget *Owner, TFtpSiteFormValues &Values,
                      const QString &Connection = QString());
// The site and options dialogs become the program's.
void InstallFtpDialogs();

} // namespace publishing
