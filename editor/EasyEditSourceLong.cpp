// The parser's context inside a line, and the token codes of a very long line made a
// window at a time, from the checkpoints the parse leaves in it.

#include "editor/EasyEditSource.h"
#include "editor/EasyParseText.h"

#include <algorithm>
#include <climits>

namespace editor {

TEasyParseCursor TCustomEasyEditSource::StartNear(int Line, int Index, bool Cut, int &Pos,
                                                  int &Reach, bool &Exact)
{
    TEasyParseCursor cur;
    uint32_t start = 0;
    Exact = true;
    if (FParser && Line >= FParserStr && FarAhead(Line)) {
        // Far ahead of the parse: the start the views guess there, from a few lines
        // before it (as ProvisionalParse reads them).
        const int from = std::max(FParserStr, Line - ProvisionalLookback);
        if (from == FParserStr && from > 0)
            cur = CursorOf(FStrings->StartContext(from));
        else
            cur.State = FParser->InitialState();
        for (int i = from; i < Line; ++i)
            if (DefersLine(i))
                cur = InitialCursor();
            else
                ParseWholeLine(i, cur, 0, false, TParseKind::Skim);
        start = ContextOf(cur);
        Exact = false;
    } else {
        ParseToShown(Line);
        if (Line > FParserStr) {
            cur.State = FParser ? FParser->InitialState() : 0; // a long line before waits
            Exact = false;
        } else {
            cur = CursorOf(FStrings->StartContext(Line));
        }
        start = ContextOf(cur);
    }
    Pos = 1;
    Reach = -1;
    const int len = FStrings->LineLength(Line);
    if (!FParser || Index == 0)
        return cur;
    std::shared_ptr<TEasyLineParseMarks> held = FStrings->ParseMarks(Line);
    if (!(held && !FStrings->PendingEdit(Line).Valid && held->StartContext == start &&
          held->Length == len)) {
        // A line the background parse is on: the checkpoints it left so far.
        const TLineParse *job = LongParseFor(Line);
        held = job && job->StartCtx == start ? job->Marks : nullptr;
    }
    if (held) {
        // The last checkpoint before Index; for a line cut at Index, the last whose runs
        // read nothing from Index on (the cut line was parsed the same way up to there).
        const std::vector<TEasyParseMark> &marks = held->Marks;
        int k = int(std::upper_bound(marks.begin(), marks.end(), Index,
                                     [](int v, const TEasyParseMark &a) { return v < a.Pos - 1; }) -
                    marks.begin()) -
                1;
        while (Cut && k >= 0 && marks[size_t(k)].Reach >= Index)
            --k;
        if (k >= 0) {
            Pos = marks[size_t(k)].Pos;
            Reach = marks[size_t(k)].Reach;
            cur = CursorOf(marks[size_t(k)].Context);
        }
    }
    if (Index - (Pos - 1) > LongLineShownChars && DefersLine(Line) && Line >= FParserStr) {
        // Deep in a long line not parsed that far yet: guessed, as a view colours it.
        Pos = Index - LongLineShownChars + 1;
        Reach = -1;
        cur = InitialCursor();
        Exact = false;
    }
    return cur;
}

TEasyParseCursor TCustomEasyEditSource::CursorAt(int Line, int Index)
{
    const int count = FStrings->Count();
    if (count == 0)
        return CursorOf(FStrings->InitialContext());
    Line = std::clamp(Line, 0, count - 1);
    Index = std::clamp(Index, 0, FStrings->LineLength(Line));
    int pos = 1, reach = -1;
    bool exact = true;
    TEasyParseCursor cur = StartNear(Line, Index, true, pos, reach, exact);
    if (!FParser || Index == 0)
        return cur;
    // The line cut at Index: the parse reads nothing beyond it, and of a very long line
    // only the characters from where it starts are decoded.
    const QStringView line = FStrings->LineWindow(Line, pos - 2, Index - (pos - 2));
    const QString text = QString::fromRawData(line.data(), Index);
    FParser->SetCurrentLine(Line);
    // Runs the matcher remembers belong to the text it last started on.
    TEasyRuleMatcher::NewText();
    int from = 0, to = 0;
    while (pos <= Index)
        ParseRun(text, nullptr, pos, cur, from, to, reach);
    return cur;
}

bool TCustomEasyEditSource::MakeCodeWindow(int Line, int From)
{
    if (!(FParser || LiveSpellActive() || UrlMarksActive()) || Line < 0 ||
        Line >= FStrings->Count())
        return false;
    const int len = FStrings->LineLength(Line);
    const int to = std::min(len, From + TEasyStrings::CodeWindowChars);
    if (From < 0 || From >= to)
        return false;
    int pos = 1, reach = -1;
    bool exact = true;
    TEasyParseCursor cur = StartNear(Line, From, false, pos, reach, exact);
    QChar *codes = FStrings->CodeWindow(Line, From, !exact);
    if (!codes)
        return false;
    if (FParser) {
        // From the checkpoint before the window to its end, decoding what the parse reads.
        TEasyParseText line(*FStrings, Line, pos - 1);
        FParser->SetCurrentLine(Line);
        TEasyRuleMatcher::NewText();
        int read = -1;
        while (pos <= to) {
            int a = 0, b = 0, tok = 0;
            if (!line.Step(cur, pos, read,
                           [&] { tok = ParseRun(line.Text(), nullptr, pos, cur, a, b, read); }))
                continue;
            const QChar code = QChar(char16_t(tok < 0 ? EasyNoCode : tok));
            for (int k = std::max(a - 1, From); k < std::min(b, to); ++k)
                codes[k - From] = code;
        }
    }
    MarkWindow(Line, From, to, codes);
    return true;
}

void TCustomEasyEditSource::MarkWindow(int Line, int From, int To, QChar *Codes)
{
    const bool urls = UrlMarksActive(), spell = LiveSpellActive();
    if (!urls && !spell)
        return;
    const int len = FStrings->LineLength(Line);
    // A character of the line, decoded a block around it at a time: a link or a word may
    // run across the window's ends.
    constexpr int Block = 1 << 14;
    int lo = 0, hi = 0;
    const QChar *base = nullptr;
    auto at = [&](int k) {
        if (!base || k < lo || k >= hi) {
            lo = std::max(0, k - Block / 2);
            hi = std::min(len, lo + Block);
            base = FStrings->LineWindow(Line, lo, hi - lo).data();
        }
        return base[k];
    };
    // Runs of characters of a set that touch the window: Run(start, end).
    auto runs = [&](auto InRun, auto Run) {
        int i = From;
        while (i > 0 && InRun(at(i - 1)))
            --i;
        while (i < To) {
            if (!InRun(at(i))) {
                ++i;
                continue;
            }
            int j = i;
            while (j < len && InRun(at(j)))
                ++j;
            Run(i, j);
            i = j;
        }
    };
    auto text = [&](int a, int b) {
        QString t(b - a, Qt::Uninitialized);
        for (int k = a; k < b; ++k)
            t[k - a] = at(k);
        return t;
    };
    if (urls) {
        const TCharSet linkChars = UrlChars + WordChars;
        const QChar code = QChar(char16_t(UrlStyleCode()));
        runs([&](QChar c) { return linkChars.Contains(c); },
             [&](int a, int b) {
                 if (IsHyperLink(text(a, b)))
                     for (int k = std::max(a, From); k < std::min(b, To); ++k)
                         Codes[k - From] = code;
             });
    }
    if (spell) {
        FSpellDelims = FDelimiters + DelimiterChars;
        FSpellDelims.Include('_');
        runs([&](QChar c) { return !FSpellDelims.Contains(c); },
             [&](int a, int b) {
                 // The code the word's first character has here decides.
                 char16_t first = Codes[std::max(a, From) - From].unicode();
                 if (!SpellsCode(first, true) || DoWordSpell(text(a, b)))
                     return;
                 const char16_t mark = MisspelledCode(first);
                 for (int k = std::max(a, From); k < std::min(b, To); ++k)
                     Codes[k - From] = QChar(mark);
             });
    }
}

bool TCustomEasyEditSource::SpellsCode(char16_t &Code, bool Marked) const
{
    if (Marked && Code == 0xFFFE)
        Code = EasyNoCode;
    else if (Marked && Code != EasyNoCode && Code >= 0x7FFF)
        Code = char16_t(Code - 0x7FFF);
    return !FParser || Code == EasyNoCode ||
           std::find(FSpellTokenStyles.begin(), FSpellTokenStyles.end(), int(Code)) !=
               FSpellTokenStyles.end();
}

} // namespace editor
