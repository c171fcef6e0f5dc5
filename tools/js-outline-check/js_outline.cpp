// Prints the JavaScript outline of each file named on standard input (one per
// line) as one JSON object per file: every item of the tree that is a
// definition, with its kind, name and 1-based start. For check.mjs.

#include "language/langutil_jsitems.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>
#include <vector>

using namespace language;

int main()
{
    QTextStream in(stdin);
    QString path;
    while (in.readLineInto(&path)) {
        path = path.trimmed();
        if (path.isEmpty())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(f.readAll());
        const bool html =
            path.endsWith(QLatin1String(".html")) || path.endsWith(QLatin1String(".htm"));
        int caret = 1;
        TPArrJsItems items;
        ParseJsItems(text, html, caret, path, true, items);
        QJsonArray out;
        std::vector<const TJsItem *> open;
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            open.push_back(it->get());
        while (!open.empty()) {
            const TJsItem *i = open.back();
            open.pop_back();
            if (!i->IsRef)
                out << QJsonArray{int(i->ItemType), i->Name, i->Start};
            for (auto it = i->Childs.rbegin(); it != i->Childs.rend(); ++it)
                open.push_back(it->get());
        }
        FreeJsItems(items);
        const QJsonObject o{{QStringLiteral("file"), path}, {QStringLiteral("items"), out}};
        std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    return 0;
}
