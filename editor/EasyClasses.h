#pragma once
// Base containers of the editor: change-callback lists, sorted lists with
// overridable comparisons, growable record arrays and the sorted keyword list.

#include "editor/EasyUtils.h"

#include <QString>

#include <algorithm>
#include <compare>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>
#include <vector>

namespace editor {

// ---------------------------------------------------------------------------
// Components and change notifications.

enum class TOperation { opInsert, opRemove };

// Something that wants to hear when an object it listens to goes away.
class TEasyComponent {
public:
    virtual ~TEasyComponent() = default;
    virtual void Notification(void *Sender, TOperation Operation)
    {
        (void)Sender;
        (void)Operation;
    }
};

// A bound callback (Sender, Param). Two events are the same when they name the
// same receiver and the same member function.
struct TEasyNotifyEvent {
    void *Receiver = nullptr;
    TEasyComponent *Component = nullptr; // the receiver, when it is a component
    unsigned char Code[2 * sizeof(void *)] = {};
    std::function<void(void *Sender, int32_t Param)> Proc;

    bool SameAs(const TEasyNotifyEvent &o) const
    {
        return Receiver == o.Receiver && std::memcmp(Code, o.Code, sizeof Code) == 0;
    }
    explicit operator bool() const { return bool(Proc); }
};

template <typename C> TEasyNotifyEvent MakeNotifyEvent(C *Obj, void (C::*Method)(void *, int32_t))
{
    static_assert(sizeof(Method) <= sizeof(TEasyNotifyEvent::Code));
    TEasyNotifyEvent e;
    e.Receiver = static_cast<void *>(Obj);
    if constexpr (std::is_base_of_v<TEasyComponent, C>)
        e.Component = Obj;
    std::memcpy(e.Code, &Method, sizeof(Method));
    e.Proc = [Obj, Method](void *Sender, int32_t Param) { (Obj->*Method)(Sender, Param); };
    return e;
}

class TEasyNotifierList {
public:
    // Registers Proc once: an earlier registration of the same method is
    // dropped, so re-registering moves the receiver to the end.
    void AddItem(const TEasyNotifyEvent &Proc);
    void DeleteItem(const TEasyNotifyEvent &Proc);
    // Calls every receiver in order; receivers added meanwhile are not called.
    void SendNotification(void *Sender, int32_t Param);
    // Tells every component receiver, last to first, that Sender goes away;
    // receivers may unregister themselves during the walk.
    void BeforeDestroy(void *Sender);

    int Count() const { return int(FItems.size()); }
    const TEasyNotifyEvent &Items(int Index) const;
    void Clear() { FItems.clear(); }

private:
    std::vector<TEasyNotifyEvent> FItems;
};

// ---------------------------------------------------------------------------
// Sorted list.

enum class TDuplicates { dupIgnore, dupAccept, dupError };

template <typename T, typename K = T> class TEasySortedList {
public:
    using value_type = T;
    using key_type = K;

    TEasySortedList() = default;
    virtual ~TEasySortedList() = default;
    TEasySortedList(const TEasySortedList &) = default;
    TEasySortedList &operator=(const TEasySortedList &) = default;

    int Count() const { return int(FItems.size()); }
    bool Empty() const { return FItems.empty(); }
    const T &operator[](int Index) const { return FItems[CheckIndex(Index)]; }
    T &operator[](int Index) { return FItems[CheckIndex(Index)]; }
    const T &Items(int Index) const { return (*this)[Index]; }
    const std::vector<T> &Data() const { return FItems; }

    bool Sorted() const { return FSorted; }
    void SetSorted(bool Value)
    {
        if (Value == FSorted)
            return;
        FSorted = Value;
        if (FSorted && Count() > 1)
            QuickSort(0, Count() - 1);
        FCachedIndex = -1;
    }
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates D) { FDuplicates = D; }

    int Add(const T &Item)
    {
        if (!FSorted) {
            FItems.push_back(Item);
            return Count() - 1;
        }
        int idx = 0;
        if (Find(Item, idx)) {
            if (FDuplicates == TDuplicates::dupIgnore)
                return idx;
            if (FDuplicates == TDuplicates::dupError)
                throw EEasyError(QStringLiteral("String list does not allow duplicates"));
        }
        InsertAt(idx, Item);
        return idx;
    }

    void Insert(int Index, const T &Item)
    {
        if (FSorted) {
            Add(Item);
            return;
        }
        if (Index < 0 || Index > Count())
            throw EEasyListError(Index);
        InsertAt(Index, Item);
    }

    void Delete(int Index)
    {
        CheckIndex(Index);
        ItemRemoved(FItems[Index]);
        FItems.erase(FItems.begin() + Index);
        FMoved += Count() - Index;
        FCachedIndex = -1;
    }

    int Remove(const T &Item)
    {
        int idx = 0;
        if (!Find(Item, idx))
            return -1;
        Delete(idx);
        return idx;
    }

    void DeleteRange(int Index, int DelCount)
    {
        if (DelCount <= 0)
            return;
        if (Index < 0 || int64_t(Index) + DelCount - 1 >= Count())
            throw EEasyListError(Index);
        for (int i = Index; i < Index + DelCount; ++i)
            ItemRemoved(FItems[i]);
        FItems.erase(FItems.begin() + Index, FItems.begin() + Index + DelCount);
        FMoved += Count() - Index;
        FCachedIndex = -1;
    }

    // The DelCount entries at Index give way to Items (already in order there), with one
    // move of the entries after them however many there are.
    void ReplaceRange(int Index, int DelCount, const std::vector<T> &Items)
    {
        if (Index < 0 || DelCount < 0 || int64_t(Index) + DelCount > Count())
            throw EEasyListError(Index);
        for (int i = Index; i < Index + DelCount; ++i)
            ItemRemoved(FItems[i]);
        const auto at = FItems.begin() + Index;
        const size_t n = Items.size(), common = std::min(n, size_t(DelCount));
        std::copy(Items.begin(), Items.begin() + ptrdiff_t(common), at);
        if (n > size_t(DelCount))
            FItems.insert(at + ptrdiff_t(common), Items.begin() + ptrdiff_t(common), Items.end());
        else
            FItems.erase(at + ptrdiff_t(common), at + DelCount);
        if (n != size_t(DelCount))
            FMoved += Count() - Index;
        FCachedIndex = -1;
    }

    virtual void Clear()
    {
        for (const T &t : FItems)
            ItemRemoved(t);
        FItems.clear();
        FCachedIndex = -1;
    }

    bool Find(const T &Item, int &Index) const
    {
        if (!FSorted) {
            Index = IndexOf(Item);
            return Index != -1;
        }
        return Search([&](const T &e) { return Compare(e, Item); }, Index);
    }

    bool FindByKey(const K &Key, int &Index) const
    {
        if (!FSorted) {
            Index = IndexOfKey(Key);
            return Index != -1;
        }
        return Search([&](const T &e) { return CompareByKey(e, Key); }, Index);
    }

    // Sorted: an entry at or before the item's place (see FNearIndex).
    bool FindNearest(const T &Item, int &Index) const
    {
        if (!FSorted) {
            Index = IndexOf(Item);
            return Index != -1;
        }
        Index = 0;
        if (FItems.empty())
            return false;
        int lo = 0, hi = Count() - 1;
        for (;;) {
            const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
            FNearIndex = mid;
            const int c = Compare(FItems[mid], Item);
            if (c == 0) {
                Index = mid;
                return true;
            }
            if (c < 0)
                lo = mid;
            else
                hi = mid;
            if (hi - lo <= 1)
                break;
        }
        Index = lo;
        return false;
    }

    int IndexOf(const T &Item) const
    {
        if (FSorted) {
            int i = 0;
            return Find(Item, i) ? i : -1;
        }
        for (int i = 0; i < Count(); ++i)
            if (Compare(FItems[i], Item) == 0)
                return i;
        return -1;
    }

    int IndexOfKey(const K &Key) const
    {
        if (FSorted) {
            int i = 0;
            return FindByKey(Key, i) ? i : -1;
        }
        for (int i = 0; i < Count(); ++i)
            if (CompareByKey(FItems[i], Key) == 0)
                return i;
        return -1;
    }

    int NearIndex() const { return FNearIndex; }
    // Entries moved up or down the list so far by insertions and deletions before them:
    // what must grow with the entries changed, not with the list's length times them.
    qint64 MovedEntries() const { return FMoved; }

protected:
    // Three-way comparisons on the values; descendants order by their own keys.
    virtual int CompareByKey(const T &Item, const K &Key) const
    {
        if constexpr (std::is_same_v<T, K>)
            return Compare(Item, Key);
        else if constexpr (std::three_way_comparable_with<T, K>)
            return ToInt(Item <=> Key);
        else
            return 0;
    }
    virtual int Compare(const T &Item1, const T &Item2) const
    {
        if constexpr (std::three_way_comparable<T>)
            return ToInt(Item1 <=> Item2);
        else
            return 0;
    }
    // Called for every entry that leaves the list.
    virtual void ItemRemoved(const T &Item) { (void)Item; }

    void InsertAt(int Index, const T &Item)
    {
        FItems.insert(FItems.begin() + Index, Item);
        FMoved += Count() - 1 - Index;
        FCachedIndex = -1;
    }
    void CountMoved(qint64 N) { FMoved += N; }
    void InvalidateCache() { FCachedIndex = -1; }
    std::vector<T> &Storage() { return FItems; }

    template <typename Ord> static int ToInt(Ord o) { return o < 0 ? -1 : (o > 0 ? 1 : 0); }

    template <typename Cmp> bool Search(Cmp cmp, int &Index) const
    {
        const bool unique = FDuplicates != TDuplicates::dupAccept;
        if (unique && FCachedIndex >= 0 && FCachedIndex < Count() &&
            cmp(FItems[FCachedIndex]) == 0) {
            Index = FCachedIndex;
            return true;
        }
        int lo = 0, hi = Count() - 1;
        bool found = false;
        while (lo <= hi) {
            const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
            const int c = cmp(FItems[mid]);
            if (c < 0)
                lo = mid + 1;
            else {
                hi = mid - 1;
                if (c == 0) {
                    found = true;
                    if (unique) {
                        FCachedIndex = mid;
                        lo = mid;
                    }
                }
            }
        }
        Index = lo;
        return found;
    }

    void QuickSort(int L, int R)
    {
        // Stable, so entries that compare equal keep their relative order.
        std::stable_sort(FItems.begin() + L, FItems.begin() + R + 1,
                         [this](const T &a, const T &b) { return Compare(a, b) < 0; });
    }

    int CheckIndex(int Index) const
    {
        if (Index < 0 || Index >= Count())
            throw EEasyListError(Index);
        return Index;
    }

private:
    std::vector<T> FItems;
    bool FSorted = true;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    mutable int FCachedIndex = -1;
    mutable int FNearIndex = 0;
    qint64 FMoved = 0;
};

// ---------------------------------------------------------------------------
// Growable array of fixed-size records (the undo list, the backtracking stack).

template <typename R> class TEasyRecordList {
    static_assert(std::is_trivially_copyable_v<R>, "records are copied as bytes");

public:
    TEasyRecordList() = default;
    virtual ~TEasyRecordList() { std::free(FMemory); }
    TEasyRecordList(const TEasyRecordList &) = delete;
    TEasyRecordList &operator=(const TEasyRecordList &) = delete;

    int Count() const { return FCount; }
    // Stores a new count; used to pop records off a stack. Kept within the
    // records that exist.
    void SetCount(int Value)
    {
        if (Value < 0 || Value > FCapacity) {
            Error(Value);
            return;
        }
        FCount = Value;
    }
    int Capacity() const { return FCapacity; }
    // Shrinking below Count drops the records beyond the new capacity.
    void SetCapacity(int Value)
    {
        if (Value < 0)
            Value = 0;
        if (Value == FCapacity)
            return;
        if (Value == 0) {
            std::free(FMemory);
            FMemory = nullptr;
        } else {
            void *p = std::realloc(FMemory, size_t(Value) * sizeof(R));
            if (!p)
                throw std::bad_alloc();
            FMemory = static_cast<R *>(p);
        }
        FCapacity = Value;
        if (FCount > FCapacity)
            FCount = FCapacity;
    }
    static constexpr int RecordSize() { return int(sizeof(R)); }

    int Add(const R *Data)
    {
        if (FCount == FCapacity)
            Grow();
        if (Data)
            std::memcpy(static_cast<void *>(&FMemory[FCount]), Data, sizeof(R));
        else
            std::memset(static_cast<void *>(&FMemory[FCount]), 0, sizeof(R));
        return FCount++;
    }
    int Add(const R &Data) { return Add(&Data); }

    // Index = Count is the slot that Add fills next.
    R *Get(int Index)
    {
        if (Index < 0 || Index > FCount) {
            Error(Index);
            return nullptr;
        }
        if (Index == FCapacity)
            Grow();
        return &FMemory[Index];
    }
    const R *Get(int Index) const
    {
        if (Index < 0 || Index >= FCount) {
            Error(Index);
            return nullptr;
        }
        return &FMemory[Index];
    }

    void Delete(int Index)
    {
        if (Index < 0 || Index >= FCount) {
            Error(Index);
            return;
        }
        --FCount;
        if (Index < FCount)
            std::memmove(static_cast<void *>(&FMemory[Index]), &FMemory[Index + 1],
                         size_t(FCount - Index) * sizeof(R));
    }

    virtual void Clear()
    {
        SetCapacity(0);
        FCount = 0;
    }

protected:
    virtual void Grow()
    {
        int delta;
        if (FCapacity > 64)
            delta = FCapacity / 4;
        else if (FCapacity > 8)
            delta = 16;
        else
            delta = 4;
        SetCapacity(FCapacity + delta);
    }
    [[noreturn]] virtual void Error(int Index) const { throw EEasyListError(Index); }

private:
    R *FMemory = nullptr;
    int FCount = 0;
    int FCapacity = 0;
};

// ---------------------------------------------------------------------------
// Sorted keyword list with length-bounded comparisons.

class TFastStringList {
public:
    struct Entry {
        QString String;
        void *Object = nullptr; // not owned
        int Data = 0;
    };

    explicit TFastStringList(bool CaseSensitive = false);

    int Count() const { return int(FItems.size()); }
    const QString &Strings(int Index) const { return At(Index).String; }
    void *Objects(int Index) const { return At(Index).Object; }
    int Data(int Index) const { return At(Index).Data; }
    void SetObject(int Index, void *Obj) { AtMut(Index).Object = Obj; }
    void SetData(int Index, int Value) { AtMut(Index).Data = Value; }
    const Entry &At(int Index) const;

    // Inserts at the sorted place; returns the index (the existing one for a
    // duplicate under dupIgnore).
    int Add(const QString &S, void *Object = nullptr, int Data = 0);
    void Delete(int Index);
    void Clear() { FItems.clear(); }
    int IndexOf(const QString &S) const;

    bool Find(const QString &S, int &Index) const;
    // Rest: characters readable from Ptr (for the word-boundary test with
    // UseSpaces); -1 reads up to the terminating null.
    bool FindEx(const QChar *Ptr, int Len, int &Index, int Rest = -1) const;
    bool FindLast(const QString &S, int &Index, int &Len) const;
    bool FindLastEx(const QChar *Ptr, int &Index, int &Len, int Rest = -1) const;
    void Sort();

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    bool UseSpaces() const { return FUseSpaces; }
    void SetUseSpaces(bool Value) { FUseSpaces = Value; }
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates D) { FDuplicates = D; }

private:
    Entry &AtMut(int Index);
    bool Search(const QChar *Ptr, int Len, int &Index, int Rest, bool Words) const;
    int CompareEntryWithText(const QString &E, const QChar *Ptr, int Rest, int &L) const;
    int CompareEx(const QString &E, const QChar *Ptr, int Len) const
    {
        return FCompareEx(E, Ptr, Len);
    }

    std::vector<Entry> FItems;
    bool FCaseSensitive = false;
    bool FUseSpaces = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
    int (*FCompareEx)(QStringView, const QChar *, int) = &CompareTextLen;
};

} // namespace editor
