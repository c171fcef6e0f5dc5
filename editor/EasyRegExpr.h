#pragma once
// The editor's own small pattern language: compiled once into a flat element
// list and matched by a backtracking interpreter over UTF-16 text. Used by the
// highlighter rules, the pattern mode of the search and the page-header macros.

#include "editor/EasyClasses.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace editor {

// A pattern that does not compile: "%s is invalid mask at (%d)".
class EEasyRegExprError : public EEasyError {
public:
    EEasyRegExprError(const QString &Pattern, int Position);
    int Position;
};

enum TEasyRegKind : uint8_t {
    rkChar = 0,
    rkAnyChar = 1,
    rkCharSet = 2,
    rkLineStart = 3,
    rkLineEnd = 4,
    rkGroupOpen = 5,
    rkGroupClose = 6,
    rkEscaped = 7,
    rkOneOrMore = 8,
    rkFirstAlternative = 9,
    rkZeroOrMore = 10,
};

struct TEasyRegElement {
    int RangeEnd = -1;              // last element of the repeated range holding this one
    bool Negated = false;           // "!" applied
    TEasyRegKind Kind = rkChar;     //
    char16_t Char = 0;              // upper-cased unless case-sensitive; "{", "}" or 0 for groups
    bool SetNegated = false;        // "[^...]"
    TCharSet CharSet;               // members below 255
    bool Lookahead = false;         // inside a look-ahead group
    bool LookaheadNegative = false; // the innermost look-ahead group is "{?!"
    bool IsLookGroup = false;       // open or close of a look-ahead group itself
    bool IsEnd = false;             // the end marker
};

// Backtracking point: where to resume (text position, element index), and the
// look-ahead groups open there (a mark of TEasyRegExpr's look-ahead starts).
struct TEasyStackItem {
    int Pos;
    int Element;
    int Look;
};
using TEasyStackList = TEasyRecordList<TEasyStackItem>;

// Work the pattern matchers have done since start-up: characters examined and
// backtracking steps. Only a measure, kept so that tests can hold the
// highlighter to work in proportion to the text on long lines.
inline thread_local std::uint64_t EasyPatternWorkDone = 0;
inline std::uint64_t &EasyPatternWork()
{
    return EasyPatternWorkDone;
}

class TEasyRegExpr {
public:
    // Compiles; a syntax error throws EEasyRegExprError.
    explicit TEasyRegExpr(const QString &RegExpr, bool CaseSensitive = false);

    const QString &Expression() const { return FRegExpr; }
    bool CaseSensitive() const { return FCaseSensitive; }
    const std::vector<TEasyRegElement> &Elements() const { return FList; }

    // Anchored match at P (Len characters readable; -1: up to the terminating
    // null). ALen receives the match length, at least 1.
    bool StringMatch(const QChar *P, int Len, bool LineStart, int &ALen, bool &LineEndMatched);
    bool StringMatch(QStringView Text, bool LineStart, int &ALen, bool &LineEndMatched)
    {
        return StringMatch(Text.data(), int(Text.size()), LineStart, ALen, LineEndMatched);
    }

    // Searches a line from the 1-based AStart forwards or backwards. On success
    // AStart is the 1-based start and ALen the length (0 for an empty match);
    // on failure both are 0. A search that runs out of its step budget (a
    // pathological pattern) answers no match.
    bool Find(const QChar *Ptr, int StrLen, int &AStart, int &ALen, bool Direction);
    bool FindString(const QString &S, int &AStart, int &ALen, bool Direction)
    {
        return Find(S.constData(), int(S.size()), AStart, ALen, Direction);
    }

    // The pattern is exactly "^", "$" or "^$".
    bool EmptyLine() const;
    // The element a match must begin with, for bucketing rules; null when any.
    const TEasyRegElement *FirstElement() const;

    // The furthest offset from P the last StringMatch depended on: a character
    // it read, or Len when it looked at the end of the text (or gave up). An
    // edit past this offset cannot change that match's answer.
    int LastReach() const { return FReach; }

    // Whether the last search gave up because it ran out of steps.
    bool BudgetExhausted() const { return FExhausted; }
    // Steps allowed for one anchored match, and for a whole Find.
    void SetStepLimits(int64_t PerMatch, int64_t PerFind)
    {
        FMatchLimit = PerMatch;
        FFindLimit = PerFind;
    }

    bool MustCaptureGroups = false;
    QStringList CaptureGroups;

private:
    enum class TResult { Fail, Done, Matched };

    void Compile();
    bool Anchored(int Start, int &Len);
    TResult MatchRange(int From, int To, int &Pos);
    int TestElement(int Index, int &Pos);
    bool Consume(int &Pos, bool InLookahead);
    bool Tick();
    // Back to a backtracking point's look-ahead groups (-1: none open).
    void ResetMatchState(int Look);
    void See(int Pos) { FReach = std::max(FReach, std::min(Pos, FTextLen)); }

    std::vector<TEasyRegElement> FList;
    TEasyStackList FStack;
    bool FCaseSensitive;
    QString FRegExpr;
    bool FLineStart = false;
    const QChar *FText = nullptr; // FPtr: the start of the text being matched
    int FTextLen = 0;
    std::vector<int> FCurrentlyCapturing;
    // The open look-ahead groups, innermost last, as a chain that backtracking
    // points can name: a point resumes with the groups that were open when it
    // was taken, so a look-ahead entered before it still gives its text back.
    struct TLookStart {
        int Pos;   // where the group began
        int Below; // the group it lies in, -1 for none
        int Stack; // backtracking points taken before it
    };
    std::vector<TLookStart> FLookStarts;
    int FLook = -1; // the innermost open group
    bool FPastEnd = false;
    bool FLineEndMatched = false;
    bool FExhausted = false;
    bool FInFind = false;
    int FReach = 0;
    int64_t FSteps = 0;
    int64_t FStepLimit = 0;
    int64_t FMatchLimit = 0;
    int64_t FFindLimit = 0;
    int64_t FFindSteps = 0;
};

} // namespace editor
