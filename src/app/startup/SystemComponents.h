#pragma once

#include <QList>
#include <QString>
#include <functional>

// One component the program loads at run time and cannot work without. find() answers the version
// present, or "" when the component cannot be loaded.
struct SystemComponent
{
    QString name;          // the row name shown when it is missing
    QString minVersion;    // shown only; any version found passes
    QString downloadPage;  // where it is obtained
    std::function<QString()> find;
};

// The components of this build, in the order they are checked: the version store's SQL engine, the
// ODBC driver manager that the data-access layer loads, and the XML parser.
QList<SystemComponent> requiredSystemComponents();
