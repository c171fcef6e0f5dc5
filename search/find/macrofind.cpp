/*
 * Brackets a search between constructor and destructor: the first puts a recording source into the
 * blocking state and notes text and options, the second restores recording and adds the single
 * record.
 */
#include "search/find/macrofind.h"

#include "editor/EasyEditSource.h"
#include "editor/EasyEditor.h"
#include "editor/EasyUndo.h"

namespace search {

using MS = editor::TEasyEditSourceMacroState;

TMacroFindRecording::TMacroFindRecording(editor::TCustomEasyEdit *E, const TFindOptions &O,
                                         bool Backward)
{
    editor::TCustomEasyEditSource *source = E ? E->EditSource() : nullptr;
    // Returning here leaves FSource null, which makes the destructor do nothing. A holder nested
    // in another one sees the blocking state and so adds no second record.
    if (!source || source->MacroState() != MS::csRecordingMacro || O.FindText.isEmpty())
        return;
    FSource = source;
    FSource->SetMacroState(MS::csRecordingMacroBlockingState);
    FData = new editor::TEasyUndoData;
    FData->AString = O.FindText;
    FData->Len = (O.MatchCase ? editor::mfMatchCase : 0) | (O.WholeWord ? editor::mfWholeWord : 0) |
                 (O.RegExpr ? editor::mfRegExpr : 0) | (Backward ? editor::mfBackward : 0);
}

TMacroFindRecording::~TMacroFindRecording()
{
    if (!FSource)
        return;
    FSource->SetMacroState(MS::csRecordingMacro);
    FSource->AddMacroRecord(editor::oprMacroFind, FData, 0, 0);
}

} // namespace search
