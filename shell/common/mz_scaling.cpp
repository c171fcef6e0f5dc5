/*
 * Converts between 96-DPI layout units and the screen's pixels, and measures indentation. The
 * scaling functions all go through PixelsPerInch, so an override set once reaches each of them at
 * its next call. The indentation functions read the editor options afresh on each call.
 */
#include "shell/common/mz_scaling.h"

#include "foundation/KvImageList.h"
#include "foundation/constants.h"
#include "shell/datamodule/dmMain.h"

#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace shell {

namespace {

int dpiOverride = 0;

} // namespace

int PixelsPerInch()
{
    // An override of 0 or less falls through to the real screen.
    if (dpiOverride > 0)
        return dpiOverride;
    // Only a GUI application has screens; under a plain core application, or none at all, the
    // result is 96.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        if (QScreen *screen = QGuiApplication::primaryScreen())
            return qRound(screen->logicalDotsPerInch());
    return 96;
}

void SetPixelsPerInchOverride(int Dpi)
{
    dpiOverride = Dpi;
}

int ScaleForDPI(int Value)
{
    // At 144 DPI, 5 becomes 7.5 and rounds to 8.
    return int(std::lround(double(Value) * PixelsPerInch() / 96.0));
}

bool IsHighDPI()
{
    return PixelsPerInch() > 96;
}

double ScreenScale()
{
    return PixelsPerInch() / 96.0;
}

foundation::TCustomImageList *GetDPIImageList(foundation::TCustomImageList *ImageList)
{
    if (!ImageList)
        return nullptr;
    // Scale in percent: 144 DPI gives 150 and turns "Images16" into "Images24"; 192 DPI gives 200
    // and "Images32".
    const int scale = int(std::lround(PixelsPerInch() * 100.0 / 96.0));
    const QString name = ImageList->objectName();
    const QString size = name.right(2);
    if (scale < 150 || (size != QLatin1String("16") && size != QLatin1String("32")))
        return ImageList;
    const bool small = size == QLatin1String("16");
    const QString wanted = scale >= 200 ? (small ? QStringLiteral("32") : QStringLiteral("64"))
                                        : (small ? QStringLiteral("24") : QStringLiteral("48"));
    const QString variant = name.left(name.size() - 2) + wanted;
    for (QObject *owner : {ImageList->parent(), static_cast<QObject *>(TDataMain::Instance())}) {
        if (!owner)
            continue;
        if (auto *found = owner->findChild<foundation::TCustomImageList *>(
                variant, Qt::FindDirectChildrenOnly))
            return found;
    }
    return ImageList;
}

QString GetIndentText()
{
    const foundation::TSettingsOptions &s = foundation::Options.Settings;
    return s.TabsToSpaces ? QString(qMax(0, s.BlockIndent), QLatin1Char(' '))
                          : QStringLiteral("\t");
}

int ExpandedTextLength(const QString &Text)
{
    // Each tab counts at full width wherever it stands, not up to the next tab stop: "a", tab, "b"
    // with TabSize 4 gives 3 - 1 + 4 = 6.
    const int tabs = int(Text.count(QLatin1Char('\t')));
    return int(Text.size()) - tabs + tabs * foundation::Options.Settings.TabSize;
}

} // namespace shell
