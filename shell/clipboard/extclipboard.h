#pragma once

// The clipboard history: the last 24 texts that appeared on the clipboard
// while the program runs, newest first. Kept in memory only.

#include <QString>

#include <array>

namespace shell {

class TExtClipBoard {
public:
    static constexpr int kSlots = 24;
    // Longer texts are not kept: the history is for snippets, and a large
    // copy must not hold megabytes for the rest of the run.
    static constexpr int kMaxLength = 204800;

    // S becomes entry 0 and the others move one place down (the last one
    // drops out) unless S is empty, longer than kMaxLength or already held
    // (an exact match; the held entry keeps its place).
    void Add(const QString &S);
    // Entries after Index move up one place; the last slot becomes free.
    // Indexes outside 0-23 do nothing.
    void Remove(int Index);
    // The number of entries; they always fill the front slots.
    int Count() const;
    void Clear();
    // Entry Index, empty for a free slot or an index out of range.
    QString Item(int Index) const;

private:
    std::array<QString, kSlots> FItems;
};

// The program's history: created when the window environment loads, freed
// with the main window; null outside that time.
TExtClipBoard *ExtClipBoard();
void CreateExtClipBoard();
void FreeExtClipBoard();

} // namespace shell
