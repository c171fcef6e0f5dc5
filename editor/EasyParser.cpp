/*
 * Turns a text script of states, tokens and rules into lookup tables and uses them to cut lines of
 * text into runs, each with a token number. ReadRules fills one TEasyParserState per state, its
 * rules sorted into 256 buckets by first character. ParseOneRun asks the current state's FindRule
 * for a match, moves a 1-based position past it and takes over the rule's next state, so each line
 * depends on the state left by the one before. An open heredoc travels inside the state number.
 * Nested saved states need a stack kept by the caller, as in TEasySourceParser and ParseLineCodes.
 */
#include "editor/EasyParser.h"

#include <algorithm>

namespace editor {

namespace {

// Word characters of the highlighter, as a flat table so the hot loops need
// no set lookups.
struct TCharTables {
    // The tables cover codes 0 to 127 only, so each reader has to check c < 128 before indexing.
    bool Word[128]{};
    bool Blank[128]{};
    quint16 Upper[128]{};
    constexpr TCharTables()
    {
        for (int c = 0; c < 128; ++c) {
            // The hyphen counts as a word character, so "my-name" is read as one word by the
            // keyword lookup and by the skipping of unmatched text.
            Word[c] = c == '-' || c == '_' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
                      (c >= 'a' && c <= 'z');
            Blank[c] = c >= 1 && c <= 32;
            // Folds a to z onto A to Z, for example 'e' (101) to 'E' (69); other codes map to
            // themselves.
            Upper[c] = (c >= 'a' && c <= 'z') ? quint16(c - 32) : quint16(c);
        }
    }
};
// Built at compile time: the hot loops read it without a guard of first use.
constexpr TCharTables kCharTables;
inline const TCharTables &Tables()
{
    return kCharTables;
}

inline bool IsWordUnit(char16_t c)
{
    return c < 128 && Tables().Word[c];
}

inline bool IsBlankUnit(char16_t c)
{
    // Blank characters are codes 1 to 32 (a character above 255 is never one).
    return c >= 1 && c <= 32;
}

// Stricter than IsWordUnit: a hyphen does not continue a heredoc terminator, so "EOT-" still ends
// a heredoc named EOT while "EOT_" does not.
inline bool IsHeredocWordUnit(char16_t c)
{
    return c < 128 && c != '-' && Tables().Word[c];
}

// Trim as the script reader means it: blanks and control characters.
QString TrimCtl(QStringView s)
{
    // b and e close in from both ends and stop when they meet, so a text of nothing but blanks
    // gives an empty string. Blanks between words stay.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32)
        ++b;
    while (e > b && s[e - 1].unicode() <= 32)
        --e;
    return s.mid(b, e - b).toString();
}

} // namespace

// ---------------------------------------------------------------------------

EEasyParserScriptError::EEasyParserScriptError(const QString &Message, int Line)
    : std::runtime_error(QStringLiteral("line %1: %2").arg(Line).arg(Message).toStdString()),
      FMessage(Message), FLine(Line)
{
}

// ---------------------------------------------------------------------------

TCustomEasyParser::TCustomEasyParser(QObject *AOwner) : QObject(AOwner) {}

TCustomEasyParser::~TCustomEasyParser()
{
    FNotifiers.BeforeDestroy(this);
}

void TCustomEasyParser::AddNotifier(const TEasyNotifyEvent &Proc)
{
    FNotifiers.AddItem(Proc);
}

void TCustomEasyParser::RemoveNotifier(const TEasyNotifyEvent &Proc)
{
    FNotifiers.DeleteItem(Proc);
}

// LineChanged runs only when the number really differs, and after FCurrentLine already holds the
// new value.
void TCustomEasyParser::SetCurrentLine(int Value)
{
    if (FCurrentLine != Value) {
        FCurrentLine = Value;
        LineChanged();
    }
}

void TCustomEasyParser::SetDelimiters(const QString &Value)
{
    if (FDelimiters != Value) {
        FDelimiters = Value;
        Changed();
    }
}

void TCustomEasyParser::Changed()
{
    FNotifiers.SendNotification(this, 0);
}

void TCustomEasyParser::AssignEditorColors(TCustomEasyEditorColors *, bool) {}

int TCustomEasyParser::PeekToken(QString &)
{
    return -1;
}

// Fallback for parsers that only implement ParseString: it delivers a single run per call, so the
// caller has to loop. From and To are 1-based and To is exclusive, so a run with From 1 and To 4
// covers three characters.
int TCustomEasyParser::ParseRuns(int &State, const QString &S, int &Pos, int &SaveState,
                                 TSpecialParamRec &Params, int, TEasyParseRun *Runs, int MaxRuns,
                                 int &Reach)
{
    if (MaxRuns <= 0)
        return 0;
    TEasyParseRun &r = Runs[0];
    r.From = Pos;
    r.Token = ParseString(State, S, Pos, SaveState, r.Special, Params);
    const int reach = LastRunReach();
    // INT_MAX is sticky: once either side holds it, Reach stays there and is not mixed with real
    // indexes.
    Reach = reach == INT_MAX || Reach == INT_MAX ? INT_MAX : std::max(Reach, reach);
    // Forces progress by one character, or a caller that loops until the end of the line would
    // never finish.
    if (Pos <= r.From)
        Pos = r.From + 1;
    r.To = Pos;
    return 1;
}

// ---------------------------------------------------------------------------

TEasyParserRegExpr::TEasyParserRegExpr(const QString &RegExpr, bool CaseSensitive)
    : TEasyRegExpr(RegExpr, CaseSensitive)
{
}

// ---------------------------------------------------------------------------

TEasyParserRule::TEasyParserRule(TEasyParserState *AState, bool ACaseSensitive)
    : FParserState(AState), FCaseSensitive(ACaseSensitive)
{
}

TEasyParserRule::~TEasyParserRule() = default;

// Valid only for a bucket whose FValues exists. The list stores bare pointers; the rule objects
// themselves are owned by FKeywordRules.
TEasyRule *TEasyParserRule::KeywordRule(int Index) const
{
    return static_cast<TEasyRule *>(FValues->Objects(Index));
}

// ---------------------------------------------------------------------------

TEasyParserState::TEasyParserState(TEasyParser *AParser, bool ACaseSensitive)
    : FParser(AParser), FCaseSensitive(ACaseSensitive)
{
}

TEasyParserState::~TEasyParserState() = default;

// Gives the bucket number, the low byte of the folded character. Characters beyond 255 share
// buckets with lower ones: in a case-sensitive state U+0141 and 'A' (0x41) both get 0x41. A bucket
// is thus only a first filter and its rules must still be matched against the text.
int TEasyParserState::KeyOf(QChar C) const
{
    // The same case fold as the pattern engine's, so that a rule's first
    // character and the text's character land in the same bucket.
    char16_t u = C.unicode();
    if (!FCaseSensitive)
        u = u < 128 ? Tables().Upper[u] : FoldUnit(u);
    return u & 0xFF;
}

// Buckets are created on demand, so an empty slot means that no rule can start with that
// character. Once made, a bucket stays for the life of the state, which lets the dispatch table
// keep bare pointers to it.
TEasyParserRule *TEasyParserState::EnsureBucket(int Key)
{
    auto &slot = FRuleArray[Key & 0xFF];
    if (!slot)
        slot = std::make_unique<TEasyParserRule>(this, FCaseSensitive);
    return slot.get();
}

// Files a literal keyword in the bucket of its first character. Every change of rules has to clear
// FDispatchReady, because the dispatch table is a snapshot that FindRule rebuilds when the flag is
// down.
void TEasyParserState::AddRule(const QString &ARule, int AState, int AToken, int /*ABlock*/,
                               TEasySpecialDirective ASpecial)
{
    if (ARule.isEmpty())
        return;
    FDispatchReady = false;
    TEasyParserRule *bucket = EnsureBucket(KeyOf(ARule[0]));
    if (!bucket->FValues)
        bucket->FValues = std::make_unique<TFastStringList>(FCaseSensitive);
    TFastStringList &values = *bucket->FValues;
    // One keyword with a blank, such as "end if", switches the whole bucket to the longer lookup
    // in TryKeywords.
    if (ARule.contains(QLatin1Char(' ')))
        values.SetUseSpaces(true);
    const int index = values.IndexOf(ARule);
    // A word that is already listed keeps its entry and takes the new state, token and directives,
    // so the last definition wins.
    if (index >= 0) {
        TEasyRule *r = bucket->KeywordRule(index);
        r->State = AState;
        r->Token = AToken;
        r->Special = ASpecial;
        return;
    }
    auto rule = std::make_unique<TEasyRule>();
    rule->State = AState;
    rule->Token = AToken;
    rule->Special = ASpecial;
    // The list gets the bare pointer before ownership moves to FKeywordRules. Moving the
    // unique_ptr does not move the rule, so the pointer stays good.
    values.Add(ARule, rule.get());
    bucket->FKeywordRules.push_back(std::move(rule));
}

// Compiles a pattern and enters it in every bucket its first element could match. FindRule walks a
// bucket from the back, so a pattern added later is tried earlier. The state owns the returned
// object.
TEasyParserRegExpr *TEasyParserState::AddExpression(const QString &Expr, int AState, int AToken,
                                                    int ABlock, TEasySpecialDirective ASpecial)
{
    FDispatchReady = false;
    auto re = std::make_unique<TEasyParserRegExpr>(Expr, FCaseSensitive);
    re->Rule().State = AState;
    re->Rule().Token = AToken;
    re->Rule().Special = ASpecial;
    re->SetBlock(ABlock);
    // AcceptSpecial takes the terminator of a heredoc from the first captured group, so these
    // patterns have to record their groups.
    if (sdHas(ASpecial, sdHeredoc))
        re->MustCaptureGroups = true;
    re->Prepare();
    TEasyParserRegExpr *p = re.get();
    // A bare "$" matches no character and so belongs to no bucket. It is kept apart for
    // ParseOneRun, which applies it when a run reaches the end of the line.
    if (Expr == QLatin1String("$")) {
        FSpecialExpr.push_back(std::move(re));
        return p;
    }

    const TEasyRegElement *first = p->FirstElement();
    auto appendAll = [this, p] {
        for (int b = 0; b < 256; ++b)
            EnsureBucket(b)->FExpressions.push_back(p);
    };
    if (first) {
        switch (first->Kind) {
        case rkChar:
        case rkEscaped:
            if (first->Negated) {
                for (int b = 0; b < 256; ++b) {
                    // A negated character fits nearly everything, so it goes to the front of each
                    // bucket. With the walk from the back it is tried after the more specific
                    // patterns.
                    auto &ex = EnsureBucket(b)->FExpressions;
                    ex.insert(ex.begin(), p);
                }
            } else {
                EnsureBucket(KeyOf(QChar(first->Char)))->FExpressions.push_back(p);
            }
            break;
        case rkAnyChar:
        case rkZeroOrMore:
            appendAll();
            break;
        case rkCharSet:
            if (first->SetNegated || first->Negated) {
                // A negated set also matches every character above 255, whatever
                // its low byte, so it must be reachable from every bucket.
                appendAll();
                break;
            }
            for (int b = 0; b < 256; ++b) {
                // Positive sets are tested for codes 0 to 255, one bucket each.
                bool in = first->CharSet.Contains(char16_t(b));
                // When case is ignored, KeyOf folds 'e' to 'E', so a set written as [a-z] must
                // also be entered under the capitals or its letters would never reach it.
                if (!in && !FCaseSensitive && b >= 'A' && b <= 'Z')
                    in = first->CharSet.Contains(char16_t(b + 32));
                if (in)
                    EnsureBucket(b)->FExpressions.push_back(p);
            }
            break;
        default:
            break;
        }
    }
    // This list owns the pattern; the buckets and the dispatch candidates only point to it.
    FExpressions.push_back(std::move(re));
    return p;
}

// Lists the keywords bucket by bucket, not in the order of the script. Entry i of Rules belongs to
// entry i of Strings; the pointers stay owned by this state and die when AssignResWords replaces
// the keywords.
int TEasyParserState::GetResWords(QStringList &Strings, QList<TEasyRule *> *Rules) const
{
    Strings.clear();
    if (Rules)
        Rules->clear();
    for (const auto &b : FRuleArray) {
        if (!b || !b->FValues)
            continue;
        for (int i = 0; i < b->FValues->Count(); ++i) {
            Strings.append(b->FValues->Strings(i));
            if (Rules)
                Rules->append(b->KeywordRule(i));
        }
    }
    return int(Strings.size());
}

// The ordinary patterns come first, then the "$" ones, with Exprs parallel to Strings.
int TEasyParserState::GetExpressions(QStringList &Strings, QList<TEasyParserRegExpr *> *Exprs) const
{
    Strings.clear();
    if (Exprs)
        Exprs->clear();
    for (const auto *list : {&FExpressions, &FSpecialExpr}) {
        for (const auto &e : *list) {
            Strings.append(e->Expression());
            if (Exprs)
                Exprs->append(e.get());
        }
    }
    return int(Strings.size());
}

// Replaces all keywords of this state by one list that shares a target state and a token and
// carries no directives. Patterns are left as they are, and listeners are told once, after the new
// list is complete.
void TEasyParserState::AssignResWords(const QStringList &ResWords, int AState, int AToken)
{
    FDispatchReady = false;
    for (auto &b : FRuleArray) {
        if (b) {
            // The list goes before the rules it points to.
            b->FValues.reset();
            b->FKeywordRules.clear();
        }
    }
    for (const QString &w : ResWords) {
        if (!w.isEmpty())
            AddRule(w, AState, AToken, -1, 0);
    }
    FParser->Changed();
}

// Works out beforehand, for each ASCII character, which patterns can start with it. All candidates
// lie in one flat array and each character owns the range From to To: if 'a' has two candidates
// and starts at 10, it owns 10 and 11, and 'b' starts at 12.
void TEasyParserState::BuildDispatch()
{
    FCandidates.clear();
    for (char16_t c = 0; c < 128; ++c) {
        TDispatch &d = FDispatch[c];
        d = TDispatch();
        d.Bucket = FRuleArray[KeyOf(QChar(c))].get();
        // An empty range is set first, so a character without a bucket leaves FindRule with
        // nothing to try.
        d.From = d.To = uint32_t(FCandidates.size());
        if (!d.Bucket)
            continue;
        d.Keywords = IsWordUnit(c) && d.Bucket->HasValues();
        const auto &ex = d.Bucket->FExpressions;
        // Copied from back to front, so the fast path tries patterns in the same order as the walk
        // over the bucket in FindRule.
        for (auto it = ex.rbegin(); it != ex.rend(); ++it)
            if ((*it)->CanStartWith(c))
                FCandidates.push_back(*it);
        d.To = uint32_t(FCandidates.size());
    }
    FDispatchReady = true;
}

// Looks up the word at Index among the keywords of its bucket. The word runs as far as IsWordUnit
// holds, so "end" is compared with the whole of "ending" and does not match its beginning. The
// bucket must have values.
bool TEasyParserState::TryKeywords(TEasyParserRule *Bucket, const QChar *Text, int N, int Index,
                                   int &SaveState, TEasyRuleMatch &Match, int &Reach)
{
    int end = Index;
    while (end < N && IsWordUnit(Text[end].unicode()))
        ++end;
    TFastStringList &values = *Bucket->FValues;
    // Keywords with blanks may read on past the word.
    Reach = std::max(Reach, values.UseSpaces() ? N : end);
    int len = end - Index;
    int idx = 0;
    bool hit;
    if (values.UseSpaces()) {
        // The word-boundary search alone can step past a plain keyword
        // ("end" before "end if" when the text is "end iffy"), so the word
        // itself is looked up first; either hit is then extended to the
        // longest entry with blanks that fits.
        hit = values.FindEx(Text + Index, len, idx, len) ||
              values.FindEx(Text + Index, len, idx, N - Index);
        // With "end" and "end if" both listed, the text "end if x" first hits "end" with length 3
        // and is then extended to "end if" with length 6.
        if (hit)
            values.FindLastEx(Text + Index, idx, len, N - Index);
    } else {
        hit = values.FindEx(Text + Index, len, idx, N - Index);
    }
    if (!hit)
        return false;
    const TEasyRule *r = Bucket->KeywordRule(idx);
    Match.Len = len;
    Match.State = r->State;
    Match.Token = r->Token;
    // Directives of a keyword act on SaveState right here and are not reported, so a caller that
    // keeps a stack neither pushes nor pops for a keyword.
    Match.Special = 0;
    if (sdHas(r->Special, sdSaveState))
        SaveState = r->State;
    if (sdHas(r->Special, sdLoadState))
        Match.State = SaveState;
    return true;
}

// Carries out the directives of a matched pattern and fills Match. A false result means the rule
// is turned down and FindRule goes on to the next candidate.
bool TEasyParserState::AcceptSpecial(TEasyParserRegExpr *Re, int Len, bool LineEnd,
                                     const QChar *Text, int N, int Index, int CurState,
                                     int &SaveState, TSpecialParamRec &Params,
                                     TEasyRuleMatch &Match, int &Reach)
{
    TEasySpecialDirective special = Re->Rule().Special;
    if (LineEnd)
        special |= sdBit(sdLineEndMatched);
    // Text left by an earlier rule must not survive, since ParseOneRun takes a filled StringData
    // as the terminator of a new heredoc.
    if (!Params.StringData.isEmpty())
        Params.StringData.clear();
    if (sdHas(special, sdSaveState))
        SaveState = CurState;
    if (sdHas(special, sdHeredoc)) {
        // Despite its name, StartToken receives the state in force before the match. ParseOneRun
        // returns to it once the terminator is found.
        Params.StartToken = CurState;
        if (!Re->CaptureGroups.isEmpty())
            Params.StringData = Re->CaptureGroups.first();
    }
    if (sdHas(special, sdLookaheadJsx) || sdHas(special, sdLookaheadJsxEnded))
        Reach = N; // the look-ahead reads the rest of the line
    if (sdHas(special, sdLookaheadJsx)) {
        // Whether the state is saved is up to the look-ahead function, so the bit is withdrawn
        // first and set again only if the last entry of JsxIsOpeningTag is true.
        special &= ~sdBit(sdSaveState);
        const auto &jsx = FParser->FJsxLookaheadFunction;
        // Without a look-ahead function such a rule never applies.
        if (!jsx)
            return false;
        bool opening = false, closing = false;
        if (!jsx(special, Params, QStringView(Text + Index, N - Index), opening, closing))
            return false;
        // An accepting function should leave an entry; an empty stack reads
        // as "not opening".
        if (!Params.JsxIsOpeningTag.isEmpty() && Params.JsxIsOpeningTag.last()) {
            special |= sdBit(sdSaveState);
            SaveState = CurState;
        }
    }
    if (sdHas(special, sdLookaheadJsxEnded)) {
        special &= ~sdBit(sdLoadState);
        const auto &jsx = FParser->FJsxLookaheadFunction;
        if (!jsx)
            return false;
        // The matched text is handed to the look-ahead function through StringData, at least one
        // character of it.
        Params.StringData = QString(Text + Index, std::max(Len, 1));
        bool opening = false, closing = false;
        if (!jsx(special, Params, QStringView(Text + Index, N - Index), opening, closing))
            return false;
        // The bit is set only after the function agreed. The test below then replaces the rule's
        // own target by SaveState.
        special |= sdBit(sdLoadState);
    }
    Match.State = Re->Rule().State;
    Match.Token = Re->Rule().Token;
    Match.Special = special;
    if (sdHas(special, sdLoadState))
        Match.State = SaveState;
    // A pattern may match without consuming anything, for example at the end of a line. Counting
    // it as one character keeps the position moving.
    Match.Len = std::max(Len, 1);
    return true;
}

// A rule that matched takes effect; false when a look-ahead function turned it down.
// Nearly every match is of a rule without directives, which needs none of the work
// above.
inline bool TEasyParserState::Accept(TEasyParserRegExpr *Re, int Len, bool LineEnd,
                                     const QChar *Text, int N, int Index, int CurState,
                                     int &SaveState, TSpecialParamRec &Params,
                                     TEasyRuleMatch &Match, int &Reach)
{
    const TEasyRule &r = Re->Rule();
    // A filled StringData also takes the long way, because AcceptSpecial is what empties it.
    if (r.Special != 0 || LineEnd || !Params.StringData.isEmpty())
        return AcceptSpecial(Re, Len, LineEnd, Text, N, Index, CurState, SaveState, Params, Match,
                             Reach);
    Match.State = r.State;
    Match.Token = r.Token;
    Match.Special = 0;
    Match.Len = std::max(Len, 1);
    return true;
}

// Read for every run of every line: kept inline in the run loop below, its only caller.
inline __attribute__((always_inline)) bool
TEasyParserState::FindRule(const QString &S, int Index, int CurState, int &SaveState,
                           TSpecialParamRec &Params, TEasyRuleMatch &Match, int &Reach)
{
    // Index is 0-based and has to lie inside S, because the character there is read without a
    // check.
    const QChar *text = S.constData();
    const int n = int(S.size());
    const char16_t c = text[Index].unicode();
    Reach = std::max(Reach, Index);
    const bool fast = FParser->FFastPath;
    const bool lineStart = Index == 0;
    // The table covers ASCII only; a character from 128 up takes the walk over its bucket below,
    // even when the fast path is on.
    if (fast && c < 128) {
        if (!FDispatchReady)
            BuildDispatch();
        const TDispatch &d = FDispatch[c];
        // Keywords come before patterns, so a general pattern for identifiers cannot take a
        // reserved word away.
        if (d.Keywords && TryKeywords(d.Bucket, text, n, Index, SaveState, Match, Reach))
            return true;
        for (uint32_t k = d.From; k < d.To; ++k) {
            TEasyParserRegExpr *re = FCandidates[k];
            int len = 0, reach = 0;
            bool lineEnd = false;
            const bool hit = re->RuleMatch(text + Index, n - Index, lineStart, len, lineEnd, reach);
            // Failed attempts count as well: the text they looked at is part of the reason why a
            // later rule was chosen.
            Reach = std::max(Reach, Index + reach);
            if (hit && Accept(re, len, lineEnd, text, n, Index, CurState, SaveState, Params, Match,
                              Reach))
                return true;
        }
        return false;
    }

    // The same search without the table: keywords first, then the patterns of the bucket from the
    // newest to the oldest. Patterns that merely share the low byte are sorted out by the match
    // itself.
    TEasyParserRule *bucket = FRuleArray[KeyOf(QChar(c))].get();
    if (!bucket)
        return false;
    if (IsWordUnit(c) && bucket->HasValues() &&
        TryKeywords(bucket, text, n, Index, SaveState, Match, Reach))
        return true;
    const auto &ex = bucket->FExpressions;
    for (auto it = ex.rbegin(); it != ex.rend(); ++it) {
        TEasyParserRegExpr *re = *it;
        int len = 0, reach = 0;
        bool lineEnd = false;
        const bool hit =
            fast ? re->RuleMatch(text + Index, n - Index, lineStart, len, lineEnd, reach)
                 : re->PatternMatch(text + Index, n - Index, lineStart, len, lineEnd, reach);
        Reach = std::max(Reach, Index + reach);
        if (hit &&
            Accept(re, len, lineEnd, text, n, Index, CurState, SaveState, Params, Match, Reach))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------

TEasyParser::TEasyParser(QObject *AOwner) : TCustomEasyParser(AOwner) {}

TEasyParser::~TEasyParser() = default;

void TEasyParser::SetRules(const QStringList &Value)
{
    FRules = Value;
    RulesChanged();
}

// Splits on any of the three line end styles. One empty last line is dropped, so "a\r\nb\r\n"
// gives "a" and "b", while a further blank line at the end is kept.
QStringList SplitRulesText(const QString &Text)
{
    QString t = Text;
    // The pairs must be replaced first; otherwise "\r\n" would become two line breaks and the line
    // numbers in script errors would be off.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TEasyParser::SetRulesText(const QString &Text)
{
    SetRules(SplitRulesText(Text));
}

bool TEasyParser::StateCaseSensitive(int Index) const
{
    return Index >= 0 && Index < FStateCaseSensitive.size() && FStateCaseSensitive[Index];
}

// Creates every missing state up to the one asked for, so that positions in FParserStates equal
// positions in FStates. The case flag is read at creation and not updated afterwards, so a state
// has to be declared before it is first fetched. A negative number gives null.
TEasyParserState *TEasyParser::GetParserState(int State)
{
    if (State < 0)
        return nullptr;
    while (int(FParserStates.size()) <= State) {
        const int n = int(FParserStates.size());
        FParserStates.push_back(std::make_unique<TEasyParserState>(this, StateCaseSensitive(n)));
    }
    return FParserStates[State].get();
}

void TEasyParser::RulesChanged()
{
    ReadRules();
}

// Leaves FRules and FDelimiters alone. Dropping FHeredocs means that a state number which still
// carries a heredoc id no longer refers to its old entry.
void TEasyParser::ClearRules()
{
    FTokens.clear();
    FStates.clear();
    FStateCaseSensitive.clear();
    FDescriptions.clear();
    FParserStates.clear();
    FLanguage.clear();
    FCopyright.clear();
    FEMail.clear();
    FWWW.clear();
    FBlockName.clear();
    FHeredocs.clear();
    FHeredocIndex.clear();
    FCaseSensitive = false;
}

namespace {

int IndexOfText(const QStringList &List, const QString &Name)
{
    for (int i = 0; i < List.size(); ++i) {
        if (List[i].compare(Name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

// Reads the script from top to bottom in a single pass, so a rule can only use states and tokens
// declared above it. If a line throws, what was read before it stays in place and the error
// carries its 1-based line number.
void TEasyParser::ReadRules()
{
    ClearRules();
    // A script without its own delimiters must not inherit the previous
    // script's: they would split words of the new language wrongly.
    bool delimitersSeen = false;
    int lineNo = 0;
    for (const QString &line : std::as_const(FRules)) {
        ++lineNo;
        const QString trimmed = TrimCtl(line);
        if (trimmed.startsWith(QLatin1String("//"))) {
            qsizetype p = trimmed.indexOf(QLatin1String("Language"));
            if (p >= 0) {
                // Skips the eight letters of the word and one separator; std::min guards a line
                // that ends right after the word.
                FLanguage = TrimCtl(QStringView(trimmed).mid(std::min(p + 9, trimmed.size())));
                continue;
            }
            p = trimmed.indexOf(QLatin1String("Copyright"));
            if (p >= 0) {
                FCopyright = TrimCtl(QStringView(trimmed).mid(p + 9));
                continue;
            }
            const QString rest = trimmed.mid(2);
            if (IsURLPrefix(rest)) {
                FWWW = rest;
                continue;
            }
            if (IsEMailAddress(line)) {
                FEMail = TrimCtl(rest);
                continue;
            }
            // Any other comment line names the block for the patterns that follow, until the next
            // such comment or Token line.
            FBlockName = TrimCtl(rest);
            continue;
        }

        bool caseFlag = false;
        const qsizetype cs = line.indexOf(QLatin1String("CaseSensitive"));
        if (cs >= 0) {
            caseFlag = true;
            QString without = line;
            without.remove(cs, 13);
            // A line with nothing but this word marks the script as a whole; together with other
            // text it only presets the flag for a State line.
            if (TrimCtl(without).isEmpty()) {
                FCaseSensitive = true;
                continue;
            }
        }

        // Rule lines may contain '=' too. For "Normal [=] Normal Symbol" the key is "Normal [",
        // which fits none of the three names, and the line falls through to ReadRuleLine.
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq >= 0) {
            const QString key = TrimCtl(QStringView(line).left(eq));
            const QString value = TrimCtl(QStringView(line).mid(eq + 1));
            if (key.compare(QLatin1String("Token"), Qt::CaseInsensitive) == 0) {
                const qsizetype ob = line.indexOf(QLatin1Char('{'));
                const qsizetype cb = line.indexOf(QLatin1Char('}'));
                QString name = value, description;
                // "Token=Comment {Remarks}" gives the name "Comment" and the description
                // "Remarks", which also becomes the current block name. The name ends at the first
                // blank of the value.
                if (ob >= 0 && cb > ob) {
                    description = line.mid(ob + 1, cb - ob - 1);
                    FBlockName = description;
                    const qsizetype blank = value.indexOf(QLatin1Char(' '));
                    if (blank >= 0)
                        name = value.left(blank);
                } else {
                    FBlockName.clear();
                }
                // The position in FTokens is the token number that the rules and ParseString use,
                // so the order of the Token lines matters. FDescriptions runs parallel to it, with
                // entries such as "Comment=Remarks".
                FTokens.append(name);
                FDescriptions.append(name + QLatin1Char('=') + description);
                continue;
            }
            if (key.compare(QLatin1String("State"), Qt::CaseInsensitive) == 0) {
                QString name = value;
                bool flag = caseFlag;
                const qsizetype comma = value.indexOf(QLatin1Char(','));
                // "State=Tag,CaseSensitive" declares the state "Tag" with its own case flag. Any
                // other word after the comma leaves the flag off.
                if (comma >= 0) {
                    flag = TrimCtl(QStringView(value).mid(comma + 1))
                               .compare(QLatin1String("CaseSensitive"), Qt::CaseInsensitive) == 0;
                    name = TrimCtl(QStringView(value).left(comma));
                }
                // Both lists must grow together, since GetParserState looks up the flag by state
                // number.
                FStates.append(name);
                FStateCaseSensitive.append(flag);
                if (flag)
                    FCaseSensitive = true;
                continue;
            }
            if (key.compare(QLatin1String("Delimiters"), Qt::CaseInsensitive) == 0) {
                FDelimiters = value;
                delimitersSeen = true;
                continue;
            }
        }

        try {
            ReadRuleLine(trimmed);
        } catch (const std::exception &e) {
            if (!delimitersSeen)
                FDelimiters.clear();
            throw EEasyParserScriptError(QString::fromUtf8(e.what()), lineNo);
        }
    }
    if (!delimitersSeen)
        FDelimiters.clear();
}

// Reads a line of up to five words: source state, text, target state, token and an optional
// directive. In "Normal 'end if' Normal Keyword" the quoted text is a keyword; without quotes it
// would be a pattern.
void TEasyParser::ReadRuleLine(const QString &Line)
{
    QString words[5];
    QStringView rest(Line);
    for (int k = 0; k < 5 && !rest.isEmpty(); ++k) {
        qsizetype len;
        // Quotes keep blanks inside one word. A quote that is never closed takes the rest of the
        // line.
        if (rest[0] == QLatin1Char('\'')) {
            const qsizetype close = rest.indexOf(QLatin1Char('\''), 1);
            len = close < 0 ? rest.size() : close + 1;
        } else {
            len = 0;
            while (len < rest.size() && rest[len] != QLatin1Char(' ') &&
                   rest[len] != QLatin1Char('\t'))
                ++len;
        }
        words[k] = TrimCtl(rest.left(len));
        rest = rest.mid(len);
        while (!rest.isEmpty() && rest[0].unicode() <= 32)
            rest = rest.mid(1);
    }
    const int source = IndexOfText(FStates, words[0]);
    const int target = IndexOfText(FStates, words[2]);
    const int token = IndexOfText(FTokens, words[3]);
    QString text = words[1];
    // Blank lines and lines with an undeclared name end here without an error.
    if (source < 0 || target < 0 || token < 0 || text.isEmpty())
        return;

    TEasySpecialDirective special = 0;
    const QString &d = words[4];
    if (d == QLatin1String("SaveState"))
        special = sdBit(sdSaveState);
    else if (d == QLatin1String("LoadState"))
        special = sdBit(sdLoadState);
    else if (d == QLatin1String("Heredoc"))
        special = sdBit(sdHeredoc);
    else if (d == QLatin1String("Lookahead:Jsx"))
        special = sdBit(sdLookaheadJsx);
    else if (d == QLatin1String("Lookahead:JsxEnded"))
        special = sdBit(sdLookaheadJsxEnded);

    // The higher number is created first, so the target exists as well when parsing later switches
    // to it.
    GetParserState(std::max(source, target));
    TEasyParserState *state = GetParserState(source);
    if (text.startsWith(QLatin1Char('\''))) {
        text = text.mid(1);
        if (text.endsWith(QLatin1Char('\'')))
            text.chop(1);
        if (text.isEmpty())
            return;
        state->AddRule(text, target, token, -1, special);
        return;
    }
    int block = -1;
    // Patterns under the block name "reswords" get block -1; for other names each state keeps its
    // own list and the block is the position in it.
    if (FBlockName.compare(QLatin1String("reswords"), Qt::CaseInsensitive) != 0) {
        block = int(state->Blocks().indexOf(FBlockName));
        if (block < 0) {
            state->Blocks().append(FBlockName);
            block = int(state->Blocks().size()) - 1;
        }
    }
    state->AddExpression(text, target, token, block, special);
}

// Returns a small number for a terminator together with the state to return to and its token.
// Equal heredocs share one id, and ids stay valid until ClearRules because entries are only
// appended.
int TEasyParser::InternHeredoc(const QString &Terminator, int StartState, int Token)
{
    // All three parts belong to the key: "2:7:EOT" and "3:7:EOT" end on the same word but return
    // to different states.
    const QString key = QString::number(StartState) + QLatin1Char(':') + QString::number(Token) +
                        QLatin1Char(':') + Terminator;
    auto it = FHeredocIndex.constFind(key);
    if (it != FHeredocIndex.constEnd())
        return it.value();
    // When the table is full, -1 makes EncodeHeredocState return the bare state, and the text is
    // read without watching for a terminator.
    if (int(FHeredocs.size()) >= kMaxHeredocs)
        return -1;
    FHeredocs.push_back({Terminator, StartState, Token});
    const int id = int(FHeredocs.size()) - 1;
    FHeredocIndex.insert(key, id);
    return id;
}

// Packs a flag, the heredoc id and the plain state into one int, so callers can store an open
// heredoc like any other state. A state too large for its field is returned unchanged.
int TEasyParser::EncodeHeredocState(int State, int Id) const
{
    if (Id < 0 || State < 0 || State > kHeredocStateMask)
        return State;
    return kHeredocFlag | (Id << kHeredocIdShift) | State;
}

// Tests whether the line starts with the terminator after optional blanks and tabs. For EOT the
// line "  EOT;" fits with Len 5, indent included; "EOTX" does not, as the word goes on.
bool TEasyParser::MatchHeredocEnd(const QString &S, const THeredoc &H, bool ACaseSensitive,
                                  int &Len) const
{
    const int n = int(S.size());
    int i = 0;
    while (i < n && (S[i] == QLatin1Char(' ') || S[i] == QLatin1Char('\t')))
        ++i;
    const int t = int(H.Terminator.size());
    if (n - i < t)
        return false;
    if (QStringView(S).mid(i, t).compare(H.Terminator, ACaseSensitive ? Qt::CaseSensitive
                                                                      : Qt::CaseInsensitive) != 0)
        return false;
    if (i + t < n && IsHeredocWordUnit(S[i + t].unicode()))
        return false;
    Len = i + t;
    return true;
}

// One run: the body of ParseString, kept inline so that a whole line's runs are read
// in one loop. Reach receives the furthest index of S the run depended on.
inline __attribute__((always_inline)) int
TEasyParser::ParseOneRun(int &State, const QString &S, int &Pos, int &SaveState,
                         TEasySpecialDirective &Special, TSpecialParamRec &SpecialParams,
                         int &reach)
{
    int token = -1;
    FCurrentState = State;
    Special = 0;
    if (Pos <= 1)
        TEasyRuleMatcher::NewText(); // a line starts: runs read from other text are gone
    const int n = int(S.size());
    // Pos is 1-based and reach is a 0-based index, hence the minus one.
    reach = std::clamp(Pos - 1, 0, n);

    int plain = State;
    int heredoc = -1;
    if (IsHeredocState(State)) {
        plain = State & kHeredocStateMask;
        const int id = (State >> kHeredocIdShift) & kMaxHeredocs;
        // An id outside the table is ignored and the line is read in the plain state alone.
        if (id < int(FHeredocs.size()))
            heredoc = id;
    }
    // No rules exist for this state: the rest of the line becomes one run with token -1.
    if (plain < 0 || plain >= int(FParserStates.size())) {
        Pos = n + 1;
        reach = n;
        return -1;
    }
    TEasyParserState *ps = FParserStates[plain].get();

    // A terminator counts only at the start of a line, so it is looked for at position 1 and
    // before any rule of the state.
    if (heredoc >= 0 && Pos == 1) {
        const THeredoc &h = FHeredocs[heredoc];
        int len = 0;
        reach = n;
        if (MatchHeredocEnd(S, h, ps->CaseSensitive(), len)) {
            Pos += std::max(len, 1);
            // StartState may carry the id of an outer heredoc, which then becomes active again.
            State = h.StartState;
            Special = sdBit(sdHeredocend);
            token = h.Token;
            heredoc = -1;
            plain = PlainState(State);
            goto lineEnd;
        }
    }

    if (Pos >= 1 && Pos <= n) {
        TEasyRuleMatch m;
        if (ps->FindRule(S, Pos - 1, State, SaveState, SpecialParams, m, reach)) {
            token = m.Token;
            Special = m.Special;
            Pos += m.Len;
            int next = m.State;
            if (sdHas(Special, sdHeredoc) && !SpecialParams.StringData.isEmpty()) {
                const int id =
                    InternHeredoc(SpecialParams.StringData, SpecialParams.StartToken, token);
                // The id of an enclosing heredoc is stripped before the new one is packed in. It
                // is not lost, since StartToken kept the full state from before the match.
                next = EncodeHeredocState(PlainState(next), id);
            } else if (heredoc >= 0 && !IsHeredocState(next)) {
                // An ordinary rule inside a heredoc changes the plain state only; without the id
                // put back, the terminator would no longer be recognised on later lines.
                next = EncodeHeredocState(next, heredoc);
            }
            State = next;
        } else {
            // No rule fits: one word and the blanks after it are taken together as token 0. For
            // "foo  bar" at position 1, i stops at 3 and then at 5, so Pos becomes 6. Rules are
            // tried again at the start of the next word, not in the middle of this one.
            const QChar *text = S.constData();
            int i = Pos - 1;
            while (i < n && IsWordUnit(text[i].unicode()))
                ++i;
            while (i < n && IsBlankUnit(text[i].unicode()))
                ++i;
            // Neither a word nor a blank, so a single character is taken.
            if (i == Pos - 1)
                ++i;
            reach = std::max(reach, std::min(i, n));
            Pos = i + 1;
            token = 0;
        }
    } else if (Pos < 1) {
        Pos = 1;
    }

lineEnd:
    // Whether the run ended the line is itself an answer about the text.
    reach = std::max(reach, std::clamp(Pos - 1, 0, n));
    // The "$" rule applies when the run used up the line, unless the matched rule already included
    // the line end. An empty line gets here as well, because its position 1 lies beyond its length
    // 0.
    if (Pos > n && !sdHas(Special, sdLineEndMatched)) {
        const int reached = PlainState(State);
        if (reached >= 0 && reached < int(FParserStates.size())) {
            const auto &eol = FParserStates[reached]->SpecialExpr();
            if (!eol.empty()) {
                // The "$" rule added last wins. It replaces the token of the whole last run, not
                // just the state for the next line.
                const TEasyRule &r = eol.back()->Rule();
                int next = r.State;
                if (IsHeredocState(State) && !IsHeredocState(next))
                    next = EncodeHeredocState(next, (State >> kHeredocIdShift) & kMaxHeredocs);
                State = next;
                token = r.Token;
            }
        }
    }
    return token;
}

int TEasyParser::ParseString(int &State, const QString &S, int &Pos, int &SaveState,
                             TEasySpecialDirective &Special, TSpecialParamRec &SpecialParams)
{
    return ParseOneRun(State, S, Pos, SaveState, Special, SpecialParams, FLastReach);
}

// Fills Runs until the array is full, the line ends, StopAt is reached or a run carries
// directives. It returns the number of runs; the caller continues from Pos and State.
int TEasyParser::ParseRuns(int &State, const QString &S, int &Pos, int &SaveState,
                           TSpecialParamRec &Params, int StopAt, TEasyParseRun *Runs, int MaxRuns,
                           int &Reach)
{
    const int n = int(S.size());
    int count = 0;
    int reach = 0;
    while (count < MaxRuns) {
        TEasyParseRun &r = Runs[count++];
        r.From = Pos;
        r.Token = ParseOneRun(State, S, Pos, SaveState, r.Special, Params, reach);
        Reach = Reach == INT_MAX ? INT_MAX : std::max(Reach, reach);
        if (Pos <= r.From)
            Pos = r.From + 1; // a run is at least one character
        r.To = Pos;
        // A run with directives ends the batch, so that the caller can push or pop its saved
        // states, which may change State, before the next run is read.
        if (r.Special != 0 || Pos > n || Pos - 1 >= StopAt)
            break;
    }
    // Keeps the reach of the last run alone, whereas Reach covers all runs of the call.
    FLastReach = reach;
    return count;
}

void TEasyParser::GetFont(int, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle)
{
    AFontColor = clEasyNone;
    AFontStyle = 0;
}

TEasyColor TEasyParser::GetColor(int)
{
    return clEasyNone;
}

TEasyColor TEasyParser::GetDefaultColor()
{
    return clEasyNone;
}

int TEasyParser::GetStyleCount()
{
    return int(FTokens.size());
}

// Ignores case and returns -1 for an unknown name; the result is the same number that ParseString
// returns as a token.
int TEasyParser::GetStyleByName(const QString &AName)
{
    return IndexOfText(FTokens, AName);
}

// ---------------------------------------------------------------------------

TEasySourceParser::TEasySourceParser(QObject *AOwner) : TEasyParser(AOwner) {}

TEasySourceParser::~TEasySourceParser() = default;

// Has to run before the first NextToken, as it loads the first line and sets the start state. An
// empty list is accepted, a missing one throws.
void TEasySourceParser::Reset()
{
    if (!FStrings)
        throw std::runtime_error("Strings can't be nil");
    FIndex = 0;
    FPos = FTokenPos = 1;
    FToken = 0;
    FState = FInitialState;
    FSaveState = 0;
    FSaveStack.clear();
    FString = FStrings->isEmpty() ? QString() : FStrings->at(0);
}

// Steps to the next line that has text. Empty lines are skipped without being parsed, so they do
// not touch FState.
bool TEasySourceParser::NextLine()
{
    FPos = FTokenPos = 1;
    const int count = FStrings ? int(FStrings->size()) : 0;
    do {
        ++FIndex;
    } while (FIndex < count && FStrings->at(FIndex).isEmpty());
    if (FIndex >= count) {
        FToken = -1;
        // With FString empty, each later NextToken calls NextLine again and gets false, so the end
        // is reported repeatedly.
        FString.clear();
        return false;
    }
    FString = FStrings->at(FIndex);
    return true;
}

int TEasySourceParser::NextToken()
{
    TSpecialParamRec params;
    FTokenPos = FPos;
    // The first test covers an empty first line or the end of the source, the second a line that
    // is used up. After a successful NextLine the position is 1 in a line with text, so the two
    // never advance twice.
    if ((FString.isEmpty() && !NextLine()) || (FPos > FString.size() && !NextLine())) {
        FToken = -1;
        return -1;
    }
    FTokenPos = FPos;
    TEasySpecialDirective special = 0;
    FToken = ParseString(FState, FString, FPos, FSaveState, special, params);
    if (sdHas(special, sdSaveState))
        FSaveStack.push_back(FSaveState);
    // The top of the stack overrides the state the rule loaded. With 2 and then 5 pushed, the
    // first load returns to 5 and the next to 2, which FSaveState alone could not do. On an empty
    // stack the state from ParseString stands.
    if (sdHas(special, sdLoadState) && !FSaveStack.empty()) {
        FSaveState = FState = FSaveStack.back();
        FSaveStack.pop_back();
    }
    return FToken;
}

// Reads ahead for real and then restores everything that Push recorded, also when parsing throws.
int TEasySourceParser::PeekToken(QString &S)
{
    Push();
    int token;
    try {
        token = NextToken();
        S = TokenString();
    } catch (...) {
        Pop();
        throw;
    }
    Pop();
    return token;
}

bool TEasySourceParser::EndOfSource()
{
    return FToken == -1 || !FStrings || FIndex >= FStrings->size();
}

// FTokenPos is 1-based and FPos is one past the token: with 4 and 7 this takes three characters
// from index 3.
QString TEasySourceParser::TokenString()
{
    return FString.mid(FTokenPos - 1, std::max(0, FPos - FTokenPos));
}

// The line text is not saved; Pop fetches it again from the saved index.
void TEasySourceParser::Push()
{
    FStack.push_back({FState, FToken, FPos, FTokenPos, FIndex, FSaveState, FSaveStack});
}

// Does nothing when there is no matching Push.
void TEasySourceParser::Pop()
{
    if (FStack.empty())
        return;
    const TEasyParserSaveState s = FStack.back();
    FStack.pop_back();
    // This comparison needs the old FIndex, so it has to come before the fields are restored. A
    // saved index beyond the last line stands for the end of the source and gives an empty text.
    if (s.SaveIndex != FIndex) {
        if (!FStrings || s.SaveIndex < 0 || s.SaveIndex >= FStrings->size())
            FString.clear();
        else
            FString = FStrings->at(s.SaveIndex);
    }
    FState = s.SaveState;
    FSaveState = s.SaveSaveState;
    FSaveStack = s.SaveSaveStack;
    FToken = s.SaveToken;
    FPos = s.SavePos;
    FTokenPos = s.SaveTokenPos;
    FIndex = s.SaveIndex;
}

// ---------------------------------------------------------------------------

void ParseLineCodes(TCustomEasyParser &Parser, int LineIndex, const QString &S,
                    TEasyParseContext &Ctx, std::vector<quint16> &Codes)
{
    // Writes one code per character of S into Codes. Ctx takes the state, the saved state and the
    // stack from line to line, so lines must be passed in order with the same Ctx. The loop body
    // runs once even for an empty line, which lets a "$" rule change the state there.
    const int n = int(S.size());
    Codes.resize(size_t(n));
    Parser.SetCurrentLine(LineIndex);
    int pos = 1;
    do {
        const int start = pos;
        TEasySpecialDirective special = 0;
        const int token = Parser.ParseString(Ctx.State, S, pos, Ctx.SaveState, special, Ctx.Params);
        // 0xFFFF marks characters without a token.
        const quint16 code = token < 0 ? quint16(0xFFFF) : quint16(token);
        const int end = std::min(pos - 1, n);
        // Turns the 1-based run into a 0-based range: start 1 and pos 4 fill the indexes 0 to 2.
        // The end is cut at n because a run may report a position past the line.
        if (start - 1 < end)
            std::fill(Codes.begin() + (start - 1), Codes.begin() + end, code);
        if (sdHas(special, sdSaveState))
            Ctx.Stack.append(Ctx.SaveState);
        // Mirrors TEasySourceParser::NextToken: the innermost saved state is taken off the stack
        // and becomes the current one.
        if (sdHas(special, sdLoadState) && !Ctx.Stack.isEmpty()) {
            const int v = Ctx.Stack.takeLast();
            Ctx.SaveState = v;
            Ctx.State = v;
        }
        if (pos <= start)
            pos = start + 1;
    } while (pos <= n);
}

} // namespace editor
