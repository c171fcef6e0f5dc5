/*
 * Runs the tag dialogs by pairing a form class with two result codes, one for inserting a new
 * element and one for replacing the one at the caret. The entry points hand these to the run
 * template, which picks the code from the caller's configuration text, lets ShowTagDialog create
 * the form, and copies the answer out. Two form classes serve two dialogs apiece; withMode tells
 * them which one to be by setting iData before the form is created. No state is kept here between
 * calls.
 */
#include "webtools/tagdialogs/html_dialogs.h"

#include "webtools/tagdialogs/formu.h"
#include "webtools/tagdialogs/imageu.h"
#include "webtools/tagdialogs/linku.h"
#include "webtools/tagdialogs/listboxu.h"
#include "webtools/tagdialogs/listu.h"
#include "webtools/tagdialogs/tableu.h"

namespace webtools {

namespace {

using foundation::TGetAppData;
using foundation::TSetAppData;

// Data is taken by value, so the caller's request stays as it was. Form only has to be
// constructible from a parent widget, since the factory lambda is the one place that uses the
// type.
template <typename Form>
qint32 run(QObject *App, TGetAppData Data, TSetAppData *Set, qint32 InsertCode, qint32 ReplaceCode)
{
    // Exactly "true" selects replace mode; other text, "True" included, or a missing entry, counts
    // as an insert.
    const bool replace =
        foundation::GetConfigValue(Data.ConfigString, QStringLiteral("DoingReplace")) ==
        QLatin1String("true");
    TSetAppData answer;
    // The answer goes to a local first, so ShowTagDialog has somewhere to write even when the
    // caller passed no Set.
    const qint32 code = ShowTagDialog(App, Data, answer, replace ? ReplaceCode : InsertCode,
                                      [](QWidget *Parent) { return new Form(Parent); });
    // The copy is made whatever the code is, so a caller should look at the returned code before
    // using Set.
    if (Set)
        *Set = answer;
    return code;
}

// Overwrites any iData the caller sent, in a copy, and turns a null Get into default data with
// just the mode set.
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

// Mode 1 makes TImageForm build an input element of type image rather than an img.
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

qint32 ShowFormDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TFormForm>(App, Get ? *Get : TGetAppData(), Set, 3, 6);
}

qint32 ShowTextBoxDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TTextBoxForm>(App, Get ? *Get : TGetAppData(), Set, 2, 6);
}

qint32 ShowButtonDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TButtonForm>(App, Get ? *Get : TGetAppData(), Set, 2, 6);
}

// Mode 1 is what TCheckRadioForm::IsRadio tests for.
qint32 ShowRadioDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TCheckRadioForm>(App, withMode(Get, 1), Set, 2, 6);
}

qint32 ShowCheckboxDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TCheckRadioForm>(App, withMode(Get, 0), Set, 2, 6);
}

qint32 ShowHiddenDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<THiddenForm>(App, Get ? *Get : TGetAppData(), Set, 2, 6);
}

// The one dialog here whose replace code is 7.
qint32 ShowTextAreaDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TTextAreaForm>(App, Get ? *Get : TGetAppData(), Set, 2, 7);
}

qint32 ShowListBoxDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TListBoxForm>(App, Get ? *Get : TGetAppData(), Set, 2, 6);
}

qint32 ShowListDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TListForm>(App, Get ? *Get : TGetAppData(), Set, 2, 6);
}

// The same code serves both modes, so the caller cannot tell insert from replace by it; frameset,
// frame, meta refresh and base do likewise.
qint32 ShowMetaDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TMetaForm>(App, Get ? *Get : TGetAppData(), Set, 2, 2);
}

qint32 ShowMetaRefreshDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TMetaRefForm>(App, Get ? *Get : TGetAppData(), Set, 2, 2);
}

qint32 ShowFramesetDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TFramesetForm>(App, Get ? *Get : TGetAppData(), Set, 3, 3);
}

qint32 ShowFrameDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TFrameForm>(App, Get ? *Get : TGetAppData(), Set, 2, 2);
}

qint32 ShowIFrameDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TIframeForm>(App, Get ? *Get : TGetAppData(), Set, 3, 6);
}

qint32 ShowBaseDialog(QObject *App, const TGetAppData *Get, TSetAppData *Set)
{
    return run<TBaseForm>(App, Get ? *Get : TGetAppData(), Set, 2, 2);
}

} // namespace webtools
