#pragma once

// The entry points of the HTML tag dialogs: each runs its dialog and returns
// the code that tells the caller how to apply the answer (insert, wrap, or
// in replace mode update the element at the caret).

#include "foundation/mz_tagdialogs.h"

class QObject;

namespace webtools {

qint32 ShowLinkDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);
qint32 ShowLineDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);
qint32 ShowImageDialog(QObject *App, const foundation::TGetAppData *Get,
                       foundation::TSetAppData *Set);
qint32 ShowFormImageDialog(QObject *App, const foundation::TGetAppData *Get,
                           foundation::TSetAppData *Set);
qint32 ShowTableDialog(QObject *App, const foundation::TGetAppData *Get,
                       foundation::TSetAppData *Set);
qint32 ShowCellDialog(QObject *App, const foundation::TGetAppData *Get,
                      foundation::TSetAppData *Set);

} // namespace webtools
