#include "platform/localdb/execution/RaiserrorText.h"

#include "platform/localdb/execution/Messages.h"

namespace localdb {

namespace {

// One conversion of the message's format: %[flags][width][.precision]type.
struct Conversion
{
    QString flags;
    int width = -1;
    int precision = -1;
    QChar type;
};

// Digits filled out with zeros on the left to a precision's count of them.
QString withDigits(const QString &digits, int precision)
{
    return precision > digits.size() ? digits.rightJustified(precision, u'0') : digits;
}

// The argument as the conversion writes it, before padding: (null) for none.
QString convertedArgument(const QVariant &arg, const Conversion &c)
{
    if (arg.isNull() || !arg.isValid())
        return QStringLiteral("(null)");
    if (c.type == u's') {
        QString text = arg.toString();
        if (c.precision >= 0)
            text.truncate(c.precision);
        return text;
    }
    const qint64 v = arg.toLongLong();
    if (c.type == u'd' || c.type == u'i') {
        const quint64 magnitude = v < 0 ? quint64(0) - quint64(v) : quint64(v);
        QString text = withDigits(QString::number(magnitude), c.precision);
        if (v < 0)
            text.prepend(u'-');
        else if (c.flags.contains(u'+'))
            text.prepend(u'+');
        else if (c.flags.contains(u' '))
            text.prepend(u' ');
        return text;
    }
    const quint32 u = quint32(v);
    const int base = c.type == u'o' ? 8 : c.type == u'u' ? 10 : 16;
    QString text = withDigits(QString::number(u, base), c.precision);
    if (c.type == u'X')
        text = text.toUpper();
    if (c.flags.contains(u'#') && base != 10 && u != 0)
        text.prepend(base == 8 ? QStringLiteral("0") : c.type == u'X' ? QStringLiteral("0X") : QStringLiteral("0x"));
    return text;
}

// The text filled out to the conversion's width: on the right with -, with zeros with 0 (not for
// %s, nor for a number given a precision, as printf does), else on the left.
QString padded(QString text, const Conversion &c)
{
    if (c.width <= text.size())
        return text;
    if (c.flags.contains(u'-'))
        return text.leftJustified(c.width, u' ');
    if (c.flags.contains(u'0') && c.type != u's' && c.precision < 0) {
        // Zeros go between the sign and the digits.
        const int sign = text.startsWith(u'-') || text.startsWith(u'+') || text.startsWith(u' ') ? 1 : 0;
        text.insert(sign, QString(c.width - text.size(), u'0'));
        return text;
    }
    return text.rightJustified(c.width, u' ');
}

// Whether the argument is of a kind the conversion cannot write: text where a number is asked
// for (%d, %u, a "*" width ...) or a number for %s. NULL and binary values fit any.
bool mismatched(const QVariant &arg, QChar type)
{
    const bool text = arg.typeId() == QMetaType::QString;
    const bool number = arg.typeId() == QMetaType::LongLong || arg.typeId() == QMetaType::Int ||
                        arg.typeId() == QMetaType::Double;
    return type == u's' ? number : text;
}

// A message of 2048 characters or more shows its first 2044 and "...". Each substitution takes
// more room inside the server than it shows, by an amount not known here, so a message with any
// that comes near the limit is marked (-1 in mismatch) for refusal rather than cut in a guessed place.
QString withinLimit(const QString &message, int conversions, int *mismatch)
{
    constexpr int longest = 2047;
    if (conversions == 0 && message.size() > longest)
        return message.left(longest - 3) + QStringLiteral("...");
    if (conversions > 0 && message.size() + 8 * conversions > longest && mismatch && *mismatch == 0)
        *mismatch = -1;
    return message;
}

} // namespace

QString formatRaiserror(const QString &format, const QVariantList &arguments, int *mismatch)
{
    QString out;
    int next = 0;
    int conversions = 0;
    if (mismatch)
        *mismatch = 0;
    // The next argument for a conversion of the type given ('*' for a width or precision).
    auto take = [&](QChar type = u'*') -> QVariant {
        if (next >= arguments.size())
            return QVariant();
        if (mismatch && *mismatch == 0 && mismatched(arguments[next], type))
            *mismatch = next + 1;
        return arguments[next++];
    };
    const int n = int(format.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = format[i];
        if (c != u'%' || i + 1 >= n) {
            out += c;
            continue;
        }
        if (format[i + 1] == u'%') {
            out += u'%';
            ++i;
            continue;
        }
        int k = i + 1;
        Conversion conversion;
        while (k < n && QStringLiteral("-+0 #").contains(format[k]))
            conversion.flags += format[k++];
        auto number = [&](int *value) {
            if (k < n && format[k] == u'*') {
                *value = take().toInt();
                ++k;
                return;
            }
            int v = -1;
            while (k < n && format[k].isDigit())
                v = (v < 0 ? 0 : v * 10) + format[k++].digitValue();
            *value = v;
        };
        number(&conversion.width);
        if (k < n && format[k] == u'.') {
            ++k;
            number(&conversion.precision);
            if (conversion.precision < 0)
                conversion.precision = 0;
        }
        while (k < n && (format[k] == u'h' || format[k] == u'l'))
            ++k;
        if (QStringView(format).mid(k).startsWith(u"I64")) // a bigint's size
            k += 3;
        if (k >= n || !QStringLiteral("diuoxXs").contains(format[k])) {
            out += format.mid(i, k - i);
            i = k - 1;
            continue;
        }
        conversion.type = format[k];
        out += padded(convertedArgument(take(conversion.type), conversion), conversion);
        ++conversions;
        i = k;
    }
    return withinLimit(out, conversions, mismatch);
}

QString formatRefusal(const QString &construct, int mismatch)
{
    if (mismatch < 0)
        return construct + QStringLiteral(" with a message near 2048 characters after its substitutions");
    return construct + QStringLiteral(" with argument %1 of a type its conversion does not take").arg(mismatch);
}

void raiseMessageNumber(qint64 number, int severity, int state, int line)
{
    if (number < 13000 || number == 50000)
        raise(Messages::error(2732, 16, line,
                              QStringLiteral("Error number %1 is invalid. The number must be from 13000 through "
                                             "2147483647 and it cannot be 50000.")
                                  .arg(number)));
    if (number < 50000)
        raise(Messages::notSupported(line, QStringLiteral("RAISERROR of a message number below 50000")));
    raise(Messages::error(18054, 16, line,
                          QStringLiteral("Error %1, severity %2, state %3 was raised, but no message with that error "
                                         "number was found in sys.messages. If error is larger than 50000, make sure "
                                         "the user-defined message is added using sp_addmessage.")
                              .arg(number)
                              .arg(severity)
                              .arg(state)));
}

} // namespace localdb
