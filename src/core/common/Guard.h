#pragma once

#include <QString>
#include <functional>

// Runs an event handler's work and reports any error it raises to the user instead of letting it
// cross the event loop. Returns true when the work finished without an error.
bool Guard(const std::function<void()> &work, const QString &title = QString());

// The text Guard shows for a KOVRA error: "Error <number> (<source>)" and the description.
QString GuardText(qint32 number, const QString &source, const QString &description);
