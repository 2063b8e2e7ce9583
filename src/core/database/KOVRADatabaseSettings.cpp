#include "core/database/KOVRADatabaseSettings.h"

#include "core/common/ScreenMetrics.h"
#include "core/database/SettingRules.h"
#include "core/projects/RegistryLayout.h"
#include "platform/registry/Registry.h"

#include <QStringList>
#include <array>

using namespace SettingRules;

namespace {

constexpr qint32 HKCU = Registry::HKEY_CURRENT_USER;

using S = DatabaseSetting;
using R = SettingRule;
using L = SettingLimit;

// Value name, rule, default and limits of every setting, in the order of DatabaseSetting.
constexpr std::array<SettingSpec, 33> kSettings = {{
    {S::OpenMostRecent, "ProjectToOpen", R::Flag, 0},
    {S::WindowHeight, "WinHeight", R::Bounded, 8580, L::Fixed, 1000, L::ScreenHeightTwips},
    {S::WindowWidth, "WinWidth", R::Bounded, 10320, L::Fixed, 1000, L::ScreenWidthTwips},
    {S::WindowState, "WinState", R::StateRounded, 0},
    {S::DBTWidth, "DatabaseListWidth", R::Bounded, 2865, L::Fixed, 0, L::ScreenWidthTwips},
    {S::DBTVisible, "DatabaseList", R::Flag, 1},
    {S::ExtraPanelVisible, "ExtraInfo", R::Flag, 1},
    {S::ExtraPanelHeight, "ExtraInfoHeight", R::Bounded, -1, L::Fixed, 0, L::ScreenHeightPixels},
    {S::DiffLeft, "DiffLeft", R::Bounded, 100, L::Fixed, 0, L::ScreenWidthPixels},
    {S::DiffTop, "DiffTop", R::Bounded, 100, L::Fixed, 0, L::ScreenHeightPixels},
    {S::DiffRight, "DiffRight", R::Bounded, 600, L::DiffLeft, 0, L::ScreenWidthPixels},
    {S::DiffBottom, "DiffBottom", R::Bounded, 400, L::DiffTop, 0, L::ScreenHeightPixels},
    {S::DiffMaximized, "DiffMax", R::Flag, 0},
    {S::ShowMainStatusBar, "ShowMainStatusBar", R::Flag, 1},
    {S::ShowDescriptionPrompt, "ShowDescriptionPrompt", R::Flag, 0},
    {S::ShowDescriptionInDBT, "ShowDescriptionInDBT", R::Flag, 0},
    {S::ShowOwnerNameInName, "ItemOwnerName", R::Flag, 0},
    {S::ShowOwnerNameInProp, "ItemPropOwnerName", R::Flag, 0},
    {S::DocGenType, "DocGenType", R::OneOrDefault, 0},
    {S::DocGenFileName, "DocGenFileName", R::Text, 0},
    {S::DocGenTempalte, "DocGenTempalte", R::Text, 0},
    {S::ShowSaveChangesNew, "ShowSaveChangesPromptNew", R::Flag, 1},
    {S::ShowSaveChangesEdit, "ShowSaveChangesPromptEdit", R::Flag, 1},
    {S::ShowSaveChangesPermission, "ShowSaveChangesPermission", R::Choice012, 0},
    {S::SaveChangesEditDefault, "SaveChangesEditDefault", R::WholeAtLeastOne, 0},
    {S::SaveChangesNewDefault, "SaveChangesNewDefault", R::WholeAtLeastOne, 0},
    {S::ShowPermissionsOnNewObjectCreate, "ShowPermissionsOnNewObjectCreate", R::Flag, 0},
    {S::ShowCommentPrompt, "ShowCommentPrompt", R::Flag, 1},
    {S::ChildWindowState, "ChildWindowState", R::WholeState, 0},
    {S::ChildWindowWidth, "ChildWindowWidth", R::WholeAtLeastOne, 5000},
    {S::ChildWindowHeight, "ChildWindowHeight", R::WholeAtLeastOne, 5000},
    {S::ShowPermissionsInDBT, "ShowPermissionsInDBT", R::Choice012, 0},
    {S::ShowPermissionsInEditor, "ShowPermissionsInEditor", R::Choice012, 0},
}};

constexpr bool inSettingOrder()
{
    for (std::size_t i = 0; i < kSettings.size(); ++i)
        if (std::size_t(kSettings[i].setting) != i)
            return false;
    return std::size_t(S::ShowPermissionsInEditor) + 1 == kSettings.size();
}
static_assert(inSettingOrder(), "one row per setting, in the order of DatabaseSetting");

bool normalOrMaximised(qint32 v)
{
    return v == 0 || v == 2;
}

} // namespace

KOVRADatabaseSettings::KOVRADatabaseSettings(std::shared_ptr<Registry> registry) : m_registry(std::move(registry))
{}

std::span<const SettingSpec> KOVRADatabaseSettings::table()
{
    return kSettings;
}

const SettingSpec &KOVRADatabaseSettings::spec(DatabaseSetting setting)
{
    return kSettings[std::size_t(setting)];
}

double KOVRADatabaseSettings::limit(SettingLimit source, qint32 fixedValue) const
{
    const ScreenMetrics &m = ScreenMetrics::current();
    switch (source) {
    case L::Fixed:
        return fixedValue;
    case L::ScreenWidthTwips:
        return m.widthTwips();
    case L::ScreenHeightTwips:
        return m.heightTwips();
    case L::ScreenWidthPixels:
        return double(m.widthTwips()) / m.twipsPerPixelX();
    case L::ScreenHeightPixels:
        return double(m.heightTwips()) / m.twipsPerPixelY();
    case L::DiffLeft:
        return number(S::DiffLeft);
    case L::DiffTop:
        return number(S::DiffTop);
    }
    return fixedValue;
}

KOVRADatabaseSettings::KOVRADatabaseSettings() : KOVRADatabaseSettings(std::make_shared<Registry>()) {}

namespace {
QString windowsKey()
{
    return RegistryLayout::ProgramKey + QStringLiteral("\\Windows");
}
} // namespace

QByteArray KOVRADatabaseSettings::windowGeometry(const QString &name) const
{
    return QByteArray::fromBase64(m_registry->GetValue(HKCU, windowsKey(), name).toLatin1());
}

void KOVRADatabaseSettings::setWindowGeometry(const QString &name, const QByteArray &geometry)
{
    m_registry->WriteValue(HKCU, windowsKey(), name, QString::fromLatin1(geometry.toBase64()));
}

QString KOVRADatabaseSettings::stored(const SettingSpec &spec) const
{
    return m_registry->GetKeyData(HKCU, RegistryLayout::ProgramKey, /*GetValues=*/true, /*GetSubKeys=*/false)
        ->GetValueData(QLatin1String(spec.valueName));
}

void KOVRADatabaseSettings::store(const SettingSpec &spec, const QString &text)
{
    m_registry->WriteValue(HKCU, RegistryLayout::ProgramKey, QLatin1String(spec.valueName), text);
}

bool KOVRADatabaseSettings::flag(DatabaseSetting setting) const
{
    const SettingSpec &s = spec(setting);
    const QString text = stored(s);
    return s.defaultValue ? flagDefaultOn(text) : flagDefaultOff(text);
}

qint32 KOVRADatabaseSettings::number(DatabaseSetting setting) const
{
    const SettingSpec &s = spec(setting);
    const QString text = stored(s);
    std::optional<qint32> value;
    switch (s.rule) {
    case R::Flag:
        return flag(setting) ? 1 : 0;
    case R::Text:
        return s.defaultValue;
    case R::Choice012:
        return text == QLatin1String("1") || text == QLatin1String("2") ? choice012(text) : s.defaultValue;
    case R::OneOrDefault:
        return text == QLatin1String("1") ? 1 : s.defaultValue;
    case R::Bounded:
        value = screenBounded(text, limit(s.lower, s.lowerValue), limit(s.upper, 0));
        break;
    case R::StateRounded:
        value = rounded(text);
        if (value && !normalOrMaximised(*value))
            value.reset();
        break;
    case R::WholeState:
        value = wholeNumber(text);
        if (value && !normalOrMaximised(*value))
            value.reset();
        break;
    case R::WholeAtLeastOne:
        value = wholeNumber(text);
        if (value && *value < 1)
            value.reset();
        break;
    }
    return value.value_or(s.defaultValue);
}

QString KOVRADatabaseSettings::text(DatabaseSetting setting) const
{
    return stored(spec(setting));
}

void KOVRADatabaseSettings::setFlag(DatabaseSetting setting, bool value)
{
    store(spec(setting), flagText(value));
}

void KOVRADatabaseSettings::setNumber(DatabaseSetting setting, qint32 value)
{
    // A minimised main window is not remembered: the next start shows it as it was before.
    if (setting == S::WindowState && value == 1)
        return;
    store(spec(setting), QString::number(value));
}

void KOVRADatabaseSettings::setText(DatabaseSetting setting, const QString &value)
{
    store(spec(setting), value);
}

QString KOVRADatabaseSettings::diffRect() const
{
    return QStringLiteral("%1, %2, %3, %4")
        .arg(number(S::DiffLeft))
        .arg(number(S::DiffTop))
        .arg(number(S::DiffRight))
        .arg(number(S::DiffBottom));
}

void KOVRADatabaseSettings::SetDiffRect(const QString &value)
{
    const QStringList parts = value.split(QLatin1Char(','));
    const DatabaseSetting edges[] = {S::DiffLeft, S::DiffTop, S::DiffRight, S::DiffBottom};
    for (int i = 0; i < 4 && i < parts.size(); ++i)
        if (const std::optional<qint32> n = rounded(parts[i]))
            setNumber(edges[i], *n);
}
