#pragma once

#include <QMap>
#include <QString>

// The help context F1 opens in each window of the catalogue (0: none).
inline QMap<QString, int> helpContextsOfWindows()
{
    return {
        {QStringLiteral("about"), 0},
        {QStringLiteral("system"), 1},
        {QStringLiteral("startup"), 1},
        {QStringLiteral("sql-password"), 11},
        {QStringLiteral("store-password"), 11},
        {QStringLiteral("store-new-project"), 10},
        {QStringLiteral("store-project-browser"), 10},
        {QStringLiteral("project-browser"), 21},
        {QStringLiteral("project-details"), 22},
        {QStringLiteral("options"), 24}, // no category selected yet
        {QStringLiteral("text-editor"), 35},
        {QStringLiteral("permission-editor"), 39},
        {QStringLiteral("query-window"), 56},
        {QStringLiteral("query-results"), 56},
        {QStringLiteral("history"), 48},
        {QStringLiteral("description"), 36},
        {QStringLiteral("save-prompt"), 29},
        {QStringLiteral("rename"), 45},
        {QStringLiteral("undelete"), 47},
        {QStringLiteral("sync-process"), 50},
        {QStringLiteral("sync-results"), 50},
        {QStringLiteral("sync-differences"), 50},
        {QStringLiteral("script-wizard"), 62},
        {QStringLiteral("script-wizard-custom-list"), 62},
        {QStringLiteral("documentation-start"), 60},
        {QStringLiteral("documentation-progress"), 59},
        {QStringLiteral("module-manager"), 61},
        {QStringLiteral("module"), 61},
    };
}
