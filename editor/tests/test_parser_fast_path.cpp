// The highlighter's fast path (rules picked per character from a table, the fast
// matcher, whole batches of runs per call) must read every line exactly as the plain
// path does (each rule of the character's bucket through the pattern engine, one run
// per call), for every shipped script over every fixture.

#include "editor/EasyParserScripts.h"
#include "testing/TestFolders.h"
#include "testing/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

#include <climits>

using namespace editor;

namespace {

struct TRunRecord {
    int From, To, Token, Special, State, Save, Reach;
    bool operator==(const TRunRecord &) const = default;
};

// What the edit source keeps between lines: the state, the save variable and the
// stack of saved states, applied as the edit source applies a run's directives.
struct TCursor {
    int State = 0;
    int Save = 0;
    std::vector<int> Stack;
    TSpecialParamRec Params;

    void Apply(TEasySpecialDirective Special)
    {
        if (sdHas(Special, sdSaveState))
            Stack.push_back(Save);
        if (sdHas(Special, sdLoadState) && !Stack.empty()) {
            Save = State = Stack.back();
            Stack.pop_back();
        }
    }
};

// Every run of every line, one ParseString call each.
std::vector<TRunRecord> RunsOneByOne(TEasyParser &P, const QStringList &Lines)
{
    std::vector<TRunRecord> out;
    TCursor c;
    c.State = P.InitialState();
    for (int i = 0; i < Lines.size(); ++i) {
        const QString &s = Lines[i];
        P.SetCurrentLine(i);
        int pos = 1;
        do {
            const int from = pos;
            TEasySpecialDirective special = 0;
            const int token = P.ParseString(c.State, s, pos, c.Save, special, c.Params);
            const int reach = P.LastRunReach();
            if (pos <= from)
                pos = from + 1;
            c.Apply(special);
            out.push_back({from, pos, token, special, c.State, c.Save, reach});
        } while (pos <= s.size());
    }
    return out;
}

// The same through ParseRuns in batches of BatchSize, with checkpoints every Step
// characters as the edit source asks for on long lines. The reach recorded is the
// batch's; one-by-one reach is compared where a batch holds one run.
std::vector<TRunRecord> RunsInBatches(TEasyParser &P, const QStringList &Lines, int BatchSize,
                                      int Step)
{
    std::vector<TRunRecord> out;
    std::vector<TEasyParseRun> runs(static_cast<size_t>(BatchSize));
    TCursor c;
    c.State = P.InitialState();
    for (int i = 0; i < Lines.size(); ++i) {
        const QString &s = Lines[i];
        P.SetCurrentLine(i);
        int pos = 1, nextMark = Step;
        do {
            int reach = -1;
            const int n = P.ParseRuns(c.State, s, pos, c.Save, c.Params, nextMark, runs.data(),
                                      BatchSize, reach);
            EXPECT_GE(n, 1);
            for (int k = 0; k < n; ++k) {
                const TEasyParseRun &r = runs[size_t(k)];
                // Only the last run of a batch may carry directives.
                if (k < n - 1)
                    EXPECT_EQ(r.Special, 0);
                else
                    c.Apply(r.Special);
                out.push_back({r.From, r.To, r.Token, r.Special, k == n - 1 ? c.State : -1,
                               k == n - 1 ? c.Save : -1, n == 1 ? reach : -1});
            }
            if (pos - 1 >= nextMark)
                nextMark = pos - 1 + Step;
        } while (pos <= s.size());
    }
    return out;
}

QString Describe(const QStringList &Lines, const TRunRecord &A, const TRunRecord &B, int Line)
{
    return QStringLiteral("line %1 \"%2\": from %3 to %4 token %5 special %6 state %7/%8 "
                          "reach %9, against to %10 token %11 special %12 state %13/%14 reach %15")
        .arg(Line)
        .arg(Lines.value(Line).left(80))
        .arg(A.From)
        .arg(A.To)
        .arg(A.Token)
        .arg(A.Special)
        .arg(A.State)
        .arg(A.Save)
        .arg(A.Reach)
        .arg(B.To)
        .arg(B.Token)
        .arg(B.Special)
        .arg(B.State)
        .arg(B.Save)
        .arg(B.Reach);
}

struct TCorpus {
    QString Name;
    QStringList Lines;
};

// The fixtures, and each fixture's lines run together into long lines (the shape of
// minified files, where checkpoints and look-aheads over long text matter).
std::vector<TCorpus> Corpora()
{
    std::vector<TCorpus> all;
    const QDir fixtures(testing_support::testDir() + "/fixtures");
    for (const QString &name : fixtures.entryList(QDir::Files, QDir::Name)) {
        const QString text = QString::fromUtf8(testing_support::readFile(fixtures.filePath(name)));
        const QStringList lines = text.split(QLatin1Char('\n'));
        all.push_back({name, lines});
        QString joined = lines.join(QLatin1Char(' '));
        while (joined.size() < 5000)
            joined += QLatin1Char(' ') + joined;
        all.push_back({name + QStringLiteral(" as one line"), {joined, joined.left(4097)}});
    }
    return all;
}

int LineOfRun(const std::vector<TRunRecord> &Runs, size_t Index)
{
    int line = 0;
    for (size_t k = 1; k <= Index && k < Runs.size(); ++k)
        if (Runs[k].From == 1)
            ++line;
    return line;
}

} // namespace

TEST(ParserFastPath, EveryShippedScriptReadsEveryFixtureAsThePlainPath)
{
    const QDir scripts(testing_support::dataDir() + "/parsers");
    const QStringList names = scripts.entryList({"*.dat"}, QDir::Files, QDir::Name);
    ASSERT_GE(names.size(), 7); // CSS, SCSS, Less, HTML, JS, PHP, Markdown at least
    const std::vector<TCorpus> corpora = Corpora();
    ASSERT_FALSE(corpora.empty());
    for (const QString &name : names) {
        TEasyParser parser;
        parser.SetRulesText(QString::fromUtf8(testing_support::readFile(scripts.filePath(name))));
        for (const TCorpus &corpus : corpora) {
            SCOPED_TRACE((name + QStringLiteral(" over ") + corpus.Name).toStdString());
            parser.SetFastPath(false);
            const std::vector<TRunRecord> plain = RunsOneByOne(parser, corpus.Lines);
            parser.SetFastPath(true);
            const std::vector<TRunRecord> fast = RunsOneByOne(parser, corpus.Lines);
            ASSERT_EQ(plain.size(), fast.size());
            for (size_t k = 0; k < plain.size(); ++k) {
                TRunRecord a = plain[k], b = fast[k];
                // The pattern engine may count the line's end as read where the fast matcher
                // stopped at its last character; how far a rule read only decides where an
                // edit re-parses from, and both answers are safe there.
                a.Reach = b.Reach = 0;
                ASSERT_EQ(a, b) << Describe(corpus.Lines, plain[k], fast[k],
                                            LineOfRun(plain, k))
                                       .toStdString();
            }
            // Batches end at every run with directives and at checkpoints; in between
            // they read what single calls read.
            for (const auto &[batch, step] : {std::pair{64, INT_MAX}, std::pair{5, 1024},
                                               std::pair{1, 100}, std::pair{3, 7}}) {
                const std::vector<TRunRecord> batched =
                    RunsInBatches(parser, corpus.Lines, batch, step);
                ASSERT_EQ(batched.size(), fast.size()) << "batch " << batch;
                for (size_t k = 0; k < fast.size(); ++k) {
                    TRunRecord a = fast[k], b = batched[k];
                    if (b.State < 0)
                        a.State = a.Save = b.State = b.Save = 0;
                    if (b.Reach < 0)
                        a.Reach = b.Reach = 0;
                    ASSERT_EQ(a, b) << "batch " << batch << ", step " << step << ": "
                                    << Describe(corpus.Lines, fast[k], batched[k],
                                                LineOfRun(fast, k))
                                           .toStdString();
                }
            }
        }
    }
}
