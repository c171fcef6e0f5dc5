// libFuzzer entry for the JavaScript outline. The first byte reads the text as
// the script blocks of a page and keeps or drops references; the second byte
// puts the caret; the rest is the text (UTF-8). Every item of the tree must lie
// inside the text.

#include "language/langutil_jsitems.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace language;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const uint8_t flags = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));
    const int n = int(text.size());
    int caret = int(data[1]) * (n + 1) / 256 + 1;
    TPArrJsItems items;
    // No file path: nothing is looked up on the disk.
    ParseJsItems(text, flags & 1, caret, QString(), flags & 2, items);
    if (caret < 0)
        std::abort();
    std::vector<const TJsItem *> open;
    for (const auto &item : items)
        open.push_back(item.get());
    while (!open.empty()) {
        const TJsItem *item = open.back();
        open.pop_back();
        if (item->ItemType != jitExternal && (item->Start < 1 || item->Start > n + 1))
            std::abort();
        for (const auto &child : item->Childs)
            open.push_back(child.get());
    }
    FreeJsItems(items);
    return 0;
}
