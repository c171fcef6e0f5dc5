#pragma once

// The working state of one validation run. Each run owns its own state, so
// runs on different threads never share anything but the read-only profile.

#include "language/validcss.h"

namespace language {

class CssValidationRun {
public:
    CssValidationRun(const CssProfile &profile, const QHash<QString, QString> &colours,
                     int maxTokens)
        : profile_(profile), colours_(colours), maxTokens_(maxTokens)
    {
    }

    TCSSVldtnRslts results;
    int cur = -1;
    TCharSet blanks = cssBlanks;
    bool cont = true;
    bool hasMessages = false;
    int lastBrace = 0;
    TCSSVldtnRslt tmpl;

    TCSSVldtnRslt *current() { return cur >= 0 && cur < results.size() ? &results[cur] : nullptr; }

    void addMessage(TCSSVldtnRslt &result, bool replaceLast, int start, int length,
                    const CssError &error, const QString &x, const QString &y);
    void addMessage(bool replaceLast, int start, int length, const CssError &error,
                    const QString &x, const QString &y);
    void addFatal(int start, int length, const CssError &error, const QString &x);
    void reportNotSupported(int start, int length, const QString &x);
    // An at-rule (statement or block prelude) at start: a warning when the
    // validator does not know it, nothing otherwise.
    void reportUnknownAtRule(int start, const QString &atRule, bool inBlock);

    // Checks one declaration's value; endPos is the position just after it.
    void validatePropertyValue(const QString &property, const QString &value, int endPos);

    // The block-level state machine over one CSS text.
    void validate(const QString &text);

private:
    bool checkValueToken(int index, bool &reported, const CssProfile::Property &types,
                         const QString &whole, int wholeStart, QString &rest,
                         const QString &property, int offset);
    bool skipQuoted(const QString &text, int &pos, int docStart);

    const CssProfile &profile_;
    const QHash<QString, QString> &colours_;
    int maxTokens_;
};

} // namespace language
