// Prints the PHP outline of each file named on the command line (or one per
// line on standard input) as one JSON object per file, in the categories of
// reference.php: classes, functions, methods, properties, constants, and the
// constants of define() calls.

#include "language/langutil_php.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include <cstdio>

using namespace language;

namespace {

QString lastPart(const QString &name)
{
    return name.mid(name.lastIndexOf(u'\\') + 1);
}

void list(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QString text = QString::fromUtf8(f.readAll());
    TPhpItems items;
    ParsePhpItems(text, false, false, items);
    QJsonArray classes, functions, methods, properties, constants, defines;
    for (const TPhpItem &i : items) {
        switch (i.ItemType) {
        case pitClass:
            // The tokenizer lists no name for `new class { ... }`; its
            // methods and properties are counted all the same.
            if (i.Name != QLatin1String(kAnonymousClassName))
                classes << lastPart(i.Name);
            break;
        case pitFunction:
            if (i.Name.isEmpty())
                break;
            (i.ClassName.isEmpty() ? functions : methods) << lastPart(i.Name);
            break;
        case pitProperty:
            properties << i.Name;
            break;
        case pitConstant:
            // define() items start at their keyword, the others at "const" or "case".
            (text.mid(i.Start - 1, 6).compare(QLatin1String("define"), Qt::CaseInsensitive) == 0
                 ? defines
                 : constants)
                << lastPart(i.Name);
            break;
        default:
            break;
        }
    }
    QJsonObject o{{QStringLiteral("file"), path},           {QStringLiteral("class"), classes},
                  {QStringLiteral("function"), functions},  {QStringLiteral("method"), methods},
                  {QStringLiteral("property"), properties}, {QStringLiteral("constant"), constants},
                  {QStringLiteral("define"), defines}};
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1) {
        for (int i = 1; i < argc; ++i)
            list(QString::fromLocal8Bit(argv[i]));
        return 0;
    }
    QTextStream in(stdin);
    QString line;
    while (in.readLineInto(&line))
        if (!line.trimmed().isEmpty())
            list(line.trimmed());
    return 0;
}
