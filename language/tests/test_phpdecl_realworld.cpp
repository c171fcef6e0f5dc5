// Find Declaration over real PHP libraries (the folder named by
// CORVANE_PHP_SOURCES, e.g. /usr/share/php with a few Debian php-* packages
// installed): at every `new Class(`, `Class::` and `$this->method(` of their
// files it answers in reasonable time, and what it finds is a declaration of
// that name in a file that exists. `$this->prop` lands on the property's "$",
// declared or promoted in a constructor.

#include "language/php/langutil_phpdecl.h"

#include "language/tests/HighlightedEditor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>

using namespace language;

namespace {

QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

struct Tally {
    int asked = 0;
    int found = 0;
};

} // namespace

// The sorted PHP files under CORVANE_PHP_SOURCES (test_langutil_php_realworld).
QStringList RealWorldPhpFiles();

TEST(PhpFindDeclarationRealWorld, LookupsAnswerAndLandOnDeclarations)
{
    const QStringList files = RealWorldPhpFiles();
    if (files.isEmpty())
        GTEST_SKIP() << "set CORVANE_PHP_SOURCES to a folder of PHP sources";
    // Every 7th file keeps the run short while it still spans every library.
    const int step = files.size() > 700 ? 7 : 1;

    const struct {
        const char *kind;
        QRegularExpression pattern; // the name to look up is capture 1
        QRegularExpression declaration;
    } probes[] = {
        {"new", QRegularExpression(QStringLiteral("\\bnew\\s+([A-Z][A-Za-z0-9_]*)\\s*\\(")),
         QRegularExpression(QStringLiteral("^(class|interface|trait|enum)\\s"))},
        {"static", QRegularExpression(QStringLiteral("[^A-Za-z0-9_\\\\$]([A-Z][A-Za-z0-9_]*)::")),
         QRegularExpression(QStringLiteral("^(class|interface|trait|enum)\\s|^use\\s"))},
        {"member", QRegularExpression(QStringLiteral("\\$this->([a-z][A-Za-z0-9_]*)\\(")),
         QRegularExpression(QStringLiteral("^function\\s"))},
        {"property",
         QRegularExpression(QStringLiteral("\\$this->([a-z][A-Za-z0-9_]*)\\b(?!\\s*\\()")),
         QRegularExpression(QStringLiteral("^\\$"))},
    };
    constexpr int kProbes = int(sizeof(probes) / sizeof(probes[0]));
    Tally tally[kProbes];
    qint64 slowest = 0;
    QString slowestAt;
    QElapsedTimer clock;
    for (int f = 0; f < files.size(); f += step) {
        const QString text = readText(files[f]);
        if (text.isEmpty() || text.size() > 200000)
            continue;
        HighlightedEditor e("PHPParser", text, QChar(0x2038));
        for (int k = 0; k < kProbes; ++k) {
            int perFile = 0;
            auto m = probes[k].pattern.globalMatch(text);
            while (m.hasNext() && perFile < 5) {
                const auto match = m.next();
                ++perFile;
                e.Caret = int(match.capturedEnd(1));
                QString file;
                int pos = 0;
                clock.start();
                const bool ok = FindPhpDeclaration(&e, kFindDeclarationBase, files[f], file, pos);
                const qint64 ms = clock.elapsed();
                if (ms > slowest) {
                    slowest = ms;
                    slowestAt = files[f] + QStringLiteral(" @") + QString::number(e.Caret);
                }
                ++tally[k].asked;
                if (!ok) {
                    if (qEnvironmentVariableIsSet("CORVANE_SHOW_MISSES"))
                        std::printf("miss %s %s in %s\n", probes[k].kind,
                                    qPrintable(match.captured(1)), qPrintable(files[f]));
                    continue;
                }
                ++tally[k].found;
                const QString target = file.isEmpty() ? text : readText(file);
                ASSERT_FALSE(target.isEmpty()) << qPrintable(file);
                ASSERT_GE(pos, 1);
                const QString at = target.mid(pos - 1, 80);
                EXPECT_TRUE(probes[k].declaration.match(at).hasMatch())
                    << probes[k].kind << " " << qPrintable(match.captured(1)) << " from "
                    << qPrintable(files[f]) << " landed on: " << qPrintable(at);
                // An imported name may be an alias (`use Foo\Gate as GateContract`).
                const bool aliased =
                    text.contains(QStringLiteral(" as ") + match.captured(1) + u';');
                EXPECT_TRUE(aliased || at.contains(match.captured(1), Qt::CaseInsensitive) ||
                            at.startsWith(QLatin1String("use")))
                    << qPrintable(match.captured(1)) << " -> " << qPrintable(at);
            }
        }
    }
    for (int k = 0; k < kProbes; ++k)
        std::printf("%-8s %5d asked, %5d found\n", probes[k].kind, tally[k].asked, tally[k].found);
    std::printf("slowest lookup %lld ms at %s\n", static_cast<long long>(slowest),
                qPrintable(slowestAt));
    EXPECT_LT(slowest, 2000) << qPrintable(slowestAt);
}
