/*
 * Handles the hyperlink, image, line, table and cell commands of the HTML editor. A command looks
 * for the tag at the caret, then either opens its dialog empty or feeds it the tag's attributes,
 * and with Shift it inserts bare tags instead. Link, image and cell edits apply the dialog's
 * answer here, while the other cases hand the dialog to ExecuteTagDialog. Offsets into the
 * document text go stale with each edit, so the code re-reads the text or edits from the end
 * backwards. InstallTagDialogs chains the handler setup into a shell hook, which runs it later.
 */
#include "webtools/tagdialogs/tagcommands.h"

#include "documents/editing/edittext.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/open/mz_documents.h"
#include "editor/EasyEditor.h"
#include "foundation/mz_tagdialogs.h"
#include "foundation/services.h"
#include "language/langutil.h"
#include "shell/actions/dmActions.h"
#include "shell/services.h"
#include "webtools/htmlcommands/htmlcommands.h"
#include "webtools/tagdialogs/html_dialogs.h"

#include <QGuiApplication>

namespace webtools {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Offsets found in this text are handed straight to SetSelStart and PosToTextPoint, so a line
// break has to count here as it does in the editor: two characters.
QString documentText(const editor::TCustomEasyEdit &E)
{
    return E.Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
}

bool shiftDown()
{
    // Asks for the live key state, because a command can start from a menu or toolbar where no key
    // event carries the modifiers.
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

QString indentUnit()
{
    // The hook may be unset; two spaces then stand in for one indent level.
    const auto &indent = foundation::ShellServices().GetIndentText;
    return indent ? indent() : QStringLiteral("  ");
}

void refreshInspector()
{
    if (const auto &invoke = foundation::ChildFormServices().InvokeCodeFeatures)
        invoke(foundation::kCodeFeatureInspector);
}

// Parses the tag whose "<" is at 1-based position Start of Text.
bool parseTagAt(const QString &Text, int Start, TCaretTag &Tag)
{
    // Converts the parser's 1-based positions: for "<hr>" at the very start of the text, TagStart
    // 1 becomes Start 0, and TagEnd 4 stays 4, which is the 0-based offset just after ">". Tag is
    // written after the parse has succeeded, so a failed call leaves the caller's value as it was.
    QStringList params;
    language::TTagData data;
    data.TagStart = Start;
    data.Params = &params;
    if (!language::ParseTagData(Text, data) || data.TagName.isEmpty())
        return false;
    Tag.Name = data.TagName.toLower();
    Tag.Start = data.TagStart - 1;
    Tag.End = data.TagEnd;
    Tag.Attributes.clear();
    for (const QString &p : params)
        Tag.Attributes += p + kCrLf;
    return true;
}

// The first matching line wins. The split is at the first "=", so "href=p?x=1" gives "p?x=1". An
// attribute without "=" and a missing attribute both give an empty string, so callers cannot tell
// them apart.
QString attributeValue(const QString &Attributes, const QString &Name)
{
    QString value;
    for (const QString &line : Attributes.split(kCrLf, Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (line.left(eq < 0 ? line.size() : eq).compare(Name, Qt::CaseInsensitive) == 0) {
            value = eq < 0 ? QString() : line.mid(eq + 1);
            break;
        }
    }
    return value;
}

// The "a" tag just before the image (only blanks between), if any.
bool linkBefore(const QString &Text, int ImgStart, TCaretTag &Link)
{
    // For a 12-character link tag at offset 0, one blank and the image at 13, p starts at 12,
    // skips the blank and stops on the ">" at 11. Text between the link tag and the image ends the
    // search with false.
    int p = ImgStart - 1;
    while (p >= 0 && Text.at(p).isSpace())
        --p;
    if (p < 0 || Text.at(p) != u'>')
        return false;
    // Searched from inside the tag: its ">" is where a tag ends, not starts.
    const int start = language::FindTagStart(Text, p);
    return start > 0 && parseTagAt(Text, start, Link) && Link.Name == QLatin1String("a");
}

// The 0-based start and length of the first closing tag "</Name>" after
// From, matched without regard to case and skipping nested elements.
bool closingTagAfter(const QString &Text, int From, const QString &Name, int &Start, int &Length)
{
    // Starts at 1 because the element's own opening tag lies before From. In
    // "<td>a<td>b</td></td>" with From 4, the inner pair takes depth to 2 and back to 1, and the
    // last tag brings it to 0, giving Start 15 and Length 5.
    int depth = 1;
    // The tag search counts from 1 and From counts from 0, hence the + 1 here and the - 1 on Start
    // below. A tag of length 0 ends the loop, since p could not be relied on to advance past it.
    int p = From + 1;
    language::TMarkupTag t;
    while (language::FindNextTag(Text, p, QString(), t, false) && t.Length > 0) {
        const QString n = t.Name.toLower();
        if (n == Name)
            ++depth;
        else if (n == u'/' + Name && --depth == 0) {
            Start = t.Position - 1;
            Length = t.Length;
            return true;
        }
        p = t.Position + t.Length;
    }
    return false;
}

// With Length 0 this inserts Text at Offset; with an empty Text it deletes the range. It moves the
// caret, so callers place it again afterwards.
void replaceRange(editor::TCustomEasyEdit &E, int Offset, int Length, const QString &Text)
{
    E.SetSelStart(Offset);
    E.SetSelLength(Length);
    if (Text.isEmpty())
        E.DeleteSelectedText();
    else
        E.SetSelText(Text);
}

void putCaret(editor::TCustomEasyEdit &E, int Offset)
{
    documents::edit::DropSelection(E);
    E.SetCurrentPosition(E.PosToTextPoint(Offset));
}

// Renames the element at the caret and its closing tag (cells, lists).
void renameElement(editor::TCustomEasyEdit &E, const TCaretTag &Old, const QString &NewName)
{
    // Taken before the edits, because replaceRange moves the caret.
    const int caret = E.TextPointToPos(E.CurrentPosition());
    const QString text = documentText(E);
    int closeStart = 0, closeLength = 0;
    // An element without a closing tag gets its opening tag renamed and nothing more.
    const bool hasClose = closingTagAfter(text, Old.End, Old.Name, closeStart, closeLength);
    // The closing tag first: the opening tag's offsets stay as they are.
    if (hasClose)
        replaceRange(E, closeStart, closeLength, QStringLiteral("</") + NewName + u'>');
    replaceRange(E, Old.Start + 1, int(Old.Name.size()), NewName);
    // Keeps the caret inside the opening tag, no further than the end of the new name: for a tag
    // at 0 renamed to "th", a caret at 10 moves to 3.
    putCaret(E, std::min(caret, Old.Start + 1 + int(NewName.size())));
}

void linkCommand()
{
    if (shiftDown()) {
        documents::WrapWithTags(QStringLiteral("<a href=\"\">"), QStringLiteral("</a>"));
        return;
    }
    // Outside a link the dialog runs in insert mode (0). On a link it runs in edit mode (1) with
    // the attributes as input, and an answer other than 6 leaves the document alone.
    TCaretTag tag;
    if (!TagAtCaret(tag) || tag.Name != QLatin1String("a")) {
        foundation::ExecuteTagDialog(ShowLinkDialog, 0, QString());
        return;
    }
    const QString oldHref = attributeValue(tag.Attributes, QStringLiteral("href"));
    foundation::TReceivedData r;
    if (foundation::CallTagDialog(ShowLinkDialog, 1, tag.Attributes, r) != 6)
        return;
    QString newTag = r.TextA;
    // The test is on the old address, so the extra query parameters of a mail link survive an edit
    // in the dialog.
    if (oldHref.toLower().startsWith(QLatin1String("mailto:")))
        newTag = KeepMailParameters(newTag, oldHref);
    documents::UpdateTagAttributes(newTag, r.TextB, true);
    refreshInspector();
}

void imageCommand()
{
    if (documents::InsertTagIfShiftDown(QStringLiteral("img src=\"\""), false))
        return;
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    TCaretTag img;
    if (!e || !TagAtCaret(img) || img.Name != QLatin1String("img")) {
        foundation::ExecuteTagDialog(ShowImageDialog, 0, QString());
        return;
    }
    TCaretTag link;
    const bool linked = linkBefore(documentText(*e), img.Start, link);
    QString attributes = img.Attributes;
    // The surrounding link travels to the image dialog as two extra lines, ahref and atarget, so
    // that one dialog can edit both elements.
    if (linked)
        attributes += QStringLiteral("ahref=") +
                      attributeValue(link.Attributes, QStringLiteral("href")) + kCrLf +
                      QStringLiteral("atarget=") +
                      attributeValue(link.Attributes, QStringLiteral("target")) + kCrLf;
    foundation::TReceivedData r;
    if (foundation::CallTagDialog(ShowImageDialog, 1, attributes, r) != 6)
        return;
    // Remembered relative to the image tag, because the edits below may move the tag as a whole.
    const int caretInTag = e->TextPointToPos(e->CurrentPosition()) - img.Start;
    {
        // Groups the image and link edits into a single undo step; the caret is also set before
        // the group closes.
        documents::edit::TEditGroup group(*e);
        documents::UpdateTagAttributes(r.TextA, r.TextB, true);
        // The attribute update may have changed the tag's length, so both the text and the tag's
        // position are read again before the link is touched.
        QString text = documentText(*e);
        TCaretTag current;
        if (!TagAtCaret(current))
            return;
        QString linkOpen, linkRemove;
        // TextC holds the link's opening tag, then CR LF and the link attributes to remove.
        // Without a CR LF, br is -1 and left(-1) returns the whole string, so the tag is still
        // complete. An empty TextC means no link is wanted.
        if (!r.TextC.isEmpty()) {
            const qsizetype br = r.TextC.indexOf(kCrLf);
            linkOpen = r.TextC.left(br);
            linkRemove = br < 0 ? QString() : r.TextC.mid(br + 2);
        }
        int imgStart = current.Start;
        if (linked && !linkOpen.isEmpty()) {
            TCaretTag a;
            if (linkBefore(text, current.Start, a)) {
                // UpdateTagAttributes works on the tag at the caret, so the caret has to move into
                // the link tag first.
                putCaret(*e, a.Start + 1);
                documents::UpdateTagAttributes(linkOpen, linkRemove, false);
                text = documentText(*e);
                TCaretTag moved;
                const int start = language::FindTagStart(text, a.Start + 1);
                // The image shifts by as much as the link tag grew or shrank: if its end goes from
                // 12 to 28, the image starts 16 further on.
                if (start > 0 && parseTagAt(text, start, moved))
                    imgStart = current.Start + (moved.End - a.End);
            }
        } else if (!linked && !linkOpen.isEmpty()) {
            // The closing tag goes in first, so that current.Start is still right for the opening
            // one. The new image offset counts on the case conversion keeping the tag's length.
            replaceRange(*e, current.End, 0, documents::ConvertTagCase(QStringLiteral("</a>")));
            replaceRange(*e, current.Start, 0, documents::ConvertTagCase(linkOpen));
            imgStart = current.Start + int(linkOpen.size());
        } else if (linked && linkOpen.isEmpty()) {
            TCaretTag a;
            int closeStart = 0, closeLength = 0;
            // Both tags must be found before either is removed; otherwise the link stays whole.
            // The closing tag goes first, so a.Start remains valid.
            if (linkBefore(text, current.Start, a) &&
                closingTagAfter(text, current.End, QStringLiteral("a"), closeStart, closeLength)) {
                replaceRange(*e, closeStart, closeLength, QString());
                replaceRange(*e, a.Start, a.End - a.Start, QString());
                imgStart = current.Start - (a.End - a.Start);
            }
        }
        const QString now = documentText(*e);
        TCaretTag placed;
        const bool found = parseTagAt(now, imgStart + 1, placed);
        const int length = found ? placed.End - placed.Start : 4;
        // Restores the caret's old distance from the "<" when it still falls inside the new tag.
        // Otherwise, say 20 in a tag now 15 long, it lands 3 characters in, within the tag name.
        putCaret(*e, imgStart + (caretInTag > 0 && caretInTag < length ? caretInTag : 3));
    }
    refreshInspector();
}

void lineCommand()
{
    if (documents::InsertTagIfShiftDown(QStringLiteral("hr"), false))
        return;
    TCaretTag tag;
    // Off an hr tag the dialog starts in insert mode with an empty attribute list.
    const bool edit = TagAtCaret(tag) && tag.Name == QLatin1String("hr");
    foundation::ExecuteTagDialog(ShowLineDialog, edit ? 1 : 0, edit ? tag.Attributes : QString());
}

void tableCommand()
{
    if (shiftDown()) {
        // One indent unit goes before the row and two before the cell. The cell's tags have no
        // line break on their inner side, so the wrapped text gains no blanks.
        const QString i = indentUnit();
        documents::WrapWithTags(QStringLiteral("<table>") + kCrLf + i + QStringLiteral("<tr>") +
                                    kCrLf + i + i + QStringLiteral("<td>"),
                                QStringLiteral("</td>") + kCrLf + i + QStringLiteral("</tr>") +
                                    kCrLf + QStringLiteral("</table>"));
        return;
    }
    TCaretTag tag;
    const bool edit = TagAtCaret(tag) && tag.Name == QLatin1String("table");
    foundation::ExecuteTagDialog(ShowTableDialog, edit ? 1 : 0, edit ? tag.Attributes : QString());
}

void cellCommand()
{
    // Checked before anything else, because EditElementRenaming takes the editor by reference.
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e)
        return;
    if (shiftDown()) {
        documents::WrapWithTags(QStringLiteral("<td>"), QStringLiteral("</td>"));
        return;
    }
    TCaretTag tag;
    if (!TagAtCaret(tag) || (tag.Name != QLatin1String("td") && tag.Name != QLatin1String("th"))) {
        foundation::ExecuteTagDialog(ShowCellDialog, 0, QString());
        return;
    }
    // The extra "#tag#" line tells the dialog whether it edits a td or a th; its choice comes back
    // in TextC.
    EditElementRenaming(*e, tag, ShowCellDialog,
                        tag.Attributes + QStringLiteral("#tag#=") + tag.Name + kCrLf);
}

} // namespace

QString TagAttributeValue(const QString &Attributes, const QString &Name)
{
    return attributeValue(Attributes, Name);
}

// Tag supplies the old name for comparison. The tag is looked up again after the attribute update,
// since its end may have moved and the search for the closing tag starts there.
void EditElementRenaming(editor::TCustomEasyEdit &E, const TCaretTag &Tag,
                         const foundation::TTagDialogFunc &Dialog, const QString &Attributes)
{
    foundation::TReceivedData r;
    if (foundation::CallTagDialog(Dialog, 1, Attributes, r) != 6)
        return;
    {
        documents::edit::TEditGroup group(E);
        documents::UpdateTagAttributes(r.TextA, r.TextB, true);
        TCaretTag current;
        if (r.TextC.compare(Tag.Name, Qt::CaseInsensitive) != 0 && TagAtCaret(current))
            renameElement(E, current, documents::ConvertTagCase(r.TextC));
    }
    refreshInspector();
}

// The search starts from the beginning of the selection. FindTagStart answers with a 1-based
// position, so 0 means that there is no tag and Tag is left unchanged.
bool TagAtCaret(TCaretTag &Tag)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e)
        return false;
    const QString text = documentText(*e);
    const int start = language::FindTagStart(text, e->GetSelStart());
    return start > 0 && parseTagAt(text, start, Tag);
}

// With an old value of "mailto:A?subject=Old&body=Text", the subject part is cut out, "&body=Text"
// remains from the first "&", and it is inserted before the closing quote of the new href. A new
// tag without a quoted href comes back unchanged.
QString KeepMailParameters(const QString &NewTag, const QString &OldHref)
{
    const qsizetype at = NewTag.indexOf(QLatin1String(" href=\""));
    if (at < 0)
        return NewTag;
    // 7 is the length of the text searched for above, so this is the first character of the value.
    const qsizetype valueStart = at + 7;
    const qsizetype valueEnd = NewTag.indexOf(u'"', valueStart);
    if (valueEnd < 0)
        return NewTag;
    QString old = OldHref;
    const qsizetype subject = old.indexOf(QLatin1String("?subject="));
    if (subject >= 0) {
        const qsizetype amp = old.indexOf(u'&', subject);
        old.remove(subject, amp < 0 ? old.size() - subject : amp - subject);
    }
    const qsizetype amp = old.indexOf(u'&');
    const QString kept = amp < 0 ? QString() : old.mid(amp);
    if (kept.isEmpty())
        return NewTag;
    // The kept part is already attribute text: it came out of the document.
    return NewTag.left(valueEnd) + kept + NewTag.mid(valueEnd);
}

void InstallTagDialogCommands()
{
    // Without an action list there is nothing to attach to, and InstallHtmlCommands is skipped as
    // well.
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    actions->SetHandler(QStringLiteral("ActHTMLLink"), [](QAction *) { linkCommand(); });
    actions->SetHandler(QStringLiteral("ActHTMLImage"), [](QAction *) { imageCommand(); });
    actions->SetHandler(QStringLiteral("ActHTMLLine"), [](QAction *) { lineCommand(); });
    actions->SetHandler(QStringLiteral("ActHTMLTable"), [](QAction *) { tableCommand(); });
    actions->SetHandler(QStringLiteral("ActHTMLCell"), [](QAction *) { cellCommand(); });
    InstallHtmlCommands();
}

void InstallTagDialogs()
{
    shell::TWebToolsHooks &w = shell::Hooks().WebTools;
    // The lambda copies the earlier hook before the assignment replaces it, so other installers
    // still run, and run first. Calling this function twice would install the handlers twice.
    w.InstallCommands = [previous = w.InstallCommands] {
        if (previous)
            previous();
        InstallTagDialogCommands();
    };
}

} // namespace webtools
