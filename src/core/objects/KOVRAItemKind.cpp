#include "core/objects/KOVRAItemKind.h"

namespace {

QString selectStart(const QString &condition)
{
    return QStringLiteral("SELECT so.id, so.name, su.name AS [UserName] FROM sysobjects so INNER JOIN sysusers su ON "
                          "so.uid = su.uid WHERE ") +
           condition + QLatin1Char(' ');
}

} // namespace

const KOVRAItemKind &KOVRAItemKind::StoredProcedure()
{
    static const KOVRAItemKind kind{
        QStringLiteral("StoredProcedure"),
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
        {{QStringLiteral("CREATE"), QStringLiteral("PROC")}, {QStringLiteral("CREATE"), QStringLiteral("PROCEDURE")}}};
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::View()
{
    static const KOVRAItemKind kind{QStringLiteral("View"),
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
                                    {{QStringLiteral("CREATE"), QStringLiteral("VIEW")}}};
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::UserDefinedFunction()
{
    static const KOVRAItemKind kind{QStringLiteral("UserDefinedFunction"),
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
                                    {{QStringLiteral("CREATE"), QStringLiteral("FUNCTION")}}};
    return kind;
}

const KOVRAItemKind &KOVRAItemKind::Trigger()
{
    static const KOVRAItemKind kind{QStringLiteral("Trigger"),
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
                                    {{QStringLiteral("CREATE"), QStringLiteral("TRIGGER")}}};
    return kind;
}
