/*
 * Carries out the CSS commands on the active document. InstallCssCommands hooks the dialogs into
 * the value choosers and the inspector, and chains InstallCssCommandHandlers into the shell's
 * command setup, which ties each action to a function here. Most of these functions ask
 * CssContextAtCaret where the caret stands, then write to the style rule or the tag's style
 * attribute, or wrap the selection in markup. Dialogs are reached through the one table
 * CssCommandDialogs returns, so replacing an entry there changes it for the commands and the hooks
 * alike.
 */
#include "webtools/csscommands/csscommands.h"

#include "webtools/cssbuilders/frmCssBuilders.h"
#include "webtools/cssbuilders/frmCssValueDialogs.h"
#include "webtools/inspector/inspectordialogs.h"
#include "webtools/pickers/pickersseam.h"

#include "documents/codedata/codedata.h"
#include "documents/completion/completion.h"
#include "documents/css/mz_cssedit.h"
#include "documents/editing/edittext.h"
#include "documents/editing/mz_editor.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "language/langutil_style.h"
#include "shell/actions/dmActions.h"
#include "shell/caret/caretfeatures.h"
#include "shell/mainwindow/mainservices.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>

namespace webtools {

namespace {

QWidget *owner()
{
    return shell::Mirovel();
}

// Gives null when the action set does not exist yet, so callers test the result before using it.
QAction *action(const QString &Name)
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    return actions ? actions->Action(Name) : nullptr;
}

bool shiftHeld()
{
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

// Unticks a command that wrapped text: the wrap is a single act, with no lasting state for the
// button to show.
void release(const QString &ActionName)
{
    if (QAction *a = action(ActionName))
        a->setChecked(false);
}

void refreshToolbar()
{
    shell::TCaretFeatures::Instance().RefreshCSSToolbar();
}

bool isStyleSheetKind(int DocType)
{
    return DocType == documents::dtCSS || DocType == documents::dtLess ||
           DocType == documents::dtSass;
}

// The rules of the active document and the top-level one holding the caret.
struct TRuleAt {
    documents::TChildForm *Form = nullptr;
    language::TStyleSelectors Rules;
    // Stays -1 when there is no document, no editor or no rule. An index of 0 or more therefore
    // also means that Form and its Editor are set.
    int Index = -1;
};

TRuleAt ruleAtCaret()
{
    TRuleAt at;
    at.Form = documents::GetActiveChild();
    if (!at.Form || !at.Form->Editor)
        return at;
    // The rule positions found in this text are later passed to the editor as selection offsets,
    // so the text has to count line breaks as the editor does.
    const QString text = at.Form->TextWithBreaks();
    const bool separate = foundation::Options.CSS.CSSSelSeparate;
    if (isStyleSheetKind(at.Form->DocType))
        language::ParseStyleSheet(
            text, separate, at.Rules, language::TStyleTexts::Full,
            documents::StyleDialectOfDocument(at.Form->DocType, at.Form->FName));
    else
        language::ParseHtmlStyleBlocks(text, separate, at.Rules);
    at.Index = documents::CssRuleAtCaretIndex(at.Rules, at.Form->Editor->GetSelStart());
    return at;
}

// The search runs to the end, so the last declaration of a name wins, as in CSS: "color=red"
// followed by "Color=blue" gives "blue". Only the first equals sign separates, so a value may
// contain others. A missing name gives an empty string.
QString paramValue(const QStringList &Params, const QString &Name)
{
    QString value;
    for (const QString &line : Params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && line.left(eq).trimmed().compare(Name, Qt::CaseInsensitive) == 0)
            value = line.mid(eq + 1).trimmed();
    }
    return value;
}

// Writes Property by the caret's context: the rule (else the tag) in style
// sheet code, the tag's style attribute in markup. False when neither took it.
bool setInRuleOrTag(TCssContext Context, const QString &Property, const QString &Value)
{
    bool done = false;
    if (Context == TCssContext::Rule)
        done = documents::SetCssRuleProperty(Property, Value);
    // Reached for a tag, and also for a rule that did not take the property.
    if (!done)
        done = documents::SetTagStyleProperty(Property, Value);
    return done;
}

// Where a caret inside the rule opening at Brace (0-based, just after its
// "{") stands on a declaration's line: the first declaration when the
// brace ends its line, else just after the brace.
int caretInRule(const QString &Text, int Brace)
{
    // Take Brace 2 in both cases. In "a{color:red}" the next character is no line break, so 2
    // comes back. With a CRLF and two spaces after the brace, the breaks end at 4 and the
    // declaration starts at 6, so 6 comes back.
    int i = Brace;
    while (i < Text.size() && (Text[i] == u' ' || Text[i] == u'\t'))
        ++i;
    if (i >= Text.size() || (Text[i] != u'\r' && Text[i] != u'\n'))
        return Brace;
    while (i < Text.size() && (Text[i] == u'\r' || Text[i] == u'\n'))
        ++i;
    int j = i;
    while (j < Text.size() && (Text[j] == u' ' || Text[j] == u'\t'))
        ++j;
    // A closing brace here means the rule is empty, so there is no declaration to stand on and the
    // place after the opening brace is used.
    return j < Text.size() && Text[j] != u'}' ? j : Brace;
}

} // namespace

namespace {

// Sets each entry that the commands here call. It serves both the first use of the table and a
// reset.
void setDefaultDialogs(TCssCommandDialogs &d)
{
    d.EditTextShadow = EditTextShadow;
    d.EditCssGradient = EditCssGradient;
    d.EditNumberValue = EditNumberValue;
    d.EditCssParagraph = EditCssParagraph;
    d.EditMediaQuery = EditMediaQuery;
    // An empty string means the user cancelled; InsertCssImport relies on that.
    d.ChooseStyleSheet = [](QWidget *Owner, const QString &StartFolder) {
        QFileDialog dialog(Owner, QStringLiteral("Open"), StartFolder,
                           QStringLiteral("Cascading Style Sheets (*.css);;All Files (*)"));
        dialog.setDefaultSuffix(QStringLiteral("css"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().first()
                   : QString();
    };
}

} // namespace

// The table is made on the first call and lives until the program ends. Callers get a reference,
// and the commands look entries up when they run, so a replaced entry takes effect at once.
TCssCommandDialogs &CssCommandDialogs()
{
    static TCssCommandDialogs dialogs = [] {
        TCssCommandDialogs d;
        setDefaultDialogs(d);
        return d;
    }();
    return dialogs;
}

// Overwrites the entries in place, so references to the table that are already held stay valid.
void ResetCssCommandDialogs()
{
    setDefaultDialogs(CssCommandDialogs());
}

// Sorts the caret's place into three cases: CSS code is Rule, HTML with a non-empty word from
// GetCodeData is Tag, and the rest, including no open document, is Text.
TCssContext CssContextAtCaret()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return TCssContext::Text;
    QString word;
    const auto language = form->GetCodeData(word, false);
    if (language == documents::TLanguageType::ltCss)
        return TCssContext::Rule;
    if (language == documents::TLanguageType::ltHtml && !word.isEmpty())
        return TCssContext::Tag;
    return TCssContext::Text;
}

// Turns one format on or off. In a rule or tag it sets the property, or passes an empty value when
// the command was already ticked; in plain text it wraps the selection. Without an action it
// behaves as if the command had been unticked.
void ToggleCssFormat(const QString &ActionName, const QString &Property, const QString &Value)
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    QAction *a = action(ActionName);
    // A checkable command has already flipped its tick when it runs.
    const bool wasChecked = a && a->isCheckable() ? !a->isChecked() : false;
    // Markdown is handled before the caret's context is looked at. Bold and italic have marks of
    // their own; for other properties nothing is written and only the tick is released.
    if (form->DocType == documents::dtMarkdown) {
        if (Property == QLatin1String("font-weight"))
            documents::WrapSelection(QStringLiteral("**"), QStringLiteral("**"));
        else if (Property == QLatin1String("font-style"))
            documents::WrapSelection(QStringLiteral("*"), QStringLiteral("*"));
        release(ActionName);
        return;
    }
    const TCssContext context = CssContextAtCaret();
    if (context != TCssContext::Text) {
        // If the property was written, the toolbar is read afresh from the caret. If neither rule
        // nor tag took it, the tick goes back to where it stood before the click.
        if (setInRuleOrTag(context, Property, wasChecked ? QString() : Value))
            refreshToolbar();
        else if (a)
            a->setChecked(wasChecked);
        return;
    }
    const foundation::THTMLOptions &html = foundation::Options.HTML;
    // Shift asks for strong or em even when the option prefers b or i. A property other than
    // weight and style ends in the last branch and gives a u element.
    if (Property == QLatin1String("font-weight")) {
        const bool strong = html.UseStrong || shiftHeld();
        documents::WrapSelection(strong ? QStringLiteral("<strong>") : QStringLiteral("<b>"),
                                 strong ? QStringLiteral("</strong>") : QStringLiteral("</b>"));
    } else if (Property == QLatin1String("font-style")) {
        const bool em = html.UseEm || shiftHeld();
        documents::WrapSelection(em ? QStringLiteral("<em>") : QStringLiteral("<i>"),
                                 em ? QStringLiteral("</em>") : QStringLiteral("</i>"));
    } else {
        documents::WrapSelection(QStringLiteral("<u>"), QStringLiteral("</u>"));
    }
    release(ActionName);
}

// Works like ToggleCssFormat, but refreshes the toolbar even after a failed write, because setting
// one alignment must also untick the others.
void SetCssAlignment(const QString &ActionName, const QString &Value)
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    QAction *a = action(ActionName);
    const bool wasChecked = a && a->isCheckable() ? !a->isChecked() : false;
    const TCssContext context = CssContextAtCaret();
    if (context != TCssContext::Text) {
        if (!setInRuleOrTag(context, QStringLiteral("text-align"),
                            wasChecked ? QString() : Value) &&
            a)
            a->setChecked(wasChecked);
        // Exactly the alignment written stays ticked.
        refreshToolbar();
        return;
    }
    // Plain text gets a p element carrying the alignment in its style attribute, or a div while
    // Shift is held.
    const QString element = shiftHeld() ? QStringLiteral("div") : QStringLiteral("p");
    documents::WrapSelection(u'<' + element + QStringLiteral(" style=\"text-align: ") + Value +
                                 QStringLiteral("\">"),
                             QStringLiteral("</") + element + u'>');
    release(ActionName);
}

void SetCssLineHeight()
{
    if (!documents::GetActiveChild())
        return;
    // A reference into the settings: the dialog opens with the value last accepted, not with the
    // one at the caret.
    QString &remembered = documents::CSSSettings().CurrCSSLineH;
    // The dialog edits a copy, so Cancel leaves the remembered value alone.
    QString value = remembered;
    // The empty first unit keeps a unitless line height unitless.
    if (!CssCommandDialogs().EditNumberValue(owner(), value, 1,
                                             QStringLiteral("|%|pt|in|pc|mm|cm|px|em|ex"), true))
        return;
    remembered = value;
    shell::SetCssToolbarProperty(QStringLiteral("line-height"), value);
}

// Selects the declarations of the rule at the caret. With StyleStart 2 and StyleEnd 12 the
// selection starts at 2 and is 9 long, ending at 11, one short of StyleEnd.
void SelectCssProperties()
{
    const TRuleAt at = ruleAtCaret();
    if (at.Index < 0)
        return;
    const language::TStyleSelector &rule = at.Rules[at.Index];
    at.Form->Editor->SetSelStart(rule.StyleStart);
    at.Form->Editor->SetSelLength(rule.StyleEnd - rule.StyleStart - 1);
}

void SelectCssSelector()
{
    const TRuleAt at = ruleAtCaret();
    if (at.Index < 0)
        return;
    const language::TStyleSelector &rule = at.Rules[at.Index];
    // Start counts from 1 and the editor from 0. With Start 1 and StyleEnd 12 the selection starts
    // at 0 and is 12 long, so it ends at StyleEnd itself, one character further than in
    // SelectCssProperties.
    at.Form->Editor->SetSelStart(rule.Start - 1);
    at.Form->Editor->SetSelLength(rule.StyleEnd - rule.Start + 1);
}

// Asks for the file first and the media query second. Cancelling the file stops the command, while
// cancelling the query still inserts the import, without a media part.
void InsertCssImport()
{
    if (!documents::GetActiveChild())
        return;
    shell::TMainServicesState &state = shell::MainServicesState();
    const QString file = CssCommandDialogs().ChooseStyleSheet(owner(), state.AssetsBrowseDir);
    if (file.isEmpty())
        return;
    // Stored before the second dialog, so the folder is remembered whatever happens there.
    shell::SetAssetsBrowseDir(QFileInfo(file).absolutePath());
    QString media;
    if (!CssCommandDialogs().EditMediaQuery(owner(), media))
        media.clear();
    // The space parts the query from the closing bracket of url(). For path a.css and the query
    // print the line reads @import url("a.css") print;
    if (!media.isEmpty())
        media.prepend(u' ');
    // The path is written inside a quoted url(): a quote in a file name
    // must not end it early.
    QString path = DocumentPathForFile(file);
    path.replace(u'"', QStringLiteral("%22"));
    documents::InsertTextIndented(QStringLiteral("@import url(\"") + path + QStringLiteral("\")") +
                                  media + u';');
}

// The selected text becomes the body of the new rule. Cancel ends the command here, unlike in
// InsertCssImport, since the query is the point of the rule.
void InsertCssMediaRule()
{
    if (!documents::GetActiveChild())
        return;
    QString query;
    if (!CssCommandDialogs().EditMediaQuery(owner(), query))
        return;
    documents::WrapSelection(QStringLiteral("@media ") + query + QStringLiteral("{\r\n"),
                             QStringLiteral("\r\n}"));
}

void SetCssGradientAtCaret()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor || CssContextAtCaret() != TCssContext::Rule)
        return;
    QStringList params;
    bool inTag = false;
    // If this finds no declarations, the dialog starts from an empty value and no value to replace
    // is passed on.
    DeclarationsAtCaret(params, inTag);
    // The gradient takes the place of the rule's last gradient, else of the
    // picture the rule shows (its last background-image): a second
    // declaration after it would hide it without a word. The dialog is
    // given that value and says it will be replaced.
    QString gradient, picture;
    for (const QString &line : std::as_const(params)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || line.left(eq).trimmed().compare(QLatin1String("background-image"),
                                                       Qt::CaseInsensitive) != 0)
            continue;
        const QString value = line.mid(eq + 1).trimmed();
        if (value.isEmpty())
            continue;
        // Lower-cased first, so the spelling's case does not matter. Other kinds of gradient, such
        // as a radial one, do not match and count as a picture.
        if (value.toLower().startsWith(QLatin1String("linear-gradient")))
            gradient = value;
        picture = value;
    }
    // With a linear gradient followed by url(a.png), the gradient is the one replaced although the
    // picture comes later; the picture is used only when there is no linear gradient.
    const QString replaced = gradient.isEmpty() ? picture : gradient;
    QString code = replaced;
    if (!CssCommandDialogs().EditCssGradient(owner(), code))
        return;
    {
        // The inner block ends the edit group before SelectCssProperties parses the changed text
        // and moves the selection.
        documents::edit::TEditGroup group(*form->Editor);
        documents::SetCssRuleProperty(QStringLiteral("background-image"), code,
                                      replaced.isEmpty() ? QStringList() : QStringList{replaced});
    }
    SelectCssProperties();
}

// Gives the dialog the rule's present shadow and its other declarations, then writes the accepted
// shadow back. Declarations that belong to a tag are left alone.
void SetCssTextShadowAtCaret()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor || CssContextAtCaret() != TCssContext::Rule)
        return;
    QStringList params;
    bool inTag = false;
    if (!DeclarationsAtCaret(params, inTag) || inTag)
        return;
    QString code = paramValue(params, QStringLiteral("text-shadow"));
    QString css;
    for (const QString &line : params) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 ||
            line.left(eq).trimmed().compare(QLatin1String("text-shadow"), Qt::CaseInsensitive) == 0)
            continue;
        // Rebuilds CSS text from the name=value lines: "color=red" and "background=#fff" become
        // "color: red; background: #fff;" once the last space is trimmed. The shadow itself is
        // left out, as it travels separately in code.
        css += line.left(eq).trimmed() + QStringLiteral(": ") + line.mid(eq + 1).trimmed() +
               QStringLiteral("; ");
    }
    if (!CssCommandDialogs().EditTextShadow(owner(), code, css.trimmed()))
        return;
    documents::SetCssRuleProperty(QStringLiteral("text-shadow"), code);
}

// Collects the declarations at the caret, lets the dialog edit them, and writes the returned lines
// to one of three places: the rule, the tag's style attribute, or a new p element around the
// selection.
void SetCssParagraphAtCaret()
{
    documents::TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    editor::TCustomEasyEdit &ed = *form->Editor;
    const TCssContext context = CssContextAtCaret();
    QStringList params;
    bool inTag = false;
    const bool found = context != TCssContext::Text && DeclarationsAtCaret(params, inTag);
    int brace = 0;
    if (found && !inTag && context == TCssContext::Rule)
        brace = language::FindRuleOpenBrace(form->TextWithBreaks(), ed.GetSelStart());
    // The offset points just after the brace, so for a real rule it is at least 1, and 0 can stand
    // for no rule.
    const bool inRule = brace > 0;
    QString tagStyle;
    // Keeps the tag's present style for merging later. Everything after the first equals sign is
    // taken, so a style that contains another one stays whole.
    if (context == TCssContext::Tag)
        for (const QString &line : form->CodeData().CacheStrings())
            if (line.section(u'=', 0, 0)
                    .trimmed()
                    .compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
                tagStyle = line.section(u'=', 1).trimmed();
    QString code = params.join(u'\n');
    if (!CssCommandDialogs().EditCssParagraph(owner(), code))
        return;
    const QStringList lines = code.split(u'\n', Qt::SkipEmptyParts);
    if (inRule) {
        // Holds the writes of the loop together as one group, since each line is a separate edit.
        documents::edit::TEditGroup group(ed);
        // The text is read again on each pass because the last write changed it. The brace offset
        // can be reused, as the writes fall behind the brace and do not move it.
        for (const QString &line : lines) {
            const qsizetype eq = line.indexOf(u'=');
            if (eq <= 0)
                continue;
            documents::SetCssRuleProperty(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
            // The next line is looked for in the same rule, from a caret on
            // a line that gives new declarations the rule's indent.
            ed.SetSelStart(caretInRule(form->TextWithBreaks(), brace));
            ed.SetSelLength(0);
        }
        return;
    }
    // Markup is written only in HTML. In a style sheet with the caret outside a rule, the command
    // ends here without a change.
    QString word;
    if (form->GetCodeData(word, false) != documents::TLanguageType::ltHtml)
        return;
    // Starting from the tag's own style keeps the declarations the dialog did not return. Plain
    // text starts from nothing.
    QString style = context == TCssContext::Tag ? tagStyle : QString();
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0)
            language::SetStyleProperty(style, line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    style = style.trimmed();
    // A tag has its attribute written even if the merged style is empty. For plain text, an empty
    // style or a held Shift gives a bare p element, and Shift thus leaves out the values entered.
    if (context == TCssContext::Tag) {
        documents::SetTagAttribute(QStringLiteral("style"), style, false, false);
    } else if (shiftHeld() || style.isEmpty()) {
        documents::WrapSelection(QStringLiteral("<p>"), QStringLiteral("</p>"));
    } else {
        documents::WrapSelection(QStringLiteral("<p style=\"") + style + QStringLiteral("\">"),
                                 QStringLiteral("</p>"));
    }
}

// Ties the action names to the functions above; without an action set it does nothing.
void InstallCssCommandHandlers()
{
    shell::TDataActions *actions = shell::TDataActions::Instance();
    if (!actions)
        return;
    // The returned handler keeps the bare pointers and reads them at each click, so the arguments
    // must outlive it. The string literals passed below do. The action's name goes along so that
    // ToggleCssFormat can find the button whose tick it corrects.
    auto format = [](const char *Name, const char *Property, const char *Value) {
        return [Name, Property, Value](QAction *) {
            ToggleCssFormat(QLatin1String(Name), QLatin1String(Property), QLatin1String(Value));
        };
    };
    actions->SetHandler(QStringLiteral("ActCSSBold"), format("ActCSSBold", "font-weight", "bold"));
    actions->SetHandler(QStringLiteral("ActCSSItalic"),
                        format("ActCSSItalic", "font-style", "italic"));
    actions->SetHandler(QStringLiteral("ActCSSUnderline"),
                        format("ActCSSUnderline", "text-decoration", "underline"));
    auto align = [](const char *Name, const char *Value) {
        return [Name, Value](QAction *) {
            SetCssAlignment(QLatin1String(Name), QLatin1String(Value));
        };
    };
    actions->SetHandler(QStringLiteral("ActCSSCenter"), align("ActCSSCenter", "center"));
    actions->SetHandler(QStringLiteral("ActCSSLeft"), align("ActCSSLeft", "left"));
    actions->SetHandler(QStringLiteral("ActCSSRight"), align("ActCSSRight", "right"));
    actions->SetHandler(QStringLiteral("ActCSSJustify"), align("ActCSSJustify", "justify"));
    actions->SetHandler(QStringLiteral("ActCSSLine"), [](QAction *) { SetCssLineHeight(); });
    actions->SetHandler(QStringLiteral("ActCSSSelProp"), [](QAction *) { SelectCssProperties(); });
    actions->SetHandler(QStringLiteral("ActCSSSelSel"), [](QAction *) { SelectCssSelector(); });
    actions->SetHandler(QStringLiteral("ActCSSImport"), [](QAction *) { InsertCssImport(); });
    actions->SetHandler(QStringLiteral("ActCSSMedia"), [](QAction *) { InsertCssMediaRule(); });
    actions->SetHandler(QStringLiteral("ActCSSGradient"),
                        [](QAction *) { SetCssGradientAtCaret(); });
    actions->SetHandler(QStringLiteral("ActCSSTextShadow"),
                        [](QAction *) { SetCssTextShadowAtCaret(); });
    actions->SetHandler(QStringLiteral("ActCSSParagraph"),
                        [](QAction *) { SetCssParagraphAtCaret(); });
}

// Called once at start-up: another call would wrap the command hook again and install the handlers
// twice. The hooks fetch the dialog when they run, not now.
void InstallCssCommands()
{
    documents::TValueChooserHooks &h = documents::ValueChooserHooks();
    h.EditTextShadow = [](QString &Value) {
        // There is no rule to describe here, so the dialog gets no other declarations.
        return CssCommandDialogs().EditTextShadow(owner(), Value, QString());
    };
    h.EditCssGradient = [](QString &Value) {
        return CssCommandDialogs().EditCssGradient(owner(), Value);
    };
    // The units come as a list and are joined with the separator that the dialog splits them by.
    h.EditNumberValue = [](QString &Value, int Mode, const QStringList &Units) {
        return CssCommandDialogs().EditNumberValue(nullptr, Value, Mode, Units.join(u'|'), true);
    };
    TInspectorDialogs &d = InspectorDialogs();
    d.EditTextShadow = [](QWidget *Owner, QString &Value) {
        return CssCommandDialogs().EditTextShadow(Owner, Value, QString());
    };
    d.EditCssGradient = [](QWidget *Owner, QString &Value) {
        return CssCommandDialogs().EditCssGradient(Owner, Value);
    };
    // The inspector's owner is not passed on; the number dialog opens without a parent here, as it
    // does from the value chooser.
    d.EditNumberValue = [](QWidget *, QString &Value, int Mode, const QString &Units) {
        return CssCommandDialogs().EditNumberValue(nullptr, Value, Mode, Units, true);
    };
    shell::TWebToolsHooks &w = shell::Hooks().WebTools;
    // The lambda is built before the assignment, so previous holds the earlier hook and not this
    // one. That hook runs first, if there is one, and the handlers here are set after it.
    w.InstallCommands = [previous = w.InstallCommands] {
        if (previous)
            previous();
        InstallCssCommandHandlers();
    };
}

} // namespace webtools
