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
        withObjectConstants({QStringLiteral("StoredProcedure"),
                             QStringLiteral("Stored Procedure"),
                             QStringLiteral("StoredProcedures"),
                             QStringLiteral("Parameters"),
                             QStringLiteral("') AND OBJECTPROPERTY(id, N'IsProcedure') = 1) "),
                             QStringLiteral(" DROP PROCEDURE "),
                             selectStart(QStringLiteral("OBJECTPROPERTY(so.id, N'IsProcedure') = 1")),
                             QString(),
                             QStringLiteral(".sp"),
                             QStringLiteral("STOREDPROCEDURE:"),
                             1,
                             true,
                             {{QStringLiteral("CREATE"), QStringLiteral("PROC")},
                              {QStringLiteral("CREATE"), QStringLiteral("PROCEDURE")}}});
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::View()
{
    static const KOVRAItemKind kind =
        withObjectConstants({QStringLiteral("View"),
                             QStringLiteral("View"),
                             QStringLiteral("Views"),
                             QStringLiteral("Fields"),
                             QStringLiteral("') AND OBJECTPROPERTY(id, N'IsView') = 1) "),
                             QStringLiteral(" DROP VIEW "),
                             selectStart(QStringLiteral("OBJECTPROPERTY(so.id, N'IsView') = 1")),
                             QString(),
                             QStringLiteral(".vw"),
                             QStringLiteral("VIEW:"),
                             0,
                             true,
                             {{QStringLiteral("CREATE"), QStringLiteral("VIEW")}}});
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::UserDefinedFunction()
{
    static const KOVRAItemKind kind =
        withObjectConstants({QStringLiteral("UserDefinedFunction"),
                             QStringLiteral("User Defined Function"),
                             QStringLiteral("UserDefinedFunctions"),
                             QStringLiteral("Parameters"),
                             QStringLiteral("') AND xtype IN (N'FN', N'IF', N'TF') ) "),
                             QStringLiteral(" DROP FUNCTION "),
                             selectStart(QStringLiteral("so.xtype IN (N'FN', N'IF', N'TF')")),
                             QStringLiteral("(Return Value)"),
                             QStringLiteral(".udf"),
                             QStringLiteral("USERDEFINEDFUNCTION:"),
                             2,
                             true,
                             {{QStringLiteral("CREATE"), QStringLiteral("FUNCTION")}}});
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::Trigger()
{
    static const KOVRAItemKind kind =
        withObjectConstants({QStringLiteral("Trigger"),
                             QStringLiteral("Trigger"),
                             QStringLiteral("Triggers"),
                             QStringLiteral("Type"),
                             QStringLiteral("') AND OBJECTPROPERTY(id, N'IsTrigger') = 1) "),
                             QStringLiteral(" DROP TRIGGER "),
                             selectStart(QStringLiteral("OBJECTPROPERTY(so.id, N'IsTrigger') = 1")),
                             QString(),
                             QStringLiteral(".trg"),
                             QStringLiteral("TRIGGER:"),
                             0,
                             false,
                             {{QStringLiteral("CREATE"), QStringLiteral("TRIGGER")}}});
    return kind;
}
