#pragma once

// Loading and saving the program-wide options (Options, constants.h) through
// the settings store, the per-highlighter colour schemes, and the few option
// routines beside them.

#include "foundation/constants.h"
#include "foundation/services.h"

#include <QString>
#include <QStringList>

namespace foundation {

class TRegistryAPI;

// Set by the shell for a run on imported settings: stores read from the file.
extern bool SettingsImportRun;

// Reads every option. Never fails: a value that cannot be read keeps its
// current value (the default unless set before) and the others still load.
void LoadSettings();
// Writes every option, then the colour schemes. Store errors pass to the
// caller as ERegistryException.
void SaveSettings();
void LoadStartupSettings();
void SaveAICurrentConversationFile();
// Writes the main window's place (Options.MainWindow) alone: kept current while
// the program runs, so a run that ends without its close leaves it behind.
void SaveMainWindowPlacement();
QString GetInstallationIdent();
void ResetInstallationIdent(); // forgets the cached identifier (tests)

// Applies the colour scheme stored under Key to a highlighter's styles.
// Defaults holds style=source lines: a style without a stored text colour
// takes the colours of its source style.
void LoadParserColors(TParserStylesAccess &Parser, const QString &Key, const QStringList *Defaults);
void SaveParserColors(TParserStylesAccess &Parser, const QString &Key);
void SaveAllParserColors();
void LoadPreviewBrowserSettings();

// The AI engines offered, and the rule that maps stored names onto them.
const QStringList &AIEngineList();
QString NormalizeAIEngine(const QString &Name);

// The options stored one value each, in the order they are read and written.
enum class TOptionKind { Bool, Int, String, Path, Color, Secret };
struct TOptionDef {
    QString Key; // below the options key, such as "Settings"
    QString Name;
    TOptionKind Kind;
    void *(*Field)(TProgramOptions &);
};
const QList<TOptionDef> &OptionTable();
// The value of an option as it would be written ("1", "35", "0x1FFFFFFF" is
// written as decimal, ...), for the preferences and for tests.
QString OptionValueText(const TProgramOptions &Opts, const TOptionDef &Def);

// The secret-store names of the account password and token.
inline constexpr char kAccountPasswordSecret[] = "account/password";
inline constexpr char kAccountTokenSecret[] = "account/token";

} // namespace foundation
