#pragma once

// The class of a PHP expression before the caret ($order, $this->repo->find(),
// Foo::) and that class's members, gathered from the document, its includes,
// files guessed from the namespace (one class per file), the project and
// framework libraries and an optional data file of class definitions. The
// members of ancestors and traits follow those of the class; a member that the
// class overrides comes once, from the class.
//
// Positions are 1-based. Main thread only (the library collectors are).

#include "language/langutil_php.h"

#include <QString>
#include <QStringList>

namespace foundation {
class TCustomDataFile;
}

namespace language {

// The file an include or require item names, resolved against the file
// that wrote it (its FilePath) or else the document; empty when the name is
// computed at run time.
QString PhpIncludeFilePath(const TPhpItem &Include, const QString &DocPath);

// "void", "int", "mixed", "string", "array", "bool", "float" and the other
// built-in types that never have members.
bool IsScalarPhpType(const QString &Type);

// Finds the class of the variable VariableName (without "$"), of the access
// Chain (as ReadPhpAccessChain gives it) or the given ClassName, and appends
// its members to Members. DocPath starting with "*" is a document without a
// file (its includes are not read). With WithPath, members read from other
// files carry that file's path; members of the document keep an empty one.
// With IncludeClassItem the class's own item is appended too. ClassName comes
// back as the class found. False (Members unchanged) when no class is found.
bool ResolveObjectMembers(const QString &Text, int Pos, const QString &VariableName,
                          const QString &Chain, TPhpItems &Members, const QString &DocPath,
                          const foundation::TCustomDataFile *DataFile, QString &ClassName,
                          bool WithPath, bool IncludeClassItem);

// The class an access chain ("$this->repo->find()->", "Foo::", "make()->")
// ends on; ThisClass stands for $this, self and static, StartType for the
// chain's first variable. Empty when a step has no class.
QString ResolveExpressionType(const QString &Expression, const QString &ThisClass,
                              const QString &StartType, const QString &Namespace,
                              const TPhpItems &Items, const foundation::TCustomDataFile *DataFile);

// Members of ClassName from its section of the data file ("name=signature"
// lines); false without a data file or such a section.
bool LoadPhpClassFromDataFile(const QString &ClassName, const foundation::TCustomDataFile *DataFile,
                              TPhpItems &Members);

// Appends the members that the library's inheritance record of ClassName
// lists, unless their key ("$" + name + "$") is in Seen.
void AddInheritedMembers(TPhpItems &Members, const TPhpItems &Items, const QString &ClassName,
                         QStringList &Seen);

// True when A is B or one of B's ancestors or traits (as far as Items tell).
bool IsClassOrAncestor(const QString &A, const QString &B, const TPhpItems &Items);

// The file a class would live in when the folders follow the namespaces, as a
// path relative to Directory ("../Models/User.php" for App\Models\User seen
// from namespace App\Web); empty when no such file exists or it is already
// among the Pending includes.
QString GuessIncludeForClass(const QString &ClassName, const QString &Namespace,
                             const QString &Directory, const TPhpItems &Pending);

} // namespace language
