#pragma once

// The user's own XML collections (the snippet library, the saved macros):
// read with a fall-back to the previous version kept beside the file, and
// written so that neither a damaged file nor a full disk costs the user
// what they had. A file that cannot be read is moved aside and reported,
// because writing the empty collection over it would lose it for good.

#include <QString>

namespace foundation {
class TXMLCollection;
}

namespace extensibility {

// Reads FileName into Collection. A file that exists but holds no readable
// root element is renamed (SetDamagedFileAside) and reported. When that
// gives no item and FileName + ".bak" exists, the backup is read instead.
void LoadUserCollection(foundation::TXMLCollection &Collection, const QString &FileName,
                        const QString &What);
// Writes Collection to FileName. With RotateBackup and an existing file,
// that file's content becomes FileName + ".bak" first. False, with a
// warning shown, when something could not be written; the previous file is
// then still whole.
bool SaveUserCollection(const foundation::TXMLCollection &Collection, const QString &FileName,
                        bool RotateBackup, const QString &What);
// The whole file of Collection with every item's elements in the order its
// class registers its properties (the common writer orders them by name),
// nested collections included; written with a stack of its own, since a
// library nests deeper than the call stack reaches.
QString UserCollectionText(const foundation::TXMLCollection &Collection);
// The same for a collection written by its owner: Text is the whole file.
bool SaveUserFile(const QString &Text, const QString &FileName, bool RotateBackup,
                  const QString &What);
// Text with every empty element written short ("<Snippets/>") written out in
// full ("<Snippets></Snippets>"), the only form the collection reader
// knows; a file edited by hand or by another program may hold the short one.
QString WithEmptyElementsInFull(const QString &Text);
// Whether Text (a whole file) holds the root element Tag, complete.
bool HasRootElement(const QString &Text, const QString &Tag);
// Renames FileName to FileName + ".damaged" (".damaged-2" ... when taken);
// the new name, empty when the rename failed.
QString SetDamagedFileAside(const QString &FileName);

} // namespace extensibility
