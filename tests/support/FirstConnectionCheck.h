#pragma once

#include "app/mainwindow/mdiMain.h"
#include "support/ScriptedUserInterface.h"

#include <QTest>
#include <gtest/gtest.h>

// The main window reads whether anyone has connected to a project as a job once the project is
// open, and asks its question when the answer arrives. These wait for that the way a user does:
// for the question box to appear (answered from the script), then for whatever the answer started
// (the "NoSyncWanted" entry) to end.

// Runs the event loop until the window's check has ended: a project someone has connected to
// before is asked nothing.
inline testing::AssertionResult firstConnectionChecked(const mdiMain &window, int timeoutMs = 10000)
{
    if (QTest::qWaitFor([&window] { return !window.isCheckingSyncInfo(); }, timeoutMs))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "the first-connection check did not end in " << timeoutMs << " ms";
}

// Runs the event loop until the first-synchronisation question has been asked, then until the
// check has ended.
inline testing::AssertionResult firstSynchronisationAsked(const mdiMain &window, const ScriptedUserInterface &ui,
                                                          int timeoutMs = 10000)
{
    const auto asked = [&ui] {
        for (const auto &shown : ui.messages())
            if (shown.title == QStringLiteral("Start Synchronization Process?"))
                return true;
        return false;
    };
    if (!QTest::qWaitFor(asked, timeoutMs))
        return testing::AssertionFailure()
               << "the first-synchronisation question was not asked in " << timeoutMs << " ms";
    return firstConnectionChecked(window, timeoutMs);
}
