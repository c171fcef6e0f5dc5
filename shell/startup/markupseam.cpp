/*
 * Joins the markup commands to whichever document is active, in both directions.
 * InstallMarkupCommands registers handlers that look the document up when a command runs, so one
 * registration serves every document opened later. In the other direction, ManageActns asks the
 * active form for its command states and applies them by name to actions and widgets. The name
 * lookups are cached in one shared TStateTargets, which starts afresh when the action module or
 * the main window is a different one.
 */
#include "shell/startup/markupseam.h"

#include "shell/startup/completionseam.h"

#include "documents/codedata/tagcommands.h"
#include "documents/completion/completion.h"
#include "documents/editing/editprocs.h"
#include "documents/editing/mz_editor.h"
#include "documents/htmledit/mz_htmledit.h"
#include "documents/window/childu.h"
#include "editor/EasyEditor.h"
#include "foundation/proclib.h"
#include "foundation/services.h"
#include "shell/actions/dmActions.h"
#include "shell/caret/caretfeatures.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/pernolyu.h"

#include <QHash>
#include <QMenu>
#include <QPointer>
#include <QSet>

namespace shell {

namespace {

using documents::TChildForm;

// Null when no child is active and also when the active child is of another type, since
// dynamic_cast passes a null through and yields one on a mismatch. Callers must test the result.
TChildForm *activeMarkupForm()
{
    return dynamic_cast<TChildForm *>(ChildFormManager().ActiveChild());
}

QString indentUnit()
{
    // The hook may be unset; two blanks then stand in for the indent.
    const auto &indent = foundation::ShellServices().GetIndentText;
    return indent ? indent() : QStringLiteral("  ");
}

// The objects the command states name, found once: a state is set on every
// caret move, and the command module holds several hundred actions.
class TStateTargets {
public:
    void apply(const std::vector<documents::TCommandState> &States)
    {
        TDataActions *actions = TDataActions::Instance();
        if (!actions)
            return;
        // Cached targets belong to one action module and one main window. When either is replaced,
        // every name may mean another object, so all three collections are dropped together;
        // keeping FMissing alone would hide names the new window does have.
        if (actions != FActions || FMainWindow != Mirovel()) {
            FActions = actions;
            FMainWindow = Mirovel();
            FTargets.clear();
            FMissing.clear();
            FReasoned.clear();
        }
        for (const documents::TCommandState &s : States) {
            // What the caret decides is turned on by the caret features alone, after every
            // move: turned on here first, a command would be switched off again a moment
            // later outside a rule, and its button drawn twice for one move.
            if (s.Enabled && TCaretFeatures::FollowsCaret(s.Name))
                continue;
            // Three cases: a name not seen yet is searched for; one whose object has since been
            // destroyed has a null pointer but is not in FMissing, so it is searched for again;
            // one that was searched for in vain is in FMissing and is skipped until the caches are
            // cleared.
            auto it = FTargets.find(s.Name);
            // A name the window does not have is not looked for again: a search of
            // every widget of the window on each caret move costs more than the move.
            if (it == FTargets.end() || (!it.value() && !FMissing.contains(s.Name))) {
                QObject *found = find(s.Name);
                it = FTargets.insert(s.Name, found);
                if (!found)
                    FMissing.insert(s.Name);
            }
            // Null for a missing name. Both casts below then give null, and the state is passed
            // over without effect.
            QObject *o = it.value();
            auto *a = qobject_cast<QAction *>(o);
            // A document's reason goes into the status tip while it holds,
            // and out again when another document (or the caret) lifts it.
            if (a && (!s.Reason.isEmpty() || FReasoned.contains(s.Name))) {
                // An empty reason gets this far only for a name in FReasoned, so a reason that was
                // set elsewhere is not wiped here. The comparison spares the action a repeated
                // update when the caret moves and nothing has changed.
                if (actions->UnavailableReason(a) != s.Reason)
                    actions->SetUnavailableReason(s.Name, s.Reason);
                if (s.Reason.isEmpty())
                    FReasoned.remove(s.Name);
                else
                    FReasoned.insert(s.Name);
            }
            if (a)
                actions->SetRuleEnabled(a, s.Enabled);
            else if (auto *w = qobject_cast<QWidget *>(o))
                w->setEnabled(s.Enabled);
        }
    }

private:
    // Actions come first, so an action hides a widget of the same name. The widget search is
    // recursive over the whole main window, which is the cost the cache avoids.
    QObject *find(const QString &Name) const
    {
        if (QAction *a = FActions->Action(Name))
            return a;
        if (FMainWindow)
            if (QWidget *w = FMainWindow->findChild<QWidget *>(Name))
                return w;
        return nullptr;
    }

    // QPointer turns null when its object is destroyed, so the cache can outlive the window and
    // its widgets without holding dangling pointers.
    QPointer<TDataActions> FActions;
    QPointer<QWidget> FMainWindow;
    QHash<QString, QPointer<QObject>> FTargets;
    // Tells a name that was never found from one whose object has gone; both have a null pointer
    // in FTargets.
    QSet<QString> FMissing;
    QSet<QString> FReasoned; // actions whose status tip gives a document's reason
};

TStateTargets &stateTargets()
{
    // Created on first use and kept until the program exits, so lookups carry over from one call
    // to the next.
    static TStateTargets targets;
    return targets;
}

void refreshStates()
{
    ManageActns(true);
}

} // namespace

// With no markup form active, or one already marked closed, nothing is applied and the commands
// keep the states they last had.
void ManageActns(bool FullCheck)
{
    TChildForm *form = activeMarkupForm();
    if (!form || form->FlagClosed)
        return;
    stateTargets().apply(form->CommandStates(FullCheck));
}

void InstallMarkupCommands(TDataActions &A)
{
    // Wraps Work in a handler that finds the form at the moment of the command and does nothing
    // without a form or its editor. Work is captured by value because the handler outlives this
    // function.
    auto withForm = [](auto Work) {
        return [Work](QAction *) {
            TChildForm *form = activeMarkupForm();
            if (form && form->Editor)
                Work(*form);
        };
    };
    // Only the two pointers are captured, not the text, so the arguments must be string literals
    // or otherwise last as long as the handler.
    auto wrap = [](const char *Open, const char *Close) {
        return [Open, Close](QAction *) {
            documents::WrapWithTags(QString::fromLatin1(Open), QString::fromLatin1(Close));
        };
    };
    A.SetHandler("ActShowAutoComplete",
                 withForm([](TChildForm &F) { F.Completion().ForceCompletion(); }));
    A.SetHandler("ActShowFunctionHint",
                 withForm([](TChildForm &F) { F.Completion().ShowParameterHint(); }));
    InstallValueChoosers();
    A.SetHandler("ActSelectTag", withForm([](TChildForm &F) { documents::SelectTag(*F.Editor); }));
    A.SetHandler("ActSelectContent",
                 withForm([](TChildForm &F) { documents::SelectTextBetweenTags(*F.Editor); }));
    A.SetHandler("ActSelectTagBlock",
                 withForm([](TChildForm &F) { documents::FindClosingTag(*F.Editor); }));
    A.SetHandler("ActDeleteTag", withForm([](TChildForm &F) { documents::DelTag(*F.Editor); }));
    auto tagCase = [withForm](bool Upper, bool NamesOnly) {
        return withForm([Upper, NamesOnly](TChildForm &F) {
            documents::UpperTags(*F.Editor, F.DocType, Upper, NamesOnly);
            F.RefreshStatus();
        });
    };
    A.SetHandler("ActUpperTag", tagCase(true, false));
    A.SetHandler("ActLowerTag", tagCase(false, false));
    A.SetHandler("ActUpperTagName", tagCase(true, true));
    A.SetHandler("ActLowerTagName", tagCase(false, true));

    A.SetHandler("ActHTMLParagraph", wrap("<p>", "</p>"));
    A.SetHandler("ActHTMLSupScr", wrap("<sup>", "</sup>"));
    A.SetHandler("ActHTMLSubScr", wrap("<sub>", "</sub>"));
    A.SetHandler("ActHTMLRow", wrap("<tr>", "</tr>"));
    A.SetHandler("ActHTMLCellTd", wrap("<td>", "</td>"));
    A.SetHandler("ActHTMLNoframes", wrap("<noframes>", "</noframes>"));
    A.SetHandler("ActNoscript", wrap("<noscript>\r\n", "\r\n</noscript>"));
    A.SetHandler("ActHTMLSpace",
                 [](QAction *) { documents::InsertMarkup(QStringLiteral("&nbsp;")); });
    A.SetHandler("ActHTMLBreak", [](QAction *) {
        documents::InsertMarkup(documents::UseXhtmlSyntax() ? QStringLiteral("<br />")
                                                            : QStringLiteral("<br>"));
    });
    // The document type is tested on each run, not at installation. Markdown has no enclosing
    // element, so the outer texts are empty and only a line prefix is passed; the constant "1. "
    // suffices because Markdown numbers the items itself.
    auto list = [](bool Numbered) {
        return [Numbered](QAction *) {
            if (documents::GetActiveDocType() == documents::dtMarkdown)
                documents::WrapLinesAsList(QString(),
                                           Numbered ? QStringLiteral("1. ") : QStringLiteral("- "),
                                           QString(), QString());
            else
                documents::WrapLinesAsList(
                    Numbered ? QStringLiteral("<ol>") : QStringLiteral("<ul>"),
                    indentUnit() + QStringLiteral("<li>"), QStringLiteral("</li>"),
                    Numbered ? QStringLiteral("</ol>") : QStringLiteral("</ul>"));
        };
    };
    A.SetHandler("ActHTMLOList", list(true));
    A.SetHandler("ActHTMLUList", list(false));
    // The level is captured by value, as the loop variable is gone when the handler runs. Level 3
    // gives "### " with no closing text in Markdown, and an h3 pair otherwise.
    for (int level = 1; level <= 6; ++level)
        A.SetHandler(QStringLiteral("ActH%1").arg(level), [level](QAction *) {
            if (documents::GetActiveDocType() == documents::dtMarkdown)
                documents::WrapWithTags(QString(level, u'#') + u' ', QString());
            else
                documents::WrapWithTags(QStringLiteral("<h%1>").arg(level),
                                        QStringLiteral("</h%1>").arg(level));
        });
    // HTML5 dropped the big element, so both directions use a styled span there; other documents
    // get the big and small elements.
    auto size = [](bool Bigger) {
        return [Bigger](QAction *) {
            if (documents::IsHtml5Document())
                documents::WrapInStyledSpan(QStringLiteral("font-size"),
                                            Bigger ? QStringLiteral("larger")
                                                   : QStringLiteral("smaller"));
            else
                documents::WrapWithTags(
                    Bigger ? QStringLiteral("<big>") : QStringLiteral("<small>"),
                    Bigger ? QStringLiteral("</big>") : QStringLiteral("</small>"));
        };
    };
    A.SetHandler("ActHTMLBig", size(true));
    A.SetHandler("ActHTMLSmall", size(false));
    A.SetHandler("ActHTMLStyle", [](QAction *) {
        QString open = QStringLiteral("<style type=\"text/css\">\r\n");
        QString close = QStringLiteral("\r\n</style>");
        // In XHTML the style text is parsed as XML, so a CDATA section keeps "<" and "&" in it
        // from being read as markup. Its markers sit inside CSS comments to stay invisible to the
        // style sheet. The opening marker is appended and the closing one prepended, so that both
        // lie within the style element.
        if (documents::UseXhtmlSyntax()) {
            open += QStringLiteral("/*<![CDATA[*/\r\n");
            close = QStringLiteral("\r\n/*]]>*/") + close;
        }
        documents::InsertIntoHead(open, close);
        refreshStates();
    });
    A.SetHandler("ActAddLineBreaks", withForm([](TChildForm &F) {
                     const QString br = documents::UseXhtmlSyntax() ? QStringLiteral("<br />")
                                                                    : QStringLiteral("<br>");
                     // An empty selection is left alone. The replacement carries its own CR LF
                     // after the tag, so the source keeps its separate lines.
                     QString text = F.Editor->GetSelText();
                     if (text.isEmpty())
                         return;
                     text = foundation::ReplaceLineBreaks(text, br + QStringLiteral("\r\n"), false);
                     F.Editor->SetSelText(text);
                 }));
}

} // namespace shell
