#pragma once

// The local side of downloads. A download is written to "<name>.part" and
// put in place of the real file only once every byte arrived, so a dropped
// connection never leaves a cut-off file under the real name; the part file
// stays for a later resume.

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace publishing {

QString PartFileName(const QString &LocalName);

// Puts Part in place of Target: Target's permissions (and, where allowed,
// owner and group) are kept, a link keeps pointing at the replaced file, and
// the data is on disk before the rename. False, with the reason, when it
// cannot be done; Part then stays.
bool CommitPartFile(const QString &Part, const QString &Target, QString *Error);

// Puts the part files of a download batch in place on threads of their
// own, so that waiting for the disk to take one file overlaps with the
// transfer of the next. Every file is still synced before its rename.
class TPartCommitter {
public:
    struct TFailure {
        QString Target, Reason;
    };

    TPartCommitter();
    ~TPartCommitter();
    TPartCommitter(const TPartCommitter &) = delete;
    TPartCommitter &operator=(const TPartCommitter &) = delete;

    // After (may be empty) runs once the file is in place.
    void Add(const QString &Part, const QString &Target, std::function<void()> After);
    // The same file twice in one batch: the second download must not
    // find, resume or overwrite a part file that is still being put in place.
    void WaitFor(const QString &Target);
    // Waits for every file; the ones that could not be put in place.
    QList<TFailure> Finish();

private:
    struct TState;
    std::shared_ptr<TState> FState;
};

} // namespace publishing
