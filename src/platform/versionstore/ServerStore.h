#pragma once

#include <QString>

// Where a store on a PostgreSQL server lives, as its "srcsafe.ini" names it. No password: the
// server login comes from the user's libpq password or service file, or from the store login.
struct ServerStore
{
    QString host;     // name or address; empty: libpq's default (PGHOST, the local socket)
    int port = 0;     // 0: libpq's default
    QString database; // empty: libpq's default
    QString schema;   // the store's tables live in this schema; empty: "kovra_store"
    QString user;     // the server role; empty: libpq's default (PGUSER, the login name)
    QString service;  // a libpq service name (pg_service.conf), empty for none

    QString schemaName() const { return schema.isEmpty() ? QStringLiteral("kovra_store") : schema; }
    // "host:port/database (schema)", for messages.
    QString shown() const;
};
