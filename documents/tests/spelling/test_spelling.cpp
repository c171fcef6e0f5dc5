/*
 * Checks spelling from the dictionary files up to the editor, using a six-word dictionary written
 * anew for each test so that results do not depend on what the machine has installed. The fixture
 * loads it into the shared checker, which the word filter, the marks in the editor, the suggestion
 * menu and the whole-document check are then tested against. Tests about loading, choosing or
 * keeping dictionaries build checkers of their own beside it. Because the shared checker outlives
 * a test, the tear-down gives it back its ordinary dictionary and word file.
 */
#include "../typing/TypingFixture.h"

#include "documents/spelling/spelling.h"
#include "editor/EasyEditSource.h"

#include <QAction>
#include <QFileInfo>

namespace {

using documents::TChildForm;

// A dictionary of a few words, written by the test.
class Spelling : public TypingFixture {
protected:
    void SetUp() override
    {
        TypingFixture::SetUp();
        dictDir = path("dict");
        QDir().mkpath(dictDir);
        // TRY lists the letters hunspell may insert or swap in when it looks for suggestions. It
        // contains "l", which is how "helo" can lead to "hello".
        testing_support::writeFile(dictDir + "/xx_TEST.aff",
                                   "SET UTF-8\nTRY esianrtolcdugmphbyfvkwz\n");
        // The first line of a .dic file is the number of words, here 6, followed by one word per
        // line. "helo", "wrold" and "corvane" are left out on purpose, because the tests count on
        // them being wrong.
        testing_support::writeFile(dictDir + "/xx_TEST.dic",
                                   "6\nhello\nworld\nparagraph\ntext\nsome\nhere\n");
        // Keeps words added by a test in the test's own folder. It is set before the dictionary is
        // loaded, the same order in which a second checker later finds an added word again.
        documents::SpellChecker().SetCustomDictionaryFile(path("custom.dic"));
        ASSERT_TRUE(documents::SpellChecker().LoadFiles(dictDir + "/xx_TEST.aff",
                                                        dictDir + "/xx_TEST.dic"));
    }
    void TearDown() override
    {
        // The checker is shared, so both the word file and the dictionary have to be put back;
        // otherwise later tests would go on using this one's.
        documents::SpellChecker().SetCustomDictionaryFile(QString());
        documents::SpellChecker().Load();
        TypingFixture::TearDown();
    }
    // A page with live spelling on.
    TChildForm *page(const QString &Text)
    {
        // The option alone does not reach an open editor. The refresh after it does that, and the
        // test that turns live spelling off needs the same pair of steps.
        foundation::Options.Tools.SpellAutoCheck = true;
        TChildForm *f = typed("a.html", Text);
        f->RefreshEditor(false);
        return f;
    }
    QString dictDir;
};

TEST_F(Spelling, CheckerFindsItsDictionaryOrSaysWhyNot)
{
    documents::TSpellChecker c;
    // Names are tried in order: "zz_NONE" has no files, so the second one is loaded and reported
    // as the language.
    c.Load({dictDir}, {"zz_NONE", "xx_TEST"});
    ASSERT_TRUE(c.Loaded());
    EXPECT_EQ(c.Language(), "xx_TEST");
    EXPECT_TRUE(c.WordAcceptable("hello"));
    EXPECT_FALSE(c.WordAcceptable("helo"));
    EXPECT_TRUE(c.Suggestions("helo").contains("hello"));

    // An unknown language falls back on any dictionary in the folders.
    c.Load({dictDir}, {"zz_NONE"});
    EXPECT_TRUE(c.Loaded());

    documents::TSpellChecker none;
    // The folder is not created, so there is nothing to fall back on. Folders passed in replace
    // the standard ones; if they were added to them, a machine with en_US installed would load it
    // here.
    none.Load({path("empty")}, {"en_US"});
    EXPECT_FALSE(none.Loaded());
    EXPECT_TRUE(none.StatusText().contains("no hunspell dictionary"));
    // Without a dictionary nothing is called wrong.
    EXPECT_TRUE(none.WordAcceptable("helo"));
}

TEST_F(Spelling, SystemDictionaryIsFoundWhenInstalled)
{
    if (!QFileInfo::exists("/usr/share/hunspell/en_US.dic"))
        GTEST_SKIP() << "hunspell-en-us is not installed";
    documents::TSpellChecker c;
    // With no folders given, the checker has to look in the system's own places.
    c.Load({}, {"en_US"});
    ASSERT_TRUE(c.Loaded());
    EXPECT_TRUE(c.WordAcceptable("paragraph"));
    EXPECT_FALSE(c.WordAcceptable("paragraf"));
}

TEST_F(Spelling, EditorFilterLeavesCodeLikeWordsAlone)
{
    // Each word is missing from the dictionary and passes only because of its form: two letters, a
    // digit, an underscore, or both short and with a digit.
    for (const char *word : {"ab", "x2yz", "main_menu", "h1"})
        EXPECT_TRUE(documents::EditorWordAcceptable(word)) << word;
    EXPECT_FALSE(documents::EditorWordAcceptable("helo"));
    EXPECT_TRUE(documents::EditorWordAcceptable("hello"));
}

TEST_F(Spelling, TheSetUpIsStoredAndTheWordFilterFollowsIt)
{
    documents::TSpellChecker &c = documents::SpellChecker();
    // Kept so that the last line can undo what the loop does to the shared checker.
    const documents::TSpellSettings before = c.Settings();
    documents::TSpellSettings s;
    s.Dictionary = "xx_TEST";
    // All three switches are the opposite of their defaults, so each one shows up as a difference
    // between the two columns of the table below.
    s.IgnoreUpperCase = true;
    s.IgnoreNumbers = false;
    s.IgnoreShortWords = false;
    QString error;
    ASSERT_TRUE(s.Save(&error)) << error.toStdString();
    // Reads the settings back from where Save() put them and compares them as a whole.
    EXPECT_EQ(documents::TSpellSettings::Load(), s);

    // One word with the answer expected under each set of options. "Helo" is wrong under both,
    // since one leading capital does not make a word upper case, and "hello" is right under both
    // because the dictionary has it.
    struct Case {
        const char *word;
        bool defaults; // the options a new user has
        bool changed;  // the options above
    } cases[] = {
        {"HELO", false, true},                       // capitals
        {"helo2", true, false},                      // a digit
        {"he_lo", true, false}, {"xq", true, false}, // two letters
        {"Helo", false, false}, {"hello", true, true},
    };
    for (const Case &k : cases) {
        // Both sets are applied again for every word, so the answer must follow the latest
        // settings and nothing may linger from the round before.
        c.ApplySettings(documents::TSpellSettings{});
        EXPECT_EQ(documents::EditorWordAcceptable(k.word), k.defaults) << k.word;
        c.ApplySettings(s);
        EXPECT_EQ(documents::EditorWordAcceptable(k.word), k.changed) << k.word;
    }
    c.ApplySettings(before);
}

TEST_F(Spelling, DictionariesAreListedChosenAndAdded)
{
    // A word list without its rules beside it is no dictionary.
    testing_support::writeFile(dictDir + "/hyph_xx.dic", "ISO8859-1\n");
    // Only one entry may come back: hyph_xx.dic has no .aff file of the same name and is passed
    // over.
    const QList<documents::TDictionaryFiles> found = documents::AvailableDictionaries({dictDir});
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].Name, "xx_TEST");

    // Added: copied into the user's own folder, listed and loadable by name.
    const QString other = path("other");
    QDir().mkpath(other);
    testing_support::writeFile(other + "/yy_TEST.aff", "SET UTF-8\n");
    testing_support::writeFile(other + "/yy_TEST.dic", "2\nbonjour\nmonde\n");
    QString error;
    // The .dic file is the one handed in; its .aff file is found beside it and copied too. The
    // result is the dictionary's name without folder or suffix, or an empty string on failure,
    // with the reason in error.
    ASSERT_EQ(documents::AddDictionaryFiles(other + "/yy_TEST.dic", &error), "yy_TEST")
        << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(documents::UserDictionaryFolder() + "/yy_TEST.aff"));
    bool listed = false;
    // Called without folders, so it must cover the user's own folder, where the copy went.
    for (const documents::TDictionaryFiles &d : documents::AvailableDictionaries())
        listed = listed || d.Name == "yy_TEST";
    EXPECT_TRUE(listed);
    documents::TSpellChecker c;
    documents::TSpellSettings s;
    s.Dictionary = "yy_TEST";
    // Applying settings loads the named dictionary by itself; this checker has had no Load() call.
    c.ApplySettings(s);
    EXPECT_EQ(c.Language(), "yy_TEST");
    EXPECT_TRUE(c.WordAcceptable("bonjour"));

    // A chosen dictionary that is gone gives way; files that are no dictionary are refused.
    s.Dictionary = "zz_GONE";
    c.ApplySettings(s);
    EXPECT_TRUE(c.Loaded());
    // Which dictionary steps in depends on the machine, so the test only asks that one is loaded
    // and that it is not the missing one.
    EXPECT_NE(c.Language(), "zz_GONE");
    testing_support::writeFile(other + "/lonely.dic", "1\nword\n");
    EXPECT_TRUE(documents::AddDictionaryFiles(other + "/lonely.dic", &error).isEmpty());
    EXPECT_TRUE(error.contains("not beside it")) << error.toStdString();
    // Refused although both files are there: the word list has to be chosen, not its rules.
    EXPECT_TRUE(documents::AddDictionaryFiles(other + "/yy_TEST.aff", &error).isEmpty());
}

TEST_F(Spelling, AddedWordsStayAcrossRuns)
{
    EXPECT_FALSE(documents::SpellChecker().WordAcceptable("corvane"));
    QString error;
    // Must take effect at once in the running checker and also reach the word file, which the
    // second half reads.
    ASSERT_TRUE(documents::SpellChecker().AddWord("corvane", &error)) << error.toStdString();
    EXPECT_TRUE(documents::SpellChecker().WordAcceptable("corvane"));

    // Plays the part of the next run: a new checker that shares nothing with the first but the
    // files on disk.
    documents::TSpellChecker next;
    next.SetCustomDictionaryFile(path("custom.dic"));
    next.LoadFiles(dictDir + "/xx_TEST.aff", dictDir + "/xx_TEST.dic");
    EXPECT_TRUE(next.WordAcceptable("corvane"));
}

// Text of the page is checked as it is typed; tags and attribute values are not.
TEST_F(Spelling, MisspeltWordsInPageTextAreMarked)
{
    TChildForm *f = page("<p class=\"helo\">some helo text</p>|");
    editor::TCustomEasyEdit &e = *f->Editor;
    QString word;
    int start = 0, end = 0;
    // Columns count from 0. The opening tag fills 0 to 15 and "some" with its space 16 to 20, so
    // "helo" starts at 21. The end, 25, is the column after its last letter, and column 22 lies
    // inside the word.
    EXPECT_TRUE(documents::MisspeltWordAt(e, QPoint(22, 0), word, start, end));
    EXPECT_EQ(word, "helo");
    EXPECT_EQ(start, 21);
    EXPECT_EQ(end, 25);
    EXPECT_FALSE(documents::MisspeltWordAt(e, QPoint(17, 0), word, start, end)); // "some"
    EXPECT_FALSE(documents::MisspeltWordAt(e, QPoint(11, 0), word, start, end)); // attribute
    EXPECT_FALSE(documents::MisspeltWordAt(e, QPoint(1, 0), word, start, end));  // tag name

    // Live spelling off: nothing is marked.
    foundation::Options.Tools.SpellAutoCheck = false;
    f->RefreshEditor(false);
    EXPECT_FALSE(documents::MisspeltWordAt(e, QPoint(22, 0), word, start, end));
}

TEST_F(Spelling, SuggestionsReplaceTheWordAndAddWordClearsTheMark)
{
    TChildForm *f = page("<p>helo world</p>|");
    QObject owner;
    // "helo" covers columns 3 to 6 here, so column 4 is inside it; column 9, used further down, is
    // inside "world".
    QList<QAction *> items = documents::SpellingSuggestionActions(*f, QPoint(4, 0), &owner);
    QAction *hello = nullptr, *add = nullptr;
    // Looked up by text and object name, because the number of suggestions ahead of the add item
    // is up to hunspell.
    for (QAction *a : items) {
        if (a->text() == "hello")
            hello = a;
        if (a->objectName() == "cmdAddToDictionary")
            add = a;
    }
    ASSERT_TRUE(hello);
    ASSERT_TRUE(add);
    hello->trigger();
    EXPECT_EQ(text(f), "<p>hello world</p>");
    // A single undo must bring the old word back, so the replacement has to be one step.
    f->EditSource().Undo();
    EXPECT_EQ(text(f), "<p>helo world</p>");

    // A right word gets no items.
    EXPECT_TRUE(documents::SpellingSuggestionActions(*f, QPoint(9, 0), &owner).isEmpty());

    // Asked for afresh, as the text has been replaced and restored since the first list was made.
    // The add item comes last.
    items = documents::SpellingSuggestionActions(*f, QPoint(4, 0), &owner);
    items.last()->trigger();
    QString word;
    int start = 0, end = 0;
    EXPECT_FALSE(documents::MisspeltWordAt(*f->Editor, QPoint(4, 0), word, start, end));
    EXPECT_TRUE(documents::SpellingSuggestionActions(*f, QPoint(4, 0), &owner).isEmpty());
}

// The whole-document check asks about page text only, and does what the
// user answers.
TEST_F(Spelling, DocumentCheckAsksAboutTextAndAppliesAnswers)
{
    TChildForm *f = typed("a.html", "<p title=\"helo\">helo wrold</p>\n<!-- some helo -->|");
    QStringList asked;
    // The callback is run for each doubtful word, and its answer is carried out before the check
    // goes on. "helo" is ignored from then on and "wrold" is replaced.
    const int reported = documents::CheckDocumentSpelling(
        *f, [&](const QString &Word, const QStringList &Suggestions) {
            asked << Word;
            documents::TSpellAnswer a;
            if (Word == "wrold") {
                EXPECT_TRUE(Suggestions.contains("world"));
                a.Action = documents::TSpellAnswer::Replace;
                a.Replacement = "world";
            } else {
                a.Action = documents::TSpellAnswer::IgnoreAll;
            }
            return a;
        });
    // "helo" in the attribute is not text; ignored once, it is not asked again.
    EXPECT_EQ(asked, QStringList({"helo", "wrold"}));
    // Counts the two words asked about; the ignored "helo" in the HTML comment is not added.
    EXPECT_EQ(reported, 2);
    EXPECT_EQ(text(f), "<p title=\"helo\">helo world</p>\n<!-- some helo -->");

    asked.clear();
    // "Ignore all" lasts for one check only, so "helo" comes up again. Stop then ends the check at
    // once, before the "helo" in the HTML comment is reached.
    documents::CheckDocumentSpelling(*f, [&](const QString &Word, const QStringList &) {
        asked << Word;
        return documents::TSpellAnswer{documents::TSpellAnswer::Stop, {}};
    });
    EXPECT_EQ(asked, QStringList({"helo"}));
}

} // namespace
