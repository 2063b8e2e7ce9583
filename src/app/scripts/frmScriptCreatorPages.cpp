#include "app/common/JobStepImageDelegate.h"
#include "app/common/KOVRAMainServices.h"
#include "app/scripts/CustomObjectListModel.h"
#include "app/scripts/DropDownComboBox.h"
#include "app/scripts/frmScriptCreator.h"
#include "core/jobs/JobStepList.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {
QWizardPage *newPage(QWizard *wizard, int id, const char *objectName, const QString &caption)
{
    auto *page = new QWizardPage;
    page->setObjectName(QString::fromLatin1(objectName));
    page->setTitle(caption);
    wizard->setPage(id, page);
    return page;
}

template <typename W> W *named(W *widget, const char *objectName)
{
    widget->setObjectName(QString::fromLatin1(objectName));
    return widget;
}

// The step list's images: running, completed, nothing found.
QIcon scriptStepPicture(JobStepImage image)
{
    QStyle *style = QApplication::style();
    switch (image) {
    case JobStepImage::Running:
        return style->standardIcon(QStyle::SP_MediaPlay);
    case JobStepImage::Completed:
        return style->standardIcon(QStyle::SP_DialogApplyButton);
    case JobStepImage::NothingFound:
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case JobStepImage::None:
        break;
    }
    return QIcon();
}
} // namespace

void frmScriptCreator::buildPages()
{
    buildStartPage();
    buildTimeFramePage();
    buildAnotherDBPage();
    buildCustomPage();
    buildProgressPage();
    buildFinishPage();
    buildButtons();
}

void frmScriptCreator::buildStartPage()
{
    QWizardPage *page =
        newPage(this, fraStart, "fraStart", QStringLiteral("Select the Type of script you would like to create ..."));
    auto *layout = new QVBoxLayout(page);
    const QString captions[] = {
        QString(),
        QStringLiteral("Use Visual SourceSafe time frame"),
        QStringLiteral("Compare to another database"),
        QStringLiteral("Create script for all supported database objects"),
        QStringLiteral("Custom script (You can specify the objects you would like to script)"),
    };
    for (int i = 1; i <= 4; ++i) {
        m_optType[i] = new QRadioButton(captions[i], page);
        m_optType[i]->setObjectName(QStringLiteral("optType%1").arg(i));
        layout->addWidget(m_optType[i]);
        connect(m_optType[i], &QRadioButton::toggled, this, [this] { updateButtons(); });
    }
    layout->addStretch();
}

void frmScriptCreator::buildTimeFramePage()
{
    QWizardPage *page = newPage(this, fraVSS, "fraVSS", QStringLiteral("Visual SourceSafe time frame to use ..."));
    auto *form = new QFormLayout(page);
    auto picker = [page](const char *name) {
        auto *dtp = named(new QDateTimeEdit(page), name);
        dtp->setDisplayFormat(QStringLiteral("yyyy.MM.dd HH:mm:ss"));
        dtp->setCalendarPopup(true);
        return dtp;
    };
    m_dtpFrom = picker("dtpFrom");
    m_dtpUntil = picker("dtpUntil");
    m_chkUntil = named(new QCheckBox(QStringLiteral("&Today"), page), "chkUntil");
    auto *fromLabel = new QLabel(QStringLiteral("&Get changes made from:"), page);
    fromLabel->setBuddy(m_dtpFrom);
    m_lblUntil = named(new QLabel(QStringLiteral("&Until:"), page), "lblUntil");
    m_lblUntil->setBuddy(m_dtpUntil);
    form->addRow(fromLabel, m_dtpFrom);
    form->addRow(m_lblUntil, m_dtpUntil);
    form->addRow(QString(), m_chkUntil);
    connect(m_chkUntil, &QCheckBox::toggled, this, [this] { chkUntilClick(); });
}

void frmScriptCreator::buildAnotherDBPage()
{
    QWizardPage *page = newPage(this, fraAnotherDB, "fraAnotherDB",
                                QStringLiteral("Connection information for comparing to another database ..."));
    auto *form = new QFormLayout(page);

    auto *serverRow = new QHBoxLayout;
    m_txtSQLServer = named(new QLineEdit(page), "txtSQLServer");
    m_cboSQLServer = named(new QComboBox(page), "cboSQLServer");
    m_cboSQLServer->setEditable(true);
    m_cboSQLServer->hide();
    m_cmdSQLServer = named(new QToolButton(page), "cmdSQLServer");
    m_cmdSQLServer->setText(QStringLiteral("..."));
    m_cmdSQLServer->setIcon(m_services.Icon(QStringLiteral("SEARCH:FIND")));
    m_cmdSQLServer->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_cmdSQLServer->setToolTip(QStringLiteral("Find the servers on the network"));
    serverRow->addWidget(m_txtSQLServer, 1);
    serverRow->addWidget(m_cboSQLServer, 1);
    serverRow->addWidget(m_cmdSQLServer);
    auto *serverLabel = new QLabel(QStringLiteral("&Server:"), page);
    serverLabel->setBuddy(m_txtSQLServer);
    form->addRow(serverLabel, serverRow);

    m_chkUseWindowsAuth =
        named(new QCheckBox(QStringLiteral("Use &windows authentication"), page), "chkUseWindowsAuth");
    form->addRow(QString(), m_chkUseWindowsAuth);
    m_txtSQLUsername = named(new QLineEdit(page), "txtSQLUsername");
    m_lblSQLUserName = named(new QLabel(QStringLiteral("&Username:"), page), "lblSQLUserName");
    m_lblSQLUserName->setBuddy(m_txtSQLUsername);
    form->addRow(m_lblSQLUserName, m_txtSQLUsername);
    m_txtSQLPassword = named(new QLineEdit(page), "txtSQLPassword");
    m_txtSQLPassword->setEchoMode(QLineEdit::Password);
    m_lblSQLPassword = named(new QLabel(QStringLiteral("&Password:"), page), "lblSQLPassword");
    m_lblSQLPassword->setBuddy(m_txtSQLPassword);
    form->addRow(m_lblSQLPassword, m_txtSQLPassword);
    auto *databaseBox = named(new DropDownComboBox(page), "cboSQLDatabase");
    databaseBox->setBeforeDropDown([this] { cboSQLDatabaseDropDown(); });
    m_cboSQLDatabase = databaseBox;
    m_cboSQLDatabase->setEditable(true);
    m_cboSQLDatabase->setInsertPolicy(QComboBox::NoInsert);
    auto *databaseLabel = new QLabel(QStringLiteral("&Database:"), page);
    databaseLabel->setBuddy(m_cboSQLDatabase);
    form->addRow(databaseLabel, m_cboSQLDatabase);

    m_fraSQLError = named(new QFrame(page), "fraSQLError");
    auto *errorRow = new QHBoxLayout(m_fraSQLError);
    errorRow->setContentsMargins(0, 0, 0, 0);
    auto *image = named(new QLabel(m_fraSQLError), "imgSqlServerError");
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(24, 24));
    m_lblSQLServerErrorLabel = named(new QLabel(m_fraSQLError), "lblSQLServerErrorLabel");
    m_lblSQLServerErrorLabel->setWordWrap(true);
    errorRow->addWidget(image, 0, Qt::AlignTop);
    errorRow->addWidget(m_lblSQLServerErrorLabel, 1);
    m_fraSQLError->hide();
    form->addRow(m_fraSQLError);
    m_lblOtherStatus = named(new QLabel(page), "lblOtherStatus");
    form->addRow(m_lblOtherStatus);

    connect(m_cmdSQLServer, &QToolButton::clicked, this, [this] { cmdSQLServerClick(); });
    connect(m_cboSQLServer, &QComboBox::currentTextChanged, m_txtSQLServer, &QLineEdit::setText);
    connect(m_chkUseWindowsAuth, &QCheckBox::toggled, this, [this] { chkUseWindowsAuthClick(); });
}

void frmScriptCreator::buildCustomPage()
{
    QWizardPage *page = newPage(this, fraCustom, "fraCustom", QStringLiteral("Select objects to script ..."));
    auto *layout = new QVBoxLayout(page);
    m_customModel = new CustomObjectListModel([this](const QString &key) { return m_services.Icon(key); }, this);
    m_lvwItems = named(new QTreeView(page), "lvwItems");
    m_lvwItems->setModel(m_customModel);
    m_lvwItems->setRootIsDecorated(false);
    m_lvwItems->setUniformRowHeights(true);
    m_lvwItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_lvwItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvwItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwItems->setContextMenuPolicy(Qt::CustomContextMenu);
    m_lvwItems->header()->setStretchLastSection(false);
    m_lvwItems->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_lvwItems->header()->resizeSection(1, 140);
    layout->addWidget(m_lvwItems);

    m_mPopupMenu = named(new QMenu(this), "mnuPopup");
    const struct
    {
        const char *caption;
        const char *key;
        const char *icon;
    } items[] = {{"&Check All", "mnuCheckAll", "PERMISSION:GRANT"},
                 {"Ch&eck Selection", "mnuCheckSelection", "PERMISSION:GRANT"},
                 {"Uncheck &Selection", "mnuUncheckSelection", "PERMISSION:NONE"},
                 {"&Uncheck All", "mnuUncheckAll", "PERMISSION:NONE"}};
    for (int i = 0; i < 4; ++i) {
        QAction *action = m_mPopupMenu->addAction(m_services.Icon(QString::fromLatin1(items[i].icon)),
                                                  QString::fromLatin1(items[i].caption));
        action->setObjectName(QString::fromLatin1(items[i].key));
        connect(action, &QAction::triggered, this, [this, i] { mPopupMenu_Click(i + 1); });
    }
    connect(m_lvwItems, &QTreeView::customContextMenuRequested, this, &frmScriptCreator::customListMenu);
}

void frmScriptCreator::buildProgressPage()
{
    QWizardPage *page = newPage(this, fraProgress, "fraProgress", QStringLiteral("Progress ..."));
    auto *layout = new QVBoxLayout(page);
    m_lblProgressCaption = named(new QLabel(QStringLiteral("Status:"), page), "lblStatus");
    layout->addWidget(m_lblProgressCaption);
    m_lvwSteps = named(new QTreeView(page), "lvwSteps");
    m_lvwSteps->setModel(m_steps);
    m_lvwSteps->setItemDelegate(new JobStepImageDelegate(scriptStepPicture, m_lvwSteps));
    m_lvwSteps->setRootIsDecorated(false);
    m_lvwSteps->setUniformRowHeights(true);
    m_lvwSteps->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwSteps->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvwSteps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvwSteps->header()->setStretchLastSection(false);
    m_lvwSteps->header()->resizeSection(0, 24);
    m_lvwSteps->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_lvwSteps->header()->resizeSection(2, 130);
    layout->addWidget(m_lvwSteps, 1);
    m_pbrCurrent = named(new QProgressBar(page), "pbrCurrent");
    m_pbrCurrent->setTextVisible(true);
    layout->addWidget(m_pbrCurrent);

    connect(m_steps, &JobStepList::barChanged, this, [this] {
        m_pbrCurrent->setRange(0, m_steps->BarMaximum());
        m_pbrCurrent->setValue(m_steps->BarValue());
        m_pbrCurrent->setFormat(m_steps->BarText());
    });
    connect(m_steps, &JobStepList::currentRowChanged, this, [this](int row) {
        const QModelIndex index = m_steps->index(row, 1);
        m_lvwSteps->setCurrentIndex(index);
        m_lvwSteps->scrollTo(index);
    });
}

void frmScriptCreator::buildFinishPage()
{
    QWizardPage *page = newPage(this, fraFinish, "fraFinish", QStringLiteral("Destination ..."));
    auto *layout = new QVBoxLayout(page);
    auto *label = new QLabel(QStringLiteral("&Script file name:"), page);
    layout->addWidget(label);
    auto *fileRow = new QHBoxLayout;
    m_txtFileLocation = named(new QLineEdit(page), "txtFileLocation");
    label->setBuddy(m_txtFileLocation);
    m_cmdCreateFile = named(new QToolButton(page), "cmdCreateFile");
    m_cmdCreateFile->setText(QStringLiteral("&..."));
    m_cmdCreateFile->setIcon(m_services.Icon(QStringLiteral("EDIT:SAVEFILE")));
    m_cmdCreateFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    fileRow->addWidget(m_txtFileLocation, 1);
    fileRow->addWidget(m_cmdCreateFile);
    layout->addLayout(fileRow);
    m_chkDropObjectsFirst = named(new QCheckBox(QStringLiteral("&Drop objects at the beginning of the script"), page),
                                  "chkDropObjectsFirst");
    m_chkCreatePermission =
        named(new QCheckBox(QStringLiteral("&Mirror object permissions"), page), "chkCreatePermission");
    layout->addWidget(m_chkDropObjectsFirst);
    layout->addWidget(m_chkCreatePermission);
    layout->addStretch();

    connect(m_cmdCreateFile, &QToolButton::clicked, this, [this] { cmdCreateFileClick(); });
    connect(m_txtFileLocation, &QLineEdit::textEdited, this, [this] { EnableFinish(); });
    connect(m_chkDropObjectsFirst, &QCheckBox::clicked, this, [this] { EnableFinish(); });
    connect(m_chkCreatePermission, &QCheckBox::clicked, this, [this] { EnableFinish(); });
}

void frmScriptCreator::buildButtons()
{
    setOption(QWizard::HaveCustomButton1);
    setOption(QWizard::HaveCustomButton2);
    setOption(QWizard::HaveCustomButton3);
    setButtonLayout({QWizard::Stretch, QWizard::CustomButton1, QWizard::CustomButton2, QWizard::CustomButton3,
                     QWizard::CancelButton});
    const struct
    {
        QWizard::WizardButton which;
        const char *caption;
        const char *name;
        QStyle::StandardPixmap icon;
    } buttons[] = {{QWizard::CustomButton1, "< &Back", "cmdBack", QStyle::SP_ArrowBack},
                   {QWizard::CustomButton2, "Next >", "cmdNext", QStyle::SP_ArrowForward},
                   {QWizard::CustomButton3, "Finished", "cmdFinished", QStyle::SP_DialogSaveButton},
                   {QWizard::CancelButton, "Cancel", "cmdCancel", QStyle::SP_DialogCancelButton}};
    for (const auto &b : buttons) {
        setButtonText(b.which, QString::fromLatin1(b.caption));
        button(b.which)->setObjectName(QString::fromLatin1(b.name));
        button(b.which)->setIcon(style()->standardIcon(b.icon));
    }
    m_cmdBack = qobject_cast<QPushButton *>(button(QWizard::CustomButton1));
    m_cmdNext = qobject_cast<QPushButton *>(button(QWizard::CustomButton2));
    m_cmdFinished = qobject_cast<QPushButton *>(button(QWizard::CustomButton3));
    connect(this, &QWizard::customButtonClicked, this, [this](int which) {
        if (which == QWizard::CustomButton1)
            cmdBackClick();
        else if (which == QWizard::CustomButton2)
            cmdNextClick();
        else if (which == QWizard::CustomButton3)
            cmdFinishedClick();
    });
}
