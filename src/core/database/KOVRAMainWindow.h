#pragma once

#include <QString>

class KOVRADatabase;

// What the current database object drives of the main window while it opens a project. The
// application's main window implements it; tests use a recording double.
class KOVRAMainWindow
{
public:
    virtual ~KOVRAMainWindow() = default;

    // While true, the window does not store its size and state when they change.
    virtual void SetLoading(bool loading) = 0;
    // Once per process: the window holds the database object and hears its progress events.
    virtual void Init(KOVRADatabase *database) = 0;
    // Builds the tree, the extra panel and the recent-projects menu, and shows the window. The
    // width is the tree panel's, in twips; -1 or less keeps it.
    virtual void InitDBT(qint32 dbtWidthTwips) = 0;
    virtual void SetCaption(const QString &caption) = 0;
    // Sizes in twips; state 0 normal, 2 maximised.
    virtual void SetHeight(qint32 twips) = 0;
    virtual void SetWidth(qint32 twips) = 0;
    virtual void SetWindowState(qint32 state) = 0;
    virtual void SetDatabaseTreeVisible(bool visible) = 0;
    virtual void SetExtraPanelVisible(bool visible) = 0;
    virtual void SetVisible(bool visible) = 0;
    // Offers the first synchronisation when nobody has connected to the project before.
    virtual void CheckProjectSyncInfo() = 0;
};
