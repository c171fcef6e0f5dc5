// The two informational tools the AI tool set shares with the agents: where
// a PHP symbol is declared, and what the IDE offers.

#include "agents/bridge/idetools.h"
#include "agents/log/agentlog.h"
#include "agents/tools/AITools.h"
#include "agents/tools/toolfiles.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/myunicode.h"
#include "foundation/proclib.h"
#include "language/langutil_php.h"
#include "language/libraries/externalLibraryAPI_collect.h"
#include "language/libraries/externalLibraryAPI_project.h"
#include "shell/commands/frmShortcuts.h"
#include "shell/datamodule/dmMain.h"
#include "shell/datamodule/mz_messages.h"
#include "shell/layout/toolpanels.h"

#include <QApplication>
#include <QFileInfo>
#include <QMainWindow>
#include <QMap>
#include <QMenuBar>

#include <algorithm>
#include <stdexcept>

namespace agents {

namespace {

constexpr std::uint16_t kSymbolKinds = 108; // class, function, property, constant

bool matches(const language::TPhpItem &Item, const QString &Symbol)
{
    return Symbol == Item.Name || Symbol == Item.ClassName + QStringLiteral("::") + Item.Name ||
           Symbol == Item.ClassName + u'.' + Item.Name ||
           Symbol == Item.ClassName + QStringLiteral("->") + Item.Name;
}

QString contextBlock(const QString &Path, QList<int> Positions)
{
    QString out = QStringLiteral("# ") + Path + QStringLiteral("\r\n");
    // The lines go to the model: read beneath the tool root (the active
    // document's own folder when it lies elsewhere), no link followed. A file
    // the index names that cannot be read so (gone since, or behind a link)
    // fails the tool with the reason, rather than passing for a file without
    // the symbol.
    QString text;
    const TAgentPath where = ToolPathOf(Path);
    const TFileAccess read = where.Refusal.isEmpty()
                                 ? ReadAgentText(where, text)
                                 : TFileAccess{TFileAccess::Refused, ELOOP, where.Refusal};
    if (!read)
        throw std::runtime_error((Path + QStringLiteral(": ") + read.message).toStdString());
    const QStringList lines = documents::SplitTextLines(text);
    QList<int> starts;
    int at = 0;
    for (const QString &l : lines) {
        starts << at;
        at += int(l.size()) + 2;
    }
    std::sort(Positions.begin(), Positions.end());
    QList<QPair<int, int>> ranges;
    for (int pos : Positions) {
        if (pos < 1 || pos > at)
            continue;
        const int line = int(std::upper_bound(starts.begin(), starts.end(), pos - 1) -
                             starts.begin()); // 1-based
        const int from = std::max(1, line - 1), to = std::min(int(lines.size()), line + 1);
        if (!ranges.isEmpty() && from <= ranges.last().second)
            ranges.last().second = std::max(ranges.last().second, to);
        else
            ranges.append({from, to});
    }
    for (int i = 0; i < ranges.size(); ++i) {
        if (i > 0)
            out += QStringLiteral("----\r\n");
        for (int l = ranges[i].first; l <= ranges[i].second; ++l)
            out += QString::asprintf("%3d | ", l) + lines[l - 1] + QStringLiteral("\r\n");
    }
    out += QStringLiteral("----\r\n");
    return out;
}

} // namespace

QString SearchPhpSymbols(const QString &Symbol)
{
    QString projectName;
    language::TProjectFolder project;
    QString root;
    if (language::CurrentProjectHook && language::CurrentProjectHook(projectName, project))
        root = project.RootFolder;
    language::TPhpItems items;
    if (documents::TChildForm *f = documents::GetActiveChild()) {
        language::TPhpItems parsed, kept;
        language::ParsePhpItems(f->TextWithBreaks(), false, false, parsed);
        language::FilterPhpItemsByType(kSymbolKinds, parsed, kept);
        for (language::TPhpItem &i : kept)
            i.FilePath = f->FName;
        items += kept;
    }
    // The project's own declarations are known without a document open.
    if (!root.isEmpty()) {
        language::TPhpItems lib;
        language::GetLibItemsPHP(kSymbolKinds, lib, false, QString(), true, false);
        items += lib;
    }
    QMap<QString, QList<int>> byPath;
    for (const language::TPhpItem &i : items)
        if (matches(i, Symbol) && !i.FilePath.isEmpty())
            byPath[i.FilePath] << i.Start;
    QString out;
    for (auto it = byPath.cbegin(); it != byPath.cend(); ++it)
        out += contextBlock(it.key(), it.value());
    return out;
}

namespace {

// The lines of a help file beside the program, each followed by a break;
// empty when it is missing, unreadable or holds no lines.
QString helpFileLines(const QString &Name)
{
    QByteArray bytes;
    if (!ReadOwnFile(IdeHelpFolder() + Name, bytes, 4 * 1024 * 1024))
        return {};
    QString out;
    for (const QString &line : documents::SplitTextLines(QString::fromUtf8(bytes)))
        out += line + QStringLiteral("\r\n");
    return out;
}

QString section(const QString &Tag, const QString &Body)
{
    if (Body.isEmpty())
        return {};
    return QStringLiteral("\r\n<") + Tag + QStringLiteral(">\r\n") + Body +
           QStringLiteral("\r\n</") + Tag + u'>';
}

QString keyboardShortcuts()
{
    try {
        // The dialog's list is what the user sees; it is made, read and
        // dropped unseen (closing it would write keyboard.ini).
        shell::TfmShortcuts dialog;
        dialog.LoadShortcuts();
        QString out = QStringLiteral("IDE Keyboard Shortcuts:\r\n=======================\r\n");
        bool any = false;
        for (int i = 0; i < dialog.RowCount(); ++i) {
            const QString key = dialog.RowShortcut(i);
            if (key.isEmpty())
                continue;
            out += QString::asprintf("%-35s %s", qUtf8Printable(dialog.RowCaption(i)),
                                     qUtf8Printable(key)) +
                   QStringLiteral("\r\n");
            any = true;
        }
        return any ? out : QString();
    } catch (...) {
        return {};
    }
}

QString interfaceLanguage()
{
    if (shell::TDataMain *data = shell::TDataMain::Instance())
        return data->Language().Language();
    return QStringLiteral("English");
}

} // namespace

QString IdeHelpFolder()
{
    return foundation::GetExeDir() + QStringLiteral("data/scripts/aichat/data/");
}

QString GetIDEInfo(const QString &)
{
    QString r = QStringLiteral("# IDE name\r\n") + AgentIdeName() +
                QStringLiteral("\r\n# UI language\r\n") + interfaceLanguage() +
                QStringLiteral("\r\n\r\nSome of the provided info below is in English but note "
                               "that the user might be using a different UI language.\r\n\r\n"
                               "<main_menu>\r\n");
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w); main && main->menuBar()) {
            r += shell::GetMainMenuText(main->menuBar());
            break;
        }
    r += QStringLiteral("</main_menu>");
    r += section(QStringLiteral("ide_help"), helpFileLines(QStringLiteral("ide_help.dat")));
    r += section(QStringLiteral("preferences_settings"),
                 helpFileLines(QStringLiteral("ide_preferences_settings.dat")));
    r += section(QStringLiteral("keyboard_shortcuts"), keyboardShortcuts());
    return r;
}

} // namespace agents
