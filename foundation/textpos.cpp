#include "foundation/textpos.h"

#include <algorithm>

namespace foundation {

int LastPosBefore(const QString &S, const QString &SubStr, int N)
{
    N = std::min(N, int(S.size()));
    if (SubStr.isEmpty() || N < SubStr.size())
        return 0;
    const int i = int(S.lastIndexOf(SubStr, N - SubStr.size()));
    return i < 0 ? 0 : i + 1;
}

int PosFrom(const QString &S, const QString &SubStr, int From)
{
    if (From < 1)
        From = 1;
    if (From > S.size() + 1)
        return 0;
    const int i = int(S.indexOf(SubStr, From - 1));
    return i < 0 ? 0 : i + 1;
}

} // namespace foundation
