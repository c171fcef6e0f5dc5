/*
 * Connects the colour, font and box dialogs to the shell, the completion list and the inspector,
 * and carries out the commands that apply their results at the caret. InstallPickers fills the
 * shell's hooks and chains InstallPickerCommands, which binds the actions once the shell runs that
 * hook. The commands read the current value from the active document, pass it to a dialog taken
 * from the PickerDialogs table, and write back on OK; a cancelled dialog leaves the text as it
 * was.
 */
#include "webtools/pickers/pickersseam.h"

#include "webtools/boxdialog/boxwrite.h"
#include "webtools/boxdialog/frmCssBox.h"
#include "webtools/inspector/inspectordialogs.h"
#include "webtools/inspector/inspectortarget.h"
#include "webtools/pickers/csscolor.h"
#include "webtools/pickers/frmColorPicker.h"
#include "webtools/pickers/frmSelectFont.h"

#include "documents/codedata/codedata.h"
#include "documents/completion/completion.h"
#include "documents/css/mz_cssedit.h"
#include "documents/editing/edittext.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyStrings.h"
#include "language/langutil_style.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QRegularExpression>

namespace webtools {

namespace {

QWidget *owner()
{
    return shell::Mirovel();
}

QString documentColours()
{
    return shell::LoadCSSColors(1);
}

QString projectColours()
{
    return shell::LoadCSSColors(2);
}

// Looks a name up in "name=value" lines, ignoring letter case; the first match wins. The cut is at
// the first "=", so "style=a=b" gives "a=b". A missing name and an empty value both give an empty
// string.
QString paramValue(const QStringList &Params, const QString &Name)
{
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return QString();
}

// The "Choose Color..." entry of the completion list and the inspector's
// colour rows offer the document's and the project's colours too.
bool pickColorWithLists(QWidget *Owner, QString &Value)
{
    return PickerDialogs().PickColor(Owner, Value, documentColours(), projectColours());
}

// Only assigns entries, so it can run from both InstallPickers and InstallPickerCommands with the
// same result. The document hooks pass no parent window, so owner() is asked at the time of each
// call.
void installChoosers()
{
    documents::TValueChooserHooks &h = documents::ValueChooserHooks();
    h.PickColor = [](QString &Value) { return pickColorWithLists(owner(), Value); };
    h.SelectFontFamily = [](QString &Value) { return SelectFontFamily(owner(), Value); };
    h.EditBoxShadow = [](QString &Value) { return EditBoxShadow(owner(), Value); };
    TInspectorDialogs &d = InspectorDialogs();
    d.PickColor = pickColorWithLists;
    d.SelectFontFamily = [](QWidget *Owner, QString &Value) {
        return SelectFontFamily(Owner, Value);
    };
    d.EditBoxShadow = [](QWidget *Owner, QString &Value) { return EditBoxShadow(Owner, Value); };
}

} // namespace

// One table for the whole program, returned by reference so that entries can be exchanged. Callers
// look it up at each use, so an exchange takes effect at once.
TPickerDialogs &PickerDialogs()
{
    static TPickerDialogs dialogs = [] {
        TPickerDialogs d;
        d.PickColor = PickColor;
        d.SelectCssFont = SelectCssFont;
        d.EditCssBox = EditCssBox;
        return d;
    }();
    return dialogs;
}

// Must name the same functions as the initial fill in PickerDialogs, or a reset would not bring
// back the starting state.
void ResetPickerDialogs()
{
    TPickerDialogs &d = PickerDialogs();
    d.PickColor = PickColor;
    d.SelectCssFont = SelectCssFont;
    d.EditCssBox = EditCssBox;
}

// Fills Params with the declarations around the caret, from a style sheet rule or from a tag's
// style attribute; InTag tells which. Both outputs are reset first, so they hold nothing old on
// failure. InTag can be true even when the result is false.
bool DeclarationsAtCaret(QStringList &Params, bool &InTag)
{
    Params.clear();
    InTag = false;
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return false;
    QString word;
    const auto language = form->GetCodeData(word, false);
    const documents::TCodeStatusData &cache = form->CodeData().Cache();
    InTag = language == documents::TLanguageType::ltHtml && cache.Valid &&
            cache.HtmlTagData.TagStart > 0;
    if (!InTag && language != documents::TLanguageType::ltCss)
        return false;
    const documents::TNearText &near = form->CodeData().Near();
    // Declared outside the branch below because text may point to it until the parse is done.
    QString attribute;
    const QString *text = &near.Text;
    int position = near.Place;
    if (InTag) {
        // Braces around the attribute's value make it look like a rule body, so one parser serves
        // both cases: "color:red" becomes "{color:red}", and position 1 lies just behind the
        // opening brace.
        attribute =
            u'{' + paramValue(form->CodeData().CacheStrings(), QStringLiteral("style")) + u'}';
        text = &attribute;
        position = 1;
    }
    // Zero or less means that no rule was found.
    const int brace = language::FindRuleOpenBrace(*text, position);
    language::TStyleData data;
    data.Params = &Params;
    data.StyleStart = brace;
    return brace > 0 && language::ParseStyleData(*text, data, -1);
}

// Edits the box properties of the rule at the caret. Inside a tag, or where no declarations are
// found, the dialog opens empty.
void EditBoxPropertiesAtCaret()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    QStringList params;
    bool inTag = false;
    if (!DeclarationsAtCaret(params, inTag) || inTag)
        params.clear();
    // Kept unchanged beside the copy the dialog edits, since ChangedBoxLines needs both to tell
    // what the user altered.
    const QString read = params.join(u'\n');
    QString code = read;
    if (!PickerDialogs().EditCssBox(owner(), code))
        return;
    // Only what the user changed, each at its own place or, when new, where
    // the cascade keeps the rest of the rule's meaning; declarations the
    // dialog does not manage are not named and stay as they are.
    const QStringList lines = ChangedBoxLines(read, code.split(u'\n', Qt::SkipEmptyParts));
    editor::TCustomEasyEdit &ed = *form->Editor;
    const QString text = form->TextWithBreaks();
    const int brace = language::FindRuleOpenBrace(text, ed.GetSelStart());
    if (lines.isEmpty() || brace <= 0)
        return;
    const QString changed = ApplyBoxLines(text, brace - 1, lines, CurrentRuleLayout());
    // One edit over what differs, as one undo step.
    qsizetype from = 0;
    // Skips the common start. For "a{b:1}" changed to "a{b:2}" from ends at 4, the tail below at
    // 1, and the edit replaces 1 character with "2".
    while (from < text.size() && from < changed.size() && text[from] == changed[from])
        ++from;
    qsizetype tail = 0;
    // Bounded by what lies behind from in both texts, so start and tail cannot overlap. From "aa"
    // to "aaa" from is 2 and tail stays 0, which inserts one "a".
    while (tail < text.size() - from && tail < changed.size() - from &&
           text[text.size() - 1 - tail] == changed[changed.size() - 1 - tail])
        ++tail;
    // Both texts are the same, so no edit is made and no empty undo step arises.
    if (from == text.size() && from == changed.size())
        return;
    TTextEdit edit;
    edit.Offset = int(from);
    edit.Length = int(text.size() - tail - from);
    edit.Text = changed.mid(from, changed.size() - tail - from);
    // Read before the edit, which may move the caret.
    const qint64 caret = ed.GetSelStart();
    ApplyTextEdit(ed, 0, edit);
    // The caret stays on the text it was on.
    const qint64 end = from + edit.Length;
    // A caret behind the edit moves by the change in length: with from 4, one character replaced
    // by two and the caret at 6, it goes to 7. A caret inside the replaced part goes to its start.
    ed.SetSelStart(int(caret <= from  ? caret
                       : caret >= end ? caret + edit.Text.size() - edit.Length
                                      : from));
    ed.SetSelLength(0);
}

// Any property other than "color" uses the remembered background colour.
void SetColorAtCaret(const QString &Property)
{
    if (!documents::GetActiveChild())
        return;
    documents::TCSSSettings &s = documents::CSSSettings();
    // A reference into the settings, so assigning to it after OK stores the colour for next time.
    // The picker works on a copy, and Cancel leaves the stored one alone.
    QString &remembered =
        Property == QLatin1String("color") ? s.CurrCSSTextColor : s.CurrCSSBgColor;
    // The picker gets the colour alone; a declaration marked important stays so.
    static const QRegularExpression important(QStringLiteral("\\s*!\\s*important\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    // From "red ! IMPORTANT" the picker gets "red", and the suffix is put back as " !important" in
    // that one spelling.
    const QRegularExpressionMatch mark = important.match(remembered);
    const QString suffix = mark.hasMatch() ? QStringLiteral(" !important") : QString();
    QString value = mark.hasMatch() ? remembered.left(mark.capturedStart()) : remembered;
    if (!PickerDialogs().PickColor(owner(), value, documentColours(), projectColours()))
        return;
    remembered = value + suffix;
    shell::SetCssToolbarProperty(Property, value + suffix);
}

void SetFontAtCaret()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    QStringList params;
    bool inTag = false;
    // The result is not needed: without a font-family line the stack is empty and the dialog
    // starts blank.
    DeclarationsAtCaret(params, inTag);
    QString stack = paramValue(params, QStringLiteral("font-family"));
    QString webFont;
    if (!PickerDialogs().SelectCssFont(owner(), stack, webFont))
        return;
    editor::TCustomEasyEdit &ed = *form->Editor;
    // Lives until the function returns, so it spans both the property and the line that loads the
    // font.
    documents::edit::TEditGroup group(*form->Editor);
    // Comes before the loading line goes in, while the caret is still in the rule the user chose.
    shell::SetCssToolbarProperty(QStringLiteral("font-family"), stack);
    if (webFont.isEmpty())
        return;
    const QString text = form->TextWithBreaks();
    const bool styleSheet = form->DocType == documents::dtCSS ||
                            form->DocType == documents::dtLess ||
                            form->DocType == documents::dtSass;
    const bool hasHead = text.contains(QLatin1String("<head"), Qt::CaseInsensitive);
    if (!styleSheet && hasHead) {
        const QString link = ImportToLinkTag(webFont, documents::UseXhtmlSyntax());
        // The same tag is not added a second time.
        if (text.contains(link))
            return;
        // Into the head with nothing selected: the stack set above stays.
        ed.SetSelLength(0);
        documents::InsertIntoHead(link, QString());
        ed.SetSelLength(0);
        return;
    }
    if (text.contains(webFont))
        return;
    // The line goes to the very top because CSS wants an @import ahead of other rules. The caret
    // then moves on by its length, the two characters of the line break included, and so stays on
    // its text.
    const int caret = ed.GetSelStart();
    const QString line = webFont + QStringLiteral("\r\n");
    ed.SetSelStart(0);
    ed.SetSelLength(0);
    ed.SetSelText(line);
    ed.SetSelStart(caret + int(line.size()));
    ed.SetSelLength(0);
}

// Selects the colour at the caret, if there is one, and lets the picker replace it; with nothing
// selected the new colour is inserted at the caret.
void InsertColorAtCaret()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    editor::TCustomEasyEdit &ed = *form->Editor;
    const QPoint at = ed.CurrentPosition();
    const QString line = ed.Lines()->Get(at.y());
    // The caret's column can lie beyond the end of the line, so it is clamped before it serves as
    // an index.
    const int col = std::clamp(at.x(), 0, int(line.size()));
    const int lineStart = ed.TextPointToPos(QPoint(0, at.y()));
    // A colour function the caret is in, or stands just before or after.
    static const QRegularExpression function(QStringLiteral("(rgba?|hsla?)\\("),
                                             QRegularExpression::CaseInsensitiveOption);
    int start = -1, close = -1;
    for (auto it = function.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        // Matches come from left to right, so the later ones start behind the caret as well.
        if (m.capturedStart() > col)
            break;
        const int end = int(line.indexOf(u')', m.capturedStart()));
        // In "a: rgb(1,2,3);" the function starts at 3 and closes at 12, so columns 3 to 13 count
        // and 10 characters are selected. Without a closing bracket the match is passed over.
        if (end >= 0 && col <= end + 1) {
            start = int(m.capturedStart());
            close = end;
        }
    }
    if (start >= 0) {
        ed.SetSelStart(lineStart + start);
        ed.SetSelLength(close - start + 1);
    } else if (ed.GetSelLength() == 0) {
        // Letters count only below code 128; a hyphen or "#" ends the word.
        auto word = [](QChar c) { return c.isDigit() || (c.unicode() < 128 && c.isLetter()); };
        int from = col, to = col;
        while (from > 0 && word(line[from - 1]))
            --from;
        while (to < line.size() && word(line[to]))
            ++to;
        // Takes in the "#" before the digits, or, with the caret right before it, the digits after
        // it. In "color:#f00;" column 6 gives from 6 and to 10, which is "#f00".
        if (from > 0 && line[from - 1] == u'#')
            --from;
        else if (from == to && to < line.size() && line[to] == u'#')
            for (++to; to < line.size() && word(line[to]);)
                ++to;
        // A word the caret is in, as the command always took; the colour
        // the caret was just put before or after (a click on its swatch, the
        // end of what was typed) rather than a second colour written beside it.
        const bool inside = col > from && col < to && col < line.size() && word(line[col]);
        TCssColor colour;
        // Inside a word the word is taken whatever it says; at its edge it has to parse as a
        // colour, so plain text beside the caret is not replaced.
        if (to > from && (inside || ParseCssColor(line.mid(from, to - from), colour))) {
            ed.SetSelStart(lineStart + from);
            ed.SetSelLength(to - from);
        }
    }
    QString value = ed.GetSelText();
    if (!PickerDialogs().PickColor(owner(), value, documentColours(), projectColours()))
        return;
    ed.SetSelText(value);
}

void InstallPickerCommands()
{
    // Done before the test for the actions, so the choosers are set even when there are none yet.
    installChoosers();
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    actions->SetHandler(QStringLiteral("ActCSSBox"), [](QAction *) { EditBoxPropertiesAtCaret(); });
    actions->SetHandler(QStringLiteral("ActCSSTextColor"),
                        [](QAction *) { SetColorAtCaret(QStringLiteral("color")); });
    actions->SetHandler(QStringLiteral("ActCSSBgColor"),
                        [](QAction *) { SetColorAtCaret(QStringLiteral("background-color")); });
    actions->SetHandler(QStringLiteral("ActCSSFont"), [](QAction *) { SetFontAtCaret(); });
    actions->SetHandler(QStringLiteral("ActColToHex"), [](QAction *) { InsertColorAtCaret(); });
}

void InstallPickers()
{
    shell::TWebToolsHooks &w = shell::Hooks().WebTools;
    // Goes through the table at call time, so an exchanged dialog is used here too.
    w.PickColor = [](QWidget *Owner, QString &Colour, const QString &Document,
                     const QString &Project) {
        return PickerDialogs().PickColor(Owner, Colour, Document, Project);
    };
    w.PickColorValue = PickColorValue;
    w.SelectCssFont = [](QWidget *Owner, QString &FontFamily, QString &WebFontCode) {
        return PickerDialogs().SelectCssFont(Owner, FontFamily, WebFontCode);
    };
    installChoosers();
    // The earlier hook is copied into the lambda and runs first. It must be a copy: by the time of
    // the call w.InstallCommands holds this lambda, which would otherwise call itself without end.
    w.InstallCommands = [previous = w.InstallCommands] {
        if (previous)
            previous();
        InstallPickerCommands();
    };
}

} // namespace webtools
