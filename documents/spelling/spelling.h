#pragma once

// Spelling as you type. One checker for the program: a hunspell dictionary
// found in the system's dictionary folders (the user's language first, then
// American English, then any dictionary there is), plus the words the user
// added, kept one a line in "custom.dic" in the settings folder. Without a
// dictionary nothing is marked and StatusText says why.

#include <QList>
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

// The spell checker's own set-up, kept in the settings store under "Spelling".
struct TSpellSettings {
    // The dictionary's name ("de_DE"); empty: the user's language, then English, then
    // any dictionary there is.
    QString Dictionary;
    bool IgnoreUpperCase = false; // words in capitals: abbreviations
    bool IgnoreNumbers = true;    // words with a digit or "_": code
    bool IgnoreShortWords = true; // words of one or two letters

    static TSpellSettings Load();
    // False, with the reason in Error, when the store refused it.
    bool Save(QString *Error = nullptr) const;
    bool operator==(const TSpellSettings &) const = default;
};

// A dictionary a checker can use: its name and its two files.
struct TDictionaryFiles {
    QString Name;
    QString AffFile;
    QString DicFile;
};
// The user's own dictionaries ("dictionaries" in the user data folder), searched
// before the system's.
QString UserDictionaryFolder();
// Every dictionary found, the user's first, each name once, in name order.
QList<TDictionaryFiles> AvailableDictionaries(const QStringList &Folders = {});
// Copies a dictionary (the .dic file given and the .aff file beside it) into the
// user's folder; the dictionary's name, or empty with the reason in Error.
QString AddDictionaryFiles(const QString &DicFile, QString *Error = nullptr);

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
    // The words the user added, and all of them replaced at once (the set-up's list).
    QStringList CustomWords() const;
    bool SetCustomWords(const QStringList &Words, QString *Error = nullptr);

    // The set-up in force: the dictionary is loaded again when it changed, and the
    // word filter of live spelling follows the options.
    const TSpellSettings &Settings() const { return FSettings; }
    void ApplySettings(const TSpellSettings &Settings);
    // Whether a word is left alone by the options, whatever the dictionary says.
    bool IgnoredByOptions(const QString &Word) const;
    QString CustomDictionaryFile() const;
    void SetCustomDictionaryFile(const QString &FileName);

private:
    void loadCustomWords();
    bool saveCustomWords(QString *Error);

    std::unique_ptr<editor::THunspellSpeller> FSpeller;
    QString FLanguage;
    QString FCustomFile;
    std::set<QString> FCustomWords;
    TSpellSettings FSettings;
};

// Re-marks every open document after the words or the set-up changed.
void RecheckAllDocuments();

// The program's checker, loaded on first use with the stored set-up.
TSpellChecker &SpellChecker();

// The word filter of live spelling: words the options leave alone (with a digit
// or "_", of at most two characters, in capitals, as set up) are correct; the rest
// are asked of the checker.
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

// The selected word goes into the custom dictionary and the document is
// checked again. False when no single word is selected.
bool AddWordToDictionary(TChildForm &Form);

} // namespace documents
