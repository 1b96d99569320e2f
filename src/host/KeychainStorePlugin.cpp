/*
 * Reads, writes and removes keyed text in the platform keychain through QtKeychain jobs. Each call
 * makes a job for the fixed service name with the plain-file fallback off, connects its finished
 * signal to the caller's done, and starts it; the job deletes itself once it has finished.
 * statusOf folds the job's error into ok, notFound or failed.
 */
#include "host/KeychainStorePlugin.h"

#include <qt6keychain/keychain.h>

namespace quillane {

namespace {

KeychainPlugin::Status statusOf(const QKeychain::Job& job)
{
    switch (job.error()) {
    case QKeychain::NoError:
        return KeychainPlugin::Status::ok;
    case QKeychain::EntryNotFound:
        return KeychainPlugin::Status::notFound;
    // Every other QtKeychain error, including the lack of any secure store, counts as failed.
    default:
        return KeychainPlugin::Status::failed;
    }
}

template <typename JobT>
JobT* makeJob(const QString& key)
{
    auto* job = new JobT(KeychainStore::service);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

} // namespace

void KeychainStore::read(const QString& key, std::function<void(Status, QString)> done)
{
    auto* job = makeJob<QKeychain::ReadPasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) {
        auto* readJob = static_cast<QKeychain::ReadPasswordJob*>(j);
        const Status status = statusOf(*readJob);
        // The stored text is read only on success; any other status passes an empty string.
        done(status, status == Status::ok ? readJob->textData() : QString());
    });
    job->start();
}

void KeychainStore::write(const QString& key, const QString& value, std::function<void(Status)> done)
{
    auto* job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) { done(statusOf(*j)); });
    job->start();
}

void KeychainStore::remove(const QString& key, std::function<void(Status)> done)
{
    auto* job = makeJob<QKeychain::DeletePasswordJob>(key);
    QObject::connect(job, &QKeychain::Job::finished, [done](QKeychain::Job* j) { done(statusOf(*j)); });
    job->start();
}

} // namespace quillane
