// The two informational tools the AI tool set shares with the agents: where
// a PHP symbol is declared, and what the IDE offers.

#include "agents/bridge/idetools.h"
#include "agents/log/agentlog.h"
#include "agents/tools/AITools.h"
#include "agents/tools/toolfiles.h"

#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "foundation/myunicode.h"
#include "language/langutil_php.h"
#include "language/libraries/externalLibraryAPI_collect.h"
#include "language/libraries/externalLibraryAPI_project.h"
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
    // document's own folder when it lies elsewhere), no link followed; a
    // file that cannot be read so shows no lines.
    QString text;
    ReadProjectText(platform::confinementRootOf(GetToolRootFolder(), Path), Path, text);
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
        if (!root.isEmpty()) {
            language::TPhpItems lib;
            language::GetLibItemsPHP(kSymbolKinds, lib, false, QString(), true, false);
            items += lib;
        }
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

QString GetIDEInfo(const QString &)
{
    QString r = QStringLiteral("# IDE name\r\n") + AgentIdeName() +
                QStringLiteral("\r\n# UI language\r\nEnglish\r\n\r\nSome of the provided info "
                               "below is in English but note that the user might be using a "
                               "different UI language.\r\n\r\n<main_menu>\r\n");
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = qobject_cast<QMainWindow *>(w); main && main->menuBar()) {
            r += shell::GetMainMenuText(main->menuBar());
            break;
        }
    r += QStringLiteral("</main_menu>");
    return r;
}

} // namespace agents
