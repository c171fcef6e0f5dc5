#include "editor/EasyParserMatch.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace editor {

namespace {

using TElements = std::vector<TEasyRegElement>;

// Reads one character item (a character, an escaped character, a set or ".")
// at I; false when the element there is something else.
bool ReadClass(const TElements &E, size_t &I, bool CaseSensitive, TEasyRuleMatcher::TClass &C)
{
    if (I < E.size() && E[I].Kind == rkEscaped && !E[I].Negated)
        ++I; // the marker; the character follows
    if (I >= E.size())
        return false;
    const TEasyRegElement &e = E[I];
    if (e.Negated || e.IsEnd)
        return false;
    switch (e.Kind) {
    case rkChar:
        C.Kind = TEasyRuleMatcher::TClass::Char;
        C.Ch = e.Char;
        break;
    case rkCharSet:
        C.Kind = TEasyRuleMatcher::TClass::Set;
        C.Members = e.CharSet;
        C.SetNegated = e.SetNegated;
        break;
    case rkAnyChar:
        C.Kind = TEasyRuleMatcher::TClass::Any;
        break;
    default:
        return false;
    }
    ++I;
    for (char16_t u = 0; u < 128; ++u) {
        const char16_t f = CaseSensitive ? u : FoldUnit(u);
        switch (C.Kind) {
        case TEasyRuleMatcher::TClass::Char:
            C.Ascii[u] = f == C.Ch;
            break;
        case TEasyRuleMatcher::TClass::Set:
            C.Ascii[u] = C.Members.Contains(f) != C.SetNegated;
            break;
        case TEasyRuleMatcher::TClass::Any:
            C.Ascii[u] = true;
            break;
        }
    }
    return true;
}

// Reads items from I up to (not including) Stop; false for any shape the
// matcher does not handle.
bool ReadItems(const TElements &E, size_t &I, size_t Stop, bool CaseSensitive, bool InLook,
               std::vector<TEasyRuleMatcher::TItem> &Items)
{
    using TItem = TEasyRuleMatcher::TItem;
    while (I < Stop) {
        const TEasyRegElement &e = E[I];
        if (e.IsEnd)
            return true;
        TItem item;
        if (e.Kind == rkLineStart) {
            if (!Items.empty() || InLook || e.Negated)
                return false;
            item.Kind = TItem::LineStart;
            ++I;
        } else if (e.Kind == rkLineEnd) {
            // Also in a look-ahead ("{?=:$}"): the line's end is looked at
            // where the look-ahead stands, as the pattern engine does.
            if (e.Negated)
                return false;
            item.Kind = TItem::LineEnd;
            ++I;
        } else if (e.Kind == rkGroupOpen && e.Char == 0) {
            // An implicit group around one character item and its operator.
            const size_t open = I++;
            if (!ReadClass(E, I, CaseSensitive, item.C))
                return false;
            if (I + 1 >= E.size() || E[I].Kind != rkGroupClose || E[I].Char != 0 ||
                E[open].RangeEnd != int(I))
                return false;
            const TEasyRegKind op = E[I + 1].Kind;
            if (op == rkZeroOrMore)
                item.Min = 0;
            else if (op != rkOneOrMore)
                return false;
            item.Many = true;
            I += 2;
        } else if (e.Kind == rkGroupOpen && e.IsLookGroup && !InLook) {
            // Find the group's close; look-aheads do not nest in this shape.
            size_t close = I + 1;
            while (close < E.size() && !(E[close].Kind == rkGroupClose && E[close].IsLookGroup))
                ++close;
            if (close >= E.size())
                return false;
            size_t j = I + 1;
            if (e.LookaheadNegative) {
                item.Kind = TItem::NegLook;
                if (!ReadClass(E, j, CaseSensitive, item.C) || j != close)
                    return false;
            } else {
                item.Kind = TItem::PosLook;
                if (!ReadItems(E, j, close, CaseSensitive, true, item.Sub) || j != close)
                    return false;
            }
            I = close + 1;
        } else {
            if (e.RangeEnd != -1)
                return false;
            if (!ReadClass(E, I, CaseSensitive, item.C))
                return false;
        }
        // Look-aheads and the line end may only be followed by more of them.
        if (!Items.empty()) {
            const auto prev = Items.back().Kind;
            if ((prev == TItem::NegLook || prev == TItem::PosLook || prev == TItem::LineEnd) &&
                (item.Kind == TItem::Class || item.Kind == TItem::LineStart))
                return false;
        }
        Items.push_back(std::move(item));
    }
    return true;
}

} // namespace

namespace {

// Which text the remembered runs belong to: a number never given twice, in any thread,
// so a run remembered over one text is never taken for a run over another.
std::atomic<std::uint64_t> TextCounter{1};

} // namespace

void TEasyRuleMatcher::ShareRuns(std::vector<TItem> &Items) const
{
    // Classes are told apart by what they accept: every unit below 256 through the
    // same test the match uses, and for the rest how that test decides.
    static std::mutex lock;
    static std::map<std::string, int> places;
    for (TItem &it : Items) {
        if (it.Kind == TItem::PosLook)
            ShareRuns(it.Sub);
        if (it.Kind != TItem::Class || !it.Many)
            continue;
        std::string key(256 + 8, '\0');
        for (char16_t u = 0; u < 256; ++u)
            key[u] = Test(it.C, u) ? 1 : 0;
        key[256] = char(it.C.Kind);
        key[257] = char(FCaseSensitive);
        key[258] = char(it.C.SetNegated);
        key[259] = char(it.C.Ch & 0xFF);
        key[260] = char(it.C.Ch >> 8);
        if (it.C.Kind == TClass::Set) {
            // Members above 255 never count, but the fold may bring a wide unit into range.
            for (char16_t u = 0; u < 256; ++u)
                key.push_back(it.C.Members.Contains(u) ? '1' : '0');
        }
        const std::lock_guard<std::mutex> guard(lock);
        const auto found = places.find(key);
        if (found != places.end()) {
            it.SharedRun = found->second;
        } else if (int(places.size()) < SharedRuns) {
            it.SharedRun = int(places.size());
            places.emplace(std::move(key), it.SharedRun);
        }
    }
}

std::uint64_t TEasyRuleMatcher::TakeTextBlock()
{
    return TextCounter.fetch_add(TextBlock, std::memory_order_relaxed);
}

bool TEasyRuleMatcher::IsStraight(const std::vector<TItem> &Items)
{
    for (size_t k = 0; k < Items.size(); ++k) {
        const TItem &it = Items[k];
        if (it.Kind == TItem::PosLook && !IsStraight(it.Sub))
            return false;
        if (it.Kind == TItem::Class && it.Many && !it.Possessive && k + 1 != Items.size())
            return false;
    }
    return true;
}

std::unique_ptr<TEasyRuleMatcher> TEasyRuleMatcher::Compile(const TEasyRegExpr &Expr, bool Straight)
{
    if (Expr.MustCaptureGroups)
        return nullptr;
    const TElements &e = Expr.Elements();
    auto m = std::unique_ptr<TEasyRuleMatcher>(new TEasyRuleMatcher);
    m->FCaseSensitive = Expr.CaseSensitive();
    size_t i = 0;
    if (!ReadItems(e, i, e.size(), m->FCaseSensitive, false, m->FItems))
        return nullptr;
    if (i >= e.size() || !e[i].IsEnd || i + 1 != e.size())
        return nullptr;
    m->MarkPossessive(m->FItems);
    m->FStraight = Straight && IsStraight(m->FItems);
    if (m->FStraight) {
        m->ShareRuns(m->FItems);
        const auto &it = m->FItems;
        const auto isClass = [&](size_t k, bool Many) {
            return it[k].Kind == TItem::Class && it[k].Many == Many;
        };
        if (it.size() == 1 && isClass(0, false))
            m->FShape = TShape::One;
        else if (it.size() == 1 && isClass(0, true))
            m->FShape = TShape::Run;
        else if (it.size() == 2 && isClass(0, false) && isClass(1, true))
            m->FShape = TShape::OneRun;
    }
    return m;
}

void TEasyRuleMatcher::MarkPossessive(std::vector<TItem> &Items) const
{
    // Over the first 256 units exactly; a class reaching beyond them is taken to share
    // every such character with another that does.
    auto beyond = [](const TClass &C) {
        return C.Kind == TClass::Any || (C.Kind == TClass::Set && C.SetNegated) ||
               (C.Kind == TClass::Char && C.Ch >= 256);
    };
    auto disjoint = [&](const TClass &A, const TClass &B) {
        if (beyond(A) && beyond(B))
            return false;
        for (char16_t u = 0; u < 256; ++u)
            if (Test(A, u) && Test(B, u))
                return false;
        return true;
    };
    auto within = [&](const TClass &A, const TClass &B) { // every character of A is in B
        if (A.Kind == TClass::Char && A.Ch >= 256)
            return Test(B, A.Ch);
        if (beyond(A) && !(B.Kind == TClass::Any || (B.Kind == TClass::Set && B.SetNegated)))
            return false;
        for (char16_t u = 0; u < 256; ++u)
            if (Test(A, u) && !Test(B, u))
                return false;
        return true;
    };
    for (size_t k = 0; k < Items.size(); ++k) {
        TItem &it = Items[k];
        if (it.Kind == TItem::PosLook)
            MarkPossessive(it.Sub);
        if (it.Kind != TItem::Class || !it.Many)
            continue;
        // Backtracking would restart what follows on a character the repetition took;
        // the repetition is possessive when that restart fails at once whatever the
        // character.
        // What follows, from J on, decides; unset while it matches nothing there.
        // A look-ahead reads the same character, so its items decide as the
        // pattern's own would, and when they match nothing what follows it does.
        std::function<std::optional<bool>(const std::vector<TItem> &, size_t)> decide =
            [&](const std::vector<TItem> &Seq, size_t J) -> std::optional<bool> {
            for (; J < Seq.size(); ++J) {
                const TItem &next = Seq[J];
                if (next.Kind == TItem::Class) {
                    if (!disjoint(it.C, next.C))
                        return false;
                    if (next.Many && next.Min == 0)
                        continue; // matches nothing there, and what follows it decides
                    return true;
                }
                if (next.Kind == TItem::NegLook)
                    return within(it.C, next.C);
                if (next.Kind == TItem::PosLook) {
                    if (const auto inside = decide(next.Sub, 0))
                        return inside;
                    continue;
                }
                return next.Kind == TItem::LineEnd;
            }
            return std::nullopt;
        };
        // Nothing after it at all: what follows can only match where it ends.
        it.Possessive = decide(Items, k + 1).value_or(true);
    }
}

bool TEasyRuleMatcher::CanStartWith(char16_t U) const
{
    // Only the first item that reads a character can rule the text out: a line-start
    // mark passes over to it, anything else may match without reading.
    size_t k = 0;
    if (k < FItems.size() && FItems[k].Kind == TItem::LineStart)
        ++k;
    if (k >= FItems.size() || U >= 128)
        return true;
    const TItem &it = FItems[k];
    if (it.Kind != TItem::Class || (it.Many && it.Min == 0))
        return true;
    return it.C.Ascii[U];
}

bool TEasyRuleMatcher::TestWide(const TClass &C, char16_t U) const
{
    const char16_t f = FCaseSensitive ? U : FoldUnit(U);
    switch (C.Kind) {
    case TClass::Char:
        return f == C.Ch;
    case TClass::Set:
        return C.Members.Contains(f) != C.SetNegated;
    case TClass::Any:
        return true;
    }
    return false;
}

bool TEasyRuleMatcher::MatchSeq(const std::vector<TItem> &Items, size_t K, int Pos, bool PastEnd,
                                const TRun &R, int &End) const
{
    for (; K < Items.size(); ++K) {
        const TItem &it = Items[K];
        switch (it.Kind) {
        case TItem::LineStart:
            if (Pos != 0 || !R.LineStart)
                return false;
            break;
        case TItem::LineEnd:
            R.See(Pos);
            if (Pos < R.Len)
                return false;
            R.LineEnd = true;
            break;
        case TItem::NegLook:
            R.See(Pos);
            if (Pos < R.Len) {
                if (Test(it.C, R.Text[Pos].unicode()))
                    return false;
            } else {
                // At the end "." and negated sets count as matching there (so
                // the look-ahead fails); anything else lets it pass but uses up
                // the one consume-nothing step of the end.
                if (MatchesAtEnd(it.C) || PastEnd)
                    return false;
                PastEnd = true;
            }
            break;
        case TItem::PosLook: {
            int ignored = 0;
            if (!MatchSeq(it.Sub, 0, Pos, PastEnd, R, ignored))
                return false;
            if (Pos < R.Len)
                PastEnd = false;
            break;
        }
        case TItem::Class:
            R.See(Pos);
            if (!it.Many) {
                if (Pos >= R.Len) {
                    // "." and negated sets match the end, consuming nothing,
                    // once.
                    if (!MatchesAtEnd(it.C) || PastEnd)
                        return false;
                    PastEnd = true;
                    break;
                }
                if (!Test(it.C, R.Text[Pos].unicode()))
                    return false;
                ++Pos;
                break;
            }
            {
                if (Pos >= R.Len) {
                    if (it.Min > 0)
                        return false;
                    break; // the repetition is skipped at the end
                }
                int max = Pos;
                {
                    const auto at = [](const QChar *p) { return reinterpret_cast<quintptr>(p); };
                    const QChar *from = R.Text + Pos;
                    const QChar *end = R.Text + R.Len;
                    auto &last = it.Last;
                    if (last.Text == R.TextId && last.End == end && at(last.From) <= at(from) &&
                        at(from) <= at(last.To)) {
                        max = int(last.To - R.Text);
                    } else {
                        while (max < R.Len && Test(it.C, R.Text[max].unicode()))
                            ++max;
                        R.Work += std::uint64_t(max - Pos) + 1;
                        last = {R.TextId, from, R.Text + max, end};
                    }
                }
                R.See(max);
                const int min = Pos + it.Min;
                if (max < min)
                    return false;
                if (K + 1 == Items.size()) {
                    End = max;
                    return true;
                }
                if (it.Possessive) {
                    Pos = max;
                    break;
                }
                for (int p = max; p >= min; --p) {
                    if (--R.Budget < 0) {
                        R.See(R.Len);
                        return false;
                    }
                    if (MatchSeq(Items, K + 1, p, false, R, End))
                        return true;
                }
                return false;
            }
        }
    }
    End = Pos;
    return true;
}

bool TEasyRuleMatcher::MatchGeneral(const QChar *P, int Len, bool LineStart, int &ALen,
                                    bool &LineEndMatched, int *Reach) const
{
    TRun r{P, P ? Len : 0, LineStart,   false, std::max<qint64>(100000, 64 * qint64(Len)),
           0, 1,           FCurrentText};
    int end = 0;
    const bool ok = MatchSeq(FItems, 0, 0, false, r, end);
    EasyPatternWork() += r.Work;
    ALen = ok ? std::max(end, 1) : 0;
    LineEndMatched = r.LineEnd;
    if (Reach)
        *Reach = r.Reach;
    return ok;
}

} // namespace editor
