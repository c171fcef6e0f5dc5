#pragma once

// The pictures and type names the File Explorer shows beside its files.
// Qt's own provider tells a file's type by reading its first bytes and then
// looks up the type's picture and description, for every file the folder
// model hears of: on the main thread, again for each file that changes. A
// folder a build writes into kept the window busy. Here a named file's type
// comes from its name, and each type's picture and description are looked up
// once and kept; only files whose names tell nothing are read.

#include <QFileIconProvider>
#include <QHash>
#include <QMutex>

namespace publishing {

class TFilexFileTypes : public QFileIconProvider {
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &Info) const override;
    QString type(const QFileInfo &Info) const override;

private:
    struct TKind {
        QIcon Icon;
        QString Type;
    };
    // The kind of a file its name tells; false when the name tells nothing.
    bool kindOf(const QFileInfo &Info, TKind &Kind) const;

    // The folder model asks from its own thread too.
    mutable QMutex FLock;
    mutable QHash<QString, TKind> FKinds; // by type name
};

} // namespace publishing
