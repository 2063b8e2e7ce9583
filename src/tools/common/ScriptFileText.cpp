#include "ScriptFileText.h"

#include <QStringDecoder>

namespace {

// The 1-based number of the first line that does not decode; 0 when every line does.
int firstBadLine(const QByteArray &bytes, QStringConverter::Encoding encoding)
{
    int line = 1;
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
        const QString decoded = decoder.decode(QByteArrayView(bytes).sliced(start, end - start));
        if (decoder.hasError())
            return line;
        start = end + 1;
        ++line;
    }
    return 0;
}

} // namespace

bool ScriptFileText::decode(const QByteArray &bytes, const QString &encoding, QString &text, QString &error)
{
    qsizetype length = 0;
    const auto room = [&text](qsizetype n) {
        text.resize(n);
        return text.data();
    };
    const bool decoded = decode(bytes, encoding, room, length, error);
    text.truncate(decoded ? length : 0);
    return decoded;
}

bool ScriptFileText::decode(const QByteArray &bytes, const QString &encoding,
                            const std::function<QChar *(qsizetype)> &room, qsizetype &length, QString &error)
{
    const auto decodeInto = [&](QStringDecoder &decoder) {
        QChar *start = room(decoder.requiredSpace(bytes.size()));
        length = decoder.appendToBuffer(start, bytes) - start;
        return !decoder.hasError();
    };
    if (!encoding.isEmpty()) {
        QStringDecoder decoder(encoding.toUtf8().constData());
        if (!decoder.isValid()) {
            error = QStringLiteral("%1 is not an encoding this program knows").arg(encoding);
            return false;
        }
        if (!decodeInto(decoder)) {
            error = QStringLiteral("the file is not valid %1").arg(encoding);
            return false;
        }
        return true;
    }
    QStringConverter::Encoding found = QStringConverter::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        found = QStringConverter::Utf16LE;
    else if (bytes.startsWith("\xFE\xFF"))
        found = QStringConverter::Utf16BE;
    QStringDecoder decoder(found);
    if (decodeInto(decoder))
        return true;
    if (found != QStringConverter::Utf8) {
        error = QStringLiteral("the file starts with a UTF-16 byte-order mark but is not valid UTF-16");
        return false;
    }
    error = QStringLiteral("line %1 is not valid UTF-8; name the file's encoding with --encoding "
                           "(for example --encoding windows-1252)")
                .arg(firstBadLine(bytes, found));
    return false;
}
