/*
 * Turns the text of FTP directory listings into TRemoteFileItem records. ParseListing cuts the raw
 * bytes into lines, decodes each by itself and hands it to ParseMlsdLine or ParseListLine, as its
 * Mlsd argument says; ParseListLine tries the Unix form and then the DOS form. A line that the
 * chosen parser rejects is dropped without an error. Nothing is remembered from one line to the
 * next, and the current time comes in as Now, which only the Unix form uses. SplitUnixListLine
 * stands apart and takes just the owner and group from a line.
 */
#include "publishing/ftp/ftplisting.h"

#include "publishing/ftp/remotepaths.h"

#include "platform/Windows1252.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QTimeZone>

namespace publishing {

namespace {

// Gives local time, or an invalid QDateTime when the value is too short or its first 14 characters
// are no date.
QDateTime parseMlsdTime(const QString &Value)
{
    // YYYYMMDDHHMMSS[.sss], always UTC.
    if (Value.size() < 14)
        return {};
    const QDateTime t = QDateTime::fromString(Value.left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (!t.isValid())
        return {};
    // The parse above knows nothing of UTC, so only its date and time parts are taken over and
    // labelled as UTC here.
    QDateTime utc(t.date(), t.time(), QTimeZone::utc());
    const int dot = Value.indexOf(QLatin1Char('.'));
    if (dot == 14) {
        // Padding on the right makes the digits a decimal fraction: ".5" becomes "500", that is
        // 500 ms and not 5. Digits after the third are cut off.
        const QString frac = Value.mid(15, 3).leftJustified(3, QLatin1Char('0'));
        utc = utc.addMSecs(frac.toInt());
    }
    return utc.toLocalTime();
}

// Gives 1 to 12, or 0 for no month. Only the first three letters count, so "June" gives 6, but
// "marketing" gives 3 as well; parseUnix therefore also limits the length of the word.
int monthOf(const QString &Name)
{
    static const char *names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                  "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString n = Name.left(3).toLower();
    if (Name.size() < 3)
        return 0;
    for (int i = 0; i < 12; ++i)
        if (n == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

// An empty string is no number, and neither is one with a sign or a separator.
bool isNumber(const QString &S)
{
    if (S.isEmpty())
        return false;
    for (const QChar c : S)
        if (!c.isDigit())
            return false;
    return true;
}

// Start and End are offsets into the line, End being one past the last character. parseUnix needs
// End to cut the file name from the line itself, with its blanks intact.
struct Token {
    QString Text;
    int Start = 0;
    int End = 0;
};

// Splits at runs of blanks and tabs and stops after MaxTokens, so a long file name is not split to
// its end for nothing.
QList<Token> tokenize(const QString &Line, int MaxTokens)
{
    QList<Token> tokens;
    int i = 0;
    const int n = Line.size();
    while (i < n && tokens.size() < MaxTokens) {
        while (i < n && (Line.at(i) == QLatin1Char(' ') || Line.at(i) == QLatin1Char('\t')))
            ++i;
        if (i >= n)
            break;
        const int start = i;
        while (i < n && Line.at(i) != QLatin1Char(' ') && Line.at(i) != QLatin1Char('\t'))
            ++i;
        tokens.append({Line.mid(start, i - start), start, i});
    }
    return tokens;
}

// Only the first ten characters are tested, so a mode with a mark behind it, such as
// "drwxr-xr-x+", still passes.
bool isModeText(const QString &S)
{
    if (S.size() < 10)
        return false;
    if (!QStringLiteral("-dlbcpsDn").contains(S.at(0)))
        return false;
    for (int i = 1; i < 10; ++i)
        if (!QStringLiteral("rwxsStTlL-").contains(S.at(i)))
            return false;
    return true;
}

bool parseUnix(const QString &Line, TRemoteFileItem &Item, const QDateTime &Now)
{
    const QList<Token> t = tokenize(Line, 12);
    // Six is the least a usable line has: mode, size, month, day, time or year, and name.
    if (t.size() < 6 || !isModeText(t[0].Text))
        return false;
    // Find "<size> <month> <day> <time|year>" after the mode text; what lies
    // between the mode and the size is link count, owner and group, each of
    // which some servers leave out.
    for (int m = 2; m + 2 < t.size(); ++m) {
        // For "-rw-r--r-- 1 bob staff 512 Mar 5 10:30 a b.txt" the match comes at m = 5: the size
        // is token 4, the day token 6, the time token 7, and the name is "a b.txt". The leftmost
        // match wins, so a date inside the file name does no harm.
        const int month = monthOf(t[m].Text);
        // Four letters leave room for "June" or "Sept". The numbers required on both sides keep an
        // owner or group that looks like a month from being taken for one.
        if (month == 0 || t[m].Text.size() > 4 || !isNumber(t[m - 1].Text) ||
            !isNumber(t[m + 1].Text))
            continue;
        const QString &when = t[m + 2].Text;
        const int day = t[m + 1].Text.toInt();
        QDateTime stamp;
        if (when.contains(QLatin1Char(':'))) {
            const QTime time = QTime::fromString(when, QStringLiteral("H:mm"));
            if (!time.isValid())
                continue;
            // With Now at 10 January 2025, "Dec 28 09:00" would first be 28 December 2025, which
            // is over a day ahead, so it becomes 2024. The day of tolerance keeps a fresh file in
            // the current year when the server's clock or time zone runs ahead.
            int year = Now.date().year();
            QDate date(year, month, day);
            if (date.isValid() && QDateTime(date, time) > Now.addDays(1))
                date = QDate(year - 1, month, day);
            stamp = QDateTime(date, time);
        } else if (isNumber(when)) {
            stamp = QDateTime(QDate(when.toInt(), month, day), QTime(0, 0));
        } else {
            continue;
        }
        // The name is the rest of the line after one blank.
        int nameStart = t[m + 2].End;
        // Just one blank is skipped; further ones belong to the name.
        if (nameStart < Line.size())
            ++nameStart;
        QString name = Line.mid(nameStart);
        if (name.isEmpty())
            return false;
        const QChar type = t[0].Text.at(0);
        if (type == QLatin1Char('l')) {
            // A link is listed as "name -> target", and only the part before the first arrow is
            // its name.
            const int arrow = name.indexOf(QLatin1String(" -> "));
            if (arrow >= 0)
                name = name.left(arrow);
        }
        // Item is first touched here, after the last test that can fail, so a rejected line leaves
        // it as it was for parseDos.
        Item = TRemoteFileItem();
        Item.Name = name;
        Item.Size = t[m - 1].Text.toLongLong();
        Item.ModifiedDate = stamp;
        Item.ItemAttrib = t[0].Text.left(10);
        // Types other than directory, link and plain file, such as devices and sockets, end up as
        // ritDirectory, as they do in ParseMlsdLine.
        if (type == QLatin1Char('d'))
            Item.ItemType = ritDirectory;
        else if (type == QLatin1Char('l'))
            Item.ItemType = ritLink;
        else if (type == QLatin1Char('-'))
            Item.ItemType = ritFile;
        else
            Item.ItemType = ritDirectory;
        // Fields between the mode and the size.
        QStringList middle;
        for (int k = 1; k < m - 1; ++k)
            middle << t[k].Text;
        // A leading number counts as the link count: "1 1000 1000" gives owner 1000 and group
        // 1000, while "bob staff" loses nothing.
        if (!middle.isEmpty() && isNumber(middle.first()))
            middle.removeFirst(); // the link count
        if (!middle.isEmpty())
            Item.OwnerName = middle.value(0);
        if (middle.size() > 1)
            Item.GroupName = middle.value(1);
        return true;
    }
    return false;
}

// Reads "01-02-24 03:04PM <DIR> docs" as a directory "docs" of 2 January 2024, 15:04. Group 7 is
// either the directory mark or the size, and group 8 is the name.
bool parseDos(const QString &Line, TRemoteFileItem &Item)
{
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{1,4})-(\\d{1,2})-(\\d{2,4})\\s+(\\d{1,2}):(\\d{2})\\s*([AaPp][Mm])?\\s+(<DIR>|\\d+)"
        "\\s(.+)$"));
    const QRegularExpressionMatch m = re.match(Line);
    if (!m.hasMatch())
        return false;
    int a = m.captured(1).toInt(), b = m.captured(2).toInt(), c = m.captured(3).toInt();
    int year, month, day;
    // The length of the first number alone decides the order of the three.
    if (m.captured(1).size() == 4) { // yyyy-mm-dd
        year = a;
        month = b;
        day = c;
    } else { // mm-dd-yy(yy)
        month = a;
        day = b;
        year = c;
        // Two-digit years turn at 70: 69 becomes 2069 and 70 becomes 1970.
        if (m.captured(3).size() == 2)
            year += year < 70 ? 2000 : 1900;
    }
    int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const QString ampm = m.captured(6).toUpper();
    // 12 PM stays 12 and 12 AM becomes 0. Without a mark the hour is taken as on a 24-hour clock.
    if (ampm == QLatin1String("PM") && hour < 12)
        hour += 12;
    else if (ampm == QLatin1String("AM") && hour == 12)
        hour = 0;
    Item = TRemoteFileItem();
    Item.Name = m.captured(8).trimmed();
    if (Item.Name.isEmpty())
        return false;
    Item.ModifiedDate = QDateTime(QDate(year, month, day), QTime(hour, minute));
    if (m.captured(7) == QLatin1String("<DIR>")) {
        Item.ItemType = ritDirectory;
    } else {
        Item.ItemType = ritFile;
        Item.Size = m.captured(7).toLongLong();
    }
    return true;
}

QString decodeLine(const QByteArray &Bytes)
{
    // Stateless makes a sequence cut off at the end of the line count as an error, instead of
    // being held back for a next call that never comes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(Bytes);
    if (!utf8.hasError())
        return s;
    return platform::decodeWindows1252(Bytes);
}

} // namespace

bool ParseMlsdLine(const QString &Line, TRemoteFileItem &Item)
{
    // The first blank ends the facts, so later blanks stay part of the name.
    const int space = Line.indexOf(QLatin1Char(' '));
    if (space < 0)
        return false;
    const QString facts = Line.left(space);
    QString name = Line.mid(space + 1);
    // Facts are "name=value;" pairs ending in ";" before the blank.
    if (name.isEmpty() || !facts.contains(QLatin1Char('=')) || !facts.endsWith(QLatin1Char(';')))
        return false;
    Item = TRemoteFileItem();
    QString type, mode, perm;
    for (const QString &fact : facts.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Only the first "=" splits, so "type=OS.unix=slink" keeps "OS.unix=slink" as its value,
        // which the link test below relies on.
        const int eq = fact.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = fact.left(eq).toLower();
        const QString value = fact.mid(eq + 1);
        // The numeric uid and gid are taken only while the field is empty, and a name arriving
        // later overwrites them, so the name wins in either order.
        if (key == QLatin1String("type"))
            type = value.toLower();
        else if (key == QLatin1String("size") || key == QLatin1String("sizd"))
            Item.Size = value.toLongLong();
        else if (key == QLatin1String("modify"))
            Item.ModifiedDate = parseMlsdTime(value);
        else if (key == QLatin1String("unix.mode"))
            mode = value;
        else if (key == QLatin1String("perm"))
            perm = value;
        else if (key == QLatin1String("unix.owner") || key == QLatin1String("unix.ownername") ||
                 (key == QLatin1String("unix.uid") && Item.OwnerName.isEmpty()))
            Item.OwnerName = value;
        else if (key == QLatin1String("unix.group") || key == QLatin1String("unix.groupname") ||
                 (key == QLatin1String("unix.gid") && Item.GroupName.isEmpty()))
            Item.GroupName = value;
    }
    // The letter becomes the first character of the permission text. A null letter, set for
    // unknown types, means that no such text is built from the mode.
    QChar letter = QLatin1Char('-');
    if (type == QLatin1String("dir")) {
        Item.ItemType = ritDirectory;
        letter = QLatin1Char('d');
    } else if (type == QLatin1String("cdir")) {
        Item.ItemType = ritDirectory;
        letter = QLatin1Char('d');
        // The name sent by the server is replaced, so callers can know this entry by "." whatever
        // was sent.
        name = QStringLiteral(".");
    } else if (type == QLatin1String("pdir")) {
        Item.ItemType = ritDirectory;
        letter = QLatin1Char('d');
        name = QStringLiteral("..");
    } else if (type.startsWith(QLatin1String("os.unix=slink")) ||
               type.startsWith(QLatin1String("os.unix=symlink"))) {
        Item.ItemType = ritLink;
        letter = QLatin1Char('l');
    } else if (type == QLatin1String("file") || type.isEmpty()) {
        Item.ItemType = ritFile;
    } else {
        // Devices and the like: shown, never transferred as files.
        Item.ItemType = ritDirectory;
        letter = QChar();
    }
    Item.Name = name;
    bool ok = false;
    if (mode.startsWith(QLatin1String("0o"), Qt::CaseInsensitive))
        mode = mode.mid(2); // as some servers write octal numbers
    // The mode is octal: "0100644" masked with 0777 leaves 0644. A missing mode fails to convert,
    // and the server's own perm fact is then shown instead, cut to 25 characters.
    const unsigned bits = mode.toUInt(&ok, 8);
    if (ok && !letter.isNull())
        Item.ItemAttrib = ModeToPermissionText(bits & 0777u, letter);
    else
        Item.ItemAttrib = perm.left(25);
    return true;
}

bool ParseListLine(const QString &Line, TRemoteFileItem &Item, const QDateTime &Now)
{
    QString line = Line;
    while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.isEmpty() || line.startsWith(QLatin1String("total "), Qt::CaseInsensitive))
        return false;
    // The order cannot mix up the two forms: a DOS line starts with a digit, which isModeText does
    // not accept as a file type.
    return parseUnix(line, Item, Now) || parseDos(line, Item);
}

TRemoteFileList ParseListing(const QByteArray &Data, bool Mlsd, const QDateTime &Now)
{
    TRemoteFileList list;
    // Decoding happens line by line, so one name in Windows-1252 does not change how the others
    // are read.
    for (QByteArray raw : Data.split('\n')) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        if (raw.isEmpty())
            continue;
        TRemoteFileItem item;
        const QString line = decodeLine(raw);
        if (Mlsd ? ParseMlsdLine(line, item) : ParseListLine(line, item, Now))
            list.append(item);
    }
    return list;
}

// Needs at least four pieces; otherwise it returns false with both outputs empty. A number in
// second place is the link count and moves owner and group one piece along.
bool SplitUnixListLine(const QString &Line, QString &Owner, QString &Group)
{
    Owner.clear();
    Group.clear();
    const QStringList pieces = Line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() <= 3)
        return false;
    if (isNumber(pieces.at(1))) {
        Owner = pieces.at(2);
        Group = pieces.value(3);
    } else {
        Owner = pieces.at(1);
        Group = pieces.value(2);
    }
    return true;
}

} // namespace publishing
