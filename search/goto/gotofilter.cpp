/*
 * Splits the typed search text into a request and ranks files or symbols against its parts.
 * ParseGotoText cuts the text at its prefix character; the pieces serve as the filters of
 * FilterFiles and FilterSymbols, which fold them to lower case before any comparison. FilterFiles
 * gathers in passes and sorts once at the end, while FilterSymbols keeps its list sorted as it
 * grows. Nothing is kept between calls.
 */
#include "search/goto/gotofilter.h"

#include "foundation/proclib.h"
#include "search/fuzzy/fuzzyutils.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace search {

namespace {

// Q is already folded; compares without building a lower-cased copy of every name.
bool equalsFolded(const QString &Q, const QString &Name)
{
    // Equal lengths also keep Q.at(i) in range below.
    if (Q.size() != Name.size())
        return false;
    for (qsizetype i = 0; i < Q.size(); ++i) {
        const char16_t c = Name.at(i).unicode();
        if (((c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c) != Q.at(i).unicode())
            return false;
    }
    return true;
}

// The tolerance is absolute up to 1 and relative above it: scores near 110 count as equal within
// about 1.1e-7.
bool sameScore(double A, double B)
{
    // Scores are sums of a few small fractions; equal pieces summed in another
    // order may differ in the last bits.
    return std::fabs(A - B) <= 1e-9 * std::max({1.0, std::fabs(A), std::fabs(B)});
}

} // namespace

// The result has as many units as S, so an offset found in the folded copy is valid in S too;
// FindWordOccurrences relies on this.
QString FoldAsciiCase(const QString &S)
{
    QString r = S;
    for (QChar &c : r)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return r;
}

TGotoData ParseGotoText(const QString &Text)
{
    TGotoData d;
    d.Raw = Text;
    // Stays -1 when no prefix is found, since each failed indexOf stores -1 again; the split below
    // tests for that.
    qsizetype prefix = -1;
    if (Text.startsWith(u'\\')) {
        d.Kind = gkProject;
        prefix = 0;
    } else if ((prefix = Text.indexOf(u'@')) >= 0) {
        d.Kind = gkSymbol;
        d.SymFilter = Text.mid(prefix + 1);
    } else if ((prefix = Text.indexOf(u'#')) >= 0) {
        d.Kind = gkWord;
        d.SymFilter = Text.mid(prefix + 1);
    } else if ((prefix = Text.indexOf(u':')) >= 0) {
        d.Kind = gkLine;
    }
    if (prefix < 0) {
        d.FileFilter = Text;
    } else {
        // For "a@b#c" the prefix is at 1: FileFilter is "a", while Data and SymFilter are both
        // "b#c". A leading backslash leaves FileFilter empty and the project name in Data.
        d.FileFilter = Text.left(prefix);
        d.Data = Text.mid(prefix + 1);
    }
    return d;
}

bool FileResultBefore(const TFileFilteringResult &A, const TFileFilteringResult &B)
{
    if (!sameScore(A.Score, B.Score))
        return A.Score > B.Score;
    return A.FPath.size() < B.FPath.size();
}

TFileFilteringResults FilterFiles(const QString &FileFilter, const QStringList &FileNames,
                                  const QStringList &RelativePaths)
{
    const QString q = FoldAsciiCase(FileFilter);
    // Entries beyond the shorter list have no partner and are ignored.
    const qsizetype count = std::min(FileNames.size(), RelativePaths.size());
    // Marks the rows already listed, so that a later, looser pass does not add them twice.
    std::vector<bool> taken(size_t(count), false);
    TFileFilteringResults results;
    const auto add = [&](qsizetype k, double bonus) {
        results.append({FileNames[k], RelativePaths[k],
                        FuzzyMatchScore(q, RelativePaths[k]) + bonus});
        taken[size_t(k)] = true;
    };

    // The size is tested before a row is added, so this pass ends with at most 101 rows.
    for (qsizetype k = 0; k < count && results.size() <= kGotoExactNameCap; ++k)
        if (equalsFolded(q, FileNames[k]))
            add(k, 100);
    if (results.size() < kGotoMinResults)
        for (qsizetype k = 0; k < count && results.size() <= kGotoMaxResults; ++k)
            if (!taken[size_t(k)] && FuzzyIsMatch(q, FileNames[k]))
                add(k, 100);
    if (results.size() < kGotoMinResults)
        for (qsizetype k = 0; k < count && results.size() <= kGotoMaxResults; ++k)
            if (!taken[size_t(k)] && FuzzyIsMatch(q, RelativePaths[k]))
                add(k, 0);

    // One sort after gathering orders the results as inserting each in place
    // would, without moving up to ten thousand rows for every insertion.
    std::stable_sort(results.begin(), results.end(), FileResultBefore);
    return results;
}

double SymbolTypeBonus(TSymbolType Type)
{
    // These steps only order symbols of similar fuzzy score; the 100 for the current file
    // outweighs each of them.
    switch (Type) {
    case stClass:
        return 10;
    case stFunction:
        return 7;
    case stClassMethod:
        return 5;
    case stClassProperty:
        return 2;
    default:
        return 0;
    }
}

TSymbolFilteringResults FilterSymbols(const QString &SymFilter,
                                      const QList<TProjectSymbol> &Symbols,
                                      const QString &CurrentFile, const QString &BasePath)
{
    const QString q = FoldAsciiCase(SymFilter);
    TSymbolFilteringResults results;
    // The cap counts matches in listing order, not by score: after 101 matches the remaining
    // symbols are not looked at.
    for (const TProjectSymbol &s : Symbols) {
        if (!FuzzyIsMatch(q, s.Name))
            continue;
        double score = FuzzyMatchScore(q, s.Name) + SymbolTypeBonus(s.SymbolType);
        const QString file =
            s.IsRelativeFPath ? foundation::IncludeTrailingSlash(BasePath) + s.FPath : s.FPath;
        if (!CurrentFile.isEmpty() && foundation::SameFolder(file, CurrentFile))
            score += 100;
        // After every result of equal score: the listing order breaks ties.
        const auto at = std::upper_bound(results.begin(), results.end(), score,
                                         [](double v, const TSymbolFilteringResult &r) {
                                             return v > r.Score;
                                         });
        results.insert(at, {s, score});
        if (results.size() > kGotoMaxSymbols)
            break;
    }
    return results;
}

} // namespace search
