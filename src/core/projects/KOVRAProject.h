#pragma once

#include "core/projects/SQLConnectionSettings.h"
#include "core/projects/VSSConnectionSettings.h"

#include <QString>
#include <memory>

class KOVRASQL;
class KOVRAVSS;

// One configured project: its name, its place in the stored project list, and what ties it to one
// SQL Server database and one version-store project.
class KOVRAProject
{
public:
    const QString &Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    // 1..n: the number of the project in the stored list, 1 the most recently opened; -1 a project
    // not yet stored; 0 a fresh record.
    qint32 Sequence() const { return m_sequence; }
    void SetSequence(qint32 sequence) { m_sequence = sequence; }

    // True only on the record handed out as the project to open at start.
    bool Default() const { return m_default; }
    void SetDefault(bool isDefault) { m_default = isDefault; }

    // The project's two connections; assigning one replaces it.
    const std::shared_ptr<KOVRAVSS> &VSS() const { return m_vss; }
    void SetVSS(std::shared_ptr<KOVRAVSS> vss) { m_vss = std::move(vss); }
    const std::shared_ptr<KOVRASQL> &SQL() const { return m_sql; }
    void SetSQL(std::shared_ptr<KOVRASQL> sql) { m_sql = std::move(sql); }

    // The connection settings the project list stores.
    SQLConnectionSettings &SQLSettings() { return m_sqlSettings; }
    const SQLConnectionSettings &SQLSettings() const { return m_sqlSettings; }
    VSSConnectionSettings &VSSSettings() { return m_vssSettings; }
    const VSSConnectionSettings &VSSSettings() const { return m_vssSettings; }

private:
    QString m_name;
    qint32 m_sequence = 0;
    bool m_default = false;
    std::shared_ptr<KOVRAVSS> m_vss;
    std::shared_ptr<KOVRASQL> m_sql;
    SQLConnectionSettings m_sqlSettings;
    VSSConnectionSettings m_vssSettings;
};
