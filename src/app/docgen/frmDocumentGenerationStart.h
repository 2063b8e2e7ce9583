#pragma once

#include "core/docgen/DocGenProject.h"

#include <QDialog>
#include <QList>

class KOVRADatabase;
class KOVRAMainServices;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QWidget;

// The dialog "Automatic Documentation ...": output type and file, Word template, complete or
// module documentation, display options; opens the module manager and starts runs. It reads the
// project's documentation settings file when it opens and writes it back when it closes; one
// opening can generate several documents.
class frmDocumentGenerationStart : public QDialog
{
    Q_OBJECT
public:
    // Shows the dialog for the main window's current database object; returns when it has closed.
    static void StartDocumentGeneration(KOVRAMainServices &services);

    explicit frmDocumentGenerationStart(KOVRADatabase &database, QWidget *parent = nullptr);

    // Whether the Word output type can be offered; the program writes .docx files itself.
    static bool WordOutputAvailable();
    const DocGenProject &Settings() const { return m_project; }
    const QString &SettingsFile() const { return m_settingsFile; }

protected:
    void keyReleaseEvent(QKeyEvent *event) override;
    void done(int result) override;

private:
    struct OutputType
    {
        QString Key;
        QString Caption;
        QString FileName; // remembered while another type is shown
        bool Available;
    };

    void InitOutputTypes();
    void LoadSettings();
    void FillModuleList(const QString &name);
    void StoreSettings();
    void typeSelected(int position);
    void scopeChanged();
    void ownerNamesChanged();
    void cmdBrowseClick();
    void cmdBrowseTemplateClick();
    void cmdOpenClick();
    void cmdGenerateClick();
    QString selectedKey() const;
    int availableTypes() const;

    KOVRADatabase &m_database;
    DocGenProject m_project;
    QString m_settingsFile;
    bool m_settingsKept = false; // the file did not parse: it is not overwritten
    QList<OutputType> mOutputTypes;
    int mShownType = -1;

    QComboBox *m_cboType;
    QStandardItemModel *m_types;
    QLineEdit *m_txtDocumentName;
    QPushButton *m_cmdBrowse;
    QLabel *m_lblTemplate;
    QLineEdit *m_txtTemplate;
    QPushButton *m_cmdBrowseTemplate;
    QRadioButton *m_optComplete;
    QRadioButton *m_optModule;
    QComboBox *m_cboModules;
    QPushButton *m_cmdOpen;
    QCheckBox *m_chkObjectSummary;
    QCheckBox *m_chkObjectSummaryPerFile;
    QCheckBox *m_chkOwnerNames;
    QCheckBox *m_chkEncapsulateOwner;
    QCheckBox *m_chkOwnerInOwnColumn;
    QCheckBox *m_chkEncapsulateObject;
    QPushButton *m_cmdGenerate;
    QPushButton *m_cmdClose;
    QWidget *m_fraError;
    QLabel *m_lblError;
};
