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
        FLineStarts.push_back(offset);
        offset += int(all.last().size()) + 2;
    }
    FText = all.join(QLatin1String("\r\n"));
}

TEditorLangView::TEditorLangView(editor::TCustomEasyEdit &Editor, const QString &Text)
    : FEditor(Editor), FText(Text)
{
    const editor::TEasyStrings &lines = *Editor.Lines();
    FLineStarts.reserve(size_t(lines.Count()));
    int offset = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        FLineStarts.push_back(offset);
        offset += lines.LineLength(i) + 2;
    }
}

int TEditorLangView::selStart() const
{
    return FEditor.GetSelStart();
}

int TEditorLangView::selLength() const
{
    return FEditor.GetSelLength();
}

int TEditorLangView::caretColumn() const
{
    // The caret may stand in virtual space beyond its line's end.
    return std::max(LangEditor::caretColumn(), FEditor.CharacterPos().x());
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
    if (after == FLineStarts.begin())
        return QString();
    const int y = int(after - FLineStarts.begin()) - 1;
    const int rest = offset - FLineStarts[size_t(y)];
    if (y >= lines.Count() || rest >= lines.LineLength(y))
        return QString(); // a line break
    source->ParseTo(y);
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
    if (file.isEmpty()) {
        jump(*active, lineAndCharacter(view.text(), pos));
        return true;
    }
    // The position counts characters of the file as it was read.
    const QPoint at = lineAndCharacter(foundation::LoadTextFromFile(file), pos);
    const QString target = canonical(file);
    bool shown = false;
    TChildFormList &manager = FormManager();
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
    TChildForm *opened = FindDocumentByFileName(target);
    if (!opened)
        opened = GetActiveChild();
    if (!opened || !opened->Editor)
        return false;
    jump(*opened, at);
    return true;
}

} // namespace documents
