/*
 * Builds the default light and dark editor palettes and holds the program-wide option variables.
 * The member defaults of TProgramOptions call both palette functions, so a fresh Options already
 * has its colours. ResetOptions assigns such a fresh value and leaves the other variables here as
 * they are.
 */
#include "foundation/constants.h"

namespace foundation {

TEditorColors LightEditorColors()
{
    const int v[] = {int(0x00BFFFFFu), int(0x00FFEEDDu), int(0x00DCDCFFu), int(0x00FFCC99u),
                     int(0x00BFFFBFu), int(0x00DCDCFFu), int(0x003CC7FFu), int(0x00E6E6E6u),
                     int(0x1FFFFFFFu), int(0x00808080u), int(0xFF000010u), int(0x00C0C0C0u)};
    TEditorColors c;
    // Slot i receives v[i], so both lists must keep the same order and the length in the loop
    // bound. The ninth value, 0x1FFFFFFF, is kNoColor and lands in GutterColor; the eleventh,
    // 0xFF000010, counts as a system colour for IsSystemColor and lands in FmtMarkColor.
    int *f[] = {&c.FocusedColor,       &c.BookmarkedColor, &c.ErrorLineColor,
                &c.BracketMatchColor,  &c.BlockMatchColor, &c.BlockMatchErrorColor,
                &c.SelectedMatchColor, &c.MarginColor,     &c.GutterColor,
                &c.LineNumberColor,    &c.FmtMarkColor,    &c.IndentLineColor};
    for (int i = 0; i < 12; ++i)
        *f[i] = v[i];
    return c;
}

TEditorColors DarkEditorColors()
{
    const int v[] = {int(0x002D2D2Du), int(0x00B0B0B0u), int(0x0047476Bu), int(0x00505050u),
                     int(0x00334C4Cu), int(0x0047476Bu), int(0x00383838u), int(0x00505050u),
                     int(0x00202020u), int(0x00505050u), int(0x00505050u), int(0x00404040u)};
    TEditorColors c;
    int *f[] = {&c.FocusedColor,       &c.BookmarkedColor, &c.ErrorLineColor,
                &c.BracketMatchColor,  &c.BlockMatchColor, &c.BlockMatchErrorColor,
                &c.SelectedMatchColor, &c.MarginColor,     &c.GutterColor,
                &c.LineNumberColor,    &c.FmtMarkColor,    &c.IndentLineColor};
    for (int i = 0; i < 12; ++i)
        *f[i] = v[i];
    return c;
}

TProgramOptions Options;
bool PortableMode = false;
TAppFolders AppFolders;
TProductURLs ProductURLs;
QList<TSupportedFileType> SupportedFileTypes;
QList<TParserData> ParserList;

void ResetOptions()
{
    Options = TProgramOptions{};
}

} // namespace foundation
