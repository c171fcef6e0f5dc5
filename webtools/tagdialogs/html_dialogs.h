/*
 * Declares one function per dialog, all with the same signature, so that a caller can treat them
 * alike. The request travels in through Get, the finished tag texts come back through Set, and the
 * return value says what to do with them.
 */
#pragma once

// The entry points of the HTML tag dialogs: each runs its dialog and returns
// the code that tells the caller how to apply the answer (insert, wrap, or
// in replace mode update the element at the caret).

#include "foundation/mz_tagdialogs.h"

// A forward declaration is enough because App is only passed on as a pointer.
class QObject;

namespace webtools {

// Get may be null, and the form then starts from default data. Set may be null too: the dialog
// still runs and its code is returned, but the answer is dropped. The same holds for the functions
// below.
qint32 ShowLinkDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);
qint32 ShowLineDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);
qint32 ShowImageDialog(QObject *App, const foundation::TGetAppData *Get,
                       foundation::TSetAppData *Set);
// Shares its form class with ShowImageDialog. Both set iData themselves, so a value put there by
// the caller has no effect.
qint32 ShowFormImageDialog(QObject *App, const foundation::TGetAppData *Get,
                           foundation::TSetAppData *Set);
qint32 ShowTableDialog(QObject *App, const foundation::TGetAppData *Get,
                       foundation::TSetAppData *Set);
qint32 ShowCellDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);

qint32 ShowFormDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);
qint32 ShowTextBoxDialog(QObject *App, const foundation::TGetAppData *Get,
                         foundation::TSetAppData *Set);
qint32 ShowButtonDialog(QObject *App, const foundation::TGetAppData *Get,
                        foundation::TSetAppData *Set);
// The radio button and check box dialogs also share one form and overwrite iData to tell it which
// to build.
qint32 ShowRadioDialog(QObject *App, const foundation::TGetAppData *Get,
                       foundation::TSetAppData *Set);
qint32 ShowCheckboxDialog(QObject *App, const foundation::TGetAppData *Get,
                          foundation::TSetAppData *Set);
qint32 ShowHiddenDialog(QObject *App, const foundation::TGetAppData *Get,
                        foundation::TSetAppData *Set);
// Returns a different code in replace mode than the other dialogs, so a caller that switches on
// the code needs a case for it.
qint32 ShowTextAreaDialog(QObject *App, const foundation::TGetAppData *Get,
                          foundation::TSetAppData *Set);
qint32 ShowListBoxDialog(QObject *App, const foundation::TGetAppData *Get,
                         foundation::TSetAppData *Set);
qint32 ShowListDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);
// Asks for the same code whether inserting or replacing.
qint32 ShowMetaDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);
qint32 ShowMetaRefreshDialog(QObject *App, const foundation::TGetAppData *Get,
                             foundation::TSetAppData *Set);
qint32 ShowFramesetDialog(QObject *App, const foundation::TGetAppData *Get,
                          foundation::TSetAppData *Set);
qint32 ShowFrameDialog(QObject *App, const foundation::TGetAppData *Get,
                       foundation::TSetAppData *Set);
qint32 ShowIFrameDialog(QObject *App, const foundation::TGetAppData *Get,
                        foundation::TSetAppData *Set);
qint32 ShowBaseDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);

} // namespace webtools
