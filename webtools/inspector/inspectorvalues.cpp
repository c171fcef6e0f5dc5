/*
 * Turns CSS property values into rows an editor can show and back again. SplitShorthandValue cuts
 * a value into words with ValueWords, has GuessValueType name the type of each where the sub-rows
 * differ in kind, and stores the words in the sub-rows; JoinShorthandValue writes the shortest
 * equivalent value from them. Both ask ShorthandKind for the layout, so a value is read and
 * written by the same scheme. ListEntries builds the choices of a row from a definition, a list of
 * tokens separated by "|". Nothing is kept between calls: the number types and sub-rows come in as
 * arguments.
 */
#include "webtools/inspector/inspectorvalues.h"

#include "foundation/colorutils.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace webtools {

namespace {

// Both recognised and written from this one constant; TakeImportant chops exactly its length.
const QString kValueImportant = QStringLiteral("!important");

bool containsToken(const QString &List, const QString &Token)
{
    // Tokens are compared whole, so "<length>" is found in "<length>|auto" but "<len" is not.
    for (const QString &t : List.split(u'|'))
        if (t.compare(Token, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool startsNumber(const QString &Word)
{
    // One sign and one dot may precede the digit: "-.5em" starts a number, while "-moz-box" and a
    // lone "." do not.
    int i = 0;
    if (i < Word.size() && (Word.at(i) == u'-' || Word.at(i) == u'+'))
        ++i;
    if (i < Word.size() && Word.at(i) == u'.')
        ++i;
    return i < Word.size() && Word.at(i).isDigit();
}

bool isZero(const QString &Word)
{
    bool ok = false;
    return Word.toDouble(&ok) == 0 && ok;
}

// The sub-rows of a box's sides or corners, in the order a shorthand lists them.
bool namesSides(const std::vector<TSubValue> &Subs)
{
    static const QStringList sides = {"-top", "-right", "-bottom", "-left"};
    static const QStringList corners = {"-top-left", "-top-right", "-bottom-right", "-bottom-left"};
    static const QStringList logical = {"-block-start", "-inline-end", "-block-end",
                                        "-inline-start"};
    // The order matters as much as the names: splitting and joining address the sides by index 0
    // to 3, so sub-rows listed in another order must not pass as sides.
    if (Subs.size() != 4)
        return false;
    for (const QStringList *names : {&sides, &corners, &logical}) {
        bool all = true;
        for (size_t i = 0; i < 4 && all; ++i)
            all = Subs[i].Name.endsWith((*names)[int(i)], Qt::CaseInsensitive);
        if (all)
            return true;
    }
    // inset lists top, right, bottom, left under their own names.
    static const QStringList bare = {"top", "right", "bottom", "left"};
    for (size_t i = 0; i < 4; ++i)
        if (Subs[i].Name.compare(bare[int(i)], Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

bool sameDefinitions(const std::vector<TSubValue> &Subs)
{
    // An empty list gives true without front() being reached, as all_of then calls nothing.
    // ShorthandKind checks the size first anyway.
    return std::all_of(Subs.begin(), Subs.end(),
                       [&](const TSubValue &s) { return s.Definition == Subs.front().Definition; });
}

} // namespace

TNumberTypes DefaultNumberTypes()
{
    // The rows must cover every element of TNumberTypes, since the loop below runs to
    // types.size(). "<number>" has to stay first: ValueTypeCaption takes the first title for
    // "<integer>". Units are not filled in here; GuessValueType reads them from Typestr and passes
    // over types where it is empty.
    static const char *const names[9][2] = {
        {"<number>", "Number..."},       {"<length>", "Length..."},
        {"<time>", "Time..."},           {"<angle>", "Angle..."},
        {"<frequency>", "Frequency..."}, {"<resolution>", "Resolution..."},
        {"<semitones>", "Semitones..."}, {"<decibel>", "Decibel..."},
        {"<flex>", "Flex factor..."}};
    TNumberTypes types;
    for (size_t i = 0; i < types.size(); ++i) {
        types[i].Name = QLatin1String(names[i][0]);
        types[i].Title = QLatin1String(names[i][1]);
    }
    return types;
}

QString GuessValueType(const QString &Word, const QString &SubName, const TNumberTypes &Types)
{
    // A word of no known type comes back as itself. That is how keywords work: "auto" guesses as
    // "auto" and so fits a definition that lists "auto" among its tokens.
    QString result = Word;
    const QString lower = Word.toLower();
    if (startsNumber(Word)) {
        int i = 0;
        // An "e" belongs to the number only when a digit follows it: "1e3" is read to its end and
        // has no unit, while "2em" stops after "2" and leaves "em".
        while (i < Word.size() && (Word.at(i).isDigit() || Word.at(i) == u'.' ||
                                   Word.at(i) == u'-' || Word.at(i) == u'+' ||
                                   ((Word.at(i) == u'e' || Word.at(i) == u'E') && i > 0 &&
                                    i + 1 < Word.size() && Word.at(i + 1).isDigit())))
            ++i;
        const QString unit = Word.mid(i);
        if (unit.isEmpty()) {
            result = QStringLiteral("<number>");
        } else if (unit == u"%") {
            result = QStringLiteral("<percentage>");
        } else {
            // Units are matched whole: "s" is a time, not a piece of "svw".
            for (const TNumberType &t : Types)
                if (!t.Typestr.isEmpty() && containsToken(t.Typestr, unit))
                    return t.Name;
            return Word;
        }
    } else if (Word.size() >= 4 && Word.startsWith(u'#') &&
               QRegularExpression(QStringLiteral("^#[0-9a-fA-F]{3,8}$")).match(Word).hasMatch()) {
        return QStringLiteral("<color>");
    } else if (!Word.isEmpty() && !Word.startsWith(u'#') &&
               foundation::ColorNameToHex(Word) != Word) {
        // A name counts as a colour when the conversion gives something other than the name
        // itself.
        return QStringLiteral("<color>");
    } else if (lower.startsWith(QLatin1String("rgb(")) || lower.startsWith(QLatin1String("hsl(")) ||
               lower.startsWith(QLatin1String("rgba(")) ||
               lower.startsWith(QLatin1String("hsla("))) {
        return QStringLiteral("<color>");
    } else if (lower.startsWith(QLatin1String("url("))) {
        // The same url() is offered as an image or as a plain file depending on the sub-row it is
        // meant for, for example "background-image" against "cursor".
        return SubName.contains(QLatin1String("image"), Qt::CaseInsensitive)
                   ? QStringLiteral("<imageurl>")
                   : QStringLiteral("<url>");
    } else {
        static const QStringList gradients = {
            "linear-gradient(",      "-moz-linear-gradient(", "-webkit-linear-gradient(",
            "-o-linear-gradient(",   "-ms-linear-gradient(",  "-webkit-gradient(",
            "-moz-gradient(",        "radial-gradient(",      "-webkit-radial-gradient(",
            "-moz-radial-gradient(", "-o-radial-gradient(",   "-ms-radial-gradient("};
        for (const QString &g : gradients)
            if (lower.startsWith(g))
                return QStringLiteral("<imageurl>");
        return Word;
    }
    // Only "<number>" is changed here; a percentage passes through. A bare "0" for "margin-top"
    // thus becomes "<length>", the type such a sub-row is matched by.
    if (result == QLatin1String("<number>") &&
        (SubName.contains(QLatin1String("margin-")) ||
         SubName.contains(QLatin1String("padding-")) || SubName.contains(QLatin1String("border-"))))
        result = QStringLiteral("<length>");
    return result;
}

QStringList ValueWords(const QString &Value, bool SlashSeparates)
{
    QStringList words;
    const int n = int(Value.size());
    int depth = 0;
    QString word;
    auto flush = [&] {
        // Runs of separators produce no empty words.
        if (!word.isEmpty())
            words << word;
        word.clear();
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = Value.at(i);
        // A string is copied in one go and joins the word being built, so blanks inside it do not
        // split. A backslash skips the character after it, which keeps an escaped quote from
        // ending the string.
        if ((c == u'"' || c == u'\'') && depth == 0) {
            int e = i + 1;
            while (e < n && Value.at(e) != c) {
                if (Value.at(e) == u'\\')
                    ++e;
                ++e;
            }
            // Without a closing quote e runs to n or one past it, so the end is capped at the last
            // character: for a quote followed by ab, n is 3, e is 3 and all 3 characters are
            // taken. The loop then ends because i is no longer below n.
            word += Value.mid(i, std::min(e, n - 1) - i + 1);
            i = e;
            continue;
        }
        // Separators inside parentheses do not count, so "rgb(1, 2, 3)" stays one word. A stray
        // ")" is kept as text and cannot take the depth below zero.
        if (c == u'(')
            ++depth;
        else if (c == u')' && depth > 0)
            --depth;
        if (depth == 0 && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' ||
                           (SlashSeparates && c == u'/'))) {
            flush();
            continue;
        }
        word += c;
    }
    flush();
    return words;
}

bool TakeImportant(QString &Value)
{
    QString v = Value.trimmed();
    // Without the suffix Value is left as it was, not even trimmed; with it, "red !important"
    // becomes "red".
    if (!v.endsWith(kValueImportant, Qt::CaseInsensitive))
        return false;
    v.chop(kValueImportant.size());
    Value = v.trimmed();
    return true;
}

QString WithImportant(const QString &Value, bool Important)
{
    // An empty value stays empty, as "!important" alone would no longer read as a value being
    // removed.
    if (!Important || Value.isEmpty())
        return Value;
    return Value + u' ' + kValueImportant;
}

TShorthandKind ShorthandKind(const QString &Property, const std::vector<TSubValue> &Subs)
{
    Q_UNUSED(Property);
    // Sides need equal definitions as well as names: only then can any word stand in any position,
    // so that position alone decides. Four sub-rows of differing types are matched word by word
    // instead.
    if (Subs.size() == 4 && sameDefinitions(Subs) && namesSides(Subs))
        return TShorthandKind::Sides;
    if (Subs.size() == 2 && sameDefinitions(Subs))
        return TShorthandKind::Pair;
    return TShorthandKind::Words;
}

bool SplitShorthandValue(std::vector<TSubValue> &Subs, const QString &Value,
                         const QString &Property, const TNumberTypes &Types)
{
    // Old values go first, because the matching below looks for empty sub-rows. After a false
    // return the sub-rows may therefore be empty or only partly filled and do not stand for Value.
    for (TSubValue &s : Subs)
        s.Value.clear();
    QString value = Value;
    // Only the local copy loses "!important". A caller that wants to keep it has to take it off
    // itself and put it back with WithImportant after joining.
    TakeImportant(value);
    const bool font = Property.compare(QLatin1String("font"), Qt::CaseInsensitive) == 0;
    const QStringList words = ValueWords(value, font);
    if (words.isEmpty())
        return true;
    // A slash here separates horizontal from vertical radii, and one value per corner cannot hold
    // both.
    if (Property.compare(QLatin1String("border-radius"), Qt::CaseInsensitive) == 0 &&
        value.contains(u'/'))
        return false;
    switch (ShorthandKind(Property, Subs)) {
    case TShorthandKind::Sides: {
        if (words.size() > 4)
            return false;
        // As CSS reads them: right falls back to top, bottom to top, left to right.
        const QString t = words.value(0);
        const QString r = words.value(1, t);
        const QString b = words.value(2, t);
        const QString l = words.value(3, r);
        // For "1px 2px 3px" the left side takes the right one, giving 1px, 2px, 3px, 2px.
        Subs[0].Value = t;
        Subs[1].Value = r;
        Subs[2].Value = b;
        Subs[3].Value = l;
        return true;
    }
    case TShorthandKind::Pair:
        if (words.size() > 2)
            return false;
        Subs[0].Value = words.value(0);
        Subs[1].Value = words.value(1, words.value(0));
        return true;
    case TShorthandKind::Words:
        break;
    }
    // Several layers ("a, b") or a slash outside the font shorthand mean more
    // than one set of sub-rows can show.
    if (!font && (std::any_of(words.begin(), words.end(),
                              [](const QString &w) { return w.endsWith(u',') || w == u"/"; }) ||
                  ValueWords(value, true).size() != words.size()))
        return false;
    std::vector<bool> placed(size_t(words.size()), false);
    // Whether a word fits a sub-row; an unitless zero is a length too.
    auto fits = [&](const TSubValue &S, const QString &Word) {
        // The sub-row's name takes part in the guess, so the same word may have a different type
        // for each sub-row.
        const QString guess = GuessValueType(Word, S.Name, Types);
        if (containsToken(S.Definition, guess))
            return true;
        return guess == QLatin1String("<number>") && isZero(Word) &&
               containsToken(S.Definition, QStringLiteral("<length>"));
    };
    // First pass: each word to the first empty sub-row its type fits.
    for (int i = 0; i < words.size(); ++i)
        for (TSubValue &s : Subs) {
            // Taking only empty sub-rows spreads words of one type over several rows in order:
            // with two "<length>" rows, "1px 2px" fills both.
            if (s.Value.isEmpty() && fits(s, words[i])) {
                s.Value = words[i];
                placed[size_t(i)] = true;
                break;
            }
        }
    // Second pass: a word left over joins the first sub-row of its type.
    for (int i = 0; i < words.size(); ++i) {
        if (placed[size_t(i)])
            continue;
        // What is left fits filled sub-rows only. If one row lists both "underline" and
        // "overline", the first pass stores "underline" and this one makes it "underline
        // overline".
        for (TSubValue &s : Subs) {
            if (fits(s, words[i])) {
                s.Value += (s.Value.isEmpty() ? QString() : QStringLiteral(" ")) + words[i];
                placed[size_t(i)] = true;
                break;
            }
        }
    }
    bool lossless = true;
    if (font) {
        // The rest is the family list, which may hold blanks.
        QStringList rest;
        for (int i = 0; i < words.size(); ++i)
            if (!placed[size_t(i)])
                rest << words[i];
        if (!rest.isEmpty()) {
            // Family names match no type, so they arrive here in text order: "Arial," and
            // "sans-serif" become "Arial, sans-serif" again. Without an empty "<font>" row they
            // have no place and the split reports a loss.
            auto family = std::find_if(Subs.begin(), Subs.end(), [](const TSubValue &s) {
                return s.Value.isEmpty() && s.Definition.contains(QLatin1String("<font>"));
            });
            if (family != Subs.end())
                family->Value = rest.join(u' ');
            else
                lossless = false;
        }
    } else {
        for (int i = 0; i < words.size(); ++i) {
            if (placed[size_t(i)])
                continue;
            // A word of unknown type, such as var(--x), is shown in the first row still empty
            // rather than dropped. Once no row is free the word is lost, and false tells the
            // caller that joining the rows would not give the value back.
            auto empty = std::find_if(Subs.begin(), Subs.end(),
                                      [](const TSubValue &s) { return s.Value.isEmpty(); });
            if (empty == Subs.end()) {
                lossless = false;
                continue;
            }
            empty->Value = words[i];
        }
    }
    return lossless;
}

QString JoinShorthandValue(const std::vector<TSubValue> &Subs, const QString &Property)
{
    switch (ShorthandKind(Property, Subs)) {
    case TShorthandKind::Sides: {
        QString t = Subs[0].Value.trimmed(), r = Subs[1].Value.trimmed(),
                b = Subs[2].Value.trimmed(), l = Subs[3].Value.trimmed();
        if (t.isEmpty() && r.isEmpty() && b.isEmpty() && l.isEmpty())
            return QString();
        // An emptied side takes what the shorthand would give it.
        if (t.isEmpty())
            t = !b.isEmpty() ? b : !r.isEmpty() ? r : l;
        if (r.isEmpty())
            r = !l.isEmpty() ? l : t;
        if (b.isEmpty())
            b = t;
        if (l.isEmpty())
            l = r;
        // Sides are dropped from the end while the fallback would restore them: 1px, 2px, 1px, 2px
        // gives "1px 2px". The comparison is by text, so "0" and "0px" count as different.
        if (l != r)
            return QStringList{t, r, b, l}.join(u' ');
        if (b != t)
            return QStringList{t, r, b}.join(u' ');
        if (r != t)
            return t + u' ' + r;
        return t;
    }
    case TShorthandKind::Pair: {
        QString a = Subs[0].Value.trimmed(), b = Subs[1].Value.trimmed();
        if (a.isEmpty())
            a = b;
        // One word stands for both values, so a single filled row, whichever it is, gives that
        // word alone.
        if (b.isEmpty() || b == a)
            return a;
        return a + u' ' + b;
    }
    case TShorthandKind::Words:
        break;
    }
    const bool font = Property.compare(QLatin1String("font"), Qt::CaseInsensitive) == 0;
    QString joined;
    for (size_t i = 0; i < Subs.size(); ++i) {
        QString v = Subs[i].Value.trimmed();
        // The split dropped the slash, so it is put back here, directly after the size: "12px" and
        // "1.5" give "12px/1.5". This relies on the row before "line-height" being the font size.
        if (font && i > 0 && !v.isEmpty() &&
            Subs[i].Name.compare(QLatin1String("line-height"), Qt::CaseInsensitive) == 0 &&
            !Subs[i - 1].Value.trimmed().isEmpty())
            v.prepend(u'/');
        if (!joined.isEmpty() && !v.isEmpty() && !v.startsWith(u'/'))
            joined += u' ';
        joined += v;
    }
    return joined;
}

QString ValueTypeCaption(const QString &Token, const TNumberTypes &Types)
{
    static const QStringList hidden = {"<string>", "<ident>", "<bracketed-ident>", "<slash>",
                                       "<multiple-values>"};
    // An empty caption tells ListEntries to leave the token out.
    if (hidden.contains(Token))
        return QString();
    static const QHash<QString, QString> captions = {
        {"<color>", "Select Color..."},    {"<url>", "Select File..."},
        {"<imageurl>", "Select Image..."}, {"<text-shadow>", "Text Shadow..."},
        {"<box-shadow>", "Box Shadow..."}, {"<gradient>", "Gradient..."},
        {"<percentage>", "Percentage..."}, {"<font>", "Choose Font..."}};
    if (const auto it = captions.find(Token); it != captions.end())
        return it.value();
    // A whole number is chosen with the number editor.
    if (Token == QLatin1String("<integer>") && !Types.empty())
        return Types.front().Title;
    for (const TNumberType &t : Types)
        if (t.Name == Token)
            return t.Title;
    // Keywords such as "auto" are their own caption.
    return Token;
}

std::vector<TListEntry> ListEntries(const QString &Definition, const TNumberTypes &Types)
{
    std::vector<TListEntry> entries;
    for (const QString &token : Definition.split(u'|', Qt::SkipEmptyParts)) {
        const QString caption = ValueTypeCaption(token, Types);
        if (caption.isEmpty())
            continue;
        // Tokens that share a caption give one entry, and the first token wins: with the default
        // types "<integer>|<number>" yields a single "Number..." that stands for "<integer>".
        if (std::any_of(entries.begin(), entries.end(),
                        [&](const TListEntry &e) { return e.Caption == caption; }))
            continue;
        entries.push_back({caption, token});
    }
    return entries;
}

QString ValueColorHex(const QString &Value)
{
    QString v = Value;
    TakeImportant(v);
    // TakeImportant trims only when it finds its suffix, so a plain value still needs this.
    v = v.trimmed();
    if (v.isEmpty())
        return QString();
    QString hex = foundation::ColorValueToHex(v);
    if (hex.isEmpty())
        return QString();
    // The result is either empty, when there is no colour to show, or starts with "#", whichever
    // form the conversion returns.
    if (!hex.startsWith(u'#'))
        hex.prepend(u'#');
    return hex;
}

} // namespace webtools
