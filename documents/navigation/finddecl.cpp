/*
 * Lets the PHP declaration search read an editor's text, then turns its answer back into a caret
 * position. FindDeclarationCommand makes a view of the whole active document, hands it to the
 * search, and jumps in that document, in the open windows of the target file, or in a newly opened
 * one. Between files the answer travels as a line and character, because their line breaks may
 * differ in length. A view's text is a snapshot while token names come from the live editor, so a
 * view must not outlive a change to the document.
 */
#include "documents/navigation/finddecl.h"

#include "documents/editing/editprocs.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParser.h"
#include "editor/EasyStrings.h"
#include "foundation/proclib.h"
#include "language/php/langutil_phpdecl.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace documents {

namespace {

// The line and character (both 0-based) of a 1-based position in a text
// with any line breaks.
QPoint lineAndCharacter(const QString &Text, int Pos)
{
    int line = 0;
    int lineStart = 0;
    const int end = std::min<int>(Pos - 1, int(Text.size()));
    for (int i = 0; i < end; ++i) {
        const QChar c = Text.at(i);
        if (c == u'\r' && i + 1 < Text.size() && Text.at(i + 1) == u'\n')
            continue; // counted at the LF
        if (c == u'\n' || c == u'\r') {
            ++line;
            lineStart = i + 1;
        }
    }
    return QPoint(end - lineStart, line);
}

// The editor's linear offset of a line and character (two per line break).
int offsetOf(const editor::TCustomEasyEdit &Editor, QPoint At)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    const int last = std::max(0, lines.Count() - 1);
    const int y = std::min(At.y(), last);
    int offset = 0;
    for (int i = 0; i < y; ++i)
        offset += lines.LineLength(i) + 2;
    return offset + std::min(At.x(), lines.LineLength(y));
}

// Resolves links, so that two paths to one file compare equal. canonicalFilePath is empty for a
// file that does not exist; the cleaned path then stands in.
QString canonical(const QString &Path)
{
    const QString clean = QDir::cleanPath(foundation::BackslashToSlash(Path));
    const QString real = QFileInfo(clean).canonicalFilePath();
    return real.isEmpty() ? clean : real;
}

void jump(TChildForm &Form, QPoint At)
{
    editor::TCustomEasyEdit &e = *Form.Editor;
    JumpToOffset(e, offsetOf(e, At), true);
    e.setFocus();
}

} // namespace

TEditorLangView::TEditorLangView(editor::TCustomEasyEdit &Editor) : FEditor(Editor)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    QStringList all;
    all.reserve(lines.Count());
    FLineStarts.reserve(size_t(lines.Count()));
    int offset = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        all << lines.LineView(i).toString();
        // Must advance exactly as the CR LF join below does: lines "ab" and "cde" start at 0 and
        // 4.
        FLineStarts.push_back(offset);
        offset += int(all.last().size()) + 2;
    }
    FText = all.join(QLatin1String("\r\n"));
}

TEditorLangView::TEditorLangView(editor::TCustomEasyEdit &Editor, const TNearText &Near)
    : FEditor(Editor), FText(Near.Text), FBase(Near.Base), FPlace(Near.Place),
      FFirstLine(Near.FirstLine), FFirstChar(Near.FirstChar)
{
    // The first entry is 0 even when the piece begins inside a line; FFirstChar makes up the
    // difference wherever a column is needed.
    FLineStarts.push_back(0);
    const QChar *p = FText.constData();
    for (int i = 0, n = int(FText.size()); i < n; ++i)
        if (p[i] == u'\n')
            FLineStarts.push_back(i + 1);
}

int TEditorLangView::selStart() const
{
    return FPlace >= 0 ? FPlace : FEditor.GetSelStart();
}

int TEditorLangView::selLength() const
{
    if (FPlace < 0)
        return FEditor.GetSelLength();
    // A stream selection is measured by its ends: a big one is never copied for it.
    int length = 0;
    if (FEditor.SelType() == editor::TEasySelType::slStream) {
        const editor::TRect &r = FEditor.SelRect();
        length = FEditor.TextPointToPos(QPoint(r.Right, r.Bottom)) -
                 FEditor.TextPointToPos(QPoint(r.Left, r.Top));
    } else if (FEditor.SelType() != editor::TEasySelType::slNone) {
        length = FEditor.GetSelLength();
    }
    // Only the part inside the piece counts: with 1000 characters, FPlace 900 and 500 selected,
    // the result is 100. FPlace must not exceed the text's size, or the clamp's bounds cross.
    return std::clamp<int>(length, 0, int(FText.size()) - FPlace);
}

int TEditorLangView::caretColumn() const
{
    // A piece may start inside the caret's line; the caret may stand in virtual
    // space beyond its line's end.
    int column = LangEditor::caretColumn();
    if (FPlace >= 0) {
        // With no LF before it, the place is on the piece's first line: place 10 in a piece
        // starting at character 40 is column 50. Zero is tested apart because lastIndexOf takes -1
        // as the last character.
        const int s = std::min<int>(FPlace, int(FText.size()));
        if (s == 0 || FText.lastIndexOf(QLatin1Char('\n'), s - 1) < 0)
            column = s + FFirstChar;
    }
    return std::max(column, FEditor.CharacterPos().x());
}

int TEditorLangView::caretLineEndColumn() const
{
    if (FPlace < 0)
        return LangEditor::caretLineEndColumn();
    // The line may go on past the piece's end: its length is the store's.
    const auto after = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), FPlace);
    const int y = FFirstLine + int(after - FLineStarts.begin()) - 1;
    return FEditor.Lines()->LineLength(y);
}

QString TEditorLangView::tokenStyleAt(int offset) const
{
    auto *parser = dynamic_cast<editor::TEasyParser *>(FEditor.Parser());
    editor::TCustomEasyEditSource *source = FEditor.EditSource();
    if (!parser || !source || offset < 0)
        return QString();
    const editor::TEasyStrings &lines = source->Strings();
    // The contexts ask about many characters: find the line by its start.
    const auto after = std::upper_bound(FLineStarts.begin(), FLineStarts.end(), offset);
    // An empty document has no line starts, and the index below would be -1.
    if (after == FLineStarts.begin())
        return QString();
    const int k = int(after - FLineStarts.begin()) - 1;
    const int y = FFirstLine + k;
    const int rest = offset - FLineStarts[size_t(k)] + (k == 0 ? FFirstChar : 0);
    if (y >= lines.Count() || rest >= lines.LineLength(y))
        return QString(); // a line break
    // Comes before GetData, so that the code is read from a line already parsed.
    source->ParseForView(y, y);
    const std::uint16_t code = lines.GetData(y, rest + 1);
    return code == editor::EasyNoCode ? QString() : parser->Tokens().value(code);
}

bool FindDeclarationCommand()
{
    TChildForm *active = GetActiveChild();
    if (!active || !active->Editor)
        return false;
    const TEditorLangView view(*active->Editor);
    QString file;
    int pos = 0;
    if (!language::FindPhpDeclaration(&view, language::kFindDeclarationBase, active->FName, file,
                                      pos))
        return false;
    // An empty file name means the declaration is in the active document, so the position counts
    // in the view's own text.
    if (file.isEmpty()) {
        jump(*active, lineAndCharacter(view.text(), pos));
        return true;
    }
    // The position counts characters of the file as it was read.
    const QPoint at = lineAndCharacter(foundation::LoadTextFromFile(file), pos);
    const QString target = canonical(file);
    bool shown = false;
    TChildFormList &manager = FormManager();
    // Does not stop at the first match: each open window on the file moves to the declaration, and
    // the last one found ends up with the focus.
    for (int i = 0, n = manager.GetFormCount(); i < n; ++i) {
        TChildForm *f = manager.GetChild(i);
        if (!f || f->FlagClosed || !f->Editor ||
            canonical(f->FName).compare(target, Qt::CaseInsensitive) != 0)
            continue;
        f->Show();
        jump(*f, at);
        shown = true;
    }
    if (shown)
        return true;
    if (!OpenFile(target, false))
        return false;
    // The lookup wants the exact name, while OpenFile trims the one it is given; if they differ,
    // the active window is used.
    TChildForm *opened = FindDocumentByFileName(target);
    if (!opened)
        opened = GetActiveChild();
    if (!opened || !opened->Editor)
        return false;
    jump(*opened, at);
    return true;
}

} // namespace documents
