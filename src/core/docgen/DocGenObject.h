#pragma once

#include <QList>
#include <QString>
#include <memory>

class KOVRAObjectItem;

// One line of an object's field information: the field's name and its data type text ("" when
// the field has none; a trigger's firing actions have none).
struct DocGenField
{
    QString Text;
    QString TypeText;
};

// What the documentation says of one database object, read from the object model on the thread
// that owns the model, so that scanning and writing can run on a worker without touching it.
// References to an object compare by identity (the same DocGenObject), never by name.
class DocGenObject
{
public:
    QString Name;
    QString Owner;
    QString ObjectDisplayName;  // the kind's singular display name, "Stored Procedure"
    QString DocumentMiddleName; // the heading of the field column, "Parameters"
    int KindIndex = 0;          // 0-based position of the object's kind in the run

    // Filled by DocGenModelReader::LoadDetails only for the objects a document lists in tables.
    bool DetailsLoaded = false;
    QString Description;
    QList<DocGenField> Fields;

    // The model object this was read from; used only on the model's thread.
    std::shared_ptr<KOVRAObjectItem> Source;
};

using DocGenObjectPtr = std::shared_ptr<DocGenObject>;

// One editable kind of the run, in the order of the database object's kind list.
struct DocGenKind
{
    QString Key;               // the collection type, "StoredProcedures"
    QString Text;              // the kind list's text, "Stored Procedures"
    QString ObjectDisplayName; // the collection's plural display name
    QList<DocGenObjectPtr> Objects;
};
