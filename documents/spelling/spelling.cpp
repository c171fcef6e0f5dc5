/*
 * Keeps one spell checker for the program and connects it to the editors. SpellChecker builds it
 * on first use from the stored settings; ApplySettings then picks a dictionary through Load and
 * LoadFiles, which also reads the custom words. Live marking, the popup menu and the document
 * check share EditorWordAcceptable, which asks the options first, then the custom words, then
 * hunspell. Marks in open documents do not follow a changed word list by themselves, so the code
 * here that adds a user's word calls RecheckAllDocuments afterwards.
 */
#include "documents/spelling/spelling.h"

#include "documents/editing/edittext.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyAddict.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyPainter.h"
#include "editor/EasyStrings.h"
#include "foundation/constants.h"
#include "foundation/registryAPI.h"
#include "platform/CheckedFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QSet>

#include <algorithm>

namespace documents {

namespace {

// Longer lists are cut from the end, so hunspell's order is kept: of 12 suggestions the first 8
// remain.
constexpr int kMaxSuggestions = 8;

QString defaultCustomFile()
{
    // An empty result means there is no settings folder. loadCustomWords then leaves the word set
    // empty, and saveCustomWords fails with a message.
    const QString folder = foundation::AppFolders.SettingsFolder;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("custom.dic"));
}

// A word hunspell can be asked about: letters, digits and the apostrophes
// and hyphens inside a word.
bool isWordChar(QChar C)
{
    // The straight and the typographic apostrophe both count, so a contraction stays one word
    // whichever is typed.
    return C.isLetterOrNumber() || C == u'\'' || C == u'\u2019';
}

// Re-marks every line of a source after the custom words changed.
void recheckSource(editor::TCustomEasyEditSource &Source)
{
    const editor::TEasySourceOptions options = Source.Options();
    if (!(options & editor::srLiveSpell))
        return;
    // The live-spelling bit is cleared and then the saved value is set again, so the source sees
    // two changes and ends with the options it started with.
    Source.SetOptions(options & ~editor::srLiveSpell);
    Source.SetOptions(options);
}

} // namespace

// A word added to the dictionary is right in every document.
void RecheckAllDocuments()
{
    TChildFormList &forms = FormManager();
    for (int i = 0, n = forms.GetFormCount(); i < n; ++i)
        if (TChildForm *f = forms.GetChild(i)) {
            recheckSource(f->EditSource());
            f->Editor->viewport()->update();
        }
}

// ---------------------------------------------------------------------------
// The set-up

namespace {

// Load and Save share this key, so both must go on using it. No separator is added between the two
// parts.
const QString kSpellingKey =
    QString::fromLatin1(foundation::kOptionsKey) + QStringLiteral("Spelling");

} // namespace

// Starts from the defaults in the struct and overwrites only what the store holds. If a read
// throws halfway, the values read before it stay in the result.
TSpellSettings TSpellSettings::Load()
{
    TSpellSettings s;
    try {
        foundation::TRegistryAPI reg(false);
        if (!reg.OpenKeyReadOnly(kSpellingKey))
            return s;
        // Asking ValueExists first keeps the default of a value that was never stored: without an
        // IgnoreNumbers entry the option stays true.
        auto flag = [&](const char *name, bool &value) {
            if (reg.ValueExists(QString::fromLatin1(name)))
                value = reg.ReadBool(QString::fromLatin1(name));
        };
        if (reg.ValueExists(QStringLiteral("Dictionary")))
            s.Dictionary = reg.ReadString(QStringLiteral("Dictionary"));
        flag("IgnoreUpperCase", s.IgnoreUpperCase);
        flag("IgnoreNumbers", s.IgnoreNumbers);
        flag("IgnoreShortWords", s.IgnoreShortWords);
    } catch (const std::exception &) {
        // An unreadable store leaves the defaults.
    }
    return s;
}

bool TSpellSettings::Save(QString *Error) const
{
    try {
        foundation::TRegistryAPI reg(false);
        if (!reg.OpenKey(kSpellingKey, true)) {
            if (Error)
                *Error = QStringLiteral("the settings key cannot be opened");
            return false;
        }
        reg.WriteString(QStringLiteral("Dictionary"), Dictionary);
        reg.WriteBool(QStringLiteral("IgnoreUpperCase"), IgnoreUpperCase);
        reg.WriteBool(QStringLiteral("IgnoreNumbers"), IgnoreNumbers);
        reg.WriteBool(QStringLiteral("IgnoreShortWords"), IgnoreShortWords);
        // Success is reported only after the flush has returned. The values are written one at a
        // time, so a false result does not mean that none of them was written.
        reg.Flush();
        return true;
    } catch (const std::exception &e) {
        if (Error)
            *Error = QString::fromUtf8(e.what());
        return false;
    }
}

QString UserDictionaryFolder()
{
    const QString base = foundation::AppFolders.Base;
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("dictionaries"));
}

namespace {

QStringList dictionaryFolders()
{
    // The user's folder goes in front because the searches take the first match: a user's en_US is
    // used instead of the system's en_US.
    QStringList folders = editor::THunspellSpeller::DictionaryFolders();
    if (const QString user = UserDictionaryFolder(); !user.isEmpty())
        folders.prepend(user);
    return folders;
}

} // namespace

QList<TDictionaryFiles> AvailableDictionaries(const QStringList &Folders)
{
    QList<TDictionaryFiles> out;
    QSet<QString> seen;
    for (const QString &folder : Folders.isEmpty() ? dictionaryFolders() : Folders) {
        for (const QFileInfo &dic :
             QDir(folder).entryInfoList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name)) {
            // Only the last suffix is dropped, so "de.med.dic" gives the name "de.med" and needs
            // "de.med.aff" beside it.
            const QString name = dic.completeBaseName();
            const QString aff = dic.absolutePath() + u'/' + name + QStringLiteral(".aff");
            // A word list without its rules (a hyphenation file ...) is no dictionary.
            if (seen.contains(name) || !QFileInfo(aff).isFile())
                continue;
            // A name counts as seen only once its pair is complete. A lone en_US.dic in the first
            // folder therefore does not hide a full en_US pair in a later one.
            seen.insert(name);
            out.append({name, aff, dic.absoluteFilePath()});
        }
    }
    // Folder order has already decided which pair stands for a name; sorting changes only the
    // order of the list. Names are unique here, so no two entries compare equal.
    std::sort(out.begin(), out.end(),
              [](const TDictionaryFiles &a, const TDictionaryFiles &b) { return a.Name < b.Name; });
    return out;
}

// Checks everything that can be checked before the first file is written, then copies the pair
// under its own file names.
QString AddDictionaryFiles(const QString &DicFile, QString *Error)
{
    auto fail = [&](const QString &why) {
        if (Error)
            *Error = why;
        return QString();
    };
    const QFileInfo dic(DicFile);
    const QString name = dic.completeBaseName();
    const QString aff = dic.absolutePath() + u'/' + name + QStringLiteral(".aff");
    // The suffix is compared with its case, so "words.DIC" is refused.
    if (!dic.isFile() || dic.suffix() != QLatin1String("dic"))
        return fail(QStringLiteral("%1 is not a dictionary (.dic) file").arg(DicFile));
    if (!QFileInfo(aff).isFile())
        return fail(QStringLiteral("the rules of the dictionary (%1) are not beside it").arg(aff));
    // A temporary speller loads the pair from where it lies, so files hunspell cannot read are
    // turned away before anything is copied.
    if (!editor::THunspellSpeller(aff, DicFile).Loaded())
        return fail(QStringLiteral("%1 is not a dictionary hunspell can read").arg(DicFile));
    const QString folder = UserDictionaryFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(QStringLiteral("there is no folder for the user's dictionaries"));
    // The rules go first. If the second copy fails for a name new to the folder, what remains is
    // an .aff without a .dic, which the searches by "*.dic" pass over.
    for (const QString &from : {aff, DicFile}) {
        QFile f(from);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1 cannot be read").arg(from));
        QString why;
        if (!platform::writeFileChecked(QDir(folder).filePath(QFileInfo(from).fileName()),
                                        f.readAll(), &why))
            return fail(why);
    }
    return name;
}

// Constructor and destructor are defined here because the header only forward-declares
// THunspellSpeller, and the unique_ptr needs the complete type to delete it.
TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

void TSpellChecker::Load(const QStringList &Folders, const QStringList &Languages)
{
    // The old dictionary is dropped before the search. If no pair loads, the checker stays
    // unloaded with an empty language, and WordAcceptable accepts every word.
    FSpeller.reset();
    FLanguage.clear();
    const QStringList folders = Folders.isEmpty() ? dictionaryFolders() : Folders;
    QStringList languages = Languages;
    if (languages.isEmpty()) {
        languages << QLocale::system().name() << QStringLiteral("en_US") << QStringLiteral("en_GB");
    }
    auto tryPair = [&](const QString &Folder, const QString &Name) {
        const QString aff = QDir(Folder).filePath(Name + QStringLiteral(".aff"));
        const QString dic = QDir(Folder).filePath(Name + QStringLiteral(".dic"));
        if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
            return false;
        // A pair that hunspell refuses counts as not found, and the search goes on with the next
        // candidate.
        if (!LoadFiles(aff, dic))
            return false;
        FLanguage = Name;
        return true;
    };
    // Language is the outer loop, so it outweighs the folder: with de_DE before en_US, a de_DE
    // pair in the last folder beats an en_US pair in the first.
    for (const QString &language : languages)
        for (const QString &folder : folders)
            if (tryPair(folder, language))
                return;
    // None of the wanted languages was found, so any pair that loads will do, by folder order and
    // then by file name.
    for (const QString &folder : folders)
        for (const QFileInfo &dic :
             QDir(folder).entryInfoList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name))
            if (tryPair(folder, dic.completeBaseName()))
                return;
}

bool TSpellChecker::LoadFiles(const QString &AffFile, const QString &DicFile)
{
    // The new speller is built aside and moved in only when it has loaded. A failed call leaves
    // the current dictionary, its name and the custom words as they were.
    auto speller = std::make_unique<editor::THunspellSpeller>(AffFile, DicFile);
    if (!speller->Loaded())
        return false;
    FSpeller = std::move(speller);
    FLanguage = QFileInfo(DicFile).completeBaseName();
    loadCustomWords();
    return true;
}

bool TSpellChecker::Loaded() const
{
    return FSpeller && FSpeller->Loaded();
}

QString TSpellChecker::StatusText() const
{
    if (Loaded())
        return QStringLiteral("Spelling: %1 dictionary").arg(FLanguage);
    return QStringLiteral("Spelling: no hunspell dictionary found in %1; install one "
                          "(for example the hunspell-en-us package)")
        .arg(editor::THunspellSpeller::DictionaryFolders().join(QStringLiteral(", ")));
}

bool TSpellChecker::WordAcceptable(const QString &Word)
{
    // Without a dictionary there is nothing to judge by, so every word passes and nothing gets
    // marked.
    if (!Loaded() || Word.isEmpty())
        return true;
    // A custom word in lower case also covers its capitalised forms, but not the reverse: "qt"
    // accepts "Qt" and "QT", while "Qt" accepts only "Qt" and leaves "qt" to hunspell.
    if (FCustomWords.count(Word) || FCustomWords.count(Word.toLower()))
        return true;
    return editor::SpellWordAcceptable(*FSpeller, Word);
}

QStringList TSpellChecker::Suggestions(const QString &Word)
{
    if (!Loaded())
        return {};
    QStringList list = FSpeller->Suggestions(Word);
    if (list.size() > kMaxSuggestions)
        list.erase(list.begin() + kMaxSuggestions, list.end());
    return list;
}

QString TSpellChecker::CustomDictionaryFile() const
{
    return FCustomFile.isEmpty() ? defaultCustomFile() : FCustomFile;
}

void TSpellChecker::SetCustomDictionaryFile(const QString &FileName)
{
    // An empty name brings back the default file. The words in memory are replaced by those of the
    // new file and are not carried over.
    FCustomFile = FileName;
    loadCustomWords();
}

void TSpellChecker::loadCustomWords()
{
    // The set is cleared first, so a missing or unreadable file means no custom words, not the
    // earlier ones.
    FCustomWords.clear();
    QFile f(CustomDictionaryFile());
    if (CustomDictionaryFile().isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : f.readAll().split('\n')) {
        // Trimming also removes the carriage return of files with Windows line ends. Blank lines
        // are skipped, and the set absorbs duplicates.
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty())
            FCustomWords.insert(word);
    }
}

bool TSpellChecker::AddWord(const QString &Word, QString *Error)
{
    const QString word = Word.trimmed();
    // Error is left untouched for a blank word. AddWordToDictionary relies on this: it reports a
    // failure only when Error holds text.
    if (word.isEmpty())
        return false;
    // The word enters the set before the save, so it is accepted even when the file cannot be
    // written.
    FCustomWords.insert(word);
    return saveCustomWords(Error);
}

QStringList TSpellChecker::CustomWords() const
{
    // The list comes out in the set's sorted order, not in the order the words were added.
    return QStringList(FCustomWords.begin(), FCustomWords.end());
}

bool TSpellChecker::SetCustomWords(const QStringList &Words, QString *Error)
{
    FCustomWords.clear();
    for (const QString &w : Words)
        if (const QString word = w.trimmed(); !word.isEmpty())
            FCustomWords.insert(word);
    return saveCustomWords(Error);
}

// Writes the whole file anew from FCustomWords, so the set must hold every word that is to be
// kept. An empty set gives an empty file.
bool TSpellChecker::saveCustomWords(QString *Error)
{
    const QString file = CustomDictionaryFile();
    if (file.isEmpty()) {
        if (Error)
            *Error = QStringLiteral("no settings folder for the custom dictionary");
        return false;
    }
    // The folder may not exist before the first save. The result is not tested here; a failure
    // shows in the write that follows.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QByteArray bytes;
    for (const QString &w : FCustomWords)
        bytes += w.toUtf8() + '\n';
    return platform::writeFileChecked(file, bytes, Error);
}

void TSpellChecker::ApplySettings(const TSpellSettings &Settings)
{
    // The last condition covers a fallback in use: if de_DE was chosen but en_US was loaded, the
    // search runs again on each call, so a de_DE added since is picked up. A change of the ignore
    // options alone keeps a matching dictionary loaded.
    const bool reload = !Loaded() || Settings.Dictionary != FSettings.Dictionary ||
                        (!Settings.Dictionary.isEmpty() && Settings.Dictionary != FLanguage);
    // Stored before the early return, so changed options count at once even without a reload.
    // Marks in open documents are not refreshed here.
    FSettings = Settings;
    if (!reload)
        return;
    QStringList languages;
    if (!Settings.Dictionary.isEmpty())
        languages << Settings.Dictionary;
    // A chosen dictionary that is gone gives way to the usual choice.
    languages << QLocale::system().name() << QStringLiteral("en_US") << QStringLiteral("en_GB");
    // The empty folder list makes Load search the user's folder first and then the system's.
    Load({}, languages);
}

bool TSpellChecker::IgnoredByOptions(const QString &Word) const
{
    // The size is in UTF-16 units and is tested before the content, so "ab", "X" and "x2" are all
    // left alone.
    if (FSettings.IgnoreShortWords && Word.size() <= 2)
        return true;
    bool letters = false, lower = false;
    for (QChar c : Word) {
        // One digit or underscore is enough: "utf8" and "my_var" are both ignored.
        if (FSettings.IgnoreNumbers && (c.isDigit() || c == u'_'))
            return true;
        if (c.isLetter()) {
            letters = true;
            lower = lower || c.isLower();
        }
    }
    // At least one letter is required and none may be lower case: "HTML" is ignored, "Html" is
    // not. Letters of scripts without case count as not lower.
    return FSettings.IgnoreUpperCase && letters && !lower;
}

TSpellChecker &SpellChecker()
{
    // Built once, with the settings applied before the first caller gets it. It is never deleted,
    // so it stays usable while other statics are destroyed at exit.
    static TSpellChecker *checker = [] {
        auto *c = new TSpellChecker;
        c->ApplySettings(TSpellSettings::Load());
        return c;
    }();
    return *checker;
}

bool EditorWordAcceptable(const QString &Word)
{
    TSpellChecker &checker = SpellChecker();
    return checker.IgnoredByOptions(Word) || checker.WordAcceptable(Word);
}

void InstallWordSpell(TChildForm &Form)
{
    // The handler holds no checker or settings of its own and asks on each call, so a new
    // dictionary or option applies without wiring the window again.
    Form.EditSource().OnWordSpell = [](editor::TCustomEasyEditSource *, const QString &Word,
                                       bool &Correct) { Correct = EditorWordAcceptable(Word); };
}

// Start and End are 0-based string indexes, with End just past the word. They and Word may have
// been changed even when the result is false.
bool MisspeltWordAt(editor::TCustomEasyEdit &Editor, QPoint Point, QString &Word, int &Start,
                    int &End)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    if (Point.y() < 0 || Point.y() >= lines.Count())
        return false;
    // The marks are read from the parse data, so parsing has to reach this line first.
    Editor.EditSource()->ParseTo(Point.y() + 1);
    const QString line = lines.GetStr(Point.y());
    const int length = int(line.size());
    auto marked = [&](int i) { // 0-based
        if (i < 0 || i >= length)
            return false;
        // GetData counts columns from 1, the string from 0. EasyNoCode is ruled out separately,
        // before the comparison with MisspelledBase.
        const int code = lines.GetData(Point.y(), i + 1);
        return code != editor::EasyNoCode && code >= editor::MisspelledBase;
    };
    int i = Editor.GetRealChar(Point.y(), Point.x());
    // A caret just behind a word still belongs to it: for a word at indexes 2 to 4, a caret at 5
    // steps back to 4.
    if (!marked(i) && marked(i - 1))
        --i;
    if (!marked(i))
        return false;
    Start = i;
    // Both ends grow only over characters that are marked and part of a word. In "a teh cat" with
    // "teh" marked, a caret at 3 gives Start 2, End 5 and the word "teh".
    while (Start > 0 && marked(Start - 1) && isWordChar(line.at(Start - 1)))
        --Start;
    End = i;
    while (End < length && marked(End) && isWordChar(line.at(End)))
        ++End;
    Word = line.mid(Start, End - Start);
    // A mark may be older than the latest change to the words or options, so the word is asked
    // about again.
    return !Word.isEmpty() && !EditorWordAcceptable(Word);
}

QList<QAction *> SpellingSuggestionActions(TChildForm &Form, QPoint Point, QObject *Parent)
{
    QList<QAction *> actions;
    editor::TCustomEasyEdit &e = *Form.Editor;
    if (!(Form.EditSource().Options() & editor::srLiveSpell))
        return actions;
    QString word;
    int start = 0, end = 0;
    if (!MisspeltWordAt(e, Point, word, start, end))
        return actions;
    const int line = Point.y();
    // The actions may be triggered after the window is gone. The guarded pointer turns null then,
    // and the handlers do nothing.
    QPointer<TChildForm> form(&Form);
    // Each item replaces exactly the word it was made for, as one undo step.
    auto replaceWith = [form, line, start, end, word](const QString &Replacement) {
        if (!form)
            return;
        editor::TCustomEasyEdit &ed = *form->Editor;
        // If the line was edited after the menu was built and the word no longer stands at these
        // indexes, nothing is replaced.
        if (ed.Lines()->GetStr(line).mid(start, end - start) != word)
            return;
        edit::TEditGroup group(ed);
        ed.SetCurrentPosition(QPoint(ed.GetRelativeChar(line, end), line));
        // The editor works in its own columns, which can differ from string indexes, hence
        // GetRelativeChar for each position.
        ed.SetSelection(editor::TRect{ed.GetRelativeChar(line, start), line,
                                      ed.GetRelativeChar(line, end), line},
                        editor::TEasySelType::slStream);
        ed.SetSelText(Replacement);
        edit::DropSelection(ed);
        // The column is worked out after the replacement, from the changed line: with start 2 and
        // "the" put in, the caret goes to index 5.
        ed.SetCurrentPosition(
            QPoint(ed.GetRelativeChar(line, start + int(Replacement.size())), line));
    };
    const QStringList suggestions = SpellChecker().Suggestions(word);
    for (const QString &s : suggestions) {
        auto *a = new QAction(s, Parent);
        a->setObjectName(QStringLiteral("SuggestionMenuListItem"));
        QFont f = a->font();
        f.setBold(true);
        a->setFont(f);
        // The action is its own context object, so the connection ends with it.
        QObject::connect(a, &QAction::triggered, a, [replaceWith, s] { replaceWith(s); });
        actions << a;
    }
    if (suggestions.isEmpty()) {
        auto *none = new QAction(QStringLiteral("(no suggestions)"), Parent);
        none->setObjectName(QStringLiteral("cmdNoSuggestions"));
        none->setEnabled(false);
        actions << none;
    }
    auto *add = new QAction(QStringLiteral("Add \"%1\" to Dictionary").arg(word), Parent);
    add->setObjectName(QStringLiteral("cmdAddToDictionary"));
    QObject::connect(add, &QAction::triggered, add, [form, word] {
        if (!form)
            return;
        SpellChecker().AddWord(word);
        RecheckAllDocuments();
    });
    actions << add;
    return actions;
}

namespace {

// The checker as the document walk asks it: only words in the token kinds the
// document type lists for spelling reach the dictionary.
class TDocumentSpeller : public editor::TSpeller {
public:
    TDocumentSpeller(TChildForm &Form, editor::TControlParser &Parser)
        : FForm(Form), FParser(Parser)
    {
    }
    // Only meaningful during a walk, because the word's place is derived from the parser's current
    // position.
    bool WordAcceptable(const QString &Word) override
    {
        if (FIgnored.count(Word))
            return true;
        int x = 0, y = 0;
        FParser.GetPosition(x, y);
        // The walk stands on the character after the word (1-based).
        const int first = x - 1 - int(Word.size());
        // For "teh" at indexes 2 to 4 the walk stands at x = 6, so first is 6 - 1 - 3 = 2. If the
        // result is negative, the token test is skipped and the checker decides.
        if (first >= 0) {
            const editor::TCustomEasyEdit &e = *FForm.Editor;
            const QString token =
                FForm.CodeData().GetTokenByPos(e.GetRelativeChar(y, first + 1), y, true);
            const QStringList kinds = FForm.EditSource().SpellTokens();
            // An empty list of kinds sets no limit, and words in any token are checked.
            if (!kinds.isEmpty() && !kinds.contains(token))
                return true;
        }
        return EditorWordAcceptable(Word);
    }
    QStringList Suggestions(const QString &Word) override
    {
        return SpellChecker().Suggestions(Word);
    }
    // Matches the exact spelling and lasts for one check, since the speller is local to
    // CheckDocumentSpelling.
    void Ignore(const QString &Word) { FIgnored.insert(Word); }

private:
    TChildForm &FForm;
    editor::TControlParser &FParser;
    std::set<QString> FIgnored;
};

} // namespace

int CheckDocumentSpelling(TChildForm &Form, const TSpellAnswerAsk &Ask)
{
    editor::TEasyAddictParser parser;
    TDocumentSpeller speller(Form, parser);
    bool added = false;
    const int reported = editor::RunSpellCheck(
        parser, Form.Editor, speller,
        [&](const QString &Word, const QStringList &Suggestions) -> editor::TSpellDecision {
            // Without a callback the check stops at the first word reported.
            const TSpellAnswer a =
                Ask ? Ask(Word, Suggestions) : TSpellAnswer{TSpellAnswer::Stop, {}};
            switch (a.Action) {
            case TSpellAnswer::Replace:
                return {editor::TSpellDecision::Replace, a.Replacement};
            case TSpellAnswer::Stop:
                return {editor::TSpellDecision::Stop, {}};
            case TSpellAnswer::AddToDictionary:
                // The word is in the custom set at once, so later occurrences in this walk pass.
                // The current one is answered with Ignore, which leaves the text alone.
                SpellChecker().AddWord(Word);
                added = true;
                return {editor::TSpellDecision::Ignore, {}};
            case TSpellAnswer::IgnoreAll:
                speller.Ignore(Word);
                return {editor::TSpellDecision::Ignore, {}};
            default:
                return {editor::TSpellDecision::Ignore, {}};
            }
        });
    // Re-marking waits until the walk is over and runs once, however many words were added.
    if (added)
        RecheckAllDocuments();
    return reported;
}

bool AddWordToDictionary(TChildForm &Form)
{
    editor::TCustomEasyEdit &e = *Form.Editor;
    // The selected word only: the editor's menu selects the misspelt word it
    // offers to add, and a caret alone names no word the user chose.
    const QString word = e.GetSelText().trimmed();
    if (word.isEmpty() || word.contains(u'\n') || word.contains(u' '))
        return false;
    QString error;
    // A failed save is only reported. The word counts for this session, so the documents are still
    // re-marked and the result is true.
    if (!SpellChecker().AddWord(word, &error) && !error.isEmpty()) {
        if (const auto &status = ShellHooks().SetStatusMessage)
            status(QStringLiteral("The word was not saved to the dictionary: ") + error, true);
    }
    RecheckAllDocuments();
    return true;
}

} // namespace documents
