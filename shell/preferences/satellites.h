#pragma once

// The small dialogs the preferences open: the folder mapping editor, the
// two-field input and the custom highlighter script dialog.

#include <QDialog>
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace shell {

struct THighlighterCopy;

// A local path gets a final "/" (an empty one becomes "/"); an FTP path
// ("ftp..." in any case) has a final "|" turned into "/" and ends with "/";
// the web path is "/" when empty and always ends with "/".
void NormalizeFolderMapping(QString &LocalPath, QString &WebPath);

// Shows the mapping editor on the two values; on OK they come back
// normalised (true); Cancel leaves them as they were.
bool EditFolderMapping(QWidget *Owner, QString &LocalPath, QString &WebPath);

// Two labelled fields; on OK both texts come back (true).
bool InputQuery2(QWidget *Owner, const QString &Caption, const QString &Label1, QString &Value2,
                 QString &Value1, const QString &Label2);

class TfmAddMapping : public QDialog {
    Q_OBJECT
public:
    explicit TfmAddMapping(QWidget *Owner);
    QLineEdit *edFileSystem;
    QLineEdit *edWebServer;
    QPushButton *btnBrowse;
    QPushButton *btnFTP;
};

class TfmInputQuery2 : public QDialog {
    Q_OBJECT
public:
    explicit TfmInputQuery2(QWidget *Owner);
    QLabel *lbField1;
    QLineEdit *edField1;
    QLabel *lbField2;
    QLineEdit *edField2;
};

// Works on the preferences dialog's highlighter copies (for the tag and the
// rule script) and on the program's table of custom rule scripts.
class TfmCustomScript : public QDialog {
    Q_OBJECT
public:
    TfmCustomScript(QWidget *Owner, const QList<THighlighterCopy> &Copies, int Selected);

    QListWidget *lbLanguages;
    QLabel *lbInfo;
    QPushButton *btnSave;
    QLineEdit *edCustomFile;
    QPushButton *btnBrowse;

    // The custom script path of a language ("" when it uses the shipped rules).
    static QString CustomScript(const QString &Language);
    static void SetCustomScript(const QString &Language, const QString &Path);
    // Writes the selected language's original rules; false with Error when
    // the file could not be written.
    bool SaveOriginalScript(const QString &FileName, QString *Error) const;

private:
    void languageChanged();
    const QList<THighlighterCopy> &FCopies;
    bool FFilling = false;
};

} // namespace shell
