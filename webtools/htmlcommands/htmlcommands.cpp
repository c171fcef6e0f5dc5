/*
 * Fills the HTML menu actions with handlers that insert or edit markup in the active document.
 * InstallHtmlCommands binds them once the action registry exists: table rows go through runSimple,
 * the rest have functions of their own. Many handlers first look at Shift, which inserts a bare
 * skeleton, then read the tag at the caret to choose between editing and inserting, and then open
 * a dialog or file chooser. The result reaches the page through the documents helpers. Two
 * replaceable hooks are shared state: the file chooser, and the project root resolver that
 * imageSizeCommand uses.
 */
#include "webtools/htmlcommands/htmlcommands.h"

#include "documents/editing/edittext.h"
#include "documents/editing/mz_editor.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/myunicode.h"
#include "foundation/mz_tagdialogs.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "language/langutil.h"
#include "platform/Seams.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"
#include "shell/startup/markupseam.h"
#include "webtools/charmap/entities.h"
#include "webtools/charmap/frmChar.h"
#include "webtools/tagdialogs/html_dialogs.h"
#include "webtools/tagdialogs/listu.h"
#include "webtools/tagdialogs/tagcommands.h"
#include "webtools/tagdialogs/tagform.h"

#include <QApplication>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QUrl>

namespace webtools {

namespace {

using foundation::TGetAppData;
using foundation::TSetAppData;

// Document text is fetched with this two-character break, so code that strips one uses chop(2) or
// remove(0, 2). Changing its length would break those counts.
const QString kCrLf = QStringLiteral("\r\n");

// The static lives inside the function, so it is constructed on first use and does not depend on
// initialisation order between source files. The reference lets SetHtmlFileChooser replace the
// stored value.
TFileChooser &chooser()
{
    static TFileChooser c;
    return c;
}

// Prefers the installed chooser and falls back to Qt's dialogs. An empty result means nothing was
// picked, and callers must stop on it.
QString chooseFile(const QString &Caption, const QString &Filter, bool Save)
{
    const auto &getDir = foundation::ChildFormServices().GetAssetsBrowseDir;
    const QString folder = getDir ? getDir() : QString();
    QString file;
    if (chooser())
        file = chooser()(Caption, folder, Filter, Save);
    else if (Save)
        file = QFileDialog::getSaveFileName(QApplication::activeWindow(), Caption, folder, Filter);
    else
        file = QFileDialog::getOpenFileName(QApplication::activeWindow(), Caption, folder, Filter);
    // Only opening a file moves the remembered browse folder. Saving, as convertStyleCommand does,
    // leaves it where it was.
    if (!file.isEmpty() && !Save)
        if (const auto &setDir = foundation::ChildFormServices().SetAssetsBrowseDir)
            setDir(QFileInfo(file).absolutePath());
    return file;
}

// Asks the system for the keys held right now. QGuiApplication::keyboardModifiers would give the
// state as of the last event received, which can lag behind the keyboard.
bool shiftDown()
{
    return QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier;
}

QString indentUnit()
{
    const auto &indent = foundation::ShellServices().GetIndentText;
    return indent ? indent() : QStringLiteral("  ");
}

// Offsets such as Tag.End and the editor's selection start are applied straight to this string.
// The break style must therefore stay the one those offsets count with, or they would drift by one
// character per line.
QString documentText(const editor::TCustomEasyEdit &E)
{
    return E.Lines()->GetTextAsStr(editor::TEasyLineBreak::lbCRLF);
}

// Ends an element that has no content, such as link. XHTML needs the self-closing form to stay
// well formed.
QString closeTag()
{
    return documents::UseXhtmlSyntax() ? QStringLiteral(" />") : QStringLiteral(">");
}

void refreshInspector()
{
    if (const auto &invoke = foundation::ChildFormServices().InvokeCodeFeatures)
        invoke(foundation::kCodeFeatureInspector);
}

// An untitled document gives an empty name, the same as no document at all. The name is the base
// against which link paths are made relative or resolved.
QString activeFileName()
{
    documents::TChildForm *f = documents::GetActiveChild();
    return f && !f->IsUntitled() ? f->FName : QString();
}

// A dialog entry point with its mode fixed (the two meta variable kinds).
foundation::TTagDialogFunc withMode(qint32 (*Entry)(QObject *, const TGetAppData *, TSetAppData *),
                                    qint32 Mode)
{
    // The incoming data is const and may be null, so a copy is changed instead. The fixed mode
    // replaces whatever iData the caller passed. Entry and Mode are captured by value because the
    // returned function outlives this call.
    return [Entry, Mode](QObject *App, const TGetAppData *Get, TSetAppData *Set) {
        TGetAppData data = Get ? *Get : TGetAppData();
        data.iData = Mode;
        return Entry(App, &data, Set);
    };
}

// ---- the tag dialog commands ------------------------------------------------------

using TDialogEntry = qint32 (*)(QObject *, const TGetAppData *, TSetAppData *);

// One row of the table in InstallHtmlCommands. ShiftOpen wins over ShiftTag when both are set, and
// needs ShiftClose beside it. With neither set, Shift has no effect and the dialog opens as usual,
// as for ActHTMLIFrame.
struct TSimpleCommand {
    const char *Action;
    TDialogEntry Dialog;
    const char *ShiftTag;   // inserted while Shift is held
    const char *ShiftOpen;  // or wrapped around the selection
    const char *ShiftClose; //
    const char *EditTag;    // edit mode on this tag (empty: insert only)
    QStringList EditTypes;  // of an "input": the types that mean edit mode
};

// The attribute is lowered before the lookup, so the lists must hold lower-case names:
// type="RADIO" matches "radio".
bool inputTypeMatches(const TCaretTag &Tag, const QStringList &Types)
{
    return Types.contains(TagAttributeValue(Tag.Attributes, QStringLiteral("type")).toLower());
}

// Runs a table row in two stages: the Shift shortcut, then the dialog. The dialog gets mode 1 with
// the tag's attributes when the caret is on a matching element, and mode 0 with no attributes
// otherwise.
void runSimple(const TSimpleCommand &C)
{
    if (shiftDown()) {
        if (C.ShiftOpen)
            documents::WrapWithTags(QString::fromLatin1(C.ShiftOpen),
                                    QString::fromLatin1(C.ShiftClose));
        else if (C.ShiftTag)
            documents::InsertTagIfShiftDown(QString::fromLatin1(C.ShiftTag), false);
        if (C.ShiftOpen || C.ShiftTag)
            return;
    }
    TCaretTag tag;
    bool edit = false;
    // The tag name alone is not enough for input elements. With the caret on a radio input,
    // ActHTMLCheckBox finds the name "input" but not its type in the list, so edit stays false and
    // a new check box is offered instead of rewriting the radio button.
    if (C.EditTag && TagAtCaret(tag) && tag.Name == QLatin1String(C.EditTag))
        edit = C.EditTypes.isEmpty() || inputTypeMatches(tag, C.EditTypes);
    foundation::ExecuteTagDialog(C.Dialog, edit ? 1 : 0, edit ? tag.Attributes : QString());
}

// Builds the dialog data from the tag's attributes plus the text between the tags, one value line
// per content line. Found stays false when no closing tag follows, and the caller then opens the
// dialog for a new element.
QString textAreaAttributes(const TCaretTag &Tag, bool &Found)
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    Found = false;
    if (!e)
        return QString();
    const QString text = documentText(*e);
    // Tag.End serves as the index of the first content character, so the search cannot match
    // anything before the element. Case is ignored because HTML tag names may be written in either
    // case.
    const qsizetype close = text.indexOf(QLatin1String("</textarea"), Tag.End, Qt::CaseInsensitive);
    if (close < 0)
        return QString();
    Found = true;
    return Tag.Attributes + TextAreaContentLines(text.mid(Tag.End, close - Tag.End));
}

void textAreaCommand()
{
    if (shiftDown()) {
        documents::WrapWithTags(QStringLiteral("<textarea name=\"\">\r\n"),
                                QStringLiteral("\r\n</textarea>"));
        return;
    }
    TCaretTag tag;
    bool found = false;
    QString attributes;
    if (TagAtCaret(tag) && tag.Name == QLatin1String("textarea"))
        attributes = textAreaAttributes(tag, found);
    foundation::ExecuteTagDialog(ShowTextAreaDialog, found ? 1 : 0, found ? attributes : QString());
}

// Lists and cells: edit the element at the caret and rename it (and its
// closing tag) when the dialog chose another element.
void listCommand()
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    if (!e)
        return;
    TCaretTag tag;
    if (TagAtCaret(tag) && (tag.Name == QLatin1String("ul") || tag.Name == QLatin1String("ol"))) {
        // The current element name travels as an extra first line ahead of the attributes, for
        // example "#tag#=ul". That lets the dialog show which list kind is in use and offer the
        // other one.
        EditElementRenaming(*e, tag, ShowListDialog,
                            QStringLiteral("#tag#=") + tag.Name + kCrLf + tag.Attributes);
        return;
    }
    foundation::TReceivedData r;
    // Outside a list the dialog supplies only the outer element, as TextA and TextB. The item tags
    // are added here, the opening one indented by one unit. A result of zero or less leaves the
    // document unchanged.
    if (foundation::CallTagDialog(ShowListDialog, 0, QString(), r) > 0)
        documents::WrapLinesAsList(r.TextA, indentUnit() + QStringLiteral("<li>"),
                                   QStringLiteral("</li>"), r.TextB);
}

// InsertTagIfShiftDown tests the key itself and returns true when it has handled the command.
// CallTagDialog is used here, not ExecuteTagDialog, because the resulting text must come back so
// that it can be placed in the head and not at the caret.
void metaCommand(const foundation::TTagDialogFunc &Dialog, const QString &ShiftTag)
{
    if (documents::InsertTagIfShiftDown(ShiftTag, true))
        return;
    foundation::TReceivedData r;
    if (foundation::CallTagDialog(Dialog, 0, QString(), r) <= 0)
        return;
    documents::InsertIntoHead(r.TextA, r.TextB);
    shell::ManageActns(true);
}

void viewportCommand()
{
    if (documents::InsertTagIfShiftDown(
            QStringLiteral("meta name=\"viewport\" content=\"width=device-width, "
                           "initial-scale=1.0, maximum-scale=1.0\""),
            true))
        return;
    if (!documents::GetActiveEditor())
        return;
    QString code;
    // A false return means the dialog was not accepted, so code is not used. The tag has no
    // closing part, hence the empty second argument to InsertIntoHead.
    if (!EditMetaViewport(code, documents::UseXhtmlSyntax()))
        return;
    documents::InsertIntoHead(code, QString());
    shell::ManageActns(true);
}

// ---- markup commands ----------------------------------------------------------------

void styleSheetLinkCommand()
{
    if (!documents::GetActiveEditor())
        return;
    const QString start = QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"");
    if (shiftDown()) {
        // The start string ends inside an open href quote. Adding one more quote gives href="" for
        // the user to fill in, and closeTag then ends the element.
        documents::InsertIntoHead(start + u'"' + closeTag(), QString());
        return;
    }
    TCaretTag tag;
    // The caret must be on a link whose rel is exactly "stylesheet" once lowered. On a link such
    // as rel="icon" the command adds a new element to the head and leaves the icon link alone.
    const bool onLink = TagAtCaret(tag) && tag.Name == QLatin1String("link") &&
                        TagAttributeValue(tag.Attributes, QStringLiteral("rel")).toLower() ==
                            QLatin1String("stylesheet");
    const QString file = chooseFile(QObject::tr("Link Style Sheet"),
                                    QStringLiteral("CSS (*.css);;All Files (*)"), false);
    if (file.isEmpty())
        return;
    const QString link =
        start + EscapeAttrValue(RelativeUrl(activeFileName(), file)) + u'"' + closeTag();
    if (onLink) {
        documents::UpdateTagAttributes(link, QString(), true);
        refreshInspector();
    } else {
        documents::InsertIntoHead(link, QString());
    }
}

void scriptFileCommand()
{
    if (!documents::GetActiveEditor())
        return;
    const bool html5 = documents::IsHtml5Document();
    const bool svg = documents::IsSvgDocument();
    if (shiftDown()) {
        documents::InsertTextIndented(
            QStringLiteral("<script src=\"\"") +
            (html5 ? QStringLiteral(">") : QStringLiteral(" type=\"\">")));
        return;
    }
    const QString file =
        chooseFile(QObject::tr("Insert Script File"),
                   QStringLiteral("All Script Files (*.js *.vbs *.vb);;JavaScript (*.js);;"
                                  "VBScript (*.vbs *.vb);;All Files (*)"),
                   false);
    if (file.isEmpty())
        return;
    // SVG documents get href where HTML uses src. Both forms leave the quote open for the escaped
    // URL added next.
    QString tag = svg ? QStringLiteral("<script href=\"") : QStringLiteral("<script src=\"");
    tag += EscapeAttrValue(RelativeUrl(activeFileName(), file)) + u'"';
    // HTML5 treats a script without a type as JavaScript, so the attribute is left out there.
    // Elsewhere app.js gets type="text/javascript", while a file not recognised as JavaScript gets
    // an empty type to be filled in.
    if (!html5 || svg)
        tag += foundation::GetDocTypeForFile(file) == documents::dtJavaScript
                   ? QStringLiteral(" type=\"text/javascript\"")
                   : QStringLiteral(" type=\"\"");
    documents::InsertTextIndented(tag + QStringLiteral("></script>"));
}

// Wraps the selection in a script element suited to the document. The order of the tests matters:
// SVG comes first, and HTML5 is checked before XHTML syntax, so an HTML5 page written in XHTML
// style gets the plain element.
void javaScriptCommand()
{
    QString open, close;
    if (documents::IsSvgDocument()) {
        open = QStringLiteral("<script type=\"text/javascript\">\r\n// <![CDATA[");
        close = QStringLiteral("// ]]>\r\n</script>");
    } else if (documents::IsHtml5Document()) {
        open = QStringLiteral("<script>");
        close = QStringLiteral("</script>");
    } else if (documents::UseXhtmlSyntax()) {
        // In XML the characters < and & inside a script would be read as markup, which the CDATA
        // section prevents. The script comments around its delimiters hide them from JavaScript.
        open = QStringLiteral("<script type=\"text/javascript\">\r\n/*<![CDATA[*/");
        close = QStringLiteral("/*]]>*/\r\n</script>");
    } else {
        open = QStringLiteral("<script type=\"text/javascript\">\r\n<!--");
        close = QStringLiteral("//-->\r\n</script>");
    }
    documents::WrapWithTags(open + kCrLf, kCrLf + close);
}

void stampCommand(bool WithTime)
{
    const QLocale locale = QLocale::system();
    // Date and time are taken from one reading of the clock, so a stamp made around midnight
    // cannot pair one day's date with the next day's time.
    const QDateTime now = QDateTime::currentDateTime();
    QString text =
        WithTime ? QStringLiteral("<!--%TimeStamp%-->") : QStringLiteral("<!--%DateStamp%-->");
    text += locale.toString(now.date(), QLocale::ShortFormat);
    if (WithTime)
        text += u' ' + locale.toString(now.time(), QLocale::ShortFormat);
    // The leading marker comment and this empty comment enclose the stamp text, so its extent in
    // the page can be recognised.
    documents::InsertTextIndented(text + QStringLiteral("<!---->"));
}

void imageSizeCommand()
{
    editor::TCustomEasyEdit *e = documents::GetActiveEditor();
    TCaretTag tag;
    if (!e || !TagAtCaret(tag) || tag.Name != QLatin1String("img"))
        return;
    // The attribute holds a URL, while the lookup needs a file name: "my%20pic.png" must become
    // "my pic.png" before it is sought on disk.
    const QString src = QUrl::fromPercentEncoding(
        TagAttributeValue(tag.Attributes, QStringLiteral("src")).toUtf8());
    QString file;
    shell::TMirovel *w = shell::Mirovel();
    const QString project = w ? w->ProjectListSelection() : QString();
    const auto &root = ProjectRootResolver();
    // A src that starts with a slash is relative to the site root, not to the page. It is mapped
    // to the selected project's folder when a project and a resolver are available; otherwise
    // folder stays empty and ResolveLinkPath decides.
    QString folder = (src.startsWith(u'/') || src.startsWith(u'\\')) && !project.isEmpty() && root
                         ? root(project)
                         : QString();
    // The src already begins with a separator, so those at the end of the root are dropped:
    // "C:/site/" and "/img/a.png" join as "C:/site/img/a.png".
    while (folder.endsWith(u'/') || folder.endsWith(u'\\'))
        folder.chop(1);
    if (!folder.isEmpty())
        file = folder + QString(src).replace(u'\\', u'/');
    else
        file = foundation::ResolveLinkPath(activeFileName(), src);
    int width = 0, height = 0;
    if (file.isEmpty() || !QFileInfo(file).isFile() ||
        !foundation::GetImageSize(file, width, height)) {
        foundation::ShowMessage(foundation::strImageCalcSize, foundation::MessageKind::Information);
        return;
    }
    {
        // The group's scope covers both attribute writes and ends before the caret is moved.
        documents::edit::TEditGroup group(*e);
        documents::SetTagAttribute(QStringLiteral("width"), QString::number(width), true, false);
        documents::SetTagAttribute(QStringLiteral("height"), QString::number(height), true, false);
    }
    documents::edit::DropSelection(*e);
    // The tag's start offset, read before the edit, still holds because width and height are
    // written inside the tag, behind that point.
    e->SetCurrentPosition(e->PosToTextPoint(tag.Start));
}

// Moves the page's style elements into a file and links to it. Nothing in the page's text is
// replaced until the sheet has been written, so leaving at an earlier return keeps the styles in
// place.
void convertStyleCommand()
{
    documents::TChildForm *f = documents::GetActiveChild();
    if (!f || !f->Editor)
        return;
    const QString sheet = CollectStyleBlocks(documentText(*f->Editor));
    // CollectStyleBlocks adds a line break for each block, even an empty one, so the text must be
    // trimmed before testing whether there is anything to save.
    if (sheet.trimmed().isEmpty()) {
        foundation::ShowMessage(foundation::strNoStyleBlocks, foundation::MessageKind::Information);
        return;
    }
    // The link is written relative to the page's own file name, which an untitled page lacks.
    // After Ok, a page that is still untitled means the save did not go through, and the command
    // ends.
    if (f->IsUntitled()) {
        const auto answer = foundation::AskQuestion(
            foundation::strNeedSave, foundation::PromptButtons::OkCancel,
            foundation::MessageKind::Question, foundation::PromptAnswer::Ok);
        if (answer == foundation::PromptAnswer::Ok) {
            documents::SaveActiveDocument();
            if (f->IsUntitled())
                return;
        }
    }
    QString file =
        chooseFile(QObject::tr("Save Style Sheet"),
                   QStringLiteral("Cascading Style Sheets (*.css);;All Files (*)"), true);
    if (file.isEmpty())
        return;
    // Only a name without a suffix is extended: "site" becomes "site.css", while "site.min"
    // already counts as having one and is kept.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".css");
    // The sheet first: the page keeps its style elements unless the sheet
    // is safely on disk.
    QString error;
    const foundation::TEncoding *encoding =
        foundation::GetTextEncoding(foundation::Options.Files.DefaultEncoding);
    if (!foundation::SaveTextToFile(sheet, file, encoding, &error)) {
        foundation::ShowMessage(QObject::tr("The style sheet could not be saved:\r\n%1").arg(error),
                                foundation::MessageKind::Error);
        return;
    }
    editor::TCustomEasyEdit &e = *f->Editor;
    {
        // One group spans both the replacement of the text and the insertion of the link, since
        // the two only make sense together.
        documents::edit::TEditGroup group(e);
        QString rest = RemoveStyleBlocks(documentText(e));
        // The line list ends every line with a break, the last one too.
        if (rest.endsWith(kCrLf))
            rest.chop(2);
        e.SelectAll();
        e.SetSelText(rest);
        documents::edit::DropSelection(e);
        e.SetCurrentPosition(QPoint(0, 0));
        documents::InsertIntoHead(QStringLiteral("<link rel=\"stylesheet\" href=\"") +
                                      EscapeAttrValue(RelativeUrl(activeFileName(), file)) +
                                      QStringLiteral("\" type=\"text/css\"") + closeTag(),
                                  QString());
    }
}

// Converts the selection in either direction. The whole document is passed along with the range,
// so the conversion can take the markup around the selection into account. It is all or nothing:
// one character the encoding cannot hold cancels the change.
void convertEntitiesCommand(bool ToChars)
{
    documents::TChildForm *f = documents::GetActiveChild();
    if (!f || !f->Editor)
        return;
    editor::TCustomEasyEdit &e = *f->Editor;
    const int start = e.GetSelStart(), length = e.GetSelLength();
    if (length <= 0)
        return;
    const TEntityConversion c = ConvertEntitiesInMarkup(
        documentText(e), start, start + length, ToChars, TEntityTable::Program(), f->TextEncoding);
    if (!c.Unencodable.isEmpty()) {
        const QString name = f->TextEncoding
                                 ? QStringLiteral("windows-%1").arg(f->TextEncoding->CodePage())
                                 : QString();
        foundation::ShowMessage(
            QObject::tr("The document's code page (%1) cannot hold the character of %2. "
                        "Nothing was converted; save the document as UTF-8 to use such "
                        "characters.")
                .arg(name, c.Unencodable),
            foundation::MessageKind::Warning);
        return;
    }
    // With nothing converted, the editor is not touched, which avoids an edit that changes
    // nothing.
    if (c.Changed == 0)
        return;
    e.SetSelText(c.Text);
    // The new text can differ in length, as "&eacute;" has eight characters and its result one, so
    // the selection is rebuilt from the result's size. The opposite command can then be run on the
    // same passage.
    e.SetSelStart(start);
    e.SetSelLength(int(c.Text.size()));
}

} // namespace

// Callers assign to the returned reference to install a resolver. It is empty until then, so it
// must be tested before being called, as imageSizeCommand does.
std::function<QString(const QString &Project)> &ProjectRootResolver()
{
    static std::function<QString(const QString &Project)> resolver;
    return resolver;
}
CORVANE_SEAM(ProjectRootResolver, [] { return bool(ProjectRootResolver()); });

// Hands back the previous chooser so the caller can restore it later. Passing an empty one brings
// back Qt's own dialogs.
TFileChooser SetHtmlFileChooser(TFileChooser Chooser)
{
    TFileChooser previous = std::move(chooser());
    chooser() = std::move(Chooser);
    return previous;
}
CORVANE_SEAM(SetHtmlFileChooser, [] { return bool(chooser()); });

// Joins the contents of the style elements in document order, each preceded by a line break, so a
// non-empty result starts with one. Comment and CDATA wrappers are removed because they have no
// place in a separate sheet: "<!--p{}-->" yields "p{}".
QString CollectStyleBlocks(const QString &Text)
{
    QString collected;
    // Positions used with FindTagBlock start at 1, unlike QString indexes.
    int pos = 1;
    language::TMarkupBlock block;
    while (language::FindTagBlock(Text, pos, QStringLiteral("style"), block)) {
        QString content = block.Contents;
        for (const char *marker : {"<!--", "-->", "/*<![CDATA[*/", "/*]]>*/"})
            content.remove(QLatin1String(marker));
        collected += kCrLf + content.trimmed();
        // Stops when a block ends no further on than the search began; otherwise the same block
        // could be found again without end.
        if (block.TagEnd <= pos)
            break;
        pos = block.TagEnd;
    }
    return collected;
}

// Copies the stretches between style elements and drops the elements themselves. In
// "a\r\n<style>x</style>\r\nb" the block runs from index 3 to 19; the break after it moves end to
// 21, leaving "a\r\nb" with no blank line. Text without a style element comes back whole.
QString RemoveStyleBlocks(const QString &Text)
{
    QString out;
    int pos = 1, copied = 0;
    language::TMarkupBlock block;
    while (language::FindTagBlock(Text, pos, QStringLiteral("style"), block)) {
        // Converts the block's positions, which count from 1, to string indexes. The resulting end
        // is the index of the first character after the closing tag.
        const int start = block.TagStart - 1;
        int end = block.TagEnd - 1;
        if (QStringView(Text).mid(end, 2) == kCrLf)
            end += 2;
        out += QStringView(Text).mid(copied, start - copied);
        copied = end;
        if (block.TagEnd <= pos)
            break;
        pos = block.TagEnd;
    }
    out += QStringView(Text).mid(copied);
    return out;
}

// Turns content into the dialog's line format. One break at each end is treated as layout and
// dropped, then each line gets its own prefix: "\r\na\r\nb\r\n" becomes "value=a\r\nvalue=b\r\n".
// Empty content still yields one value line.
QString TextAreaContentLines(const QString &Content)
{
    QString c = Content;
    if (c.startsWith(kCrLf))
        c.remove(0, 2);
    if (c.endsWith(kCrLf))
        c.chop(2);
    c.replace(kCrLf, kCrLf + QStringLiteral("value="));
    return QStringLiteral("value=") + c + kCrLf;
}

// Does nothing when the action registry does not exist yet, so it has to be called after that has
// been created.
void InstallHtmlCommands()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    const QStringList textTypes = {"date", "datetime-local", "email", "file", "password",
                                   "tel",  "text",           "time",  ""};
    // The list must be static: the handlers below capture references to its rows and run long
    // after this function has returned. The action names must match those known to the registry.
    static const QList<TSimpleCommand> simple = {
        {"ActHTMLForm",
         ShowFormDialog,
         nullptr,
         "<form action=\"\">\r\n",
         "\r\n</form>",
         "form",
         {}},
        {"ActHTMLTextBox", ShowTextBoxDialog, "input name=\"\"", nullptr, nullptr, "input",
         textTypes},
        {"ActHTMLCheckBox",
         ShowCheckboxDialog,
         "input type=\"checkbox\" name=\"\"",
         nullptr,
         nullptr,
         "input",
         {"checkbox"}},
        {"ActHTMLRadioButt",
         ShowRadioDialog,
         "input type=\"radio\" name=\"\"",
         nullptr,
         nullptr,
         "input",
         {"radio"}},
        {"ActHTMLListBox",
         ShowListBoxDialog,
         nullptr,
         "<select name=\"\" size=\"\">\r\n",
         "\r\n</select>",
         "select",
         {}},
        {"ActHTMLButton",
         ShowButtonDialog,
         "input type=\"button\" name=\"\" value=\"\"",
         nullptr,
         nullptr,
         "input",
         {"button", "submit", "reset"}},
        {"ActHTMLFmImage",
         ShowFormImageDialog,
         "input type=\"image\" name=\"\" src=\"\"",
         nullptr,
         nullptr,
         "input",
         {"image"}},
        {"ActHTMLHidden",
         ShowHiddenDialog,
         "input type=\"hidden\" name=\"\"",
         nullptr,
         nullptr,
         "input",
         {"hidden"}},
        {"ActHTMLIFrame", ShowIFrameDialog, nullptr, nullptr, nullptr, "iframe", {}},
        {"ActHTMLFrameset",
         ShowFramesetDialog,
         nullptr,
         "<frameset>\r\n",
         "\r\n</frameset>",
         nullptr,
         {}},
        {"ActHTMLFrame", ShowFrameDialog, "frame src=\"\"", nullptr, nullptr, nullptr, {}},
        {"ActHTMLBase", ShowBaseDialog, "base href=\"\"", nullptr, nullptr, nullptr, {}},
    };
    for (const TSimpleCommand &c : simple)
        actions->SetHandler(QString::fromLatin1(c.Action), [&c](QAction *) { runSimple(c); });
    actions->SetHandler(QStringLiteral("ActHTMLTextArea"), [](QAction *) { textAreaCommand(); });
    actions->SetHandler(QStringLiteral("ActHTMLList"), [](QAction *) { listCommand(); });
    // Both meta variable actions share one dialog. Mode 0 goes with the name attribute and mode 1
    // with http-equiv, as their Shift skeletons show.
    actions->SetHandler(QStringLiteral("ActHTMLUserMetaVar"), [](QAction *) {
        metaCommand(withMode(ShowMetaDialog, 0), QStringLiteral("meta name=\"\" content=\"\""));
    });
    actions->SetHandler(QStringLiteral("ActHTMLSysMetaVar"), [](QAction *) {
        metaCommand(withMode(ShowMetaDialog, 1),
                    QStringLiteral("meta http-equiv=\"\" content=\"\""));
    });
    actions->SetHandler(QStringLiteral("ActHTMLMetaRef"), [](QAction *) {
        metaCommand(ShowMetaRefreshDialog,
                    QStringLiteral("meta http-equiv=\"refresh\" content=\"5\""));
    });
    actions->SetHandler(QStringLiteral("ActHTMLMetaViewport"),
                        [](QAction *) { viewportCommand(); });

    actions->SetHandler(QStringLiteral("ActHTMLSSLink"),
                        [](QAction *) { styleSheetLinkCommand(); });
    actions->SetHandler(QStringLiteral("ActScript"), [](QAction *) { scriptFileCommand(); });
    actions->SetHandler(QStringLiteral("ActJavaScript"), [](QAction *) { javaScriptCommand(); });
    actions->SetHandler(QStringLiteral("ActHTMLDateStamp"), [](QAction *) { stampCommand(false); });
    actions->SetHandler(QStringLiteral("ActHTMLTimeStamp"), [](QAction *) { stampCommand(true); });
    actions->SetHandler(QStringLiteral("ActUpdateImageSize"),
                        [](QAction *) { imageSizeCommand(); });
    actions->SetHandler(QStringLiteral("ActHTMLConvertStyle"),
                        [](QAction *) { convertStyleCommand(); });
    // The flag gives the direction: false writes characters as entities, true turns entities back
    // into characters.
    actions->SetHandler(QStringLiteral("ActCharsToEntities"),
                        [](QAction *) { convertEntitiesCommand(false); });
    actions->SetHandler(QStringLiteral("ActEntitiesToChars"),
                        [](QAction *) { convertEntitiesCommand(true); });
    actions->SetHandler(QStringLiteral("ActHTMLChar"), [](QAction *) { TfmChar::ShowCharMap(); });
}

} // namespace webtools
