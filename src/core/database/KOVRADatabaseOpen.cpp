#include "core/database/KOVRADatabase.h"

#include "platform/base/KovraError.h"

bool KOVRADatabase::OpenProject(const std::shared_ptr<KOVRAProject> &prjToOpen)
{
    if (!m_mainWindow) {
        if (!m_mainWindowFactory || !(m_mainWindow = m_mainWindowFactory()))
            throw KovraError(KovraError::kGeneric, QStringLiteral("KOVRADatabase"),
                             QStringLiteral("The main window is not available."));
        m_mainWindow->SetLoading(true);
        m_mainWindow->Init(this);
    } else {
        m_mainWindow->SetLoading(true);
        m_mainWindow->SetVisible(false);
    }

    SetProject(prjToOpen);
    // The record keeps its old number; only the stored list is renumbered.
    if (prjToOpen->Sequence() > 1)
        MoveProjectToTop(prjToOpen->Sequence());

    m_mainWindow->SetCaption(prjToOpen->Name() + QStringLiteral(" - KOVRA"));
    m_mainWindow->InitDBT(DBTWidth());
    m_mainWindow->SetHeight(WindowHeight());
    m_mainWindow->SetWidth(WindowWidth());
    m_mainWindow->SetWindowState(WindowState());
    m_mainWindow->SetDatabaseTreeVisible(DBTVisible());
    m_mainWindow->SetExtraPanelVisible(ExtraPanelVisible());
    m_mainWindow->SetLoading(false);
    m_mainWindow->SetVisible(true);
    m_mainWindow->CheckProjectSyncInfo();
    return true;
}
