#pragma once

#include <QString>

// One version of one version-store item, filled once by the connection that read the history.
class KOVRAHistoryData
{
public:
    int VersionNumber() const { return m_versionNumber; }
    const QString &UserName() const { return m_userName; }
    const QString &Action() const { return m_action; }
    const QString &VersionDate() const { return m_versionDate; }
    const QString &Comment() const { return m_comment; }
    bool IsLabel() const { return m_isLabel; }
    const QString &LabelComment() const { return m_labelComment; }

    void SetVersionNumber(int v) { m_versionNumber = v; }
    void SetUserName(const QString &v) { m_userName = v; }
    // Also decides IsLabel: a label's action text begins with "Label" (letter case counts).
    void SetAction(const QString &v)
    {
        m_action = v;
        m_isLabel = v.startsWith(QLatin1String("Label"));
    }
    void SetVersionDate(const QString &v) { m_versionDate = v; }
    void SetComment(const QString &v) { m_comment = v; }
    void SetIsLabel(bool v) { m_isLabel = v; }
    void SetLabelComment(const QString &v) { m_labelComment = v; }

private:
    int m_versionNumber = 0;
    QString m_userName;
    QString m_action;
    QString m_versionDate;
    QString m_comment;
    bool m_isLabel = false;
    QString m_labelComment;
};
