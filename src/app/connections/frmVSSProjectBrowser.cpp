#include "app/connections/frmVSSProjectBrowser.h"

#include "app/common/modDialogs.h"
#include "app/common/modTreeviews.h"
#include "app/connections/frmVSSNewProject.h"
#include "core/common/Guard.h"
#include "core/common/UserInterface.h"
#include "core/connections/KOVRAVSS.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
constexpr int kHelpContext = 10;
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;
const QString kTempTag = QStringLiteral("temp");
const QString kSeparator = QStringLiteral("/");
} // namespace

frmVSSProjectBrowser::frmVSSProjectBrowser(QWidget *parent)
    : QDialog(parent), m_tvwVSSProjects(new QTreeWidget(this)), m_cmdNewProject(new QToolButton(this)),
      m_mnuPopup(new QMenu(QStringLiteral("Popup"), this))
{
    setObjectName(QStringLiteral("frmVSSProjectBrowser"));
    setWindowTitle(QStringLiteral("VSS Project Browser"));
    setModal(true);

    m_tvwVSSProjects->setObjectName(QStringLiteral("tvwVSSProjects"));
    m_tvwVSSProjects->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tvwVSSProjects, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *node) { Guard([&] { nodeExpanded(node); }); });
    connect(m_tvwVSSProjects, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { Guard([&] { treeMenuRequested(pos); }); });

    m_cmdNewProject->setObjectName(QStringLiteral("cmdNewProject"));
    m_cmdNewProject->setToolTip(QStringLiteral("New VSS Project"));
    m_cmdNewProject->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    m_cmdNewProject->setAutoRaise(true);
    connect(m_cmdNewProject, &QToolButton::clicked, this, [this] { Guard([this] { newProjectClick(); }); });

    m_mnuPopup->setObjectName(QStringLiteral("mnuPopup"));
    QAction *mnuNewProject = m_mnuPopup->addAction(QStringLiteral("New Project"));
    mnuNewProject->setObjectName(QStringLiteral("mnuNewProject"));
    connect(mnuNewProject, &QAction::triggered, this, [this] { Guard([this] { newProjectClick(); }); });

    QDialogButtonBox *buttons = AddOKCancelButtons(this, [this] { cmdOKClick(); });

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_cmdNewProject);
    bottom->addWidget(buttons, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tvwVSSProjects, 1);
    layout->addLayout(bottom);
    resize(360, 420);

    m_newProjectPrompt = [](QWidget *owner) {
        frmVSSNewProject prompt(owner);
        return prompt.NewVSSProjectName();
    };
    ShowHelpOnF1InDialog(this, kHelpContext);
}

QString frmVSSProjectBrowser::keyOf(const QTreeWidgetItem *node)
{
    return node ? node->data(0, kKeyRole).toString() : QString();
}

QString frmVSSProjectBrowser::GetFolder(const QString &strCurrentFolder, KOVRAVSS &svConnection)
{
    m_connection = &svConnection;
    // A path written with "\" separators names the same project.
    m_currentFolder = QString(strCurrentFolder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (!m_currentFolder.isEmpty() && !m_currentFolder.endsWith(kSeparator))
        m_currentFolder += kSeparator;

    SetupStandardTreeView(m_tvwVSSProjects);
    QTreeWidgetItem *root = addNode(nullptr, QStringLiteral("$") + kSeparator, QStringLiteral("$"));
    LoadVSSChildren(root, m_currentFolder);

    m_cancelled = true;
    m_acceptedKey.clear();
    exec();
    m_connection = nullptr;
    return m_cancelled ? QString() : m_acceptedKey;
}

QTreeWidgetItem *frmVSSProjectBrowser::addNode(QTreeWidgetItem *parent, const QString &key, const QString &text)
{
    auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tvwVSSProjects);
    node->setText(0, text);
    node->setData(0, kKeyRole, key);
    // Image 1 for a project, image 2 while it is the selected one.
    QIcon icon(style()->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16));
    icon.addPixmap(style()->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16), QIcon::Selected);
    node->setIcon(0, icon);
    return node;
}

static void FillPlaceholder(QTreeWidgetItem *node, const QString &key)
{
    auto *placeholder = new QTreeWidgetItem(node);
    placeholder->setData(0, kKeyRole, key + QStringLiteral("_tmp"));
    placeholder->setData(0, kTagRole, kTempTag);
}

void frmVSSProjectBrowser::LoadVSSChildren(QTreeWidgetItem *node, const QString &strSelectPath)
{
    // Expanding nodes below must not start a second load of the same level.
    const QScopedValueRollback<bool> loading(m_loading, true);

    RemoveChildNodes(m_tvwVSSProjects, node);
    const QString nodeKey = keyOf(node);
    const QStringList names = m_connection->GetProjectSubFolders(nodeKey);
    for (qsizetype i = 1; i < names.size(); ++i) {
        const QString childKey = nodeKey + names.at(i) + kSeparator;
        QTreeWidgetItem *child = addNode(node, childKey, names.at(i));
        if (!strSelectPath.isEmpty() && strSelectPath.startsWith(childKey, Qt::CaseSensitive)) {
            node->setExpanded(true);
            m_tvwVSSProjects->setCurrentItem(child);
            LoadVSSChildren(child, strSelectPath);
            child->setExpanded(true);
        } else {
            FillPlaceholder(child, childKey);
        }
    }
}

void frmVSSProjectBrowser::nodeExpanded(QTreeWidgetItem *node)
{
    if (m_loading || !m_connection || node->childCount() == 0)
        return;
    if (node->child(0)->data(0, kTagRole).toString() == kTempTag)
        LoadVSSChildren(node, QString());
}

QTreeWidgetItem *frmVSSProjectBrowser::selectedNode() const
{
    const QList<QTreeWidgetItem *> selected = m_tvwVSSProjects->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

bool frmVSSProjectBrowser::requireSelection()
{
    if (selectedNode())
        return true;
    UserInterface::current().MsgBox(QStringLiteral("No Project selected!"), Msg::Exclamation,
                                    QStringLiteral("Invalid Data"));
    m_tvwVSSProjects->setFocus();
    return false;
}

void frmVSSProjectBrowser::treeMenuRequested(const QPoint &pos)
{
    QTreeWidgetItem *node = m_tvwVSSProjects->itemAt(pos);
    if (!node)
        return;
    m_tvwVSSProjects->setCurrentItem(node);
    m_mnuPopup->popup(m_tvwVSSProjects->viewport()->mapToGlobal(pos));
}

void frmVSSProjectBrowser::newProjectClick()
{
    if (!requireSelection())
        return;
    QTreeWidgetItem *node = selectedNode();
    const QString name = m_newProjectPrompt(this);
    if (name.isEmpty())
        return;
    BusyPointer busy;
    const QString key = keyOf(node);
    const QString failure = m_connection->CreateNewProject(key, name);
    if (!failure.isEmpty()) {
        UserInterface::current().MsgBox(failure, Msg::Exclamation, QStringLiteral("Could not create folder"));
        return;
    }
    LoadVSSChildren(node, key + name + kSeparator);
}

void frmVSSProjectBrowser::cmdOKClick()
{
    if (!requireSelection())
        return;
    m_cancelled = false;
    m_acceptedKey = keyOf(selectedNode());
    accept();
}

void frmVSSProjectBrowser::keyReleaseEvent(QKeyEvent *event)
{
    ShowHelpOnF1(event, kHelpContext);
    QDialog::keyReleaseEvent(event);
}
