#pragma once

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QStringList>
#include <functional>

class KOVRADatabase;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QListView;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTimer;
class QTreeView;
class SQLTextEditor;

// The modal Options dialog: the user settings the database object keeps and the default texts of
// the editable object kinds. Every value is read and written through the database object; the
// default texts are edited in memory and written with SetDefaultText, with no scratch file.
//
// The dialog tracks unsaved changes: Apply is enabled exactly while there are some, and closing
// with changes asks "Would you like to save the changes made?" (Yes saves, No discards, Cancel
// stays open). OK saves everything, changed or not.
class frmOptions : public QDialog
{
    Q_OBJECT
public:
    // What the dialog does to the rest of the program after it saved.
    struct Hooks
    {
        std::function<void(bool)> showMainStatusBar;  // the main window's status bar, at once
        std::function<void()> refreshForms;           // every editor window's caption
        std::function<void()> refreshActiveStatusBar; // the active editor window's status bar
        std::function<QIcon(const QString &)> icon;   // the program's icons by key
    };

    frmOptions(KOVRADatabase &database, Hooks hooks, QWidget *parent = nullptr);

    // Loads the settings, shows the dialog modally and returns when it closes.
    void ShowOptions();
    // Writes every setting and every kind's default text; returns true.
    bool SaveSettings();
    bool IsDirty() const { return m_dirty; }
    // Shows the page with this tag ("GENERAL", "VIEW", ...); a tag of no page hides them all.
    void ShowFrame(const QString &frameTag);
    // The help context of the selected category, 24 when none is selected.
    int HelpContext() const;
    // The tag the tag list's item at row carries when dragged ("" for no row).
    QString DragText(int row) const;

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void InitForm();
    void LoadSettings();
    void AddCategory(const QString &text, const QString &key, const QString &parentKey, const QString &frameTag,
                     int helpContext);
    QWidget *addPage(const QString &tag, const QString &caption);
    QCheckBox *addCheck(QWidget *page, const char *name, const QString &caption);
    QButtonGroup *addOptions(QWidget *page, const char *name, const QStringList &captions,
                             const QList<int> &displayOrder = {});
    void SetDirty();
    void ClearDirty();
    void EnableDialogKeys(bool enable);
    void switchKind(int index);
    static int GetSelectedOption(const QButtonGroup *group);
    static void ClearOptionArray(QButtonGroup *group);

    KOVRADatabase &m_database;
    Hooks m_hooks;
    bool m_dirty = false;
    bool m_editorHasFocus = false;
    QStringList m_defaultTexts;
    QStringList m_kindTags;
    int m_currentKind = -1;

    QTreeView *m_tvwCaterogies;
    QStandardItemModel *m_categories;
    QStackedWidget *m_fraOptions;
    QStringList m_pageTags;
    QPushButton *m_cmdOK;
    QPushButton *m_cmdCancel;
    QPushButton *m_cmdApply;
    QTimer *m_tmrDefaultDirty;

    QCheckBox *m_chkShowProjectBrowser = nullptr;
    QCheckBox *m_chkMainToolbar = nullptr;
    QCheckBox *m_chkShowInName = nullptr;
    QCheckBox *m_chkShowInProperty = nullptr;
    QCheckBox *m_chkShowDescription = nullptr;
    QCheckBox *m_chkPromptDescription = nullptr;
    QCheckBox *m_chkShowPermissionOnNew = nullptr;
    QCheckBox *m_chkShowComment = nullptr;
    QCheckBox *m_chkUseDefaultNew = nullptr;
    QCheckBox *m_chkUseDefaultEdit = nullptr;
    QButtonGroup *m_optNew = nullptr;
    QButtonGroup *m_optEdit = nullptr;
    QButtonGroup *m_optPermission = nullptr;
    QButtonGroup *m_optDBTPermission = nullptr;
    QButtonGroup *m_optEditorPermission = nullptr;
    QComboBox *m_cboDefaultText = nullptr;
    SQLTextEditor *m_txtDefaultText = nullptr;
    QListView *m_lvwTags = nullptr;
    QStandardItemModel *m_tags = nullptr;
};
