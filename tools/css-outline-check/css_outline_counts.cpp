// Reads each style sheet named on the command line and prints one JSON line:
// the outline's rule and declaration counts, and the validator's errors and
// warnings. check.mjs sets these beside an independent parser's counts.

#include "language/langutil_style.h"
#include "language/validcss.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringConverter>
#include <QTextStream>

#include <cstdio>

using namespace language;

namespace {

// Runs each style sheet through two passes over the same text, the outline parser and then the
// validator, and prints the results as one JSON object per line. main takes its options out of the
// argument list and treats what is left as file names; countSheet handles one file, with its text
// from readUtf8. An unreadable file gives an object with a failure entry, and the run goes on and
// still ends with 0. A leading byte order mark is removed before either pass, so it does not shift
// the reported positions.
QString readUtf8(const QString &path, bool &ok)
{
    QFile f(path);
    ok = f.open(QIODevice::ReadOnly);
    if (!ok)
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The profile and allMessages affect only the validator's part of the object; listRules only adds
// the outline array and leaves the counts as they are.
QJsonObject countSheet(const QString &path, const QString &profile, bool allMessages,
                       bool listRules)
{
    QJsonObject out{{QStringLiteral("file"), path}};
    bool ok = false;
    const QString css = readUtf8(path, ok);
    if (!ok) {
        out.insert(QStringLiteral("failure"), QStringLiteral("cannot read the file"));
        return out;
    }
    QElapsedTimer timer;
    timer.start();
    TStyleSelectors rules;
    ParseStyleSheet(css, false, rules);
    // Nanoseconds divided by 1e6 keep the fraction: 2,500,000 ns is written as 2.5 ms.
    out.insert(QStringLiteral("outlineMs"), double(timer.nsecsElapsed()) / 1e6);
    qint64 properties = 0, definitions = 0;
    // Variables also holds references, which are not declarations. A rule with three properties,
    // one variable definition and one reference adds 3 and 1, so 4 to the declarations total.
    for (const TStyleSelector &r : std::as_const(rules)) {
        properties += r.Properties.size();
        for (const TCSSVariable &v : r.Variables)
            definitions += v.IsRef ? 0 : 1;
    }
    out.insert(QStringLiteral("rules"), qint64(rules.size()));
    if (listRules) {
        QJsonArray list;
        for (const TStyleSelector &r : std::as_const(rules)) {
            QJsonArray props;
            for (const TCSSProperty &prop : r.Properties)
                props.append(prop.PropertyName + QStringLiteral(": ") + prop.PropertyValue);
            // The same filter as in the count above, so the lengths of these lists add up to the
            // declarations total. Definitions come after all properties, not in source order.
            for (const TCSSVariable &v : r.Variables)
                if (!v.IsRef)
                    props.append(v.VarName);
            list.append(QJsonObject{{QStringLiteral("name"), r.Name},
                                    {QStringLiteral("media"), r.Media},
                                    {QStringLiteral("start"), r.Start},
                                    {QStringLiteral("styleStart"), r.StyleStart},
                                    {QStringLiteral("styleEnd"), r.StyleEnd},
                                    {QStringLiteral("declarations"), props}});
        }
        out.insert(QStringLiteral("outline"), list);
    }
    out.insert(QStringLiteral("properties"), properties);
    out.insert(QStringLiteral("customProperties"), definitions);
    out.insert(QStringLiteral("declarations"), properties + definitions);

    // Restarted so that validateMs leaves out the parsing and the building of the lists above.
    timer.restart();
    bool nothing = true;
    TCSSVldtnRslts results;
    ValidateCssText(css, profile, false, nothing, QStringLiteral("data"), results);
    out.insert(QStringLiteral("validateMs"), double(timer.nsecsElapsed()) / 1e6);
    QJsonArray errors;
    int warnings = 0;
    for (const TCSSVldtnRslt &r : std::as_const(results))
        for (const TVldtnMsg &m : r.Messages) {
            // Counted before the filter below, so the number of warnings is right even when they
            // are not listed.
            if (m.MsgType == msgWarning)
                ++warnings;
            if (m.MsgType != msgError && !allMessages)
                continue;
            // Start is taken as 1-based and mid counts from 0: a message at 1 quotes from mid(0,
            // 120). Near the end of the sheet the quote is simply shorter. With allMessages the
            // array holds other kinds too, told apart by type.
            errors.append(QJsonObject{{QStringLiteral("start"), m.Start},
                                      {QStringLiteral("length"), m.Length},
                                      {QStringLiteral("type"), int(m.MsgType)},
                                      {QStringLiteral("message"), m.MsgToShow},
                                      {QStringLiteral("text"), css.mid(m.Start - 1, 120)}});
        }
    out.insert(QStringLiteral("errors"), errors);
    out.insert(QStringLiteral("warnings"), warnings);
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString profile = QStringLiteral("CSS Actual");
    const int p = args.indexOf(QStringLiteral("--profile"));
    // Removes the option together with its value, so that neither is later opened as a style
    // sheet.
    if (p >= 0 && p + 1 < args.size()) {
        profile = args.at(p + 1);
        args.remove(p, 2);
    }
    // --all lists warnings and the summary line beside the errors.
    const bool all = args.removeAll(QStringLiteral("--all")) > 0;
    // --rules lists the outline's rules.
    const bool listRules = args.removeAll(QStringLiteral("--rules")) > 0;
    // Tested after the options are gone, so a call with options but no file also gets the usage
    // text.
    if (args.isEmpty()) {
        std::fprintf(stderr,
                     "usage: corvane_css_outline [--profile NAME] [--all] [--rules] FILE.css...\n");
        return 2;
    }
    for (const QString &path : std::as_const(args)) {
        const QByteArray line =
            QJsonDocument(countSheet(path, profile, all, listRules)).toJson(QJsonDocument::Compact);
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
        std::fputc('\n', stdout);
    }
    return 0;
}
