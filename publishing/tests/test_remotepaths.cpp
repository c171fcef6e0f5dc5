/*
 * Checks the text handling behind remote file transfers: paths, extensions, permission texts,
 * local names made from server names, and directory listings in several formats. Most tests walk a
 * table whose rows pair an input with its expected result, and most stream the input into the
 * failure message so that a failing row can be found. Every input is a literal, and the tests
 * share no state, so they can run in any order. The listing tests go from a single line, through
 * whole buffers, to the owner columns alone.
 */
#include "publishing/ftp/ftplisting.h"
#include "publishing/ftp/remotepaths.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace publishing;

TEST(RemotePaths, AbsoluteAndParent)
{
    // A separator is added just where the current folder lacks one, and a trailing backslash
    // counts: "C:\dir\" plus "a" stays a backslash path. An empty current folder acts as the root,
    // and a name that starts with a slash ignores the current folder.
    struct Case {
        const char *current, *name, *absolute;
    } cases[] = {
        {"/www", "a.html", "/www/a.html"}, {"/www/", "a.html", "/www/a.html"},
        {"", "a.html", "/a.html"},         {"/www", "/etc/x", "/etc/x"},
        {"C:\\dir\\", "a", "C:\\dir\\a"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AbsoluteRemotePath(c.current, c.name), c.absolute) << c.current << " " << c.name;

    struct Parent {
        // Repeated calls climb to "/" and stay there: "a/b" gives "a", which gives "/", which
        // gives itself. Empty text also ends at "/".
        const char *path, *parent;
    } parents[] = {{"/a/b", "/a"}, {"/a", "/"}, {"/", "/"}, {"a/b", "a"}, {"a", "/"}, {"", "/"}};
    for (const Parent &p : parents)
        EXPECT_EQ(ParentRemoteDir(p.path), p.parent) << p.path;
}

TEST(RemotePaths, AsciiExtensionChoice)
{
    struct Case {
        const char *name;
        bool ascii;
    } cases[] = {
        {"index.HTML", true},  {"style.css", true}, {"photo.jpg", false},
        {".htaccess", false}, // a name that begins with its only dot has no extension
        {".hidden.php", true}, {"README", false},   {"archive.tar.gz", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IsAsciiExtension(kDefaultAsciiExts, ExtractRemoteExt(c.name)), c.ascii) << c.name;
    // An empty list matches nothing, so every file would then be sent as binary.
    EXPECT_FALSE(IsAsciiExtension(QString(), QStringLiteral(".html")));
    // List entries carry no dot, may have blanks after the comma and match in either case, while
    // the extension handed in has its dot.
    EXPECT_TRUE(IsAsciiExtension(QStringLiteral("htm, Css"), QStringLiteral(".CSS")));
}

TEST(RemotePaths, PermissionTexts)
{
    // The result is a decimal number whose digits read like the octal mode: rwx is 4+2+1=7, r-x is
    // 4+1=5 and --- is 0, which gives 750 and not 0750. The first character is the file type and
    // does not count.
    EXPECT_EQ(PermissionsToOctal(QStringLiteral("-rwxr-x---")), 750);
    EXPECT_EQ(PermissionsToOctal(QStringLiteral("-rw-r--r--")), 644);
    EXPECT_EQ(PermissionsToOctal(QStringLiteral("drwxr-xr-x")), 755);
    EXPECT_EQ(PermissionsToOctal(QStringLiteral("rwxrwxrwx")), 0); // 9 characters

    // The reverse step takes the decimal digits as octal ones: 640 becomes 6*64 + 4*8 + 0 = 416,
    // which is 0640.
    EXPECT_EQ(ChmodValueToMode(640), 0640u);
    EXPECT_EQ(ChmodValueToMode(755), 0755u);
    // The missing hundreds digit counts as 0, so the owner gets nothing, the group's 9 becomes 5
    // and the others' 8 becomes 4.
    EXPECT_EQ(ChmodValueToMode(98), 0054u); // 8 and 9 grant read (and execute for 9)
    EXPECT_EQ(ModeToPermissionText(0754, QLatin1Char('d')), QStringLiteral("drwxr-xr--"));
    EXPECT_EQ(PermissionsToOctal(ModeToPermissionText(0640, QLatin1Char('-'))), 640);
}

TEST(RemotePaths, Ipv6Literals)
{
    EXPECT_TRUE(IsIPv6Literal(QStringLiteral("::1")));
    // The brackets used around an address in a URL are accepted as part of the literal.
    EXPECT_TRUE(IsIPv6Literal(QStringLiteral("[fe80::1]")));
    EXPECT_FALSE(IsIPv6Literal(QStringLiteral("127.0.0.1")));
    EXPECT_FALSE(IsIPv6Literal(QStringLiteral("ftp.example.com")));
}

// Remote names come from the server and can be anything; only plain names
// may become local ones, and nothing may leave the chosen folder.
TEST(RemotePaths, UnsafeRemoteNamesNeverLeaveTheLocalFolder)
{
    // Results are either a path below this root or empty for a refusal. A leading slash does not
    // make the input absolute: "/etc/passwd" lands under the root.
    const QString root = QStringLiteral("/home/u/site");
    struct Case {
        QString relative;
        // Backslashes split the path as slashes do, and one bad part refuses the whole of it:
        // "sub\-n.html" fails for its second part, and "a\..\..\x" is refused, not trimmed back to
        // the root.
        QString expected; // empty: refused
    } cases[] = {
        {QStringLiteral("index.html"), root + QStringLiteral("/index.html")},
        {QStringLiteral("css\\main.css"), root + QStringLiteral("/css/main.css")},
        {QStringLiteral("..\\..\\.bashrc"), QString()},
        {QStringLiteral("a\\..\\..\\x"), QString()},
        {QStringLiteral("-rf"), QString()},
        {QStringLiteral("sub\\-n.html"), QString()},
        {QStringLiteral("line\nbreak"), QString()},
        {QStringLiteral("bell\a"), QString()},
        {QStringLiteral("."), QString()},
        {QString(), QString()},
        {QStringLiteral("/etc/passwd"), root + QStringLiteral("/etc/passwd")},
        {QStringLiteral("na\xe9me.html"), root + QStringLiteral("/na\xe9me.html")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SafeLocalPath(root, c.relative), c.expected) << c.relative.toStdString();
    // A single name may hold neither separator, whereas SafeLocalPath splits at them and judges
    // the parts.
    EXPECT_FALSE(IsSafeLocalName(QStringLiteral("a/b")));
    EXPECT_FALSE(IsSafeLocalName(QStringLiteral("a\\b")));
    EXPECT_FALSE(IsSafeLocalName(QStringLiteral("..")));
    EXPECT_TRUE(IsSafeLocalName(QStringLiteral("a-b.c")));
    // The line break would end one FTP command and make the rest, here "DELE y", a command of its
    // own.
    EXPECT_FALSE(IsSafeCommandText(QStringLiteral("x\r\nDELE y")));
}

TEST(Listing, UnixLines)
{
    // A fixed "now" keeps the expected years stable. "Jan 05 09:30" lies before 10 March 2024 and
    // so gets 2024, whatever day the test runs.
    const QDateTime now(QDate(2024, 3, 10), QTime(12, 0));
    struct Case {
        const char *line;
        const char *name;
        TRemoteItemType type;
        qint64 size;
        // The group is empty where the line has no such column, and the attribute text stays at
        // ten characters: the plus sign of an ACL is dropped.
        const char *owner, *group, *attrib;
        // A line that shows a year has no time of day. QDateTime turns the invalid QTime() into
        // midnight.
        QDateTime date;
    } cases[] = {
        {"-rw-r--r--   1 alice   staff        1234 Jan 05 09:30 index.html", "index.html", ritFile,
         1234, "alice", "staff", "-rw-r--r--", QDateTime(QDate(2024, 1, 5), QTime(9, 30))},
        {"drwxr-xr-x   2 www     www          4096 Dec 31  2022 my folder", "my folder",
         ritDirectory, 4096, "www", "www", "drwxr-xr-x", QDateTime(QDate(2022, 12, 31), QTime())},
        {"lrwxrwxrwx   1 root    root            7 Mar 09 08:00 html -> public", "html", ritLink, 7,
         "root", "root", "lrwxrwxrwx", QDateTime(QDate(2024, 3, 9), QTime(8, 0))},
        // A date without a year later than now is last year's.
        {"-rw-r--r--   1 bob     bob            10 Nov 20 10:00 old.txt", "old.txt", ritFile, 10,
         "bob", "bob", "-rw-r--r--", QDateTime(QDate(2023, 11, 20), QTime(10, 0))},
        // No group column.
        {"-rw-r--r--   1 bob            10 Mar 01  2021 nogroup.css", "nogroup.css", ritFile, 10,
         "bob", "", "-rw-r--r--", QDateTime(QDate(2021, 3, 1), QTime())},
        // An ACL mark after the mode and a name with leading blanks kept.
        {"-rw-r--r--+  1 a b 5 Feb 02 01:02  two blanks", " two blanks", ritFile, 5, "a", "b",
         "-rw-r--r--", QDateTime(QDate(2024, 2, 2), QTime(1, 2))},
    };
    for (const Case &c : cases) {
        // A fresh item for each row, so that a field the parser leaves alone cannot keep the value
        // of the row before.
        TRemoteFileItem item;
        ASSERT_TRUE(ParseListLine(QString::fromUtf8(c.line), item, now)) << c.line;
        EXPECT_EQ(item.Name, QString::fromUtf8(c.name)) << c.line;
        EXPECT_EQ(item.ItemType, c.type) << c.line;
        EXPECT_EQ(item.Size, c.size) << c.line;
        EXPECT_EQ(item.OwnerName, QString::fromUtf8(c.owner)) << c.line;
        EXPECT_EQ(item.GroupName, QString::fromUtf8(c.group)) << c.line;
        EXPECT_EQ(item.ItemAttrib, QString::fromUtf8(c.attrib)) << c.line;
        EXPECT_EQ(item.ModifiedDate, c.date) << c.line;
    }
    TRemoteFileItem item;
    // The summary line that ls prints first is no item and must be refused, as must text without
    // the columns.
    EXPECT_FALSE(ParseListLine(QStringLiteral("total 48"), item, now));
    EXPECT_FALSE(ParseListLine(QStringLiteral("garbage line"), item, now));
}

TEST(Listing, DosLines)
{
    // Two-digit years fall on both sides of 2000: 24 is 2024 and 99 is 1999. The 12-hour clock is
    // converted, 02:05PM to 14:05 and 12:00AM to 00:00, and the last row has a four-digit year and
    // a 24-hour time.
    struct Case {
        const char *line, *name;
        TRemoteItemType type;
        qint64 size;
        QDateTime date;
    } cases[] = {
        {"01-31-24  02:05PM       <DIR>          images", "images", ritDirectory, 0,
         QDateTime(QDate(2024, 1, 31), QTime(14, 5))},
        {"12-01-99  12:00AM                 1024 old page.htm", "old page.htm", ritFile, 1024,
         QDateTime(QDate(1999, 12, 1), QTime(0, 0))},
        {"2023-06-15  18:20              5242880 big.zip", "big.zip", ritFile, 5242880,
         QDateTime(QDate(2023, 6, 15), QTime(18, 20))},
    };
    for (const Case &c : cases) {
        TRemoteFileItem item;
        // No "now" is passed, as each of these rows carries its own year.
        ASSERT_TRUE(ParseListLine(QString::fromUtf8(c.line), item)) << c.line;
        EXPECT_EQ(item.Name, QString::fromUtf8(c.name));
        EXPECT_EQ(item.ItemType, c.type);
        EXPECT_EQ(item.Size, c.size);
        EXPECT_EQ(item.ModifiedDate, c.date);
        EXPECT_TRUE(item.ItemAttrib.isEmpty());
    }
}

TEST(Listing, MachineListings)
{
    const QByteArray data =
        "type=cdir;modify=20240101000000;perm=el; /www\r\n"
        "type=pdir;modify=20240101000000;perm=el; /\r\n"
        "type=file;size=12;modify=20240102030405.123;UNIX.mode=0640;unix.owner=alice;"
        "unix.group=web; a;b c.txt\r\n"
        "type=dir;modify=20240102030405;perm=flcdmpe; sub\r\n"
        "type=OS.unix=slink:/www/sub;modify=20240102030405; link\r\n"
        "type=file;size=3;perm=adfr; noperm\r\n"
        "type=file;size=3;unix.mode=0o755; python\r\n"
        "not a fact line\r\n";
    const TRemoteFileList list = ParseListing(data, true);
    // Eight lines give seven items, because the last one has no facts and is dropped. The assert
    // stops the test before the indexing below could run past the end.
    ASSERT_EQ(list.size(), 7);
    // The entries for the folder itself and its parent get the names "." and ".." in place of the
    // paths the server sent.
    EXPECT_EQ(list[0].Name, QStringLiteral("."));
    EXPECT_EQ(list[1].Name, QStringLiteral(".."));
    const TRemoteFileItem &file = list[2];
    // The name begins after the blank that ends the facts, so its own semicolon and blank belong
    // to it.
    EXPECT_EQ(file.Name, QStringLiteral("a;b c.txt"));
    EXPECT_EQ(file.Size, 12);
    // Built from the mode 0640, with the leading dash for a plain file. The fact names match in
    // either case, as "UNIX.mode" and "unix.owner" show.
    EXPECT_EQ(file.ItemAttrib, QStringLiteral("-rw-r-----"));
    EXPECT_EQ(file.OwnerName, QStringLiteral("alice"));
    EXPECT_EQ(file.GroupName, QStringLiteral("web"));
    // modify= is UTC.
    EXPECT_EQ(file.ModifiedDate.toUTC(),
              QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 123), QTimeZone::utc()));
    EXPECT_EQ(list[3].ItemType, ritDirectory);
    // The type value itself holds an equals sign and a colon, "OS.unix=slink:/www/sub", and must
    // still be seen as a link.
    EXPECT_EQ(list[4].ItemType, ritLink);
    EXPECT_EQ(list[5].ItemAttrib, QStringLiteral("adfr")); // the server's own permission text
    // The mode came as "0o755", so the "0o" prefix has to be accepted beside the plain leading
    // zero.
    EXPECT_EQ(list[6].ItemAttrib, QStringLiteral("-rwxr-xr-x"));
}

TEST(Listing, NamesThatAreNotUtf8StayReadable)
{
    // A lone 0xE9 byte is not valid UTF-8, so it is read as Latin-1, where it is an e with an
    // acute accent.
    const QByteArray line = "-rw-r--r--   1 a b 5 Jan 01  2020 caf\xe9.html\r\n";
    const TRemoteFileList list = ParseListing(line, false);
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0].Name, QString::fromUtf8("caf\xc3\xa9.html"));
}

TEST(Listing, OwnerFromSftpLongNames)
{
    QString owner, group;
    EXPECT_TRUE(SplitUnixListLine(
        QStringLiteral("-rw-r--r--    1 alice    staff     12 Jan  1 00:00 a"), owner, group));
    EXPECT_EQ(owner, QStringLiteral("alice"));
    EXPECT_EQ(group, QStringLiteral("staff"));
    // This line has no link count, yet owner and group must still be found.
    EXPECT_TRUE(SplitUnixListLine(QStringLiteral("-rw-r--r-- alice staff 12 a"), owner, group));
    EXPECT_EQ(owner, QStringLiteral("alice"));
    EXPECT_EQ(group, QStringLiteral("staff"));
    EXPECT_FALSE(SplitUnixListLine(QStringLiteral("a b c"), owner, group));
    // The owner held "alice" from the call before, so an empty text shows that a refused line
    // clears it.
    EXPECT_TRUE(owner.isEmpty());
}
