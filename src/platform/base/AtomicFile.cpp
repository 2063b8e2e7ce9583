#include "platform/base/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool failWith(QString *error, int code)
{
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(code));
    return false;
}

// The file the path stands for: a symbolic link's final target, or the path itself.
QString targetOf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString target = info.canonicalFilePath();
    // A dangling link: write where it points, creating the file there.
    return target.isEmpty() ? info.symLinkTarget() : target;
}

// Opens a new file with a fresh name beside target; answers the descriptor or -1 (errno set).
int openBeside(const QString &target, QByteArray &tempName)
{
    const QFileInfo info(target);
    // The temporary name is the file's own (shortened when it would pass the longest name a
    // folder entry may have), hidden, with a random part.
    constexpr qsizetype kLongestName = NAME_MAX;
    constexpr qsizetype kAdded = 1 + 1 + 13 + 4; // ".", ".", the random part, ".tmp"
    QByteArray base = QFile::encodeName(info.fileName());
    if (base.size() > kLongestName - kAdded)
        base.truncate(kLongestName - kAdded);
    const QByteArray stem = QFile::encodeName(info.absolutePath()) + "/." + base;
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempName = stem + '.' +
                   QByteArray::number(QRandomGenerator::system()->generate64(), 36).rightJustified(13, '0') + ".tmp";
        const int fd = ::open(tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

mode_t modeFor(const QByteArray &target, int fd, const AtomicFile::Options &options)
{
    struct stat st{};
    mode_t mode = 0;
    if (::stat(target.constData(), &st) == 0)
        mode = st.st_mode & 07777;
    else if (::fstat(fd, &st) == 0)
        mode = st.st_mode & 07777; // created with 0666 less the umask
    if (options.ownerOnly)
        return S_IRUSR | S_IWUSR;
    switch (options.writeMark) {
    case AtomicFile::WriteMark::Keep:
        break;
    case AtomicFile::WriteMark::ReadOnly:
        mode &= ~mode_t(S_IWUSR | S_IWGRP | S_IWOTH);
        break;
    case AtomicFile::WriteMark::Writable:
        mode |= S_IWUSR;
        break;
    }
    return mode;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

bool syncFolderOf(const QString &path, QString *error)
{
    return AtomicFile::syncFolder(QFileInfo(path).absolutePath(), error);
}

} // namespace

bool AtomicFile::write(const QString &path, const QByteArray &bytes, const Options &options, QString *error)
{
    if (path.isEmpty())
        return failWith(error, ENOENT);
    const QString target = targetOf(path);
    const QByteArray targetName = QFile::encodeName(target);
    QByteArray tempName;
    const int fd = openBeside(target, tempName);
    if (fd < 0)
        return failWith(error, errno);
    const bool synced = options.durability == Durability::Synced;
    bool ok = writeAll(fd, bytes) && ::fchmod(fd, modeFor(targetName, fd, options)) == 0;
    ok = ok && (!synced || ::fdatasync(fd) == 0);
    int code = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        code = errno;
    }
    if (ok && ::rename(tempName.constData(), targetName.constData()) != 0) {
        ok = false;
        code = errno;
    }
    if (!ok) {
        ::unlink(tempName.constData());
        return failWith(error, code);
    }
    return !synced || syncFolderOf(target, error);
}

bool AtomicFile::syncFolder(const QString &folder, QString *error)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return failWith(error, errno);
    const bool ok = ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    return ok || failWith(error, code);
}
