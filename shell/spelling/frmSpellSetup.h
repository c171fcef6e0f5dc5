#pragma once

// The spell checker's own set-up, opened from Preferences > Spelling: the
// dictionary (the ones installed for the system or added by the user), the kinds
// of words left alone, and the words the user added. OK applies it to the checker
// and every open document, and stores it.

#include "documents/spelling/spelling.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

namespace foundation {
class TCustomImageList;
class TKvBitBtn;
} // namespace foundation

namespace shell {

class TfmSpellSetup : public QDialog {
    Q_OBJECT
public:
    explicit TfmSpellSetup(QWidget *Parent = nullptr);

    // The set-up the controls show, and the one they start from.
    documents::TSpellSettings Settings() const;
    void ShowSettings(const documents::TSpellSettings &Settings);
    QStringList Words() const;
    // Adds a dictionary from its .dic file (the .aff beside it) and selects it;
    // false, with a message, when it cannot be used.
    bool AddDictionary(const QString &DicFile);
    // Applies and stores what the controls show; false, with a message, when the
    // store or the word list could not be written.
    bool Apply();

    QComboBox *cbDictionary = nullptr;
    QPushButton *btnAddDictionary = nullptr;
    QCheckBox *cbIgnoreUpperCase = nullptr;
    QCheckBox *cbIgnoreNumbers = nullptr;
    QCheckBox *cbIgnoreShortWords = nullptr;
    QListWidget *lbWords = nullptr;
    QPushButton *btnAddWord = nullptr;
    QPushButton *btnRemoveWord = nullptr;
    QLabel *lbStatus = nullptr;
    foundation::TKvBitBtn *btnOK = nullptr;
    foundation::TKvBitBtn *btnCancel = nullptr;

private:
    void fillDictionaries(const QString &Selected);
    foundation::TCustomImageList *FImages = nullptr;
};

// Opens the set-up and applies it on OK.
void ConfigureSpellChecker(QWidget *Parent);

} // namespace shell
