// sp_addtype and sp_droptype, the procedures older scripts make and drop alias types with: each
// runs as the CREATE TYPE ... FROM or DROP TYPE it stands for.
#include "platform/localdb/catalogue/SystemProcedures.h"

#include "platform/localdb/execution/BatchExecutor.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/execution/Messages.h"

#include <QRegularExpression>

namespace localdb {

namespace {

QString bracketed(QString name)
{
    return u'[' + name.replace(QStringLiteral("]"), QStringLiteral("]]")) + u']';
}

void runAs(ExecutionContext &context, const QString &statement, int line, BatchResult &result)
{
    try {
        BatchExecutor inner(context, statement);
        result.items << inner.run().items;
    } catch (const ServerError &e) {
        ServerMessage m = e.message();
        m.line = line;
        raise(m);
    }
}

} // namespace

bool SystemProcedures::isTypeProcedure(const QString &name)
{
    return name.compare(QLatin1String("sp_addtype"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("sp_droptype"), Qt::CaseInsensitive) == 0;
}

void SystemProcedures::runTypeProcedure(const QString &name, const QVariantList &arguments, int line,
                                        BatchResult &result)
{
    const QString type = arguments.value(0).toString();
    if (name.compare(QLatin1String("sp_droptype"), Qt::CaseInsensitive) == 0) {
        if (type.isEmpty())
            raise(Messages::notSupported(line, QStringLiteral("sp_droptype without a type")));
        runAs(m_context, QStringLiteral("DROP TYPE ") + bracketed(type), line, result);
        return;
    }
    // The physical type is written into the statement: only a type name with its sizes passes.
    static const QRegularExpression physical(
        QStringLiteral("^[A-Za-z][A-Za-z0-9_ ]*(\\(\\s*(\\d+|max)\\s*(,\\s*\\d+\\s*)?\\))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const QString base = arguments.value(1).toString().trimmed();
    const QString nulls = arguments.value(2).toString().simplified().toUpper();
    if (type.isEmpty() || !physical.match(base).hasMatch() ||
        !(nulls.isEmpty() || nulls == QLatin1String("NULL") || nulls == QLatin1String("NOT NULL") ||
          nulls == QLatin1String("NONULL")))
        raise(Messages::notSupported(line, QStringLiteral("sp_addtype with these arguments")));
    const QString nullability = nulls.isEmpty() ? QString()
                                : nulls == QLatin1String("NULL") ? QStringLiteral(" NULL")
                                                                 : QStringLiteral(" NOT NULL");
    runAs(m_context, QStringLiteral("CREATE TYPE ") + bracketed(type) + QStringLiteral(" FROM ") + base + nullability,
          line, result);
}

} // namespace localdb
