#pragma once

#include <QString>

// The rights of one grantee on one object, as read by KOVRAPermissions and edited by the
// permission editor. Each right holds a state: 0 no permission, 1 granted, 2 denied, 3 leave
// unchanged. Rights are numbered 1 EXECUTE, 2 SELECT, 3 INSERT, 4 UPDATE, 5 DELETE, 6 REFERENCES.
//
// Beside the states the record remembers which granted rights the grantee may pass on (a grant
// WITH GRANT OPTION), so that writing the list back keeps that option instead of dropping it.
class KOVRAPermission
{
public:
    enum Right { Execute = 1, Select = 2, Insert = 3, Update = 4, Delete = 5, References = 6 };

    const QString &Name() const { return m_name; }
    bool IsRole() const { return m_isRole; }
    bool IsOwner() const { return m_isOwner; }
    bool HasExecuteOnly() const { return m_hasExecuteOnly; }
    bool HasExecAndRefOnly() const { return m_hasExecAndRefOnly; }
    // True when any of the six states is not 0.
    bool HasAnyPermissionSet() const;
    qint32 HasSelect() const { return m_states[Select]; }
    qint32 HasInsert() const { return m_states[Insert]; }
    qint32 HasUpdate() const { return m_states[Update]; }
    qint32 HasDelete() const { return m_states[Delete]; }
    qint32 HasReferences() const { return m_states[References]; }
    qint32 HasExecute() const { return m_states[Execute]; }

    void SetName(const QString &v) { m_name = v; }
    void SetIsRole(bool v) { m_isRole = v; }
    void SetIsOwner(bool v) { m_isOwner = v; }
    void SetHasExecuteOnly(bool v) { m_hasExecuteOnly = v; }
    void SetHasExecAndRefOnly(bool v) { m_hasExecAndRefOnly = v; }
    void SetHasSelect(qint32 v) { m_states[Select] = v; }
    void SetHasInsert(qint32 v) { m_states[Insert] = v; }
    void SetHasUpdate(qint32 v) { m_states[Update] = v; }
    void SetHasDelete(qint32 v) { m_states[Delete] = v; }
    void SetHasReferences(qint32 v) { m_states[References] = v; }
    void SetHasExecute(qint32 v) { m_states[Execute] = v; }

    // A right by its number (1..6); other numbers read 0 and are not stored.
    qint32 State(int right) const { return validRight(right) ? m_states[right] : 0; }
    void SetState(int right, qint32 state);
    bool HasGrantOption(int right) const { return validRight(right) && m_grantOption[right]; }
    void SetGrantOption(int right, bool v);

    // The rights the grantee's kind offers, in statement order: EXECUTE; or EXECUTE and
    // REFERENCES; or SELECT, INSERT, UPDATE, DELETE and REFERENCES.
    QList<int> Rights() const;
    // The keyword of a right ("EXECUTE", ...), "" for another number.
    static QString RightName(int right);

private:
    static bool validRight(int right) { return right >= Execute && right <= References; }

    QString m_name;
    bool m_isRole = false;
    bool m_isOwner = false;
    bool m_hasExecuteOnly = false;
    bool m_hasExecAndRefOnly = false;
    qint32 m_states[References + 1] = {};
    bool m_grantOption[References + 1] = {};
};
