#pragma once

// The document-zone layout file: how the document area is split into rows
// and columns of tab groups, for "docs.xml" (the last open documents) and the
// crash-recovery copy "layout.dat". The root element "zonelist" stands for
// the space zone; each "zone" element is a split ("horz" columns, "vert"
// rows), a tab group ("tabs") or one document ("panel", whose "id" is the
// document's file name). "size" is a zone's width in a column split and its
// height in a row split; "activetab" is a tab group's selected tab.

#include "shell/mainwindow/docarea.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace shell {

// The XML of an arrangement; Id names a document window.
QByteArray ZoneLayoutToXml(const TZoneNode &Tree, const std::function<QString(QWidget *)> &Id);
// Reads an arrangement; Resolve turns an id into a window (null places
// nothing). False when the text is not a zone list.
bool ZoneLayoutFromXml(const QByteArray &Xml, TZoneNode &Tree,
                       const std::function<QWidget *(const QString &Id)> &Resolve);

// Writes the area's arrangement when it is split into more than one zone;
// otherwise deletes the file. False when the file could not be written or
// deleted (an existing file is then left as it was).
bool SaveZoneLayout(TDocumentArea *Area, const QString &FileName);
// Arranges the area's documents as the file says: each id takes the first
// not yet placed document of that file name; when the area ends up split,
// the documents no id named join its second zone. A file that is missing
// changes nothing; false (with the arrangement left as it was) when the
// file cannot be read or is no zone list.
bool LoadZoneLayout(TDocumentArea *Area, const QString &FileName);
bool LoadZoneLayoutFromXml(TDocumentArea *Area, const QByteArray &Xml);
// Reads the recovery copy now (its folder is about to go) and arranges the
// main window's documents once the reopened documents are in place.
void LoadRecoveryLayoutDelayed(const QString &FileName);

// The file name a document's tab is saved under.
QString DocumentZoneId(QWidget *Window);

} // namespace shell
