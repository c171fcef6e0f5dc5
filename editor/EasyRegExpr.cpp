/*
 * Compiles a mask into a flat list of elements and matches it against one line of text by
 * backtracking. Compile writes operators after their operands and stores in each operand element
 * where its repeated range ends. MatchRange walks that list, asks TestElement about each element
 * and leaves resume points on FStack; Anchored takes them back one by one when a walk fails.
 * StringMatch tries a single position, while Find moves Anchored along the line. Text state, look
 * groups and step counts live in members shared by these methods, so a matcher object serves one
 * match at a time.
 */
#include "editor/EasyRegExpr.h"

namespace editor {

EEasyRegExprError::EEasyRegExprError(const QString &Pattern, int APosition)
    : EEasyError(QStringLiteral("%1 is invalid mask at (%2)").arg(Pattern).arg(APosition)),
      Position(APosition)
{
}

namespace {

// These stand after their operand in the list. Even "|" does: it belongs to the item on its left,
// and the right side is simply what follows.
bool IsOperator(QChar c)
{
    return c == u'*' || c == u'+' || c == u'|';
}

} // namespace

// The case flag and the pattern must be set before Compile, which folds characters by the one and
// reads the other. A bad mask throws EEasyRegExprError out of the constructor, so no half-built
// matcher remains.
TEasyRegExpr::TEasyRegExpr(const QString &RegExpr, bool CaseSensitive)
    : FCaseSensitive(CaseSensitive), FRegExpr(RegExpr)
{
    FStack.SetCapacity(16);
    Compile();
}

void TEasyRegExpr::Compile()
{
    const QString &p = FRegExpr;
    const int n = int(p.size());
    FList.clear();

    struct Group {
        int Open;       // element index
        int PatternPos; // 0-based position of "{"
        bool Negated;
        bool Look;
        bool LookNeg;
    };
    // Groups still open, innermost last. prev tells whether an operator may come now: only after
    // an item, so "*a", "a**", "{*" and "^*" are refused.
    std::vector<Group> groups;
    enum class Prev { None, Item, Anchor, Op } prev = Prev::None;
    int itemStart = -1;
    bool negateNext = false;

    // Throws, so the code after a call to it does not run. Positions are counted from 0 here and
    // reported from 1.
    auto fail = [&](int pos0) { throw EEasyRegExprError(p, pos0 + 1); };
    auto fold = [&](char16_t c) { return FCaseSensitive ? c : FoldUnit(c); };
    // Gives an element the marks of the groups around it: negated if any open group is, lookahead
    // with the sign of the nearest look group. A group is therefore pushed before its opening
    // element is added and popped after its closing one.
    auto addElement = [&](TEasyRegElement e) {
        bool groupNegated = false;
        for (const Group &g : groups)
            groupNegated = groupNegated || g.Negated;
        e.Negated = e.Negated || groupNegated;
        for (auto it = groups.rbegin(); it != groups.rend(); ++it) {
            if (it->Look) {
                e.Lookahead = true;
                e.LookaheadNegative = it->LookNeg;
                break;
            }
        }
        FList.push_back(e);
        return int(FList.size()) - 1;
    };
    // "#nnn" at i: the code and the index after the digits.
    auto readCode = [&](int i, char16_t &code) {
        int j = i + 1;
        uint32_t v = 0;
        // Takes as many decimal digits as follow: "#65" is code 65, but "#651" is code 651. The
        // test on v stops the loop before the 32-bit value can overflow; codes above 65535 are
        // refused.
        while (j < n && p[j] >= u'0' && p[j] <= u'9' && v <= 0xFFFF) {
            v = v * 10 + (p[j].unicode() - u'0');
            ++j;
        }
        if (j == i + 1 || v > 0xFFFF)
            fail(i);
        code = char16_t(v);
        return j;
    };

    int i = 0;
    while (i < n) {
        const QChar c = p[i];
        if (IsOperator(c)) {
            if (prev != Prev::Item)
                fail(i);
            // Marks the operand with the index of its last element. Ranges set earlier stay,
            // because they belong to inner operators. In "{ab*}+" the elements 2 to 4 (the group
            // around b) get 4, then 0, 1, 5 and 6 get 6. MatchRange relies on the operator
            // standing directly behind that index.
            const int last = int(FList.size()) - 1;
            for (int k = itemStart; k <= last; ++k)
                if (FList[k].RangeEnd == -1)
                    FList[k].RangeEnd = last;
            TEasyRegElement op;
            op.Kind = c == u'*' ? rkZeroOrMore : (c == u'+' ? rkOneOrMore : rkFirstAlternative);
            addElement(op);
            prev = Prev::Op;
            ++i;
            continue;
        }
        // Only sets a flag, which the next anchor, group or item takes and clears. "!!a" is thus
        // the same as "!a", and a "!" at the very end has nothing to apply to and fails.
        if (c == u'!') {
            if (i == n - 1)
                fail(i);
            negateNext = true;
            ++i;
            continue;
        }
        if (c == u'^' || c == u'$') {
            TEasyRegElement e;
            e.Kind = c == u'^' ? rkLineStart : rkLineEnd;
            e.Negated = negateNext;
            negateNext = false;
            addElement(e);
            prev = Prev::Anchor;
            itemStart = -1;
            ++i;
            continue;
        }
        if (c == u'{') {
            // The negation is taken into the group, from where addElement passes it to every
            // element inside.
            Group g{0, i, negateNext, false, false};
            int j = i + 1;
            if (j < n && p[j] == u'?') {
                if (j + 1 >= n || (p[j + 1] != u'=' && p[j + 1] != u'!'))
                    fail(j + 1);
                g.Look = true;
                g.LookNeg = p[j + 1] == u'!';
                j += 2;
            }
            negateNext = false;
            groups.push_back(g);
            TEasyRegElement e;
            e.Kind = rkGroupOpen;
            e.Char = u'{';
            e.IsLookGroup = g.Look;
            groups.back().Open = addElement(e);
            prev = Prev::None;
            i = j;
            continue;
        }
        if (c == u'}') {
            if (groups.empty())
                fail(i);
            TEasyRegElement e;
            e.Kind = rkGroupClose;
            e.Char = u'}';
            e.IsLookGroup = groups.back().Look;
            addElement(e);
            // An operator after "}" covers the whole group, from its opening element on.
            itemStart = groups.back().Open;
            groups.pop_back();
            prev = Prev::Item;
            ++i;
            continue;
        }

        // A single item: character, "#nnn", "\c", ".", or a set.
        std::vector<TEasyRegElement> item;
        int j = i;
        TEasyRegElement e;
        e.Negated = negateNext;
        negateNext = false;
        if (c == u'\\') {
            if (i == n - 1)
                fail(i);
            // An escaped character becomes two elements: a marker that consumes nothing, and the
            // character itself. FirstElement returns the marker, which is why it carries the
            // folded character too.
            TEasyRegElement marker = e;
            marker.Kind = rkEscaped;
            marker.Char = fold(p[i + 1].unicode());
            item.push_back(marker);
            e.Kind = rkChar;
            e.Char = marker.Char;
            item.push_back(e);
            j = i + 2;
        } else if (c == u'#') {
            char16_t code = 0;
            j = readCode(i, code);
            e.Kind = rkChar;
            e.Char = fold(code);
            item.push_back(e);
        } else if (c == u'.') {
            e.Kind = rkAnyChar;
            item.push_back(e);
            j = i + 1;
        } else if (c == u'[') {
            e.Kind = rkCharSet;
            j = i + 1;
            if (j < n && p[j] == u'^') {
                e.SetNegated = true;
                ++j;
            }
            bool any = false;
            int prevMember = -1;
            for (;;) {
                if (j >= n)
                    fail(i);
                const QChar m = p[j];
                if (m == u']')
                    break;
                // Reads one set member and moves k behind it. A backslash makes "]" and "-" plain
                // members.
                auto readMember = [&](int &k) -> char16_t {
                    if (k >= n)
                        fail(i);
                    if (p[k] == u'\\' && k + 1 < n) {
                        k += 2;
                        return p[k - 1].unicode();
                    }
                    if (p[k] == u'#') {
                        char16_t code = 0;
                        k = readCode(k, code);
                        return code;
                    }
                    return p[k++].unicode();
                };
                // A range needs a member before it and one after it. Its end cannot start another
                // range, so "a-c-e" in a set fails at the second "-", as does a "-" right before
                // "]".
                if (m == u'-') {
                    if (prevMember < 0)
                        fail(j);
                    int k = j + 1;
                    if (k >= n || p[k] == u']')
                        fail(j);
                    const char16_t hi = fold(readMember(k));
                    e.CharSet.IncludeRange(char16_t(prevMember), hi);
                    prevMember = -1;
                    j = k;
                    continue;
                }
                int k = j;
                const char16_t member = fold(readMember(k));
                if (member < 255)
                    e.CharSet.Include(member);
                prevMember = member;
                any = true;
                j = k;
            }
            if (!any)
                fail(j);
            e.CharSet.Exclude(255);
            item.push_back(e);
            ++j; // past "]"
        } else {
            e.Kind = rkChar;
            e.Char = fold(c.unicode());
            item.push_back(e);
            j = i + 1;
        }

        // An operator after a single item applies to an implicit group around it.
        const bool wrap = j < n && IsOperator(p[j]);
        if (wrap) {
            TEasyRegElement open;
            // Char stays unset here, unlike in a written "{"; TestElement looks at it so that
            // implicit groups are not captured.
            open.Kind = rkGroupOpen;
            itemStart = addElement(open);
        } else {
            itemStart = int(FList.size());
        }
        for (const TEasyRegElement &x : item)
            addElement(x);
        if (wrap) {
            TEasyRegElement close;
            close.Kind = rkGroupClose;
            addElement(close);
        }
        prev = Prev::Item;
        i = j;
    }
    if (!groups.empty())
        fail(groups.back().PatternPos);
    // Added last and without addElement. Reaching it means that the whole pattern has been
    // matched.
    TEasyRegElement end;
    end.IsEnd = true;
    FList.push_back(end);
}

bool TEasyRegExpr::EmptyLine() const
{
    return FRegExpr == u"^" || FRegExpr == u"$" || FRegExpr == u"^$";
}

// Finds the first element that stands for a character, looking past groups and anchors; null when
// there is none. After "^", a character repeated by "*" is not required, so the operator is
// returned instead: "^a*" gives the "*" element, "a*" gives the "a". The pointer goes into FList
// and ends with it.
const TEasyRegElement *TEasyRegExpr::FirstElement() const
{
    bool afterLineStart = false;
    for (size_t i = 0; i < FList.size(); ++i) {
        const TEasyRegElement &e = FList[i];
        if (e.IsEnd)
            return nullptr;
        switch (e.Kind) {
        case rkChar:
        case rkCharSet:
            if (afterLineStart) {
                size_t j = i + 1;
                while (j < FList.size() && FList[j].Kind == rkGroupClose && !FList[j].IsEnd)
                    ++j;
                if (j < FList.size() && FList[j].Kind == rkZeroOrMore)
                    return &FList[j];
            }
            return &e;
        case rkAnyChar:
        case rkEscaped:
            return &e;
        case rkLineStart:
            afterLineStart = true;
            break;
        default:
            break;
        }
    }
    return nullptr;
}

// Called for every element visited. Once the budget is spent FExhausted stays set, and Anchored
// and Find give up instead of trying other ways.
bool TEasyRegExpr::Tick()
{
    ++EasyPatternWork();
    if (++FSteps > FStepLimit) {
        FExhausted = true;
        See(FTextLen);
        return false;
    }
    return true;
}

// Steps over one character and adds it to every group now being captured: "{a{b}}" on "ab" yields
// "ab" and "b". Characters read in a look group are not captured.
bool TEasyRegExpr::Consume(int &Pos, bool InLookahead)
{
    See(Pos);
    // "a." therefore matches the text "a", while "a.." does not.
    if (Pos >= FTextLen) {
        // Matching "any character" at the end consumes nothing, once.
        if (FPastEnd)
            return false;
        FPastEnd = true;
        return true;
    }
    if (MustCaptureGroups && !InLookahead)
        for (int g : FCurrentlyCapturing)
            CaptureGroups[g].append(FText[Pos]);
    ++Pos;
    return true;
}

// Answers 0 for no match, 1 for the end of the pattern, 2 for a match that consumes nothing and 3
// for one that takes a character. Advancing is left to the caller; Pos changes here only when a
// look group closes.
int TEasyRegExpr::TestElement(int Index, int &Pos)
{
    const TEasyRegElement &e = FList[Index];
    if (e.IsEnd)
        return 1;
    const bool atEnd = Pos >= FTextLen;
    const char16_t c = atEnd ? 0 : FText[Pos].unicode();
    See(Pos);
    switch (e.Kind) {
    case rkChar:
        return !atEnd && (FCaseSensitive ? c : FoldUnit(c)) == e.Char ? 3 : 0;
    case rkAnyChar:
        return 3;
    case rkCharSet: {
        bool member = false;
        if (!atEnd) {
            const char16_t f = FCaseSensitive ? c : FoldUnit(c);
            member = e.CharSet.Contains(f);
        }
        return member != e.SetNegated ? 3 : 0;
    }
    case rkLineStart:
        return Pos == 0 && FLineStart ? 2 : 0;
    case rkLineEnd:
        if (!atEnd)
            return 0;
        FLineEndMatched = true;
        return 2;
    case rkGroupOpen:
    case rkGroupClose:
        if (e.Char != 0) {
            const bool open = e.Kind == rkGroupOpen;
            if (e.IsLookGroup) {
                if (open) {
                    // Below links to the enclosing look group. Entries are not removed when a
                    // group closes, since resume points on FStack refer to them by index; Anchored
                    // clears them for each attempt.
                    FLookStarts.push_back(TLookStart{Pos, FLook, FStack.Count()});
                    FLook = int(FLookStarts.size()) - 1;
                } else if (FLook >= 0) {
                    const TLookStart &look = FLookStarts[size_t(FLook)];
                    // Going back to where the group began makes it zero-width: "a{?=b}" on "ab"
                    // reads the b but ends at 1.
                    Pos = look.Pos;
                    FLook = look.Below;
                    // Another way through the group would end here too: the
                    // points taken inside it could only repeat what follows.
                    FStack.SetCount(look.Stack);
                    if (Pos < FTextLen)
                        FPastEnd = false;
                }
            } else if (MustCaptureGroups) {
                if (open) {
                    // Each pass through a group adds a new string, so "{ab}*" on "abab" captures
                    // two.
                    CaptureGroups.append(QString());
                    FCurrentlyCapturing.push_back(int(CaptureGroups.size()) - 1);
                } else if (!FCurrentlyCapturing.empty()) {
                    FCurrentlyCapturing.pop_back();
                }
            }
        }
        return 2;
    default:
        return 2;
    }
}

// Matches elements From to To starting at Pos. Done means the range was passed and the caller goes
// on at Pos; Matched means the whole pattern is satisfied, and callers hand it straight up.
TEasyRegExpr::TResult TEasyRegExpr::MatchRange(int From, int To, int &Pos)
{
    int i = From;
    while (i <= To) {
        if (!Tick())
            return TResult::Fail;
        const TEasyRegElement &e = FList[i];
        // A range equal to To is the operand this very call was made for, so its elements are
        // taken one at a time; without that test the call would recurse forever.
        if (e.RangeEnd >= i && e.RangeEnd != To) {
            // A repeated range that is not the one being matched.
            const int rEnd = e.RangeEnd;
            const TEasyRegKind op = FList[rEnd + 1].Kind;
            const int next = rEnd + 2;
            See(Pos);
            // With no text left "*" and "|" skip their operand, while "+" fails.
            if (Pos >= FTextLen) {
                if (op == rkOneOrMore)
                    return TResult::Fail;
                i = next;
                continue;
            }
            // The first pass of "+" leaves no resume point of its own, because it may not be given
            // up.
            if (op == rkOneOrMore) {
                int p = Pos;
                const TResult r = MatchRange(i, rEnd, p);
                if (r == TResult::Matched) {
                    Pos = p;
                    return r;
                }
                if (r == TResult::Fail || p == Pos)
                    return TResult::Fail;
                Pos = p;
            }
            while (Pos < FTextLen) {
                See(Pos);
                // Greedy: shorter repetitions are reached through these points.
                const int mark = FStack.Add(TEasyStackItem{Pos, next, FLook});
                int p = Pos;
                const TResult r = MatchRange(i, rEnd, p);
                if (r == TResult::Matched) {
                    Pos = p;
                    return r;
                }
                // A pass that consumed nothing would repeat without end, so it stops the loop like
                // a failed one.
                if (r == TResult::Fail || p == Pos) {
                    // We go on from this very point ourselves.
                    if (FStack.Count() == mark + 1)
                        FStack.SetCount(mark);
                    break;
                }
                Pos = p;
                // Once the left side has consumed text, the rest of the pattern is skipped: "a|bc"
                // on "abc" matches just "a".
                if (op == rkFirstAlternative)
                    return TResult::Matched;
                if (FExhausted)
                    return TResult::Fail;
            }
            See(Pos);
            i = next;
            continue;
        }

        const bool inLook = e.Lookahead;
        const bool negLook = inLook && e.LookaheadNegative;
        // Inside a look group only the sign of the group counts, not a "!" on the element.
        const bool negated = inLook ? negLook : e.Negated;
        switch (TestElement(i, Pos)) {
        case 1:
            return negated ? TResult::Fail : TResult::Matched;
        case 2:
            ++i;
            break;
        case 3:
            if (negated && negLook)
                return TResult::Fail;
            if (!Consume(Pos, inLook))
                return TResult::Fail;
            ++i;
            break;
        default: // 0
            if (!negated && !negLook)
                return TResult::Fail;
            if (!Consume(Pos, inLook))
                return TResult::Fail;
            if (!inLook)
                return TResult::Matched;
            ++i;
            break;
        }
    }
    return TResult::Done;
}

void TEasyRegExpr::ResetMatchState(int Look)
{
    FLook = Look;
    FCurrentlyCapturing.clear();
    FPastEnd = false;
}

// Tries the pattern at exactly Start. The loop takes the newest resume point first, so longer
// repetitions are tried before shorter ones.
bool TEasyRegExpr::Anchored(int Start, int &Len)
{
    FStack.SetCount(0);
    CaptureGroups.clear();
    FLookStarts.clear();
    ResetMatchState(-1);
    FSteps = 0;
    const int64_t perMatch =
        FMatchLimit > 0 ? FMatchLimit : std::max<int64_t>(100000, 64 * int64_t(FTextLen));
    FStepLimit = perMatch;
    if (FInFind) {
        // Inside a Find the whole search shares one budget.
        const int64_t perFind =
            FFindLimit > 0 ? FFindLimit : std::max<int64_t>(2000000, 256 * int64_t(FTextLen));
        // If earlier attempts used 1950000 of 2000000 steps, this one gets 50000 rather than
        // 100000.
        FStepLimit = std::min(perMatch, std::max<int64_t>(0, perFind - FFindSteps));
    }
    const int last = int(FList.size()) - 1;
    int i = 0, pos = Start;
    bool ok = false;
    for (;;) {
        const TResult r = MatchRange(i, last, pos);
        if (r != TResult::Fail) {
            ok = true;
            break;
        }
        if (FExhausted || FStack.Count() == 0)
            break;
        const TEasyStackItem top = *FStack.Get(FStack.Count() - 1);
        FStack.SetCount(FStack.Count() - 1);
        i = top.Element;
        pos = top.Pos;
        ResetMatchState(top.Look);
    }
    FFindSteps += FSteps;
    FStack.SetCount(0);
    Len = pos - Start;
    return ok;
}

// A negative Len means that the text ends at a zero character. ALen is at least 1 on success, even
// for a zero-width match, and 0 on failure; Find reports such a match with length 0.
bool TEasyRegExpr::StringMatch(const QChar *P, int Len, bool LineStart, int &ALen,
                               bool &LineEndMatched)
{
    if (Len < 0) {
        Len = 0;
        if (P)
            while (P[Len].unicode() != 0)
                ++Len;
    }
    FText = P;
    FTextLen = P ? Len : 0;
    FLineStart = LineStart;
    FLineEndMatched = false;
    FExhausted = false;
    FFindSteps = 0;
    FReach = 0;
    int len = 0;
    const bool ok = Anchored(0, len);
    ALen = ok ? std::max(len, 1) : 0;
    LineEndMatched = FLineEndMatched;
    return ok;
}

// AStart counts from 1, both as the place to start and as the result; it and ALen are 0 when
// nothing is found. In "abcb" a search for "b" from 3 gives 4 forwards and 2 backwards.
bool TEasyRegExpr::Find(const QChar *Ptr, int StrLen, int &AStart, int &ALen, bool Direction)
{
    FExhausted = false;
    FFindSteps = 0;
    if (StrLen < 0 || !Ptr)
        StrLen = 0;
    // "$" is answered without matching, as its place behind the last character lies outside the
    // positions the loop below visits.
    if (FRegExpr == u"$") {
        if (Direction || AStart == StrLen) {
            AStart = StrLen + 1;
            ALen = 0;
            return true;
        }
        AStart = ALen = 0;
        return false;
    }
    if (StrLen == 0) {
        if (EmptyLine()) {
            AStart = 1;
            ALen = 0;
            return true;
        }
        AStart = ALen = 0;
        return false;
    }
    int s = std::min(AStart, StrLen);
    if (s < 1)
        s = 1;
    FText = Ptr;
    FTextLen = StrLen;
    FLineStart = true;
    FLineEndMatched = false;
    // All anchored attempts of one search share one budget.
    FInFind = true;
    // Clears the flag on every way out; otherwise a later StringMatch would be held to the search
    // budget.
    struct Leave {
        bool &f;
        ~Leave() { f = false; }
    } leave{FInFind};
    for (int p = s; Direction ? p <= StrLen : p >= 1; p += Direction ? 1 : -1) {
        int len = 0;
        if (Anchored(p - 1, len)) {
            AStart = p;
            ALen = std::max(len, 0);
            return true;
        }
        if (FExhausted)
            break;
    }
    AStart = ALen = 0;
    return false;
}

} // namespace editor
