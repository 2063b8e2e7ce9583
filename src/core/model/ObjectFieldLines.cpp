#include "core/model/ObjectFieldLines.h"

#include "core/connections/KOVRASQL.h"
#include "core/model/KOVRAIcons.h"
#include "platform/dataaccess/Recordset.h"

namespace {

QString typeLine(const Recordset &rs)
{
    return SqlTypeLine(rs.Value(QStringLiteral("ColType")).toString(), rs.Value(QStringLiteral("ColLength")).toInt(),
                       rs.Value(QStringLiteral("ColXprec")).toInt(), rs.Value(QStringLiteral("ColScale")).toInt());
}

} // namespace

QString SqlTypeLine(const QString &type, int lengthInBytes, int precision, int scale)
{
    const QString name = type.toLower();
    if (name == QLatin1String("numeric") || name == QLatin1String("decimal"))
        return type + QStringLiteral("(%1, %2)").arg(precision).arg(scale);
    const bool wide = name == QLatin1String("nchar") || name == QLatin1String("nvarchar");
    if (!wide && name != QLatin1String("char") && name != QLatin1String("varchar"))
        return type;
    if (lengthInBytes < 0)
        return type + QStringLiteral("(max)");
    return type + QStringLiteral("(%1)").arg(wide ? lengthInBytes / 2 : lengthInBytes);
}

KOVRAFields ReadObjectFields(KOVRASQL &sql, const QString &query, const QString &blankFieldDisplayName,
                             bool bIncludeNullable)
{
    KOVRAFields fields;
    auto rs = sql.OpenRecordset(query);
    if (!rs || !rs->IsOpen())
        return fields;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        QString name = rs->Value(QStringLiteral("ColName")).toString();
        const bool blank = name.isEmpty();
        if (blank)
            name = blankFieldDisplayName;
        if (name.isEmpty() || fields.Contains(name))
            continue;
        const auto &field = fields.Add(name);
        field->Children().Add(typeLine(*rs));
        if (!blank && bIncludeNullable)
            field->Children().Add(rs->Value(QStringLiteral("ColNullable")).toInt() != 0
                                      ? QStringLiteral("Nullable")
                                      : QStringLiteral("Not Nullable"));
    }
    return fields;
}

QString IconName(const KOVRAIcons *icons, const QString &key)
{
    return icons ? icons->Item(key)->Name() : QStringLiteral("-");
}

void AppendLine(KOVRADBTItems &lines, const QString &key, const QString &text, const QString &imageName)
{
    const auto &line = lines.Add(key);
    line->SetText(text);
    line->SetImageName(imageName);
}

void AppendFieldLines(KOVRADBTItems &lines, const QString &dbid, const KOVRAFields &fields, const KOVRAIcons *icons)
{
    const QString fieldImage = IconName(icons, QStringLiteral("FIELD"));
    const QString dataImage = IconName(icons, QStringLiteral("FIELDDATA"));
    int i = 0;
    for (const auto &field : fields) {
        const QString key = QStringLiteral("F%1_field_%2").arg(dbid).arg(++i);
        const auto &line = lines.Add(key);
        line->SetText(field->Name());
        line->SetImageName(fieldImage);
        int j = 0;
        for (const auto &child : field->Children())
            AppendLine(line->Children(), key + QStringLiteral("_%1").arg(++j), child->Name(), dataImage);
    }
}

void AppendPermissionNode(KOVRADBTItems &lines, const QString &dbid, const KOVRAIcons *icons)
{
    const QString key = QStringLiteral("P") + dbid;
    const auto &node = lines.Add(key);
    node->SetText(QStringLiteral("Permission"));
    node->SetTag(QStringLiteral("Permission"));
    node->SetImageName(IconName(icons, QStringLiteral("PERMISSIONS")));
    const auto &placeholder = node->Children().Add(key + QStringLiteral("_temp"));
    placeholder->SetTag(QStringLiteral("temp"));
}

const std::shared_ptr<KOVRADBTItem> &AppendExpandableNode(KOVRADBTItems &nodes, const QString &key, const QString &text,
                                                          const QString &imageName, const QString &tag)
{
    const auto &node = nodes.Add(key);
    node->SetText(text);
    node->SetImageName(imageName);
    node->SetTag(tag);
    node->Children().Add(key + QStringLiteral("_tmp"))->SetTag(QStringLiteral("temp"));
    return node;
}
