#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// The text of a script file as the tools read it. A byte-order mark decides the encoding (UTF-8,
// UTF-16 little- or big-endian); without one the file must be valid UTF-8, so that text in another
// encoding is never stored with replacement characters. When the user names the file's encoding,
// that encoding is used instead (a leading byte-order mark of it is dropped).
class ScriptFileText
{
public:
    // Answers false with a message naming the first line that does not decode, or the encoding
    // name that is not known.
    static bool decode(const QByteArray &bytes, const QString &encoding, QString &text, QString &error);
    // The same into memory the caller provides: room(n) answers space for n UTF-16 code units, of
    // which the text then takes the first `length`.
    static bool decode(const QByteArray &bytes, const QString &encoding, const std::function<QChar *(qsizetype)> &room,
                       qsizetype &length, QString &error);
};
