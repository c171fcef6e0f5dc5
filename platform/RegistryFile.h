#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform {

class RegistryFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One sectioned settings file ("[section]" headers, name=value lines), the
// storage behind both the per-user registry and the portable settings file.
//
// Every object of the process that names the same file shares one store
// (`open`), so two settings objects alive at once see and keep each other's
// writes. Changes are also kept as a list of operations: when another process
// replaced the file in the meantime, `flush` reads it again and replays them
// on top, under an advisory lock, instead of overwriting what the other wrote.
// The file is written only when something changed, through CheckedFile, so a
// crash or a full disk never leaves half a file and a failed write is reported.
//
// Lines are trimmed on reading, and so are names and values around the first
// "="; section and value names compare without regard to letter case.
class RegistryFile {
public:
    // With privateFile a new file gets mode 0600 and a missing folder 0700.
    static std::shared_ptr<RegistryFile> open(const QString &path, bool privateFile = true);

    ~RegistryFile();
    RegistryFile(const RegistryFile &) = delete;
    RegistryFile &operator=(const RegistryFile &) = delete;

    QString path() const { return m_path; }

    // Picks up a newer file written by another process (keeping our unsaved
    // changes on top). Cheap when nothing changed on disk.
    void refresh();

    bool sectionExists(const QString &section) const;
    QStringList sectionNames() const;
    // Names of the section's values in file order; empty when it is missing.
    QStringList valueNames(const QString &section) const;
    std::optional<QString> value(const QString &section, const QString &name) const;

    // Each returns whether the store changed.
    bool setValue(const QString &section, const QString &name, const QString &value);
    bool deleteValue(const QString &section, const QString &name);
    bool ensureSection(const QString &section);
    bool eraseSection(const QString &section);
    // Erases the section and every section below it (name + "\" + anything).
    bool eraseTree(const QString &section);

    bool isDirty() const { return !m_journal.empty(); }

    // Writes pending changes; does nothing when there are none.
    // Throws RegistryFileError when the file cannot be written.
    void flush();

    // The whole store in file form, as it would be written.
    QByteArray serialize() const;

    // Parses file bytes into section names and their name/value pairs (for
    // tests and tools that want to look at a file without opening a store).
    struct Entry {
        QString name;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };
    static std::vector<Section> parse(const QByteArray &bytes);

private:
    RegistryFile(const QString &path, bool privateFile);

    enum class OpKind { Set, Delete, Ensure, Erase, EraseTree };
    struct Op {
        OpKind kind;
        QString section;
        QString name;
        QString value;
    };
    struct Stamp {
        bool exists = false;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        bool operator==(const Stamp &) const = default;
    };
    enum class Encoding { Utf8Bom, Utf16LE, Utf16BE };

    Stamp diskStamp() const;
    void loadFromDisk();
    bool apply(const Op &op);
    int findSection(const QString &section) const;
    void rebuildIndex();

    QString m_path;
    bool m_privateFile = true;
    std::vector<Section> m_sections;
    std::vector<QString> m_keys; // case-folded section names, parallel to m_sections
    std::vector<Op> m_journal;
    Stamp m_stamp;
    Encoding m_encoding = Encoding::Utf8Bom;
};

} // namespace platform
