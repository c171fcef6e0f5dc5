#include "foundation/textpos.h"

#include <algorithm>

namespace foundation {

int LastPosBefore(const QString &S, const QString &SubStr, int N)
{
    // Searched in place: the tag and rule searches at the caret call this on
    // the whole text of big documents, where a copy of the part before the
    // caret would cost a megabyte per call.
    N = std::clamp(N, 0, int(S.size()));
    if (SubStr.isEmpty() || SubStr.size() > N)
        return 0;
    return int(S.lastIndexOf(SubStr, N - SubStr.size())) + 1;
}

int PosFrom(const QString &S, const QString &SubStr, int From)
{
    if (SubStr.isEmpty())
        return 0;
    if (From < 1)
        From = 1;
    if (From > S.size())
        return 0;
    return int(S.indexOf(SubStr, From - 1)) + 1;
}

} // namespace foundation
