/*
 * Pure helpers that turn remote names, permission texts and host names into forms the rest of the
 * connection code can use. Permissions pass through a decimal number whose digits are the octal
 * ones: PermissionsToOctal makes it from text, ChmodValueToMode turns it into bits, and
 * AttributesOf chains the two for a listing entry. SafeLocalPath builds on IsSafeLocalName to map
 * a server's name to a path below a local folder. No state is kept between calls.
 */
#include "publishing/ftp/remotepaths.h"

#include "publishing/ftp/remoteclient.h"

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringList>

namespace publishing {

QString AbsoluteRemotePath(const QString &CurrentDir, const QString &Name)
{
    if (Name.startsWith(QLatin1Char('/')))
        return Name;
    // An empty folder counts as the root, so "b" becomes "/b"; a trailing backslash is accepted as
    // a separator too.
    if (CurrentDir.isEmpty() ||
        !(CurrentDir.endsWith(QLatin1Char('/')) || CurrentDir.endsWith(QLatin1Char('\\'))))
        return CurrentDir + QLatin1Char('/') + Name;
    return CurrentDir + Name;
}

QString ParentRemoteDir(const QString &Path)
{
    const int slash = Path.lastIndexOf(QLatin1Char('/'));
    // Covers both "/a" (slash at 0) and "a" (no slash, -1); "/a/b" has its slash at 2 and gives
    // "/a".
    if (slash <= 0)
        return QStringLiteral("/");
    return Path.left(slash);
}

QString ExtractRemoteExt(const QString &Name)
{
    const QString n = Name.startsWith(QLatin1Char('.')) ? Name.mid(1) : Name;
    const int dot = n.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : n.mid(dot);
}

bool IsAsciiExtension(const QString &AsciiExts, const QString &Ext)
{
    const QString e = Ext.startsWith(QLatin1Char('.')) ? Ext.mid(1) : Ext;
    // Without this test an empty extension would match an empty entry, such as the one split
    // returns for an empty list.
    if (e.isEmpty())
        return false;
    const QStringList entries = AsciiExts.split(QLatin1Char(','));
    for (const QString &entry : entries)
        if (entry.trimmed().compare(e, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

qint64 GetLocalFileSize(const QString &FileName)
{
    const QFileInfo info(FileName);
    return info.exists() ? info.size() : 0;
}

int PermissionsToOctal(const QString &Text)
{
    if (Text.size() < 10)
        return 0;
    static const char pattern[] = "rwxrwxrwx";
    // Decimal weights: no digit can exceed 7, so sums never carry. "-rwxr-x--x" gives
    // 400+200+100+40+10+1 = 751. Letters outside the pattern, such as "s", add nothing.
    static const int weight[] = {400, 200, 100, 40, 20, 10, 4, 2, 1};
    int result = 0;
    for (int i = 0; i < 9; ++i)
        if (Text.at(i + 1) == QLatin1Char(pattern[i]))
            result += weight[i];
    return result;
}

unsigned ChmodValueToMode(int ChmodValue)
{
    unsigned mode = 0;
    int v = ChmodValue < 0 ? 0 : ChmodValue;
    // Takes the lowest three decimal digits, last one first: 750 gives 0, then 5 << 3, then 7 <<
    // 6, which is 0750. Higher digits are dropped, so 1755 ends as 0755.
    for (int shift = 0; shift <= 6; shift += 3) {
        const int digit = v % 10;
        v /= 10;
        unsigned bits = 0;
        // 8 and 9 need a fourth bit, which would spill into the next group's execute bit if
        // shifted as they are.
        if (digit >= 8)
            bits = 4u | (digit == 9 ? 1u : 0u);
        else
            bits = unsigned(digit);
        mode |= bits << shift;
    }
    return mode;
}

QString ModeToPermissionText(unsigned Mode, QChar TypeLetter)
{
    QString s(TypeLetter);
    static const char letters[] = "rwx";
    // Bit 8 is the owner's read bit, and (8 - i) % 3 steps through r, w, x for each group of
    // three.
    for (int i = 8; i >= 0; --i)
        s += (Mode & (1u << i)) ? QLatin1Char(letters[(8 - i) % 3]) : QLatin1Char('-');
    return s;
}

TRemoteAttributes AttributesOf(const TRemoteFileItem &Item)
{
    TRemoteAttributes a;
    a.Size = Item.Size;
    a.Modified = Item.ModifiedDate;
    a.IsDirectory = Item.ItemType == ritDirectory;
    a.Owner = Item.OwnerName;
    a.Uid = Item.OwnerId;
    const QString &t = Item.ItemAttrib;
    // The length is tested first, which keeps at(0) and the loop below within the text.
    bool unix = t.size() == 10 && QStringLiteral("-dl").contains(t.at(0));
    static const char pattern[] = "rwxrwxrwx";
    // One letter outside the pattern rejects the whole text: "-rwsr-xr-x" leaves HasMode false
    // instead of yielding a mode with a bit missing.
    for (int i = 0; unix && i < 9; ++i)
        unix = t.at(i + 1) == QLatin1Char('-') || t.at(i + 1) == QLatin1Char(pattern[i]);
    if (unix) {
        a.HasMode = true;
        a.Mode = ChmodValueToMode(PermissionsToOctal(t));
    }
    return a;
}

bool IsIPv6Literal(const QString &Host)
{
    QString h = Host.trimmed();
    // Brackets are removed only as a pair, so "[::1]:21" keeps them and fails to parse as an
    // address.
    if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
        h = h.mid(1, h.size() - 2);
    if (!h.contains(QLatin1Char(':')))
        return false;
    QHostAddress a;
    return a.setAddress(h) && a.protocol() == QAbstractSocket::IPv6Protocol;
}

bool IsSafeLocalName(const QString &Name)
{
    if (Name.isEmpty() || Name == QLatin1String(".") || Name == QLatin1String("..") ||
        Name.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : Name) {
        const ushort u = c.unicode();
        // Both control ranges are refused, 0x00 to 0x1f with 0x7f, and 0x80 to 0x9f.
        if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || c == QLatin1Char('/') ||
            c == QLatin1Char('\\'))
            return false;
    }
    return true;
}

QString SafeLocalPath(const QString &Folder, const QString &Relative)
{
    if (Folder.isEmpty())
        return QString();
    QString rel = Relative;
    // Done before the split, so that "a\..\b" falls into three components and is refused for its
    // "..".
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Empty parts are skipped, so a leading "/" does not make the result absolute: "/x/y" lands in
    // Folder as "x/y".
    const QStringList parts = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QString();
    for (const QString &p : parts)
        if (!IsSafeLocalName(p))
            return QString();
    const QString root = QDir::cleanPath(Folder);
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + parts.join(QLatin1Char('/')));
    // The closing slash matters: without it "/data/dl2" would pass as lying inside "/data/dl". A
    // root of "/" already ends in one.
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix) ? path : QString();
}

// FTP ends a command at the line break, so a name containing one would be read by the server as a
// further command. Empty text passes.
bool IsSafeCommandText(const QString &Text)
{
    for (const QChar c : Text)
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0)
            return false;
    return true;
}

} // namespace publishing
