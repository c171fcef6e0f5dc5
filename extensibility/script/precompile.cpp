#include "extensibility/script/precompile.h"

#include "foundation/myunicode.h"
#include "foundation/proclib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>

#include <vector>

namespace extensibility {

namespace {

bool isBlank(char C)
{
    return C == ' ' || C == '\t';
}

// The tokens after a keyword: from Pos (the blank after it) skip blanks and
// tabs, then take everything up to the next blank, tab or "*". Line breaks
// are no separators; a name written over two lines is one token.
QByteArray nextToken(const QByteArray &Text, qsizetype &Pos, qsizetype End)
{
    while (Pos < End && isBlank(Text[Pos]))
        ++Pos;
    const qsizetype from = Pos;
    while (Pos < End && !isBlank(Text[Pos]) && Text[Pos] != '*')
        ++Pos;
    return Text.mid(from, Pos - from);
}

// The number token as an integer; -1 for anything that is not one.
int referenceNumber(const QByteArray &Token)
{
    bool ok = false;
    const int value = Token.toInt(&ok);
    return ok ? value : -1;
}

// Null when the sign is none of the seven.
std::optional<bool> compare(int Build, const QByteArray &Sign, int Number)
{
    if (Sign == ">")
        return Build > Number;
    if (Sign == "<")
        return Build < Number;
    if (Sign == "=")
        return Build == Number;
    if (Sign == "!=" || Sign == "<>")
        return Build != Number;
    if (Sign == "<=")
        return Build <= Number;
    if (Sign == ">=")
        return Build >= Number;
    return std::nullopt;
}

// The included file's path, refused unless it lies inside the plug-in
// folder: a package must not read files elsewhere on the machine into its
// script, whether by an absolute name, ".." steps or a link that points out.
QString includePath(const QString &BaseFolder, const QString &Name)
{
    QString name = Name;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const auto outside = [&] {
        return EPrecompileError(
            QStringLiteral("Included file %1 lies outside the plug-in folder").arg(Name));
    };
    if (name.isEmpty())
        throw EPrecompileError(QStringLiteral("Missing file name in INCLUDE directive"));
    // A name with a NUL resolves to nothing below, so the check would pass,
    // while the file system opens the name cut at the NUL.
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw EPrecompileError(
                QStringLiteral("Included file name holds a control character (code %1)")
                    .arg(c.unicode()));
    if (name.startsWith(QLatin1Char('/')) || (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        throw outside();
    for (const QString &part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (part == QLatin1String(".."))
            throw outside();
    const QString base = QDir(BaseFolder).canonicalPath();
    const QString path = QDir(BaseFolder).filePath(name);
    const QString real = QFileInfo(path).canonicalFilePath();
    // A file that does not exist fails below with the file error.
    if (!real.isEmpty() && (base.isEmpty() || !real.startsWith(base + QLatin1Char('/'))))
        throw outside();
    // The file checked is the file opened.
    return real.isEmpty() ? path : real;
}

QByteArray precompile(const QString &Text, const QString &BaseFolder, int BuildNumber, int Depth);

QByteArray includedText(const QString &BaseFolder, const QString &Name, int BuildNumber, int Depth)
{
    if (Depth >= kMaxIncludeDepth)
        throw EPrecompileError(
            QStringLiteral("Includes nested more than %1 deep at %2 (do files include each "
                           "other?)")
                .arg(kMaxIncludeDepth)
                .arg(Name));
    const QString path = includePath(BaseFolder, Name);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw EPrecompileError(
            QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    return precompile(DecodeIncludedScript(file.readAll()), BaseFolder, BuildNumber, Depth + 1);
}

QByteArray precompile(const QString &Text, const QString &BaseFolder, int BuildNumber, int Depth)
{
    QByteArray text = Text.toUtf8();
    std::vector<TPrecompileStackItem> items;

    // Every shortest "/*$ ... */", line breaks included.
    qsizetype at = 0;
    for (;;) {
        const qsizetype start = text.indexOf("/*$", at);
        if (start < 0)
            break;
        const qsizetype close = text.indexOf("*/", start + 3);
        if (close < 0)
            break;
        const qsizetype end = close + 2;
        at = end;
        const QByteArray directive = text.mid(start, end - start);
        const QString shown = QString::fromUtf8(directive);

        if (directive.startsWith("/*$IF ")) {
            TPrecompileStackItem item;
            item.Operation = QStringLiteral("IF");
            item.StartPos = start;
            qsizetype pos = start + 5;
            const QByteArray name = nextToken(text, pos, close);
            const QByteArray sign = nextToken(text, pos, close);
            const QByteArray number = nextToken(text, pos, close);
            if (name.toLower() == "build") {
                const int reference = referenceNumber(number);
                if (reference == -1)
                    throw EPrecompileError(QStringLiteral("Invalid reference number for ") + shown);
                const std::optional<bool> holds = compare(BuildNumber, sign, reference);
                if (!holds)
                    throw EPrecompileError(QStringLiteral("Invalid comparison sign ") +
                                           QString::fromUtf8(sign));
                item.MustDelete = !*holds;
            }
            items.push_back(item);
        } else if (directive == "/*$IFEND*/") {
            qsizetype i = qsizetype(items.size()) - 1;
            while (i > 0 && items[size_t(i)].EndPos != -1)
                --i;
            if (items.empty() || items[size_t(i)].EndPos != -1)
                throw EPrecompileError(QStringLiteral("Unexpected ") + shown);
            items[size_t(i)].EndPos = end;
        } else if (directive.startsWith("/*$INCLUDE ")) {
            TPrecompileStackItem item;
            item.Operation = QStringLiteral("INCLUDE");
            item.StartPos = start;
            item.EndPos = end;
            qsizetype pos = start + 10;
            item.Extra = QString::fromUtf8(nextToken(text, pos, close));
            items.push_back(item);
        } else {
            throw EPrecompileError(QStringLiteral("Unknown compiler directive ") + shown);
        }
    }

    for (const TPrecompileStackItem &item : items)
        if (item.EndPos == -1)
            throw EPrecompileError(QStringLiteral("Missing IFEND compiler directive"));
    for (const TPrecompileStackItem &item : items)
        if (item.MustDelete)
            for (qsizetype i = item.StartPos; i < item.EndPos; ++i)
                text[i] = ' ';

    // From the last include to the first, so that earlier offsets stay put.
    // An include inside a removed block was removed with it.
    const auto removed = [&](qsizetype Pos) {
        for (const TPrecompileStackItem &item : items)
            if (item.MustDelete && Pos >= item.StartPos && Pos < item.EndPos)
                return true;
        return false;
    };
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (it->Operation != QLatin1String("INCLUDE") || removed(it->StartPos))
            continue;
        text.insert(it->EndPos, includedText(BaseFolder, it->Extra, BuildNumber, Depth));
    }
    return text;
}

} // namespace

QString DecodeIncludedScript(const QByteArray &Bytes)
{
    QString text;
    if (Bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(Bytes.mid(3));
    else if (Bytes.startsWith("\xFF\xFE"))
        text = foundation::TEncoding::Unicode()->GetString(Bytes.mid(2));
    else if (Bytes.startsWith("\xFE\xFF"))
        text = foundation::TEncoding::BigEndianUnicode()->GetString(Bytes.mid(2));
    else
        text = foundation::TEncoding::Default()->GetString(Bytes);
    if (text.isEmpty())
        return text;
    // Line by line as a string list holds it: each line ends in CR LF.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text + QLatin1String("\r\n");
}

QString PrecompileScript(const QString &Text, const QString &BaseFolder, int BuildNumber)
{
    return QString::fromUtf8(precompile(Text, BaseFolder, BuildNumber, 0));
}

QString PrecompileScript(const QString &Text, const QString &BaseFolder)
{
    return PrecompileScript(Text, BaseFolder, foundation::GetFileBuildNumber());
}

} // namespace extensibility
