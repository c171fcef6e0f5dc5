// libFuzzer entry for the PHP parser. The first byte picks the switches, the
// second where the caret lies; the rest is the text (UTF-8). Every item must
// lie inside the text, whatever the input.

#include "language/langutil_php.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 2),
                                           qsizetype(size - 2));
    const int n = int(text.size());
    const int caret = (flags & 0x80) ? -1 : int(data[1]) * (n + 1) / 256 + 1;
    QString found;
    language::TPhpItems items;
    language::ParsePhpSource(text, flags & 1, flags & 2, flags & 4, flags & 8, flags & 16, caret,
                             (flags & 64) ? QStringLiteral("this") : QStringLiteral("a"), found,
                             (flags >> 5) & 3, items);
    for (const language::TPhpItem &item : items) {
        if (item.Start < 1 || item.Start > n || item.Length < 0 || item.Start + item.Length > n + 1)
            std::abort();
        for (const language::TPhpItem &occurrence : item.Occurrs)
            if (occurrence.Start < 1 || occurrence.Start > n)
                std::abort();
    }
    return 0;
}
