#include "platform/localdb/types/SqlTypes.h"

#include <QHash>
#include <QRegularExpression>

#include <string_view>
#include <utility>
#include <vector>

namespace localdb {

const QList<SqlType> &SqlTypes::all()
{
    using C = ColumnType;
    static const QList<SqlType> types = {
        {"image", 34, 34, 16, 0, 0, false, false, C::Image},
        {"text", 35, 35, 16, 0, 0, false, false, C::Text},
        {"uniqueidentifier", 36, 36, 16, 0, 0, false, false, C::UniqueIdentifier},
        {"date", 40, 40, 3, 10, 0, false, false, C::DateTime},
        {"time", 41, 41, 5, 16, 7, false, false, C::DateTime},
        {"datetime2", 42, 42, 8, 27, 7, false, false, C::DateTime},
        {"datetimeoffset", 43, 43, 10, 34, 7, false, false, C::DateTime},
        {"tinyint", 48, 48, 1, 3, 0, false, false, C::TinyInt},
        {"smallint", 52, 52, 2, 5, 0, false, false, C::SmallInt},
        {"int", 56, 56, 4, 10, 0, false, false, C::Int},
        {"smalldatetime", 58, 58, 4, 16, 0, false, false, C::SmallDateTime},
        {"real", 59, 59, 4, 24, 0, false, false, C::Real},
        {"money", 60, 60, 8, 19, 4, false, false, C::Money},
        {"datetime", 61, 61, 8, 23, 3, false, false, C::DateTime},
        {"float", 62, 62, 8, 53, 0, false, false, C::Float},
        {"sql_variant", 98, 98, 8016, 0, 0, false, false, C::SqlVariant},
        {"ntext", 99, 99, 16, 0, 0, false, false, C::NText},
        {"bit", 104, 104, 1, 1, 0, false, false, C::Bit},
        {"decimal", 106, 106, 17, 38, 38, false, false, C::Decimal},
        {"numeric", 108, 108, 17, 38, 38, false, false, C::Decimal},
        {"smallmoney", 122, 122, 4, 10, 4, false, false, C::Money},
        {"bigint", 127, 127, 8, 19, 0, false, false, C::BigInt},
        {"varbinary", 165, 165, 8000, 0, 0, true, false, C::VarBinary},
        {"varchar", 167, 167, 8000, 0, 0, true, false, C::VarChar},
        {"binary", 173, 173, 8000, 0, 0, true, false, C::Binary},
        {"char", 175, 175, 8000, 0, 0, true, false, C::Char},
        {"timestamp", 189, 80, 8, 0, 0, false, false, C::Binary},
        {"nvarchar", 231, 231, 8000, 0, 0, true, true, C::NVarChar},
        {"nchar", 239, 239, 8000, 0, 0, true, true, C::NChar},
        // Kept as its text in the server's form, read and written as an nvarchar(max).
        {"xml", 241, 241, -1, 0, 0, false, true, C::NVarChar},
        {"sysname", 231, 256, 256, 0, 0, false, true, C::NVarChar},
    };
    return types;
}

namespace {

// The types' names and synonyms in small letters, for names written in ASCII.
struct AsciiName
{
    std::string_view name;
    const SqlType *type;
};

std::vector<AsciiName> asciiNames()
{
    std::vector<AsciiName> names;
    for (const SqlType &t : SqlTypes::all())
        names.push_back({t.name, &t});
    const std::pair<std::string_view, std::string_view> synonyms[] = {
        {"integer", "int"}, {"dec", "decimal"}, {"rowversion", "timestamp"}, {"character", "char"}};
    for (const auto &[synonym, typeName] : synonyms) {
        for (const SqlType &t : SqlTypes::all()) {
            if (typeName == t.name)
                names.push_back({synonym, &t});
        }
    }
    return names;
}

} // namespace

const SqlType *SqlTypes::find(const QString &name)
{
    // Every declaration of a column, parameter or variable asks. A name written in ASCII (all of
    // them, in practice) is folded to small letters on the stack and compared with the few names
    // there are: the library's string hash took longer than the rest of reading a parameter.
    static const std::vector<AsciiName> ascii = asciiNames();
    constexpr qsizetype kLongest = 32;
    if (name.size() <= kLongest) {
        char folded[kLongest];
        qsizetype n = 0;
        for (; n < name.size(); ++n) {
            const char16_t c = name[n].unicode();
            if (c >= 128)
                break;
            folded[n] = c >= u'A' && c <= u'Z' ? char(c + 32) : char(c);
        }
        if (n == name.size()) {
            const std::string_view written(folded, size_t(n));
            for (const AsciiName &a : ascii) {
                if (a.name == written)
                    return a.type;
            }
            return nullptr;
        }
    }
    // Other names: a lookup of the name as written, else of its small letters.
    static const QHash<QString, const SqlType *> byName = [] {
        QHash<QString, const SqlType *> names;
        for (const SqlType &t : all())
            names.insert(QString::fromLatin1(t.name), &t);
        const QList<std::pair<const char *, const char *>> synonyms = {
            {"integer", "int"}, {"dec", "decimal"}, {"rowversion", "timestamp"}, {"character", "char"}};
        for (const auto &[synonym, type] : synonyms)
            names.insert(QString::fromLatin1(synonym), names.value(QString::fromLatin1(type)));
        for (const QString &lower : names.keys())
            names.insert(lower.toUpper(), names.value(lower));
        return names;
    }();
    if (const SqlType *type = byName.value(name))
        return type;
    return byName.value(name.toLower());
}

const SqlType *SqlTypes::findByUserType(int xusertype)
{
    for (const SqlType &t : all()) {
        if (t.xusertype == xusertype)
            return &t;
    }
    return nullptr;
}

bool SqlTypes::isNumber(ColumnType type)
{
    switch (type) {
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::SmallInt:
    case ColumnType::TinyInt:
    case ColumnType::Bit:
    case ColumnType::Float:
    case ColumnType::Real:
    case ColumnType::Decimal:
    case ColumnType::Money:
        return true;
    default:
        return false;
    }
}

bool SqlTypes::isXml(const std::optional<ResolvedType> &type)
{
    return type && type->type && std::string_view(type->type->name) == "xml";
}

bool SqlTypes::isText(ColumnType type)
{
    switch (type) {
    case ColumnType::Char:
    case ColumnType::VarChar:
    case ColumnType::NChar:
    case ColumnType::NVarChar:
    case ColumnType::Text:
    case ColumnType::NText:
        return true;
    default:
        return false;
    }
}

namespace {

// Storage size and precision of time, datetime2 and datetimeoffset of r.xscale fractional digits:
// the digits shown grow by the point and the fraction, the bytes by one per two or three digits.
void fractionalSecondsSize(ResolvedType &r)
{
    const int digits = r.xscale;
    const int fraction = digits > 0 ? digits + 1 : 0;
    const int timeBytes = digits <= 2 ? 3 : digits <= 4 ? 4 : 5;
    const std::string_view name = r.type->name;
    const int dateBytes = name == "time" ? 0 : 3;
    const int offsetBytes = name == "datetimeoffset" ? 2 : 0;
    const int wholeDigits = name == "time" ? 8 : name == "datetime2" ? 19 : 26;
    r.length = timeBytes + dateBytes + offsetBytes;
    r.xprec = wholeDigits + fraction;
}

} // namespace

std::optional<ResolvedType> SqlTypes::fromDeclared(const QString &declared)
{
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z_0-9]*)(?:\\s+blob)?\\s*(?:\\(\\s*(\\d+|max)\\s*(?:,\\s*(\\d+)\\s*)?\\))?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(declared);
    const SqlType *type = m.hasMatch() ? find(m.captured(1)) : nullptr;
    if (!type)
        return std::nullopt;
    QList<int> args;
    if (!m.captured(2).isEmpty())
        args << (m.captured(2).compare(QLatin1String("max"), Qt::CaseInsensitive) == 0 ? -1 : m.captured(2).toInt());
    if (!m.captured(3).isEmpty())
        args << m.captured(3).toInt();
    // The storage writes a (max) column's type bare ("nvarchar"), every other length in parentheses.
    const std::string_view name = type->name;
    if (args.isEmpty() && (name == "varchar" || name == "nvarchar" || name == "varbinary"))
        args << -1;
    return resolve(*type, args);
}

ResolvedType SqlTypes::resolve(const SqlType &type, const QList<int> &args)
{
    ResolvedType r;
    r.type = &type;
    r.length = type.length;
    r.xprec = type.xprec;
    r.xscale = type.xscale;
    const QString name = QString::fromLatin1(type.name);
    if (type.variable) {
        const int chars = args.isEmpty() ? 1 : args[0];
        r.length = chars < 0 ? -1 : chars * (type.wide ? 2 : 1);
    } else if (name == QLatin1String("decimal") || name == QLatin1String("numeric")) {
        const int p = args.isEmpty() ? 18 : args[0];
        const int s = args.size() > 1 ? args[1] : 0;
        r.xprec = p;
        r.xscale = s;
        r.length = p <= 9 ? 5 : p <= 19 ? 9 : p <= 28 ? 13 : 17;
    } else if ((name == QLatin1String("time") || name == QLatin1String("datetime2") ||
                name == QLatin1String("datetimeoffset")) &&
               !args.isEmpty()) {
        r.xscale = args[0]; // fractional-second digits
        fractionalSecondsSize(r);
    } else if (name == QLatin1String("float") && !args.isEmpty() && args[0] <= 24) {
        const SqlType *real = find(QStringLiteral("real"));
        r.type = real;
        r.length = real->length;
        r.xprec = real->xprec;
    }
    return r;
}

std::optional<ResolvedType> SqlTypes::combinedText(const QList<ResolvedType> &types)
{
    bool wide = false, fixed = true;
    int length = 0;
    for (const ResolvedType &t : types) {
        const ColumnType c = t.type->column;
        if (c != ColumnType::Char && c != ColumnType::VarChar && c != ColumnType::NChar && c != ColumnType::NVarChar)
            return std::nullopt;
        wide = wide || t.type->wide;
        fixed = fixed && (c == ColumnType::Char || c == ColumnType::NChar);
        const int characters = t.length < 0 ? -1 : t.length / (t.type->wide ? 2 : 1);
        length = length < 0 || characters < 0 ? -1 : qMax(length, characters);
    }
    const char *name = wide ? (fixed ? "nchar" : "nvarchar") : (fixed ? "char" : "varchar");
    return SqlTypes::resolve(*SqlTypes::find(QString::fromLatin1(name)), {length});
}

} // namespace localdb
