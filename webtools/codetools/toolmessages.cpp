/*
 * Turns a tool's raw error text into a message with a place and lists messages in the Output
 * panel. The place is read from the text, then put in front of its first line to form the row's
 * caption. Listing starts by preparing the panel, which is created on demand if there is a main
 * window.
 */
#include "webtools/codetools/toolmessages.h"

#include "search/output/pnOutput.h"
#include "shell/layout/toolpanels.h"
#include "shell/mainwindow/pernolyu.h"

#include <QHeaderView>
#include <QRegularExpression>
#include <QTreeWidget>

namespace webtools {

TToolMessage ToolErrorMessage(const QString &Error, int BaseLine)
{
    TToolMessage m;
    QString text = Error;
    static const QRegularExpression prefix(QStringLiteral("^\\[([0-9]+)\\] ?"),
                                           QRegularExpression::MultilineOption);
    int line = 0;
    if (const QRegularExpressionMatch p = prefix.match(text); p.hasMatch()) {
        line = p.captured(1).toInt();
        text.remove(prefix);
    }
    // Prettier (PostCSS) ends its message with "(3:5)"; Terser and CSSO get
    // "(line 3, column 5)" from the page scripts.
    static const QRegularExpression place(
        QStringLiteral("\\((?:line )?([0-9]+)(?::|, column )([0-9]+)\\)"));
    if (const QRegularExpressionMatch p = place.match(text); p.hasMatch()) {
        const int l = p.captured(1).toInt();
        if (line == 0 || l == line) {
            line = l;
            m.Column = p.captured(2).toInt();
        }
    }
    // Without a line found, Line stays 0 and BaseLine is not used.
    if (line > 0)
        m.Line = BaseLine + line;
    m.Text = text.trimmed();
    return m;
}

QString ToolMessageCaption(const TToolMessage &Message)
{
    const QString first = Message.Text.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (Message.Line <= 0)
        return first;
    if (Message.Column > 0)
        return QStringLiteral("Line %1:%2: %3").arg(Message.Line).arg(Message.Column).arg(first);
    return QStringLiteral("Line %1: %2").arg(Message.Line).arg(first);
}

search::TpnOutput *PrepareMessageList(const QString &Title, editor::TCustomEasyEdit *Editor)
{
    shell::ShowOutputPanel(true);
    if (!search::pnOutput() && shell::Mirovel())
        search::CreateOutputPanel(shell::Mirovel());
    search::TpnOutput *panel = search::pnOutput();
    // Still null when there is no main window to create the panel in; callers then report another
    // way.
    if (!panel)
        return nullptr;
    panel->Initialize();
    if (Editor)
        panel->SetMessageEditor(Editor);
    panel->lvOutput->setHeaderLabels({Title});
    panel->lvOutput->setHeaderHidden(false);
    return panel;
}

bool ShowToolMessages(const QString &Title, const QList<TToolMessage> &Messages,
                      editor::TCustomEasyEdit *Editor)
{
    search::TpnOutput *panel = PrepareMessageList(Title, Editor);
    if (!panel)
        return false;
    QTreeWidget *list = panel->lvOutput;
    QTreeWidgetItem *last = nullptr;
    for (const TToolMessage &m : Messages) {
        last = panel->AddMessage(ToolMessageCaption(m), m.Kind);
        if (m.Text.contains(QLatin1Char('\n')))
            last->setToolTip(0, m.Text);
    }
    // Brings the first message into view, whatever the number of rows; last is null for an empty
    // list.
    if (last)
        list->scrollToItem(list->topLevelItem(0));
    return true;
}

} // namespace webtools
