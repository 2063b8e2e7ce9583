#pragma once

#include <QString>

// Where the program keeps its settings and its project list: text values and one numbered
// sub-key per project below this key of HKEY_CURRENT_USER.
namespace RegistryLayout {
inline const QString ProgramKey = QStringLiteral("Software\\Zenquil");
} // namespace RegistryLayout
