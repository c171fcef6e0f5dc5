// The developer guide and the bench results name files, folders, scripts,
// bench programs and test cases; a rename or a removal leaves them pointing
// at nothing, and a newcomer follows them first. Every such name in
// docs/developing.md and bench/RESULTS.md is read from the files themselves
// (code spans, fenced commands and links) and looked up in the source tree.

#include "testing/TestFolders.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The folders a repository path in the documents starts with. A word whose
// first part is none of these (a bench row "XCorvane/Save_100MB", an address)
// is not a path of ours.
const QStringList &docRefRoots()
{
    // One list serves two ends: docRefProblems takes a word for a path of the tree when its first
    // part stands here, and docRefTestCases and docRefProgramExists walk these folders. A new top
    // folder has to be added, or paths into it are passed over in silence and its test cases are
    // reported as missing.
    static const QStringList roots{
        QStringLiteral("platform"),  QStringLiteral("foundation"),    QStringLiteral("editor"),
        QStringLiteral("language"),  QStringLiteral("documents"),     QStringLiteral("shell"),
        QStringLiteral("search"),    QStringLiteral("webtools"),      QStringLiteral("publishing"),
        QStringLiteral("extensibility"), QStringLiteral("ai"),        QStringLiteral("agents"),
        QStringLiteral("app"),       QStringLiteral("data"),          QStringLiteral("bench"),
        QStringLiteral("testing"),   QStringLiteral("tools"),         QStringLiteral("cmake"),
        QStringLiteral("docs"),      QStringLiteral(".ci")};
    return roots;
}

// The whole part must be the placeholder: "<folder>" is one, "corvane_<folder>_tests" is not.
bool docRefIsPlaceholder(const QString &Part)
{
    return Part.startsWith(QLatin1Char('<')) && Part.endsWith(QLatin1Char('>'));
}

// Whether Rel (components separated by "/", "<name>" and "*" standing for
// any name) names at least one entry beneath Root; a trailing "/" asks for a
// folder.
bool docRefGlobExists(const QString &Root, const QString &Rel)
{
    // Read before the split, because SkipEmptyParts drops the empty part behind a trailing "/".
    const bool wantFolder = Rel.endsWith(QLatin1Char('/'));
    const QStringList parts = Rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The search goes one component at a time, and current holds all paths that match so far. For
    // "<folder>/fuzz/corpus/<fuzzer>/" the first round collects the folders of Root, the second
    // keeps those with a "fuzz" folder, the third those with "fuzz/corpus", and the last needs a
    // folder inside one of them.
    QStringList current{Root};
    for (int i = 0; i < parts.size(); ++i) {
        QString part = parts[i];
        // A placeholder may be only a piece of a name: "corvane_<folder>_tests" becomes
        // "corvane_*_tests".
        part.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral("*"));
        const bool last = i == parts.size() - 1;
        QStringList next;
        for (const QString &dir : current) {
            if (!part.contains(QLatin1Char('*')) && !part.contains(QLatin1Char('?'))) {
                const QString path = dir + QLatin1Char('/') + part;
                const QFileInfo info(path);
                // A component in the middle must be a folder, since the next one is looked up
                // inside it. The last may be a file, unless the trailing "/" asked for a folder.
                if (info.exists() && (!last || !wantFolder || info.isDir()) && (last || info.isDir()))
                    next << path;
                continue;
            }
            // Files are let in only for a last component without a trailing "/". Hidden entries
            // count too, so that a folder such as ".ci" can match a wildcard.
            const QDir::Filters filters =
                (last && !wantFolder) ? QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                      : QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden;
            for (const QString &name : QDir(dir).entryList({part}, filters))
                next << dir + QLatin1Char('/') + name;
        }
        // A single folder without a match does no harm; the search fails only when none of the
        // candidates has the component.
        if (next.isEmpty())
            return false;
        current = next;
    }
    return true;
}

// The test cases of every test program, as "Suite.Case".
const QSet<QString> &docRefTestCases(const QString &Root)
{
    // The set is kept between calls, so the sources are read once for a Root and not once for each
    // name looked up. A call with another Root refills the same set, which changes what a
    // reference from an earlier call shows.
    static QSet<QString> cases;
    static QString readFrom;
    if (readFrom == Root)
        return cases;
    readFrom = Root;
    cases.clear();
    // Matches TEST, TEST_F and TEST_P. The blanks allowed between the parts include line breaks,
    // so a case whose name stands on the line after its suite is found as well.
    static const QRegularExpression test(
        QStringLiteral("\\bTEST(?:_F|_P)?\\s*\\(\\s*(\\w+)\\s*,\\s*(\\w+)\\s*\\)"));
    for (const QString &top : docRefRoots()) {
        QDirIterator it(Root + QLatin1Char('/') + top, {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            // Sources outside a "tests" folder are left out before they are opened.
            if (!file.contains(QLatin1String("/tests/")))
                continue;
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(f.readAll());
            for (auto m = test.globalMatch(text); m.hasNext();) {
                const auto hit = m.next();
                cases.insert(hit.captured(1) + QLatin1Char('.') + hit.captured(2));
            }
        }
    }
    return cases;
}

// A program a command runs from a build folder ("build-bench/bin/bench_x"):
// whether its source is in the tree.
bool docRefProgramExists(const QString &Root, const QString &Name)
{
    // Tried first: "corvane_shell_tests" is answered by the folder "shell/tests/", whatever the
    // sources in it are called.
    static const QRegularExpression testProgram(QStringLiteral("^corvane_(\\w+)_tests$"));
    if (const auto m = testProgram.match(Name); m.hasMatch())
        return docRefGlobExists(Root, m.captured(1) + QStringLiteral("/tests/"));
    if (Name.startsWith(QLatin1String("bench_")))
        return docRefGlobExists(Root, QStringLiteral("bench/") + Name + QStringLiteral(".cpp"));
    // Fuzzers lie with the code they exercise, so the folder above "fuzz" is left open; benches
    // have the one folder "bench".
    if (Name.startsWith(QLatin1String("fuzz_")))
        return docRefGlobExists(Root, QStringLiteral("*/fuzz/") + Name + QStringLiteral(".cpp"));
    if (Name == QLatin1String("corvane"))
        return QFileInfo::exists(Root + QStringLiteral("/app/main.cpp"));
    // Any other target: named in a CMake file.
    QStringList files{Root + QStringLiteral("/CMakeLists.txt")};
    // The CMake files are searched as plain text, not parsed, so the name counts wherever it
    // occurs in one of them.
    for (const QString &top : docRefRoots()) {
        QDirIterator it(Root + QLatin1Char('/') + top,
                        {QStringLiteral("CMakeLists.txt"), QStringLiteral("*.cmake")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    for (const QString &file : files) {
        QFile f(file);
        // A file that cannot be opened is passed over, and the search goes on with the next.
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(Name.toUtf8()))
            return true;
    }
    return false;
}

// The words of a command or code span that may name something in the tree.
QStringList docRefWords(const QString &Text)
{
    // The words stay in the order of the text; docRefProblems looks at the word before a script to
    // see whether it is sourced.
    QStringList words;
    for (QString word : Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
        // "--dict=editor/fuzz/rtf.dict", "VAR=value": the value is the word.
        for (QString piece : word.split(QLatin1Char('='))) {
            // Only quotes, an opening parenthesis and backticks go from the front, so the dot of
            // ".ci/" or "./test.sh" stays. With the loop below, "(tools/sanitize.sh)," becomes
            // "tools/sanitize.sh".
            while (!piece.isEmpty() && QStringLiteral("'\"(`").contains(piece.front()))
                piece.remove(0, 1);
            while (!piece.isEmpty() && QStringLiteral("'\",;:)`").contains(piece.back()))
                piece.chop(1);
            // Nothing may be left of a piece, as behind the "=" of "VAR=".
            if (!piece.isEmpty())
                words << piece;
        }
    }
    return words;
}

// What Text (the Markdown of a document lying in Folder, relative to Root)
// names that the tree lacks, one sentence a fault.
QStringList docRefProblems(const QString &Root, const QString &Folder, const QString &Text)
{
    // The text is parted first: a fenced line becomes a span as it stands, the other lines are
    // joined to prose, from which the code spans and later the links are taken. Each span is then
    // cut into words, and each word is tested against the known shapes.
    QStringList problems;
    QStringList spans;
    QString prose;
    bool fenced = false;
    for (const QString &line : Text.split(QLatin1Char('\n'))) {
        // The fence line itself is dropped, so the "sh" of "```sh" is not read as a word of a
        // command.
        if (line.trimmed().startsWith(QLatin1String("```"))) {
            fenced = !fenced;
            continue;
        }
        if (fenced)
            spans << line;
        else
            prose += line + QLatin1Char('\n');
    }
    // The prose keeps its line breaks and the pattern may cross them, so a code span wrapped over
    // two lines is still one span.
    static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
    for (auto m = code.globalMatch(prose); m.hasNext();)
        spans << m.next().captured(1);

    // Both halves must begin with a capital, which tells "DocumentReferences.NoSuchCase" from a
    // file name such as "CMakeLists.txt".
    static const QRegularExpression caseName(
        QStringLiteral("^([A-Z][A-Za-z0-9]*)\\.([A-Z][A-Za-z0-9_]*)$"));
    // Captures the program's name alone: "bench_bigfiles_program" from
    // "build-bench/bin/bench_bigfiles_program". The angle brackets let "corvane_<folder>_tests"
    // through.
    static const QRegularExpression builtProgram(QStringLiteral("^build[-\\w]*/bin/([-\\w<>]+)$"));
    static const QRegularExpression programName(QStringLiteral("^(bench|fuzz)_\\w+$"));
    static const QRegularExpression ctestEntry(QStringLiteral("^([a-z]+)/(\\d+)$"));
    // The special shapes are tested before the general path, and each ends with continue, so a
    // word reports one fault at most. The order matters: "shell/0" begins with a root folder and
    // would be reported as a missing file if the path test saw it first.
    for (const QString &span : spans) {
        // A path with a space in its name ("data/cssdefs/CSS Actual.ini") is one span.
        const QString whole = span.trimmed();
        // Only a span that exists as a whole is taken so. A command such as "tools/sanitize.sh -R
        // KeysEditor" also has a blank and begins with a root folder; it goes on to be read word
        // by word.
        if (whole.contains(QLatin1Char(' ')) && docRefRoots().contains(whole.section(QLatin1Char('/'), 0, 0)) &&
            QFileInfo::exists(Root + QLatin1Char('/') + whole))
            continue;
        const QStringList words = docRefWords(span);
        for (int i = 0; i < words.size(); ++i) {
            QString word = words[i];
            // Shell variables, absolute paths and addresses name nothing in the tree.
            if (word.contains(QLatin1Char('$')) || word.startsWith(QLatin1Char('/')) ||
                word.contains(QLatin1String("://")))
                continue;
            // Without its "./" the word "./test.sh" is recognised below as a file of the top
            // folder.
            if (word.startsWith(QLatin1String("./")))
                word.remove(0, 2);
            if (const auto m = builtProgram.match(word); m.hasMatch()) {
                QString name = m.captured(1);
                name.replace(QRegularExpression(QStringLiteral("<[^>]*>")), QStringLiteral("*"));
                bool found = false;
                // A pattern cannot go to docRefProgramExists, which expects a full name.
                // "corvane_*_tests" is content with any "tests" folder one level down; another
                // pattern needs a matching source among the benches or the fuzzers.
                if (!name.contains(QLatin1Char('*')))
                    found = docRefProgramExists(Root, name);
                else if (name.startsWith(QLatin1String("corvane_")) && name.endsWith(QLatin1String("_tests")))
                    found = docRefGlobExists(Root, QStringLiteral("*/tests/"));
                else
                    found = docRefGlobExists(Root, QStringLiteral("bench/") + name + QStringLiteral(".cpp")) ||
                            docRefGlobExists(Root, QStringLiteral("*/fuzz/") + name + QStringLiteral(".cpp"));
                if (!found)
                    problems << QStringLiteral("the program \"%1\" is built from nothing in the tree")
                                    .arg(words[i]);
                continue;
            }
            // A bare name without a folder or an extension. "bench/bench_preview" does not match
            // here and is looked up as a path below.
            if (programName.match(word).hasMatch()) {
                if (!docRefProgramExists(Root, word))
                    problems << QStringLiteral("no source for \"%1\"").arg(word);
                continue;
            }
            if (const auto m = caseName.match(word); m.hasMatch()) {
                if (!docRefTestCases(Root).contains(word))
                    problems << QStringLiteral("no test case \"%1\"").arg(word);
                continue;
            }
            // A test program's CTest entry ("shell/0"): its folder has tests.
            if (const auto m = ctestEntry.match(word); m.hasMatch()) {
                // Only the folder is checked; the number behind the "/" is not compared with
                // anything.
                if (!docRefGlobExists(Root, m.captured(1) + QStringLiteral("/tests/")))
                    problems << QStringLiteral("no test program for \"%1\"").arg(word);
                continue;
            }
            // The row "XCorvane/Save_100MB" ends here, as its first part is neither a root folder
            // nor a placeholder.
            const QString first = word.section(QLatin1Char('/'), 0, 0);
            const bool rooted = word.contains(QLatin1Char('/')) &&
                                (docRefRoots().contains(first) || docRefIsPlaceholder(first));
            // Of the words without a "/", only these three are looked up as files; others, such as
            // the "cold" behind a script's name, are taken as plain words.
            const bool topFile = !word.contains(QLatin1Char('/')) &&
                                 (word == QLatin1String("run.sh") || word == QLatin1String("test.sh") ||
                                  word == QLatin1String("CMakeLists.txt"));
            if (!rooted && !topFile)
                continue;
            // A unit or a program named without its extension ("platform/ConfinedFile",
            // "bench/bench_preview").
            const bool stem = !word.endsWith(QLatin1Char('/')) &&
                              !QFileInfo(word).fileName().contains(QLatin1Char('.')) &&
                              (docRefGlobExists(Root, word + QStringLiteral(".h")) ||
                               docRefGlobExists(Root, word + QStringLiteral(".cpp")));
            if (!stem && !docRefGlobExists(Root, word)) {
                // The report quotes words[i], the word with the "./" that was cut from word above.
                // The continue keeps a missing script from being reported as not executable too.
                problems << QStringLiteral("no \"%1\" in the tree").arg(words[i]);
                continue;
            }
            // A script named as a command must run as one, unless it is sourced.
            const bool sourced = i > 0 && (words[i - 1] == QLatin1String("source") ||
                                           words[i - 1] == QLatin1String("bash") ||
                                           words[i - 1] == QLatin1String("sh"));
            // A placeholder or a "*" gives no single file whose permission could be asked. The
            // word before is looked for in the same span only, so "source tools/common.sh" passes
            // where a lone "tools/common.sh" is reported.
            if (word.endsWith(QLatin1String(".sh")) && !sourced &&
                !docRefIsPlaceholder(first) && !word.contains(QLatin1Char('*')) &&
                !QFileInfo(Root + QLatin1Char('/') + word).isExecutable())
                problems << QStringLiteral("\"%1\" is not executable").arg(words[i]);
        }
    }

    // Links to files of the tree, relative to the document's folder.
    static const QRegularExpression link(QStringLiteral("\\]\\(([^)\\s]+)\\)"));
    // Links come from the prose, so what looks like one inside a fenced block is left alone.
    for (auto m = link.globalMatch(prose); m.hasNext();) {
        QString target = m.next().captured(1);
        if (target.contains(QLatin1String("://")) || target.startsWith(QLatin1String("mailto:")) ||
            target.startsWith(QLatin1Char('#')))
            continue;
        // The heading behind "#" is cut off and not checked; the report shows the target without
        // it.
        target = target.section(QLatin1Char('#'), 0, 0);
        // From the folder "docs", "../documents/save/childu_save.cpp" becomes
        // "documents/save/childu_save.cpp" beneath Root.
        const QString path = QDir::cleanPath(Root + QLatin1Char('/') + Folder + QLatin1Char('/') + target);
        // A link that climbs out of the tree is a fault even if its target exists. The comparison
        // needs a Root that is itself clean, without "..", which is why both tests pass theirs
        // through cleanPath.
        if (!path.startsWith(Root + QLatin1Char('/')) || !QFileInfo::exists(path))
            problems << QStringLiteral("the link \"%1\" leads nowhere").arg(target);
    }
    return problems;
}

// A file that cannot be opened and an empty one both give an empty string; the caller treats them
// alike.
QString docRefRead(const QString &Path)
{
    QFile f(Path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(DocumentReferences, GuideAndBenchResultsNameOnlyWhatExists)
{
    const QString root = QDir::cleanPath(testing_support::sourceDir());
    for (const QString &rel : {QStringLiteral("docs/developing.md"), QStringLiteral("bench/RESULTS.md")}) {
        const QString text = docRefRead(root + QLatin1Char('/') + rel);
        // Needed because an empty text has no problems to report and would pass.
        ASSERT_FALSE(text.isEmpty()) << rel.toStdString() << " is missing or empty";
        // The document's own folder is the base for its links alone; paths in code spans are read
        // from the root.
        const QStringList problems = docRefProblems(root, QFileInfo(rel).path(), text);
        EXPECT_TRUE(problems.isEmpty()) << rel.toStdString() << ":\n  "
                                        << problems.join(QStringLiteral("\n  ")).toStdString();
    }
}

// The checker itself, on small documents against the real tree: a check that
// finds nothing would pass whatever the guide says.
TEST(DocumentReferences, TheCheckerFindsWhatIsMissing)
{
    const QString root = QDir::cleanPath(testing_support::sourceDir());
    struct Case {
        const char *Text;
        const char *Problem; // nullptr: nothing to report
    };
    // These run against the real tree, so the files they name are part of the test: moving
    // "platform/CheckedFile.h" or making "tools/common.sh" executable fails a case here.
    const Case cases[] = {
        {"See `platform/CheckedFile.h` and [the saver](../documents/save/childu_save.cpp).", nullptr},
        {"Tests in `<folder>/tests/`, fuzz corpora in `<folder>/fuzz/corpus/<fuzzer>/`.", nullptr},
        {"```sh\ntools/sanitize.sh -R KeysEditor\nbuild-bench/bin/bench_bigfiles_program "
         "--benchmark_filter='XCorvane/Save_100MB'\n```",
         nullptr},
        {"Run `./test.sh`; the row `XCorvane/Save_100MB`; `$XDG_CACHE_HOME/x`; `/tmp/a`.", nullptr},
        {"The case `DocumentReferences.TheCheckerFindsWhatIsMissing`.", nullptr},
        {"Units `platform/ConfinedFile`, `bench/bench_preview`; entries `shell/0`; `data/cssdefs/CSS Actual.ini`; "
         "`build/bin/corvane_<folder>_tests`.",
         nullptr},
        {"The entry `nosuchfolder/0`.", "no test program for \"nosuchfolder/0\""},
        {"The unit `platform/NoSuchUnit`.", "no \"platform/NoSuchUnit\" in the tree"},
        {"See `platform/NoSuchFile.h`.", "no \"platform/NoSuchFile.h\" in the tree"},
        {"Fuzz with `-dict=language/fuzz/nosuch.dict`.", "no \"language/fuzz/nosuch.dict\" in the tree"},
        {"```sh\ntools/no-such-script.sh cold\n```", "no \"tools/no-such-script.sh\" in the tree"},
        {"```sh\nbuild-bench/bin/bench_no_such_thing\n```",
         "the program \"build-bench/bin/bench_no_such_thing\" is built from nothing in the tree"},
        {"The `bench_nosuch` figures.", "no source for \"bench_nosuch\""},
        {"The case `DocumentReferences.NoSuchCase`.", "no test case \"DocumentReferences.NoSuchCase\""},
        {"A sourced helper: `tools/common.sh`.", "\"tools/common.sh\" is not executable"},
        {"Read [the old guide](../docs/nosuch.md#layout).", "the link \"../docs/nosuch.md\" leads nowhere"},
        {"Every file in `<folder>/nosuchfolder/`.", "no \"<folder>/nosuchfolder/\" in the tree"},
    };
    for (const Case &c : cases) {
        const QStringList problems = docRefProblems(root, QStringLiteral("docs"), QString::fromUtf8(c.Text));
        // A faulty text must give exactly its one sentence. Comparing the whole list also catches
        // a second, false report beside the right one.
        if (!c.Problem)
            EXPECT_TRUE(problems.isEmpty())
                << c.Text << "\n  " << problems.join(QStringLiteral("\n  ")).toStdString();
        else
            EXPECT_EQ(problems, QStringList{QString::fromUtf8(c.Problem)}) << c.Text;
    }
}
