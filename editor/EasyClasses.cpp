/*
 * Keeps a list of change callbacks and a sorted keyword list. The keyword list depends on its
 * items staying in the order of the current comparison function, so changing case sensitivity
 * swaps that function and sorts again, and adding an item places it by binary search. Lookups
 * share one search, which compares either exactly the given length or with a test that an entry
 * does not end inside a word. FindLastEx then walks on from an index that the caller supplies.
 */
#include "editor/EasyClasses.h"

namespace editor {

// ---------------------------------------------------------------------------
// TEasyNotifierList

void TEasyNotifierList::AddItem(const TEasyNotifyEvent &Proc)
{
    DeleteItem(Proc);
    FItems.push_back(Proc);
}

// Matches by receiver and method bytes, since std::function objects cannot be compared. One erase
// is enough because AddItem leaves no second registration.
void TEasyNotifierList::DeleteItem(const TEasyNotifyEvent &Proc)
{
    for (auto it = FItems.begin(); it != FItems.end(); ++it) {
        if (it->SameAs(Proc)) {
            FItems.erase(it);
            return;
        }
    }
}

void TEasyNotifierList::SendNotification(void *Sender, int32_t Param)
{
    // The count is fixed here so that entries appended during the walk are not reached. Count() is
    // read again on each pass because a receiver may also shorten the list.
    const int n = Count();
    for (int i = 0; i < n && i < Count(); ++i) {
        // A copy, so a receiver that unregisters itself does not destroy the
        // callable it is running in.
        const auto proc = FItems[i].Proc;
        if (proc)
            proc(Sender, Param);
    }
}

void TEasyNotifierList::BeforeDestroy(void *Sender)
{
    // Going backwards, a receiver that removes itself shifts only entries already visited. If
    // several entries go at once, the index is pulled back to the new last one.
    int i = Count() - 1;
    while (i >= 0) {
        if (i >= Count())
            i = Count() - 1;
        if (i < 0)
            break;
        if (TEasyComponent *c = FItems[i].Component)
            c->Notification(Sender, TOperation::opRemove);
        --i;
        if (i >= Count())
            i = Count() - 1;
    }
}

const TEasyNotifyEvent &TEasyNotifierList::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EEasyListError(Index);
    return FItems[Index];
}

// ---------------------------------------------------------------------------
// TFastStringList

TFastStringList::TFastStringList(bool CaseSensitive)
{
    // Starts from the opposite value so that SetCaseSensitive does not return early and does set
    // the comparison function.
    FCaseSensitive = !CaseSensitive;
    SetCaseSensitive(CaseSensitive);
}

void TFastStringList::SetCaseSensitive(bool Value)
{
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    // Sorting and lookups use one comparison, so a binary search always agrees
    // with the order it searches in.
    FCompareEx = Value ? &CompareStrLen : &CompareTextLen;
    Sort();
}

const TFastStringList::Entry &TFastStringList::At(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EEasyListError(Index);
    return FItems[Index];
}

TFastStringList::Entry &TFastStringList::AtMut(int Index)
{
    if (Index < 0 || Index >= Count())
        throw EEasyListError(Index);
    return FItems[Index];
}

void TFastStringList::Sort()
{
    if (FItems.size() < 2)
        return;
    // A stable sort keeps entries that compare equal in their previous relative order.
    std::stable_sort(FItems.begin(), FItems.end(), [this](const Entry &a, const Entry &b) {
        return FCompareEx(a.String, b.String.constData(), int(b.String.size())) < 0;
    });
}

// On a match, dupAccept keeps searching to the left, so a new duplicate goes before its equals. In
// the other modes a match at 2 sets hi to 1 and lo to 2, which ends the loop with lo on the
// existing entry. dupError throws before the list is changed.
int TFastStringList::Add(const QString &S, void *Object, int Data)
{
    // Plain ordering search (no word-boundary matching) for the insertion point.
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
        const int c = FCompareEx(FItems[mid].String, S.constData(), int(S.size()));
        if (c < 0)
            lo = mid + 1;
        else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (FDuplicates != TDuplicates::dupAccept)
                    lo = mid;
            }
        }
    }
    if (found) {
        if (FDuplicates == TDuplicates::dupIgnore)
            return lo;
        if (FDuplicates == TDuplicates::dupError)
            throw EEasyError(QStringLiteral("String list does not allow duplicates"));
    }
    FItems.insert(FItems.begin() + lo, Entry{S, Object, Data});
    return lo;
}

void TFastStringList::Delete(int Index)
{
    // Called only for its range check, which throws before erase could get a bad iterator.
    At(Index);
    FItems.erase(FItems.begin() + Index);
}

int TFastStringList::IndexOf(const QString &S) const
{
    int i = 0;
    // Passes false for Words, so unlike Find this lookup is unaffected by UseSpaces.
    return Search(S.constData(), int(S.size()), i, int(S.size()), false) ? i : -1;
}

bool TFastStringList::Find(const QString &S, int &Index) const
{
    return FindEx(S.constData(), int(S.size()), Index, int(S.size()));
}

static int RestLength(const QChar *Ptr, int Rest)
{
    if (Rest >= 0 || !Ptr)
        return Ptr ? Rest : 0;
    int n = 0;
    while (Ptr[n].unicode() != 0)
        ++n;
    return n;
}

int TFastStringList::CompareEntryWithText(const QString &E, const QChar *Ptr, int Rest,
                                          int &L) const
{
    // For the entry "for", the text "format" and L = 0, n is 3. As 'm' follows and is a word
    // character, n becomes 4 and "for" is compared with "form". L changes only on a match.
    int n = IntMax(L, IntMin(Rest, int(E.size())));
    // One character more when a word character follows, so an entry cannot end
    // inside a word (the last character of the text counts too).
    if (n < Rest && WordChars.Contains(Ptr[n]))
        ++n;
    const int c = FCompareEx(E, Ptr, n);
    if (c == 0)
        L = n;
    return c;
}

bool TFastStringList::FindEx(const QChar *Ptr, int Len, int &Index, int Rest) const
{
    return Search(Ptr, Len, Index, RestLength(Ptr, Rest), FUseSpaces);
}

bool TFastStringList::Search(const QChar *Ptr, int Len, int &Index, int Rest, bool Words) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = int((unsigned(lo) + unsigned(hi)) >> 1);
        int c;
        if (Words) {
            // A fresh copy for each probe, because a match overwrites L.
            int L = Len;
            c = CompareEntryWithText(FItems[mid].String, Ptr, Rest, L);
        } else {
            c = FCompareEx(FItems[mid].String, Ptr, Len);
        }
        if (c < 0)
            lo = mid + 1;
        else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (FDuplicates != TDuplicates::dupAccept)
                    lo = mid;
            }
        }
    }
    // Without a match this is the place where the text would be inserted. Under dupAccept a match
    // gives the first of the equal entries.
    Index = lo;
    return found;
}

bool TFastStringList::FindLast(const QString &S, int &Index, int &Len) const
{
    return FindLastEx(S.constData(), Index, Len, int(S.size()));
}

bool TFastStringList::FindLastEx(const QChar *Ptr, int &Index, int &Len, int Rest) const
{
    Rest = RestLength(Ptr, Rest);
    const int L0 = Len;
    bool any = false;
    for (int i = Index; i >= 0 && i < Count(); ++i) {
        // Each entry starts from the caller's length, not from the longer match of the entry
        // before. If none matches, Index and Len keep their values.
        int L = L0;
        if (CompareEntryWithText(FItems[i].String, Ptr, Rest, L) != 0)
            break;
        Len = L;
        Index = i;
        any = true;
    }
    return any;
}

} // namespace editor
