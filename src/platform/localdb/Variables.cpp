#include "platform/localdb/Variables.h"

#include "platform/localdb/Messages.h"

#include <QDateTime>
#include <cmath>

namespace localdb {

namespace {

[[noreturn]] void alreadyDeclared(const QString &name, int line)
{
    raise(Messages::error(134, 15, line,
                          QStringLiteral("The variable name '%1' has already been declared. Variable names must be "
                                         "unique within a query batch or stored procedure.")
                              .arg(name)));
}

} // namespace

void Variables::declare(const QString &name, const ResolvedType &type, int declaredAt, int line)
{
    const QString key = name.toLower();
    auto it = m_variables.find(key);
    if (it != m_variables.end()) {
        if (it->declaredAt == declaredAt)
            return;
        alreadyDeclared(name, line);
    }
    if (m_tables.contains(key))
        alreadyDeclared(name, line);
    m_variables.insert(key, Variable{name, type, QVariant(), declaredAt});
}

bool Variables::declareTable(const QString &name, const QString &table, int declaredAt, int line)
{
    const QString key = name.toLower();
    if (m_tables.contains(key) && m_tableDeclaredAt.value(key) == declaredAt)
        return false;
    if (m_tables.contains(key) || m_variables.contains(key))
        alreadyDeclared(name, line);
    m_tables.insert(key, table);
    m_tableDeclaredAt.insert(key, declaredAt);
    return true;
}

QString Variables::table(const QString &name) const
{
    return m_tables.value(name.toLower());
}

const Variable *Variables::find(const QString &name) const
{
    auto it = m_variables.constFind(name.toLower());
    return it == m_variables.constEnd() ? nullptr : &it.value();
}

void Variables::assign(const QString &name, const QVariant &value, int line)
{
    auto it = m_variables.find(name.toLower());
    if (it == m_variables.end())
        raise(Messages::error(137, 15, line, QStringLiteral("Must declare the scalar variable \"%1\".").arg(name)));
    it->value = convert(it->type, value, line);
}

bool Variables::isText(const ResolvedType &type)
{
    return SqlTypes::isText(type.type->column);
}

QVariant Variables::convert(const ResolvedType &type, const QVariant &value, int line)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    const QString typeName = QString::fromLatin1(type.type->name);
    auto number = [&]() -> double {
        if (value.typeId() == QMetaType::QString) {
            bool ok = false;
            const double d = value.toString().trimmed().toDouble(&ok);
            if (!ok)
                raise(Messages::error(245, 16, line,
                                      QStringLiteral("Conversion failed when converting the varchar value '%1' to "
                                                     "data type %2.")
                                          .arg(value.toString(), typeName)));
            return d;
        }
        return value.toDouble();
    };
    switch (type.type->column) {
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
        return QVariant(qint64(std::trunc(number())));
    case ColumnType::Bit:
        return QVariant(qint64(number() != 0 ? 1 : 0));
    case ColumnType::Decimal:
    case ColumnType::Money: {
        const int scale = type.type->column == ColumnType::Money ? 4 : type.xscale;
        const double factor = std::pow(10.0, scale);
        return QVariant(std::round(number() * factor) / factor);
    }
    case ColumnType::Float:
    case ColumnType::Real:
        return QVariant(number());
    case ColumnType::DateTime:
    case ColumnType::SmallDateTime:
        if (value.typeId() == QMetaType::QDateTime)
            return QVariant(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
        return QVariant(value.toString());
    default:
        break;
    }
    if (!isText(type))
        return value;
    QString text = value.toString();
    const int chars = type.length < 0 ? -1 : type.length / (type.type->wide ? 2 : 1);
    if (chars >= 0 && (type.type->column == ColumnType::Char || type.type->column == ColumnType::NChar ||
                       type.type->column == ColumnType::VarChar || type.type->column == ColumnType::NVarChar)) {
        text.truncate(chars);
        if (type.type->column == ColumnType::Char || type.type->column == ColumnType::NChar)
            text = text.leftJustified(chars, u' ');
    }
    return QVariant(text);
}

} // namespace localdb
