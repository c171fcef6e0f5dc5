#pragma once

// ZIP archives written the way another tool might, entry names exactly as
// given: the hostile archives of the unpacking tests.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <zip.h>

struct TRawEntry {
    QByteArray Name;
    QByteArray Content;
    bool Link = false; // stored as a symbolic link to Content
};

inline void makeArchive(const QString &Path, const QList<TRawEntry> &Entries)
{
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(Path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(z, nullptr);
    for (const TRawEntry &e : Entries) {
        zip_source_t *s = zip_source_buffer(z, e.Content.constData(), e.Content.size(), 0);
        const zip_int64_t i = zip_file_add(z, e.Name.constData(), s, ZIP_FL_ENC_RAW);
        ASSERT_GE(i, 0) << e.Name.constData();
        if (e.Link)
            zip_file_set_external_attributes(z, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(S_IFLNK | 0777) << 16);
    }
    ASSERT_EQ(zip_close(z), 0);
}
