#pragma once

// The translated message table: the texts the program builds in code, each
// a program-wide variable that starts with its English text, and the store
// that holds the interface languages' texts.
//
// Language file ("lang/Languages.sib" beside the program): a sectioned
// name=value text file in UTF-8. Each section is one language, named as the
// user picks it ("English", "Deutsch" ...); each line gives a key of the
// message table, or an action's "<name>.Caption" or "<name>.Hint", and its
// text. In a text "\n" stands for a line break, "\t" for a tab, "\e" for
// "=" and "\\" for a backslash. A key a language lacks falls back to the
// "English" section, then to the built-in English text.

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

namespace shell {

// Texts of the table that no other unit keeps.
extern QString strFtpEnterValidName;
extern QString strDeleteFile;
extern QString strFtpConnSettings;
extern QString strFtpQuickConnect;
extern QString strFtpDirectory;
extern QString strFtpOk;
extern QString strFtpOpen;
extern QString strFtpSave;
extern QString strFtpConnect;
extern QString strFtpNoSelection;
extern QString strFtpNoDirectory;
extern QString strFtpPublish;
extern QString strFtpUnknownSite;
extern QString strQuick;
extern QString strFtpProjectsFTP;
extern QString strUpdateCheckFailed;
extern QString strNoUpdatesAvail;

struct TMessageRow {
    const char *Key;
    QString *Text;
    QString English;
};
// The table in its fixed order.
const QList<TMessageRow> &MessageTable();
// Puts every text back to English.
void ResetMessages();

class TLanguageStore : public QObject {
    Q_OBJECT
public:
    // Reads a language file; false (and no languages) when it cannot be read.
    bool Load(const QString &FileName);
    QStringList Languages() const;
    QString Language() const { return FLanguage; }
    // Selects a language; changing it emits languageChanged.
    void SetLanguage(const QString &Name);
    // The current language's text for Key, else the English section's; empty
    // when neither has it.
    QString Text(const QString &Key) const;
    // The text the current language gives Key, empty ones included, else the
    // English section's; false when neither names the key.
    bool Lookup(const QString &Key, QString &Text) const;

signals:
    void languageChanged();

private:
    QHash<QString, QHash<QString, QString>> FTexts;
    QStringList FOrder;
    QString FLanguage = QStringLiteral("English");
};

} // namespace shell
