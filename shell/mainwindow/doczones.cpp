/*
 * Turns a zone tree into XML and back, and carries that XML between files and a document area.
 * Saving takes the area's Snapshot, writes it as text and stores it; loading parses the text into
 * a complete tree, with ids resolved to windows on the way, and only then hands it to Rebuild.
 * Text that does not parse therefore never reaches the area. The recovery path reads its file at
 * once but applies the bytes later, from a delayed call.
 */
#include "shell/mainwindow/doczones.h"

#include "foundation/services.h"
#include "foundation/sysprocs.h"
#include "platform/CheckedFile.h"
#include "shell/mainwindow/childformmanager.h"
#include "shell/mainwindow/mz_status.h"
#include "shell/mainwindow/pernolyu.h"
#include "shell/services.h"

#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace shell {

namespace {

QString kindOf(const TZoneNode &Node)
{
    if (Node.Kind == TZoneNode::Tabs)
        return QStringLiteral("tabs");
    return Node.Orientation == Qt::Horizontal ? QStringLiteral("horz") : QStringLiteral("vert");
}

void writeZone(QXmlStreamWriter &Xml, const TZoneNode &Node,
               const std::function<QString(QWidget *)> &Id)
{
    Xml.writeStartElement(QStringLiteral("zone"));
    Xml.writeAttribute(QStringLiteral("kind"), kindOf(Node));
    Xml.writeAttribute(QStringLiteral("id"), QString());
    Xml.writeAttribute(QStringLiteral("size"), QString::number(Node.Size));
    if (Node.Kind == TZoneNode::Tabs) {
        Xml.writeAttribute(QStringLiteral("activetab"), QString::number(Node.ActiveTab));
        for (QWidget *w : Node.Documents) {
            Xml.writeEmptyElement(QStringLiteral("zone"));
            Xml.writeAttribute(QStringLiteral("kind"), QStringLiteral("panel"));
            Xml.writeAttribute(QStringLiteral("id"), Id(w));
        }
    } else {
        for (const TZoneNode &child : Node.Children)
            writeZone(Xml, child, Id);
    }
    Xml.writeEndElement();
}

// Reads the zone element the reader stands on, through its end element.
// False for a zone of a kind this program does not know (it is skipped).
bool readZone(QXmlStreamReader &Xml, TZoneNode &Node,
              const std::function<QWidget *(const QString &)> &Resolve)
{
    const QXmlStreamAttributes a = Xml.attributes();
    const QString kind = a.value(QStringLiteral("kind")).toString();
    Node.Size = a.value(QStringLiteral("size")).toInt();
    if (kind == QLatin1String("panel")) {
        // A document zone of its own outside a tab group: a group of one.
        Node.Kind = TZoneNode::Tabs;
        if (QWidget *w = Resolve(a.value(QStringLiteral("id")).toString()))
            Node.Documents << w;
        Node.ActiveTab = 0;
        // The reader must end on this element's end tag: the caller's readNextStartElement stops
        // at the first end tag it meets, so a panel left open would end the caller's loop early.
        Xml.skipCurrentElement();
        return true;
    }
    if (kind == QLatin1String("tabs")) {
        Node.Kind = TZoneNode::Tabs;
        const int active = a.value(QStringLiteral("activetab")).toInt();
        // Counts each panel in the file, also those whose document is not found, so that activetab
        // still points at the right one. With activetab 2 and panels a, b, c where b has no
        // window, c is met at position 2 while Documents holds only a, so ActiveTab becomes 1. If
        // the active panel itself has no window, ActiveTab stays -1.
        int position = 0;
        while (Xml.readNextStartElement()) {
            if (Xml.name() == QLatin1String("zone") &&
                Xml.attributes().value(QStringLiteral("kind")) == QLatin1String("panel")) {
                QWidget *w = Resolve(Xml.attributes().value(QStringLiteral("id")).toString());
                if (w) {
                    if (position == active)
                        Node.ActiveTab = int(Node.Documents.size());
                    Node.Documents << w;
                }
                ++position;
            }
            Xml.skipCurrentElement();
        }
        return true;
    }
    if (kind == QLatin1String("horz") || kind == QLatin1String("vert")) {
        Node.Kind = TZoneNode::Split;
        Node.Orientation = kind == QLatin1String("horz") ? Qt::Horizontal : Qt::Vertical;
        while (Xml.readNextStartElement()) {
            if (Xml.name() != QLatin1String("zone")) {
                Xml.skipCurrentElement();
                continue;
            }
            TZoneNode child;
            // The nested call leaves the reader on the child's end tag, so the loop goes on with
            // the next sibling; a child of unknown kind is dropped and the rest are kept.
            if (readZone(Xml, child, Resolve))
                Node.Children << child;
        }
        return true;
    }
    Xml.skipCurrentElement();
    return false;
}

} // namespace

QString DocumentZoneId(QWidget *Window)
{
    if (Hooks().Documents.Access)
        if (foundation::TChildFormAccess *doc = Hooks().Documents.Access(Window))
            return doc->FileName();
    return QString();
}

// The outermost split gets no zone element: its direction goes on zonelist and its children follow
// directly. A tree that is one tab group is written as the single zone inside.
QByteArray ZoneLayoutToXml(const TZoneNode &Tree, const std::function<QString(QWidget *)> &Id)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument(QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("zonelist"));
    xml.writeAttribute(QStringLiteral("kind"), kindOf(Tree));
    if (Tree.Kind == TZoneNode::Split)
        for (const TZoneNode &child : Tree.Children)
            writeZone(xml, child, Id);
    else
        writeZone(xml, Tree, Id);
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool ZoneLayoutFromXml(const QByteArray &Xml, TZoneNode &Tree,
                       const std::function<QWidget *(const QString &Id)> &Resolve)
{
    QXmlStreamReader xml(Xml);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("zonelist"))
        return false;
    TZoneNode root;
    root.Kind = TZoneNode::Split;
    const QStringView kind = xml.attributes().value(QStringLiteral("kind"));
    // Anything but "vert" means columns, so a lone tab group, saved with kind "tabs", comes back
    // as a column split with one child.
    root.Orientation = kind == QLatin1String("vert") ? Qt::Vertical : Qt::Horizontal;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("zone")) {
            xml.skipCurrentElement();
            continue;
        }
        TZoneNode child;
        if (readZone(xml, child, Resolve))
            root.Children << child;
    }
    // readNextStartElement returns false both at the end of the list and on broken XML, so the
    // error is checked here, before Tree is assigned; on failure the caller's tree is unchanged.
    if (xml.hasError())
        return false;
    Tree = root;
    return true;
}

bool SaveZoneLayout(TDocumentArea *Area, const QString &FileName)
{
    if (!Area || FileName.isEmpty())
        return false;
    // An unsplit area needs no layout, and an old file would bring back a split that is gone.
    // Having no file to delete counts as success.
    if (!Area->IsSplit())
        return !QFileInfo::exists(FileName) || QFile::remove(FileName);
    const QByteArray xml = ZoneLayoutToXml(Area->Snapshot(), DocumentZoneId);
    return platform::writeFileChecked(FileName, xml);
}

bool LoadZoneLayoutFromXml(TDocumentArea *Area, const QByteArray &Xml)
{
    if (!Area)
        return false;
    // Each id takes the first document of its name that no earlier id took,
    // so two views of one file both find their places.
    QList<QWidget *> unplaced = Area->DocumentsInTabOrder();
    TZoneNode tree;
    const bool ok = ZoneLayoutFromXml(Xml, tree, [&unplaced](const QString &Id) -> QWidget * {
        for (QWidget *w : unplaced)
            if (DocumentZoneId(w) == Id) {
                unplaced.removeOne(w);
                return w;
            }
        return nullptr;
    });
    if (!ok)
        return false;
    Area->Rebuild(tree);
    if (Area->IsSplit())
        if (TDocumentTabGroup *second = TDocumentArea::FirstTabGroupOf(Area->Zones().value(1))) {
            // They join as tabs; the zone keeps showing its own document.
            QWidget *shown = second->currentWidget();
            for (QWidget *w : unplaced)
                Area->MoveDocument(w, second);
            second->setCurrentWidget(shown);
        }
    return true;
}

bool LoadZoneLayout(TDocumentArea *Area, const QString &FileName)
{
    // No file is the normal state for an unsplit area, as SaveZoneLayout deletes it, so this is no
    // failure.
    if (!QFileInfo::exists(FileName))
        return true;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return LoadZoneLayoutFromXml(Area, file.readAll());
}

void LoadRecoveryLayoutDelayed(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray copy = file.readAll();
    // The call owns its copy of the bytes, so the file may be gone by then, and the host is looked
    // up when the call runs. The focus hook is called whether or not the layout could be used.
    foundation::RunDelayed([copy] {
        TDocumentHost *host = ChildFormManager().MainHost();
        if (!host || !LoadZoneLayoutFromXml(host->DocumentArea(), copy))
            SetStatusMessage(QStringLiteral("The recovered arrangement of the documents could "
                                            "not be read; they are shown as tabs."),
                             true);
        CallHook(MirovelSteps().SetEditorFocus);
    });
}

} // namespace shell
