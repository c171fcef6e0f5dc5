#pragma once

// The ranking core of go to anything, kept apart from the window so that it
// can be tested and timed on its own: parsing the search text into a kind of
// request, and ranking files and symbols with the fuzzy routines.

#include <QList>
#include <QString>
#include <QStringList>

namespace search {

// What the search text asks for; Kind equals the kind selector's index.
enum TGotoKind { gkFile = 0, gkSymbol = 1, gkWord = 2, gkLine = 3, gkProject = 4 };

struct TGotoData {
    QString Raw;
    QString FileFilter; // the file part: the whole text for a file, else the text before the prefix
    QString SymFilter;  // the text after "@" or "#"
    int Kind = gkFile;
    QString Data; // the text after the prefix character
};

// A to Z folded to a to z, nothing else: the go-to filters compare letters
// the same way whatever the user's locale.
QString FoldAsciiCase(const QString &S);

// "\" first means a project; otherwise "@" anywhere wins over "#", and "#" over ":".
TGotoData ParseGotoText(const QString &Text);

struct TFileFilteringResult {
    QString FName; // the file name (a project name in project mode)
    QString FPath; // the path relative to the project folder
    double Score = 0;
};
using TFileFilteringResults = QList<TFileFilteringResult>;

// Results stop being gathered once this many exact names are found, the
// fuzzy passes run only while fewer than MinResults are found, and each
// fuzzy pass stops past MaxResults; the list shows at most ShownFiles.
inline constexpr int kGotoExactNameCap = 100;
inline constexpr int kGotoMinResults = 50;
inline constexpr int kGotoMaxResults = 10000;
inline constexpr int kGotoShownFiles = 50;

// Ranks the project's files (parallel lists of file names and paths relative
// to the project folder) for the file part of the search text: exact names
// first, then names that match fuzzily (both with a bonus of 100), then paths
// that match fuzzily. Ordered by score, then by the shorter path.
TFileFilteringResults FilterFiles(const QString &FileFilter, const QStringList &FileNames,
                                  const QStringList &RelativePaths);

// The order of file results: higher score first, equal scores (within
// floating-point resolution) put the shorter path first.
bool FileResultBefore(const TFileFilteringResult &A, const TFileFilteringResult &B);

enum TSymbolType { stClass, stFunction, stClassMethod, stClassProperty, stCss, stOther };

struct TProjectSymbol {
    QString Name;     // scored text ("." or "#" already before CSS class and id names)
    QString DispName; // shown text (class-qualified for PHP members)
    QString FPath;
    bool IsRelativeFPath = false;
    int Position = 0; // 1-based character offset in its file
    TSymbolType SymbolType = stOther;
    // Where Position lies, when the text was at hand as the symbol was made
    // (0-based line and character); Line -1: read the file to find out.
    int Line = -1;
    int Column = 0;
};

struct TSymbolFilteringResult {
    TProjectSymbol Symbol;
    double Score = 0;
};
using TSymbolFilteringResults = QList<TSymbolFilteringResult>;

inline constexpr int kGotoMaxSymbols = 100; // kept while not above this: 101 at most

// The score bonus of a kind of symbol: classes before functions before methods.
double SymbolTypeBonus(TSymbolType Type);

// Ranks symbols for SymFilter: fuzzy score plus the type bonus, plus 100 for
// symbols of CurrentFile (BasePath joins relative paths; compared without
// case and trailing delimiter). Higher score first; equal scores keep the
// order in which the symbols were listed. Stops past kGotoMaxSymbols.
TSymbolFilteringResults FilterSymbols(const QString &SymFilter,
                                      const QList<TProjectSymbol> &Symbols,
                                      const QString &CurrentFile, const QString &BasePath);

} // namespace search
