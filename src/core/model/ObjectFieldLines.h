#pragma once

#include "core/model/KOVRADBTItem.h"
#include "core/model/KOVRAField.h"

#include <QString>

class KOVRAIcons;
class KOVRASQL;

// The column list shared by the versioned and the read-only object.

// The type line of a column or parameter as it was declared: "decimal(p, s)" and "numeric(p, s)";
// "char(n)", "varchar(n)", "nchar(n)", "nvarchar(n)" with n in characters (the catalogue counts
// bytes, two per nchar/nvarchar character) or "max" for a length of -1; any other type by name alone.
QString SqlTypeLine(const QString &type, int lengthInBytes, int precision, int scale);

// Runs the column query (ColName, ColLength, ColXprec, ColScale, ColNullable, ColType per row) and
// answers one field per named column with its type line and, for a named row when
// bIncludeNullable, its nullability line. A row without a name takes blankFieldDisplayName and
// gets no nullability line; it is left out while that name is "". Query errors reach the caller.
KOVRAFields ReadObjectFields(KOVRASQL &sql, const QString &query, const QString &blankFieldDisplayName,
                             bool bIncludeNullable);

// Appends one line per field ("F<DBID>_field_<i>", image FIELD) with its children as lines
// ("<field key>_<j>", image FIELDDATA).
void AppendFieldLines(KOVRADBTItems &lines, const QString &dbid, const KOVRAFields &fields, const KOVRAIcons *icons);

// Appends the permissions node "P<DBID>" (tag "Permission") with its unexpanded placeholder.
void AppendPermissionNode(KOVRADBTItems &lines, const QString &dbid, const KOVRAIcons *icons);

// Appends a line keyed prefix + DBID with text and image.
void AppendLine(KOVRADBTItems &lines, const QString &key, const QString &text, const QString &imageName);

// Appends a tree node that can be expanded: key, text, image and tag, with one placeholder child
// (key + "_tmp", tag "temp"). Answers the node.
const std::shared_ptr<KOVRADBTItem> &AppendExpandableNode(KOVRADBTItems &nodes, const QString &key, const QString &text,
                                                          const QString &imageName, const QString &tag);

// The registered name of an icon key, "-" when it is not registered or there is no registry.
QString IconName(const KOVRAIcons *icons, const QString &key);
