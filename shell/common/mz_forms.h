#pragma once

// Window positions kept in memory between showings, the save dialog's extra
// panel and small helpers for the controls of the shell's dialogs.

#include <QRect>

class QFileDialog;
class QWidget;

namespace shell {

// A saved window position.
struct TFormBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;
    bool Valid = false;
};

// Takes the window's position (for a maximized window the one it returns
// to); width and height only when the height is over 40 and the width over 50.
void SaveFormBounds(QWidget *Form, TFormBounds &Bounds);
// Only for valid bounds: the size (height over 40, width over 50), then the
// position; a window that would lie on no monitor is centred on the screen.
// Then maximized or normal as saved.
void RestoreFormBounds(const TFormBounds &Bounds, QWidget *Form);

// True when the rectangle overlaps at least one monitor.
bool IsOnAnyMonitor(const QRect &Rect);
// Moves a window to the middle of the primary screen.
void CenterOnScreen(QWidget *Form);

// Puts Panel below the controls of a (non-native) save dialog, across its
// width; ReleaseSaveDialogPanel hides it and gives it back to Owner.
void EmbedPanelInSaveDialog(QFileDialog *SaveDialog, QWidget *Panel);
void ReleaseSaveDialogPanel(QWidget *Panel, QWidget *Owner);

// An edit field shows the window colour when enabled, button face when not.
void SetEditColorByEnabled(QWidget *Edit);
// Enables or disables every control on the panel.
void SetPanelControlsEnabled(QWidget *Panel, bool Enabled);

} // namespace shell
