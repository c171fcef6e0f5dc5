/*
 * Keeps panels, toolbars and command states in step with the code under the caret. A caret move
 * restarts a short timer whose timeout calls InvokeCodeFeatures; that method classifies the code
 * and refreshes the parts its flags ask for, handing the CSS toolbar to RefreshCSSToolbar and the
 * code explorer to refreshExplorer. The single TCaretFeatures object carries over what later calls
 * need: the explorer's last document and edit count, and the dialog command that EditThisTag
 * triggers. InstallCaretFeatures connects all this to the hooks and starts from a cleared state.
 */
#include "shell/caret/caretfeatures.h"

#include "documents/codedata/codedata.h"
#include "documents/css/mz_cssedit.h"
#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"
#include "language/langutil.h"
#include "language/langutil_style.h"
#include "platform/Seams.h"
#include "shell/actions/dmActions.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidgetAction>

namespace shell {

namespace {

using documents::TChildForm;
using documents::TLanguageType;

// Gives null while no TDataActions exists, so callers test the result before using it.
QAction *command(const char *Name)
{
    TDataActions *actions = TDataActions::Instance();
    return actions ? actions->Action(QLatin1String(Name)) : nullptr;
}

bool checked(const char *Name)
{
    QAction *a = command(Name);
    return a && a->isChecked();
}

// Enabled states are written only when they change: each write repaints
// every menu item and button that shows the command.
void setEnabled(const char *Name, bool Enabled)
{
    TDataActions *actions = TDataActions::Instance();
    QAction *a = actions ? actions->Action(QLatin1String(Name)) : nullptr;
    // Compares with the state the rule last set, read through RuleEnabled, and not with
    // QAction::isEnabled().
    if (a && actions->RuleEnabled(a) != Enabled)
        actions->SetRuleEnabled(a, Enabled);
}

// QAction::setChecked emits toggled but not triggered, so showing a state here does not count as
// the user choosing the command.
void setChecked(const char *Name, bool Checked)
{
    if (QAction *a = command(Name); a && a->isChecked() != Checked)
        a->setChecked(Checked);
}

// A box or menu of the main window's CSS toolbar, or the related-styles menu.
// Found once per window: a search through the window's children on every
// caret move would cost more than the refresh itself. A name the window lacks
// (a box the toolbar leaves out) is looked for again at most once a second, so
// that a miss costs no search per move and an item built later is still found.
QObject *mainWindowItem(const char *Name)
{
    // The guarded pointer turns null when the item is destroyed, so a deleted box is searched for
    // again. MissedAt is the clock time of the last failed search, or -1 when none is on record.
    struct TFound {
        QPointer<QObject> Item;
        qint64 MissedAt = -1;
    };
    static QPointer<TMirovel> window;
    static QHash<QString, TFound> items;
    static QElapsedTimer clock;
    TMirovel *w = Mirovel();
    // The guarded pointer is null once the old window is gone, so a new window is noticed even at
    // the same address, and no item of the old one is handed out.
    if (w != window) {
        window = w;
        items.clear();
    }
    if (!w)
        return nullptr;
    if (!clock.isValid())
        clock.start();
    TFound &found = items[QLatin1String(Name)];
    // A miss at 5000 ms is searched for again from 6000 ms on. An item that was found and then
    // destroyed has MissedAt at -1, so it is looked for at once.
    if (!found.Item && (found.MissedAt < 0 || clock.elapsed() - found.MissedAt >= 1000)) {
        found.Item = w->findChild<QObject *>(QLatin1String(Name));
        found.MissedAt = found.Item ? -1 : clock.elapsed();
    }
    return found.Item;
}

void setItemEnabled(const char *Name, bool Enabled)
{
    TDataActions::SetItemEnabled(mainWindowItem(Name), Enabled);
}

void setBoxText(const char *Name, const QString &Text)
{
    // A toolbar box is found through the action that places it.
    QObject *item = mainWindowItem(Name);
    if (auto *placed = qobject_cast<QWidgetAction *>(item))
        item = placed->defaultWidget();
    // An item that is neither a line edit nor an action holding one is left alone.
    if (auto *box = qobject_cast<QLineEdit *>(item))
        box->setText(Text);
}

QString paramValue(const QStringList &Params, const QString &Name)
{
    // The equals sign belongs to the prefix, so "font" does not match "font-size=12px". The match
    // is case-sensitive, the first one wins, and further equals signs stay in the value.
    const QString prefix = Name + QLatin1Char('=');
    for (const QString &line : Params)
        if (line.startsWith(prefix))
            return line.mid(prefix.size());
    // A missing name and an empty value look the same to the callers.
    return QString();
}

// All three values are overwritten on each call, so a property the rule lacks is cleared, and an
// empty list clears the lot.
void rememberValues(const QStringList &Params)
{
    documents::TCSSSettings &s = documents::CSSSettings();
    s.CurrCSSTextColor = paramValue(Params, QStringLiteral("color"));
    s.CurrCSSBgColor = paramValue(Params, QStringLiteral("background-color"));
    s.CurrCSSLineH = paramValue(Params, QStringLiteral("line-height"));
}

// Commands for a whole rule: they are enabled for a rule in a style sheet and stay off for a style
// attribute.
const char *const kCssRuleCommands[] = {"ActCSSDuplicate", "ActCSSDelete", "ActCSSBox",
                                        "ActCSSGradient", "ActCSSTextShadow"};
// Formatting commands, which a style attribute allows as well as a rule.
const char *const kCssFormatCommands[] = {"ActCSSParagraph", "ActCSSBold",    "ActCSSItalic",
                                          "ActCSSUnderline", "ActCSSCenter",  "ActCSSLeft",
                                          "ActCSSRight",     "ActCSSJustify", "ActCSSTextColor",
                                          "ActCSSBgColor",   "ActCSSLine",    "ActCSSFont"};
// The formatting commands whose check mark mirrors a value in the current rule. RefreshCSSToolbar
// sets each of them by name, so a name added here needs a line there too.
const char *const kCssCheckCommands[] = {"ActCSSBold",   "ActCSSItalic", "ActCSSUnderline",
                                         "ActCSSLeft",   "ActCSSCenter", "ActCSSRight",
                                         "ActCSSJustify"};

} // namespace

// Answers from a set built once on the first call. The item names listed inside must match those
// that RefreshCSSToolbar and resetCssToolbar switch, so a new toolbar item belongs in all three
// places.
bool TCaretFeatures::FollowsCaret(const QString &Name)
{
    static const QSet<QString> names = [] {
        QSet<QString> all;
        for (const char *name : kCssRuleCommands)
            all.insert(QLatin1String(name));
        for (const char *name : kCssFormatCommands)
            all.insert(QLatin1String(name));
        for (const char *name : {"ListCSSFont", "ListCSSFontSize", "edCSSFont", "edCSSFontSize",
                                 "MenuCSSFont", "ListCssCommonStyles", "MenuCSSLineHeight"})
            all.insert(QLatin1String(name));
        return all;
    }();
    return names.contains(Name);
}

TCaretFeatureHooks &CaretFeatureHooks()
{
    // Built on the first call, so the hooks can be reached during static initialization without
    // depending on the order of source files.
    static TCaretFeatureHooks hooks;
    return hooks;
}

namespace {

// The panels a caret refresh reaches, each a seam the whole-program test
// checks; completion has its default in the editor.
#define CARET_HOOK(Name)                                                                           \
    ::platform::DeclareSeam("CaretFeatureHooks." #Name,                                            \
                            [] { return bool(CaretFeatureHooks().Name); })

// The variable exists for its initializer, which declares the seams before main runs. Each probe
// reads its hook when it is called, so hooks installed later are seen.
[[maybe_unused]] const bool caretHooksDeclared = [] {
    CARET_HOOK(InspectorLoadHTMLTag);
    CARET_HOOK(InspectorLoadCSS);
    CARET_HOOK(ExplorerLanguage);
    CARET_HOOK(SetExplorerLanguage);
    CARET_HOOK(ExecuteExplorer);
    CARET_HOOK(ExplorerFollowCaret);
    return true;
}();

#undef CARET_HOOK

} // namespace

TCaretFeatures &TCaretFeatures::Instance()
{
    static TCaretFeatures features;
    return features;
}

// A null explorer document differs from any form, so the next explorer refresh counts as a switch
// and rebuilds the panel.
void TCaretFeatures::Reset()
{
    FExplorerChild = nullptr;
    FExplorerEdits = 0;
    FEditThisTag.clear();
    rememberValues({});
}

QString TCaretFeatures::RememberedColor()
{
    return documents::CSSSettings().CurrCSSTextColor;
}

QString TCaretFeatures::RememberedBackgroundColor()
{
    return documents::CSSSettings().CurrCSSBgColor;
}

QString TCaretFeatures::RememberedLineHeight()
{
    return documents::CSSSettings().CurrCSSLineH;
}

// Name must already be in lower case, as InvokeCodeFeatures passes it, because the table is
// matched exactly. Params are "name=value" strings. An empty result means that the tag has no
// dialog.
QString TCaretFeatures::TagDialogAction(const QString &Name, const QStringList &Params)
{
    static const QHash<QString, QString> byTag = {
        {"a", "ActHTMLLink"},        {"img", "ActHTMLImage"},         {"hr", "ActHTMLLine"},
        {"ul", "ActHTMLList"},       {"ol", "ActHTMLList"},           {"table", "ActHTMLTable"},
        {"td", "ActHTMLCell"},       {"th", "ActHTMLCell"},           {"form", "ActHTMLForm"},
        {"iframe", "ActHTMLIFrame"}, {"textarea", "ActHTMLTextArea"}, {"select", "ActHTMLListBox"},
    };
    // The empty key serves an input without a type attribute, which HTML treats as a text field. A
    // type not listed, such as "date", gives no dialog.
    static const QHash<QString, QString> byInputType = {
        {"", "ActHTMLTextBox"},          {"text", "ActHTMLTextBox"},
        {"password", "ActHTMLTextBox"},  {"file", "ActHTMLTextBox"},
        {"checkbox", "ActHTMLCheckBox"}, {"radio", "ActHTMLRadioButt"},
        {"button", "ActHTMLButton"},     {"submit", "ActHTMLButton"},
        {"reset", "ActHTMLButton"},      {"image", "ActHTMLFmImage"},
        {"hidden", "ActHTMLHidden"},
    };
    // Both parameters must be present, in either order and any letter case; a link with rel=icon
    // gets no dialog.
    if (Name == QLatin1String("link")) {
        QStringList lower;
        for (const QString &p : Params)
            lower << p.toLower();
        return lower.contains(QLatin1String("rel=stylesheet")) &&
                       lower.contains(QLatin1String("type=text/css"))
                   ? QStringLiteral("ActHTMLSSLink")
                   : QString();
    }
    if (Name == QLatin1String("input")) {
        QString type;
        for (const QString &p : Params)
            if (p.section(QLatin1Char('='), 0, 0).toLower() == QLatin1String("type"))
                type = p.section(QLatin1Char('='), 1).toLower();
        return byInputType.value(type);
    }
    return byTag.value(Name);
}

// Triggers the command that the last InvokeCodeFeatures call chose; it does not look at the caret
// again.
void TCaretFeatures::EditThisTag()
{
    if (FEditThisTag.isEmpty())
        return;
    if (QAction *a = command(FEditThisTag.toLatin1().constData()))
        a->trigger();
}

void TCaretFeatures::InvokeCodeFeatures(TCodeFeatures Features)
{
    TChildForm *form = documents::GetActiveChild();
    // Without a document or editor nothing is touched, and the commands keep the states they had.
    if (!form || !form->Editor)
        return;
    editor::TCustomEasyEdit &edit = *form->Editor;
    const TCaretFeatureHooks &hooks = CaretFeatureHooks();
    // 1.
    QString word;
    const TLanguageType language = form->GetCodeData(word, false);
    const int code = int(language);
    const bool markup = language == TLanguageType::ltHtml;
    const bool php = language == TLanguageType::ltPhp;
    // Empty outside HTML, so the tag tests further down fail for the other languages without
    // checks of their own.
    const QString tag = markup ? word.toLower() : QString();
    // 2.
    if ((Features & cfInspector) && checked("ActInspector")) {
        if (markup && hooks.InspectorLoadHTMLTag)
            hooks.InspectorLoadHTMLTag(form->CodeData().Near());
        else if (language == TLanguageType::ltCss && hooks.InspectorLoadCSS)
            hooks.InspectorLoadCSS(form->CodeData().Near());
    }
    // 3.
    if (Features & cfExplorer) {
        // With the caret before the first character of a PHP file that begins with "<?", the code
        // there counts as HTML. The explorer is given PHP in that case, so it lists the script. A
        // Markdown document has its own fixed code, wherever the caret is.
        int explorerLanguage = code;
        if (markup && form->DocType == documents::dtPHP &&
            edit.SelType() == editor::TEasySelType::slNone &&
            edit.CurrentPosition() == QPoint(0, 0) && edit.Lines()->Count() > 0 &&
            edit.Lines()->LineView(0).startsWith(QLatin1String("<?")))
            explorerLanguage = int(TLanguageType::ltPhp);
        else if (form->DocType == documents::dtMarkdown)
            explorerLanguage = 12;
        refreshExplorer(*form, explorerLanguage);
    }
    // 4.
    if (Features & cfCssToolbar)
        RefreshCSSToolbar();
    // 5.
    if (Features & cfCssPreview)
        form->SyncCssPreviewToRule();
    // 6.
    if (Features & cfAutoComplete) {
        if (hooks.AutoComplete)
            hooks.AutoComplete(form);
        else
            edit.ExecAutoComplete(QChar(u' '));
    }
    // 7.
    if (Features & cfCssRelated)
        setItemEnabled("cmdRelatedStyles", markup && !word.isEmpty());
    // 8.
    if (foundation::Options.CSS.AutoToolbar) {
        if (TMirovel *w = Mirovel()) {
            // A CSS, Sass or Less document wants the toolbar wherever the caret is; other
            // documents want it only while the caret is in CSS, such as a style block in HTML.
            // This step just stores the wish and starts the timer.
            const int type = form->DocType;
            w->CssToolbarVisibilityToSet = language == TLanguageType::ltCss ||
                                           type == documents::dtCSS || type == documents::dtSass ||
                                           type == documents::dtLess;
            if (w->ToolbarTimer)
                w->ToolbarTimer->start();
        }
    }
    // From here on no feature flag is tested, so these states are refreshed on every call,
    // whatever was asked for.
    setEnabled("ActUpdateImageSize", tag == QLatin1String("img"));
    // Holds pointers to the caption strings, not copies, so a caption that is reassigned later
    // still shows its new text although the table is built once.
    static const QHash<QString, const QString *> linkCaptions = {
        {"img", &foundation::strOpenSourceImage},
        {"a", &foundation::strOpenLink},
        {"link", &foundation::strOpenLinkFile},
        {"script", &foundation::strOpenLinkFile},
    };
    // Null for a tag that links to nothing; the caption then stays empty, which also disables the
    // command below.
    const QString *caption = linkCaptions.value(tag);
    const QString linkCaption = php       ? foundation::strOpenFileAtCursor
                                : caption ? *caption
                                          : QString();
    setEnabled("ActOpenLinkedFile", !linkCaption.isEmpty());
    // With nothing to open, the disabled command keeps its last caption. Writing only a different
    // text avoids a needless change signal.
    if (QAction *a = command("ActOpenLinkedFile");
        a && !linkCaption.isEmpty() && a->text() != linkCaption)
        a->setText(linkCaption);
    // Cleared first, so that a caret outside any tag cannot leave the previous tag's dialog behind
    // for EditThisTag.
    FEditThisTag.clear();
    if (markup && !tag.isEmpty()) {
        // A dialog that is not built yet is no target.
        const QString target = TagDialogAction(tag, form->CodeData().CacheStrings());
        TDataActions *actions = TDataActions::Instance();
        QAction *a = actions && !target.isEmpty() ? actions->Action(target) : nullptr;
        if (a && actions->Available(a))
            FEditThisTag = target;
    }
    setEnabled("ActEditThisTag", !FEditThisTag.isEmpty());
    setEnabled("ActFindDeclaration", php);
    if (const auto &fire = Hooks().Extensibility.FireSignal)
        fire(QStringLiteral("update_code_type"), QString::number(code));
}

// Picks the cheapest refresh that is enough: a full one after a change of language or document, an
// update after edits, and otherwise just following the caret.
void TCaretFeatures::refreshExplorer(TChildForm &Form, int Language)
{
    const TCaretFeatureHooks &hooks = CaretFeatureHooks();
    // Returns before the document and edit count are stored, so edits made while the panel is off
    // still count as new at the first refresh after it is back.
    if (!checked("ActCodeExplorer") || !hooks.ExplorerLanguage || !hooks.ExecuteExplorer)
        return;
    // Both comparisons must come before the two assignments below, which would make them false.
    // The stored form is compared by address only and not read through.
    const bool switched = FExplorerChild != &Form;
    const bool edited = Form.EditCount != FExplorerEdits;
    FExplorerChild = &Form;
    FExplorerEdits = Form.EditCount;
    // The setter is called only for a different language. If it is absent or returns false, the
    // refresh goes on to the checks for a switch or an edit.
    if (hooks.ExplorerLanguage() != Language && hooks.SetExplorerLanguage &&
        hooks.SetExplorerLanguage(Language)) {
        hooks.ExecuteExplorer(true, false);
        return;
    }
    if (switched || edited) {
        // A switch passes true and false, the same pair as a language change; an edit in the same
        // document passes false and true. When both apply, the switch wins.
        hooks.ExecuteExplorer(switched, !switched);
        return;
    }
    if (hooks.ExplorerFollowCaret)
        hooks.ExplorerFollowCaret();
}

// Puts the toolbar in its state without a rule. CommandsOn is true where formatting may be used
// outside a rule, and false where a rule could not be read or the document is Markdown. The rule
// commands go off in both cases.
void TCaretFeatures::resetCssToolbar(bool CommandsOn)
{
    for (const char *name : kCssRuleCommands)
        setEnabled(name, false);
    for (const char *name : kCssFormatCommands)
        setEnabled(name, CommandsOn);
    setItemEnabled("ListCSSFont", CommandsOn);
    setItemEnabled("ListCSSFontSize", CommandsOn);
    // The two text boxes go off even with CommandsOn, since there is no rule whose font they could
    // show.
    setItemEnabled("edCSSFont", false);
    setItemEnabled("edCSSFontSize", false);
    for (const char *name : kCssCheckCommands)
        setChecked(name, false);
    // The flag permits one rewrite of the font boxes and is then used up. While it is false the
    // boxes keep their text, so a refresh does not overwrite it.
    if (FontBoxUpdating) {
        setBoxText("edCSSFont", QString());
        setBoxText("edCSSFontSize", QString());
        FontBoxUpdating = false;
    }
    for (const char *name : {"MenuCSSFont", "ListCssCommonStyles", "MenuCSSLineHeight"})
        setItemEnabled(name, CommandsOn);
    rememberValues({});
}

// Ends in one of three ways: the values of the current rule or style attribute are shown, the
// toolbar is reset with its formatting commands off, or it is reset with them on. It reads the
// code at the caret for itself and so does not depend on the steps of InvokeCodeFeatures.
void TCaretFeatures::RefreshCSSToolbar()
{
    TChildForm *form = documents::GetActiveChild();
    if (!form || !form->Editor)
        return;
    editor::TCustomEasyEdit &edit = *form->Editor;
    // 1. and 2.
    QString word;
    const TLanguageType language = form->GetCodeData(word, false);
    const documents::TCodeStatusData &cache = form->CodeData().Cache();
    // Text between tags is HTML too but has no style attribute to read, so a valid cache and a tag
    // start above zero are both required.
    const bool inTag =
        language == TLanguageType::ltHtml && cache.Valid && cache.HtmlTagData.TagStart > 0;
    const bool inSheet = language == TLanguageType::ltCss;
    if (inSheet || inTag) {
        // 3.1: a style attribute is read as a rule of its own. The rule is found
        // in the text around the selection's start (the caret without one).
        QString attribute;
        const documents::TNearText &near = edit.SelType() == editor::TEasySelType::slNone
                                               ? form->CodeData().Near()
                                               : form->CodeData().NearSelection();
        const QString *text = &near.Text;
        int position = near.Place;
        if (inTag) {
            // A style of color:red becomes {color:red}, which the rule parser can read. A tag
            // without a style attribute gives {}.
            attribute = QLatin1Char('{') +
                        paramValue(form->CodeData().CacheStrings(), QStringLiteral("style")) +
                        QLatin1Char('}');
            // The pointer stays in use until the parsing below, which is why attribute is declared
            // outside this block.
            text = &attribute;
            position = 1;
        }
        // 3.2 and 3.3.
        const int brace = language::FindRuleOpenBrace(*text, position);
        // Parsing fills this list through the pointer in data, and the checks and boxes further
        // down read it, so it must outlive both.
        QStringList params;
        language::TStyleData data;
        data.Params = &params;
        data.StyleStart = brace;
        // A brace position of zero or less means that no rule was found, and the parser is then
        // not called.
        if (brace <= 0 || !language::ParseStyleData(*text, data, -1)) {
            // Must come before the Sass case, because the reset turns off the two commands that
            // are enabled there.
            resetCssToolbar(false);
            // The indented syntax of Sass has no braces to find: its rules
            // are found by their lines, and Duplicate and Delete Selector
            // work on them.
            if (inSheet && documents::StyleDialectOfDocument(form->DocType, form->FName) ==
                               language::TStyleDialect::Sass)
                for (const char *name : {"ActCSSDuplicate", "ActCSSDelete"})
                    setEnabled(name, true);
            return;
        }
        // 3.4 and 3.5.
        for (const char *name : kCssRuleCommands)
            setEnabled(name, inSheet);
        for (const char *name : kCssFormatCommands)
            setEnabled(name, true);
        for (const char *name : {"ListCSSFont", "ListCSSFontSize", "edCSSFont", "edCSSFontSize",
                                 "MenuCSSFont", "ListCssCommonStyles", "MenuCSSLineHeight"})
            setItemEnabled(name, true);
        // 3.6: the values as written; "700" is not "bold".
        const auto value = [&params](const char *Name) {
            // A property missing from the rule gives an empty string, which matches none of the
            // values below and so removes the check mark.
            return paramValue(params, QLatin1String(Name));
        };
        setChecked("ActCSSBold", value("font-weight") == QLatin1String("bold"));
        setChecked("ActCSSItalic", value("font-style") == QLatin1String("italic"));
        // The whole value must match: "underline dotted" leaves the command unchecked.
        setChecked("ActCSSUnderline", value("text-decoration") == QLatin1String("underline"));
        // At most one of the four alignment commands can match, and a value such as "start" clears
        // them all.
        const QString align = value("text-align");
        setChecked("ActCSSLeft", align == QLatin1String("left"));
        setChecked("ActCSSCenter", align == QLatin1String("center"));
        setChecked("ActCSSRight", align == QLatin1String("right"));
        setChecked("ActCSSJustify", align == QLatin1String("justify"));
        // 3.7.
        if (FontBoxUpdating) {
            setBoxText("edCSSFont", value("font-family"));
            setBoxText("edCSSFontSize", value("font-size"));
            FontBoxUpdating = false;
        }
        // 3.8.
        rememberValues(params);
        return;
    }
    if (form->DocType == documents::dtMarkdown) {
        // The reset goes first, as it disables every formatting command; bold and italic are then
        // switched back on for Markdown.
        resetCssToolbar(false);
        setEnabled("ActCSSBold", true);
        setEnabled("ActCSSItalic", true);
        return;
    }
    // The caret is in no tag and no style sheet, so there are no values to show, but the
    // formatting commands stay usable.
    resetCssToolbar(true);
}

// May be called again: the remembered state is cleared and the hooks are set anew, while the timer
// is created and connected just once.
void InstallCaretFeatures()
{
    TCaretFeatures::Instance().Reset();
    documents::TShellHooks &h = documents::ShellHooks();
    h.InvokeCodeFeatures = [](unsigned Features) {
        TCaretFeatures::Instance().InvokeCodeFeatures(Features);
    };
    // A copy of the same function, so callers going through either hook table reach the same
    // method.
    foundation::ChildFormServices().InvokeCodeFeatures = h.InvokeCodeFeatures;
    // Moves come in bursts (a held arrow key, a drag, a replace-all): they are
    // followed once the burst pauses for a moment, not once per move.
    static QTimer *follower = nullptr;
    if (!follower) {
        follower = new QTimer;
        follower->setSingleShot(true);
        // Each move restarts the wait: moves at 0, 10 and 20 ms lead to a single refresh at about
        // 50 ms.
        follower->setInterval(30);
        QObject::connect(follower, &QTimer::timeout,
                         [] { TCaretFeatures::Instance().InvokeCodeFeatures(kCaretMoveFeatures); });
    }
    // The form passed in is ignored, because the active document is looked up when the timer fires
    // and may have changed by then. The timer is static, so the lambda needs no capture and stays
    // valid after this function returns.
    h.CaretMoved = [](TChildForm *) { follower->start(); };
}

void InstallCaretCommands(TDataActions &Actions)
{
    // The handler asks the shared object at the time of the click, so it runs whichever dialog the
    // latest refresh chose, or nothing if there was none.
    Actions.SetHandler(QStringLiteral("ActEditThisTag"),
                       [](QAction *) { TCaretFeatures::Instance().EditThisTag(); });
}

} // namespace shell
