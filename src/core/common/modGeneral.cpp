#include "core/common/modGeneral.h"

QStringList VariantToStringArray(const QVariantList &source)
{
    QStringList out;
    out.reserve(source.size());
    out.append(QString());
    for (int i = 1; i < source.size(); ++i)
        out.append(source[i].toString());
    return out;
}

QList<QStringList> VariantToStringArray(const QList<QVariantList> &source)
{
    int columns = 0;
    for (const QVariantList &row : source)
        columns = std::max<int>(columns, row.size());
    QList<QStringList> out;
    out.reserve(source.size());
    for (int i = 0; i < source.size(); ++i) {
        QStringList row;
        row.reserve(columns);
        for (int j = 0; j < columns; ++j)
            row.append(i >= 1 && j >= 1 && j < source[i].size() ? source[i][j].toString() : QString());
        out.append(row);
    }
    return out;
}
