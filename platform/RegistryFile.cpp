/*
 * Keeps a sectioned settings file in memory as a list of sections plus a journal of changes not
 * yet written. open hands out one store per absolute path through a process-wide map of weak
 * pointers; loading takes a disk stamp, parses the bytes and rebuilds the key index. Each mutator
 * builds an Op, runs it through apply and journals it only if something changed. refresh and flush
 * compare the file's stamp with the remembered one and, if they differ, reload and run the journal
 * through apply again. Two rules hold this together: m_keys stays parallel to m_sections, and
 * apply never touches the journal.
 */
#include "platform/RegistryFile.h"

#include "platform/AppPaths.h"
#include "platform/CheckedFile.h"
#include "platform/Windows1252.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Section names are folded once and then compared with plain ==, so "Main" and "MAIN" give the
// same key.
QString foldKey(const QString &s)
{
    return s.toCaseFolded();
}

// Names and values live on one line each; a line break inside one would let
// the rest of the value pose as a section header or another value.
QString oneLine(const QString &s)
{
    if (!s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString out = s;
    // The pair goes first so that it becomes one space: "a\r\nb" turns into "a b", while replacing
    // the single characters first would leave two spaces.
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

// True only for names strictly below the prefix. With prefix "A\B", the name "A\B\C" matches;
// "A\BC" fails on the backslash test, and "A\B" and "A\B\" fail on the length test, which also
// keeps at() within range.
bool startsWithPrefix(const QString &name, const QString &prefix)
{
    return name.size() > prefix.size() + 1 && name.startsWith(prefix, Qt::CaseInsensitive) &&
           name.at(prefix.size()) == QLatin1Char('\\');
}

// Taken by open and by the destructor, so looking up, adding and removing map entries exclude each
// other. It is not recursive: code that runs under it must not destroy a store.
std::mutex &registryMutex()
{
    static std::mutex m;
    return m;
}

// Weak pointers, so the map does not keep a store alive; it lives as long as some caller holds it.
std::map<QString, std::weak_ptr<RegistryFile>> &liveStores()
{
    static std::map<QString, std::weak_ptr<RegistryFile>> stores;
    return stores;
}

// An advisory lock on a sibling file, held while a store reads, merges and
// replaces its file, so two processes never interleave their updates.
class FileLock {
public:
    explicit FileLock(const QString &path)
    {
        m_fd = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) {
            }
        }
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

} // namespace

// privateFile counts only for the call that creates the store; a later call that finds a live one
// gets it with the flag it already has.
std::shared_ptr<RegistryFile> RegistryFile::open(const QString &path, bool privateFile)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    std::lock_guard<std::mutex> guard(registryMutex());
    auto &stores = liveStores();
    auto it = stores.find(key);
    if (it != stores.end()) {
        // lock() either takes a share in the store or gives null when its last owner is already
        // gone; in that case a new store replaces the stale entry below.
        if (auto live = it->second.lock()) {
            live->refresh();
            return live;
        }
    }
    // If loading throws here, the constructor has not finished, so the destructor does not run and
    // the mutex held above is not locked a second time. The map has not been touched yet either.
    std::shared_ptr<RegistryFile> store(new RegistryFile(key, privateFile));
    stores[key] = store;
    return store;
}

RegistryFile::RegistryFile(const QString &path, bool privateFile)
    : m_path(path), m_privateFile(privateFile)
{
    loadFromDisk();
}

RegistryFile::~RegistryFile()
{
    std::lock_guard<std::mutex> guard(registryMutex());
    auto &stores = liveStores();
    auto it = stores.find(m_path);
    // Between the last owner letting go and this lock, open may have put a new store under the
    // same path. Its entry is not expired and must stay.
    if (it != stores.end() && it->second.expired())
        stores.erase(it);
}

// Fingerprint used to notice a replaced or edited file. A file that cannot be examined gives the
// default stamp, with exists false.
RegistryFile::Stamp RegistryFile::diskStamp() const
{
    Stamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(m_path).constData(), &st) == 0) {
        s.exists = true;
        // A file replaced by a rename gets another inode, so the change shows even if size and
        // time happen to match.
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return s;
}

// A byte-order mark decides the encoding. Without one the bytes are tried as UTF-8, and as
// Windows-1252 only if that fails.
std::vector<RegistryFile::Section> RegistryFile::parse(const QByteArray &bytes)
{
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        text = QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        auto dec = QStringDecoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        text = dec(QByteArrayView(bytes).sliced(2));
    } else if (bytes.startsWith("\xFE\xFF")) {
        auto dec = QStringDecoder(QStringDecoder::Utf16BE, QStringDecoder::Flag::Stateless);
        text = dec(QByteArrayView(bytes).sliced(2));
    } else {
        // Stateless makes a sequence cut off at the end of the bytes count as an error too.
        // Decoding happens when the result is assigned to the string, so hasError is asked only
        // afterwards.
        auto dec = QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        text = dec(bytes);
        if (dec.hasError())
            text = decodeWindows1252(bytes);
    }

    std::vector<Section> sections;
    Section *current = nullptr;
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && text.at(end) != QLatin1Char('\n') && text.at(end) != QLatin1Char('\r'))
            ++end;
        const QString line = QStringView(text).mid(pos, end - pos).trimmed().toString();
        if (end < n && text.at(end) == QLatin1Char('\r') && end + 1 < n &&
            text.at(end + 1) == QLatin1Char('\n'))
            ++end;
        pos = end + 1;

        // Blank lines and comment lines are not stored, so serialize does not write them back.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            sections.push_back({line.mid(1, line.size() - 2).trimmed(), {}});
            // Points into the vector, whose push_back may move the elements, so it is set anew
            // after every push.
            current = &sections.back();
            continue;
        }
        // Lines before the first header belong to no section and are dropped.
        if (!current)
            continue;
        // Only the first "=" separates: "a = b=c" gives the name "a" and the value "b=c". A line
        // without one becomes a name with an empty value and is written back as "name=".
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            current->entries.push_back({line, QString()});
        else
            current->entries.push_back({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return sections;
}

// Replaces the sections, index, stamp and encoding but leaves the journal alone; callers with
// pending changes must replay them afterwards.
void RegistryFile::loadFromDisk()
{
    m_sections.clear();
    // Taken before reading: if the file is replaced in between, the remembered stamp is the older
    // one and the next comparison triggers a reload. Taken afterwards, it could hide that change.
    m_stamp = diskStamp();
    m_encoding = Encoding::Utf8Bom;
    // A missing file is an empty store, not an error.
    if (!m_stamp.exists) {
        rebuildIndex();
        return;
    }
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        throw RegistryFileError("cannot read settings file " + m_path.toStdString() + ": " +
                                f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    // Keep UTF-16 files in UTF-16; everything else is written as UTF-8 with a
    // byte-order mark, which holds any name a user may give (an ANSI file
    // would lose them).
    if (bytes.startsWith("\xFF\xFE"))
        m_encoding = Encoding::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        m_encoding = Encoding::Utf16BE;
    m_sections = parse(bytes);
    rebuildIndex();
}

void RegistryFile::rebuildIndex()
{
    m_keys.clear();
    m_keys.reserve(m_sections.size());
    for (const auto &s : m_sections)
        m_keys.push_back(foldKey(s.name));
}

// Returns the first match, so when a file repeats a header, lookups and changes go to the first
// copy; -1 when there is none.
int RegistryFile::findSection(const QString &section) const
{
    const QString key = foldKey(section);
    for (size_t i = 0; i < m_keys.size(); ++i)
        if (m_keys[i] == key)
            return int(i);
    return -1;
}

void RegistryFile::refresh()
{
    const Stamp now = diskStamp();
    if (now == m_stamp)
        return;
    try {
        loadFromDisk();
    } catch (const RegistryFileError &) {
        // Keep what we have; the next flush reports the problem.
        return;
    }
    // Calls apply directly, since going through setValue and the like would journal the changes a
    // second time.
    for (const Op &op : m_journal)
        apply(op);
}

bool RegistryFile::sectionExists(const QString &section) const
{
    return findSection(section) >= 0;
}

QStringList RegistryFile::sectionNames() const
{
    QStringList out;
    out.reserve(qsizetype(m_sections.size()));
    for (const auto &s : m_sections)
        out << s.name;
    return out;
}

QStringList RegistryFile::valueNames(const QString &section) const
{
    QStringList out;
    const int i = findSection(section);
    if (i < 0)
        return out;
    for (const auto &e : m_sections[size_t(i)].entries)
        out << e.name;
    return out;
}

// nullopt means the section or the name is missing; a value that is present but empty comes back
// as an empty string. If a name is repeated, the first copy counts.
std::optional<QString> RegistryFile::value(const QString &section, const QString &name) const
{
    const int i = findSection(section);
    if (i < 0)
        return std::nullopt;
    for (const auto &e : m_sections[size_t(i)].entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.value;
    return std::nullopt;
}

// Carries out one operation in memory and tells whether anything changed. Both fresh changes and
// replays pass through here, so an operation must also cope with a section or value that another
// process has removed or added.
bool RegistryFile::apply(const Op &op)
{
    switch (op.kind) {
    case OpKind::Ensure:
        if (findSection(op.section) >= 0)
            return false;
        m_sections.push_back({op.section, {}});
        // Every push to or erase from m_sections needs the same step on m_keys, or findSection
        // returns wrong positions.
        m_keys.push_back(foldKey(op.section));
        return true;
    case OpKind::Set: {
        int i = findSection(op.section);
        if (i < 0) {
            m_sections.push_back({op.section, {}});
            m_keys.push_back(foldKey(op.section));
            i = int(m_sections.size()) - 1;
        }
        auto &entries = m_sections[size_t(i)].entries;
        for (auto &e : entries) {
            if (e.name.compare(op.name, Qt::CaseInsensitive) == 0) {
                // An equal value counts as no change, which keeps it out of the journal and spares
                // a write. The comparison is exact, so "on" to "ON" is a change, while the name
                // keeps its existing spelling.
                if (e.value == op.value)
                    return false;
                e.value = op.value;
                return true;
            }
        }
        entries.push_back({op.name, op.value});
        return true;
    }
    case OpKind::Delete: {
        const int i = findSection(op.section);
        if (i < 0)
            return false;
        // A file edited by hand may name a value twice; a deleted value must
        // not come back as its second copy.
        auto &entries = m_sections[size_t(i)].entries;
        const auto removed = std::remove_if(entries.begin(), entries.end(), [&](const auto &e) {
            return e.name.compare(op.name, Qt::CaseInsensitive) == 0;
        });
        if (removed == entries.end())
            return false;
        entries.erase(removed, entries.end());
        return true;
    }
    case OpKind::Erase: {
        const int i = findSection(op.section);
        if (i < 0)
            return false;
        m_sections.erase(m_sections.begin() + i);
        m_keys.erase(m_keys.begin() + i);
        return true;
    }
    case OpKind::EraseTree: {
        const size_t before = m_sections.size();
        std::vector<Section> kept;
        kept.reserve(before);
        // Erasing "A" from the sections A, A\B and AB keeps only AB. Each name is tested before
        // its section is moved out, and the index is rebuilt because many positions may shift.
        for (auto &s : m_sections)
            if (s.name.compare(op.section, Qt::CaseInsensitive) != 0 &&
                !startsWithPrefix(s.name, op.section))
                kept.push_back(std::move(s));
        m_sections = std::move(kept);
        rebuildIndex();
        return m_sections.size() != before;
    }
    }
    return false;
}

bool RegistryFile::setValue(const QString &section, const QString &name, const QString &value)
{
    // Line breaks become spaces before trimming, so one at either end vanishes as well: "\na\nb "
    // is stored as "a b". Memory then holds the trimmed form that parse would give.
    Op op{OpKind::Set, oneLine(section).trimmed(), oneLine(name).trimmed(),
          oneLine(value).trimmed()};
    if (!apply(op))
        return false;
    // Moved only after apply has used it, and only if it changed something, so an empty journal
    // means there is nothing to write.
    m_journal.push_back(std::move(op));
    return true;
}

bool RegistryFile::deleteValue(const QString &section, const QString &name)
{
    Op op{OpKind::Delete, section, name, {}};
    if (!apply(op))
        return false;
    m_journal.push_back(std::move(op));
    return true;
}

bool RegistryFile::ensureSection(const QString &section)
{
    Op op{OpKind::Ensure, oneLine(section).trimmed(), {}, {}};
    if (!apply(op))
        return false;
    m_journal.push_back(std::move(op));
    return true;
}

bool RegistryFile::eraseSection(const QString &section)
{
    Op op{OpKind::Erase, section, {}, {}};
    if (!apply(op))
        return false;
    m_journal.push_back(std::move(op));
    return true;
}

bool RegistryFile::eraseTree(const QString &section)
{
    Op op{OpKind::EraseTree, section, {}, {}};
    if (!apply(op))
        return false;
    m_journal.push_back(std::move(op));
    return true;
}

// Lines end in CRLF and a blank line follows each section, whatever the file looked like before.
// Encoding and byte-order mark follow m_encoding.
QByteArray RegistryFile::serialize() const
{
    QString text;
    for (const auto &s : m_sections) {
        text += QLatin1Char('[');
        text += s.name;
        text += QLatin1String("]\r\n");
        for (const auto &e : s.entries) {
            text += e.name;
            text += QLatin1Char('=');
            text += e.value;
            text += QLatin1String("\r\n");
        }
        text += QLatin1String("\r\n");
    }
    switch (m_encoding) {
    case Encoding::Utf16LE: {
        auto enc = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
        return enc(text);
    }
    case Encoding::Utf16BE: {
        auto enc = QStringEncoder(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
        return enc(text);
    }
    case Encoding::Utf8Bom:
        break;
    }
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void RegistryFile::flush()
{
    if (m_journal.empty())
        return;

    const QString folder = QFileInfo(m_path).absolutePath();
    if (m_privateFile) {
        // Private settings never go to a folder that another user controls.
        QString why;
        if (!ensurePrivateFolder(folder, &why))
            throw RegistryFileError(why.toStdString());
    } else if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder)) {
        throw RegistryFileError("cannot create settings folder " + folder.toStdString());
    }

    // Comes after the folder check because the lock file lives in that folder. It is held to the
    // end of the function, covering comparison, reload, write and new stamp.
    FileLock lock(m_path);
    // Another process may have replaced the file since we read it: take its
    // version and put our own changes on top rather than dropping its writes.
    if (diskStamp() != m_stamp) {
        std::vector<Op> journal = m_journal;
        loadFromDisk();
        // Replayed in the recorded order, so a delete followed by a set of the same name still
        // ends with the value present.
        for (const Op &op : journal)
            apply(op);
    }

    QString error;
    if (!writeFileChecked(m_path, serialize(), &error, m_privateFile ? 0600 : -1))
        throw RegistryFileError(error.toStdString());
    // Read while the lock is still held, so a write by another process that waits for the lock is
    // not mistaken for ours.
    m_stamp = diskStamp();
    // Reached only after a successful write. When anything above throws, the journal stays and a
    // later flush can try again.
    m_journal.clear();
}

} // namespace platform
