#pragma once

// Saved and recent searches, kept in savedsearches.ini in the user's
// settings folder: sections "Save 1", "Save 2" ... in menu order and
// "Recent 1" to "Recent 10", newest first. Each entry carries only the
// parts it names; applying it changes only those.

#include <QList>
#include <QString>

namespace search {

struct TSavedFind {
    QString Name;
    bool HasFind = false;
    QString FindVal;
    bool HasReplace = false;
    QString ReplaceVal;
    bool HasCaseSensitive = false;
    bool CaseSensitive = false;
    bool HasWholeWords = false;
    bool WholeWords = false;
    bool HasRegex = false;
    bool Regex = false;
    bool HasPreserveCase = false;
    bool PreserveCase = false;

    // The same recent search: the options do not count, so repeating a
    // search with other options replaces the older entry.
    static bool EqualForMRU(const TSavedFind &A, const TSavedFind &B);
};
using TSavedFindArr = QList<TSavedFind>;

inline constexpr int kMaxRecentFinds = 10;

// An entry carrying every part (HasReplace as given), named for a menu.
TSavedFind MakeFindEntry(const QString &FindVal, bool HasReplace, bool PreserveCase, bool Regex,
                         bool WholeWords, bool CaseSensitive, const QString &ReplaceVal);
// "find" or "find / replacement", without line breaks or tabs, shortened
// with "..." past 20 (40 with a replacement) characters.
QString RecentFindName(const QString &FindVal, bool HasReplace, const QString &ReplaceVal);
// Puts Entry on top of Recent: over the same search when listed, else in
// front, dropping the oldest past ten.
void AddRecentEntry(TSavedFindArr &Recent, const TSavedFind &Entry);

QString SavedSearchesFileName();

// Both lists from the file; missing or unreadable gives empty lists.
void LoadAllFinds(TSavedFindArr &Saved, TSavedFindArr &Recent,
                  const QString &FileName = SavedSearchesFileName());
// Rewrites the recent sections. False when the file could not be written.
bool SaveRecentFinds(const TSavedFindArr &Recent,
                     const QString &FileName = SavedSearchesFileName());
// Rewrites the saved sections, dropping those past the list's end; tries
// three times before giving up.
bool SaveSavedFinds(const TSavedFindArr &Saved, const QString &FileName = SavedSearchesFileName());

} // namespace search
