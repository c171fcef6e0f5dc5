/*
 * Answers questions that need the tag definition files: which tag before a position is still open,
 * how the attribute lines of a tag are expanded and ordered, and what kind of value an attribute
 * takes. FindUnclosedTag keeps the last definition file loaded in a process-wide cache behind a
 * mutex. The other functions work on a file or list the caller passes in and share no state.
 */
#include "language/langutil.h"

#include "foundation/datafiles.h"

#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <memory>

// The parts of the markup knowledge that read tag definition files.

namespace language {

namespace {

// The definitions FindUnclosedTag reads on every key stroke stay loaded; a
// mutex keeps a caller on another thread from seeing it half replaced.
struct UnclosedTagCache {
    QMutex lock;
    QString fileName;
    std::unique_ptr<foundation::TMemDataFile> file;
};

UnclosedTagCache &unclosedTagCache()
{
    // Built on the first call; C++ guarantees that this happens once even when two threads arrive
    // together.
    static UnclosedTagCache cache;
    return cache;
}

} // namespace

// Walks the tags backwards from pos. A closing tag is pushed, and the opening tag that matches the
// top of the stack pops it; an opening tag met with an empty stack is the unclosed one. In
// <div><b>x</b> the "/b" is pushed, b pops it, and div is the answer. Depth is always one more
// than the stack's size.
bool FindUnclosedTag(const QString &text, int pos, TMarkupTag &tag,
                     const QString &definitionFileName)
{
    UnclosedTagCache &cache = unclosedTagCache();
    // Held to the end of the function, because defs refers into the cache and a call with another
    // file name would destroy it.
    QMutexLocker locker(&cache.lock);
    if (!cache.file || cache.fileName != definitionFileName) {
        cache.file = std::make_unique<foundation::TMemDataFile>(definitionFileName);
        cache.fileName = definitionFileName;
    }
    const foundation::TMemDataFile &defs = *cache.file;

    QStringList stack;
    int depth = 1;
    int p = pos;
    TMarkupTag t;
    while (FindPrevTag(text, p, QString(), t)) {
        if (t.Name.startsWith(u'/')) {
            QString bare = t.Name;
            while (bare.startsWith(u'/'))
                bare.remove(0, 1);
            stack << bare;
            ++depth;
        } else {
            const QString section = t.Name.toLower();
            // Only an explicit %endtag of 0 makes a tag void; a tag the definitions do not know is
            // expected to be closed.
            const bool isVoid = defs.ValueExists(section, QStringLiteral("%endtag")) &&
                                defs.ReadInteger(section, QStringLiteral("%endtag"), 1) == 0;
            if (!isVoid) {
                if (stack.isEmpty()) {
                    --depth;
                } else if (stack.last() == t.Name) {
                    stack.removeLast();
                    --depth;
                }
            }
            if (depth == 0) {
                tag = t;
                return true;
            }
        }
        // Each step must land further left, or the loop would find the same tag again.
        if (t.Position >= p)
            break;
        p = t.Position;
    }
    tag = TMarkupTag();
    return false;
}

// --- definition files --------------------------------------------------------------

void ExpandTagDefinitionMacros(const foundation::TMemDataFile &file, QStringList &lines)
{
    // A line starting with "#" names a section whose lines take its place. The index stays put
    // after a replacement, so macros inside the inserted lines are expanded too; an empty section
    // just removes the line.
    int expansions = 0;
    int i = 0;
    while (i < lines.size()) {
        if (!lines[i].startsWith(u'#')) {
            ++i;
            continue;
        }
        // A macro that includes itself would grow forever.
        if (expansions > 1000)
            break;
        ++expansions;
        QStringList body;
        file.ReadSectionValues(lines[i], body);
        lines.removeAt(i);
        for (int k = 0; k < body.size(); ++k)
            lines.insert(i + k, body[k]);
    }
}

// Lines holding <event> go behind all others, each group sorted without regard to case.
void SortAttributesEventsLast(QStringList &lines)
{
    QStringList plain, events;
    for (const QString &l : std::as_const(lines))
        (l.contains(QLatin1String("<event>")) ? events : plain) << l;
    auto ci = [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    };
    std::sort(plain.begin(), plain.end(), ci);
    std::sort(events.begin(), events.end(), ci);
    lines = plain + events;
}

// Turns "size,r,d" into "size".
QString StripAttributeFlags(const QString &name)
{
    QString s = name;
    s.remove(QLatin1String(",r"));
    s.remove(QLatin1String(",d"));
    return s;
}

// In mode 1 typeText is a tag name, and the code tells whether it takes an end tag (8) or not (9).
// Otherwise each "|" part is replaced by its %types entry, or kept when it has none. A list or a
// plain text gets code 0; code stays -1 when there is nothing to classify.
void GetAttributeValueType(const foundation::TMemDataFile &file, const QString &typeText, int &code,
                           int mode, QString &resolved)
{
    code = -1;
    resolved.clear();
    if (typeText.isEmpty())
        return;
    if (mode == 1) {
        const int endTag = file.ReadInteger(typeText.toLower(), QStringLiteral("%endtag"), 0);
        code = endTag > 0 ? 8 : 9;
        return;
    }
    QStringList parts = typeText.split(u'|');
    for (QString &part : parts)
        part = file.ReadString(QStringLiteral("%types"), part, part);
    resolved = parts.join(u'|');
    if (resolved.isEmpty())
        return;
    if (resolved.contains(u'|') || !resolved.contains(u'<')) {
        code = 0;
        return;
    }
    static const struct {
        const char *word;
        int code;
    } words[] = {{"<url>", 4},  {"<imageurl>", 5}, {"<color>", 3},
                 {"<font>", 7}, {"<event>", 2},    {"<boolean>", 1}};
    code = 0;
    for (const auto &w : words)
        if (typeText == QLatin1String(w.word))
            code = w.code;
}

} // namespace language
