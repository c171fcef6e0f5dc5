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
#include "platform/CheckedFile.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

namespace documents {

namespace {

constexpr int kMaxSuggestions = 8;

QString defaultCustomFile()
{
    const QString folder = foundation::AppFolders.SettingsFolder;
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("custom.dic"));
}

// A word hunspell can be asked about: letters, digits and the apostrophes
// and hyphens inside a word.
bool isWordChar(QChar C)
{
    return C.isLetterOrNumber() || C == u'\'' || C == u'\u2019';
}

// Re-marks every line of a source after the custom words changed.
void recheckSource(editor::TCustomEasyEditSource &Source)
{
    const editor::TEasySourceOptions options = Source.Options();
    if (!(options & editor::srLiveSpell))
        return;
    Source.SetOptions(options & ~editor::srLiveSpell);
    Source.SetOptions(options);
}

// A word added to the dictionary is right in every document.
void recheckAllDocuments()
{
    TChildFormList &forms = FormManager();
    for (int i = 0, n = forms.GetFormCount(); i < n; ++i)
        if (TChildForm *f = forms.GetChild(i)) {
            recheckSource(f->EditSource());
            f->Editor->viewport()->update();
        }
}

} // namespace

TSpellChecker::TSpellChecker() = default;
TSpellChecker::~TSpellChecker() = default;

void TSpellChecker::Load(const QStringList &Folders, const QStringList &Languages)
{
    FSpeller.reset();
    FLanguage.clear();
    const QStringList folders =
        Folders.isEmpty() ? editor::THunspellSpeller::DictionaryFolders() : Folders;
    QStringList languages = Languages;
    if (languages.isEmpty()) {
        languages << QLocale::system().name() << QStringLiteral("en_US") << QStringLiteral("en_GB");
    }
    auto tryPair = [&](const QString &Folder, const QString &Name) {
        const QString aff = QDir(Folder).filePath(Name + QStringLiteral(".aff"));
        const QString dic = QDir(Folder).filePath(Name + QStringLiteral(".dic"));
        if (!QFileInfo(aff).isFile() || !QFileInfo(dic).isFile())
            return false;
        if (!LoadFiles(aff, dic))
            return false;
        FLanguage = Name;
        return true;
    };
    for (const QString &language : languages)
        for (const QString &folder : folders)
            if (tryPair(folder, language))
                return;
    for (const QString &folder : folders)
        for (const QFileInfo &dic :
             QDir(folder).entryInfoList({QStringLiteral("*.dic")}, QDir::Files, QDir::Name))
            if (tryPair(folder, dic.completeBaseName()))
                return;
}

bool TSpellChecker::LoadFiles(const QString &AffFile, const QString &DicFile)
{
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
    if (!Loaded() || Word.isEmpty())
        return true;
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
    FCustomFile = FileName;
    loadCustomWords();
}

void TSpellChecker::loadCustomWords()
{
    FCustomWords.clear();
    QFile f(CustomDictionaryFile());
    if (CustomDictionaryFile().isEmpty() || !f.open(QIODevice::ReadOnly))
        return;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QString word = QString::fromUtf8(line).trimmed();
        if (!word.isEmpty())
            FCustomWords.insert(word);
    }
}

bool TSpellChecker::AddWord(const QString &Word, QString *Error)
{
    const QString word = Word.trimmed();
    if (word.isEmpty())
        return false;
    FCustomWords.insert(word);
    const QString file = CustomDictionaryFile();
    if (file.isEmpty()) {
        if (Error)
            *Error = QStringLiteral("no settings folder for the custom dictionary");
        return false;
    }
    QDir().mkpath(QFileInfo(file).absolutePath());
    QByteArray bytes;
    for (const QString &w : FCustomWords)
        bytes += w.toUtf8() + '\n';
    return platform::writeFileChecked(file, bytes, Error);
}

TSpellChecker &SpellChecker()
{
    static TSpellChecker *checker = [] {
        auto *c = new TSpellChecker;
        c->Load();
        return c;
    }();
    return *checker;
}

bool EditorWordAcceptable(const QString &Word)
{
    if (Word.size() <= 2)
        return true;
    for (QChar c : Word)
        if (c.isDigit() || c == u'_')
            return true;
    return SpellChecker().WordAcceptable(Word);
}

void InstallWordSpell(TChildForm &Form)
{
    Form.EditSource().OnWordSpell = [](editor::TCustomEasyEditSource *, const QString &Word,
                                       bool &Correct) { Correct = EditorWordAcceptable(Word); };
}

bool MisspeltWordAt(editor::TCustomEasyEdit &Editor, QPoint Point, QString &Word, int &Start,
                    int &End)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    if (Point.y() < 0 || Point.y() >= lines.Count())
        return false;
    Editor.EditSource()->ParseTo(Point.y() + 1);
    const QString line = lines.GetStr(Point.y());
    const int length = int(line.size());
    auto marked = [&](int i) { // 0-based
        if (i < 0 || i >= length)
            return false;
        const int code = lines.GetData(Point.y(), i + 1);
        return code != editor::EasyNoCode && code >= editor::MisspelledBase;
    };
    int i = Editor.GetRealChar(Point.y(), Point.x());
    if (!marked(i) && marked(i - 1))
        --i;
    if (!marked(i))
        return false;
    Start = i;
    while (Start > 0 && marked(Start - 1) && isWordChar(line.at(Start - 1)))
        --Start;
    End = i;
    while (End < length && marked(End) && isWordChar(line.at(End)))
        ++End;
    Word = line.mid(Start, End - Start);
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
    QPointer<TChildForm> form(&Form);
    // Each item replaces exactly the word it was made for, as one undo step.
    auto replaceWith = [form, line, start, end, word](const QString &Replacement) {
        if (!form)
            return;
        editor::TCustomEasyEdit &ed = *form->Editor;
        if (ed.Lines()->GetStr(line).mid(start, end - start) != word)
            return;
        edit::TEditGroup group(ed);
        ed.SetCurrentPosition(QPoint(ed.GetRelativeChar(line, end), line));
        ed.SetSelection(editor::TRect{ed.GetRelativeChar(line, start), line,
                                      ed.GetRelativeChar(line, end), line},
                        editor::TEasySelType::slStream);
        ed.SetSelText(Replacement);
        edit::DropSelection(ed);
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
        recheckAllDocuments();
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
    bool WordAcceptable(const QString &Word) override
    {
        if (FIgnored.count(Word))
            return true;
        int x = 0, y = 0;
        FParser.GetPosition(x, y);
        // The walk stands on the character after the word (1-based).
        const int first = x - 1 - int(Word.size());
        if (first >= 0) {
            const editor::TCustomEasyEdit &e = *FForm.Editor;
            const QString token =
                FForm.CodeData().GetTokenByPos(e.GetRelativeChar(y, first + 1), y, true);
            const QStringList kinds = FForm.EditSource().SpellTokens();
            if (!kinds.isEmpty() && !kinds.contains(token))
                return true;
        }
        return EditorWordAcceptable(Word);
    }
    QStringList Suggestions(const QString &Word) override
    {
        return SpellChecker().Suggestions(Word);
    }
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
            const TSpellAnswer a =
                Ask ? Ask(Word, Suggestions) : TSpellAnswer{TSpellAnswer::Stop, {}};
            switch (a.Action) {
            case TSpellAnswer::Replace:
                return {editor::TSpellDecision::Replace, a.Replacement};
            case TSpellAnswer::Stop:
                return {editor::TSpellDecision::Stop, {}};
            case TSpellAnswer::AddToDictionary:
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
    if (added)
        recheckAllDocuments();
    return reported;
}

bool AddWordToDictionary(TChildForm &Form)
{
    editor::TCustomEasyEdit &e = *Form.Editor;
    QString word = e.GetSelText().trimmed();
    if (word.isEmpty())
        word = e.EditSource()->GetTextAt(e.CurrentPosition(), true).trimmed();
    if (word.isEmpty() || word.contains(u'\n') || word.contains(u' '))
        return false;
    QString error;
    if (!SpellChecker().AddWord(word, &error) && !error.isEmpty()) {
        if (const auto &status = ShellHooks().SetStatusMessage)
            status(QStringLiteral("The word was not saved to the dictionary: ") + error, true);
    }
    recheckAllDocuments();
    return true;
}

} // namespace documents
