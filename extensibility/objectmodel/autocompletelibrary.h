#pragma once

// Completion for plug-ins that add language support: `AutoCompleteLibrary`
// installs PHP framework libraries into the completion database, and
// `AutoComplete` fills and inspects the completion list while it is being
// built (from a handler of "auto_complete").

#include <QObject>
#include <QString>
#include <QVariantMap>

namespace documents {
struct TCompletionItems;
}

namespace extensibility {

class TAutoCompleteLibrary : public QObject {
    Q_OBJECT
public:
    explicit TAutoCompleteLibrary(QObject *Parent = nullptr);

    Q_INVOKABLE void DeleteLibrary(const QString &LibraryName);
    Q_INVOKABLE void AddPHPEntry(const QString &LibraryName, int ItemType, const QString &Name,
                                 const QString &Description, const QString &Inheritance, int Scope,
                                 bool IsStatic, const QString &Arguments, const QString &ClassName,
                                 const QString &ClassExtends, const QString &Returns);
    Q_INVOKABLE void AddPHPLibrary(const QString &LibraryName);

    // The settings folder's library_data/libraries.sqlite and libraries.ini,
    // made from the program's copies (or an empty database) when missing.
    static QString DatabaseFile();
    static QString ListFile();
};

// The completion list being built: the lists handed to "auto_complete" are
// the only ones a script can change, and only while that signal runs.
class TScriptableAutoComplete : public QObject {
    Q_OBJECT
public:
    explicit TScriptableAutoComplete(QObject *Parent = nullptr);

    Q_INVOKABLE void Clear(QObject *Strings);
    Q_INVOKABLE int AddItem(QObject *Strings, const QString &CodeWord, const QString &Txt);
    Q_INVOKABLE QString GetWordBeforeCursor(const QString &AdditionalChars);
    Q_INVOKABLE int Count(QObject *Strings);
    Q_INVOKABLE QString GetCodeWord(int idx);
    Q_INVOKABLE void SetImageIndex(int ItemIndex, int ImgIndex);
    // {Name, ObjName, ObjClass, ObjSignature, Param, Start}.
    Q_INVOKABLE QVariantMap GetFunctionData(const QString &LookupType);
    Q_INVOKABLE QString FormatActiveParam(const QString &s, int Param);
};

// The completion list "auto_complete" hands to scripts, for as long as the
// signal runs; null otherwise.
class TCompletionScope {
public:
    explicit TCompletionScope(documents::TCompletionItems &Items);
    ~TCompletionScope();
    TCompletionScope(const TCompletionScope &) = delete;
    TCompletionScope &operator=(const TCompletionScope &) = delete;
    static documents::TCompletionItems *Current();

private:
    documents::TCompletionItems *FPrevious;
};

} // namespace extensibility
