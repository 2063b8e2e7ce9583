#include "platform/versionstore/LocalFile.h"

#include "platform/base/AtomicFile.h"
#include "platform/versionstore/VssError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr QFileDevice::Permissions kWriteBits =
    QFileDevice::WriteOwner | QFileDevice::WriteUser | QFileDevice::WriteGroup | QFileDevice::WriteOther;

[[noreturn]] void fail(const QString &what, const QString &path, const QString &why)
{
    VssError::raise(VssError::kLocalFile, QStringLiteral("%1 '%2': %3").arg(what, QDir::toNativeSeparators(path), why));
}
} // namespace

QByteArray LocalFile::read(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile())
        fail(QStringLiteral("The working file does not exist"), path, QStringLiteral("not found"));
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Could not read the working file"), path, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("Could not read the working file"), path, file.errorString());
    return bytes;
}

namespace {
// What a file looked like when its content was last compared with, or written as, a text: the
// same file (device, inode), untouched since (size, modification and change times), holding the
// text of that hash. A file that still looks so holds that text without being read again.
//
// Time stamps are coarse (a few milliseconds): a file changed within the same tick as the check
// keeps its times. A file is therefore remembered only when its last change is at least kSettled
// older than the moment it was checked, as git treats "racily clean" files.
struct Seen
{
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    size_t textHash = 0;
};
constexpr qint64 kSettledNs = 50'000'000;

bool sameTime(const timespec &a, const timespec &b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool looksAsSeen(const struct stat &st, const Seen &seen, size_t textHash)
{
    return st.st_dev == seen.device && st.st_ino == seen.inode && st.st_size == seen.size &&
           sameTime(st.st_mtim, seen.modified) && sameTime(st.st_ctim, seen.changed) && textHash == seen.textHash;
}

class SeenFiles
{
public:
    bool holds(const QString &path, const struct stat &st, size_t textHash)
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_seen.constFind(path);
        return it != m_seen.constEnd() && looksAsSeen(st, *it, textHash);
    }
    void remember(const QString &path, const struct stat &st, size_t textHash)
    {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        const qint64 age = (qint64(now.tv_sec) - st.st_ctim.tv_sec) * 1'000'000'000 + (now.tv_nsec - st.st_ctim.tv_nsec);
        QMutexLocker lock(&m_mutex);
        if (age < kSettledNs) {
            m_seen.remove(path);
            return;
        }
        m_seen.insert(path, Seen{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, textHash});
    }

private:
    QMutex m_mutex; // the compare may run on a worker thread
    QHash<QString, Seen> m_seen;
};

SeenFiles &seenFiles()
{
    static SeenFiles files;
    return files;
}

bool readEquals(const QByteArray &encodedPath, const QByteArray &bytes)
{
    const int fd = ::open(encodedPath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    QByteArray content(bytes.size() + 1, Qt::Uninitialized); // one more: a file that grew meanwhile
    qsizetype got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, content.data() + got, size_t(content.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
        if (got == content.size())
            break;
    }
    ::close(fd);
    return got == bytes.size() && std::memcmp(content.constData(), bytes.constData(), size_t(got)) == 0;
}
} // namespace

bool LocalFile::holds(const QString &path, const QByteArray &bytes, bool readOnly)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st{};
    if (::stat(encoded.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size != bytes.size())
        return false;
    // The file's own marks: whether this user may write is another matter, which root always may.
    const mode_t marks = st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH);
    if (readOnly ? marks != 0 : !(marks & S_IWUSR))
        return false;
    const size_t textHash = qHash(bytes, 0x6b6f767261);
    if (seenFiles().holds(path, st, textHash))
        return true;
    if (!readEquals(encoded, bytes))
        return false;
    seenFiles().remember(path, st, textHash);
    return true;
}

void LocalFile::write(const QString &path, const QByteArray &bytes, bool readOnly)
{
    if (holds(path, bytes, readOnly))
        return;
    // A working copy can be fetched again from the store: no sync per file, but never a half file.
    const AtomicFile::Options options{.durability = AtomicFile::Durability::Unsynced,
                                      .writeMark = readOnly ? AtomicFile::WriteMark::ReadOnly
                                                            : AtomicFile::WriteMark::Writable};
    QString why;
    if (!AtomicFile::write(path, bytes, options, &why))
        fail(QStringLiteral("Could not write the working file"), path, why);
}

void LocalFile::setReadOnly(const QString &path, bool readOnly)
{
    QFileDevice::Permissions p = QFile::permissions(path);
    p = readOnly ? (p & ~kWriteBits) : (p | QFileDevice::WriteOwner | QFileDevice::WriteUser);
    QFile::setPermissions(path, p);
}
