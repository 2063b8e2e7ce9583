#pragma once

#include <QDateTime>
#include <QString>

// One user's hold on a file.
class VssCheckout
{
public:
    VssCheckout(QString userName, QDateTime date, QString localSpec, QString comment)
        : m_userName(std::move(userName)), m_date(std::move(date)), m_localSpec(std::move(localSpec)),
          m_comment(std::move(comment))
    {}
    const QString &Username() const { return m_userName; }
    const QDateTime &Date() const { return m_date; }
    const QString &LocalSpec() const { return m_localSpec; }
    const QString &Comment() const { return m_comment; }

private:
    QString m_userName;
    QDateTime m_date;
    QString m_localSpec;
    QString m_comment;
};
