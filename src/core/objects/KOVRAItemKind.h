#pragma once

#include "core/common/modParser.h"
#include "core/model/KOVRAObjectVSS.h"

#include <QString>

// The constants of one versioned kind. They never change; ObjectConstants, made from the others
// once, is shared by the generic object of every item of the kind.
struct KOVRAItemKind
{
    QString ObjectType; // item type, tag of the object's tree node
    QString ObjectDisplayName;
    QString ParentObjectType; // the collection type
    QString DocumentMiddleName;
    QString ExistsSQL2;
    QString DropWords; // " DROP PROCEDURE " and so on
    QString DBQueryStart;
    QString BlankFieldDisplayName{};
    QString VSSExt;
    QString IconPrefix;
    qint16 PermissionMode = 0; // 1 EXECUTE only, 2 EXECUTE and REFERENCES
    bool HasPermissions = true;
    PhraseTable CreatePhrases;
    std::shared_ptr<const KOVRAObjectVSS::KindConstants> ObjectConstants{};

    static const KOVRAItemKind &StoredProcedure();
    static const KOVRAItemKind &View();
    static const KOVRAItemKind &UserDefinedFunction();
    static const KOVRAItemKind &Trigger();
};

// The column query around an object's id, shared by every kind.
inline const QString kColumnQuery1 = QStringLiteral(
    "SELECT c.name AS ColName, c.length AS ColLength, c.xprec AS ColXprec, c.xscale AS ColScale, c.isnullable AS "
    "ColNullable, t.name AS ColType FROM syscolumns c INNER JOIN systypes t ON c.xusertype = t.xusertype WHERE "
    "t.status <> 1 AND c.id = ");
inline const QString kColumnQuery2 = QStringLiteral(" ORDER BY c.colid");
