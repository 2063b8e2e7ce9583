#pragma once

#include <QList>
#include <QString>

// An ODBC connection text as an ordered list of attributes. Keys compare without regard to letter
// case. Values that hold ";", "{", "}" or blanks at either end are written inside braces (with "}"
// doubled), so a password or a database name can never add or change an attribute.
class ConnectionText
{
public:
    struct Attribute
    {
        QString key;
        QString value;
    };

    // Reads "key=value;key={value};...". A braced value runs to the first "}" that is not doubled.
    // Pieces without "=" are ignored.
    static ConnectionText parse(const QString &text);

    // The value, or "" when the key is missing.
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    // Replaces the value of an existing key in place, or appends the attribute.
    void set(const QString &key, const QString &value);
    void remove(const QString &key);
    const QList<Attribute> &attributes() const { return m_attributes; }

    // "key=value;" for every attribute, values quoted where needed.
    QString toString() const;

    // The text for the "SQL Server" driver: Windows authentication (Trusted_Connection=yes) or a
    // login with its password. Every value is quoted where needed.
    static ConnectionText forSqlServer(const QString &server, const QString &database, const QString &login,
                                       const QString &password, bool trusted);

    static bool needsBraces(const QString &value);
    static QString quoteValue(const QString &value);

private:
    int indexOf(const QString &key) const;
    QList<Attribute> m_attributes;
};
