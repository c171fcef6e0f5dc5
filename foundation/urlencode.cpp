/*
 * Walks the UTF-8 bytes of the text and lets a character test decide which are copied and which
 * become an escape.
 */
#include "foundation/urlencode.h"

namespace foundation {

namespace {

bool isKept(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || (C >= '0' && C <= '9') || C == '-' ||
           C == '.' || C == '_' || C == '~';
}

} // namespace

QString URLEncode(const QString &S)
{
    static const char Hex[] = "0123456789ABCDEF";
    const QByteArray Bytes = S.toUtf8();
    QString R;
    R.reserve(Bytes.size() * 3);
    for (char C : Bytes) {
        if (isKept(C)) {
            R += QLatin1Char(C);
        } else {
            // A plain char may be signed, and a negative value would index outside Hex.
            const auto B = static_cast<unsigned char>(C);
            R += u'%';
            R += QLatin1Char(Hex[B >> 4]);
            R += QLatin1Char(Hex[B & 0xF]);
        }
    }
    return R;
}

} // namespace foundation
