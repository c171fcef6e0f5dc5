/*
 * Keeps the history in a fixed array whose used entries are packed at the front, with an empty
 * string marking a free slot, behind one program-wide instance made and freed by explicit calls.
 */
#include "shell/clipboard/extclipboard.h"

#include <memory>

namespace shell {

namespace {

std::unique_ptr<TExtClipBoard> history;

} // namespace

void TExtClipBoard::Add(const QString &S)
{
    if (S.isEmpty() || S.size() > kMaxLength)
        return;
    for (const QString &item : FItems)
        if (item == S)
            return;
    // Runs from the back so that no entry is overwritten before it has moved: 22 goes to 23, then
    // 21 to 22, down to 0 to 1.
    for (int i = kSlots - 1; i > 0; --i)
        FItems[size_t(i)] = std::move(FItems[size_t(i - 1)]);
    FItems[0] = S;
}

void TExtClipBoard::Remove(int Index)
{
    if (Index < 0 || Index >= kSlots)
        return;
    for (int i = Index; i < kSlots - 1; ++i)
        FItems[size_t(i)] = std::move(FItems[size_t(i + 1)]);
    // For Index 23 the loop does nothing and this line alone removes the entry.
    FItems[kSlots - 1].clear();
}

int TExtClipBoard::Count() const
{
    int n = 0;
    for (const QString &item : FItems)
        if (!item.isEmpty())
            ++n;
    return n;
}

void TExtClipBoard::Clear()
{
    for (QString &item : FItems)
        item.clear();
}

QString TExtClipBoard::Item(int Index) const
{
    return Index >= 0 && Index < kSlots ? FItems[size_t(Index)] : QString();
}

TExtClipBoard *ExtClipBoard()
{
    return history.get();
}

void CreateExtClipBoard()
{
    history = std::make_unique<TExtClipBoard>();
}

void FreeExtClipBoard()
{
    history.reset();
}

} // namespace shell
