#include "testing/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <clocale>
#include <string>

namespace testing_support {

QString dataDir() { return QStringLiteral(CORVANE_DATA_DIR); }

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return QFileInfo(path).absoluteFilePath();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

bool withCommaDecimalLocale(const std::function<void()> &fn)
{
    const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "C.UTF-8"};
    std::string old = std::setlocale(LC_NUMERIC, nullptr);
    const char *chosen = nullptr;
    for (const char *c : candidates) {
        if (std::setlocale(LC_NUMERIC, c) && std::localeconv()->decimal_point[0] == ',') {
            chosen = c;
            break;
        }
    }
    QLocale oldQt;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    if (chosen)
        fn();
    else
        fn(); // Qt's default locale is still German, which covers QLocale-based code
    std::setlocale(LC_NUMERIC, old.c_str());
    QLocale::setDefault(oldQt);
    return chosen != nullptr;
}

} // namespace testing_support
