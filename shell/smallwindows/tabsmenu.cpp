/*
 * Fills a tab group's list menu with one checkable item per tab. The builder installed on the
 * document area first collects tab texts and file names, then lengthens equal captions with folder
 * names, and then adds the items to the menu. Choosing an item runs Click, which makes its tab
 * current and moves focus to the page.
 */
#include "shell/smallwindows/tabsmenu.h"

#include "foundation/services.h"
#include "shell/mainwindow/docarea.h"
#include "shell/services.h"

#include <QMenu>
#include <QTabBar>

namespace shell {

namespace {

// Ten components at most: a deeper folder tree would give captions nobody reads.
constexpr int kMaxCaptionDepth = 9;

} // namespace

// Accepts both kinds of slash: C:\site\css\main.css with a Count of 2 gives css/main.css. A Count
// beyond the number of parts gives them all, without a leading slash.
QString LastPathComponents(const QString &Path, int Count)
{
    QString normal = Path;
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = normal.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.mid(qMax<qsizetype>(0, parts.size() - Count)).join(QLatin1Char('/'));
}

QStringList MakeUniqueTabCaptions(const QStringList &Captions, const QStringList &FileNames)
{
    QStringList captions = Captions;
    const qsizetype n = captions.size();
    // The two lists are matched by position, so unequal lengths leave the captions alone. So does
    // a single empty file name, for the whole list.
    if (FileNames.size() != n)
        return captions;
    for (const QString &name : FileNames)
        if (name.isEmpty())
            return captions;
    QList<int> depth(n, 0);
    for (qsizetype j = 0; j < n; ++j) {
        for (qsizetype k = j + 1; k < n; ++k) {
            if (captions.at(k) != captions.at(j))
                continue;
            // The first pass already adds a folder. For /x/css/a.css and /y/css/a.css it gives
            // css/a.css twice, and the second gives x/css/a.css and y/css/a.css. The depth limit
            // ends the loop for two tabs on the same file.
            do {
                ++depth[k];
                captions[j] = LastPathComponents(FileNames.at(j), depth[k] + 1);
                captions[k] = LastPathComponents(FileNames.at(k), depth[k] + 1);
            } while (captions.at(j) == captions.at(k) && depth[k] < kMaxCaptionDepth);
            // The loop rebuilt captions[j] at the depth of k; if an earlier match had taken it
            // deeper, the longer caption is put back.
            depth[j] = qMax(depth[j], depth[k]);
            captions[j] = LastPathComponents(FileNames.at(j), depth[j] + 1);
        }
    }
    return captions;
}

TTabMenuItem::TTabMenuItem(QObject *Owner, int TabIndex, TDocumentTabGroup *TabZone)
    : QAction(Owner), FTabZone(TabZone), FIndex(TabIndex)
{
    setText(TabZone->tabText(TabIndex));
    setCheckable(true);
    setChecked(TabZone->currentIndex() == TabIndex);
    connect(this, &QAction::triggered, this, &TTabMenuItem::Click);
}

void TTabMenuItem::Click()
{
    // The index dates from when the menu was built. By the time of the click the group may be gone
    // or hold fewer tabs.
    if (!FTabZone || FIndex < 0 || FIndex >= FTabZone->count())
        return;
    int index = FIndex;
    QTabBar *bar = FTabZone->tabBar();
    // An empty intersection means the tab is scrolled out of the strip. After the move it stands
    // at 0, so the lookups below must use the new index.
    if (bar->rect().intersected(bar->tabRect(index)).isEmpty()) {
        bar->moveTab(index, 0);
        index = 0;
    }
    FTabZone->setCurrentIndex(index);
    if (QWidget *w = FTabZone->widget(index))
        w->setFocus();
}

void TTabsMenuIntercepter::AssignTabsMenuEvent(TDocumentArea *Area)
{
    Area->TabListMenuBuilder = [](TDocumentTabGroup *Group, QMenu *Menu) {
        QList<TTabMenuItem *> items;
        QStringList captions, files;
        for (int i = 0; i < Group->count(); ++i) {
            // The menu owns the item, so it goes when the menu does.
            auto *item = new TTabMenuItem(Menu, i, Group);
            items << item;
            captions << item->text();
            foundation::TChildFormAccess *doc =
                Hooks().Documents.Access ? Hooks().Documents.Access(Group->widget(i)) : nullptr;
            // Without the hook or a document behind the page the name stays empty, and
            // MakeUniqueTabCaptions then keeps the plain tab texts.
            files << (doc ? doc->FileName() : QString());
        }
        captions = MakeUniqueTabCaptions(captions, files);
        for (int i = 0; i < items.size(); ++i) {
            items[i]->setText(captions.at(i));
            Menu->addAction(items[i]);
        }
    };
}

} // namespace shell
