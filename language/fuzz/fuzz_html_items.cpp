// libFuzzer entry for the outline items of a page. The first byte asks for
// every tag too; the rest is the text (UTF-8). Every item must lie inside the
// text.

#include "language/langutil_htmlitems.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace language;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const int n = int(text.size());
    THtmlItems items;
    ParseHtmlItems(text, data[0] & 1, items);
    for (const THtmlItem &item : items)
        if (item.Start < 1 || item.Start > n + 1)
            std::abort();
    return 0;
}
