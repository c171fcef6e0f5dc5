#pragma once

// Plug-ins written in C++Script or PascalScript run on the same JavaScript
// engine as JScript ones: their text is translated first. Each statement of
// the translation stands on the line its source stands on, so the engine's
// errors, stack lines and the watchdog's line notes name the plug-in's own
// lines. A script the front end cannot read fails with the line and column
// in its own syntax.
//
// Names: Pascal ignores letter case and calls routines without brackets, so
// the translator must know the host's names. The host hands them over in
// TScriptNames: the canonical spelling of every global, class member and
// property the object model has, and which of them are methods.

#include "extensibility/translate/scripttokens.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <initializer_list>

class QJSEngine;
struct QMetaObject;

namespace extensibility {

struct TScriptNames {
    QHash<QString, QString> Canon; // lower-cased name -> the host's spelling
    QSet<QString> Methods;         // lower-cased names that are functions
    QSet<QString> Properties;      // lower-cased names that are values

    void Add(const QString &Name, bool Method);
};

// The names of Engine's global object (its functions, objects with their
// members, enumerations with their values) and the members of the Extra
// classes, whose objects calls return.
TScriptNames CollectScriptNames(QJSEngine &Engine,
                                std::initializer_list<const QMetaObject *> Extra);

// The JavaScript text of Source (written in Dialect); throws ETranslateError.
QString TranslateScript(const QString &Source, TDialect Dialect, const TScriptNames &Names);

// Run-time helpers of translated scripts and the common routines every
// syntax has (IntToStr, UpperCase, Copy, Pos, Exception.Create ...).
// Evaluated on the engine before the script, and before the host's names
// are collected.
const char *TranslatedScriptRuntime();

} // namespace extensibility
