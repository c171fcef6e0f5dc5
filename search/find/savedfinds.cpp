/*
 * Turns saved and recent searches into numbered ini sections and back, and keeps repeats out of
 * the recent list. Reading starts at number 1 and stops at the first missing one, so the writers
 * number their sections without gaps. Both lists live in one file: a save opens it afresh,
 * replaces sections of its own prefix and writes the file back. AddRecentEntry changes just the
 * list in memory, so SaveRecentFinds has to follow for the change to last. Exceptions from the
 * file end here, as empty lists or as false.
 */
#include "search/find/savedfinds.h"

#include "foundation/constants.h"
#include "foundation/datafiles.h"
#include "shell/common/mz_lists.h"

#include <QThread>

#include <exception>

namespace search {

namespace {

// The trailing blank is part of the section name: kSave and the number 1 give "Save 1".
const QString kSave = QStringLiteral("Save ");
const QString kRecent = QStringLiteral("Recent ");

// Line breaks and tabs are dropped, not turned into blanks: "a", CR LF, "b" becomes "ab".
QString oneLine(QString S)
{
    S.remove(u'\r');
    S.remove(u'\n');
    S.remove(u'\t');
    return S;
}

// Max counts the dots too: with 20, a text of 21 characters keeps its first 17 and gets "...",
// while one of exactly 20 stays whole.
QString shorten(const QString &S, int Max)
{
    return S.size() > Max ? S.left(Max - 3) + QStringLiteral("...") : S;
}

TSavedFind readEntry(const foundation::TMemDataFile &F, const QString &Section)
{
    TSavedFind e;
    e.Name = F.ReadString(Section, QStringLiteral("Name"), QStringLiteral("Untitled"));
    // The escaped key wins when both forms are present. The plain key is read as it stands,
    // without unescaping; writeEntry writes the escaped form alone.
    if (F.ValueExists(Section, QStringLiteral("FindEnc"))) {
        e.HasFind = true;
        e.FindVal = shell::UnescapeValue(F.ReadString(Section, QStringLiteral("FindEnc"), {}));
    } else if (F.ValueExists(Section, QStringLiteral("Find"))) {
        e.HasFind = true;
        e.FindVal = F.ReadString(Section, QStringLiteral("Find"), {});
    }
    if (F.ValueExists(Section, QStringLiteral("ReplaceEnc"))) {
        e.HasReplace = true;
        e.ReplaceVal =
            shell::UnescapeValue(F.ReadString(Section, QStringLiteral("ReplaceEnc"), {}));
    } else if (F.ValueExists(Section, QStringLiteral("Replace"))) {
        e.HasReplace = true;
        e.ReplaceVal = F.ReadString(Section, QStringLiteral("Replace"), {});
    }
    // A missing key leaves both the flag and its value false, which keeps "not named" apart from
    // "named and off".
    const auto flag = [&](const char *Key, bool &Has, bool &Value) {
        const QString k = QLatin1String(Key);
        Has = F.ValueExists(Section, k);
        if (Has)
            Value = F.ReadInteger(Section, k, 0) != 0;
    };
    flag("CaseSensitive", e.HasCaseSensitive, e.CaseSensitive);
    flag("WholeWords", e.HasWholeWords, e.WholeWords);
    flag("Regex", e.HasRegex, e.Regex);
    flag("PreserveCase", e.HasPreserveCase, e.PreserveCase);
    return e;
}

void writeEntry(foundation::TMemDataFile &F, const QString &Section, const TSavedFind &E)
{
    // The section is emptied first, or a key the entry no longer carries would survive: an old
    // ReplaceEnc would read back as HasReplace.
    F.EraseSection(Section);
    F.WriteString(Section, QStringLiteral("Name"), E.Name);
    if (E.HasFind)
        F.WriteString(Section, QStringLiteral("FindEnc"), shell::EscapeValue(E.FindVal));
    if (E.HasReplace)
        F.WriteString(Section, QStringLiteral("ReplaceEnc"), shell::EscapeValue(E.ReplaceVal));
    const auto flag = [&](const char *Key, bool Has, bool Value) {
        if (Has)
            F.WriteString(Section, QLatin1String(Key),
                          Value ? QStringLiteral("1") : QStringLiteral("0"));
    };
    flag("CaseSensitive", E.HasCaseSensitive, E.CaseSensitive);
    flag("WholeWords", E.HasWholeWords, E.WholeWords);
    flag("Regex", E.HasRegex, E.Regex);
    flag("PreserveCase", E.HasPreserveCase, E.PreserveCase);
}

// Max of 0 or less means no limit. With sections 1, 2 and 4 in the file the list gets two entries,
// as the search ends at the missing 3.
void readList(const foundation::TMemDataFile &F, const QString &Prefix, TSavedFindArr &List,
              int Max)
{
    List.clear();
    for (int i = 1; Max <= 0 || i <= Max; ++i) {
        const QString section = Prefix + QString::number(i);
        if (!F.SectionExists(section))
            break;
        List.append(readEntry(F, section));
    }
}

} // namespace

// The replacement texts are compared only when both entries carry one. For CaseSensitive it is the
// presence of the option that counts, not its value.
bool TSavedFind::EqualForMRU(const TSavedFind &A, const TSavedFind &B)
{
    return A.FindVal == B.FindVal && A.HasReplace == B.HasReplace &&
           (!A.HasReplace || A.ReplaceVal == B.ReplaceVal) &&
           A.HasCaseSensitive == B.HasCaseSensitive;
}

// The find text is cut to 20 before the replacement joins it, so the replacement stays visible. A
// find text of 30 characters takes 20, " / " makes 23, and a longer replacement keeps 14
// characters before the final "...".
QString RecentFindName(const QString &FindVal, bool HasReplace, const QString &ReplaceVal)
{
    QString name = shorten(oneLine(FindVal), 20);
    if (HasReplace)
        name = shorten(oneLine(name + QStringLiteral(" / ") + ReplaceVal), 40);
    return name;
}

TSavedFind MakeFindEntry(const QString &FindVal, bool HasReplace, bool PreserveCase, bool Regex,
                         bool WholeWords, bool CaseSensitive, const QString &ReplaceVal)
{
    TSavedFind e;
    e.Name = RecentFindName(FindVal, HasReplace, ReplaceVal);
    e.HasFind = true;
    e.FindVal = FindVal;
    e.HasReplace = HasReplace;
    if (HasReplace)
        e.ReplaceVal = ReplaceVal;
    e.HasCaseSensitive = e.HasWholeWords = e.HasRegex = e.HasPreserveCase = true;
    e.CaseSensitive = CaseSensitive;
    e.WholeWords = WholeWords;
    e.Regex = Regex;
    e.PreserveCase = PreserveCase;
    return e;
}

void AddRecentEntry(TSavedFindArr &Recent, const TSavedFind &Entry)
{
    // Listed already: the new entry takes over with its own options. The list does not grow, so
    // nothing is trimmed, and returning at once avoids looping on over shifted indexes.
    for (qsizetype i = 0; i < Recent.size(); ++i)
        if (TSavedFind::EqualForMRU(Recent[i], Entry)) {
            Recent.removeAt(i);
            Recent.prepend(Entry);
            return;
        }
    Recent.prepend(Entry);
    while (Recent.size() > kMaxRecentFinds)
        Recent.removeLast();
}

QString SavedSearchesFileName()
{
    return foundation::AppFolders.SettingsFolder + QStringLiteral("savedsearches.ini");
}

void LoadAllFinds(TSavedFindArr &Saved, TSavedFindArr &Recent, const QString &FileName)
{
    Saved.clear();
    Recent.clear();
    try {
        const foundation::TMemDataFile f(FileName, foundation::DataFileEncoding::Utf8);
        readList(f, kSave, Saved, 0);
        readList(f, kRecent, Recent, kMaxRecentFinds);
    } catch (const std::exception &) {
        // An unreadable file lists nothing.
    }
}

bool SaveRecentFinds(const TSavedFindArr &Recent, const QString &FileName)
{
    try {
        foundation::TMemDataFile f(FileName, foundation::DataFileEncoding::Utf8);
        for (qsizetype i = 0; i < Recent.size() && i < kMaxRecentFinds; ++i)
            writeEntry(f, kRecent + QString::number(i + 1), Recent[i]);
        f.UpdateFile();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// A retry opens the file again, so it works on the contents of that moment. The pause blocks the
// calling thread, for at least 150 ms in all when three tries fail.
bool SaveSavedFinds(const TSavedFindArr &Saved, const QString &FileName)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        try {
            foundation::TMemDataFile f(FileName, foundation::DataFileEncoding::Utf8);
            for (qsizetype i = 0; i < Saved.size(); ++i)
                writeEntry(f, kSave + QString::number(i + 1), Saved[i]);
            // Sections left from a longer list would be loaded again by readList. With three
            // entries and a file that goes up to "Save 5", this erases 4 and 5 and stops at 6.
            for (qsizetype i = Saved.size() + 1;; ++i) {
                const QString section = kSave + QString::number(i);
                if (!f.SectionExists(section))
                    break;
                f.EraseSection(section);
            }
            f.UpdateFile();
            return true;
        } catch (const std::exception &) {
            QThread::msleep(50);
        }
    }
    return false;
}

} // namespace search
