#pragma once

// The small forms of the FTP client: permissions, bookmarks, options,
// overwrite confirmation and the target-path form of Move and Duplicate.

#include "publishing/sites/ftp_lib.h"

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace publishing {

// "Permissions / CHMOD": nine boxes and the octal digits, kept in step.
class TfrmChmod : public QDialog {
public:
    explicit TfrmChmod(QWidget *Parent = nullptr);
    // A value whose decimal digits are the owner, group and public digits (755).
    void SetChmod(int Chmod);
    QCheckBox *Boxes[9] = {}; // owner r w x, group r w x, public r w x
    QLineEdit *edChmod = nullptr;
    QCheckBox *cbSetRecursively = nullptr;
    bool LockChmodUpdate = false;

private:
    void boxClicked();
};

// "Bookmarks": reorders and deletes the entries of WorkItems.
class TfrmBookmarks : public QDialog {
public:
    explicit TfrmBookmarks(QWidget *Parent = nullptr);
    void Fill();
    void MoveSelected(int Delta);
    void DeleteSelected();
    QStringList WorkItems;
    QListWidget *List = nullptr;
    QPushButton *btnUp = nullptr, *btnDown = nullptr, *btnDelete = nullptr;

private:
    void updateButtons();
};

// "Options": General, Transfer Mode and Proxy pages over the form values.
class TfrmOptions : public QDialog {
public:
    explicit TfrmOptions(QWidget *Parent = nullptr);
    void SetValues(const TFtpOptionsFormValues &Values);
    TFtpOptionsFormValues Values() const;
    void AddExtension();
    void ApplyProxyRule();
    QComboBox *edListFilter = nullptr, *cbxProxyType = nullptr;
    QCheckBox *cbOverwritePrompt = nullptr, *cbSafeOverwrite = nullptr, *cbSocksAuth = nullptr;
    QLineEdit *edExtension = nullptr, *edProxyHost = nullptr, *edProxyPort = nullptr,
              *edProxyUser = nullptr, *edProxyPassword = nullptr, *edSocksHost = nullptr,
              *edSocksPort = nullptr, *edSocksUser = nullptr, *edSocksPassword = nullptr;
    QListWidget *lbExtensions = nullptr;
    QRadioButton *rbNoProxy = nullptr, *rbFtpProxy = nullptr, *rbSocksProxy = nullptr,
                 *rbSocks4 = nullptr, *rbSocks5 = nullptr;
    QWidget *pnProxy = nullptr, *pnSocks = nullptr;
};

// The forms above become the ones the remote commands and the site lists use.
void InstallFtpFormDialogs();

} // namespace publishing
