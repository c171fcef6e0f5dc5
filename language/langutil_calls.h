#pragma once

// The function call a position of a script stands in: the function's name,
// the argument number, a named-argument label and the object or class the
// function is called on. JavaScript ("JS"), PHP ("PHP") and Ruby ("RUBY").

#include <QString>

namespace language {

struct TFunctionData {
    QString Name;
    QString ObjName;
    QString ObjClass;
    QString ObjSignature;
    QString NamedParam;
    int Param = 0;
    int Start = 0;
};

bool GetMemberAccessContext(const QString &text, int pos, bool inString, TFunctionData &data,
                            const QString &language);
void ReadPhpAccessChain(const QString &text, const QString &lowerText, int pos, int &chainStart,
                        QString &className, QString &variableName, bool &isThis, QString &chain);
void SkipBackOverParens(const QString &text, int &pos);

} // namespace language
