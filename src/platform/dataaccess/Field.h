#pragma once

#include <QString>
#include <QVariant>

// One column of the current row of a Recordset: its name and its value (a null QVariant for NULL).
struct Field
{
    QString Name;
    QVariant Value;
};
