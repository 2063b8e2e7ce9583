#pragma once

#include "app/mainwindow/mdiMain.h"
#include "support/FirstConnectionCheck.h"
#include "support/ProjectEnvironment.h"
#include "support/ScriptedUserInterface.h"

#include <QTest>
#include <gtest/gtest.h>

// Opens a stored project "Sales" of env in window, as the project browser does, declining the
// first synchronisation.
inline void openProjectIn(mdiMain &window, ProjectEnvironment &env, ScriptedUserInterface &ui)
{
    env.storeProject(QStringLiteral("Sales"));
    env.database().SetMainWindowFactory([&window] { return &window; });
    const auto project = env.database().FindProjectByID(1);
    ASSERT_NO_THROW(project->SQL()->OpenConnection({.authentication = SQLAuthentication::StoredSetting}));
    ASSERT_NO_THROW(project->VSS()->OpenConnection());
    ui.answerMsgBox(Msg::No);
    env.database().OpenProject(project);
    ASSERT_TRUE(firstSynchronisationAsked(window, ui));
}

// openProjectIn, then shows the window and waits until it is the active one.
inline void openAndActivate(mdiMain &window, ProjectEnvironment &env, ScriptedUserInterface &ui)
{
    ASSERT_NO_FATAL_FAILURE(openProjectIn(window, env, ui));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}
