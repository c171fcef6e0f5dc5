// libFuzzer entry for the CSS validator. The first byte picks the mode (a
// style sheet or the style blocks of a page) and the profile; the rest is the
// text (UTF-8). Every message must point into the text. The profiles come from
// the data folder of the source tree, or from CORVANE_FUZZ_DATA.

#include "language/validcss.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace language;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const QString folder = [] {
        const QByteArray env = qgetenv("CORVANE_FUZZ_DATA");
        return env.isEmpty() ? QStringLiteral(CORVANE_SOURCE_DIR "/data/")
                             : QString::fromLocal8Bit(env);
    }();
    const uint8_t flags = data[0];
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const int n = int(text.size());
    const QString profile = (flags & 2) ? QStringLiteral("CSS 2.1") : QStringLiteral("CSS Actual");
    bool nothing = false;
    TCSSVldtnRslts results;
    ValidateCssText(text, profile, flags & 1, nothing, folder, results);
    for (const TCSSVldtnRslt &r : results) {
        if (r.Start < 0 || r.Start > n + 1 || r.Length < 0)
            std::abort();
        for (const TVldtnMsg &m : r.Messages)
            if (m.Start < 0 || m.Start > n + 1 || m.Length < 0)
                std::abort();
    }
    return 0;
}
