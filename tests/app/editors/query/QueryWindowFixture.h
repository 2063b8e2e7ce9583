#pragma once

#include "app/editors/SQLTextEditor.h"
#include "app/editors/frmSQLQuery.h"
#include "app/editors/multiGrid.h"
#include "support/ProjectEnvironment.h"
#include "support/RecordingMainServices.h"
#include "support/ScriptedUserInterface.h"

#include <QSignalSpy>
#include <QStringList>
#include <gtest/gtest.h>

// A query window whose file dialogs answer from a script ("" is Cancel) and record their calls.
class ScriptedQueryWindow : public frmSQLQuery
{
public:
    using frmSQLQuery::frmSQLQuery;
    QStringList openAnswers;
    QStringList saveAnswers;
    int dialogs = 0;

protected:
    QString ChooseOpenFileName(const QString &) override
    {
        ++dialogs;
        return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
    }
    QString ChooseSaveFileName(const QString &) override
    {
        ++dialogs;
        return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
    }
};

// A project on the embedded database "Sales", the recording main window and a scripted user.
class QueryWindowFixture : public ::testing::Test
{
protected:
    QueryWindowFixture() : services(&env.database())
    {
        env.database().SetProject(env.makeProject(QStringLiteral("Sales")));
    }

    std::unique_ptr<ScriptedQueryWindow> openWindow()
    {
        auto w = std::make_unique<ScriptedQueryWindow>(services);
        w->OpenSQLQuery(&env.database());
        return w;
    }

    // Runs the window's Execute (or Parse) on its text and waits for the run's end.
    static bool run(frmSQLQuery &w, const QString &text, QueryMode mode = QueryMode::Execute)
    {
        w.Editor()->SetText(text);
        QSignalSpy finished(w.Results(), &multiGrid::runFinished);
        if (mode == QueryMode::Execute)
            w.ExecuteQueryText();
        else
            w.ParseQueryText();
        return finished.wait(15000);
    }

    ProjectEnvironment env;
    RecordingMainServices services;
    ScopedScriptedUI ui;
};
