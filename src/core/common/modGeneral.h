#pragma once

#include <QList>
#include <QStringList>
#include <QVariantList>

// Loosely typed tables to text tables, keeping the convention that index 0 of every dimension is
// empty and the elements stand from 1. The source's element 0 (row 0, column 0) is ignored.
QStringList VariantToStringArray(const QVariantList &source);
QList<QStringList> VariantToStringArray(const QList<QVariantList> &source);
