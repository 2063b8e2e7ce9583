#include "app/editors/frmUndelete.h"

#include "app/common/CommandIcons.h"
#include "app/common/Guard.h"
#include "app/common/modDialogs.h"
#include "core/common/UserInterface.h"
#include "core/database/DeletedItemsJob.h"
#include "core/database/KOVRADatabase.h"
#include "core/jobs/JobRunner.h"
#include "core/model/KOVRADBTItem.h"
#include "core/model/ObjectStoreJob.h"
#include "platform/base/KovraError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QVBoxLayout>

#include <map>

namespace {
constexpr int kHelpContext = 47;
// Design sizes (twips at 15 per pixel): the list 7155 by 6435, its columns 4770 and 2000, the
// buttons 1575 by 495.
constexpr int kListWidth = 477;
constexpr int kListHeight = 429;
constexpr int kNameColumnWidth = 318;
constexpr int kTypeColumnWidth = 133;
constexpr int kButtonWidth = 105;
constexpr int kButtonHeight = 33;
} // namespace

frmUndelete::frmUndelete(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_model(new QStandardItemModel(this)), m_lvwDeletedItems(new QTreeView(this)),
      m_cmdUndelete(new QPushButton(QStringLiteral("&Undelete Selection"), this)),
      m_cmdClose(new QPushButton(QStringLiteral("Close"), this)), m_runner(new JobRunner(this)),
      m_loader(new JobRunner(this))
{
    setObjectName(QStringLiteral("frmUndelete"));
    setWindowTitle(QStringLiteral("Select Items to be Undeleted"));
    setModal(true);
    m_lvwDeletedItems->setObjectName(QStringLiteral("lvwDeletedItems"));
    m_cmdUndelete->setObjectName(QStringLiteral("cmdUndelete"));
    m_cmdClose->setObjectName(QStringLiteral("cmdClose"));
    m_cmdUndelete->setIcon(ProgramIcon(QStringLiteral("UNDELETE")));
    m_cmdClose->setIcon(CommandIcon(DialogCommand::Close));
    m_cmdUndelete->setDefault(true);
    m_cmdClose->setAutoDefault(false);
    // The design size, or wider where the font needs it.
    const int buttonWidth = qMax(kButtonWidth, m_cmdUndelete->sizeHint().width());
    for (QPushButton *b : {m_cmdUndelete, m_cmdClose})
        b->setFixedSize(buttonWidth, kButtonHeight);
    m_lvwDeletedItems->setModel(m_model);
    m_lvwDeletedItems->setFixedSize(kListWidth, kListHeight);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdUndelete);
    buttons->addStretch(1);
    buttons->addWidget(m_cmdClose);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_lvwDeletedItems);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_cmdUndelete, &QPushButton::clicked, this, [this] { Guard([this] { cmdUndeleteClick(); }); });
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    ShowHelpOnF1InDialog(this, kHelpContext);
    connect(m_runner, &JobRunner::finished, this, [this] {
        updateCommands();
        if (std::exchange(m_closeWhenDone, false))
            closeNow();
    });
    connect(m_loader, &JobRunner::finished, this, [this] { updateCommands(); });
}

bool frmUndelete::ShowDeletedItems(KOVRADatabase *sdbCurrent)
{
    m_undeleted = false;
    m_loaded = false;
    m_db = sdbCurrent;
    SetupUndeleteList();
    if (Guard([this] { LoadDeletedItems(); }))
        exec();
    return m_undeleted;
}

void frmUndelete::SetupUndeleteList()
{
    m_lvwDeletedItems->setRootIsDecorated(false);
    m_lvwDeletedItems->setItemsExpandable(false);
    m_lvwDeletedItems->setUniformRowHeights(true);
    m_lvwDeletedItems->setAllColumnsShowFocus(true);
    m_lvwDeletedItems->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvwDeletedItems->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lvwDeletedItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_model->clear();
    m_model->setHorizontalHeaderLabels({QStringLiteral("Item Name"), QStringLiteral("Item Type")});
    m_lvwDeletedItems->setColumnWidth(0, kNameColumnWidth);
    m_lvwDeletedItems->setColumnWidth(1, kTypeColumnWidth);
}

void frmUndelete::LoadDeletedItems()
{
    m_model->removeRows(0, m_model->rowCount());
    m_subjects.clear();
    if (!m_db)
        return;
    // The store and the database are read on connections of their own; the rows show once read.
    m_loader->start(
        [logins = OwnObjectModel::LoginsOf(*m_db)](JobContext &context) { return RunDeletedItemsJob(context, logins); },
        [this](const DeletedItemsList &read) {
            // What the store refused comes first, as met: the list that follows names
            // those objects by id only.
            TellNotices(read.notices);
            m_loaded = true;
            std::map<QString, QString> typeNames; // one look-up per kind
            for (const DeletedItemRow &row : read.rows) {
                auto found = typeNames.find(row.tag);
                if (found == typeNames.end())
                    found = typeNames.emplace(row.tag, m_db->GetObjectSubDisplayName(row.tag)).first;
                auto *name = new QStandardItem(row.text);
                name->setCheckable(true);
                name->setCheckState(Qt::Unchecked);
                name->setEditable(false);
                name->setData(row.key, KeyRole);
                name->setData(row.tag, TagRole);
                auto *type = new QStandardItem(found->second);
                type->setEditable(false);
                m_model->appendRow({name, type});
                m_subjects.append(row.subject);
            }
        },
        [this](const JobError &error) {
            // A dialog whose list was never read has nothing to offer.
            if (TellJobError(error) && !m_loaded)
                closeNow();
        });
    updateCommands();
}

frmUndelete::Summary frmUndelete::UndeleteSummary(int checked, int succeeded, int failed)
{
    if (checked == 0)
        return {};
    if (failed == 0)
        return {QStringLiteral("All selected objects have been successfully undeleted."),
                QStringLiteral("Undeletion Successful"), Msg::Information};
    if (succeeded == 0)
        return {QStringLiteral("Non of the selected objects could be successfully undeleted!"),
                QStringLiteral("Undeletion Unsuccessful"), Msg::Critical};
    return {QStringLiteral("Not all selected objects could be successfully undeleted! Of the %1 selected objects, %2%3 "
                           "successfully undeleted and %4 could not be undeleted!")
                .arg(checked)
                .arg(succeeded)
                .arg(succeeded == 1 ? QStringLiteral(" was") : QStringLiteral(" were"))
                .arg(failed),
            QStringLiteral("Undeletion Partly Successful"), Msg::Exclamation};
}

void frmUndelete::cmdUndeleteClick()
{
    if (isUndeleting() || isLoading())
        return;
    // What the job needs of each checked object, read with the list; the undeletions run one
    // after the other.
    QList<std::optional<ObjectOperationSubject>> checked;
    for (int row = 0; row < m_model->rowCount(); ++row)
        if (m_model->item(row, 0)->checkState() == Qt::Checked)
            checked.append(m_subjects.value(row));
    if (checked.isEmpty()) {
        LoadDeletedItems();
        return;
    }
    // One result per object the job reached: a stop leaves the rest as they are.
    m_runner->start(
        [checked](JobContext &context) {
            QList<ObjectOperationResult> results;
            ObjectOperationRequest request;
            request.operation = ObjectOperation::Undelete;
            for (const std::optional<ObjectOperationSubject> &subject : checked) {
                if (context.isCancelled())
                    break;
                if (!subject) {
                    ObjectOperationResult missing;
                    missing.error = JobError::failed(QStringLiteral("The object is no longer in the deleted list."));
                    results.append(missing);
                    continue;
                }
                try {
                    results.append(RunObjectOperation(context, *subject, request));
                } catch (const JobCancelled &) {
                    break;
                } catch (const KovraError &e) {
                    ObjectOperationResult failed;
                    failed.error = JobError::fromKovraError(e);
                    results.append(failed);
                }
            }
            return results;
        },
        [this](const QList<ObjectOperationResult> &results) {
            int succeeded = 0;
            int failed = 0;
            for (const ObjectOperationResult &result : results) {
                // An error of one object is reported after its notices, and counted.
                TellOutcome(result.notices, result.error);
                if (result.done) {
                    ++succeeded;
                    m_undeleted = true;
                } else {
                    ++failed;
                }
            }
            const Summary summary = UndeleteSummary(int(results.size()), succeeded, failed);
            if (!summary.text.isEmpty())
                UserInterface::current().MsgBox(summary.text, summary.icon, summary.title);
            Guard([this] { LoadDeletedItems(); });
        },
        [this](const JobError &error) {
            TellJobError(error);
            Guard([this] { LoadDeletedItems(); });
        });
    updateCommands();
}

bool frmUndelete::isUndeleting() const
{
    return m_runner->isRunning();
}

bool frmUndelete::isLoading() const
{
    return m_loader->isRunning();
}

void frmUndelete::updateCommands()
{
    const bool idle = !isUndeleting() && !isLoading();
    m_cmdUndelete->setEnabled(idle);
    m_lvwDeletedItems->setEnabled(idle);
}

void frmUndelete::reject()
{
    if (isUndeleting()) {
        m_closeWhenDone = true;
        m_runner->cancel();
        return;
    }
    closeNow();
}

void frmUndelete::closeNow()
{
    // A read changes nothing: it is dropped at once.
    m_loader->abandon();
    QDialog::reject();
}
