#include "search/find/findengine.h"

#include "search/find/searchtexts.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasySettings.h"
#include "editor/EasyStrings.h"
#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "foundation/stringprocs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace search {

using editor::TCustomEasyEdit;
using foundation::TSearchErrorReport;

namespace {

// The lines of Text as the editor reads them: CR LF, a lone CR and a lone LF
// each end a line. A replacement that brings a break of either kind into a
// line must not be taken for a change within that line.
QList<QStringView> editorLines(QStringView Text, qsizetype Expected)
{
    QList<QStringView> lines;
    lines.reserve(Expected);
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines << Text.sliced(start, i - start);
        if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    lines << Text.sliced(start);
    return lines;
}

} // namespace

QString DocumentText(const TCustomEasyEdit &Edit)
{
    const editor::TEasyStrings &lines = *Edit.Lines();
    const int n = lines.Count();
    qsizetype total = 0;
    for (int i = 0; i < n; ++i)
        total += lines.LineLength(i) + 2;
    QString text;
    text.reserve(total);
    // Read a piece at a time, decoded aside: a very long line or a big file's text decoded
    // into the document for the search would stay there, a second copy beside this one.
    lines.WriteText(editor::TEasyLineBreak::lbCRLF, true, [&](QStringView Piece) {
        text += Piece;
        return true;
    });
    return text;
}

void SelectRange(TCustomEasyEdit &Edit, int Start, int Length)
{
    const QPoint from = Edit.PosToTextPoint(Start);
    if (Length <= 0) {
        Edit.SetSelStart(Start);
        return;
    }
    const QPoint to = Edit.PosToTextPoint(Start + Length);
    // The caret goes first: moving it afterwards would drop the selection.
    Edit.SetSelection(editor::TRect{}, editor::TEasySelType::slNone);
    Edit.SetCurrentPosition(to);
    Edit.SetSelection(editor::TRect{from.x(), from.y(), to.x(), to.y()},
                      editor::TEasySelType::slStream);
    Edit.SetSelPoints(from, to);
}

QString RegexReplaceSelection(const QString &SelText, const QString &Replacement,
                              const QString &Pattern, bool CaseSensitive)
{
    // "$1" expands here as Replace All expands it: one replacement must not
    // give a literal "$1" where replacing them all gives the group.
    if (!Replacement.contains(u'\\') && !Replacement.contains(u'$'))
        return Replacement;
    try {
        foundation::TPcreRegex::Options opts;
        opts.IgnoreCase = !CaseSensitive;
        opts.MultiLine = true;
        opts.DotAll = true;
        const foundation::TPcreRegex re(Pattern, opts);
        foundation::TPcreRegex::Match m;
        if (!re.FindAt(QStringView(SelText), 0, m, false, false))
            return Replacement;
        const QString result = SelText.left(m.start()) +
                               re.ComputeReplacement(QStringView(SelText), m, Replacement) +
                               SelText.mid(m.end());
        return result == SelText ? Replacement : result;
    } catch (const foundation::ERegexError &) {
        foundation::ShowMessage(strRegexError(), foundation::MessageKind::Information,
                                strFindCaption());
        return Replacement;
    }
}

// ---------------------------------------------------------------------------

TFindEngine::TFindEngine(TSearchDocuments &Documents, TFindOptions &Options)
    : FDocs(Documents), FOpt(Options)
{
}

bool TFindEngine::NotifyFind() const
{
    return foundation::Options.Settings.NotifyFind;
}

bool TFindEngine::CloseFind() const
{
    return foundation::Options.Settings.CloseFind;
}

void TFindEngine::beep()
{
    if (Hooks.Beep)
        Hooks.Beep();
    else
        QApplication::beep();
}

TCustomEasyEdit *TFindEngine::activeEditor() const
{
    const int k = FDocs.ActiveIndex();
    return k >= 0 && k < FDocs.Count() ? FDocs.Editor(k) : nullptr;
}

void TFindEngine::activateAt(int Index, bool AtEnd)
{
    FDocs.Activate(Index);
    TCustomEasyEdit *e = FDocs.Editor(Index);
    if (!e)
        return;
    if (AtEnd) {
        const int last = std::max(0, e->Lines()->Count() - 1);
        e->SetSelStart(e->TextPointToPos(QPoint(e->Lines()->LineLength(last), last)));
    } else {
        e->SetSelStart(0);
    }
}

void TFindEngine::SaveSettings(bool Repl, bool ReplAll)
{
    editor::TEasySearchSettings &s = editor::EasySearchSettings();
    s.TextToFind = FOpt.FindText;
    s.CaseSensitive = FOpt.MatchCase;
    s.WholeWordsOnly = FOpt.WholeWord;
    s.PreserveCase = FOpt.PresCase;
    s.RegularExpr = FOpt.RegExpr;
    s.Direction = FOpt.Backward ? editor::srBackward : editor::srForward;
    s.Scope = FOpt.Scope == TFindScope::SelectedText ? editor::scSelectedText : editor::scGlobal;
    s.Origin = FOpt.EntireScope ? editor::sgEntireScope : editor::sgFromCursor;
    s.ShowNotFound = false;
    s.PromptOnReplace = false;
    if (Repl || ReplAll)
        s.ReplaceWith = FOpt.ReplaceText;
    s.InReplace = Repl;
    s.ReplaceAll = ReplAll;
}

TPieceSource EditorPieceSource(const TCustomEasyEdit &Edit)
{
    const editor::TEasyStrings *lines = Edit.Lines();
    TPieceSource src;
    src.Size = lines->LineOffset(lines->Count());
    // One reader for the whole search: a lazily read document's chunk is decoded aside
    // once for all the lines in it.
    auto reader = std::make_shared<editor::TEasyPassReader>();
    src.Read = [lines, reader](qsizetype From, qsizetype Len, std::vector<char16_t> &Out) {
        qint64 start = 0;
        int y = lines->LineAtOffset(From, start);
        const int count = lines->Count();
        Out.reserve(Out.size() + size_t(Len));
        for (qsizetype pos = From, end = From + Len; pos < end && y < count;) {
            const qsizetype len = lines->LineLength(y);
            const qsizetype col = pos - start;
            if (col < len) {
                const qsizetype n = std::min(len - col, end - pos);
                const size_t old = Out.size();
                Out.resize(old + size_t(n));
                lines->CopySpan(y, int(col), int(n), Out.data() + old, *reader);
                pos += n;
            } else {
                Out.push_back(col == len ? u'\r' : u'\n');
                ++pos;
            }
            if (pos - start >= len + 2) {
                start += len + 2;
                ++y;
            }
        }
    };
    // Every line ends with CR LF, and no line holds a break of its own.
    src.CarriageReturnsBefore = [lines](qsizetype Pos) {
        qint64 start = 0;
        const int y = lines->LineAtOffset(Pos, start);
        return qsizetype(y) + (y < lines->Count() && Pos > start + lines->LineLength(y) ? 1 : 0);
    };
    src.NextBreak = [lines, size = src.Size](qsizetype Pos) {
        qint64 start = 0;
        const int y = lines->LineAtOffset(Pos, start);
        if (y >= lines->Count())
            return size;
        const qsizetype cr = start + lines->LineLength(y);
        return Pos <= cr ? cr : Pos;
    };
    src.CrLfText = true;
    return src;
}

bool TFindEngine::FindInEditor(TCustomEasyEdit &Edit, bool FindAll, TIntegerArray &Matches)
{
    const editor::TEasySearchSettings &s = editor::EasySearchSettings();
    const bool forward = s.Direction == editor::srForward;
    Matches.clear();
    // A column selection's text is not a stretch of the document: searched as it is.
    if (SearchingAllOpenWithWrapAndCursor || s.Scope != editor::scSelectedText ||
        Edit.SelType() != editor::TEasySelType::slBlock) {
        if (!findInPieces(Edit, FindAll, Matches))
            return false;
        return FindAll ? false : selectFirstMatch(Edit, Matches);
    }
    const QString text = DocumentText(Edit);
    const int selStart = Edit.GetSelStart();
    const QString selText = Edit.GetSelText();
    const bool notSelection = false;
    const int from = 1;

    QString newText;
    int count = 0;
    foundation::SearchInText(
        TSearchErrorReport::ShowMessage, s.TextToFind, s.ReplaceWith, newText, !FindAll, Matches,
        false, count, from, selStart, s.WholeWordsOnly, s.PreserveCase, s.RegularExpr,
        s.CaseSensitive, s.Origin == editor::sgEntireScope, notSelection, forward, selText, text);
    if (FindAll || Matches.size() < 4)
        return false;
    return selectFirstMatch(Edit, Matches);
}

bool TFindEngine::findInPieces(TCustomEasyEdit &Edit, bool FindAll, TIntegerArray &Matches)
{
    const editor::TEasySearchSettings &s = editor::EasySearchSettings();
    const bool forward = s.Direction == editor::srForward;
    TPieceSource source = EditorPieceSource(Edit);
    TPieceSearch search;
    search.Find = s.TextToFind;
    search.WholeWord = s.WholeWordsOnly;
    search.Regex = s.RegularExpr;
    search.CaseSensitive = s.CaseSensitive;
    search.Forward = forward;
    search.FirstOnly = !FindAll;
    if (SearchingAllOpenWithWrapAndCursor) {
        // The last pass of a wrapping run: only what the first pass skipped.
        const qsizetype pos = std::clamp<qsizetype>(SearchingFirstFileAgainPos, 1, source.Size + 1);
        search.RegionStart = forward ? 0 : pos - 1;
        search.RegionEnd = forward ? pos - 1 : source.Size;
    } else {
        const bool inSelection = s.Scope == editor::scSelectedText;
        SearchRegion(source.Size, Edit.GetSelStart() + 1, Edit.GetSelStart(),
                     inSelection ? Edit.GetSelLength() : 0, s.Origin == editor::sgEntireScope,
                     !inSelection, forward, search.RegionStart, search.RegionEnd);
    }
    QPointer<TCustomEasyEdit> alive(&Edit);
    search.Between = betweenPieces(alive);
    SearchInPieces(source, search, Matches, TSearchErrorReport::ShowMessage);
    // The pieces' buffers and what the view decodes to show the match leave freed heap
    // behind as well.
    if (source.Size >= GiveBackHeapChars)
        giveBackHeapSoon();
    return !alive.isNull();
}

void TFindEngine::giveBackHeapSoon()
{
    // One hand-back at a time, at most one a GiveBackHeapIntervalMs (it walks the heap:
    // some milliseconds; F3 held down searches many times a second).
    static bool pending = false;
    static QElapsedTimer last;
    QCoreApplication *app = QCoreApplication::instance();
    if (pending || !app)
        return;
    pending = true;
    const qint64 wait =
        last.isValid() ? std::max<qint64>(0, GiveBackHeapIntervalMs - last.elapsed()) : 0;
    QTimer::singleShot(int(wait), app, [hook = Hooks.GiveBackHeap] {
        pending = false;
        last.start();
        if (hook)
            hook();
        else
            foundation::GiveBackFreeHeap();
    });
}

bool TFindEngine::selectFirstMatch(TCustomEasyEdit &Edit, const TIntegerArray &Matches)
{
    if (Matches.size() < 4)
        return false;
    editor::TCustomEasyEditSource *src = Edit.EditSource();
    const QPoint old = Edit.CurrentPosition();
    src->PlaceNavigateBackMark(old.y(), old.x(), old, false);
    const int line = Matches[2] - 1;
    const int top = Edit.WindowLine();
    const bool offScreen = line < top || line > top + std::max(1, Edit.RowsShown()) - 1;
    SelectRange(Edit, Matches[0] - 1, Matches[1]);
    const QPoint now = Edit.CurrentPosition();
    src->PlaceNavigateBackMark(now.y(), now.x(), old, false);
    if (offScreen)
        Edit.CenterCurrentLine(false);
    return true;
}

bool TFindEngine::replacementsInPieces(TCustomEasyEdit &Edit,
                                       foundation::TTextReplacements &Pieces, int &Count)
{
    const editor::TEasySearchSettings &s = editor::EasySearchSettings();
    Pieces.clear();
    Count = 0;
    TPieceSource source = EditorPieceSource(Edit);
    TPieceSearch search;
    search.Find = s.TextToFind;
    search.WholeWord = s.WholeWordsOnly;
    search.CaseSensitive = s.CaseSensitive;
    // Replace All goes through its region from the start whichever way the search runs.
    search.Forward = true;
    search.FirstOnly = false;
    const bool inSelection = s.Scope == editor::scSelectedText;
    SearchRegion(source.Size, Edit.GetSelStart() + 1, Edit.GetSelStart(),
                 inSelection ? Edit.GetSelLength() : 0, s.Origin == editor::sgEntireScope,
                 !inSelection, s.Direction == editor::srForward, search.RegionStart,
                 search.RegionEnd);
    QPointer<TCustomEasyEdit> alive(&Edit);
    search.Between = betweenPieces(alive);
    TIntegerArray matches;
    if (SearchInPieces(source, search, matches, TSearchErrorReport::ShowMessage) !=
            TPieceSearchResult::Done ||
        alive.isNull())
        return false;
    Count = int(matches.size() / 4);
    Pieces.reserve(size_t(Count));
    std::vector<char16_t> was;
    for (qsizetype k = 0; k + 3 < matches.size(); k += 4) {
        const qsizetype at = matches[k] - 1, len = matches[k + 1];
        was.clear();
        source.Read(at, len, was);
        const QString found(reinterpret_cast<const QChar *>(was.data()), qsizetype(was.size()));
        QString with = s.PreserveCase ? foundation::MatchReplacementCase(found, s.ReplaceWith)
                                      : s.ReplaceWith;
        // A match that stays as it is is not written (nor kept for Undo).
        if (with != found)
            Pieces.push_back({at, len, std::move(with)});
    }
    return true;
}

std::function<bool()> TFindEngine::betweenPieces(const QPointer<TCustomEasyEdit> &Alive)
{
    // The window goes on painting and answering between pieces; keys and clicks wait for
    // the search's end, so nothing edits the text under it.
    const quint64 changes = Alive->Lines()->ChangeCount();
    auto held = std::make_shared<QElapsedTimer>();
    held->start();
    return [this, Alive, changes, held] {
        if (held->elapsed() < PieceSearchSliceMs)
            return true;
        if (Hooks.BetweenPieces)
            Hooks.BetweenPieces();
        else
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        held->restart();
        return !Alive.isNull() && Alive->Lines()->ChangeCount() == changes;
    };
}

void TFindEngine::ReplaceAllInEditor(TCustomEasyEdit &Edit, int &ReplCount, int &LengthDelta)
{
    ReplCount = 0;
    LengthDelta = 0;
    const editor::TEasySearchSettings &s = editor::EasySearchSettings();
    editor::TCustomEasyEditSource *src = Edit.EditSource();
    // The replacements of a big document free lists of millions of brackets and words and
    // copies of long lines; glibc keeps heap freed in such sizes for later use rather than
    // give it back (a minified sheet's window held 0.2 times the file more after its
    // Replace All). It goes back once the window has shown the result.
    struct GiveBack {
        TFindEngine *Engine;
        bool Big;
        int *Count;
        ~GiveBack()
        {
            if (Big && *Count > 0)
                Engine->giveBackHeapSoon();
        }
    } giveBack{this, Edit.Lines()->CharCount() >= GiveBackHeapChars, &ReplCount};

    // Replace all must not eat trailing blanks of the lines it rewrites, and
    // must be able to select the whole text whatever the block mode is.
    struct Restore {
        QPointer<TCustomEasyEdit> e;
        editor::TCustomEasyEditSource *src;
        editor::TEasySourceOptions options;
        editor::TEasyBlockSelMode mode;
        ~Restore()
        {
            if (e.isNull())
                return;
            src->SetOptions(options);
            e->SetBlockSelMode(mode);
        }
    } restore{&Edit, src, src->Options(), Edit.BlockSelMode()};
    src->SetOptions(restore.options | editor::srLeaveTrailSpaces);
    Edit.SetBlockSelMode(editor::TEasyBlockSelMode::bsBoth);

    const bool inSelection = s.Scope == editor::scSelectedText;
    const auto hasBreak = [](const QString &t) {
        return t.contains(u'\r') || t.contains(u'\n');
    };
    // A plain find whose texts hold no line break is read a piece at a time, like Find:
    // a minified sheet's whole text is not copied out for it. A regular expression, a
    // column selection's text and a replacement across lines take the whole text.
    const bool inPieces = !s.RegularExpr && !hasBreak(s.TextToFind) && !hasBreak(s.ReplaceWith) &&
                          !(inSelection && Edit.SelType() == editor::TEasySelType::slBlock);
    QString text;
    foundation::TTextReplacements pieces;
    bool breaks = false;
    if (inPieces) {
        if (!replacementsInPieces(Edit, pieces, ReplCount)) {
            ReplCount = 0;
            return;
        }
    } else {
        text = DocumentText(Edit);
        QString unused;
        TIntegerArray noMatches;
        foundation::SearchInText(
            TSearchErrorReport::ShowMessage, s.TextToFind, s.ReplaceWith, unused, false,
            noMatches, true, ReplCount, Edit.GetSelStart() + 1,
            inSelection ? Edit.GetSelStart() : 0, s.WholeWordsOnly, s.PreserveCase,
            s.RegularExpr, s.CaseSensitive, s.Origin == editor::sgEntireScope, !inSelection,
            s.Direction == editor::srForward, inSelection ? Edit.GetSelText() : QString(), text,
            &pieces);
        std::erase_if(pieces, [&](const foundation::TTextReplacement &r) {
            const QStringView was = QStringView(text).mid(r.Start, r.Length);
            if (was == r.Text)
                return true;
            // Between the CR and the LF of a break (an empty match of "$") is no place in
            // the editor's lines either.
            const auto insideBreak = [&](qsizetype At) {
                return At > 0 && At < text.size() && text[At - 1] == u'\r' && text[At] == u'\n';
            };
            breaks = breaks || was.contains(u'\r') || was.contains(u'\n') ||
                     r.Text.contains(u'\r') || r.Text.contains(u'\n') || insideBreak(r.Start) ||
                     insideBreak(r.Start + r.Length);
            return false;
        });
    }
    // Nothing replaced leaves the document, its undo list and its modified
    // flag alone.
    if (ReplCount == 0 || pieces.empty())
        return;
    for (const foundation::TTextReplacement &r : pieces)
        LengthDelta += int(r.Length - r.Text.size());

    struct Mark {
        int Number;
        QPoint Pos;
    };
    std::vector<Mark> marks;
    for (int i = 0; i <= src->MaxBookMarkNumber(); ++i) {
        QPoint p;
        if (src->FindBookMark(i, p))
            marks.push_back({i, p});
    }
    const QPoint caret = Edit.CurrentPosition();
    const int lineCount = Edit.Lines()->Count();

    if (!breaks) {
        // Every line stays the line it was: the replacements of each line are written in
        // one go where they are, each line keeping one undo record, all in one undo group.
        // However far apart the matches are (both ends of a minified sheet's one line),
        // only they are rewritten and kept for Undo, not the text between them.
        text = QString();
        const editor::TEasyStrings &lines = *Edit.Lines();
        struct LineSpans {
            int Line;
            std::vector<editor::TEasySpanReplacement> Items;
        };
        std::vector<LineSpans> byLine;
        for (foundation::TTextReplacement &r : pieces) {
            qint64 start = 0;
            const int y = lines.LineAtOffset(r.Start, start);
            if (byLine.empty() || byLine.back().Line != y)
                byLine.push_back({y, {}});
            byLine.back().Items.push_back(
                {int(r.Start - start), int(r.Length), std::move(r.Text)});
        }
        pieces = {};
        src->BeginSourceUpdate(editor::oprOther);
        src->LockUndo();
        for (const LineSpans &l : byLine)
            src->ReplaceInLine(l.Line, l.Items);
        src->UnlockUndo();
        src->EndSourceUpdate();
        Edit.SetSelStart(0);
        Edit.SetCurrentPosition(caret);
        for (const Mark &m : marks)
            src->SetBookMark(m.Number, m.Pos);
        return;
    }

    // A replacement that brings or takes line breaks: the text is rebuilt, and written
    // line by line where the lines stay, else whole.
    QString newText;
    newText.reserve(text.size() - LengthDelta);
    qsizetype copied = 0;
    for (const foundation::TTextReplacement &r : pieces) {
        newText += QStringView(text).mid(copied, r.Start - copied);
        newText += r.Text;
        copied = r.Start + r.Length;
    }
    newText += QStringView(text).mid(copied);
    // The old text is not needed any more: a big document's copy goes now.
    text = QString();
    if (newText.endsWith(QLatin1String("\r\n")))
        newText.chop(2);

    src->BeginSourceUpdate(editor::oprOther);
    src->LockUndo();
    struct Close {
        editor::TCustomEasyEditSource *src;
        ~Close()
        {
            src->UnlockUndo();
            src->EndSourceUpdate();
        }
    } close{src};
    const QList<QStringView> lines = editorLines(newText, lineCount);
    if (lines.size() == lineCount) {
        // The lines stay the lines they were: only the changed part of each
        // changed line is written, all in the one undo group, which leaves
        // the same text as writing the whole of it. Rewriting the whole text
        // would cost the editor a join per line.
        for (int i = 0; i < lineCount; ++i) {
            const QStringView was = Edit.Lines()->LineView(i);
            const QStringView now = lines[i];
            if (was == now)
                continue;
            const int shorter = int(std::min(was.size(), now.size()));
            int head = 0;
            while (head < shorter && was[head] == now[head])
                ++head;
            int tail = 0;
            while (tail < shorter - head &&
                   was[was.size() - 1 - tail] == now[now.size() - 1 - tail])
                ++tail;
            const int from = Edit.GetRelativeChar(i, head);
            const int to = Edit.GetRelativeChar(i, int(was.size()) - tail);
            if (to > from) {
                Edit.SetSelection(editor::TRect{from, i, to, i}, editor::TEasySelType::slStream);
                Edit.SetSelText(now.mid(head, now.size() - tail - head).toString());
            } else {
                Edit.SetSelStart(Edit.TextPointToPos(QPoint(from, i)));
                Edit.SetSelText(now.mid(head, now.size() - tail - head).toString());
            }
        }
        Edit.SetSelStart(0);
        Edit.SetCurrentPosition(caret);
        for (const Mark &m : marks)
            src->SetBookMark(m.Number, m.Pos);
        return;
    }
    Edit.SelectAll();
    Edit.SetSelText(newText);
    Edit.SetSelStart(0);
    src->ClearAllBookmarks();
}

bool TFindEngine::DoSearchReplaceText(bool Replace, bool ReplaceAll, bool FindAll, int &ReplCount)
{
    ReplCount = 0;
    TCustomEasyEdit *edit = activeEditor();
    if (!edit)
        return false;
    SaveSettings(Replace, ReplaceAll);
    const editor::TEasySearchSettings &s = editor::EasySearchSettings();
    if (Hooks.AddRecentFind)
        Hooks.AddRecentFind(FOpt, Replace || ReplaceAll);
    if (Hooks.SyncToolbarFindBox)
        Hooks.SyncToolbarFindBox(s.TextToFind);

    if (Replace && !ReplaceAll && edit->GetSelLength() > 0) {
        const QString sel = edit->GetSelText();
        QString repl = s.ReplaceWith;
        if (s.RegularExpr)
            repl = RegexReplaceSelection(sel, repl, s.TextToFind, s.CaseSensitive);
        if (s.PreserveCase)
            repl = foundation::MatchReplacementCase(sel, repl);
        edit->SetSelText(repl);
    }

    const bool forward = s.Direction == editor::srForward;
    if (s.Scope != editor::scSelectedText && edit->GetSelLength() > 0) {
        const int start = edit->GetSelStart();
        const int len = edit->GetSelLength();
        const bool toEnd = forward != ReplaceAll;
        edit->SetSelStart(toEnd ? start + len : start);
    }

    bool result = false;
    TIntegerArray matches;
    if (ReplaceAll) {
        const bool inSelection = s.Scope == editor::scSelectedText;
        const int selStart = edit->GetSelStart();
        const int selLength = edit->GetSelLength();
        int delta = 0;
        ReplaceAllInEditor(*edit, ReplCount, delta);
        if (inSelection && ReplCount > 0)
            SelectRange(*edit, selStart, std::max(0, selLength - delta));
    } else {
        result = FindInEditor(*edit, FindAll, matches);
    }

    if (FindAll) {
        if (matches.size() >= 4 && Hooks.AddFindResults)
            Hooks.AddFindResults(FDocs.ResultName(FDocs.ActiveIndex()), DocumentText(*edit),
                                 matches);
        if (Hooks.UpdateFindAllStatus)
            Hooks.UpdateFindAllStatus();
    }

    if (!result && !FindAll && FOpt.Scope != TFindScope::AllOpen && !FOpt.Wrap) {
        if (Hooks.StatusMessage)
            Hooks.StatusMessage(ReplaceAll ? strReplaceComplete().arg(ReplCount)
                                           : strFinishedSearching());
        if (!NotifyFind())
            beep();
        else if (Hooks.Notify)
            Hooks.Notify(ReplaceAll ? strReplacementsMade().arg(ReplCount) : strNotFound());
        if (Hooks.FocusFindField)
            Hooks.FocusFindField();
    }
    return result;
}

bool TFindEngine::Run(TFindButton Button)
{
    if (!activeEditor())
        return false;
    const bool replace = Button == TFindButton::Replace || Button == TFindButton::ReplaceAll;
    const bool replAll = Button == TFindButton::ReplaceAll;
    const bool findAll = Button == TFindButton::FindAll;
    const bool back = FOpt.Backward;
    const bool allOpen = FOpt.Scope == TFindScope::AllOpen;

    int remembered = -1;
    if (allOpen && replAll) {
        remembered = FDocs.ActiveIndex();
        activateAt(back ? FDocs.Count() - 1 : 0, back);
    }
    bool restoreFromCursor = false, restoreWrap = false;
    if (FOpt.Scope == TFindScope::Global && replAll && FOpt.Wrap) {
        // With wrap, Replace all in one file is one pass over the whole text.
        if (!FOpt.EntireScope) {
            FOpt.EntireScope = true;
            restoreFromCursor = true;
        }
        FOpt.Wrap = false;
        restoreWrap = true;
    }
    if (findAll) {
        FOpt.EntireScope = true;
        if (Hooks.BeginFindAll)
            Hooks.BeginFindAll();
    }
    const bool fromCursor = !FOpt.EntireScope;
    SearchingFirstFileAgainPos = activeEditor() ? activeEditor()->GetSelStart() + 1 : 1;
    SearchingAllOpenWithWrapAndCursor = false;

    int start = -1;
    int passes = 0;
    int total = 0;
    bool stop = false;
    // Every document is visited at most twice per wrap; the guard only
    // protects against a document list that changes under the run.
    int guard = 4 * (FDocs.Count() + 2);
    while (!stop && guard-- > 0) {
        const int n = FDocs.Count();
        if (FOpt.Wrap && fromCursor && (allOpen || n == 1) && start >= 0 &&
            FDocs.ActiveIndex() == start)
            SearchingAllOpenWithWrapAndCursor = true;
        int count = 0;
        const bool found = DoSearchReplaceText(replace, replAll, findAll, count);
        if (start < 0)
            start = FDocs.ActiveIndex();
        total += count;
        if (FOpt.EntireScope)
            FOpt.EntireScope = false;

        if (!found && allOpen) {
            const int k = FDocs.ActiveIndex();
            const bool canMove = back ? k > 0 : k < n - 1;
            if (canMove) {
                if (fromCursor && k == start && passes != 0) {
                    stop = true;
                } else {
                    activateAt(back ? k - 1 : k + 1, back);
                    stop = !fromCursor && FDocs.ActiveIndex() == start;
                }
                if (stop)
                    beep();
            } else {
                if (replAll && fromCursor)
                    stop = true;
                else
                    stop = fromCursor && k == start && passes != 0;
                if (!stop) {
                    activateAt(back ? n - 1 : 0, back);
                    FOpt.EntireScope = true;
                }
                if (!replAll)
                    stop = passes > 0;
                if (!fromCursor && FDocs.ActiveIndex() == start)
                    stop = true;
                if (stop) {
                    beep();
                    if (replAll && Hooks.StatusMessage)
                        Hooks.StatusMessage(strReplaceComplete().arg(total));
                }
                ++passes;
            }
        } else if (found || FOpt.Scope == TFindScope::SelectedText) {
            stop = true;
        } else if (FOpt.Wrap && !findAll) {
            FOpt.EntireScope = true;
            stop = passes > 0 || (n == 1 && !fromCursor);
            ++passes;
            // With one document open, the last pass searches only the part
            // before the starting caret.
            if (stop && !SearchingAllOpenWithWrapAndCursor && fromCursor && n == 1 &&
                FDocs.ActiveIndex() == start)
                stop = false;
            if (stop)
                beep();
        } else {
            stop = true;
        }
    }

    if (allOpen && replAll && remembered >= 0 && remembered < FDocs.Count())
        FDocs.Activate(remembered);
    if (findAll && Hooks.EndFindAll)
        Hooks.EndFindAll();
    SearchingAllOpenWithWrapAndCursor = false;
    if (restoreFromCursor)
        FOpt.EntireScope = false;
    if (restoreWrap)
        FOpt.Wrap = true;
    return (Button == TFindButton::FindNext && CloseFind()) || findAll;
}

} // namespace search
