#include "webtools/tagdialogs/html_dialogs.h"

#include "webtools/tagdialogs/imageu.h"
#include "webtools/tagdialogs/linku.h"
#include "webtools/tagdialogs/tableu.h"

namespace webtools {

namespace {

using foundation::TGetAppData;
using foundation::TSetAppData;

template <typename Form>
qint32 run(QObject *App, TGetAppData Data, TSetAppData *Set, qint32 InsertCode, qint32 ReplaceCode)
{
    const bool replace =
        foundation::GetConfigValue(Data.ConfigString, QStringLiteral("DoingReplace")) ==
        QLatin1String("true");
    TSetAppData answer;
    const qint32 code = ShowTagDialog(App, Data, answer, replace ? ReplaceCode : InsertCode,
                                      [](QWidget *Parent) { return new Form(Parent); });
    if (Set)
        *Set = answer;
    return code;
}

TGetAppData withMode(const TGetAppData *Get, qint32 Mode)
{
    TGetAppData data = Get ? *Get : TGetAppData();
    data.iData = Mode;
    return data;
}

} // namespace

qint32 ShowLinkDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TLinkForm>(App, Get ? *Get : TGetAppData(), Set, 3, 6);
}

qint32 ShowLineDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TLineForm>(App, Get ? *Get : TGetAppData(), Set, 2, 6);
}

qint32 ShowImageDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TImageForm>(App, withMode(Get, 0), Set, 2, 6);
}

qint32 ShowFormImageDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TImageForm>(App, withMode(Get, 1), Set, 2, 6);
}

qint32 ShowTableDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TTableForm>(App, Get ? *Get : TGetAppData(), Set, 2, 6);
}

qint32 ShowCellDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TCellForm>(App, Get ? *Get : TGetAppData(), Set, 3, 6);
}

} // namespace webtools
