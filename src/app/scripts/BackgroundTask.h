#pragma once

#include "platform/base/KovraError.h"

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>

// Runs work on a thread of its own and hands its result, or the description of the KovraError it
// raised, to done on context's thread. When context is gone by then, done is not called. work
// must use only what it captured by value (it shares nothing with the GUI thread).
template <typename T>
void RunInBackground(QObject *context, std::function<T()> work, std::function<void(const T &, const QString &)> done)
{
    auto result = std::make_shared<T>();
    auto failure = std::make_shared<QString>();
    QThread *thread = QThread::create([work = std::move(work), result, failure] {
        try {
            *result = work();
        } catch (const KovraError &e) {
            *failure = e.description();
        } catch (const std::exception &e) {
            *failure = QString::fromLocal8Bit(e.what());
        }
    });
    QObject::connect(thread, &QThread::finished, context,
                     [done = std::move(done), result, failure] { done(*result, *failure); });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}
