/*
 * Narrows the box dialog's answer to the lines that differ from what untouched fields would give,
 * and writes such lines into the source text of a CSS rule. Both steps read name=value lines
 * through splitLine, so names arrive trimmed and in lower case. Lines are applied one at a time,
 * each against the text the line before it left. A declaration already in the block is set where
 * it stands, while a new one is placed by comparing the longhands it expands to with those of its
 * neighbours.
 */
#include "webtools/boxdialog/boxwrite.h"

#include "webtools/boxdialog/boxprops.h"

#include <QHash>
#include <QSet>

namespace webtools {

namespace {

const char *const kBoxSides[4] = {"top", "right", "bottom", "left"};
const char *const kBoxCorners[4] = {"top-left", "top-right", "bottom-right", "bottom-left"};

// Name (lower case) and value of a name=value line; false without a name.
bool splitLine(const QString &Line, QString &Name, QString &Value)
{
    const qsizetype eq = Line.indexOf(u'=');
    // Only the first '=' splits, so a value may hold more of them. A line without one, or starting
    // with one, is refused; blanks alone before it fail the last check.
    if (eq <= 0)
        return false;
    Name = Line.left(eq).trimmed().toLower();
    Value = Line.mid(eq + 1).trimmed();
    return !Name.isEmpty();
}

// The first value of each name.
QHash<QString, QString> valuesOf(const QStringList &Lines)
{
    QHash<QString, QString> values;
    QString name, value;
    for (const QString &line : Lines)
        if (splitLine(line, name, value) && !values.contains(name))
            values.insert(name, value);
    return values;
}

} // namespace

QStringList ChangedBoxLines(const QString &Declarations, const QStringList &Answer)
{
    const QStringList declared = Declarations.split(u'\n', Qt::SkipEmptyParts);
    // The answer the dialog gives when no field is touched (short-hand
    // output on, as the dialog opens).
    const QHash<QString, QString> untouched =
        valuesOf(WriteBoxCode(ReadBoxCode(Declarations), true));
    const QHash<QString, QString> current = valuesOf(declared);
    QStringList changed;
    QString name, value;
    for (const QString &line : Answer) {
        if (!splitLine(line, name, value))
            continue;
        // A name the untouched fields would not write is compared with its declared value. If it
        // is not declared either, value() gives a null string, which equals an empty one, so an
        // empty answer for a missing property is no change.
        const QString before =
            untouched.contains(name) ? untouched.value(name) : current.value(name);
        if (value != before)
            changed << line.trimmed();
    }
    return changed;
}

QStringList BoxLonghands(const QString &Name)
{
    const QString name = Name.trimmed().toLower();
    QStringList out;
    auto sides = [&](const QString &Prefix, const QString &Suffix) {
        for (const char *s : kBoxSides)
            out << Prefix + QLatin1String(s) + Suffix;
    };
    if (name == QLatin1String("margin") || name == QLatin1String("padding")) {
        sides(name + u'-', QString());
    } else if (name == QLatin1String("border")) {
        for (const char *part : {"-width", "-style", "-color"})
            sides(QStringLiteral("border-"), QLatin1String(part));
    } else if (name == QLatin1String("border-width") || name == QLatin1String("border-style") ||
               name == QLatin1String("border-color")) {
        // mid(6) drops "border" and keeps the hyphen: "border-width" gives the suffix "-width".
        sides(QStringLiteral("border-"), name.mid(6));
    } else if (name == QLatin1String("border-radius")) {
        for (const char *c : kBoxCorners)
            out << QStringLiteral("border-%1-radius").arg(QLatin1String(c));
    } else {
        for (const char *s : kBoxSides)
            if (name == QStringLiteral("border-") + QLatin1String(s)) {
                for (const char *part : {"-width", "-style", "-color"})
                    out << name + QLatin1String(part);
                return out;
            }
        out << name;
    }
    return out;
}

int CascadePlace(const TDeclarationBlock &Block, const QString &Name)
{
    const QStringList own = BoxLonghands(Name);
    const QSet<QString> ownSet(own.begin(), own.end());
    // For each declaration that sets some of the same longhands: whether it
    // is at least as general as the new one (the new one goes after it and
    // overrides it) or more specific (it goes before it, which keeps it).
    std::vector<int> kind(size_t(Block.Declarations.size()),
                          0); // 0 unrelated, 1 general, 2 specific
    int lastGeneral = -1;
    for (int i = 0; i < Block.Declarations.size(); ++i) {
        const QStringList theirs = BoxLonghands(Block.Declarations[i].Name);
        const bool overlaps = std::any_of(theirs.begin(), theirs.end(),
                                          [&](const QString &L) { return ownSet.contains(L); });
        if (!overlaps)
            continue;
        // The longhand count stands for generality, a tie counting as general. For a new
        // "border-top" (3) in a block with "border" (12) and then "border-top-color" (1), the
        // first is general and the second specific, so the result is index 1, between them.
        kind[size_t(i)] = theirs.size() >= own.size() ? 1 : 2;
        if (kind[size_t(i)] == 1)
            lastGeneral = i;
    }
    // A specific declaration in front of the last general one is passed over: inserting there
    // would leave the new declaration overridden by that general one.
    for (int i = lastGeneral + 1; i < Block.Declarations.size(); ++i)
        if (kind[size_t(i)] == 2)
            return i;
    return int(Block.Declarations.size());
}

QString ApplyBoxLines(QString Text, int Open, const QStringList &Lines, const TRuleLayout &Layout)
{
    QString name, value;
    for (const QString &line : Lines) {
        TDeclarationBlock block;
        // The block is parsed again for each line, because the previous edit may have moved the
        // positions of everything after it.
        if (!splitLine(line, name, value) || !ParseDeclarationBlock(Text, Open, block))
            continue;
        const TTextEdit edit =
            value.isEmpty() || block.IndexOf(name) >= 0
                ? SetDeclaration(Text, block, name, value, Layout)
                : InsertDeclaration(Text, block, CascadePlace(block, name), name, value, Layout);
        Text = edit.ApplyTo(Text);
    }
    return Text;
}

} // namespace webtools
