/*
 * Supplies the dialogs behind the inspector's value buttons through one shared, replaceable set of
 * callbacks. The defaults cover colours and files; the other members stay empty until something is
 * installed. The file chooser hands its choice to DocumentPathForFile, which turns a disk path
 * into the text to write in the document.
 */
#include "webtools/inspector/inspectordialogs.h"

#include "documents/open/mz_documents.h"
#include "foundation/services.h"
#include "shell/common/mz_swatches.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QUrl>

namespace webtools {

namespace {

// Starts in the last assets folder, else in the active document's folder, else where the toolkit
// chooses. Value is left untouched on cancel.
bool pickFile(QWidget *Owner, QString &Value, bool Image)
{
    const foundation::TChildFormServices &services = foundation::ChildFormServices();
    QString folder = services.GetAssetsBrowseDir ? services.GetAssetsBrowseDir() : QString();
    if (folder.isEmpty()) {
        const QFileInfo active(documents::GetActiveFileName());
        if (active.isAbsolute())
            folder = active.path();
    }
    const QString filter =
        Image ? QStringLiteral("Pictures (*.png *.jpg *.jpeg *.gif *.webp *.svg *.avif *.ico "
                               "*.bmp);;All files (*)")
              : QStringLiteral("Web documents (*.html *.htm *.css *.js *.php *.svg *.png *.jpg "
                               "*.jpeg *.gif *.webp *.woff *.woff2 *.ttf *.otf);;All files (*)");
    const QString chosen = QFileDialog::getOpenFileName(
        Owner, Image ? QStringLiteral("Select Image") : QStringLiteral("Select File"), folder,
        filter);
    if (chosen.isEmpty())
        return false;
    if (services.SetAssetsBrowseDir)
        services.SetAssetsBrowseDir(QFileInfo(chosen).path());
    Value = DocumentPathForFile(chosen);
    return true;
}

TInspectorDialogs defaults()
{
    TInspectorDialogs d;
    d.PickColor = [](QWidget *Owner, QString &Value) { return shell::PickColorText(Owner, Value); };
    d.PickFile = pickFile;
    return d;
}

} // namespace

TInspectorDialogs &InspectorDialogs()
{
    static TInspectorDialogs dialogs = defaults();
    return dialogs;
}

void ResetInspectorDialogs()
{
    // Assigns into the shared object, so references obtained earlier stay valid and see the
    // defaults.
    InspectorDialogs() = defaults();
}

// With /site/pages/a.html active, /site/img/my pic.png becomes "../img/my%20pic.png".
QString DocumentPathForFile(const QString &FileName)
{
    const QString file = QDir::fromNativeSeparators(FileName);
    const QString active = documents::GetActiveFileName();
    // An untitled document ("*...") or a remote one has no folder to be
    // relative to; the working folder of the program is not one either.
    const bool local = !active.isEmpty() && !active.startsWith(u'*') &&
                       !active.startsWith(QLatin1String("FTP::"), Qt::CaseInsensitive) &&
                       QFileInfo(active).isAbsolute();
    const QString path = local ? QDir(QFileInfo(active).path()).relativeFilePath(file) : file;
    // The listed characters stay as they are; "#", "?" and "%" are not among them and get escaped.
    const QByteArray encoded = QUrl::toPercentEncoding(path, "/:~-._!$&*+,;=@");
    const QString text = QString::fromLatin1(encoded);
    if (local && !QFileInfo(path).isAbsolute())
        return text;
    return QStringLiteral("file://") + (text.startsWith(u'/') ? QString() : QStringLiteral("/")) +
           text;
}

} // namespace webtools
