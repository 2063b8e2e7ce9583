#pragma once

#include "app/common/CommandIcons.h"
#include "app/common/KOVRAChildWindow.h"
#include "app/common/KOVRAMainServices.h"

#include <QIcon>
#include <QKeyEvent>
#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QString>
#include <QStringList>
#include <QWidget>

// The test double of the main window's services for tests of editor windows: records what the
// windows asked of the main window. Shown windows are parented nowhere; the test owns them.
class RecordingMainServices : public KOVRAMainServices
{
public:
    struct Refresh
    {
        QString tag;
        QString key;
        RefreshTarget target;
    };

    explicit RecordingMainServices(KOVRADatabase *database = nullptr) : database(database) {}

    KOVRADatabase *Database() const override { return database; }
    KOVRAChildWindow *ActiveChild() const override { return activeChild; }
    void SetActiveChild(KOVRAChildWindow *child) override { activeChild = child; }
    void ChildClosed(KOVRAChildWindow *child) override
    {
        closedChildren.append(child);
        if (activeChild == child)
            activeChild = nullptr;
    }
    void SetCatchAltF4(bool value) override { catchAltF4 = value; }
    bool KeyPreview(QKeyEvent *event, int helpContext) override
    {
        keys.append({event->type() == QEvent::KeyPress, event->key(), helpContext});
        return false;
    }
    QIcon Icon(const QString &key) const override
    {
        iconKeys.append(key);
        // The program's own pictures, so that the windows look as they do beside the main window.
        return ProgramIcon(key);
    }
    void RefreshItem(const QString &tag, const QString &key, RefreshTarget target) override
    {
        refreshes.append({tag, key, target});
    }
    void EditPermissions(const std::shared_ptr<KOVRAObjectItem> &object) override { permissionRequests.append(object); }
    void AddChildWindow(KOVRAChildWindow *child) override
    {
        addedChildren.append(child);
        activeChild = child;
        child->widget()->show();
    }

    struct Key
    {
        bool press;
        int key;
        int helpContext;
    };

    KOVRADatabase *database;
    KOVRAChildWindow *activeChild = nullptr;
    bool catchAltF4 = false;
    QList<Key> keys;
    mutable QStringList iconKeys;
    QList<Refresh> refreshes;
    QList<std::shared_ptr<KOVRAObjectItem>> permissionRequests;
    QList<KOVRAChildWindow *> addedChildren;
    QList<KOVRAChildWindow *> closedChildren;
};

// The main window's way of showing editor windows: sub-windows of an MDI area that delete
// themselves when closed.
class MdiServices : public RecordingMainServices
{
public:
    using RecordingMainServices::RecordingMainServices;
    void AddChildWindow(KOVRAChildWindow *child) override
    {
        addedChildren.append(child);
        QMdiSubWindow *sub = area.addSubWindow(child->widget());
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
    }
    QMdiArea area;
};
