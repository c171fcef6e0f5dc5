#pragma once

// A faster matcher for the simple patterns that make up nearly every
// highlighter rule: a line-start mark, then single characters, sets or "."
// each optionally repeated with "*" or "+", then an optional line-end mark and
// look-ahead groups at the end. It is built from the pattern engine's own
// compiled elements and gives the same answers as its anchored match; any
// pattern outside that shape keeps using the pattern engine.

#include "editor/EasyRegExpr.h"

#include <QChar>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace editor {

// Where a repetition's run over a text stopped (see TEasyRuleMatcher::TItem::Last).
struct TEasyRuleRun {
    std::uint64_t Text = UINT64_MAX;
    const QChar *From = nullptr, *To = nullptr, *End = nullptr;
};

class TEasyRuleMatcher {
public:
    // Null when the pattern is not of the simple shape (or captures groups). Without
    // Straight, patterns that never backtrack are matched by the general routine too
    // (the reference the straight one is held to).
    static std::unique_ptr<TEasyRuleMatcher> Compile(const TEasyRegExpr &Expr,
                                                     bool Straight = true);

    // As TEasyRegExpr::StringMatch: anchored at P with Len characters readable.
    // Reach, when given, receives the furthest offset from P the answer
    // depended on (Len when the end of the text was looked at).
    bool Match(const QChar *P, int Len, bool LineStart, int &ALen, bool &LineEndMatched,
               int *Reach = nullptr) const
    {
        if (!FStraight)
            return MatchGeneral(P, Len, LineStart, ALen, LineEndMatched, Reach);
        int reach = 0, end = 0;
        bool lineEnd = false;
        std::uint64_t work = 1;
        const int len = P ? Len : 0;
        const bool ok = FShape != TShape::Other && len > 0
                            ? MatchShaped(P, len, reach, end, work)
                            : MatchStraight(FItems.data(), FItems.data() + FItems.size(), P, len,
                                            LineStart, 0, false, reach, lineEnd, end, work);
        EasyPatternWork() += work;
        ALen = ok ? (end > 1 ? end : 1) : 0;
        LineEndMatched = lineEnd;
        if (Reach)
            *Reach = reach;
        return ok;
    }
    // True when no repetition of the pattern ever gives characters back, so that one
    // pass over the items decides the match.
    bool Straight() const { return FStraight; }

    // False when no text starting with the ASCII unit U can match (U < 128): the
    // highlighter leaves such a rule out of the rules it tries at that character.
    bool CanStartWith(char16_t U) const;

    struct TClass {
        // Members among the first 128 units after the case fold; other units
        // are tested through the fold at match time.
        std::array<bool, 128> Ascii{};
        enum { Char, Set, Any } Kind = Char;
        char16_t Ch = 0;
        TCharSet Members;
        bool SetNegated = false;
    };
    struct TItem {
        enum { Class, LineStart, LineEnd, NegLook, PosLook } Kind = Class;
        TClass C;
        int Min = 1;            // 0 for "*", 1 otherwise
        bool Many = false;      // "*" or "+"
        // Giving back characters of this repetition cannot help what follows it (that
        // fails on any character the repetition takes), so it is taken whole.
        bool Possessive = false;
        std::vector<TItem> Sub; // the look-ahead's items
        // Where this repetition's last run over the current text stopped. A run that
        // starts inside it stops at the same place; without this, the rule tried at
        // every character of a long run would read the run again each time. It is
        // kept here, beside the repetition, because it is read on every token; a
        // matcher serves one thread at a time, as the whole highlighter does.
        using TLastRun = TEasyRuleRun;
        mutable TLastRun Last;
        // Where the straight matcher keeps the run instead: one place per distinct
        // character class, shared by every rule that repeats that class, so that the
        // rules tried one after another at a word (all starting with the same name
        // class) read it once. -1: this item's own place above.
        int SharedRun = -1;
    };

    // Called when the highlighter starts on a line's text: runs remembered from
    // other text no longer apply, even where the same memory holds it.
    static void NewText()
    {
        // Numbers are taken from the shared counter in blocks, so a line costs no
        // atomic operation.
        if (FNextText == FTextLimit) {
            FNextText = TakeTextBlock();
            FTextLimit = FNextText + TextBlock;
        }
        FCurrentText = FNextText++;
    }
    // Names the text the highlighter is on, for other look-aheads that keep per-line
    // state.
    static std::uint64_t CurrentTextId() { return FCurrentText; }

private:
    static constexpr std::uint64_t TextBlock = 1u << 16;
    static std::uint64_t TakeTextBlock();
    static inline thread_local std::uint64_t FCurrentText = 0;
    static inline thread_local std::uint64_t FNextText = 0, FTextLimit = 0;
    // The shared run places, per thread (the text numbers are per thread too).
    static constexpr int SharedRuns = 512;
    static inline thread_local TItem::TLastRun FSharedRuns[SharedRuns];
    void ShareRuns(std::vector<TItem> &Items) const;

    struct TRun {
        const QChar *Text;
        int Len;
        bool LineStart;
        mutable bool LineEnd;
        // Backtracking steps left; a pattern that would need more (only a
        // pathological one can) answers no match, as the pattern engine does.
        mutable qint64 Budget;
        mutable int Reach;
        mutable std::uint64_t Work; // characters read, added to the pattern work once
        std::uint64_t TextId;
        void See(int Pos) const
        {
            const int p = Pos < Len ? Pos : Len;
            if (p > Reach)
                Reach = p;
        }
    };
    bool Test(const TClass &C, char16_t U) const { return U < 128 ? C.Ascii[U] : TestWide(C, U); }
    bool TestWide(const TClass &C, char16_t U) const;
    void MarkPossessive(std::vector<TItem> &Items) const;
    static bool IsStraight(const std::vector<TItem> &Items);
    static bool MatchesAtEnd(const TClass &C)
    {
        return C.Kind == TClass::Any || (C.Kind == TClass::Set && C.SetNegated);
    }
    bool MatchGeneral(const QChar *P, int Len, bool LineStart, int &ALen, bool &LineEndMatched,
                      int *Reach) const;
    bool MatchSeq(const std::vector<TItem> &Items, size_t K, int Pos, bool PastEnd, const TRun &R,
                  int &End) const;
    // MatchSeq for straight items: the same answers, reach and remembered runs, in one
    // pass with nothing to give back.
    inline bool MatchStraight(const TItem *It, const TItem *Stop, const QChar *Text, int Len,
                              bool LineStart, int Pos, bool PastEnd, int &Reach, bool &LineEnd,
                              int &End, std::uint64_t &Work) const;

    // Most rules are one of a few shapes, read without walking the items: one
    // character ("{"), a run ("[#32#9]+"), or a character and a run ("[a-z_][a-z0-9_]*").
    enum class TShape : std::uint8_t { Other, One, Run, OneRun };
    // MatchStraight for those shapes on text of at least one character.
    bool MatchShaped(const QChar *Text, int Len, int &Reach, int &End, std::uint64_t &Work) const
    {
        const TItem &first = FItems[0];
        if (FShape == TShape::Run)
            return RunFrom(first, Text, Len, 0, Reach, End, Work);
        Reach = 0;
        if (!Test(first.C, Text[0].unicode()))
            return false;
        if (FShape == TShape::One) {
            End = 1;
            return true;
        }
        const TItem &run = FItems[1];
        if (Len == 1) {
            // The run is skipped at the end of the text, or fails there.
            Reach = 1;
            End = 1;
            return run.Min == 0;
        }
        return RunFrom(run, Text, Len, 1, Reach, End, Work);
    }
    // The last item of a pattern, a repetition, from Pos < Len.
    bool RunFrom(const TItem &It, const QChar *Text, int Len, int Pos, int &Reach, int &End,
                 std::uint64_t &Work) const
    {
        int max = Pos;
        while (max < Len && Test(It.C, Text[max].unicode()))
            ++max;
        Work += std::uint64_t(max - Pos) + 1;
        Reach = max;
        End = max;
        return max >= Pos + It.Min;
    }

    std::vector<TItem> FItems;
    bool FCaseSensitive = false;
    bool FStraight = false;
    TShape FShape = TShape::Other;
};

inline bool TEasyRuleMatcher::MatchStraight(const TItem *It, const TItem *Stop, const QChar *Text,
                                            int Len, bool LineStart, int Pos, bool PastEnd,
                                            int &Reach, bool &LineEnd, int &End,
                                            std::uint64_t &Work) const
{
    const auto see = [&](int P) {
        const int p = P < Len ? P : Len;
        if (p > Reach)
            Reach = p;
    };
    for (; It != Stop; ++It) {
        switch (It->Kind) {
        case TItem::Class:
            see(Pos);
            if (!It->Many) {
                if (Pos >= Len) {
                    if (!MatchesAtEnd(It->C) || PastEnd)
                        return false;
                    PastEnd = true;
                    break;
                }
                if (!Test(It->C, Text[Pos].unicode()))
                    return false;
                ++Pos;
                break;
            }
            {
                if (Pos >= Len) {
                    if (It->Min > 0)
                        return false;
                    break;
                }
                int max = Pos;
                const QChar *from = Text + Pos;
                const QChar *end = Text + Len;
                auto &last = It->SharedRun >= 0 ? FSharedRuns[It->SharedRun] : It->Last;
                // Addresses compared as numbers: the remembered run may lie in other text.
                const auto at = [](const QChar *p) { return reinterpret_cast<quintptr>(p); };
                if (last.Text == FCurrentText && last.End == end && at(last.From) <= at(from) &&
                    at(from) <= at(last.To)) {
                    max = int(last.To - Text);
                } else {
                    while (max < Len && Test(It->C, Text[max].unicode()))
                        ++max;
                    Work += std::uint64_t(max - Pos) + 1;
                    last = {FCurrentText, from, Text + max, end};
                }
                see(max);
                if (max < Pos + It->Min)
                    return false;
                if (It + 1 == Stop) {
                    End = max;
                    return true;
                }
                Pos = max; // possessive: nothing after it can use what it took
            }
            break;
        case TItem::LineStart:
            if (Pos != 0 || !LineStart)
                return false;
            break;
        case TItem::LineEnd:
            see(Pos);
            if (Pos < Len)
                return false;
            LineEnd = true;
            break;
        case TItem::NegLook:
            see(Pos);
            if (Pos < Len) {
                if (Test(It->C, Text[Pos].unicode()))
                    return false;
            } else {
                if (MatchesAtEnd(It->C) || PastEnd)
                    return false;
                PastEnd = true;
            }
            break;
        case TItem::PosLook: {
            int ignored = 0;
            if (!MatchStraight(It->Sub.data(), It->Sub.data() + It->Sub.size(), Text, Len,
                               LineStart, Pos, PastEnd, Reach, LineEnd, ignored, Work))
                return false;
            if (Pos < Len)
                PastEnd = false;
            break;
        }
        }
    }
    End = Pos;
    return true;
}

} // namespace editor
