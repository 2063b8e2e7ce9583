#pragma once

#include <QString>
#include <memory>

class KOVRAVSS;

// One item of a version-store listing and who holds it checked out. A plain value: reading it
// never goes back to the store.
class KOVRAVSSItem
{
public:
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // The connection's own user name when the current user holds the item, otherwise the holders
    // joined by ", "; "" when nobody holds it.
    const QString &CheckedOutBy() const { return m_checkedOutBy; }
    void SetCheckedOutBy(const QString &who) { m_checkedOutBy = who; }
    bool IsCheckedOut() const { return !m_checkedOutBy.isEmpty(); }

    const std::shared_ptr<KOVRAVSS> &ActiveVSSConnection() const { return m_connection; }

private:
    friend class KOVRAVSS;
    friend class KOVRAVSSItems;
    void SetActiveVSSConnection(std::shared_ptr<KOVRAVSS> connection) { m_connection = std::move(connection); }

    QString m_name;
    QString m_checkedOutBy;
    std::shared_ptr<KOVRAVSS> m_connection;
};
