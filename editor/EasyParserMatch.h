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

class TEasyRuleMatcher {
public:
    // Null when the pattern is not of the simple shape (or captures groups).
    static std::unique_ptr<TEasyRuleMatcher> Compile(const TEasyRegExpr &Expr);

    // As TEasyRegExpr::StringMatch: anchored at P with Len characters readable.
    // Reach, when given, receives the furthest offset from P the answer
    // depended on (Len when the end of the text was looked at).
    bool Match(const QChar *P, int Len, bool LineStart, int &ALen, bool &LineEndMatched,
               int *Reach = nullptr) const;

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
        struct TLastRun {
            std::uint64_t Text = UINT64_MAX;
            const QChar *From = nullptr, *To = nullptr, *End = nullptr;
        };
        mutable TLastRun Last;
    };

    // Called when the highlighter starts on a line's text: runs remembered from
    // other text no longer apply, even where the same memory holds it.
    static void NewText();
    // Names the text the highlighter is on, for other look-aheads that keep per-line
    // state.
    static std::uint64_t CurrentTextId();

private:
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
    bool Test(const TClass &C, char16_t U) const;
    void MarkPossessive(std::vector<TItem> &Items) const;
    static bool MatchesAtEnd(const TClass &C);
    bool MatchSeq(const std::vector<TItem> &Items, size_t K, int Pos, bool PastEnd, const TRun &R,
                  int &End) const;

    std::vector<TItem> FItems;
    bool FCaseSensitive = false;
};

} // namespace editor
