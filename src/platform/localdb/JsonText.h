#pragma once

#include <QList>
#include <QString>

namespace localdb {

// A member of a JSON object or array: its key (an array's index as text) and its value as written.
struct JsonMember
{
    QString key;
    QString text;
};

// The text of a JSON string as written (quotes and escapes included).
QString decodedJsonString(const QString &written);
// The members of the object or array at path ("[lax|strict] $...") in json (JsonBuiltins.cpp):
// none where a lax path names nothing; 13609 for text that is no JSON, 13607 for a bad path, 13608
// where a strict one names nothing, 13611 where it names a scalar.
// container, when given, receives the object's or array's text as written.
QList<JsonMember> openJsonMembers(const QString &json, const QString &path, QString *container = nullptr);

} // namespace localdb
