#pragma once

// Helpers shared by the highlighter tests: run a parser over lines the way
// the edit source does and read back the token name of any character.

#include "editor/EasyParser.h"
#include "editor/EasyParserScripts.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace parser_test {

// A script parser that counts the runs it parses, to see how much of the
// text an edit makes the edit source parse again. Both entry points count:
// whole lines go through the batched one.
class TCountingParser : public editor::TEasyEditorParser {
public:
    long long Runs = 0;
    int ParseString(int &State, const QString &S, int &Pos, int &SaveState,
                    editor::TEasySpecialDirective &Special,
                    editor::TSpecialParamRec &SpecialParams) override
    {
        ++Runs;
        return editor::TEasyEditorParser::ParseString(State, S, Pos, SaveState, Special,
                                                      SpecialParams);
    }
    int ParseRuns(int &State, const QString &S, int &Pos, int &SaveState,
                  editor::TSpecialParamRec &Params, int StopAt, editor::TEasyParseRun *Out,
                  int MaxRuns, int &Reach) override
    {
        const int n = editor::TEasyEditorParser::ParseRuns(State, S, Pos, SaveState, Params,
                                                           StopAt, Out, MaxRuns, Reach);
        Runs += n;
        return n;
    }
};

struct THighlighted {
    QStringList Lines;
    std::vector<std::vector<quint16>> Codes;
    std::vector<int> EndStates;
};

inline THighlighted HighlightLines(editor::TEasyParser &Parser, const QStringList &Lines)
{
    THighlighted h;
    h.Lines = Lines;
    editor::TEasyParseContext ctx;
    ctx.State = Parser.InitialState();
    for (int i = 0; i < Lines.size(); ++i) {
        std::vector<quint16> codes;
        editor::ParseLineCodes(Parser, i, Lines[i], ctx, codes);
        h.Codes.push_back(std::move(codes));
        h.EndStates.push_back(ctx.State);
    }
    return h;
}

inline QStringList SplitText(const QString &Text)
{
    QStringList lines = Text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Token name of the character at the 0-based column, "<none>" for no token.
inline QString TokenAt(editor::TEasyParser &Parser, const THighlighted &H, int Line, int Col)
{
    const quint16 code = H.Codes.at(size_t(Line)).at(size_t(Col));
    if (code == 0xFFFF)
        return QStringLiteral("<none>");
    return Parser.Tokens().value(code, QStringLiteral("<bad>"));
}

// The token name shared by every character of the Nth occurrence (from 1) of
// Text on a 1-based line, or a description of the mix when they differ.
inline QString TokenOf(editor::TEasyParser &Parser, const THighlighted &H, int Line,
                       const QString &Text, int Occurrence = 1)
{
    const QString &s = H.Lines.at(Line - 1);
    qsizetype at = -1;
    for (int k = 0; k < Occurrence; ++k) {
        at = s.indexOf(Text, at + 1);
        if (at < 0)
            return QStringLiteral("<text not found>");
    }
    QString first = TokenAt(Parser, H, Line - 1, int(at));
    for (qsizetype i = at + 1; i < at + Text.size(); ++i) {
        const QString t = TokenAt(Parser, H, Line - 1, int(i));
        if (t != first)
            return first + QLatin1Char('|') + t;
    }
    return first;
}

} // namespace parser_test
