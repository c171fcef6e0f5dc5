// libFuzzer entry for the RTF reader. The first byte picks how the rest is
// read: as 8-bit text through ParseString (most RTF is ASCII), or as the raw
// UTF-16 stream that ParseStream takes.

#include "editor/EasyRtfExport.h"
#include "editor/EasyRtfImport.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const bool raw = data[0] & 1;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));

    editor::TEasyRtfImporter importer;
    size_t sink = 0;
    // Everything read is written out again, so the writer sees what a
    // hostile text can make of the formatting objects.
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    editor::TEasyRtfExporter exporter(&out, nullptr);
    importer.OnParseText = [&](editor::TCustomEasyImporter *, const QString &text,
                               editor::TCustomEasyEditorAttributes *attrs,
                               editor::TCustomEasyParagraph *para,
                               editor::TCustomEasyEditorObject *object) {
        if (para)
            exporter.NewLine(para, !text.isEmpty());
        else
            exporter.WriteString(text, attrs, object);
        // Touch what a receiver reads, so bad pointers show up here.
        sink += size_t(text.size());
        if (attrs)
            sink += size_t(attrs->Name().size() + attrs->Size() + attrs->Url().size());
        if (para)
            sink += size_t(para->LeftIndent() + para->Alignment());
        if (object && object->InternalObject())
            sink += size_t(object->Width() + object->InternalObject()->data.size());
    };
    if (raw) {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        importer.IsValidStream(buffer);
        importer.ParseStream(buffer);
    } else {
        importer.ParseString(QString::fromLatin1(bytes));
    }
    exporter.Flush();
    editor::TEasyRtfImporter again;
    again.ParseString(QString::fromLatin1(written));
    // A second text through the same reader: nothing may leak from the first.
    importer.ParseString(QStringLiteral("{\\colortbl\\red1\\green2\\blue3;}{\\cf0 x}"));
    return sink == size_t(-1) ? 1 : 0;
}
