/*
 * Walks an editor's text character by character, gathers words and checks them against a Hunspell
 * dictionary. RunSpellCheck drives the walk: it initializes the parser, steps it with MoveNext
 * and, for a rejected word, has it select and centre the word before asking the caller what to do.
 * SelectWord steps the position back to the word's start, and ReplaceWord or IgnoreWord then moves
 * it forward again, so the calls belong together in that order. The parser's position counts
 * characters from 1 within a line, with 0 standing before the first, while lines count from 0.
 */
#include "editor/EasyAddict.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"

#include <hunspell.hxx>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace editor {

// ---------------------------------------------------------------------------
// The parser over an editor

void TEasyAddictParser::Initialize(QWidget *EditControl)
{
    // A widget that is no TCustomEasyEdit gives null here. The line count is then 0 and the first
    // MoveNext returns false, so the walk ends without touching anything.
    Initialize(dynamic_cast<TCustomEasyEdit *>(EditControl));
}

void TEasyAddictParser::Initialize(TCustomEasyEdit *EditControl)
{
    FEdit = EditControl;
    FEnd = false;
    // Stands before the first character, so the first MoveNext lands on position 1. An FIndex of
    // -1 means that no line is loaded.
    FPt = QPoint(0, 0);
    FDirty = true;
    FIndex = -1;
    FLine.clear();
    FLength = 0;
    FCount = lineCount();
}

int TEasyAddictParser::lineCount() const
{
    return FEdit && FEdit->Lines() ? FEdit->Lines()->Count() : 0;
}

// Turns an index into the line's string into the editor's column; index() below goes the other
// way. Without a source both return their argument unchanged.
int TEasyAddictParser::column(int line, int index) const
{
    TCustomEasyEditSource *s = FEdit ? FEdit->EditSource() : nullptr;
    return s ? s->GetRelativeChar(line, index) : index;
}

int TEasyAddictParser::index(int line, int column) const
{
    TCustomEasyEditSource *s = FEdit ? FEdit->EditSource() : nullptr;
    return s ? s->GetRealChar(line, column) : column;
}

// Brings FPt onto a valid line and makes FLine hold that line. It is the one place where the
// position crosses from line to line, so the Move methods just change x and call it. Returns false
// when the position is above or below the text.
bool TEasyAddictParser::LoadLine()
{
    // For the line "ab", FLength is 3 with the added space. Moving on to x = 4 therefore goes to
    // position 0 of the next line, and moving back to x = -1 goes to the line above.
    if (FIndex >= 0 && FIndex == FPt.y()) {
        if (FPt.x() > FLength)
            FPt = QPoint(0, FPt.y() + 1);
        else if (FPt.x() < 0)
            FPt = QPoint(-1, FPt.y() - 1);
    }
    bool result;
    if (FIndex >= 0 && FIndex == FPt.y() && !FDirty) {
        result = true;
    } else {
        // Counted afresh on each load, because an edit may have changed the number of lines.
        FCount = lineCount();
        result = FPt.y() >= 0 && FPt.y() < FCount;
        if (result) {
            // The added space gives a word at the very end of a line a non-letter after it, so
            // RunSpellCheck closes the word while the position is still on its line. This holds
            // for the last line too.
            FLine = FEdit->Lines()->Get(FPt.y()) + QLatin1Char(' ');
            FIndex = FPt.y();
            FLength = int(FLine.size());
            FDirty = false;
        } else {
            // Past the text: nothing is loaded, so a later position reloads.
            FLine.clear();
            FIndex = -1;
            FLength = 0;
        }
    }
    // A step back onto the line above leaves x at -1 until that line is loaded and its length
    // known. For "ab" the result is 3 - 1 = 2, the position of the b.
    if (FPt.x() == -1)
        FPt.setX(FLength - 1);
    return result;
}

QChar TEasyAddictParser::GetChar()
{
    LoadLine();
    const int x = FPt.x();
    // Positions start at 1 and string indexes at 0. Position 0, before the line, and positions
    // without a loaded line give a null character, which is not a letter.
    return x >= 1 && x <= FLength ? FLine.at(x - 1) : QChar(0);
}

QString TEasyAddictParser::GetLine()
{
    LoadLine();
    return FLine;
}

bool TEasyAddictParser::MoveNext()
{
    FPt.rx() += 1;
    // The load comes before the range test because it may carry the position to the next line.
    // With an end column of 5, position 6 is still accepted, so that the character after the range
    // can close its last word, and position 7 ends the walk.
    const bool loaded = LoadLine();
    // Past the end of a checked range: on a later line, or beyond its end
    // column on the end line.
    if (FEnd && (FPt.y() > FEndPt.y() || (FPt.y() == FEndPt.y() && FPt.x() > FEndPt.x() + 1)))
        return false;
    return loaded;
}

bool TEasyAddictParser::MovePrevious()
{
    FPt.rx() -= 1;
    return LoadLine();
}

// Negative values are raised to 0. An end position must be set after Initialize, which drops any
// earlier one.
void TEasyAddictParser::SetPosition(int XPos, int YPos, TPositionType PosType)
{
    const QPoint p(std::max(XPos, 0), std::max(YPos, 0));
    if (PosType == TPositionType::ptCurrent) {
        FPt = p;
        FDirty = true;
    } else {
        FEndPt = p;
        FEnd = true;
    }
}

void TEasyAddictParser::GetPosition(int &XPos, int &YPos)
{
    XPos = FPt.x();
    YPos = FPt.y();
}

// Expects the position on the character just after the word. In "a teh b" that is 6, so a length
// of 3 selects indexes 2 to 5 and leaves the position at 3, the start of the word.
void TEasyAddictParser::SelectWord(int Length)
{
    if (!FEdit)
        return;
    const int y = FPt.y();
    if (FPt.x() > 0) {
        const int from = std::max(FPt.x() - Length - 1, 0);
        const int to = FPt.x() - 1;
        FEdit->SetCurrentPosition(QPoint(column(y, to), y));
        FEdit->SetSelection(TRect{column(y, from), y, column(y, to), y}, TEasySelType::slStream);
        FPt.rx() -= Length;
    } else {
        // The word ended at the end of the line above.
        FEdit->SetCurrentPosition(QPoint(0, y));
        if (y > 0) {
            // The line is read from the editor here, without the space that LoadLine adds, so its
            // size is the true end and the last Length characters are selected.
            const int len = int(FEdit->Lines()->Get(y - 1).size());
            const int from = std::max(len - Length, 0);
            FEdit->SetSelection(TRect{column(y - 1, from), y - 1, column(y - 1, len), y - 1},
                                TEasySelType::slStream);
        }
    }
}

// Puts the replacement in place of the current selection, which SelectWord has to set first.
void TEasyAddictParser::ReplaceWord(const QString &Replacement, int State)
{
    (void)State;
    if (!FEdit || !FEdit->EditSource())
        return;
    TCustomEasyEditSource *source = FEdit->EditSource();
    // The selection is measured before the delete removes it. Its size is taken in string indexes
    // rather than columns, since FEndPt and FPt count characters; a selection over several lines
    // counts as 0.
    const TRect sel = FEdit->SelRect();
    const bool hasSel = FEdit->SelType() != TEasySelType::slNone;
    const int selChars = hasSel && sel.Top == sel.Bottom
                             ? std::abs(index(sel.Top, sel.Right) - index(sel.Top, sel.Left))
                             : 0;
    // An end on the same line moves with the text: replacing "teh" by "their" shifts it by 5 - 3 =
    // 2.
    if (FEnd && FEndPt.y() == FPt.y())
        FEndPt.rx() += int(Replacement.size()) - selChars;

    // One undo step for the removal and the insertion. The editor's block delete leaves
    // the caret where the word began, which is where the replacement goes.
    source->LockUndo();
    try {
        FEdit->DeleteBlock();
        source->InsertString(Replacement);
    } catch (...) {
        // Releases the lock before passing the exception on, so a failed edit does not leave the
        // undo list locked.
        source->UnlockUndo();
        throw;
    }
    source->UnlockUndo();
    FPt.rx() += int(Replacement.size());
    FDirty = true;
}

// Adds back the length that SelectWord took off. Without this step the walk would come to the same
// word again and never get past it.
void TEasyAddictParser::IgnoreWord(int State)
{
    (void)State;
    if (!FEdit || !FEdit->EditSource())
        return;
    const TRect sel = FEdit->SelRect();
    if (FEdit->SelType() != TEasySelType::slNone && sel.Top == sel.Bottom)
        FPt.rx() += std::abs(index(sel.Top, sel.Right) - index(sel.Top, sel.Left));
    // Repaint the line so live-spelling marks are worked out again. This is
    // not an edit: the document's modified flag must not change, so the line
    // is announced as a visible change rather than a changed paragraph.
    TCustomEasyEditSource *source = FEdit->EditSource();
    const int y = FPt.y();
    if (y < 0 || y >= lineCount())
        return;
    // The calls up to EndSourceUpdate form one update, so the editor is told of the change once
    // and with all its states together.
    source->BeginSourceUpdate(oprOther);
    source->AddChange(0, int(FEdit->Lines()->Get(y).size()), y, y, false);
    source->InvalidateLines(y, y);
    source->AddState(csVisibleChanged | csBlockChanged);
    source->EndSourceUpdate();
}

void TEasyAddictParser::CenterSelection()
{
    if (!FEdit || !FEdit->EditSource())
        return;
    TCustomEasyEditSource *source = FEdit->EditSource();
    const TRect sel = FEdit->SelRect();
    source->BeginSourceUpdate(oprNavigate);
    const QPoint caret = source->CurrentPosition();
    if (sel.Top == sel.Bottom)
        source->JumpTo(std::min(sel.Left, sel.Right), sel.Top);
    else
        source->JumpTo(0, (sel.Top + sel.Bottom) / 2);
    FEdit->CenterCurrentLine(false);
    source->JumpTo(caret.x(), caret.y());
    source->EndSourceUpdate();
}

// Without a selection both ends are the caret. Without an editor the arguments are left untouched,
// so callers set them beforehand.
void TEasyAddictParser::GetSelectionPosition(int &XPosStart, int &YPosStart, int &XPosEnd,
                                             int &YPosEnd)
{
    if (!FEdit)
        return;
    if (FEdit->SelType() != TEasySelType::slNone) {
        const TRect &r = FEdit->SelRect();
        XPosStart = r.Left;
        YPosStart = r.Top;
        XPosEnd = r.Right;
        YPosEnd = r.Bottom;
    } else {
        const QPoint c = FEdit->CurrentPosition();
        XPosStart = XPosEnd = c.x();
        YPosStart = YPosEnd = c.y();
    }
}

// Gives the start of the selection when there is one, even if the caret stands at its other end.
void TEasyAddictParser::GetCursorPosition(int &XPos, int &YPos)
{
    int x2 = 0, y2 = 0;
    GetSelectionPosition(XPos, YPos, x2, y2);
}

void TEasyAddictParser::GetControlScreenPosition(QRect &ControlPosition)
{
    if (!FEdit)
        return;
    QWidget *view = FEdit->viewport();
    // Built from the viewport and not the whole widget, so the frame and scroll bars are left out.
    ControlPosition = QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
}

void TEasyAddictParser::GetSelectionScreenPosition(QRect &SelectionPosition)
{
    if (!FEdit)
        return;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    GetSelectionPosition(x1, y1, x2, y2);
    QWidget *view = FEdit->viewport();
    const QPoint a = view->mapToGlobal(FEdit->TextToPixelPoint(QPoint(x1, y1)));
    QPoint b = view->mapToGlobal(FEdit->TextToPixelPoint(QPoint(x2, y2)));
    // The pixel point is the top of the line, so the line's height is added to reach its bottom
    // edge.
    b.ry() += FEdit->Painter().GetLineHeight(x2, y2, false);
    SelectionPosition = QRect(a, b);
}

void TEasyAddictParser::UndoLast(int State, int UndoAction, int &UndoData)
{
    (void)State;
    (void)UndoAction;
    (void)UndoData;
}

// ---------------------------------------------------------------------------
// Spellers

bool SpellWordAcceptable(TSpeller &Speller, const QString &Word)
{
    if (Word.isEmpty())
        return true;
    // The dictionary is asked first. The exclude list can then only turn an accepted word into a
    // rejected one, never the reverse.
    if (!Speller.WordAcceptable(Word))
        return false;
    return !Speller.UseExcludeList() || !Speller.WordExcluded(Word);
}

QStringList THunspellSpeller::DictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts"),
            QStringLiteral("/usr/share/myspell")};
}

// Takes the first folder that holds both files, so a language with only one of the two in a folder
// is looked for in the next. If none has both, FHunspell stays empty and WordAcceptable accepts
// every word.
THunspellSpeller::THunspellSpeller(const QString &Language)
{
    for (const QString &folder : DictionaryFolders()) {
        const QString aff = folder + QLatin1Char('/') + Language + QStringLiteral(".aff");
        const QString dic = folder + QLatin1Char('/') + Language + QStringLiteral(".dic");
        if (QFileInfo::exists(aff) && QFileInfo::exists(dic)) {
            load(aff, dic);
            return;
        }
    }
}

THunspellSpeller::THunspellSpeller(const QString &AffFile, const QString &DicFile)
{
    if (QFileInfo::exists(AffFile) && QFileInfo::exists(DicFile))
        load(AffFile, DicFile);
}

// Defined here because destroying the Hunspell object through its unique pointer needs the full
// class, which hunspell.hxx supplies.
THunspellSpeller::~THunspellSpeller() = default;

void THunspellSpeller::load(const QString &AffFile, const QString &DicFile)
{
    FHunspell = std::make_unique<Hunspell>(QFile::encodeName(AffFile).constData(),
                                           QFile::encodeName(DicFile).constData());
    // The dictionary names its own encoding, and words must be passed to it in that encoding.
    // FUtf8 is worked out once here to spare encode and decode a converter for UTF-8 dictionaries.
    FEncoding = QString::fromLatin1(FHunspell->get_dict_encoding().c_str());
    FUtf8 = FEncoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
}

std::string THunspellSpeller::encode(const QString &Word) const
{
    if (FUtf8)
        return Word.toStdString();
    QStringEncoder encoder(FEncoding.toLatin1().constData());
    // An encoding name that Qt does not know falls back to Latin-1. decode does the same, so words
    // and suggestions are treated alike.
    if (!encoder.isValid())
        return Word.toLatin1().toStdString();
    const QByteArray bytes = encoder.encode(Word);
    return bytes.toStdString();
}

QString THunspellSpeller::decode(const std::string &Word) const
{
    if (FUtf8)
        return QString::fromStdString(Word);
    QStringDecoder decoder(FEncoding.toLatin1().constData());
    if (!decoder.isValid())
        return QString::fromLatin1(Word.c_str());
    return decoder.decode(QByteArray::fromStdString(Word));
}

bool THunspellSpeller::WordAcceptable(const QString &Word)
{
    // Ignored words are tested before the dictionary, so they pass whatever it says.
    if (FIgnored.count(Word))
        return true;
    // Without a dictionary nothing can be called wrong.
    return !FHunspell || FHunspell->spell(encode(Word));
}

QStringList THunspellSpeller::Suggestions(const QString &Word)
{
    QStringList out;
    if (!FHunspell)
        return out;
    for (const std::string &s : FHunspell->suggest(encode(Word)))
        out.append(decode(s));
    return out;
}

// ---------------------------------------------------------------------------
// The walk over the words

int RunSpellCheck(TControlParser &Parser, QWidget *Control, TSpeller &Speller, const TSpellAsk &Ask)
{
    // Initialize resets the position, so a check starts at the beginning of the text wherever an
    // earlier one stopped.
    Parser.Initialize(Control);
    int reported = 0;
    QString word;
    // Combining marks count as letters, so a word written with separate accents is not cut in two.
    // Digits and punctuation end a word.
    auto isLetter = [](QChar c) { return c.isLetter() || c.isMark(); };
    while (Parser.MoveNext()) {
        const QChar c = Parser.GetChar();
        if (isLetter(c)) {
            word += c;
            continue;
        }
        if (c == QLatin1Char('\'') && !word.isEmpty()) {
            // An apostrophe belongs to the word only between letters.
            int x = 0, y = 0;
            Parser.GetPosition(x, y);
            const QString line = Parser.GetLine();
            // The position counts from 1, so line.at(x) is the character after the apostrophe. In
            // "don't" the apostrophe is at 4 and line.at(4) is the t, so the word goes on; in
            // "dogs'" a space follows and "dogs" is checked alone.
            if (x < line.size() && isLetter(line.at(x))) {
                word += c;
                continue;
            }
        }
        if (word.isEmpty())
            continue;
        // The word is copied and cleared before the tests, so each way out of this pass starts the
        // next word empty.
        const QString checked = word;
        word.clear();
        // Single letters are initials or list marks, not words to check.
        if (checked.size() < 2 || SpellWordAcceptable(Speller, checked))
            continue;
        // Counted before the decision, so a word at which the caller stops is included in the
        // result.
        ++reported;
        Parser.SelectWord(int(checked.size()));
        Parser.CenterSelection();
        // Without an Ask function the walk stops at the first rejected word, leaves it selected
        // and returns 1.
        const TSpellDecision d = Ask ? Ask(checked, Speller.Suggestions(checked))
                                     : TSpellDecision{TSpellDecision::Stop, QString()};
        if (d.Action == TSpellDecision::Stop)
            break;
        if (d.Action == TSpellDecision::Replace)
            Parser.ReplaceWord(d.Replacement, 0);
        else
            Parser.IgnoreWord(0);
    }
    return reported;
}

} // namespace editor
