#pragma once

// The program's environment for benches of document windows: private XDG
// folders, default options, the shipped highlighters and the document
// services, set up once per program.

#include "documents/hooks/dochooks.h"
#include "documents/open/mz_documents.h"
#include "documents/window/childu.h"
#include "editor/EasyParserScripts.h"
#include "foundation/constants.h"
#include "foundation/global_folders.h"
#include "foundation/services.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace bench_support {

inline QTemporaryDir &DocumentsHome()
{
    static QTemporaryDir dir;
    static bool ready = false;
    if (!ready) {
        ready = true;
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath("config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath("cache")));
        foundation::ResetOptions();
        foundation::ResetServices();
        foundation::InitSupportedFileTypes();
        foundation::InitAppFolders();
        editor::SetParserScriptsDir(QStringLiteral(CORVANE_SOURCE_DIR "/data/parsers"));
        documents::ResetDocumentHooks();
        documents::InstallDocumentServices();
        documents::ShellHooks().SetEditorFocus = [] {};
    }
    return dir;
}

// A document window holding Text, shown, active and laid out, as a user
// opening the file would have it.
inline documents::TChildForm *OpenShownWindow(const QString &Name, const QString &Text)
{
    documents::TChildForm *f =
        documents::CreateDocumentWindow(Name, QString(), Text, false, false, nullptr);
    f->resize(1000, 800);
    f->show();
    f->FormActivate();
    QCoreApplication::processEvents();
    return f;
}

} // namespace bench_support
