#pragma once

// Small modal dialogs of the shell's commands: the Web Link Manager, the
// framework selection for code completion, the file picker of Compare With,
// the About box and the address dialog of Open from Web. (The layout
// manager lives with the layouts.)

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace foundation {
class TKvLinkLabel;
}

namespace shell {

// ---- Web Link Manager ------------------------------------------------------

class TfmManager : public QDialog {
    Q_OBJECT
public:
    // Links: title=address lines.
    TfmManager(QWidget *Parent, const QStringList &Links);

    QTreeWidget *ListView;
    QPushButton *btnAdd, *btnEdit, *btnDelete, *btnUp, *btnDown;
    QPushButton *OKbutt, *Cancelbutt;

    // Asks for a title and an address (Caption, Title, Address in and out);
    // the two-field input dialog unless a test answers.
    std::function<bool(QString &Title, QString &Address)> AskLink;

    void Add();
    void Edit();
    void Delete();
    // The list as title=address lines.
    QStringList Links() const;
    // Up, Down, Delete and Edit follow the selection.
    void UpdateButtons();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
};

// ---- Frameworks ------------------------------------------------------------

class TfmFrameworks : public QDialog {
    Q_OBJECT
public:
    // Names: every known framework.
    TfmFrameworks(QWidget *Parent, const QStringList &Names);

    QTreeWidget *lvOptions;
    // From activation on, every change unloads that framework's items.
    bool FlagEnableWatch = false;

    // Writes the check states; removes values of frameworks not listed.
    void Save();
    void accept() override;

protected:
    void showEvent(QShowEvent *Event) override;
};

// ---- Diff Compare file picker ---------------------------------------------

class TfmDiffCompare : public QDialog {
    Q_OBJECT
public:
    // OpenFiles: the file names of every open document window.
    TfmDiffCompare(QWidget *Parent, const QString &CurrentFile, const QStringList &OpenFiles);

    QLineEdit *edCurrentFile;
    QLineEdit *edOtherFile;
    QListWidget *lbFiles;
    QPushButton *btnBrowse;

    // A file chosen with Browse goes to the top, selected.
    void AddBrowsedFile(const QString &FileName);
    // OK with no file named beeps and stays.
    void accept() override;
};

// ---- About -----------------------------------------------------------------

class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget *Parent, const QString &AppTitle);
    QLabel *lbTitle, *lbVersion, *imgIcon;
    foundation::TKvLinkLabel *lbHomepage, *lbSupport, *lbForum;
    QPlainTextEdit *Acknowledgements;
};

// ---- Open URL --------------------------------------------------------------

class TfmURL : public QDialog {
    Q_OBJECT
public:
    TfmURL(QWidget *Parent, const QStringList &History);
    QComboBox *cbxURL;
    QPushButton *OKButt, *CancelButt;
    QString Address() const;
};

} // namespace shell
