// The user settings of KOVRADatabase: text values of the program's registry key.
#include "core/model/KOVRADatabase.h"

#include "core/common/ScreenMetrics.h"
#include "core/model/SettingRules.h"
#include "core/projects/RegistryLayout.h"
#include "platform/registry/Registry.h"

#include <functional>

using namespace SettingRules;

namespace {

constexpr qint32 HKCU = Registry::HKEY_CURRENT_USER;

double screenWidthTwips()
{
    return ScreenMetrics::current().widthTwips();
}
double screenHeightTwips()
{
    return ScreenMetrics::current().heightTwips();
}
double screenWidthPixels()
{
    const ScreenMetrics &m = ScreenMetrics::current();
    return double(m.widthTwips()) / m.twipsPerPixelX();
}
double screenHeightPixels()
{
    const ScreenMetrics &m = ScreenMetrics::current();
    return double(m.heightTwips()) / m.twipsPerPixelY();
}

qint32 wholeOr(const QString &text, qint32 fallback, const std::function<bool(qint32)> &accept)
{
    const std::optional<qint32> value = wholeNumber(text);
    return value && accept(*value) ? *value : fallback;
}

bool atLeastOne(qint32 v)
{
    return v >= 1;
}
bool normalOrMaximised(qint32 v)
{
    return v == 0 || v == 2;
}

} // namespace

QString KOVRADatabase::setting(const QString &valueName) const
{
    return m_registry->GetKeyData(HKCU, RegistryLayout::ProgramKey, true, false)->GetValueData(valueName);
}

void KOVRADatabase::writeSetting(const QString &valueName, const QString &text)
{
    m_registry->WriteValue(HKCU, RegistryLayout::ProgramKey, valueName, text);
}

bool KOVRADatabase::flagSetting(const QString &valueName, bool defaultOn) const
{
    const QString text = setting(valueName);
    return defaultOn ? flagDefaultOn(text) : flagDefaultOff(text);
}

qint32 KOVRADatabase::boundedSetting(const QString &valueName, qint32 fallback, double lower, double upper) const
{
    return screenBounded(setting(valueName), lower, upper).value_or(fallback);
}

#define KOVRA_FLAG_SETTING(Property, ValueName, DefaultOn)                                                             \
    bool KOVRADatabase::Property() const                                                                               \
    {                                                                                                                  \
        return flagSetting(QStringLiteral(ValueName), DefaultOn);                                                      \
    }                                                                                                                  \
    void KOVRADatabase::Set##Property(bool value)                                                                      \
    {                                                                                                                  \
        writeSetting(QStringLiteral(ValueName), flagText(value));                                                      \
    }

#define KOVRA_CHOICE_SETTING(Property, ValueName)                                                                      \
    qint16 KOVRADatabase::Property() const                                                                             \
    {                                                                                                                  \
        return choice012(setting(QStringLiteral(ValueName)));                                                          \
    }                                                                                                                  \
    void KOVRADatabase::Set##Property(qint16 value)                                                                    \
    {                                                                                                                  \
        writeSetting(QStringLiteral(ValueName), QString::number(value));                                               \
    }

#define KOVRA_NUMBER_WRITER(Property, Type, ValueName)                                                                 \
    void KOVRADatabase::Set##Property(Type value)                                                                      \
    {                                                                                                                  \
        writeSetting(QStringLiteral(ValueName), QString::number(value));                                               \
    }

// A number kept strictly between two bounds; the setter's name is given as the diff rectangle's
// properties are spelled with a small letter.
#define KOVRA_BOUNDED_SETTING(Property, Setter, ValueName, Default, Lower, Upper)                                      \
    qint32 KOVRADatabase::Property() const                                                                             \
    {                                                                                                                  \
        return boundedSetting(QStringLiteral(ValueName), Default, Lower, Upper);                                       \
    }                                                                                                                  \
    void KOVRADatabase::Set##Setter(qint32 value)                                                                      \
    {                                                                                                                  \
        writeSetting(QStringLiteral(ValueName), QString::number(value));                                               \
    }

#define KOVRA_WHOLE_SETTING(Property, ValueName, Default, Accept)                                                      \
    qint32 KOVRADatabase::Property() const                                                                             \
    {                                                                                                                  \
        return wholeOr(setting(QStringLiteral(ValueName)), Default, Accept);                                           \
    }                                                                                                                  \
    KOVRA_NUMBER_WRITER(Property, qint32, ValueName)

KOVRA_FLAG_SETTING(OpenMostRecent, "ProjectToOpen", false)

KOVRA_BOUNDED_SETTING(WindowHeight, WindowHeight, "WinHeight", 8580, 1000, screenHeightTwips())

KOVRA_BOUNDED_SETTING(WindowWidth, WindowWidth, "WinWidth", 10320, 1000, screenWidthTwips())

qint32 KOVRADatabase::WindowState() const
{
    const std::optional<qint32> value = rounded(setting(QStringLiteral("WinState")));
    return value && normalOrMaximised(*value) ? *value : 0;
}
void KOVRADatabase::SetWindowState(qint32 value)
{
    if (value != 1)
        writeSetting(QStringLiteral("WinState"), QString::number(value));
}

KOVRA_BOUNDED_SETTING(DBTWidth, DBTWidth, "DatabaseListWidth", 2865, 0, screenWidthTwips())

KOVRA_FLAG_SETTING(DBTVisible, "DatabaseList", true)
KOVRA_FLAG_SETTING(ExtraPanelVisible, "ExtraInfo", true)

KOVRA_BOUNDED_SETTING(ExtraPanelHeight, ExtraPanelHeight, "ExtraInfoHeight", -1, 0, screenHeightPixels())

QString KOVRADatabase::diffRect() const
{
    return QStringLiteral("%1, %2, %3, %4").arg(diffLeft()).arg(diffTop()).arg(diffRight()).arg(diffBottom());
}
void KOVRADatabase::SetDiffRect(const QString &value)
{
    // A switch rather than a table of member-function pointers: GCC's bounds sanitizer misreads an
    // index into such a table.
    const QStringList parts = value.split(QLatin1Char(','));
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        const std::optional<qint32> number = rounded(parts[i]);
        if (!number)
            continue;
        switch (i) {
        case 0:
            SetDiffLeft(*number);
            break;
        case 1:
            SetDiffTop(*number);
            break;
        case 2:
            SetDiffRight(*number);
            break;
        default:
            SetDiffBottom(*number);
            break;
        }
    }
}

KOVRA_BOUNDED_SETTING(diffLeft, DiffLeft, "DiffLeft", 100, 0, screenWidthPixels())

KOVRA_BOUNDED_SETTING(diffTop, DiffTop, "DiffTop", 100, 0, screenHeightPixels())

KOVRA_BOUNDED_SETTING(diffRight, DiffRight, "DiffRight", 600, diffLeft(), screenWidthPixels())

KOVRA_BOUNDED_SETTING(diffBottom, DiffBottom, "DiffBottom", 400, diffTop(), screenHeightPixels())

bool KOVRADatabase::diffMaximized() const
{
    return flagSetting(QStringLiteral("DiffMax"), false);
}
void KOVRADatabase::SetDiffMaximized(bool value)
{
    writeSetting(QStringLiteral("DiffMax"), flagText(value));
}

KOVRA_FLAG_SETTING(ShowMainStatusBar, "ShowMainStatusBar", true)
KOVRA_FLAG_SETTING(ShowDescriptionPrompt, "ShowDescriptionPrompt", false)
KOVRA_FLAG_SETTING(ShowDescriptionInDBT, "ShowDescriptionInDBT", false)
KOVRA_FLAG_SETTING(ShowOwnerNameInName, "ItemOwnerName", false)
KOVRA_FLAG_SETTING(ShowOwnerNameInProp, "ItemPropOwnerName", false)

qint16 KOVRADatabase::DocGenType() const
{
    return setting(QStringLiteral("DocGenType")) == QLatin1String("1") ? 1 : 0;
}
KOVRA_NUMBER_WRITER(DocGenType, qint16, "DocGenType")

QString KOVRADatabase::DocGenFileName() const
{
    return setting(QStringLiteral("DocGenFileName"));
}
void KOVRADatabase::SetDocGenFileName(const QString &value)
{
    writeSetting(QStringLiteral("DocGenFileName"), value);
}
QString KOVRADatabase::DocGenTempalte() const
{
    return setting(QStringLiteral("DocGenTempalte"));
}
void KOVRADatabase::SetDocGenTempalte(const QString &value)
{
    writeSetting(QStringLiteral("DocGenTempalte"), value);
}

KOVRA_FLAG_SETTING(ShowSaveChangesNew, "ShowSaveChangesPromptNew", true)
KOVRA_FLAG_SETTING(ShowSaveChangesEdit, "ShowSaveChangesPromptEdit", true)
KOVRA_CHOICE_SETTING(ShowSaveChangesPermission, "ShowSaveChangesPermission")

KOVRA_WHOLE_SETTING(SaveChangesEditDefault, "SaveChangesEditDefault", 0, atLeastOne)

KOVRA_WHOLE_SETTING(SaveChangesNewDefault, "SaveChangesNewDefault", 0, atLeastOne)

KOVRA_FLAG_SETTING(ShowPermissionsOnNewObjectCreate, "ShowPermissionsOnNewObjectCreate", false)
KOVRA_FLAG_SETTING(ShowCommentPrompt, "ShowCommentPrompt", true)

KOVRA_WHOLE_SETTING(ChildWindowState, "ChildWindowState", 0, normalOrMaximised)

KOVRA_WHOLE_SETTING(ChildWindowWidth, "ChildWindowWidth", 5000, atLeastOne)

KOVRA_WHOLE_SETTING(ChildWindowHeight, "ChildWindowHeight", 5000, atLeastOne)

KOVRA_CHOICE_SETTING(ShowPermissionsInDBT, "ShowPermissionsInDBT")
KOVRA_CHOICE_SETTING(ShowPermissionsInEditor, "ShowPermissionsInEditor")
