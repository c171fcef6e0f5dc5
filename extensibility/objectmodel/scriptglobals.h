#pragma once

// The global functions every plug-in's script has besides its objects:
// regular expressions, message boxes, file names, files and a few
// conversions. Message boxes and prompts carry the plug-in's name as caption.
//
// Parameters the functions hand values back through (`var` parameters in the
// plug-in interface) take a variable in every syntax (hostvarparams.h); an
// array passed there is filled in place, an object gets the value in its
// `Value` property.

#include <QObject>
#include <QVariant>

#include <chrono>

namespace extensibility {

class TPluginScript;

class TScriptGlobals : public QObject {
    Q_OBJECT
public:
    explicit TScriptGlobals(TPluginScript &Owner);

    Q_INVOKABLE QString RegexReplace(const QString &s, const QString &RegEx,
                                     const QString &Replacement, bool IgnoreCase);
    Q_INVOKABLE QString RegexMatch(const QString &s, const QString &RegEx, bool IgnoreCase);
    // {Matches, Positions}: per match the texts and 1-based positions of
    // group 0 and every group; empty arrays without a match.
    Q_INVOKABLE QVariantMap RegexMatchAll(const QString &s, const QString &RegEx, bool IgnoreCase);
    Q_INVOKABLE QString Replace(const QString &AText, const QString &AFromText,
                                const QString &AToText);
    Q_INVOKABLE void Alert(const QString &s);
    Q_INVOKABLE QString Prompt(const QString &Question, const QString &DefaultValue);
    Q_INVOKABLE bool Confirm(const QString &Message);
    Q_INVOKABLE QString ExtractFileName(const QString &Path);
    Q_INVOKABLE QString ExtractFileExt(const QString &Path);
    Q_INVOKABLE QString ExtractFilePath(const QString &Path);
    Q_INVOKABLE void ExecuteFile(const QString &FileName, const QString &Parameters);
    // {Result, OutputText}. The command line is split into a program and its
    // arguments the way a shell would split it, but no shell runs it. The
    // program runs while the interface stays live: after a moment a progress
    // window names it and lets the user stop it, and it is stopped at the
    // command time limit (Result false, OutputText what it wrote until then).
    Q_INVOKABLE QVariantMap ExecuteCommand(const QString &Command, bool WholeOutput);
    // {Result, Folder}.
    Q_INVOKABLE QVariantMap BrowseForFolder(const QString &InitialFolder, const QString &Title,
                                            bool MayCreateNewFolder);
    // {Text, Encoding}.
    Q_INVOKABLE QVariantMap LoadStringFromFileDetectEncoding(const QString &FName);
    // Loads a BMP, PNG, GIF or JPEG file (told by its first bytes) into BM,
    // a TBitmap; false for other data.
    Q_INVOKABLE bool LoadFileToBitmap(const QString &InputFileName, QObject *BM);
    Q_INVOKABLE bool FileExists(const QString &Path);
    Q_INVOKABLE bool DirectoryExists(const QString &Path);
    Q_INVOKABLE QString DateSeparator();
    Q_INVOKABLE QString TimeSeparator();
    Q_INVOKABLE QString ShortDateFormat();
    Q_INVOKABLE QString LongTimeFormat();
    Q_INVOKABLE bool SaveStringToFile(const QString &s, const QString &FName, int Encoding);
    Q_INVOKABLE QString LoadStringFromFile(const QString &FName, int Encoding);

private:
    void scriptError(const QString &Message);
    TPluginScript &FOwner;
};

// How long a program that a script runs may take (60 seconds unless set).
void SetCommandTimeLimit(std::chrono::milliseconds Limit);
std::chrono::milliseconds CommandTimeLimit();

// Registers the functions on the plug-in's engine.
void RegisterGlobalFunctions(TPluginScript &Owner);

} // namespace extensibility
