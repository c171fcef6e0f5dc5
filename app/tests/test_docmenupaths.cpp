// The menu paths the README and the guides name, checked against the menus
// of the real main window, so the documents cannot send a reader to a menu
// item that moved or never existed. Paths are written in bold with " > "
// between the steps ("**View > Synchronize Preview**"); every such path of
// every Markdown file is read from the files themselves, so a path added to
// the documents is checked without touching this test.

#include "app/tests/WholeProgram.h"
#include "testing/TestFolders.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace {

// A caption as the reader sees it: no accelerator marks, no trailing dots.
QString plainCaption(QString Text)
{
    Text.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    Text = Text.trimmed();
    while (Text.endsWith(QLatin1Char('.')) || Text.endsWith(QChar(0x2026)))
        Text.chop(1);
    return Text.trimmed();
}

struct DocPath {
    QString File;
    int Line = 0;
    QStringList Steps;
};

QStringList markdownFiles()
{
    const QDir root(testing_support::sourceDir());
    QStringList files{root.filePath(QStringLiteral("README.md"))};
    const QDir docs(root.filePath(QStringLiteral("docs")));
    for (const QString &name : docs.entryList({QStringLiteral("*.md")}, QDir::Files, QDir::Name))
        files << docs.filePath(name);
    return files;
}

// Bold spans holding " > ", read paragraph by paragraph as Markdown joins
// its lines, so a path wrapped over two lines is one path. A span never
// runs past its paragraph, so a stray "**" cannot swallow the rest.
QList<DocPath> pathsOf(const QString &File, QStringList &Unmarked, const QStringList &TopMenus)
{
    QList<DocPath> paths;
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly))
        return paths;
    static const QRegularExpression bold(QStringLiteral("\\*\\*([^*]+?)\\*\\*"));
    static const QRegularExpression itemStart(QStringLiteral("^\\s*([-*]|\\d+\\.)\\s"));
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    const QString name = QFileInfo(File).fileName();
    QString text;
    QList<int> starts; // where each joined line begins in text
    int firstLine = 0;
    auto lineAt = [&](qsizetype Offset) {
        int n = 0;
        while (n + 1 < starts.size() && starts.at(n + 1) <= Offset)
            ++n;
        return firstLine + n + 1;
    };
    auto flush = [&] {
        QString rest = text;
        for (auto it = bold.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            const QString span = m.captured(1);
            if (span.contains(QStringLiteral(" > ")))
                paths.append({File, lineAt(m.capturedStart()), span.split(QStringLiteral(" > "))});
            rest.replace(m.capturedStart(), m.capturedLength(),
                         QString(m.capturedLength(), QLatin1Char(' ')));
        }
        // A menu path written outside bold would escape the check.
        for (const QString &top : TopMenus)
            for (qsizetype at = rest.indexOf(top + QStringLiteral(" > ")); at >= 0;
                 at = rest.indexOf(top + QStringLiteral(" > "), at + 1))
                if (at == 0 || !rest.at(at - 1).isLetterOrNumber())
                    Unmarked << QStringLiteral("%1:%2: %3 > ... not in bold")
                                    .arg(name)
                                    .arg(lineAt(at))
                                    .arg(top);
        text.clear();
        starts.clear();
    };
    bool inCode = false;
    for (int i = 0; i < lines.size(); ++i) {
        const QString line = lines.at(i).trimmed();
        if (line.startsWith(QStringLiteral("```"))) {
            flush();
            inCode = !inCode;
            continue;
        }
        if (inCode)
            continue;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')) ||
            itemStart.match(lines.at(i)).hasMatch())
            flush();
        if (line.isEmpty())
            continue;
        if (text.isEmpty())
            firstLine = i;
        else
            text += QLatin1Char(' ');
        starts << int(text.size());
        text += line;
    }
    flush();
    return paths;
}

class DocumentMenuPaths : public WholeProgram {
protected:
    // The menu bar's menus by their captions.
    QList<QAction *> topItems() const { return window->menuBar()->actions(); }

    QStringList topCaptions() const
    {
        QStringList captions;
        for (QAction *a : topItems())
            if (a->menu() && a->isVisible())
                captions << plainCaption(a->text());
        return captions;
    }

    // File holds a "New" command and a "New" submenu: a step with more
    // steps after it takes the submenu.
    static QAction *child(const QList<QAction *> &Items, const QString &Caption, bool WantMenu)
    {
        QAction *found = nullptr;
        for (QAction *a : Items)
            if (!a->isSeparator() && plainCaption(a->text()) == plainCaption(Caption)) {
                if (!found || (WantMenu && a->menu() && !found->menu()))
                    found = a;
            }
        return found;
    }

    static QStringList captionsOf(const QList<QAction *> &Items)
    {
        QStringList captions;
        for (QAction *a : Items)
            if (!a->isSeparator())
                captions << plainCaption(a->text());
        return captions;
    }

    // Empty when the path reaches a menu item; else what went wrong.
    QString follow(const QStringList &Steps) const
    {
        QList<QAction *> items = topItems();
        for (int i = 0; i < Steps.size(); ++i) {
            QAction *a = child(items, Steps.at(i), i + 1 < Steps.size());
            if (!a)
                return QStringLiteral("no \"%1\" among: %2")
                    .arg(Steps.at(i), captionsOf(items).join(QStringLiteral(", ")));
            if (i + 1 == Steps.size())
                return QString();
            QMenu *menu = a->menu();
            if (!menu)
                return QStringLiteral("\"%1\" is a command, not a menu").arg(Steps.at(i));
            // Menus filled as they open (recent files, browsers, layouts).
            emit menu->aboutToShow();
            items = menu->actions();
        }
        return QString();
    }
};

TEST_F(DocumentMenuPaths, EveryMenuPathTheDocumentsNameExists)
{
    const QStringList tops = topCaptions();
    ASSERT_TRUE(tops.contains(QStringLiteral("File"))) << tops.join(", ").toStdString();
    QStringList unmarked;
    QList<DocPath> paths;
    for (const QString &file : markdownFiles()) {
        const QList<DocPath> found = pathsOf(file, unmarked, tops);
        // A file that names no path at all means the notation drifted and
        // nothing of it would be checked.
        EXPECT_FALSE(found.isEmpty()) << file.toStdString() << " names no menu path in bold";
        paths << found;
    }
    for (const DocPath &p : std::as_const(paths)) {
        const QString fault = follow(p.Steps);
        EXPECT_TRUE(fault.isEmpty())
            << QFileInfo(p.File).fileName().toStdString() << ":" << p.Line << ": "
            << p.Steps.join(" > ").toStdString() << ": " << fault.toStdString();
    }
    EXPECT_TRUE(unmarked.isEmpty()) << unmarked.join("\n").toStdString();
}

// The reader of the documents finds what the check relies on: captions
// compared without accelerators or trailing dots, submenus opened as the
// user opens them, and a wrong step named with the items that are there.
TEST_F(DocumentMenuPaths, FollowsSubmenusAndNamesAWrongStep)
{
    struct Case {
        QStringList Steps;
        bool Found;
        const char *Fault;
    };
    const Case cases[] = {
        {{"View", "Synchronize Preview"}, true, ""},
        {{"Search", "Go To"}, true, ""},
        {{"File", "New", "New Style Sheet Wizard"}, true, ""},
        {{"Tools", "Synchronize with Cursor"}, false, "among"},
        {{"Options", "Preferences", "Interface Style"}, false, "is a command"},
        {{"Nowhere", "Open"}, false, "among: File"},
    };
    for (const Case &c : cases) {
        const QString fault = follow(c.Steps);
        EXPECT_EQ(fault.isEmpty(), c.Found)
            << c.Steps.join(" > ").toStdString() << ": " << fault.toStdString();
        EXPECT_TRUE(fault.contains(QLatin1String(c.Fault))) << fault.toStdString();
    }
}

} // namespace
