/*
 * Finds the installed applications that can open a file and starts one of them with it, following
 * the desktop entry and MIME association files of XDG desktops. ApplicationsForFile matches the
 * file's MIME types against the entries read by installedApps and the user's and system's
 * association lists, and puts the default first when there is one. LaunchDesktopApp then has
 * DesktopCommandLines turn the chosen entry's Exec value into one or more argument lists and
 * starts a detached process for each. No state is kept between calls: folders, entries and lists
 * are read anew each time.
 */
#include "platform/DesktopApps.h"

#include "platform/ProcessStart.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>
#include <QSet>
#include <QStandardPaths>
#include <QTextStream>
#include <QUrl>

#include <cerrno>

namespace platform {

namespace {

// The default stands in only for an unset or empty variable. Relative entries are dropped
// afterwards, so a variable set to "data:share" gives an empty list and not the default, while
// "/opt/share/:data" gives just "/opt/share".
QStringList envFolders(const char *Variable, const QString &Default)
{
    const QString value = qEnvironmentVariable(Variable);
    QStringList out;
    for (const QString &f : (value.isEmpty() ? Default : value).split(u':', Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(f))
            out << QDir::cleanPath(f);
    return out;
}

// The XDG data folders, the user's first.
QStringList dataFolders()
{
    // A relative value counts as unset, so the folder derived from it never depends on the working
    // directory of the process.
    QString home = qEnvironmentVariable("XDG_DATA_HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.local/share");
    return QStringList{QDir::cleanPath(home)} +
           envFolders("XDG_DATA_DIRS", QStringLiteral("/usr/local/share/:/usr/share/"));
}

QStringList configFolders()
{
    QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        home = QDir::homePath() + QStringLiteral("/.config");
    return QStringList{QDir::cleanPath(home)} +
           envFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
}

// A value's escapes: \s, \n, \t, \r and \\.
QString unescapeValue(const QString &Value)
{
    QString out;
    out.reserve(Value.size());
    for (qsizetype i = 0; i < Value.size(); ++i) {
        const QChar c = Value[i];
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (c != u'\\' || i + 1 == Value.size()) {
            out += c;
            continue;
        }
        // Taking the next character here consumes the pair in one go, so an escaped backslash
        // followed by n gives a backslash and an n, not a line break. An unknown escape loses only
        // its backslash.
        const QChar n = Value[++i];
        out += n == u's'   ? QChar(u' ')
               : n == u'n' ? QChar(u'\n')
               : n == u't' ? QChar(u'\t')
               : n == u'r' ? QChar(u'\r')
                           : n;
    }
    return out;
}

// The groups of a desktop-entry style file: group -> key -> value.
using TGroups = QHash<QString, QHash<QString, QString>>;

// A file that cannot be opened gives no groups, the same as an empty one, so callers need no error
// path. Values are stored raw: the readers of each key unescape them.
TGroups readKeyFile(const QString &File)
{
    TGroups groups;
    QFile f(File);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return groups;
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    QString group;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            group = line.mid(1, line.size() - 2);
            continue;
        }
        // A line without "=", with nothing before it, or ahead of the first group header is
        // skipped. Only the first "=" splits, so a value may hold more of them, as in "Exec=app
        // --mode=x".
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || group.isEmpty())
            continue;
        // A group header that occurs twice continues the same group, and the first value of a key
        // still holds across both parts.
        QHash<QString, QString> &keys = groups[group];
        const QString key = line.left(eq).trimmed();
        // The first of a key counts.
        if (!keys.contains(key))
            keys.insert(key, line.mid(eq + 1).trimmed());
    }
    return groups;
}

// Empty items vanish, so the usual closing semicolon adds nothing: "text/plain;text/html;" gives
// two items.
QStringList listValue(const QString &Value)
{
    QStringList out;
    for (const QString &item : unescapeValue(Value).split(u';', Qt::SkipEmptyParts))
        if (!item.trimmed().isEmpty())
            out << item.trimmed();
    return out;
}

// A localised key: Name[de_DE], then Name[de], then Name.
QString localised(const QHash<QString, QString> &Keys, const QString &Key)
{
    const QString locale = QLocale::system().name(); // "de_DE"
    for (const QString &tag : {locale, locale.section(u'_', 0, 0)})
        if (!tag.isEmpty())
            if (auto it = Keys.constFind(Key + u'[' + tag + u']'); it != Keys.constEnd())
                return unescapeValue(*it);
    return unescapeValue(Keys.value(Key));
}

// A missing key arrives here as an empty string and so counts as false, as does "1" or "yes".
bool truth(const QString &Value)
{
    return Value.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Both members are filled together: each ID in Order has its entry in Apps. ApplicationsForFile
// relies on this when it looks up IDs from Order without checking the result.
struct TInstalled {
    QHash<QString, TDesktopApp> Apps; // usable ones by ID
    QStringList Order;                // their IDs in folder order
};

// Every desktop file ID once, the first folder's (a hidden or broken entry
// there hides the same ID further on).
TInstalled installedApps()
{
    TInstalled out;
    QSet<QString> taken;
    for (const QString &data : dataFolders()) {
        const QString root = data + QStringLiteral("/applications");
        QDirIterator it(root, {QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        QStringList files;
        while (it.hasNext())
            files << it.next();
        // The iterator promises no order, so sorting makes the result repeatable. It also settles
        // which file wins when two in one folder come to the same ID.
        files.sort();
        for (const QString &file : std::as_const(files)) {
            // The ID is the path below the applications folder with slashes turned into dashes:
            // "kde/viewer.desktop" becomes "kde-viewer.desktop". The association lists name
            // applications in this form.
            QString id = QDir(root).relativeFilePath(file);
            id.replace(u'/', u'-');
            if (taken.contains(id))
                continue;
            // The ID is taken before the entry is read. Moving this below the checks would let an
            // entry from a later folder show up although the user's own file hides it.
            taken.insert(id);
            const QHash<QString, QString> keys =
                readKeyFile(file).value(QStringLiteral("Desktop Entry"));
            if (keys.value(QStringLiteral("Type")) != QLatin1String("Application") ||
                truth(keys.value(QStringLiteral("Hidden"))))
                continue;
            TDesktopApp app;
            app.Id = id;
            app.File = file;
            app.Name = localised(keys, QStringLiteral("Name"));
            app.Icon = unescapeValue(keys.value(QStringLiteral("Icon")));
            // Exec has two layers of escaping: this one for the value, then the quoting that
            // splitExec undoes. Two backslashes before a $ within quotes become one here, and
            // splitExec then leaves the bare $.
            app.Exec = unescapeValue(keys.value(QStringLiteral("Exec")));
            app.MimeTypes = listValue(keys.value(QStringLiteral("MimeType")));
            app.NoDisplay = truth(keys.value(QStringLiteral("NoDisplay")));
            app.Terminal = truth(keys.value(QStringLiteral("Terminal")));
            if (app.Exec.trimmed().isEmpty() || app.Name.isEmpty())
                continue;
            // An application whose program is not there is not offered.
            const QString tryExec = unescapeValue(keys.value(QStringLiteral("TryExec")));
            if (!tryExec.isEmpty() &&
                (QDir::isAbsolutePath(tryExec) ? !QFileInfo(tryExec).isExecutable()
                                               : QStandardPaths::findExecutable(tryExec).isEmpty()))
                continue;
            out.Apps.insert(id, app);
            out.Order << id;
        }
    }
    return out;
}

// The "mimeapps.list" files, the ones that win first: the user's
// configuration, the system's, then the lists beside the applications; each
// desktop's own list before the common one.
QStringList mimeappsLists()
{
    // The names are lowered for the file names: "ubuntu:GNOME" leads to "ubuntu-mimeapps.list" and
    // "gnome-mimeapps.list", in that order, in each folder. The paths need not exist; the caller
    // filters them.
    QStringList desktops;
    for (const QString &d :
         qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':', Qt::SkipEmptyParts))
        desktops << d.toLower();
    const auto listsIn = [&](const QString &Folder) {
        QStringList out;
        for (const QString &d : std::as_const(desktops))
            out << Folder + u'/' + d + QStringLiteral("-mimeapps.list");
        out << Folder + QStringLiteral("/mimeapps.list");
        return out;
    };
    QStringList out;
    for (const QString &c : configFolders())
        out << listsIn(c);
    for (const QString &d : dataFolders())
        out << listsIn(d + QStringLiteral("/applications"));
    // The older name of the system's defaults.
    for (const QString &d : dataFolders())
        out << d + QStringLiteral("/applications/defaults.list");
    return out;
}

} // namespace

QString MimeTypeOfFile(const QString &Path)
{
    return QMimeDatabase().mimeTypeForFile(Path).name();
}

QList<TDesktopApp> ApplicationsForFile(const QString &Path, bool *Default)
{
    if (Default)
        *Default = false;
    const QMimeType type = QMimeDatabase().mimeTypeForFile(Path);
    // The order runs from the exact type through its other names to the types it derives from. For
    // a Markdown file, handlers of text/markdown thus come ahead of those that only know
    // text/plain.
    QStringList types{type.name()};
    types += type.aliases();
    types += type.allAncestors();
    const TInstalled installed = installedApps();
    // The lists are parsed once, in order of precedence, because the loops below walk them again
    // for each type.
    QList<TGroups> lists;
    for (const QString &file : mimeappsLists())
        if (QFileInfo(file).isFile())
            lists << readKeyFile(file);

    QList<TDesktopApp> out;
    QSet<QString> listed;
    // A terminal program started without a terminal would have nothing to
    // show itself in.
    const bool terminal = !TerminalCommand().isEmpty();
    // Appends an application unless it is already listed, not installed or unable to run here, and
    // tells whether it did. Chosen means an association list named it, which lets even a NoDisplay
    // entry in; a match by the entry's own MimeType does not.
    const auto add = [&](const QString &Id, bool Chosen) {
        const auto entry = installed.Apps.constFind(Id);
        if (listed.contains(Id) || entry == installed.Apps.constEnd())
            return false;
        const TDesktopApp &app = *entry;
        if ((app.NoDisplay && !Chosen) || (app.Terminal && !terminal))
            return false;
        listed.insert(Id);
        out << app;
        return true;
    };
    // The default: the first installed one a list names for the type, else
    // for a type it is a kind of.
    bool found = false;
    // Types are the outer loop, so a default for the exact type in the last list beats one for a
    // parent type in the first. An ID that add refuses is passed over and the search goes on.
    for (const QString &t : std::as_const(types)) {
        for (const TGroups &list : std::as_const(lists)) {
            for (const QString &id :
                 listValue(list.value(QStringLiteral("Default Applications")).value(t)))
                if ((found = add(id, true)))
                    break;
            if (found)
                break;
        }
        if (found)
            break;
    }
    // When this is true, the first element of the result is the default, since nothing was added
    // before it.
    if (Default)
        *Default = found;
    for (const QString &t : std::as_const(types)) {
        // Removals apply to this type alone: an application removed for text/markdown can still
        // come in through text/plain. They are gathered before anything is added and do not touch
        // the default found above.
        QSet<QString> removed;
        for (const TGroups &list : std::as_const(lists))
            for (const QString &id :
                 listValue(list.value(QStringLiteral("Removed Associations")).value(t)))
                removed.insert(id);
        for (const TGroups &list : std::as_const(lists))
            for (const QString &id :
                 listValue(list.value(QStringLiteral("Added Associations")).value(t)))
                if (!removed.contains(id))
                    add(id, true);
        // The pointers lead into installed.Apps, which is const and outlives the loop, so they
        // stay valid while being sorted.
        QList<const TDesktopApp *> handlers;
        for (const QString &id : installed.Order)
            if (const auto app = installed.Apps.constFind(id);
                app->MimeTypes.contains(t) && !removed.contains(id))
                handlers << &*app;
        // Stability keeps applications of equal name in folder order, the user's before the
        // system's.
        std::stable_sort(handlers.begin(), handlers.end(), [](const auto *A, const auto *B) {
            return A->Name.compare(B->Name, Qt::CaseInsensitive) < 0;
        });
        for (const TDesktopApp *app : std::as_const(handlers))
            add(app->Id, false);
    }
    return out;
}

namespace {

// The arguments of an Exec value: split at blanks, double quotes grouping,
// and inside them a backslash escaping ", `, $ and \.
QStringList splitExec(const QString &Exec)
{
    QStringList args;
    QString current;
    // inArg tells an empty argument from no argument: a pair of quotes with nothing inside sets it
    // and yields an empty string, while a run of blanks yields nothing.
    bool inArg = false, quoted = false;
    for (qsizetype i = 0; i < Exec.size(); ++i) {
        const QChar c = Exec[i];
        if (quoted) {
            if (c == u'\\' && i + 1 < Exec.size()) {
                current += Exec[++i];
            } else if (c == u'"') {
                // Closing the quotes does not end the argument, only a blank does: "a b"c is the
                // single argument a bc. Quotes left open take in the rest of the text.
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == u'"') {
            quoted = true;
            inArg = true;
        } else if (c == u' ' || c == u'\t') {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args << current;
    return args;
}

} // namespace

QStringList TerminalCommand()
{
    // Debian's alternative first: it is the terminal the user or the desktop chose.
    static const char *const known[][2] = {
        {"x-terminal-emulator", "-e"}, {"xdg-terminal-exec", nullptr},
        {"gnome-terminal", "--"},      {"konsole", "-e"},
        {"xfce4-terminal", "-x"},      {"mate-terminal", "-x"},
        {"lxterminal", "-e"},          {"kitty", nullptr},
        {"alacritty", "-e"},           {"xterm", "-e"},
    };
    // The second column is what the terminal wants ahead of the command to run; null means that
    // the command follows directly. An empty result tells callers that no known terminal was
    // found.
    for (const auto &k : known) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(k[0]));
        if (program.isEmpty())
            continue;
        QStringList out{program};
        if (k[1])
            out << QString::fromLatin1(k[1]);
        return out;
    }
    return {};
}

QList<QStringList> DesktopCommandLines(const TDesktopApp &App, const QStringList &Files)
{
    QStringList terminal;
    if (App.Terminal) {
        terminal = TerminalCommand();
        if (terminal.isEmpty())
            return {};
    }
    // Splitting comes before the codes are filled in, so a path with blanks or quotes stays one
    // argument, and a % in a file name is not read as a code.
    const QStringList args = splitExec(App.Exec);
    // A single-file code with several files: the program runs once per file.
    bool list = false, single = false;
    for (const QString &a : args) {
        list = list || a == QLatin1String("%F") || a == QLatin1String("%U");
        single = single || a.contains(QLatin1String("%f")) || a.contains(QLatin1String("%u"));
    }
    QList<QStringList> runs;
    // With two files, "viewer %f" gives two runs and "viewer %F" one run with both. With no files
    // there is still one run, so the program can start empty.
    const qsizetype count = single && !list && Files.size() > 1 ? Files.size() : 1;
    for (qsizetype run = 0; run < count; ++run) {
        const QString file = Files.isEmpty() ? QString() : Files.value(run);
        QStringList out;
        for (const QString &a : args) {
            // This code can become several arguments or none, so it works only as a whole
            // argument. Within a longer one it reaches the default case below and adds nothing.
            if (a == QLatin1String("%F")) {
                out << Files;
                continue;
            }
            if (a == QLatin1String("%U")) {
                for (const QString &f : Files)
                    out << QUrl::fromLocalFile(f).toString();
                continue;
            }
            if (a == QLatin1String("%i")) {
                if (!App.Icon.isEmpty())
                    out << QStringLiteral("--icon") << App.Icon;
                continue;
            }
            QString expanded;
            // Without a file, a lone "%f" disappears, but "--open=%f" stays as "--open=". An empty
            // argument that was quoted in Exec is kept too, as it does not start with a %.
            bool dropped = false;
            for (qsizetype i = 0; i < a.size(); ++i) {
                if (a[i] != u'%' || i + 1 == a.size()) {
                    expanded += a[i];
                    continue;
                }
                switch (a[++i].unicode()) {
                case u'%':
                    expanded += u'%';
                    break;
                case u'f':
                    if (file.isEmpty())
                        dropped = true;
                    expanded += file;
                    break;
                case u'u':
                    if (file.isEmpty())
                        dropped = true;
                    else
                        expanded += QUrl::fromLocalFile(file).toString();
                    break;
                case u'c':
                    expanded += App.Name;
                    break;
                case u'k':
                    expanded += App.File;
                    break;
                default:
                    // Deprecated and unknown codes stand for nothing.
                    break;
                }
            }
            // An argument that was only a code with nothing for it goes.
            if (!(dropped && expanded.isEmpty()) && !(expanded.isEmpty() && a.startsWith(u'%')))
                out << expanded;
        }
        // The check comes before the terminal is put in front, or an Exec that expands to nothing
        // would open a bare terminal. It also ensures that each run has a program as its first
        // element, which LaunchDesktopApp takes unchecked.
        if (!out.isEmpty())
            runs << terminal + out;
    }
    return runs;
}

int LaunchDesktopApp(const TDesktopApp &App, const QStringList &Files)
{
    const QList<QStringList> runs = DesktopCommandLines(App, Files);
    // This covers both an Exec with nothing to run and a terminal program when no terminal was
    // found.
    if (runs.isEmpty())
        return ENOENT;
    // Each run starts in the folder of the first file, even when the files lie in different
    // folders.
    const QString folder = Files.isEmpty() ? QString() : QFileInfo(Files.first()).absolutePath();
    // The first failure ends the loop and is returned; programs started by earlier runs keep
    // running.
    for (const QStringList &run : runs)
        if (const int error = StartDetachedProcess(run.first(), run.mid(1), folder))
            return error;
    return 0;
}

} // namespace platform
