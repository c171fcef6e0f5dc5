#pragma once
// Tab stops of an edit source and the conversions between character indexes
// and visual columns of lines that hold tab characters.

#include <QString>
#include <QStringView>

#include <vector>

namespace editor {

class TEasyStrings;

class TTabStopList {
public:
    TTabStopList();

    const QString &TabStops() const { return FTabStops; }
    // Parses a comma- or blank-separated list of rising positive columns.
    // A rejected text ("Invalid Tab Stop", or a conversion error) leaves the
    // stops in force unchanged.
    void SetTabStops(const QString &Value);
    const std::vector<int> &Stops() const { return FTabs; }

    // The stop a tab at column Index reaches; INT_MAX for INT_MAX.
    int Get(int Index);
    // The largest stop below column Index, 0 when none.
    int GetPrev(int Index);
    // The stop for column Index from the stop list, without the cache.
    int GetStop(int Index) const;

    // Character index of visual column Index in s. ALen receives the extra
    // width of the tab concerned, Dif the column's offset into it.
    int PosToRealPos(QStringView s, int Index, int &ALen, int &Dif);
    int PosToRealPos(QStringView s, int Index)
    {
        int a = 0, d = 0;
        return PosToRealPos(s, Index, a, d);
    }
    // Visual column of character index Index in s.
    int RealPosToPos(QStringView s, int Index);

    // Incremental forms for callers that convert rising positions of one
    // line. Start each line with the cache variables at -1.
    // cacheP: 1-based position of the next tab to pass (0: none ahead);
    // cacheLen: extra width of the tabs passed; cacheNextP: column of that tab.
    int PosToRealPosCache(const TEasyStrings &Lines, int Line, int Index, int &cacheNextP,
                          int &cacheLen, int &cacheP);
    // cacheRes: last answer (-1 before the first call); cacheP: 0 when the line
    // has no tab, else the 1-based position the scan has reached; cacheLen:
    // the column there.
    int RealPosToPosCache(QStringView s, int Index, int LenS, int &cacheRes, int &cacheLen,
                          int &cacheP);

    // s with every tab replaced by blanks up to its stop.
    QString GetRealString(QStringView s);

private:
    static constexpr int CacheLimit = 1 << 16;
    QString FTabStops;
    std::vector<int> FTabs;
    std::vector<int> FTabList;
};

} // namespace editor
