#include "core/objects/KOVRAItemKind.h"

namespace {

QString selectStart(const QString &condition)
{
    return QStringLiteral("SELECT so.id, so.name, su.name AS [UserName] FROM sysobjects so INNER JOIN sysusers su ON "
                          "so.uid = su.uid WHERE ") +
           condition + QLatin1Char(' ');
}

// The kind with the constants its items' generic objects share.
KOVRAItemKind withObjectConstants(KOVRAItemKind kind)
{
    auto o = std::make_shared<KOVRAObjectVSS::KindConstants>();
    o->objectType = kind.ObjectType;
    o->objectDisplayName = kind.ObjectDisplayName;
    o->parentObjectType = kind.ParentObjectType;
    o->documentMiddleName = kind.DocumentMiddleName;
    o->parameterQuery1 = kColumnQuery1;
    o->parameterQuery2 = kColumnQuery2;
    o->existsSQL1 = QStringLiteral("IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'");
    o->existsSQL2 = kind.ExistsSQL2;
    o->dropSQL1 = o->existsSQL1;
    o->dropSQL2 = o->existsSQL2 + QStringLiteral("\r\n\t") + kind.DropWords;
    o->dbQueryStart = kind.DBQueryStart;
    o->dbQueryByName = QStringLiteral(" AND so.name = ");
    o->dbQueryByOwner = QStringLiteral(" AND su.name = ");
    o->dbQueryByID = QStringLiteral(" AND so.id = ");
    o->blankFieldDisplayName = kind.BlankFieldDisplayName;
    o->vssExt = kind.VSSExt;
    o->iconPrefix = kind.IconPrefix;
    o->permissionMode = kind.PermissionMode;
    o->hasPermissions = kind.HasPermissions;
    o->parse = kind.CreatePhrases;
    kind.ObjectConstants = std::move(o);
    return kind;
}

} // namespace

const KOVRAItemKind &KOVRAItemKind::StoredProcedure()
{
    static const KOVRAItemKind kind =
        withObjectConstants({.ObjectType = QStringLiteral("StoredProcedure"),
                             .ObjectDisplayName = QStringLiteral("Stored Procedure"),
                             .ParentObjectType = QStringLiteral("StoredProcedures"),
                             .DocumentMiddleName = QStringLiteral("Parameters"),
                             .ExistsSQL2 = QStringLiteral("') AND OBJECTPROPERTY(id, N'IsProcedure') = 1) "),
                             .DropWords = QStringLiteral(" DROP PROCEDURE "),
                             .DBQueryStart = selectStart(QStringLiteral("OBJECTPROPERTY(so.id, N'IsProcedure') = 1")),
                             .VSSExt = QStringLiteral(".sp"),
                             .IconPrefix = QStringLiteral("STOREDPROCEDURE:"),
                             .PermissionMode = 1,
                             .CreatePhrases = {{QStringLiteral("CREATE"), QStringLiteral("PROC")},
                                               {QStringLiteral("CREATE"), QStringLiteral("PROCEDURE")}}});
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::View()
{
    static const KOVRAItemKind kind =
        withObjectConstants({.ObjectType = QStringLiteral("View"),
                             .ObjectDisplayName = QStringLiteral("View"),
                             .ParentObjectType = QStringLiteral("Views"),
                             .DocumentMiddleName = QStringLiteral("Fields"),
                             .ExistsSQL2 = QStringLiteral("') AND OBJECTPROPERTY(id, N'IsView') = 1) "),
                             .DropWords = QStringLiteral(" DROP VIEW "),
                             .DBQueryStart = selectStart(QStringLiteral("OBJECTPROPERTY(so.id, N'IsView') = 1")),
                             .VSSExt = QStringLiteral(".vw"),
                             .IconPrefix = QStringLiteral("VIEW:"),
                             .PermissionMode = 0,
                             .CreatePhrases = {{QStringLiteral("CREATE"), QStringLiteral("VIEW")}}});
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::UserDefinedFunction()
{
    static const KOVRAItemKind kind =
        withObjectConstants({.ObjectType = QStringLiteral("UserDefinedFunction"),
                             .ObjectDisplayName = QStringLiteral("User Defined Function"),
                             .ParentObjectType = QStringLiteral("UserDefinedFunctions"),
                             .DocumentMiddleName = QStringLiteral("Parameters"),
                             .ExistsSQL2 = QStringLiteral("') AND xtype IN (N'FN', N'IF', N'TF') ) "),
                             .DropWords = QStringLiteral(" DROP FUNCTION "),
                             .DBQueryStart = selectStart(QStringLiteral("so.xtype IN (N'FN', N'IF', N'TF')")),
                             .BlankFieldDisplayName = QStringLiteral("(Return Value)"),
                             .VSSExt = QStringLiteral(".udf"),
                             .IconPrefix = QStringLiteral("USERDEFINEDFUNCTION:"),
                             .PermissionMode = 2,
                             .CreatePhrases = {{QStringLiteral("CREATE"), QStringLiteral("FUNCTION")}}});
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::Trigger()
{
    static const KOVRAItemKind kind =
        withObjectConstants({.ObjectType = QStringLiteral("Trigger"),
                             .ObjectDisplayName = QStringLiteral("Trigger"),
                             .ParentObjectType = QStringLiteral("Triggers"),
                             .DocumentMiddleName = QStringLiteral("Type"),
                             .ExistsSQL2 = QStringLiteral("') AND OBJECTPROPERTY(id, N'IsTrigger') = 1) "),
                             .DropWords = QStringLiteral(" DROP TRIGGER "),
                             .DBQueryStart = selectStart(QStringLiteral("OBJECTPROPERTY(so.id, N'IsTrigger') = 1")),
                             .VSSExt = QStringLiteral(".trg"),
                             .IconPrefix = QStringLiteral("TRIGGER:"),
                             .PermissionMode = 0,
                             .HasPermissions = false,
                             .CreatePhrases = {{QStringLiteral("CREATE"), QStringLiteral("TRIGGER")}}});
    return kind;
}
