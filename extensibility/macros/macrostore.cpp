/*
 * Keeps recorded editor macros as titled entries in an XML file and moves their operations between
 * editor undo records and storable items. Adding a macro turns each record into an item, reading
 * one builds fresh records from the items, and payloadOf decides for both directions, and for
 * copying lists, which payload fields count. One collection, made on first use, serves the program
 * and reads its file once. ReadMacro, UpdateMacro and DeleteByName search only what is in memory,
 * so a call that loads the file has to come before them.
 */
#include "extensibility/macros/macrostore.h"

#include "extensibility/userfiles/userxmlfile.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyUndo.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace extensibility {

using editor::TEasyOperation;
using editor::TEasyUndoData;
using editor::TEasyUndoList;
using editor::TEasyUndoRecord;

namespace {

// The order matters: prOperation and prCode hold TEasyOperation numbers and are stored through
// this list, so a new operation must take the same place here as in the enum.
const QStringList &operationNames()
{
    static const QStringList names = {
        "oprNavigate",
        "oprInsert",
        "oprDelete",
        "oprJoin",
        "oprBreak",
        "oprInsertBlock",
        "oprDeleteBlock",
        "oprInsertObject",
        "oprOther",
        "oprBlockUndo",
        "oprUpdateBlock",
        "oprUpdateData",
        "oprUpdateObject",
        "oprUpdateParagraph",
        "oprUpdateLine",
        "oprUpdateLines",
        "oprMacroNavigating",
        "oprMacroDelete",
        "oprKeyPressDoInsertString",
        "oprMacroSelectBlock",
        "oprMacroProcessBlock",
        "oprMacroSetSelection",
        "oprMacroProcessKey",
        "oprLinesCollapsed",
        "oprMacroFind",
    };
    return names;
}

// Tells which fields of TEasyUndoData carry meaning for an operation.
enum class PayloadKind { None, Point, StringRec, SelectBlock };

// copyPayload, fillOp and recordOf all switch on this result, so moving an operation to another
// kind changes copying, saving and loading together. It also changes how entries already in the
// file are read back.
PayloadKind payloadOf(TEasyOperation Op)
{
    switch (Op) {
    case editor::oprNavigate:
    case editor::oprUpdateParagraph:
    case editor::oprMacroNavigating:
    case editor::oprMacroDelete:
    case editor::oprMacroProcessBlock:
    case editor::oprMacroSetSelection:
    case editor::oprMacroProcessKey:
        return PayloadKind::Point;
    case editor::oprInsert:
    case editor::oprDelete:
    case editor::oprJoin:
    case editor::oprBreak:
    case editor::oprUpdateData:
    case editor::oprKeyPressDoInsertString:
    case editor::oprMacroFind:
        return PayloadKind::StringRec;
    case editor::oprMacroSelectBlock:
        return PayloadKind::SelectBlock;
    // Operations that land here lose their payload when copied or saved; only the fields of the
    // record itself survive.
    default:
        return PayloadKind::None;
    }
}

// The part of a payload a macro keeps: the removed-line blocks and the
// codes in AData belong to undo, not to replay.
TEasyUndoData *copyPayload(TEasyOperation Op, const TEasyUndoData *D)
{
    if (!D)
        return nullptr;
    // The caller takes over this object and passes it on inside a record.
    auto *c = new TEasyUndoData;
    switch (payloadOf(Op)) {
    case PayloadKind::Point:
        c->DeltaX = D->DeltaX;
        c->DeltaY = D->DeltaY;
        break;
    case PayloadKind::StringRec:
        c->AString = D->AString;
        c->Pt = D->Pt;
        c->Len = D->Len;
        c->Sel = D->Sel;
        break;
    case PayloadKind::SelectBlock:
        c->DeltaX = D->DeltaX;
        c->DeltaY = D->DeltaY;
        c->Pt = D->Pt;
        c->Len = D->Len;
        c->Sel = D->Sel;
        break;
    // The object was allocated before the switch, so it has to be freed here.
    case PayloadKind::None:
        delete c;
        return nullptr;
    }
    return c;
}

// Expects a newly added item: fields that don't apply to the operation are left at their defaults,
// and recordOf relies on the nil flags still being true in that case.
void fillOp(TMacroOpCollectionItem &O, const TEasyUndoRecord &R)
{
    O.prOperation = R.Operation;
    O.prCode = R.UpdateKind;
    O.prLock = R.Grouped != 0;
    O.prSingleOp = R.First != 0;
    O.prMultiCharUndo = R.Class;
    // Holds the record's own Value for now; a string payload replaces it with its Len further
    // down.
    O.prDataLen = R.Value;
    const TEasyUndoData *d = R.Data;
    if (!d)
        return;
    switch (payloadOf(R.Operation)) {
    case PayloadKind::Point:
        O.prPPointIsNil = false;
        O.prPPointX = d->DeltaX;
        O.prPPointY = d->DeltaY;
        break;
    case PayloadKind::StringRec:
        O.prDataIsNil = false;
        O.prDataAString = d->AString;
        O.prDataPtX = d->Pt.x();
        O.prDataPtY = d->Pt.y();
        O.prDataLen = d->Len;
        O.prDataSel = d->Sel;
        break;
    // Reuses the general payload fields under other names. DeltaX 3, DeltaY 1, Pt (4, 7), Len 2
    // and Sel 1 become code 3, end-of-line true, point 4 and 7, current type 2 and type 1. DeltaY
    // survives only as zero or not zero.
    case PayloadKind::SelectBlock:
        O.prDataCode = d->DeltaX;
        O.prDataCurEndOfLine = d->DeltaY != 0;
        O.prDataCurPtX = d->Pt.x();
        O.prDataCurPtY = d->Pt.y();
        O.prDataCurSelType = d->Len;
        O.prDataSelType = d->Sel;
        break;
    case PayloadKind::None:
        break;
    }
}

// The reverse of fillOp. A payload is allocated here for each record, so reading the same macro
// twice gives lists that share nothing.
TEasyUndoRecord recordOf(const TMacroOpCollectionItem &O)
{
    const auto op = TEasyOperation(O.prOperation);
    // The initializers go by position and must follow the member order of TEasyUndoRecord. The
    // cast of prMultiCharUndo keeps only the low eight bits, so 300 in the file would come back as
    // 44.
    TEasyUndoRecord r{op,
                      TEasyOperation(O.prCode),
                      uint8_t(O.prLock ? 1 : 0),
                      uint8_t(O.prSingleOp ? 1 : 0),
                      uint8_t(O.prMultiCharUndo),
                      0,
                      nullptr};
    switch (payloadOf(op)) {
    case PayloadKind::Point:
        if (!O.prPPointIsNil) {
            r.Data = new TEasyUndoData;
            r.Data->DeltaX = O.prPPointX;
            r.Data->DeltaY = O.prPPointY;
        }
        break;
    case PayloadKind::StringRec:
        if (!O.prDataIsNil) {
            r.Data = new TEasyUndoData;
            r.Data->AString = O.prDataAString;
            r.Data->Pt = QPoint(O.prDataPtX, O.prDataPtY);
            r.Data->Len = O.prDataLen;
            r.Data->Sel = O.prDataSel;
        }
        break;
    // This kind has no nil flag, so a payload is made in every case, filled with zeros if none was
    // saved.
    case PayloadKind::SelectBlock:
        r.Data = new TEasyUndoData;
        r.Data->DeltaX = O.prDataCode;
        r.Data->DeltaY = O.prDataCurEndOfLine ? 1 : 0;
        r.Data->Pt = QPoint(O.prDataCurPtX, O.prDataCurPtY);
        r.Data->Len = O.prDataCurSelType;
        r.Data->Sel = O.prDataSelType;
        break;
    case PayloadKind::None:
        break;
    }
    // prDataLen serves two purposes: with a string payload it was that payload's Len, so it goes
    // back into Value only when no payload was made.
    if (!r.Data)
        r.Value = O.prDataLen;
    return r;
}

} // namespace

// The quoted names identify the fields in the file, so changing one cuts it off from macros
// already saved.
void TMacroOpCollectionItem::DefineProperties(foundation::TXMLProperties &P)
{
    P.Enumeration("prOperation", &prOperation, operationNames());
    P.Enumeration("prCode", &prCode, operationNames());
    P.Boolean("prLock", &prLock);
    P.Boolean("prSingleOp", &prSingleOp);
    P.Integer("prMultiCharUndo", &prMultiCharUndo);
    P.Boolean("prDataIsNil", &prDataIsNil);
    P.String("prDataAString", &prDataAString);
    P.String("prDataAData", &prDataAData);
    P.Integer("prDataPtX", &prDataPtX);
    P.Integer("prDataPtY", &prDataPtY);
    P.Integer("prDataLen", &prDataLen);
    P.Integer("prDataSel", &prDataSel);
    P.Boolean("prPPointIsNil", &prPPointIsNil);
    P.Integer("prPPointX", &prPPointX);
    P.Integer("prPPointY", &prPPointY);
    P.Integer("prDataCurSelType", &prDataCurSelType);
    P.Integer("prDataSelType", &prDataSelType);
    P.Integer("prDataCurPtX", &prDataCurPtX);
    P.Integer("prDataCurPtY", &prDataCurPtY);
    P.Integer("prDataCode", &prDataCode);
    P.Boolean("prDataCurEndOfLine", &prDataCurEndOfLine);
}

void TMacrosCollectionItem::DefineProperties(foundation::TXMLProperties &P)
{
    P.String("prTitle", &prTitle);
    P.Boolean("prSaveAfterExec", &prSaveAfterExec);
    P.Integer("prShortCut", &prShortCut);
    P.Object("prMacrosList", &prMacrosList);
}

TMacrosCollection::TMacrosCollection(const QString &FileName)
    : TXMLCollection(foundation::XMLItemClass<TMacrosCollectionItem>()),
      FFileName(FileName.isEmpty()
                    ? foundation::AppFolders.SettingsFolder + QStringLiteral("macros.xml")
                    : FileName)
{
}

// The flag is set whatever the load did, so the file is read once per object and later calls can't
// overwrite changes made in memory.
void TMacrosCollection::LoadMacrosFromFile()
{
    if (MacrosLoaded)
        return;
    LoadUserCollection(*this, FFileName, QStringLiteral("macro file"));
    MacrosLoaded = true;
}

bool TMacrosCollection::SaveMacrosToFile()
{
    // An empty collection that was never loaded says nothing about the file, and saving it would
    // wipe the stored macros. Once loaded, an empty collection is a real result and goes on to be
    // saved.
    if (Count() == 0 && !MacrosLoaded)
        return true;
    foundation::ForceFolders(QFileInfo(FFileName).path());
    return SaveUserCollection(*this, FFileName, Count() > 0, QStringLiteral("macro file"));
}

// Exact, case-sensitive match that returns the first hit. It doesn't load the file.
TMacrosCollectionItem *TMacrosCollection::find(const QString &Title) const
{
    for (int i = 0; i < Count(); ++i)
        if (Macro(i)->prTitle == Title)
            return Macro(i);
    return nullptr;
}

bool TMacrosCollection::MacroExists(const QString &ATitle)
{
    LoadMacrosFromFile();
    return find(ATitle) != nullptr;
}

// Loading comes first so that the title is checked against the stored macros and the save keeps
// them. False means the title is taken or the list is empty; true means the macro is in the
// collection, not that the file was written.
bool TMacrosCollection::AddMacro(const QString &ATitle, const TEasyUndoList &MacroList,
                                 bool ASaveAfterExec)
{
    LoadMacrosFromFile();
    if (find(ATitle) || MacroList.Count() == 0)
        return false;
    auto *m = static_cast<TMacrosCollectionItem *>(Add());
    m->prTitle = ATitle;
    m->prSaveAfterExec = ASaveAfterExec;
    m->prShortCut = 0;
    for (int i = 0; i < MacroList.Count(); ++i)
        fillOp(*static_cast<TMacroOpCollectionItem *>(m->prMacrosList.Add()), MacroList.At(i));
    SaveMacrosToFile();
    return true;
}

// AList is emptied even when nothing is found, while ATitle and ASaveAfterExec are then left
// alone.
bool TMacrosCollection::ReadMacro(QString &ATitle, int Sh, TEasyUndoList &AList,
                                  bool &ASaveAfterExec)
{
    AList.Clear();
    TMacrosCollectionItem *m = nullptr;
    for (int i = 0; i < Count() && !m; ++i) {
        TMacrosCollectionItem *c = Macro(i);
        // A given title rules out the shortcut: Sh counts only when ATitle is empty, and -1 turns
        // that search off too.
        if ((!ATitle.isEmpty() && c->prTitle == ATitle) ||
            (ATitle.isEmpty() && Sh != -1 && c->prShortCut == Sh))
            m = c;
    }
    if (!m)
        return false;
    if (ATitle.isEmpty())
        ATitle = m->prTitle;
    ASaveAfterExec = m->prSaveAfterExec;
    for (int i = 0; i < m->prMacrosList.Count(); ++i)
        AList.Push(recordOf(*m->prMacrosList.Op(i)));
    return true;
}

TArrMacrosSignature TMacrosCollection::ReadMacrosTitles()
{
    LoadMacrosFromFile();
    TArrMacrosSignature out;
    for (int i = 0; i < Count(); ++i)
        out.push_back({Macro(i)->prTitle, Macro(i)->prShortCut});
    return out;
}

// The new title isn't compared with the other macros, so the caller has to keep titles unique.
bool TMacrosCollection::UpdateMacro(const QString &OldTitle, const QString &ATitle, int Sh)
{
    TMacrosCollectionItem *m = find(OldTitle);
    if (!m)
        return false;
    m->prTitle = ATitle;
    m->prShortCut = Sh;
    SaveMacrosToFile();
    return true;
}

// Pass a real shortcut: AddMacro gives new macros 0, so 0 would match the first of those.
QString TMacrosCollection::ReadMacroNameByShortCut(int ASh)
{
    LoadMacrosFromFile();
    for (int i = 0; i < Count(); ++i)
        if (Macro(i)->prShortCut == ASh)
            return Macro(i)->prTitle;
    return QString();
}

// Changes memory only; the file follows at the next save, such as the one in FreeMacroStore.
void TMacrosCollection::DeleteByName(const QString &AName)
{
    for (int i = 0; i < Count(); ++i)
        if (Macro(i)->prTitle == AName) {
            Delete(i);
            return;
        }
}

namespace {
std::unique_ptr<TMacrosCollection> gStore;
// Empty selects the default path in the collection's constructor.
QString gStoreFile;
} // namespace

TMacroSettings &MacroSettings()
{
    static TMacroSettings s;
    return s;
}

// The reference is good until FreeMacroStore or SetMacroStoreFile drops the object.
TMacrosCollection &MacroStore()
{
    if (!gStore)
        gStore = std::make_unique<TMacrosCollection>(gStoreFile);
    return *gStore;
}

void FreeMacroStore()
{
    if (gStore)
        gStore->SaveMacrosToFile();
    gStore.reset();
}

// Unlike FreeMacroStore this drops the store without saving, so unsaved changes are gone. The new
// name takes effect at the next MacroStore call.
void SetMacroStoreFile(const QString &FileName)
{
    gStore.reset();
    gStoreFile = FileName;
}

void CopyMacroRecordList(const TEasyUndoList &Source, TEasyUndoList &Target)
{
    // Clearing the target would otherwise empty the source before it is read.
    if (&Source == &Target)
        return;
    Target.Clear();
    for (int i = 0; i < Source.Count(); ++i) {
        TEasyUndoRecord r = Source.At(i);
        // The copied record still points at the source's payload; giving it its own keeps the two
        // lists independent.
        r.Data = copyPayload(r.Operation, r.Data);
        Target.Push(r);
    }
}

void PlayEditorMacro(editor::TCustomEasyEdit *Editor, int Times, bool UntilEnd)
{
    if (!Editor || !Editor->EditSource() || Editor->EditSource()->MacroList().Count() == 0)
        return;
    editor::TCustomEasyEditSource *source = Editor->EditSource();
    // Times is ignored in this mode.
    if (UntilEnd) {
        // The line count caps the number of replays, so a macro that keeps jumping about still
        // ends.
        int budget = Editor->LineCount();
        int prevLine = Editor->CurrentPosition().y();
        // Every replay that removed one line keeps the caret on its line
        // without having stopped moving through the document.
        while (budget > 0) {
            if (Editor->CurrentPosition().y() == prevLine && budget != Editor->LineCount())
                break;
            prevLine = Editor->CurrentPosition().y();
            source->PlayMacro();
            --budget;
        }
    } else {
        // Zero or a negative count still plays once.
        for (int i = 0, n = std::max(1, Times); i < n; ++i)
            source->PlayMacro();
    }
    Editor->setFocus(Qt::OtherFocusReason);
}

} // namespace extensibility
