#include "platform/secrets/KeychainSecretStore.h"

#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <qt6keychain/keychain.h>

namespace {

// Runs a job to its end or to the timeout; onSuccess sees a job that finished without error. A job
// that times out is left to finish on its own (it deletes itself); its result is then ignored,
// as every connection made here ends with the local event loop.
SecretStore::Status runJob(QKeychain::Job *job, int timeoutMs,
                           const std::function<void(QKeychain::Job *)> &onSuccess = {})
{
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QEventLoop loop;
    bool finished = false;
    SecretStore::Status status = SecretStore::Status::Unavailable;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job *done) {
        finished = true;
        if (done->error() == QKeychain::NoError) {
            status = SecretStore::Status::Ok;
            if (onSuccess)
                onSuccess(done);
        } else if (done->error() == QKeychain::EntryNotFound || done->error() == QKeychain::CouldNotDeleteEntry) {
            // Some back ends refuse to delete an entry they do not hold; it is gone either way.
            status = SecretStore::Status::NotFound;
        }
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return status;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, int timeoutMs)
    : m_service(std::move(service)), m_timeoutMs(timeoutMs)
{}

SecretStore::Status KeychainSecretStore::read(const QString &key, QString &secret)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    return runJob(job, m_timeoutMs, [&secret](QKeychain::Job *done) {
        secret = static_cast<QKeychain::ReadPasswordJob *>(done)->textData();
    });
}

SecretStore::Status KeychainSecretStore::write(const QString &key, const QString &secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setTextData(secret);
    return runJob(job, m_timeoutMs);
}

SecretStore::Status KeychainSecretStore::remove(const QString &key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    return runJob(job, m_timeoutMs);
}
