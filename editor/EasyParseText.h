#pragma once
// The text of a line as the highlighter reads it: private to the edit source.

#include "editor/EasyParserMatch.h"
#include "editor/EasyStrings.h"

#include <QString>

#include <algorithm>
#include <climits>

namespace editor {

// The whole line, indexed as the parser indexes it, of which a very long line has only a
// window decoded (from a little before where the parse starts). Ahead makes sure of the
// characters a little beyond a position; a run that read past what is decoded (ReadPast
// on the parser's reach) is parsed again once the whole line is (All).
class TEasyParseText {
public:
    TEasyParseText(const TEasyStrings &S, int Line, int From) : FS(S), FLine(Line)
    {
        FLen = S.LineLength(Line);
        if (!S.IsLongLine(Line)) {
            const QStringView v = S.LineView(Line);
            FText = QString::fromRawData(v.data(), v.size());
            FReady = FLen;
            return;
        }
        FReady = std::clamp(From - 1, 0, FLen);
        Ahead(From);
    }
    const QString &Text() const { return FText; }
    int Length() const { return FLen; }
    // Characters up to Pos (0-based) and a margin beyond are decoded. The margin starts
    // small and doubles with each window up to Margin: a parse resumed after an edit is
    // mostly back in step with the old one within a few hundred characters, and an edit
    // forgets what was decoded after it, so a Replace All's every replacement decoded a
    // whole Margin again.
    void Ahead(int Pos)
    {
        if (FReady >= FLen || (Pos < FReady - FStep / 2 && !FText.isNull()))
            return;
        if (!FText.isNull())
            FStep = std::min(Margin, FStep * 2);
        const int end = int(std::min<qint64>(FLen, qint64(std::max(Pos, FReady)) + FStep));
        const QStringView v = FS.LineWindow(FLine, FReady, end - FReady);
        FText = QString::fromRawData(v.data(), FLen);
        FReady = end;
    }
    void All() { Ahead(FLen); }
    // Whether some of the line is not decoded yet.
    bool Partial() const { return FReady < FLen; }
    // Whether a parse whose reach (the furthest character it read, INT_MAX when unknown)
    // is Reach may have read characters not decoded.
    bool ReadPast(int Reach) const { return FReady < FLen && Reach >= FReady; }

    // One run of the parser (Run, which moves Cur, Pos and Reach on) over the text decoded
    // around Pos. A run that read past what is decoded is undone and the rest of the line
    // decoded: false, the run is to be made again.
    template <typename Cursor, typename Fn> bool Step(Cursor &Cur, int &Pos, int &Reach, Fn &&Run)
    {
        Ahead(Pos - 1);
        if (!Partial()) {
            Run();
            return true;
        }
        const Cursor cur = Cur;
        const int pos = Pos, reach = Reach;
        Run();
        if (!ReadPast(Reach))
            return true;
        const int readTo = Reach;
        Cur = cur;
        Pos = pos;
        Reach = reach;
        // Decoded past what the run read (a margin beyond it), or all of it when the run
        // does not tell how far it read.
        if (readTo == INT_MAX || readTo >= FLen)
            All();
        else
            Ahead(readTo);
        TEasyRuleMatcher::NewText();
        return false;
    }

    static constexpr int Margin = 256 << 10;
    static constexpr int FirstMargin = 16 << 10;

private:
    const TEasyStrings &FS;
    int FLine = 0;
    int FLen = 0;
    int FReady = 0; // decoded up to here (from where the parse started)
    int FStep = FirstMargin;
    QString FText;
};

} // namespace editor
