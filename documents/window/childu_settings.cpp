// The document window's type, the program's editor options applied to its
// editor, and the status panes.

#include "documents/folding/foldstate.h"
#include "documents/folding/foldwords.h"
#include "documents/hooks/dochooks.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "editor/EasyParserStyles.h"
#include "foundation/constants.h"
#include "foundation/services.h"
#include "foundation/stringsu.h"

#include <QFont>

namespace documents {

namespace {

// The stored "default" gutter colour: the theme's window colours and a gradient.
constexpr int kDefaultGutterColor = 0x1FFFFFFF;

// Picks between the two colour sets on each call and returns a reference, so nothing is cached and
// a change of DarkThemeFlag shows at the next applyColors.
const foundation::TEditorColors &themeColors()
{
    return foundation::ShellServices().DarkThemeFlag ? foundation::Options.ColorsDark
                                                     : foundation::Options.Colors;
}

// Changes one bit and leaves the rest of the word as it was, which lets RefreshEditor start from
// the editor's current options and keep those it does not name.
void setSourceOption(editor::TEasySourceOptions &o, editor::TEasySourceOption Bit, bool On)
{
    if (On)
        o |= Bit;
    else
        o &= ~editor::TEasySourceOptions(Bit);
}

} // namespace

void TChildForm::InitDocType(bool ResetParser)
{
    InitDocTypeCore(ResetParser);
}

// A null parser leaves the editor's colour as it stands, and so does a parser whose default colour
// is clEasyNone, which means here that it has none to give.
void TChildForm::HighlighterAttached(editor::TEasyEditorParser *Parser)
{
    if (Parser) {
        const editor::TEasyColor color = Parser->GetDefaultColor();
        if (color != editor::clEasyNone)
            Editor->SetColor(color);
    }
}

// Either flag alone is enough, so clearing the temporary one does not bring highlighting back
// while the Huge one is still set.
bool TChildForm::dynamicHighlightingOff() const
{
    return TemporarilyDisableDynamicHighlighting || HugeDisableDynamicHighlighting;
}

// Carries the program's options over to this window's editor and can be called again at any time.
// The order matters near the end: the document type is set up before the special words and the
// folding, because CreateSpecialWords works from the source's parser and from DocType.
void TChildForm::RefreshEditor(bool InitDType)
{
    const foundation::TSettingsOptions &s = foundation::Options.Settings;
    // Read once and handed to both helpers, so that the options and the colours agree on whether
    // dynamic highlighting is off.
    const bool dynamicOff = dynamicHighlightingOff();

    editor::TEasySourceOptions so = Editor->SourceOptions();
    setSourceOption(so, editor::srAutoIndent, s.AutoIndent);
    // Enter keeps the indent of the line above as it is written.
    setSourceOption(so, editor::srPrevIndent, s.AutoIndent);
    setSourceOption(so, editor::srSmartTab, s.SmartTabs);
    // The opposite of srSmartTab, so exactly one of the two is set after each refresh.
    setSourceOption(so, editor::srUseTab, !s.SmartTabs);
    // Keeping tabs is the negative of the stored setting: with TabsToSpaces on, both this bit and
    // srOptimalFill are cleared.
    setSourceOption(so, editor::srTabIndent, !s.TabsToSpaces);
    setSourceOption(so, editor::srOptimalFill, !s.TabsToSpaces);
    // CursorTraverse drives three bits together. When it is on, the caret may not stand beyond the
    // end of a line, and the two move options take it across line ends instead; when it is off,
    // all three are reversed.
    setSourceOption(so, editor::srBeyondEol, !s.CursorTraverse);
    setSourceOption(so, editor::srMoveUpAtLineBegin, s.CursorTraverse);
    setSourceOption(so, editor::srMoveDownAtLineEnd, s.CursorTraverse);
    setSourceOption(so, editor::srHighlightUrls, s.ClickableURL);
    setSourceOption(so, editor::srLeaveTrailSpaces, s.LeaveTrailSpaces);
    setSourceOption(so, editor::srLiveSpell, foundation::Options.Tools.SpellAutoCheck);
    Editor->SetSourceOptions(so);

    applyEditorOptions(dynamicOff);

    const foundation::TFontOptions &font = foundation::Options.Font;
    QFont f(font.Name);
    // QFont refuses a point size of zero or less, so an unset size becomes 10.
    f.setPointSize(font.Size > 0 ? font.Size : 10);
    // The hint counts only when no font of the stored name is found; Qt then looks for a
    // fixed-width one.
    f.setStyleHint(QFont::Monospace);
    Editor->SetFont(f);
    Editor->Margin().SetPosition(s.Margin);

    applyColors(dynamicOff);

    // Turned off, the marks go; turned on, a selection made meanwhile is marked now.
    if (!s.HighlightSelectedWord && !Editor->HighlightedWord().isEmpty())
        DoUnHighlightSelectedWords(FlagSelectionHighlighted);
    else if (s.HighlightSelectedWord)
        UpdateSelectedWordMarks();
    Editor->SetBlockIndent(s.BlockIndent);
    // The tab stops are given as text, so a TabSize of 8 becomes "8". Zero or a negative size
    // becomes "4".
    EditSource().SetTabStops(QString::number(s.TabSize > 0 ? s.TabSize : 4));
    // HugeDisableWordWrap wins over the setting, so a refresh does not turn wrapping back on after
    // ForceWordWrapOff.
    Editor->SetWordWrap(s.WordWrap && !HugeDisableWordWrap);
    Editor->SetAutoCompletePause(s.AutoCompleteDelay);
    // The setting is in seconds and the timer takes milliseconds: 5 gives 5000, while 0 or a
    // negative value is raised to 1 and gives 1000.
    RefreshTimer.setInterval(std::max(1, foundation::Options.Settings.PreviewTimer) * 1000);

    if (InitDType)
        InitDocType(true);
    // The words follow the highlight and word-folding settings.
    if (EditSource().Parser())
        CreateSpecialWords(EditSource(), DocType);
    // The first flag is true when either collapse setting is on, the second only for CodeCollapse.
    // With just CodeCollapse2 on, the call receives true and false.
    SetHiddenLineFolding(*Editor, s.CodeCollapse || s.CodeCollapse2, s.CodeCollapse);
    FlagRefreshCollapseNeeded = false;
}

// Starts from the editor's present option sets, so options not named here survive. DynamicOff
// holds back only the bracket and special-word highlighting; the other options follow their
// settings even then.
void TChildForm::applyEditorOptions(bool DynamicOff)
{
    using O = editor::TEasyEditorOption;
    using O2 = editor::TEasyEditorOption2;
    const foundation::TSettingsOptions &s = foundation::Options.Settings;

    editor::TEasyEditorOptions o = Editor->Options();
    o.set(O::eoPaintFormattingMarks, s.HiddenCharacters);
    o.set(O::eoHighlightBrackets, s.HighlightBrackets && !DynamicOff);
    o.set(O::eoPaintMargin, s.ShowMargin);
    o.set(O::eoPaintGutter, s.ShowGutter);
    Editor->SetOptions(o);

    editor::TEasyEditorOptions2 o2 = Editor->Options2();
    o2.set(O2::eoHighlightSpecialWords, s.HighlightTokens && !DynamicOff);
    o2.set(O2::eoCodeCollapseSpecialWords, s.CodeCollapse2);
    o2.set(O2::eoDrawIndentLines, s.IndentLinesVisible);
    o2.set(O2::eoLegacyWordNavigate, LegacyWordNavigation);
    o2.set(O2::eoMinimap, s.MiniMap);
    Editor->SetOptions2(o2);

    Editor->SetBlockSelMode(ShellHooks().BlockSelectMode ? editor::TEasyBlockSelMode::bsBlock
                                                         : editor::TEasyBlockSelMode::bsBoth);
    Editor->LineNumbers().SetVisible(s.LineNumbers);
}

// Brushes and pens are copied, changed and set back, which keeps their other attributes, such as
// style or width, as they were.
void TChildForm::applyColors(bool DynamicOff)
{
    const foundation::TEditorColors &c = themeColors();
    const foundation::TSettingsOptions &s = foundation::Options.Settings;

    editor::TEasyLineDivider &divider = Editor->LineDivider();
    if (s.HighlightFocused) {
        editor::TEasyBrush brush = divider.Brush();
        brush.Color = c.FocusedColor;
        divider.SetBrush(brush);
        // With DynamicOff the brush still gets its colour but the option set is empty, so the
        // current line is not highlighted until a later refresh without DynamicOff.
        divider.SetOptions(DynamicOff
                               ? editor::TEasyLineDividerOptions()
                               : editor::TEasyLineDividerOptions{
                                     editor::TEasyLineDividerOption::ldHighlightCurrentLine});
    } else {
        divider.SetOptions({});
    }

    editor::TEasyLineStyles &styles = Editor->LineStyles();
    if (styles.Count() > 0) {
        // Style 0 gets the bookmark colour by its position in the list, so the order of the styles
        // matters. The error style is looked up by name and may be absent, hence the test for a
        // negative index.
        styles.Items(0)->SetBackColor(c.BookmarkedColor);
        const int error = styles.IndexOfName(QStringLiteral("Error"));
        if (error >= 0)
            styles.Items(error)->SetBackColor(c.ErrorLineColor);
    }

    editor::TEasyEditorColors &colors = Editor->Colors();
    colors.SetBracketMatchColor(c.BracketMatchColor);
    colors.SetBlockMatchColor(c.BlockMatchColor);
    colors.SetBlockMatchErrorColor(c.BlockMatchErrorColor);
    colors.SetSelectedMatchColor(c.SelectedMatchColor);
    colors.SetFmtMarkColor(c.FmtMarkColor);
    // A selection stays in the selection colours while the find bar or a panel has the focus:
    // the set's own inactive grey all but vanishes on white and on the current-line highlight.
    colors.SetInActiveSelColor(colors.SelColor());
    colors.SetInActiveSelBackColor(colors.SelBackColor());
    Editor->LineNumbers().SetColor(c.LineNumberColor);
    editor::TEasyPen marginPen = Editor->Margin().Pen();
    marginPen.Color = c.MarginColor;
    Editor->Margin().SetPen(marginPen);
    Editor->IndentPainter().SetColor(c.IndentLineColor);

    editor::TEasyEditorGutter &gutter = Editor->Gutter();
    editor::TEasyBrush gutterBrush = gutter.Brush();
    editor::TEasyPen gutterPen = gutter.Pen();
    // The stored default is a marker and not a colour to paint. It has to be caught here and again
    // for the line numbers below, or the number itself would be used as a colour.
    if (c.GutterColor == kDefaultGutterColor) {
        gutter.SetBackColor(platform::clWindow);
        gutterBrush.Color = platform::clBtnFace;
        gutterPen.Color = platform::clBtnFace;
        gutter.Background().SetGradientStartColor(platform::clWindow);
        gutter.Background().SetGradientEndColor(platform::clBtnFace);
        gutter.Background().SetOption(editor::TEasyBackgroundOption::bgHorzGradient);
    } else {
        gutter.SetBackColor(c.GutterColor);
        gutterBrush.Color = c.GutterColor;
        gutterPen.Color = c.GutterColor;
        // Takes away the gradient that an earlier pass with the default colour may have set;
        // otherwise it would stay behind the plain colour.
        gutter.Background().SetOption(editor::TEasyBackgroundOption::bgNone);
    }
    gutter.SetBrush(gutterBrush);
    gutter.SetPen(gutterPen);
    // The line numbers sit on the gutter's colour, so that a dark colour set
    // darkens the whole margin and not only the strip of marks.
    Editor->LineNumbers().SetBackColor(c.GutterColor == kDefaultGutterColor ? platform::clWindow
                                                                            : c.GutterColor);
}

// Each hook may be empty and is tested on its own, so a shell can fill in just the panes it has.
void TChildForm::RefreshStatus()
{
    const TShellHooks &hooks = ShellHooks();
    if (hooks.SetStatusPosition) {
        const QPoint p = Editor->CurrentPosition();
        // The editor counts columns and lines from 0 and the pane from 1: a caret at (0, 0) is
        // reported as 1, 1.
        hooks.SetStatusPosition(p.x() + 1, p.y() + 1);
    }
    if (hooks.SetStatusSize)
        hooks.SetStatusSize(SavedTextLength());
    if (hooks.SetStatusModified)
        hooks.SetStatusModified(IsModified());
    if (hooks.SetStatusEncoding)
        hooks.SetStatusEncoding(TextEncoding);
}

// Sets the flag before switching wrapping off, so that later calls of RefreshEditor respect it.
// The message is sent only if the user's setting asked for wrapping, since otherwise nothing
// visible changes; Silent suppresses the message and not the switch.
void TChildForm::ForceWordWrapOff(bool Silent)
{
    HugeDisableWordWrap = true;
    Editor->SetWordWrap(false);
    if (!Silent && foundation::Options.Settings.WordWrap)
        if (const auto &message = ShellHooks().SetStatusMessage)
            message(foundation::strWordWrapLongLine, true);
}

} // namespace documents
