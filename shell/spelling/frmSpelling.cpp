/*
 * Asks the user what to do about misspelled words in the active document. SpellCheckActiveDocument
 * passes CheckDocumentSpelling a callback that leads to Ask, which loads a word and its
 * suggestions into the dialog, runs it modally and returns the chosen answer. One dialog serves
 * the whole run, so Ask has to reset what the previous word left behind.
 */
#include "shell/spelling/frmSpelling.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace shell {

TfmSpelling::TfmSpelling(QWidget *Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("fmSpelling"));
    setWindowTitle(QStringLiteral("Spelling"));
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Not in dictionary:"), this), 0, 0);
    lbWord = new QLabel(this);
    QFont bold = lbWord->font();
    bold.setBold(true);
    lbWord->setFont(bold);
    grid->addWidget(lbWord, 0, 1);
    auto *changeTo = new QLabel(QStringLiteral("C&hange to:"), this);
    edReplacement = new QLineEdit(this);
    changeTo->setBuddy(edReplacement);
    grid->addWidget(changeTo, 1, 0);
    grid->addWidget(edReplacement, 1, 1);
    auto *suggest = new QLabel(QStringLiteral("&Suggestions:"), this);
    lbSuggestions = new QListWidget(this);
    suggest->setBuddy(lbSuggestions);
    grid->addWidget(suggest, 2, 0, Qt::AlignTop);
    grid->addWidget(lbSuggestions, 2, 1);
    // Picking a suggestion copies it into the field, so Change reads its replacement from one
    // place whether it was picked or typed.
    connect(lbSuggestions, &QListWidget::currentTextChanged, edReplacement, &QLineEdit::setText);

    auto *buttons = new QVBoxLayout;
    // Makes a button that records its own kind of answer with the field's text and then accepts.
    // Ask trusts FAnswer only after an accept.
    auto add = [&](const QString &Caption, documents::TSpellAnswer::Kind Kind) {
        auto *b = new QPushButton(Caption, this);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, Kind] {
            FAnswer.Action = Kind;
            FAnswer.Replacement = edReplacement->text();
            accept();
        });
        return b;
    };
    QPushButton *change = add(QStringLiteral("&Change"), documents::TSpellAnswer::Replace);
    change->setDefault(true);
    add(QStringLiteral("&Ignore"), documents::TSpellAnswer::Ignore);
    add(QStringLiteral("I&gnore All"), documents::TSpellAnswer::IgnoreAll);
    add(QStringLiteral("&Add to Dictionary"), documents::TSpellAnswer::AddToDictionary);
    buttons->addStretch();
    auto *stop = new QPushButton(foundation::strStop, this);
    // Stop rejects the dialog, so Escape and closing the window lead to the same answer.
    connect(stop, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(stop);
    grid->addLayout(buttons, 0, 2, 3, 1);
    // Change needs a replacement that differs from the word.
    connect(edReplacement, &QLineEdit::textChanged, change, [this, change](const QString &T) {
        change->setEnabled(!T.trimmed().isEmpty() && T != lbWord->text());
    });
}

documents::TSpellAnswer TfmSpelling::Ask(const QString &Word, const QStringList &Suggestions)
{
    // Must come before the field is filled, because the textChanged handler compares the new text
    // with this label.
    lbWord->setText(Word);
    lbSuggestions->clear();
    lbSuggestions->addItems(Suggestions);
    // For colr with the suggestion color, the field gets color and Change is available. Without
    // suggestions the field gets colr itself, a text for which the handler turns Change off.
    edReplacement->setText(Suggestions.value(0, Word));
    if (!Suggestions.isEmpty())
        lbSuggestions->setCurrentRow(0);
    // Clears the answer given for the previous word.
    FAnswer = {documents::TSpellAnswer::Stop, {}};
    if (exec() != QDialog::Accepted)
        return {documents::TSpellAnswer::Stop, {}};
    return FAnswer;
}

void SpellCheckActiveDocument(QWidget *Parent)
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form)
        return;
    documents::TSpellChecker &checker = documents::SpellChecker();
    // Without a loaded dictionary there is nothing to check against, so the checker's status text
    // is shown as the explanation.
    if (!checker.Loaded()) {
        foundation::ShowMessage(checker.StatusText(), foundation::MessageKind::Warning);
        return;
    }
    // Created once, outside the callback, so the same window comes back for the next word. The
    // callback blocks in Ask until the user has answered.
    TfmSpelling dialog(Parent);
    documents::CheckDocumentSpelling(
        *form, [&](const QString &Word, const QStringList &S) { return dialog.Ask(Word, S); });
    foundation::ShowMessage(foundation::SpellingCheckComplete);
}

} // namespace shell
