/*
 * Ties named preference controls to fields of a TProgramOptions through one static table.
 * OptionsToControls and ControlsToOptions both run through forEachBound, which takes the rows in
 * order, finds each row's control by object name, gets the option's address from PreferenceField
 * and passes both to a lambda that switches on the row's Kind. The field travels as an untyped
 * pointer and the control as a plain QWidget, so Kind alone decides both casts and has to agree
 * with the real types. No state is kept between calls; the values live in the widgets and in the
 * options object the caller passes. NextToolId stands apart and picks a free number for a new
 * tool.
 */
#include "shell/preferences/prefbindings.h"

#include "foundation/global.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QWidget>

namespace shell {

// To add a row, give it a control name no other widget below the same root uses, a section and
// setting PreferenceField can resolve, and a Kind that fits both the widget class and the field
// type. Nothing checks the Kind at run time, so a Check row on an integer option would read and
// write that integer through a bool pointer.
const QList<TBinding> &PreferenceBindings()
{
    using K = TBindKind;
    // Row order matters for radio buttons, because a later checked row overwrites what an earlier
    // one stored. The two numbers after Kind are Min and Max; drop-down rows with items carry 0, 0
    // there just to reach the Items column, while a radio row puts its value in Min. The list is
    // built on the first call and lives until the program ends, so references to its rows stay
    // valid.
    static const QList<TBinding> rows = {
        // General
        {"General", "cbxStart", "On start:", "Settings", "StartOpen", K::ComboIndex, 0, 0,
         "Open a new file|Open previously opened files (if any)|Do not open anything"},
        {"General", "cbxExit", "On exit:", "Settings", "ExitSave", K::ComboIndex, 0, 0,
         "Warn about unsaved files|Save all files|Save active file and warn about unsaved files"},
        {"General", "cbHideSplash", "&Do not show splash screen at startup", "General",
         "HideSplashScreen", K::Check},
        {"General", "cbCrashRecovery", "&Enable crash recovery", "Files", "CrashRecovery",
         K::Check},
        {"General", "cbShowTabClose", "Show close buttons on file tabs", "Settings", "ShowTabClose",
         K::Check},
        {"General", "cbxDocType", "D&efault extension:", "Settings", "DocType", K::ComboText, 0, 0,
         "htm|html|shtml|xml|wml|css|js|vb|vbs|cgi|pl|asp|php"},
        {"General", "edTemplate", "&Default template:", "Settings", "DefTemplate", K::Edit},
        {"General", "edNotificationURL", "&Notification feed address (empty: none):", "Settings",
         "NotificationURL", K::Edit},
        {"General", "edUpdateCheckURL", "&Version service address (empty: none):", "Settings",
         "UpdateCheckURL", K::Edit},
        {"General", "edAIServiceURL", "&AI service address (empty: none):", "Settings",
         "AIServiceURL", K::Edit},
        {"General", "edAccountServiceURL", "A&ccount service address (empty: none):", "Settings",
         "AccountServiceURL", K::Edit},
        // Text Editor - General
        {"Text Editor - General", "cbScrollPast", "&Constrain cursor to text", "Settings",
         "CursorTraverse", K::Check},
        {"Text Editor - General", "cbSmartHome", "HOME key goes to first non-space char",
         "Settings", "SmartHome", K::Check},
        {"Text Editor - General", "seBlockIndent", "&Indent size:", "Settings", "BlockIndent",
         K::Spin, 1, 20},
        {"Text Editor - General", "cbAutoIndent", "&Auto indent", "Settings", "AutoIndent",
         K::Check},
        {"Text Editor - General", "seEditorTabSize", "&Tab size:", "Settings", "TabSize", K::Spin,
         1, 20},
        {"Text Editor - General", "cbEditorTabsToSpaces", "C&onvert tabs to spaces", "Settings",
         "TabsToSpaces", K::Check},
        {"Text Editor - General", "cbEditorTabIndent", "&Use TAB key for indenting", "Settings",
         "TabIndent", K::Check},
        {"Text Editor - General", "cbRemoveTrailing", "&Remove trailing spaces and tabs",
         "Settings", "LeaveTrailSpaces", K::CheckInverted},
        // Text Editor - Margin and Gutter
        {"Text Editor - Margin and Gutter", "cbGutterVisible", "Show g&utter", "Settings",
         "ShowGutter", K::Check},
        {"Text Editor - Margin and Gutter", "cbShowLineNumbers", "&Line numbers on gutter",
         "Settings", "LineNumbers", K::Check},
        {"Text Editor - Margin and Gutter", "cbMarginVisible", "Show &right margin", "Settings",
         "ShowMargin", K::Check},
        {"Text Editor - Margin and Gutter", "seMargin", "Right &margin:", "Settings", "Margin",
         K::Spin, 1, 999},
        {"Text Editor - Margin and Gutter", "cbIndentLinesVisible", "Show &indent lines",
         "Settings", "IndentLinesVisible", K::Check},
        // Text Editor - Highlighting
        {"Text Editor - Highlighting", "cbHighlightBrackets",
         "Highlight matching br&ackets in text", "Settings", "HighlightBrackets", K::Check},
        {"Text Editor - Highlighting", "cbHighlightTokens",
         "Highlight matching and missing tags / brackets", "Settings", "HighlightTokens", K::Check},
        {"Text Editor - Highlighting", "cbHighlightSelectedWord",
         "Highlight selected word throughout the doc&ument", "Settings", "HighlightSelectedWord",
         K::Check},
        {"Text Editor - Highlighting", "cbHighlightFocused", "Highlight &focused line", "Settings",
         "HighlightFocused", K::Check},
        {"Text Editor - Highlighting", "cbHighlightBookmarked", "Highlight &bookmarked line",
         "Settings", "HighlightBookmarked", K::Check},
        {"Text Editor - Highlighting", "cbInlineColorPreview", "Preview CSS colors inline",
         "Settings", "InlineColorPreview", K::Check},
        // Text Editor - Auto Complete
        {"Text Editor - Auto Complete", "cbAutoComplete", "&Enable Auto Complete", "Settings",
         "AutoComplete", K::Check},
        {"Text Editor - Auto Complete", "edAutoCompleteDelay", "&Delay:", "Settings",
         "AutoCompleteDelay", K::Spin, 0, 2000, "ms"},
        {"Text Editor - Auto Complete", "cbCurlyBracketAutoComplete",
         "&Auto close curly brackets: {}", "Settings", "CurlyBracketAutoComplete", K::Check},
        {"Text Editor - Auto Complete", "cbCurlyBracketAutoIndent",
         "A&uto indent curly brackets: {}", "Settings", "CurlyBracketAutoIndent", K::Check},
        {"Text Editor - Auto Complete", "cbSquareBracketAutoComplete",
         "Auto close &square brackets: []", "Settings", "SquareBracketAutoComplete", K::Check},
        {"Text Editor - Auto Complete", "cbRoundBracketAutoComplete",
         "Auto close rou&nd brackets: ()", "Settings", "optRoundBracketAutoComplete", K::Check},
        {"Text Editor - Auto Complete", "cbSingleQuoteAutoComplete",
         "Auto close single &quotes: ''", "Settings", "SingleQuoteAutoComplete", K::Check},
        {"Text Editor - Auto Complete", "cbDoubleQuoteAutoComplete",
         "Auto close dou&ble quotes: \"\"", "Settings", "DoubleQuoteAutoComplete", K::Check},
        // Text Editor - Auto Replace
        {"Text Editor - Auto Replace", "cbAutoReplace", "E&nable Auto Replace", "Settings",
         "AutoReplace", K::Check},
        // Text Editor - Special
        {"Text Editor - Special", "cbSmartButton", "&Enable Smart Button", "Settings",
         "SmartButton", K::Check},
        {"Text Editor - Special", "cbRememberCursorPos", "Remember &cursor position", "Settings",
         "RememberCursorPos", K::Check},
        {"Text Editor - Special", "cbRememberBookmarks", "Remember &bookmarks", "Settings",
         "RememberBookmarks", K::Check},
        {"Text Editor - Special", "cbReindentOnPaste", "Fix mismatching indentation on paste",
         "Settings", "ReindentOnPaste", K::Check},
        // Files - General
        {"Files - General", "rbFilePrompt", "&Prompt", "Files", "OnChanged", K::Radio, 0},
        {"Files - General", "rbFileLoad", "&Load updated file", "Files", "OnChanged", K::Radio, 1},
        {"Files - General", "rbFileDoNothing", "&Do nothing", "Files", "OnChanged", K::Radio, 2},
        {"Files - General", "rbFileFormatPC", "P&C format", "Files", "TextFormat", K::Radio, 0},
        {"Files - General", "rbFileFormatUnix", "&UNIX format", "Files", "TextFormat", K::Radio, 1},
        {"Files - General", "rbFileFormatMac", "&Macintosh format", "Files", "TextFormat", K::Radio,
         2},
        {"Files - General", "cbxEncoding", "Default &encoding:", "Files", "DefaultEncoding",
         K::ComboIndex, 0, 0, "ANSI|UTF-8|UTF-8 without BOM|UTF-16"},
        {"Files - General", "cbAnsiUtf8", "Open ANSI files as UTF-8 without BOM", "Files",
         "AnsiUtf8", K::Check},
        // Files - Backups
        {"Files - Backups", "cbFileBackups", "&Create file backups on save", "Files", "Backups",
         K::Check},
        {"Files - Backups", "edFileBackupDir", "Backup folder:", "Files", "BackupDir", K::Edit},
        // Language Options - HTML
        {"Language Options - HTML", "cbxHTMLSpec", "&HTML Language Specification:", "HTML",
         "HTMLSpec", K::ComboText},
        {"Language Options - HTML", "cbUseDoctype",
         "&Use DOCTYPE to switch specification whenever possible", "HTML", "UseDoctype", K::Check},
        {"Language Options - HTML", "cbUpperTags", "Use upper &case tags", "HTML", "UpperCaseTags",
         K::Check},
        {"Language Options - HTML", "cbUpperTagNames", "Use upper case &only for tag names", "HTML",
         "UpperCaseTagNames", K::Check},
        {"Language Options - HTML", "cbUseStrong", "Insert <&strong> tags instead of <b> tags",
         "HTML", "UseStrong", K::Check},
        {"Language Options - HTML", "cbUseEm", "Insert <&em> tags instead of <i> tags", "HTML",
         "UseEm", K::Check},
        {"Language Options - HTML", "cbTagAutoComplete", "&Auto close HTML tags", "HTML",
         "AutoComplete", K::Check},
        {"Language Options - HTML", "cbTagAutoIndent", "Auto indent HTML tags", "HTML",
         "AutoIndent", K::Check},
        // Language Options - CSS. The two brace choices sit under "Multi lines" (the
        // page adds it); single line comes last, so it wins over the brace choice
        // the second group still holds.
        {"Language Options - CSS", "rbCSSMulti1", "&On the same line with selector", "CSS",
         "RuleFormat", K::Radio, 1},
        {"Language Options - CSS", "rbCSSMulti2", "On the &next line after selector", "CSS",
         "RuleFormat", K::Radio, 2},
        {"Language Options - CSS", "rbCSSSingleLine", "&Single line", "CSS", "RuleFormat", K::Radio,
         0},
        {"Language Options - CSS", "cbCSSMultiEmpty", "Insert &empty line after closing brace",
         "CSS", "InsertEmptyLine", K::Check},
        {"Language Options - CSS", "cbCSSCompleteBraces", "&Auto close CSS rule braces", "CSS",
         "CompleteBraces", K::Check},
        {"Language Options - CSS", "cbCSSAutoToolbar", "CSS &toolbar auto display", "CSS",
         "AutoToolbar", K::Check},
        // Preview - General
        {"Preview - General", "sePreviewTimer", "&Refresh timer:", "Settings", "PreviewTimer",
         K::Spin, 1, 5000, "sec"},
        {"Preview - General", "edTempDir", "&Temporary folder:", "Settings", "TempDir", K::Edit},
        {"Preview - General", "cbNoDebugger", "D&isable Script debugger messages", "Tools",
         "NoDebugger", K::Check},
        {"Preview - General", "cbRememberPreviewFile", "Remember &selected preview file",
         "Settings", "RememberPreviewFile", K::Check},
        {"Preview - General", "cbRefreshPreviewOnSave", "Refresh preview on save", "Tools",
         "RefreshPreviewOnSave", K::Check},
        {"Preview - General", "cbNoSavePrev", "&Preview documents without saving", "Settings",
         "NoSavePrev", K::Check},
        // Preview - Mappings
        {"Preview - Mappings", "cbUseMappings", "&Use folder mappings when displaying preview",
         "Tools", "UseMappings", K::Check},
        // External Tools - Integration
        {"External Tools - Integration", "edDiffPath", "Diff tool path with parameters:", "Tools",
         "DiffPath", K::Edit},
        // Search
        {"Search", "cbFindClose", "&Automatically close Find dialog box", "Settings", "CloseFind",
         K::Check},
        {"Search", "cbFindNotify", "&Display message box when the search is complete", "Settings",
         "NotifyFind", K::Check},
        {"Search", "cbForceEntireScope", "A&lways start search from the beginning", "Settings",
         "FindEntireScope", K::Check},
        // AI
        {"AI", "cbAiShowPreview", "&Show preview before overwriting selected code", "Tools",
         "AIShowPreview", K::Check},
        // Spelling
        {"Spelling", "cbSpellAuto", "&Automatic spell check", "Tools", "SpellAutoCheck", K::Check},
        // Other
        {"Other", "cbPrintLineNumbers", "&Print line numbers", "Settings", "PrintLineNumbers",
         K::Check},
        {"Other", "cbBlackWhite", "&Black && white", "Settings", "Black&White", K::Check},
        {"Other", "cbPrintHighlighted", "Print &highlighted", "Settings", "PrintHighlighted",
         K::Check},
        {"Other", "cbWrapLongLines", "&Wrap long lines", "Settings", "WrapLongLines", K::Check},
    };
    return rows;
}

// Returns an address inside Opts, valid as long as that object lives and writable by the caller.
// The two flags tell how to cast it: IsBool means bool, IsInt means int, and neither means
// QString. Section is needed besides Setting because names repeat: AutoComplete and AutoIndent
// each occur under both Settings and HTML in the bindings.
void *PreferenceField(foundation::TProgramOptions &Opts, const QString &Section,
                      const QString &Setting, bool *IsBool, bool *IsInt)
{
    // Either flag pointer may be null, which is how the header's defaults let a caller ask for the
    // address alone. When given, both flags are written together, so a successful call never
    // leaves a stale one behind.
    const auto result = [&](void *Field, bool Bool, bool Int) {
        if (IsBool)
            *IsBool = Bool;
        if (IsInt)
            *IsInt = Int;
        return Field;
    };
    // Options the settings code reads and writes on their own.
    if (Section == QLatin1String("General") && Setting == QLatin1String("HideSplashScreen"))
        return result(&Opts.HideSplashScreen, true, false);
    // Reported with both flags false, so the caller treats the field as a QString, which suits the
    // Edit rows bound to it and to the temporary folder below.
    if (Section == QLatin1String("Settings") && Setting == QLatin1String("DefTemplate"))
        return result(&Opts.DefTemplate, false, false);
    if (Section == QLatin1String("Settings") && Setting == QLatin1String("TempDir"))
        return result(&Opts.TempDir, false, false);
    // A linear search where both texts must match exactly, letter case included. Color options are
    // reported as integers because their fields are stored that way, so a caller cannot tell a
    // colour from a plain number by the flags.
    for (const foundation::TOptionDef &d : foundation::OptionTable())
        if (d.Key == Section && d.Name == Setting)
            return result(d.Field(Opts), d.Kind == foundation::TOptionKind::Bool,
                          d.Kind == foundation::TOptionKind::Int ||
                              d.Kind == foundation::TOptionKind::Color);
    // The flags are left untouched here, so test the returned pointer before reading them.
    return nullptr;
}

namespace {

// The walk shared by both directions, so that they agree on which rows count and in what order. Do
// is called with the row, its widget and a field pointer that is never null.
template <typename Fn> void forEachBound(QWidget *Root, foundation::TProgramOptions &Opts, Fn Do)
{
    // The lookup by name is repeated on each call rather than cached, so pages may be created or
    // destroyed between calls without leaving dangling pointers here.
    for (const TBinding &b : PreferenceBindings()) {
        // findChild searches the whole tree below Root, not Root itself, and returns one match
        // even if several widgets share the name. A row without a control is skipped, so Root can
        // be a single page or a dialog with part of its pages built; the options of absent
        // controls keep their values.
        QWidget *w = Root->findChild<QWidget *>(QString::fromLatin1(b.Control));
        if (!w)
            continue;
        bool isBool = false, isInt = false;
        void *field = PreferenceField(Opts, QString::fromLatin1(b.Section),
                                      QString::fromLatin1(b.Setting), &isBool, &isInt);
        // Stops a debug build at a row whose section or setting is misspelt, naming the control.
        // Where assertions are compiled out, the test below skips the row instead, so the control
        // is neither filled nor saved.
        Q_ASSERT_X(field, b.Control, "bound to an option that does not exist");
        if (field)
            Do(b, w, field);
    }
}

} // namespace

// Opts is taken as non-const because PreferenceField hands out writable addresses; the lambda
// itself just reads the fields. Setting a widget to a different value emits its usual change
// signals, so slots connected to these controls can run while later rows still show old values.
void OptionsToControls(QWidget *Root, foundation::TProgramOptions &Opts)
{
    forEachBound(Root, Opts, [](const TBinding &b, QWidget *w, void *field) {
        switch (b.Kind) {
        case TBindKind::Check:
            static_cast<QCheckBox *>(w)->setChecked(*static_cast<bool *>(field));
            break;
        case TBindKind::CheckInverted:
            // Caption and option have opposite meanings here. With LeaveTrailSpaces false, the box
            // "Remove trailing spaces and tabs" is shown checked; ControlsToOptions negates once
            // more, so a round trip gives back the same value.
            static_cast<QCheckBox *>(w)->setChecked(!*static_cast<bool *>(field));
            break;
        case TBindKind::Spin:
            // QSpinBox clamps to its own range. If the tab size box carries its row's range of 1
            // to 20, a stored 50 is shown as 20, and 20 is what a later save writes back.
            static_cast<QSpinBox *>(w)->setValue(*static_cast<int *>(field));
            break;
        case TBindKind::ComboIndex: {
            auto *c = static_cast<QComboBox *>(w);
            const int i = *static_cast<int *>(field);
            // An index outside the list falls back to the first item: with the three items of
            // cbxExit, a stored 5 or -1 selects item 0. The list must be filled before this runs,
            // since with a count of 0 no index is accepted.
            c->setCurrentIndex(i >= 0 && i < c->count() ? i : 0);
            break;
        }
        case TBindKind::ComboText: {
            auto *c = static_cast<QComboBox *>(w);
            const QString text = *static_cast<QString *>(field);
            // MatchFixedString compares the whole text without regard to letter case, so a stored
            // "HTML" selects the item "html".
            const int i = c->findText(text, Qt::MatchFixedString);
            // A stored text that is not on the list can be shown just by an editable box, as typed
            // text. A box that is not editable keeps the selection it had.
            if (i >= 0)
                c->setCurrentIndex(i);
            else if (c->isEditable())
                c->setEditText(text);
            break;
        }
        case TBindKind::Edit:
            static_cast<QLineEdit *>(w)->setText(*static_cast<QString *>(field));
            break;
        case TBindKind::Radio:
            // Each button of a choice has its own row with the same setting and another Min. With
            // OnChanged at 1, the rows for 0 and 2 do nothing and rbFileLoad is checked; the other
            // buttons are switched off by Qt's exclusive grouping, not here. A stored value that
            // matches no row leaves the buttons as they were.
            if (*static_cast<int *>(field) == b.Min)
                static_cast<QRadioButton *>(w)->setChecked(true);
            break;
        }
    });
}

// Writes straight into Opts, row by row, with no undo, so a caller that may still cancel should
// call it after the user has confirmed or pass a copy. Saving the options to disk is not part of
// it.
void ControlsToOptions(QWidget *Root, foundation::TProgramOptions &Opts)
{
    forEachBound(Root, Opts, [](const TBinding &b, QWidget *w, void *field) {
        switch (b.Kind) {
        case TBindKind::Check:
            *static_cast<bool *>(field) = static_cast<QCheckBox *>(w)->isChecked();
            break;
        // Unchecking "Remove trailing spaces and tabs" therefore stores true in LeaveTrailSpaces.
        case TBindKind::CheckInverted:
            *static_cast<bool *>(field) = !static_cast<QCheckBox *>(w)->isChecked();
            break;
        case TBindKind::Spin:
            *static_cast<int *>(field) = static_cast<QSpinBox *>(w)->value();
            break;
        // currentIndex is -1 when nothing is selected, for instance in an empty list; qMax turns
        // that into 0 so that no negative index is stored.
        case TBindKind::ComboIndex:
            *static_cast<int *>(field) = qMax(0, static_cast<QComboBox *>(w)->currentIndex());
            break;
        case TBindKind::ComboText: {
            // A listed item shown for a stored value of other letter case
            // keeps the stored spelling.
            const QString text = static_cast<QComboBox *>(w)->currentText().trimmed();
            // A reference, so the assignment below changes the option itself.
            QString &value = *static_cast<QString *>(field);
            // With "HTML" stored and "html" shown, the comparison gives 0 and "HTML" stays; with
            // "php" shown it is replaced. It also means that retyping a value in other letter case
            // alone does not change the option.
            if (text.compare(value, Qt::CaseInsensitive) != 0)
                value = text;
            break;
        }
        // Blanks around the text are dropped, so a box holding nothing but spaces stores an empty
        // string.
        case TBindKind::Edit:
            *static_cast<QString *>(field) = static_cast<QLineEdit *>(w)->text().trimmed();
            break;
        case TBindKind::Radio:
            // An unchecked button writes nothing, so the option keeps its old value when no button
            // of the choice is checked. For RuleFormat two buttons can be checked at once:
            // rbCSSMulti1 first writes 1, then rbCSSSingleLine writes 0, and 0 stays because its
            // row comes later.
            if (static_cast<QRadioButton *>(w)->isChecked())
                *static_cast<int *>(field) = b.Min;
            break;
        }
    });
}

// Gaps are not reused: the IDs 1 and 5 give 6, so an ID freed by a deletion below the highest is
// not handed out again. Deleting the highest one does make its number available.
int NextToolId(const QStringList &Ids)
{
    // Starting at 0 makes an empty list, or one without a positive number, give 1.
    int highest = 0;
    for (const QString &id : Ids) {
        bool ok = false;
        // Blanks around the number are allowed. Text that is no number, or one too large for an
        // int, sets ok to false and is passed over: "3", "x" and " 7 " give 8.
        const int n = id.trimmed().toInt(&ok);
        if (ok && n > highest)
            highest = n;
    }
    return highest + 1;
}

} // namespace shell
