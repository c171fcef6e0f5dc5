#pragma once

// The tab list of a document tab group: one item per tab, with captions
// made unique from the documents' folders when two tabs would read alike.

#include <QAction>
#include <QPointer>
#include <QStringList>

namespace shell {

class TDocumentArea;
class TDocumentTabGroup;

// Equal captions grow, from the right, by components of their documents'
// paths until they differ, at most ten components long. Captions of
// entries without a file name are left as they are.
QStringList MakeUniqueTabCaptions(const QStringList &Captions, const QStringList &FileNames);

// The last Count components of a path, joined by "/".
QString LastPathComponents(const QString &Path, int Count);

class TTabMenuItem : public QAction {
    Q_OBJECT
public:
    TTabMenuItem(QObject *Owner, int TabIndex, TDocumentTabGroup *TabZone);
    // Brings the tab forward; a tab scrolled out of the strip first moves
    // to the front of it.
    void Click();

    TDocumentTabGroup *TabZone() const { return FTabZone; }
    int Index() const { return FIndex; }

private:
    QPointer<TDocumentTabGroup> FTabZone;
    int FIndex;
};

class TTabsMenuIntercepter {
public:
    // Gives every tab group of the area the unique-caption tab list.
    static void AssignTabsMenuEvent(TDocumentArea *Area);
};

} // namespace shell
