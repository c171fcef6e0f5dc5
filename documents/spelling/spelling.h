#pragma once

// Spelling as you type. One checker for the program: a hunspell dictionary
// found in the system's dictionary folders (the user's language first, then
// American English, then any dictionary there is), plus the words the user
// added, kept one a line in "custom.dic" in the settings folder. Without a
// dictionary nothing is marked and StatusText says why.

#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <set>

class QAction;
class QObject;

namespace editor {
class THunspellSpeller;
class TCustomEasyEdit;
} // namespace editor

namespace documents {

class TChildForm;

class TSpellChecker {
public:
    TSpellChecker();
    ~TSpellChecker();
    TSpellChecker(const TSpellChecker &) = delete;
    TSpellChecker &operator=(const TSpellChecker &) = delete;

    // Looks for a dictionary in Folders (the system's when empty), trying the
    // languages in order; the first with both an .aff and a .dic file wins,
    // else any pair found. The custom words are read again.
    void Load(const QStringList &Folders = {}, const QStringList &Languages = {});
    // A given pair of files (tests, a user's own dictionary).
    bool LoadFiles(const QString &AffFile, const QString &DicFile);
    bool Loaded() const;
    // "en_US" and the like; empty without a dictionary.
    QString Language() const { return FLanguage; }
    // A line for the status bar or a menu: the dictionary in use, or what to
    // install when there is none.
    QString StatusText() const;

    bool WordAcceptable(const QString &Word);
    QStringList Suggestions(const QString &Word);
    // Adds a word to the custom dictionary and saves it; false (with the
    // reason in Error) when the file could not be written. The word counts
    // as correct for this session either way.
    bool AddWord(const QString &Word, QString *Error = nullptr);
    QString CustomDictionaryFile() const;
    void SetCustomDictionaryFile(const QString &FileName);

private:
    void loadCustomWords();

    std::unique_ptr<editor::THunspellSpeller> FSpeller;
    QString FLanguage;
    QString FCustomFile;
    std::set<QString> FCustomWords;
};

// The program's checker, loaded on first use.
TSpellChecker &SpellChecker();

// The word filter of live spelling: words with a digit or "_" and words of at
// most two characters are correct; the rest are asked of the checker.
bool EditorWordAcceptable(const QString &Word);

// Wires a document window's edit source to the checker.
void InstallWordSpell(TChildForm &Form);

// The misspelt word at a text point of an editor (with its start and end
// columns); false when the word there is spelt right or there is none.
bool MisspeltWordAt(editor::TCustomEasyEdit &Editor, QPoint Point, QString &Word, int &Start,
                    int &End);

// The items the editor's popup menu shows for the word at Point while live
// spelling is on: one per suggestion (each replaces the word), a disabled
// "(no suggestions)" when there are none, and "Add to Dictionary". Empty when
// the word is spelt right. The actions belong to Parent.
QList<QAction *> SpellingSuggestionActions(TChildForm &Form, QPoint Point, QObject *Parent);

// What the user decided about one misspelt word of a spelling check.
struct TSpellAnswer {
    enum Kind { Ignore, IgnoreAll, AddToDictionary, Replace, Stop } Action = Ignore;
    QString Replacement;
};
using TSpellAnswerAsk =
    std::function<TSpellAnswer(const QString &Word, const QStringList &Suggestions)>;

// The spelling check of a whole document from its start: each misspelt word
// of the kinds of text the document type checks (page text and comments, not
// tags or code) is selected and Ask decides. Returns the words reported.
int CheckDocumentSpelling(TChildForm &Form, const TSpellAnswerAsk &Ask);

// The selected word, or the word at the caret, goes into the custom
// dictionary and the document is checked again. False when there was no word.
bool AddWordToDictionary(TChildForm &Form);

} // namespace documents
