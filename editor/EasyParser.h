#pragma once

// Rule-script driven syntax highlighter: the abstract parser interface the
// edit source and painter use, the script reader and matching engine, and the
// sequential tokenizer over a list of lines.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <climits>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "editor/EasyClasses.h"
#include "editor/EasyParserMatch.h"
#include "editor/EasyRegExpr.h"

namespace editor {

// Colours in the stored convention: 0x00BBGGRR, 0xFF0000nn for system colour
// nn, -1 for no colour.
using TEasyColor = qint32;
constexpr TEasyColor clEasyNone = -1;

// A set of font styles, one bit each.
using TEasyFontStyles = quint8;
enum TEasyFontStyle : quint8 {
    fsBold = 1,
    fsItalic = 2,
    fsUnderline = 4,
    fsStrikeOut = 8,
};

enum TEasySpecialDirectiveSet : quint8 {
    sdNone,
    sdSaveState,
    sdLoadState,
    sdHeredoc,
    sdHeredocend,
    sdLookaheadJsx,
    sdLookaheadJsxEnded,
    sdLineEndMatched,
};

// A set of TEasySpecialDirectiveSet values, bit n for value n.
using TEasySpecialDirective = quint8;

constexpr TEasySpecialDirective sdBit(TEasySpecialDirectiveSet v)
{
    return TEasySpecialDirective(1u << v);
}
constexpr bool sdHas(TEasySpecialDirective set, TEasySpecialDirectiveSet v)
{
    return (set & sdBit(v)) != 0;
}

// Carried by the caller from line to line through one parsing pass.
struct TSpecialParamRec {
    int StartToken = 0;
    QString StringData;
    QList<bool> JsxIsOpeningTag;
    QList<bool> JsxIsClosingTag;

    bool operator==(const TSpecialParamRec &) const = default;

    void Clear()
    {
        StartToken = 0;
        StringData.clear();
        JsxIsOpeningTag.clear();
        JsxIsClosingTag.clear();
    }
};

// Decides whether a JSX look-ahead rule stands. Text is the rest of the line
// from the match on. The two out-flags are informational only.
using TJsxLookaheadFunction =
    std::function<bool(TEasySpecialDirective Special, TSpecialParamRec &Params, QStringView Text,
                       bool &IsOpening, bool &IsClosing)>;

// Lets the host override the colours of a run; the painter calls it, never
// the parser.
using TCustomStyleFunction =
    std::function<void(QObject *Sender, QObject *Edit, int Char, int Line, int WrapLine, int AData,
                       const QString &LineStr, int PosInLine, const QString &S, const QString &FmtS,
                       TEasyColor &AColor, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle)>;

class TCustomEasyEditorColors;

// One run of a line as ParseRuns read it: its 1-based first character, the 1-based
// position after it (past the line's end for the last run), its token (-1 for none)
// and its directives. Left uninitialised on purpose: callers keep arrays of them.
struct TEasyParseRun {
    int From;
    int To;
    int Token;
    TEasySpecialDirective Special;
};

// Raised when a rule script cannot be read; names the 1-based script line.
class EEasyParserScriptError : public std::runtime_error {
public:
    EEasyParserScriptError(const QString &Message, int Line);
    int Line() const { return FLine; }
    QString Message() const { return FMessage; }

private:
    QString FMessage;
    int FLine;
};

class TCustomEasyParser : public QObject {
    Q_OBJECT
public:
    explicit TCustomEasyParser(QObject *AOwner = nullptr);
    ~TCustomEasyParser() override;

    void AddNotifier(const TEasyNotifyEvent &Proc);
    void RemoveNotifier(const TEasyNotifyEvent &Proc);

    int CurrentState() const { return FCurrentState; }
    int CurrentLine() const { return FCurrentLine; }
    void SetCurrentLine(int Value);
    int InitialState() const { return FInitialState; }
    void SetInitialState(int Value) { FInitialState = Value; }
    const QString &Delimiters() const { return FDelimiters; }
    void SetDelimiters(const QString &Value);
    const TCustomStyleFunction &CustomStyleFunction() const { return FCustomStyleFunction; }
    void SetCustomStyleFunction(TCustomStyleFunction F) { FCustomStyleFunction = std::move(F); }
    const QStringList *Strings() const { return FStrings; }
    void SetStrings(const QStringList *Value) { FStrings = Value; }

    virtual void Changed();
    virtual void AssignEditorColors(TCustomEasyEditorColors *Colors, bool ToStyles);
    virtual void Reset() {}
    virtual int NextToken() { return -1; }
    virtual int PeekToken(QString &S);
    virtual bool EndOfSource() { return true; }
    virtual QString TokenString() { return QString(); }
    virtual int GetLineIndex() { return -1; }
    virtual void LineChanged() {}
    // Parses one run of S from the 1-based Pos; see the engine for the rules.
    virtual int ParseString(int &State, const QString &S, int &Pos, int &SaveState,
                            TEasySpecialDirective &Special, TSpecialParamRec &SpecialParams) = 0;
    // The furthest 0-based index of S the last ParseString call depended on
    // (the length of S when it looked at the line's end). A parser that cannot
    // tell answers INT_MAX, and its lines are always parsed from their start.
    virtual int LastRunReach() const { return INT_MAX; }
    // Runs of S from Pos, as ParseString reads them one by one, at most MaxRuns into
    // Runs; each run is at least one character. It stops after a run with directives
    // (the caller's stack of saved states must see it before the next run), after the
    // run that ends at or past StopAt (0-based), and at the line's end. Reach is raised
    // to the furthest index of S the runs depended on (INT_MAX: unknown). Returns the
    // number of runs written. The rule engine reads them without calling ParseString,
    // so a parser deriving from it that changes ParseString changes this too.
    virtual int ParseRuns(int &State, const QString &S, int &Pos, int &SaveState,
                          TSpecialParamRec &Params, int StopAt, TEasyParseRun *Runs,
                          int MaxRuns, int &Reach);
    virtual void GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) = 0;
    virtual TEasyColor GetColor(int State) = 0;
    virtual TEasyColor GetDefaultColor() = 0;
    virtual int GetStyleCount() = 0;
    virtual void ColorChanged(TEasyColor) {}
    virtual int GetStyleByName(const QString &) { return -1; }

protected:
    int FCurrentState = 0;
    int FCurrentLine = 0;
    int FInitialState = 0;
    QString FDelimiters;
    TEasyNotifierList FNotifiers;
    TCustomStyleFunction FCustomStyleFunction;
    const QStringList *FStrings = nullptr;
};

struct TEasyRule {
    int State = 0;
    int Token = 0;
    TEasySpecialDirective Special = 0;
};

class TEasyParserState;
class TEasyParser;

class TEasyParserRegExpr : public TEasyRegExpr {
public:
    TEasyParserRegExpr(const QString &RegExpr, bool CaseSensitive);
    TEasyRule &Rule() { return FRule; }
    const TEasyRule &Rule() const { return FRule; }
    int Block() const { return FBlock; }
    void SetBlock(int Value) { FBlock = Value; }

    // Picks the fast matcher when the pattern allows it; call once the
    // capture setting is final.
    void Prepare() { FFast = TEasyRuleMatcher::Compile(*this); }
    bool HasFastMatcher() const { return FFast != nullptr; }
    // False when the rule cannot match text starting with the ASCII unit U.
    bool CanStartWith(char16_t U) const { return !FFast || FFast->CanStartWith(U); }
    // The anchored match the highlighter uses.
    // Reach receives the furthest offset from P the answer depended on.
    bool RuleMatch(const QChar *P, int Len, bool LineStart, int &ALen, bool &LineEndMatched,
                   int &Reach)
    {
        if (FFast)
            return FFast->Match(P, Len, LineStart, ALen, LineEndMatched, &Reach);
        return PatternMatch(P, Len, LineStart, ALen, LineEndMatched, Reach);
    }
    // The same through the pattern engine alone.
    bool PatternMatch(const QChar *P, int Len, bool LineStart, int &ALen, bool &LineEndMatched,
                      int &Reach)
    {
        const bool ok = StringMatch(P, Len, LineStart, ALen, LineEndMatched);
        Reach = LastReach();
        return ok;
    }

private:
    TEasyRule FRule;
    int FBlock = -1;
    std::unique_ptr<TEasyRuleMatcher> FFast;
};

// One bucket of a state: the keywords and the patterns that can start with
// characters of one key.
class TEasyParserRule {
public:
    TEasyParserRule(TEasyParserState *AState, bool ACaseSensitive);
    ~TEasyParserRule();

    TFastStringList *Values() { return FValues.get(); }
    std::vector<TEasyParserRegExpr *> &Expressions() { return FExpressions; }
    TEasyRule *KeywordRule(int Index) const;
    bool HasValues() const { return FValues && FValues->Count() > 0; }

private:
    friend class TEasyParserState;
    std::unique_ptr<TFastStringList> FValues;
    std::vector<std::unique_ptr<TEasyRule>> FKeywordRules;
    std::vector<TEasyParserRegExpr *> FExpressions;
    TEasyParserState *FParserState;
    bool FCaseSensitive;
};

// Outcome of a rule lookup at one position.
struct TEasyRuleMatch {
    int Len = 0;
    int State = 0;
    int Token = 0;
    TEasySpecialDirective Special = 0;
};

class TEasyParserState {
public:
    TEasyParserState(TEasyParser *AParser, bool ACaseSensitive);
    ~TEasyParserState();

    void AddRule(const QString &ARule, int AState, int AToken, int ABlock,
                 TEasySpecialDirective ASpecial);
    TEasyParserRegExpr *AddExpression(const QString &Expr, int AState, int AToken, int ABlock,
                                      TEasySpecialDirective ASpecial);
    int GetResWords(QStringList &Strings, QList<TEasyRule *> *Rules = nullptr) const;
    int GetExpressions(QStringList &Strings, QList<TEasyParserRegExpr *> *Exprs = nullptr) const;
    void AssignResWords(const QStringList &ResWords, int AState, int AToken);

    bool CaseSensitive() const { return FCaseSensitive; }
    QStringList &Blocks() { return FBlocks; }
    const std::vector<std::unique_ptr<TEasyParserRegExpr>> &Expressions() const
    {
        return FExpressions;
    }
    const std::vector<std::unique_ptr<TEasyParserRegExpr>> &SpecialExpr() const
    {
        return FSpecialExpr;
    }
    TEasyParserRule *Bucket(int Key) const { return FRuleArray[Key & 0xFF].get(); }

    // Finds the rule that matches at the 0-based Index of S; false when none.
    // SaveState is the caller's save variable, updated as the rule says.
    // Reach is raised to the furthest index of S the lookup depended on (the
    // length of S when it looked at the end of the line).
    bool FindRule(const QString &S, int Index, int CurState, int &SaveState,
                  TSpecialParamRec &Params, TEasyRuleMatch &Match, int &Reach);

    // The bucket key of a character: its UTF-16 unit, upper-cased in states that
    // ignore case, reduced to its low 8 bits. Registration and lookup share it.
    int KeyOf(QChar C) const;

private:
    TEasyParserRule *EnsureBucket(int Key);
    bool TryKeywords(TEasyParserRule *Bucket, const QChar *Text, int N, int Index, int &SaveState,
                     TEasyRuleMatch &Match, int &Reach);
    bool Accept(TEasyParserRegExpr *Re, int Len, bool LineEnd, const QChar *Text, int N,
                int Index, int CurState, int &SaveState, TSpecialParamRec &Params,
                TEasyRuleMatch &Match, int &Reach);
    bool AcceptSpecial(TEasyParserRegExpr *Re, int Len, bool LineEnd, const QChar *Text, int N,
                       int Index, int CurState, int &SaveState, TSpecialParamRec &Params,
                       TEasyRuleMatch &Match, int &Reach);
    void BuildDispatch();

    // For each ASCII character, the rules worth trying there in the order they are
    // tried: its bucket's expressions less those that cannot start with it, laid out
    // side by side, so the common case reads one short array.
    struct TDispatch {
        uint32_t From = 0, To = 0;
        TEasyParserRule *Bucket = nullptr;
        bool Keywords = false;
    };
    std::array<TDispatch, 128> FDispatch;
    std::vector<TEasyParserRegExpr *> FCandidates;
    bool FDispatchReady = false;

    std::array<std::unique_ptr<TEasyParserRule>, 256> FRuleArray;
    std::vector<std::unique_ptr<TEasyParserRegExpr>> FExpressions;
    std::vector<std::unique_ptr<TEasyParserRegExpr>> FSpecialExpr;
    TEasyParser *FParser;
    bool FCaseSensitive;
    QStringList FBlocks;
};

class TEasyParser : public TCustomEasyParser {
    Q_OBJECT
public:
    explicit TEasyParser(QObject *AOwner = nullptr);
    ~TEasyParser() override;

    // Assigning the script rebuilds the parser at once. A script line with a
    // bad pattern raises EEasyParserScriptError; what was read before stays.
    const QStringList &Rules() const { return FRules; }
    void SetRules(const QStringList &Value);
    void SetRulesText(const QString &Text);

    const QStringList &Tokens() const { return FTokens; }
    const QStringList &States() const { return FStates; }
    bool StateCaseSensitive(int Index) const;
    const QStringList &Descriptions() const { return FDescriptions; }
    const QString &Language() const { return FLanguage; }
    const QString &Copyright() const { return FCopyright; }
    const QString &EMail() const { return FEMail; }
    const QString &WWW() const { return FWWW; }
    bool CaseSensitive() const { return FCaseSensitive; }
    const TJsxLookaheadFunction &JsxLookaheadFunction() const { return FJsxLookaheadFunction; }
    void SetJsxLookaheadFunction(TJsxLookaheadFunction F) { FJsxLookaheadFunction = std::move(F); }

    TEasyParserState *GetParserState(int State);
    int ParserStateCount() const { return int(FParserStates.size()); }

    // With the fast path off, every rule of a character's bucket is tried through the
    // pattern engine alone: the reference the fast path must agree with.
    bool FastPath() const { return FFastPath; }
    void SetFastPath(bool Value) { FFastPath = Value; }

    int ParseString(int &State, const QString &S, int &Pos, int &SaveState,
                    TEasySpecialDirective &Special, TSpecialParamRec &SpecialParams) override;
    int LastRunReach() const override { return FLastReach; }
    int ParseRuns(int &State, const QString &S, int &Pos, int &SaveState,
                  TSpecialParamRec &Params, int StopAt, TEasyParseRun *Runs, int MaxRuns,
                  int &Reach) override;
    void GetFont(int State, TEasyColor &AFontColor, TEasyFontStyles &AFontStyle) override;
    TEasyColor GetColor(int State) override;
    TEasyColor GetDefaultColor() override;
    int GetStyleCount() override;
    int GetStyleByName(const QString &AName) override;

    virtual void RulesChanged();

    // Inside a heredoc body the line state also carries which heredoc is open,
    // so that each document keeps its own terminator across lines (the parser
    // is shared by every document of its language). These turn such a state
    // back into the plain state number of the rule script.
    static bool IsHeredocState(int State) { return State >= 0 && (State & kHeredocFlag) != 0; }
    static int PlainState(int State)
    {
        return IsHeredocState(State) ? (State & kHeredocStateMask) : State;
    }

protected:
    // Reads the script into tokens, states and rules; see the reader.
    void ReadRules();
    void ClearRules();

private:
    friend class TEasyParserState;
    static constexpr int kHeredocFlag = 0x40000000;
    static constexpr int kHeredocStateMask = 0xFFFF;
    static constexpr int kHeredocIdShift = 16;
    static constexpr int kMaxHeredocs = 0x3FFF;

    struct THeredoc {
        QString Terminator;
        int StartState;
        int Token;
    };
    int ParseOneRun(int &State, const QString &S, int &Pos, int &SaveState,
                    TEasySpecialDirective &Special, TSpecialParamRec &SpecialParams, int &Reach);
    int InternHeredoc(const QString &Terminator, int StartState, int Token);
    int EncodeHeredocState(int State, int Id) const;
    bool MatchHeredocEnd(const QString &S, const THeredoc &H, bool ACaseSensitive, int &Len) const;
    void ReadRuleLine(const QString &Line);

    QStringList FRules;
    QStringList FStates;
    QList<bool> FStateCaseSensitive;
    QStringList FTokens;
    QStringList FDescriptions;
    std::vector<std::unique_ptr<TEasyParserState>> FParserStates;
    QString FLanguage, FCopyright, FEMail, FWWW, FBlockName;
    bool FCaseSensitive = false;
    TJsxLookaheadFunction FJsxLookaheadFunction;
    std::vector<THeredoc> FHeredocs;
    QHash<QString, int> FHeredocIndex;
    int FLastReach = INT_MAX;
    bool FFastPath = true;
};

struct TEasyParserSaveState {
    int SaveState, SaveToken, SavePos, SaveTokenPos, SaveIndex;
    int SaveSaveState = 0;
    std::vector<int> SaveSaveStack;
};

class TEasySourceParser : public TEasyParser {
    Q_OBJECT
public:
    explicit TEasySourceParser(QObject *AOwner = nullptr);
    ~TEasySourceParser() override;

    void Reset() override;
    int NextToken() override;
    int PeekToken(QString &S) override;
    bool EndOfSource() override;
    QString TokenString() override;
    int GetLineIndex() override { return FIndex; }
    virtual bool NextLine();

    int Token() const { return FToken; }
    int LineIndex() const { return FIndex; }
    void Push();
    void Pop();

protected:
    int FToken = 0;
    int FPos = 1;
    int FTokenPos = 1;
    int FState = 0;
    int FSaveState = 0;
    // The saved states of nested blocks, as the edit source keeps them per line: with
    // only the one save variable, a block inside a block ("f(g(x))") would return to
    // the inner block's state and never leave it.
    std::vector<int> FSaveStack;
    QString FString;
    int FIndex = 0;
    std::vector<TEasyParserSaveState> FStack;
};

// A rule script's text as lines: CR LF, CR and LF all end a line; no empty last line.
QStringList SplitRulesText(const QString &Text);

// What the edit source carries from one line to the next while it parses.
struct TEasyParseContext {
    int State = 0;
    int SaveState = 0;
    QList<int> Stack;
    TSpecialParamRec Params;
};

// Parses one line as the edit source does: calls ParseString run by run
// (once for an empty line), keeps the save-state stack, and writes one token
// code per character into Codes (resized to the line's length; 0xFFFF for
// runs without a token).
void ParseLineCodes(TCustomEasyParser &Parser, int LineIndex, const QString &S,
                    TEasyParseContext &Ctx, std::vector<quint16> &Codes);

} // namespace editor
