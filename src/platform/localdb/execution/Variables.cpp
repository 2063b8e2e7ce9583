#include "platform/localdb/execution/Variables.h"

#include "platform/localdb/builtins/Builtins.h"
#include "platform/localdb/builtins/DateBuiltins.h"
#include "platform/localdb/execution/Messages.h"
#include "platform/localdb/query/QueryRowLimits.h"
#include "platform/localdb/types/ConversionChart.h"
#include "platform/localdb/types/DateStorage.h"
#include "platform/localdb/types/ExactNumerics.h"
#include "platform/localdb/types/SqlTypes.h"
#include "platform/localdb/types/ValueFormats.h"
#include "platform/localdb/types/XmlDocument.h"

#include <QDateTime>
#include <cmath>

namespace localdb {

namespace {

[[noreturn]] void alreadyDeclared(const QString &name, int line)
{
    raise(Messages::variableDeclaredTwice(line, name));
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

bool Variables::declareTable(const QString &name, const QString &table, int declaredAt, int line, int userType)
{
    const QString key = name.toLower();
    if (m_tables.contains(key) && m_tableDeclaredAt.value(key) == declaredAt)
        return false;
    if (m_tables.contains(key) || m_variables.contains(key))
        alreadyDeclared(name, line);
    m_tables.insert(key, table);
    m_tableDeclaredAt.insert(key, declaredAt);
    if (userType)
        m_tableTypes.insert(key, userType);
    return true;
}

void Variables::lendTable(const QString &name, const QString &table, int userType, int declaredAt, int line)
{
    if (declareTable(name, table, declaredAt, line, userType))
        m_lent.insert(name.toLower());
}

QStringList Variables::tables() const
{
    QStringList owned;
    for (auto it = m_tables.constBegin(); it != m_tables.constEnd(); ++it) {
        if (!m_lent.contains(it.key()))
            owned << it.value();
    }
    return owned;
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

QVariant Variables::asText(const ResolvedType &from, const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return value;
    switch (from.type->column) {
    case ColumnType::DateTime:
    case ColumnType::SmallDateTime:
        return ValueFormats::convert(value, QStringLiteral("nvarchar(max)"), 100);
    case ColumnType::Decimal:
        return exact::shown(value, from.xscale);
    case ColumnType::Money:
        return exact::shown(value, 2);
    case ColumnType::Float:
    case ColumnType::Real:
        return value.typeId() == QMetaType::QString ? value : QVariant(ValueFormats::floatText(value.toDouble()));
    default:
        return value;
    }
}

namespace {

ServerMessage overflow(const QString &from, const QString &to, int line)
{
    return Messages::error(8115, 16, line,
                           QStringLiteral("Arithmetic overflow error converting %1 to data type %2.").arg(from, to));
}

// A value for an integer variable: a text must be a whole number (245), a number is cut toward
// zero; out of range is 220 for a smaller integer type's value, else 8115.
QVariant integerValue(const ResolvedType &type, const QVariant &value, int line)
{
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
    switch (type.type->column) {
    case ColumnType::TinyInt:
        low = 0;
        high = 255;
        break;
    case ColumnType::SmallInt:
        low = -32768;
        high = 32767;
        break;
    case ColumnType::Int:
        low = -2147483648LL;
        high = 2147483647LL;
        break;
    default:
        break;
    }
    // The common case first: a whole number in range.
    if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int) {
        const qint64 v = value.toLongLong();
        if (v >= low && v <= high)
            return QVariant(v);
    }
    const QString name = QString::fromLatin1(type.type->name);
    std::optional<ExactDecimal> whole;
    const bool text = value.typeId() == QMetaType::QString;
    if (text) {
        const QString t = value.toString().trimmed();
        bool ok = false;
        const qint64 v = t.toLongLong(&ok);
        if (ok || t == u'+' || t == u'-') // a sign alone reads as 0
            whole = ExactDecimal{v, 0};
        else if (!t.isEmpty())
            raise(Messages::error(
                245, 16, line,
                QStringLiteral("Conversion failed when converting the varchar value '%1' to data type %2.")
                    .arg(value.toString(), name)));
        else
            whole = ExactDecimal{0, 0};
    } else if (value.typeId() == QMetaType::Double) {
        // Every digit of its shortest form (17 at most) is read before it is truncated: 3.9999999 is 3.
        const auto d = exact::fromDouble(value.toDouble(), 17);
        if (!d)
            raise(overflow(QStringLiteral("float"), name, line));
        whole = exact::rescaled(*d, 0, true);
    } else {
        whole = ExactDecimal{value.toLongLong(), 0};
    }
    if (whole->units < low || whole->units > high) {
        if (high < 2147483647LL && !text && value.typeId() != QMetaType::Double)
            raise(Messages::error(220, 16, line,
                                  QStringLiteral("Arithmetic overflow error for data type %1, value = %2.")
                                      .arg(name, exact::text(*whole))));
        raise(overflow(value.typeId() == QMetaType::Double ? QStringLiteral("numeric") : QStringLiteral("expression"),
                       name, line));
    }
    return QVariant(qint64(whole->units));
}

// A value for a decimal or money variable, rounded to its scale: 8115 when it does not fit.
QVariant decimalValue(const ResolvedType &type, const QVariant &value, int line)
{
    const bool money = type.type->column == ColumnType::Money;
    const int scale = money ? 4 : type.xscale;
    const int precision = money ? (type.type->xtype == 122 ? 10 : 19) : type.xprec;
    std::optional<ExactDecimal> d;
    if (value.typeId() == QMetaType::Double)
        d = exact::fromDouble(value.toDouble(), scale);
    else if (value.typeId() == QMetaType::QString) {
        d = money ? exact::parseMoney(value.toString(), scale) : exact::parseText(value.toString(), scale);
        if (money && !d) // money reads a text its own way, with its own complaint
            raise(Messages::error(235, 16, line,
                                  QStringLiteral("Cannot convert a char value to %1. The char value has incorrect "
                                                 "syntax.")
                                      .arg(QString::fromLatin1(type.type->name))));
        // A text in exponent form is a float's, not a decimal's: the server refuses it.
        bool number = money && d;
        if (!number && !value.toString().contains(u'e', Qt::CaseInsensitive))
            value.toString().trimmed().toDouble(&number);
        if (!d && !number)
            raise(Messages::error(8114, 16, line,
                                  QStringLiteral("Error converting data type varchar to %1.")
                                      .arg(money ? QString::fromLatin1(type.type->name) : QStringLiteral("numeric"))));
    } else
        d = exact::rescaled(ExactDecimal{value.toLongLong(), 0}, scale);
    if (!d || !exact::fits(*d, precision) || (money && !exact::fitsMoney(*d, QString::fromLatin1(type.type->name))))
        raise(overflow(value.typeId() == QMetaType::QString ? QStringLiteral("varchar")
                       : value.typeId() == QMetaType::Double ? QStringLiteral("numeric")
                                                               : QStringLiteral("expression"),
                       money ? QString::fromLatin1(type.type->name) : QStringLiteral("numeric"), line));
    return exact::toVariant(*d);
}

// The steps of Variables::convert for the types the switch there does not hand on whole: a
// number read from a value (245 for a text that is none), a datetime or smalldatetime, a text
// cut or padded to its type's length.

double numberValue(const ResolvedType &type, const QVariant &value, int line)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        const bool floating = type.type->column == ColumnType::Float || type.type->column == ColumnType::Real;
        bool ok = floating && text.isEmpty(); // an empty text is a float's 0
        const double d = ok ? 0.0 : text.toDouble(&ok);
        if (!ok && floating)
            raise(Messages::error(8114, 16, line,
                                  QStringLiteral("Error converting data type varchar to %1.")
                                      .arg(QString::fromLatin1(type.type->name))));
        if (!ok)
            raise(Messages::error(245, 16, line,
                                  QStringLiteral("Conversion failed when converting the varchar value '%1' to "
                                                 "data type %2.")
                                      .arg(value.toString(), QString::fromLatin1(type.type->name))));
        return d;
    }
    // The server's floats are finite: what overflowed a double on its way here is 8115.
    const double d = value.toDouble();
    if (!std::isfinite(d))
        raise(Messages::expressionOverflow(line, QStringLiteral("float")));
    return d;
}

QVariant dateTimeValue(const ResolvedType &type, const QVariant &value, int line)
{
    if (value.typeId() == QMetaType::QDateTime)
        return QVariant(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    // Kept as the point in time the server keeps, in the form it shows ('20240103' in a
    // datetime is 2024-01-03 00:00:00.000), so that it compares with columns and literals.
    try {
        return QVariant(*dateCastText(value, storedDateType(type)));
    } catch (const ServerError &e) {
        ServerMessage m = e.message();
        m.line = line;
        raise(m);
    }
}

QVariant textValue(const ResolvedType &type, const QVariant &value, int line)
{
    QString text = value.toString();
    if (!type.type->wide)
        requireCodePage(text, line);
    const int chars = type.length < 0 ? -1 : type.length / (type.type->wide ? 2 : 1);
    if (chars >= 0 && (type.type->column == ColumnType::Char || type.type->column == ColumnType::NChar ||
                       type.type->column == ColumnType::VarChar || type.type->column == ColumnType::NVarChar)) {
        // An integer too long for the text is '*' in char and varchar, 8115 in nchar and nvarchar.
        const bool integer = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
        if (integer && text.size() > chars && type.type->wide)
            raise(Messages::expressionOverflow(line, QLatin1String(type.type->name)));
        if (integer && text.size() > chars)
            text = QStringLiteral("*");
        text.truncate(chars);
        if (type.type->column == ColumnType::Char || type.type->column == ColumnType::NChar)
            text = text.leftJustified(chars, u' ');
    }
    return QVariant(text);
}

} // namespace

namespace {

QVariant binaryValue(const ResolvedType &type, const QByteArray &bytes, int line)
{
    // The bytes as the server converts them into the variable's type: cut to a binary's length and
    // padded with zeros to a binary(n)'s, an integer's last bytes, a byte a character of a text.
    const ColumnType column = type.type->column;
    if (column == ColumnType::Binary || column == ColumnType::VarBinary) {
        QByteArray kept = type.length >= 0 ? bytes.left(type.length) : bytes;
        if (column == ColumnType::Binary && type.length > kept.size())
            kept.append(QByteArray(type.length - kept.size(), '\0'));
        return QVariant(kept);
    }
    if (column == ColumnType::Bit)
        return QVariant(qint64(binaryInteger(bytes, IntegerType::BigInt) != 0 ? 1 : 0));
    if (const std::optional<IntegerType> integer = integerTypeOf(column))
        return QVariant(binaryInteger(bytes, *integer));
    const bool latin = std::none_of(bytes.cbegin(), bytes.cend(), [](char c) { return quint8(c) >= 0x80 && quint8(c) <= 0x9F; });
    if (Variables::isText(type) && !type.type->wide && latin)
        return textValue(type, QVariant(QString::fromLatin1(bytes)), line);
    raise(Messages::notSupported(line, QStringLiteral("a binary value assigned to %1").arg(QLatin1String(type.type->name))));
}

} // namespace

namespace {

// A value assigned to an xml variable: its text read as XML, kept in the server's form.
QVariant xmlValue(const QVariant &value, int line)
{
    if (value.typeId() == QMetaType::QByteArray)
        raise(Messages::notSupported(line, QStringLiteral("a binary value converted to xml")));
    try {
        return XmlDocument(value.toString()).text();
    } catch (const ServerError &e) {
        ServerMessage m = e.message();
        m.line = line;
        raise(m);
    }
}

} // namespace

namespace {

// A text for a uniqueidentifier variable: read as CAST reads it (braces allowed, upper case), 8169
// for one that is none. Another value has passed the conversion chart already.
QVariant guidValue(const QVariant &value, int line)
{
    if (value.typeId() != QMetaType::QString)
        return value;
    if (const std::optional<QString> guid = guidFromText(value.toString()))
        return QVariant(*guid);
    raise(Messages::error(8169, 16, line,
                          QStringLiteral("Conversion failed when converting from a character string to uniqueidentifier.")));
}

} // namespace

QVariant Variables::convert(const ResolvedType &type, const QVariant &value, int line)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    if (SqlTypes::isXml(type))
        return xmlValue(value, line);
    if (value.typeId() == QMetaType::QByteArray)
        return binaryValue(type, value.toByteArray(), line);
    switch (type.type->column) {
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
        return integerValue(type, value, line);
    case ColumnType::Bit:
        // 'TRUE' and 'FALSE' are bits too.
        if (value.typeId() == QMetaType::QString) {
            if (const std::optional<bool> bit = bitOfText(value.toString()))
                return QVariant(qint64(*bit ? 1 : 0));
        }
        return QVariant(qint64(numberValue(type, value, line) != 0 ? 1 : 0));
    case ColumnType::Decimal:
    case ColumnType::Money:
        return decimalValue(type, value, line);
    case ColumnType::Float:
        return QVariant(numberValue(type, value, line));
    case ColumnType::Real:
        return QVariant(double(float(numberValue(type, value, line))));
    case ColumnType::DateTime:
    case ColumnType::SmallDateTime:
        return dateTimeValue(type, value, line);
    case ColumnType::UniqueIdentifier:
        return guidValue(value, line);
    default:
        break;
    }
    if (!isText(type))
        return value;
    return textValue(type, value, line);
}

} // namespace localdb
