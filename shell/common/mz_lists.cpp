#include "shell/common/mz_lists.h"

#include "foundation/registryAPI.h"

namespace shell {

QString EscapeValue(const QString &Text)
{
    QString s = Text;
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('='), QStringLiteral("\\e"));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    return s;
}

QString UnescapeValue(const QString &Text)
{
    QString out;
    out.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar c = Text.at(i);
        if (c != QLatin1Char('\\')) {
            out += c;
            continue;
        }
        if (++i >= Text.size())
            break;
        switch (Text.at(i).unicode()) {
        case 'n':
            out += QStringLiteral("\r\n");
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'e':
            out += QLatin1Char('=');
            break;
        default:
            out += Text.at(i);
            break;
        }
    }
    return out;
}

bool LoadHistoryListFromRegistry(QStringList &List, const QString &Key, bool UseFile)
{
    List.clear();
    try {
        foundation::TRegistryAPI reg(UseFile);
        if (!reg.OpenKeyReadOnly(Key))
            return false;
        for (int i = 0;; ++i) {
            const QString name = QString::number(i);
            if (!reg.ValueExists(name))
                break;
            List << reg.ReadString(name);
        }
        return true;
    } catch (const foundation::ERegistryException &) {
        return false;
    }
}

bool WriteHistoryListToRegistry(const QStringList &List, const QString &Key, bool UseFile,
                                int FirstIndex)
{
    try {
        foundation::TRegistryAPI reg(UseFile);
        if (!reg.OpenKey(Key, true))
            return false;
        for (int i = 0; reg.ValueExists(QString::number(i)); ++i)
            reg.DeleteValue(QString::number(i));
        int n = 0;
        if (FirstIndex >= 0 && FirstIndex < List.size())
            reg.WriteString(QString::number(n++), List.at(FirstIndex));
        for (int i = 0; i < List.size(); ++i)
            if (i != FirstIndex)
                reg.WriteString(QString::number(n++), List.at(i));
        return true;
    } catch (const foundation::ERegistryException &) {
        return false;
    }
}

void SaveHistoryListToRegistry(const QStringList &List, const QString &Key, bool UseFile,
                               int FirstIndex)
{
    if (!List.isEmpty())
        WriteHistoryListToRegistry(List, Key, UseFile, FirstIndex);
}

} // namespace shell
