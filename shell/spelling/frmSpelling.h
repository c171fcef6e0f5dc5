#pragma once

// The dialog of the spelling check: the word the dictionary does not know,
// its suggestions and a field for the replacement; Change, Ignore, Ignore
// All, Add to Dictionary or Stop.

#include "documents/spelling/spelling.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace shell {

class TfmSpelling : public QDialog {
public:
    explicit TfmSpelling(QWidget *Parent = nullptr);

    // Shows Word with its suggestions and waits for the answer; closing the
    // dialog stops the check.
    documents::TSpellAnswer Ask(const QString &Word, const QStringList &Suggestions);

    QLabel *lbWord = nullptr;
    QLineEdit *edReplacement = nullptr;
    QListWidget *lbSuggestions = nullptr;

private:
    documents::TSpellAnswer FAnswer;
};

// Spelling Check: the active document from its start, then a closing note.
void SpellCheckActiveDocument(QWidget *Parent);

} // namespace shell
