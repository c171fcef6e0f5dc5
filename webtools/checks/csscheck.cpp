/*
 * Runs a CSS check and a vendor prefixer over an editor's text. The check goes from
 * CssCheckCommand through RunCssCheckOn to the validator, whose messages carry text positions;
 * CssCheckPlaces turns these into lines and columns, and ListCssCheckResults adds a row for each
 * to the output panel. The prefixer goes from PrefixizeCommand to PrefixizeEditor, which replaces
 * the document only if the text really differs. Both read the editor through EditorText and point
 * the language code to the data folder beside the program.
 */
#include "webtools/checks/csscheck.h"

#include "webtools/codetools/externalexec.h"
#include "webtools/codetools/toolmessages.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childdoc.h"
#include "editor/EasyEditor.h"
#include "foundation/constants.h"
#include "foundation/proclib.h"
#include "foundation/prompts.h"
#include "foundation/stringsu.h"
#include "language/langutil_prefixer.h"
#include "search/output/pnOutput.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

namespace webtools {

namespace {

QString dataFolder()
{
    return foundation::GetExeDir() + QStringLiteral("data/");
}

// The hourglass while a check or a rewrite runs, put back on every way out.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    // Qt stacks override cursors, so each set needs exactly one restore; a copy would restore
    // twice.
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

QList<TCssCheckPlace> CssCheckPlaces(const QString &Text, const QList<int> &Positions,
                                     const editor::TCustomEasyEdit *Editor)
{
    // Line starts once, then a binary search per message: a big sheet may
    // have thousands of messages.
    QList<int> starts{0};
    for (qsizetype i = 0; i < Text.size(); ++i)
        if (Text.at(i) == QLatin1Char('\n'))
            starts << int(i + 1);
    QList<TCssCheckPlace> places;
    places.reserve(Positions.size());
    for (const int pos : Positions) {
        // Turns the 1-based position into an index and pulls positions outside the text to its
        // nearest end.
        const int index = std::clamp(pos - 1, 0, int(Text.size()));
        // The first start beyond the index is one past the wanted line. In "a{}\nb{}" the starts
        // are 0 and 4; position 6 is index 5, so the line is 1 and the column 1, returned as 2 and
        // 2. The leading 0 in starts keeps the line from becoming -1.
        const auto it = std::upper_bound(starts.begin(), starts.end(), index);
        const int line = int(it - starts.begin()) - 1;
        int column = index - starts[line];
        // Without an editor, or for a line it does not have, the column stays a plain character
        // count with tabs as one.
        if (Editor && Editor->Lines() && line < Editor->Lines()->Count())
            column = Editor->GetRelativeChar(line, column);
        places.append({line + 1, column + 1});
    }
    return places;
}

bool ListCssCheckResults(const language::TCSSVldtnRslts &Results, const QString &Text,
                         editor::TCustomEasyEdit *Editor)
{
    search::TpnOutput *panel = PrepareMessageList(QStringLiteral("Selector"), Editor);
    if (!panel)
        return false;
    QTreeWidget *list = panel->lvOutput;
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("Selector"), QStringLiteral("Message")});
    list->header()->setStretchLastSection(true);
    list->setColumnWidth(0, 120);
    list->setHeaderHidden(false);
    panel->ValidationSource = 1;

    // Positions are flattened rule by rule, and CssCheckPlaces returns one place for each in the
    // same order, which the index below relies on.
    QList<int> positions;
    for (const language::TCSSVldtnRslt &r : Results)
        for (const language::TVldtnMsg &m : r.Messages)
            positions << m.Start;
    const QList<TCssCheckPlace> places = CssCheckPlaces(Text, positions, Editor);

    list->setUpdatesEnabled(false);
    // Places are in result order; the list runs from the last rule back.
    QList<qsizetype> firstOf;
    qsizetype n = 0;
    for (const language::TCSSVldtnRslt &r : Results) {
        // Rules with 2, 0 and 3 messages start at 0, 2 and 2, so the second message of the third
        // rule is place 2 + 1 = 3.
        firstOf << n;
        n += r.Messages.size();
    }
    // Only the rules run backwards; the messages within a rule keep their order.
    for (qsizetype i = Results.size() - 1; i >= 0; --i) {
        const language::TCSSVldtnRslt &r = Results[i];
        for (qsizetype j = 0; j < r.Messages.size(); ++j) {
            const language::TVldtnMsg &m = r.Messages[j];
            const TCssCheckPlace &place = places[firstOf[i] + j];
            const int image = m.MsgType == language::msgError     ? 2
                              : m.MsgType == language::msgWarning ? 1
                                                                  : 0;
            panel->AddMessage(QStringLiteral("  ") + r.Selector, image, {m.MsgToShow.trimmed()},
                              QStringLiteral("%1;%2").arg(place.Line).arg(place.Column));
        }
    }
    list->setUpdatesEnabled(true);
    if (list->topLevelItemCount() > 0)
        list->scrollToItem(list->topLevelItem(0));
    return true;
}

bool RunCssCheckOn(editor::TCustomEasyEdit &Editor, bool HtmlMode)
{
    QCoreApplication::processEvents();
    // Read after the pending events have run, since these may still change the document; the
    // positions are then resolved against this same copy.
    const QString text = EditorText(Editor);
    language::TCSSVldtnRslts results;
    bool nothing = true;
    {
        // The inner block ends the hourglass before results are listed or the caller shows a
        // message.
        WaitCursor wait;
        language::ValidateCssText(text, foundation::Options.CSS.CSSSpec, HtmlMode, nothing,
                                  dataFolder(), results);
    }
    if (nothing)
        return false;
    // An empty result still returns true: the text was checked and gave no messages, which
    // CssCheckCommand must not report as having no style blocks.
    if (!results.isEmpty())
        ListCssCheckResults(results, text, &Editor);
    return true;
}

void CssCheckCommand()
{
    editor::TCustomEasyEdit *ed = documents::GetActiveEditor();
    if (!ed)
        return;
    const int type = documents::GetActiveDocType();
    if (type != documents::dtHTML && type != documents::dtCSS && type != documents::dtPHP &&
        type != documents::dtSVG)
        return;
    // Only a CSS document is checked as one whole sheet; the other three types go in HTML mode.
    if (!RunCssCheckOn(*ed, type != documents::dtCSS))
        foundation::ShowMessage(foundation::strNoStyleBlocks, foundation::MessageKind::Information);
}

QString PrefixizeText(const QString &Text, bool StyleSheet)
{
    const QString prefixes = dataFolder() + QStringLiteral("prefixizer.ini");
    return StyleSheet ? language::PrefixizeCss(Text, prefixes)
                      : language::PrefixizeHtmlStyles(Text, prefixes);
}

bool PrefixizeEditor(editor::TCustomEasyEdit &Editor, bool StyleSheet)
{
    WaitCursor wait;
    const QString before = EditorText(Editor);
    QString after = PrefixizeText(before, StyleSheet);
    // The prefixer may hand back CR LF breaks or a final break: the same
    // text for the editor, and no reason for an undo step.
    after.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // If "a{}" comes back as "a{}\r\n", both steps bring it to "a{}" again and the document stays
    // untouched. Just one final break is removed, and only if the editor's text had none.
    if (after.endsWith(QLatin1Char('\n')) && !before.endsWith(QLatin1Char('\n')))
        after.chop(1);
    if (after == before)
        return false;
    ReplaceDocumentText(Editor, after);
    return true;
}

void PrefixizeCommand()
{
    // Document types other than CSS are treated as pages, so only their style blocks are prefixed.
    if (editor::TCustomEasyEdit *ed = documents::GetActiveEditor())
        PrefixizeEditor(*ed, documents::GetActiveDocType() == documents::dtCSS);
}

} // namespace webtools
