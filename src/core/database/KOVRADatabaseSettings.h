#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <memory>
#include <span>

class Registry;

// The user settings kept as text values of the program's registry key.
enum class DatabaseSetting {
    OpenMostRecent,
    WindowHeight,
    WindowWidth,
    WindowState,
    DBTWidth,
    DBTVisible,
    ExtraPanelVisible,
    ExtraPanelHeight,
    DiffLeft,
    DiffTop,
    DiffRight,
    DiffBottom,
    DiffMaximized,
    ShowMainStatusBar,
    ShowDescriptionPrompt,
    ShowDescriptionInDBT,
    ShowOwnerNameInName,
    ShowOwnerNameInProp,
    DocGenType,
    DocGenFileName,
    DocGenTempalte,
    ShowSaveChangesNew,
    ShowSaveChangesEdit,
    ShowSaveChangesPermission,
    SaveChangesEditDefault,
    SaveChangesNewDefault,
    ShowPermissionsOnNewObjectCreate,
    ShowCommentPrompt,
    ChildWindowState,
    ChildWindowWidth,
    ChildWindowHeight,
    ShowPermissionsInDBT,
    ShowPermissionsInEditor,
};

// How editor windows open: the values stored as ChildWindowState (its rule reads any other text
// as Normal).
enum class ChildWindowShow : qint32 {
    Normal = 0,
    Maximised = 2,
};

// How a setting's stored text is read back; a text the rule does not accept reads as the default.
enum class SettingRule {
    Flag,            // the default unless the text is exactly the other flag ("1" or "0")
    Text,            // as stored
    Choice012,       // 1 for "1", 2 for "2", otherwise the default
    OneOrDefault,    // 1 for "1", otherwise the default
    Bounded,         // a number rounded to whole, strictly between the lower and upper limits
    StateRounded,    // a number rounded to whole, 0 or 2
    WholeState,      // a number equal to a whole 0 or 2
    WholeAtLeastOne, // a number equal to a whole of at least 1
};

// Where a limit of a bounded setting comes from: a fixed number, the installed screen's size (in
// twips or pixels), or another setting as it reads now.
enum class SettingLimit {
    Fixed,
    ScreenWidthTwips,
    ScreenHeightTwips,
    ScreenWidthPixels,
    ScreenHeightPixels,
    DiffLeft,
    DiffTop,
};

struct SettingSpec
{
    DatabaseSetting setting;
    const char *valueName;
    SettingRule rule;
    qint32 defaultValue; // flags: 1 on, 0 off
    SettingLimit lower = SettingLimit::Fixed;
    qint32 lowerValue = 0;
    SettingLimit upper = SettingLimit::Fixed;
};

// The user settings of the current database object, read and written through one table of value
// name, rule, default and limits. Not cached: each read takes the registry as it is now, each change
// is handed to the registry at once; a value that is missing or not accepted reads as the setting's
// default. Sizes are in twips (15 per pixel at the usual resolution), except ExtraPanelHeight and
// the diff rectangle, which are in pixels.
class KOVRADatabaseSettings
{
public:
    explicit KOVRADatabaseSettings(std::shared_ptr<Registry> registry);
    // On the user's own registry file, for windows that live without an open database.
    KOVRADatabaseSettings();

    // One row per setting, in the order of DatabaseSetting.
    static std::span<const SettingSpec> table();
    static const SettingSpec &spec(DatabaseSetting setting);
    // The limit's number now (the screen as installed, the other setting as stored).
    double limit(SettingLimit source, qint32 fixedValue) const;

    bool flag(DatabaseSetting setting) const;
    qint32 number(DatabaseSetting setting) const;
    QString text(DatabaseSetting setting) const;
    void setFlag(DatabaseSetting setting, bool value);
    void setNumber(DatabaseSetting setting, qint32 value);
    void setText(DatabaseSetting setting, const QString &value);

    // "left, top, right, bottom"; a change sets each of the four that its comma-separated parts
    // give as numbers.
    QString diffRect() const;
    void SetDiffRect(const QString &value);

    // The geometry of a top-level window (as QWidget::saveGeometry gives it) kept under `name`,
    // below the program's key; empty when none is kept.
    QByteArray windowGeometry(const QString &name) const;
    void setWindowGeometry(const QString &name, const QByteArray &geometry);

private:
    QString stored(const SettingSpec &spec) const;
    void store(const SettingSpec &spec, const QString &text);

    std::shared_ptr<Registry> m_registry;
};
