#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

// Points XDG_DATA_HOME (where the embedded server keeps its instances) at a fresh private folder
// for the lifetime of the object and restores the previous value after.
class ScopedDataHome
{
public:
    ScopedDataHome() : m_old(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", m_dir.path().toUtf8()); }
    ~ScopedDataHome() { qputenv("XDG_DATA_HOME", m_old); }
    ScopedDataHome(const ScopedDataHome &) = delete;
    ScopedDataHome &operator=(const ScopedDataHome &) = delete;
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};
