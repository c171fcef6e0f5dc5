#pragma once

// Recorded editor macros kept from one run to the next in "macros.xml" (user
// data folder), with a name, an optional shortcut and whether the document
// is saved after running; the copying of record lists between editors and
// the program's current macro; and replaying a macro a number of times or
// down to the end of the document.

#include "foundation/XMLWorks2.h"

#include <QString>

#include <vector>

namespace editor {
class TCustomEasyEdit;
class TEasyUndoList;
} // namespace editor

namespace extensibility {

class TMacroOpCollectionItem : public foundation::TXMLCollectionItem {
public:
    QString ClassName() const override { return QStringLiteral("TMacroOpCollectionItem"); }
    void DefineProperties(foundation::TXMLProperties &P) override;

    int prOperation = 0;
    int prCode = 0;
    bool prLock = false;
    bool prSingleOp = false;
    int prMultiCharUndo = 0;
    bool prDataIsNil = true;
    QString prDataAString;
    QString prDataAData;
    int prDataPtX = 0, prDataPtY = 0;
    // Also the length a record without payload keeps in itself.
    int prDataLen = 0;
    int prDataSel = 0;
    bool prPPointIsNil = true;
    int prPPointX = 0, prPPointY = 0;
    int prDataCurSelType = 0;
    int prDataSelType = 0;
    int prDataCurPtX = 0, prDataCurPtY = 0;
    int prDataCode = 0;
    bool prDataCurEndOfLine = false;
};

class TMacroOpCollection : public foundation::TXMLCollection {
public:
    TMacroOpCollection() : TXMLCollection(foundation::XMLItemClass<TMacroOpCollectionItem>()) {}
    QString ClassName() const override { return QStringLiteral("TMacroOpCollection"); }
    TMacroOpCollectionItem *Op(int Index) const { return ItemAs<TMacroOpCollectionItem>(Index); }
};

class TMacrosCollectionItem : public foundation::TXMLCollectionItem {
public:
    QString ClassName() const override { return QStringLiteral("TMacrosCollectionItem"); }
    void DefineProperties(foundation::TXMLProperties &P) override;

    QString prTitle;
    bool prSaveAfterExec = false;
    int prShortCut = 0;
    TMacroOpCollection prMacrosList;
};

struct TRecMacrosSignature {
    QString Name;
    int Sh = 0;
};
using TArrMacrosSignature = std::vector<TRecMacrosSignature>;

class TMacrosCollection : public foundation::TXMLCollection {
public:
    // FileName empty: the user data folder's macros.xml.
    explicit TMacrosCollection(const QString &FileName = QString());
    QString ClassName() const override { return QStringLiteral("TMacrosCollection"); }
    TMacrosCollectionItem *Macro(int Index) const { return ItemAs<TMacrosCollectionItem>(Index); }
    const QString &FileName() const { return FFileName; }

    void LoadMacrosFromFile();
    // False when the file could not be written (the user was told).
    bool SaveMacrosToFile();
    bool MacroExists(const QString &ATitle);
    bool AddMacro(const QString &ATitle, const editor::TEasyUndoList &MacroList,
                  bool ASaveAfterExec);
    // By title, or (with an empty ATitle and Sh not -1) by shortcut; an
    // empty ATitle receives the title found.
    bool ReadMacro(QString &ATitle, int Sh, editor::TEasyUndoList &AList, bool &ASaveAfterExec);
    TArrMacrosSignature ReadMacrosTitles();
    bool UpdateMacro(const QString &OldTitle, const QString &ATitle, int Sh);
    QString ReadMacroNameByShortCut(int ASh);
    void DeleteByName(const QString &AName);

    bool MacrosLoaded = false;

private:
    TMacrosCollectionItem *find(const QString &Title) const;
    QString FFileName;
};

// The program's player state (the macro manager's last choices).
struct TMacroSettings {
    bool gbSaveMacroAfterExec = false;
    QString gsMacroLastUsed;
    int giMacroRunTimes = 1;
    bool gbMacroRunTimes = true;
};
TMacroSettings &MacroSettings();

// The one store of the program; made on first use, saved and dropped by
// FreeMacroStore.
TMacrosCollection &MacroStore();
void FreeMacroStore();
// Tests point the store at their own file (the store is made again).
void SetMacroStoreFile(const QString &FileName);

void CopyMacroRecordList(const editor::TEasyUndoList &Source, editor::TEasyUndoList &Target);
void PlayEditorMacro(editor::TCustomEasyEdit *Editor, int Times, bool UntilEnd);

} // namespace extensibility
