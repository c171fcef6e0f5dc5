/*
 * Makes this program the desktop's default for chosen file extensions, using the freedesktop MIME
 * files and xdg-mime. Extensions are first turned into MIME types, since the desktop knows
 * defaults only per type. RegisterAssociations writes the desktop entry, claims the checked types
 * and then gives back the unchecked ones, while IsAssociated reads the present state from the
 * mimeapps.list files. The list widget functions sit on top: one fills the list from
 * Options.Files.Associations, one adds an item, and RegisterListedAssociations stores the names
 * and registers them.
 */
#include "shell/preferences/associations.h"

#include "foundation/constants.h"
#include "foundation/prompts.h"
#include "platform/CheckedFile.h"
#include "shell/startup/programversion.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>

namespace shell {

// Checks characters only: "css" passes, "*.css" fails because of the asterisk. Whether the desktop
// has a type for the extension shows up later, in RegisterAssociations.
bool IsValidAssocExtension(const QString &Text)
{
    if (Text.isEmpty())
        return false;
    for (QChar c : Text)
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            return false;
    return true;
}

// Only file types marked SeparateAssoc can supply a name; any other extension stays "Document".
// The search does not stop at a match, so with an extension listed under two such types the later
// one wins.
QString AssociationTypeFor(const QString &Extension)
{
    QString type = QStringLiteral("Document");
    for (const foundation::TSupportedFileType &t : std::as_const(foundation::SupportedFileTypes)) {
        if (!t.SeparateAssoc)
            continue;
        for (const QString &e : t.Extensions.split(QLatin1Char(',')))
            if (e.trimmed().compare(Extension, Qt::CaseInsensitive) == 0)
                type = t.Name;
    }
    return type;
}

// A checked css without a type of its own gives "css=Document", an unchecked one "css=0".
QStringList AssociationPairs(const QList<TAssocEntry> &Entries)
{
    QStringList out;
    for (const TAssocEntry &e : Entries)
        out << e.Extension + QLatin1Char('=') +
                   (e.Checked ? AssociationTypeFor(e.Extension) : QStringLiteral("0"));
    return out;
}

// Matches by name alone, so no such file has to exist: "CSS" becomes "file.css" and gives
// "text/css". The database answers an unknown extension with its default type, which is returned
// here as an empty string.
QString MimeTypeForExtension(const QString &Extension)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(
        QStringLiteral("file.") + Extension.toLower(), QMimeDatabase::MatchExtension);
    return type.isDefault() ? QString() : type.name();
}

namespace {

QString configHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
}

QString applicationsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/applications");
}

// Blocks the caller until xdg-mime ends or a time limit passes: 5 seconds to start, 15 to finish.
// Output may be null, but Error must point to a string, as it is written without a test.
bool runXdgMime(const QStringList &Arguments, QString *Output, QString *Error)
{
    QProcess p;
    p.start(QStringLiteral("xdg-mime"), Arguments);
    if (!p.waitForStarted(5000)) {
        *Error = QStringLiteral("xdg-mime could not be started (is xdg-utils installed?)");
        return false;
    }
    if (!p.waitForFinished(15000)) {
        p.kill();
        // Gives the killed process a moment to end, since destroying a QProcess that still runs
        // makes Qt complain and block.
        p.waitForFinished(1000);
        *Error = QStringLiteral("xdg-mime did not finish");
        return false;
    }
    if (Output)
        *Output = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *Error = QStringLiteral("xdg-mime %1 failed: %2")
                     .arg(Arguments.value(0),
                          QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        return false;
    }
    return true;
}

// Exec keys quote arguments that hold blanks or reserved characters.
QString execQuoted(const QString &Path)
{
    QString s = Path;
    // Backslashes go first. Done last, the replacement would double the ones just added: a"b has
    // to become a\"b, not a\\"b.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"))
        .replace(QLatin1Char('"'), QLatin1String("\\\""))
        .replace(QLatin1Char('`'), QLatin1String("\\`"))
        .replace(QLatin1Char('$'), QLatin1String("\\$"));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// Rewrites the whole desktop entry on each call, so MimeTypes must be the full set of claimed
// types and not just the new ones. Two types are written as "text/css;text/html;", and an empty
// list leaves the key without a value.
bool writeDesktopFile(const QStringList &MimeTypes, QString *Error)
{
    const QString folder = applicationsFolder();
    if (!QDir().mkpath(folder)) {
        *Error = QStringLiteral("cannot create %1").arg(folder);
        return false;
    }
    QString program = QCoreApplication::applicationFilePath();
    // The three values are filled in by one arg call, so a "%2" inside a path is not mistaken for
    // a placeholder; %F is no numbered marker and stays for the desktop to replace with the files
    // to open.
    const QString text =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=Corvane\n"
                       "GenericName=Web Code Editor\n"
                       "Comment=Edit CSS, HTML and scripts with a live preview\n"
                       "Exec=%1 %F\n"
                       "Icon=%3\n"
                       "Terminal=false\n"
                       "Categories=Development;TextEditor;WebDevelopment;\n"
                       "MimeType=%2\n")
            .arg(execQuoted(program),
                 MimeTypes.isEmpty() ? QString()
                                     : MimeTypes.join(QLatin1Char(';')) + QLatin1Char(';'),
                 ProgramIconFile());
    return platform::writeFileChecked(folder + QLatin1Char('/') + QLatin1String(kDesktopFileName),
                                      text.toUtf8(), Error);
}

// xdg-mime can only set a default: taking ours back means editing the user's
// own list, and only the entries that name us.
bool removeOurDefaults(const QStringList &MimeTypes, QString *Error)
{
    const QString file = configHome() + QStringLiteral("/mimeapps.list");
    QFile in(file);
    // With no list file or no types there is nothing to take back, which counts as success.
    if (!in.exists() || MimeTypes.isEmpty())
        return true;
    if (!in.open(QIODevice::ReadOnly)) {
        *Error = QStringLiteral("cannot read %1").arg(file);
        return false;
    }
    const QStringList lines = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    in.close();
    QStringList out;
    bool changed = false;
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Section headers, blank lines, lines without a key and types not asked for are copied as
        // they are.
        if (eq <= 0 || line.startsWith(QLatin1Char('[')) ||
            !MimeTypes.contains(line.left(eq).trimmed())) {
            out << line;
            continue;
        }
        QStringList apps = line.mid(eq + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (apps.removeAll(QLatin1String(kDesktopFileName)) == 0) {
            out << line;
            continue;
        }
        changed = true;
        // Other programs keep their place: if ours stood before "other.desktop", the line goes on
        // with "other.desktop;" alone. When ours was the only entry, the whole line is dropped, so
        // that the type has no empty default.
        if (!apps.isEmpty())
            out << line.left(eq + 1) + apps.join(QLatin1Char(';')) + QLatin1Char(';');
    }
    // Leaves the user's file unwritten when no line named us.
    if (!changed)
        return true;
    return platform::writeFileChecked(file, out.join(QLatin1Char('\n')).toUtf8(), Error);
}

} // namespace

// True only if the deciding entry puts our desktop file first. The answer is per MIME type, so two
// extensions of the same type, such as htm and html, get the same one.
bool IsAssociated(const QString &Extension)
{
    const QString mime = MimeTypeForExtension(Extension);
    if (mime.isEmpty())
        return false;
    // The lists in the order the desktop reads them; the first that names a
    // default for the type decides. Reading them is instant, where asking
    // xdg-mime scans every installed application.
    QStringList lists;
    const QStringList desktops = qEnvironmentVariable("XDG_CURRENT_DESKTOP")
                                     .toLower()
                                     .split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        // Desktop-specific lists come before the general one of the same folder: with
        // XDG_CURRENT_DESKTOP "ubuntu:GNOME" the order is ubuntu-mimeapps.list,
        // gnome-mimeapps.list, mimeapps.list.
        for (const QString &d : desktops)
            lists << folder + QLatin1Char('/') + d + QStringLiteral("-mimeapps.list");
        lists << folder + QStringLiteral("/mimeapps.list");
    }
    for (const QString &folder :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        lists << folder + QStringLiteral("/applications/mimeapps.list");
    for (const QString &file : std::as_const(lists)) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            continue;
        bool defaults = false;
        for (const QByteArray &raw : in.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                // Only this section sets defaults; the same type can also stand under added or
                // removed associations, which must not decide.
                defaults = line == QLatin1String("[Default Applications]");
                continue;
            }
            if (!defaults || line.section(QLatin1Char('='), 0, 0).trimmed() != mime)
                continue;
            const QStringList apps =
                line.section(QLatin1Char('='), 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
            // An entry with no program in it decides nothing, and the search goes on in the
            // following lines and files.
            if (!apps.isEmpty())
                return apps.first().trimmed() == QLatin1String(kDesktopFileName);
        }
    }
    return false;
}

// Carries on after a failed step and joins the problems with "; ", so one failure does not keep
// the unchecked types from being given back. Error may be null. With htm checked and html
// unchecked, both text/html, the type is kept, and html will still be reported as associated
// afterwards.
bool RegisterAssociations(const QList<TAssocEntry> &Entries, QString *Error)
{
    QStringList problems;
    QStringList ours, others, unknown;
    for (const TAssocEntry &e : Entries) {
        const QString mime = MimeTypeForExtension(e.Extension);
        if (mime.isEmpty()) {
            // An unchecked extension without a type is passed over silently, since there is no
            // default to take back.
            if (e.Checked)
                unknown << e.Extension.toUpper();
            continue;
        }
        (e.Checked ? ours : others) << mime;
    }
    ours.removeDuplicates();
    // A type that another checked extension shares stays ours.
    for (const QString &m : std::as_const(ours))
        others.removeAll(m);
    if (!unknown.isEmpty())
        problems << QStringLiteral("the desktop knows no file type for %1")
                        .arg(unknown.join(QStringLiteral(", ")));
    QString error;
    // The desktop file has to exist before xdg-mime is told to use it as a default, so a failed
    // write skips that call. It is written even when no type is checked, which clears the types of
    // an earlier entry.
    if (!writeDesktopFile(ours, &error))
        problems << error;
    else if (!ours.isEmpty() &&
             !runXdgMime(QStringList{QStringLiteral("default"), QLatin1String(kDesktopFileName)} +
                             ours,
                         nullptr, &error))
        problems << error;
    if (!removeOurDefaults(others, &error))
        problems << error;
    if (Error)
        *Error = problems.join(QStringLiteral("; "));
    return problems.isEmpty();
}

// ---------------------------------------------------------------------------

void FillAssociationList(QListWidget *List,
                         const std::function<bool(const QString &Extension)> &Associated)
{
    // Setting the check states would otherwise send itemChanged for each item, as if the user had
    // clicked it.
    const QSignalBlocker quiet(List);
    List->clear();
    for (const QString &e :
         foundation::Options.Files.Associations.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        auto *item = new QListWidgetItem(e.trimmed().toUpper(), List);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Without a callback the items start unchecked. The state must be set either way, as Qt
        // draws no check box for an item that has none.
        item->setCheckState(Associated && Associated(e.trimmed()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Only the list changes here; the extension is stored and registered when
// RegisterListedAssociations runs.
bool AddAssociationItem(QListWidget *List, const QString &Text)
{
    const QString ext = Text.trimmed();
    if (!IsValidAssocExtension(ext)) {
        QApplication::beep();
        return false;
    }
    // Created outside the list and added once complete, so listeners see one new item and no
    // change of its check state. The list owns it from addItem on.
    auto *item = new QListWidgetItem(ext.toUpper());
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Checked);
    List->addItem(item);
    return true;
}

void RegisterListedAssociations(const QListWidget *List)
{
    QList<TAssocEntry> entries;
    QStringList names;
    for (int i = 0; i < List->count(); ++i) {
        entries << TAssocEntry{List->item(i)->text().toLower(),
                               List->item(i)->checkState() == Qt::Checked};
        // As the list shows them; readers take the letter case as it comes.
        names << List->item(i)->text();
    }
    // Stored before registering, so the names survive a failed registration. The check marks are
    // not part of it: CSS checked and JS unchecked give "CSS,JS".
    foundation::Options.Files.Associations = names.join(QLatin1Char(','));
    QString error;
    if (!RegisterAssociations(entries, &error))
        foundation::ShowMessage(
            QStringLiteral("The file associations were not all registered: %1.").arg(error),
            foundation::MessageKind::Warning);
}

} // namespace shell
