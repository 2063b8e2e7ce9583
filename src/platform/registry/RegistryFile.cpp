#include "platform/registry/RegistryFile.h"

#include "platform/base/AtomicFile.h"
#include "platform/base/Clock.h"
#include "platform/registry/RegistryJournal.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QStandardPaths>

namespace {

const QString kFormat = QStringLiteral("KOVRA registry");
constexpr int kVersion = 1;
const QString kRootName = QStringLiteral("HKEY_CURRENT_USER");
// A writer holds the lock for the few milliseconds of one write, but a busy disk or a stopped
// process can make that seconds: the lock is waited for as long as its holder lives, as a change
// given up would be a user's setting lost. The lock of a process that died is taken over at once
// (QLockFile looks for the holder's process); only a lock file whose holder cannot be told (another
// machine sharing the folder, a file cut short) is taken over by its age.
constexpr int kStaleLockMs = 60000;
// Written behind, the file is rewritten this long after the last change: a window being resized
// stores its size many times a second, and only the last one needs the rewrite.
constexpr int kFlushDelayMs = 1000;

struct FormatError
{
    QString what;
};

QJsonObject nodeToJson(const RegistryNode &node)
{
    QJsonArray values;
    for (const RegistryNode::Value &v : node.values()) {
        QJsonObject o{{QStringLiteral("name"), v.name}, {QStringLiteral("type"), qint64(v.type)}};
        if (RegistryNode::isTextType(v.type))
            o.insert(QStringLiteral("text"), v.text);
        else
            o.insert(QStringLiteral("hex"), QString::fromLatin1(v.bytes.toHex()));
        values.append(o);
    }
    QJsonArray keys;
    for (const RegistryNode &k : node.keys())
        keys.append(nodeToJson(k));
    return QJsonObject{
        {QStringLiteral("name"), node.name()}, {QStringLiteral("values"), values}, {QStringLiteral("keys"), keys}};
}

QString field(const QJsonObject &o, const QString &name)
{
    const QJsonValue v = o.value(name);
    if (!v.isString())
        throw FormatError{QStringLiteral("an entry lacks its \"%1\" text").arg(name)};
    return v.toString();
}

RegistryNode nodeFromJson(const QJsonObject &o, int level = 0)
{
    if (level > RegistryNode::kMaxDepth)
        throw FormatError{QStringLiteral("its keys lie more than %1 levels deep").arg(RegistryNode::kMaxDepth)};
    RegistryNode node(field(o, QStringLiteral("name")));
    for (const QJsonValue &item : o.value(QStringLiteral("values")).toArray()) {
        const QJsonObject vo = item.toObject();
        RegistryNode::Value v;
        v.name = field(vo, QStringLiteral("name"));
        const double type = vo.value(QStringLiteral("type")).toDouble(-1);
        if (type < 0 || type > 0xFFFFFFFF || type != qint64(type))
            throw FormatError{QStringLiteral("the value \"%1\" has no valid type").arg(v.name)};
        v.type = quint32(type);
        if (RegistryNode::isTextType(v.type)) {
            v.text = field(vo, QStringLiteral("text"));
        } else {
            const QByteArray hex = field(vo, QStringLiteral("hex")).toLatin1();
            v.bytes = QByteArray::fromHex(hex);
            if (v.bytes.toHex() != hex.toLower())
                throw FormatError{QStringLiteral("the value \"%1\" has invalid data").arg(v.name)};
        }
        const QString name = v.name;
        if (!node.adoptValue(std::move(v)))
            throw FormatError{QStringLiteral("the value \"%1\" appears twice").arg(name)};
    }
    for (const QJsonValue &item : o.value(QStringLiteral("keys")).toArray()) {
        RegistryNode child = nodeFromJson(item.toObject(), level + 1);
        const QString name = child.name();
        if (!node.adoptKey(std::move(child)))
            throw FormatError{QStringLiteral("the key \"%1\" is invalid or appears twice").arg(name)};
    }
    return node;
}

} // namespace

RegistryFile::RegistryFile(QString path, WriteMode mode) : m_path(std::move(path)), m_mode(mode)
{}

RegistryFile::~RegistryFile()
{
    if (m_mode == WriteMode::Behind)
        flush();
}

QString RegistryFile::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kovra/registry.json");
}

std::shared_ptr<RegistryFile> RegistryFile::userFile()
{
    static std::shared_ptr<RegistryFile> file = std::make_shared<RegistryFile>(defaultPath(), WriteMode::Behind);
    return file;
}

void RegistryFile::setProblemHandler(std::function<void(const QString &)> handler)
{
    m_handler = std::move(handler);
    deliverPending();
}

void RegistryFile::deliverPending()
{
    if (!m_handler || m_locked)
        return;
    const QStringList pending = std::exchange(m_pending, {});
    for (const QString &message : pending)
        m_handler(message);
}

void RegistryFile::report(const QString &message)
{
    // A file that cannot be moved aside fails the same way on every read; say so once.
    if (message == m_lastReport)
        return;
    m_lastReport = message;
    m_pending.append(message);
    deliverPending();
}

QString RegistryFile::parse(const QString &path, RegistryNode &root)
{
    root = RegistryNode(kRootName);
    QFile file(path);
    if (!file.exists())
        return QString();
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString().isEmpty() ? QStringLiteral("it cannot be opened") : file.errorString();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    file.close();
    const QJsonObject top = doc.object();
    if (parseError.error != QJsonParseError::NoError)
        return QStringLiteral("it is not valid JSON (%1 at offset %2)").arg(parseError.errorString()).arg(parseError.offset);
    if (top.value(QStringLiteral("format")).toString() != kFormat ||
        top.value(QStringLiteral("version")).toInt() != kVersion)
        return QStringLiteral("it is not a KOVRA registry file of version %1").arg(kVersion);
    try {
        RegistryNode read = nodeFromJson(top.value(QStringLiteral("root")).toObject());
        if (read.name() != kRootName)
            throw FormatError{QStringLiteral("its root is not %1").arg(kRootName)};
        root = std::move(read);
        return QString();
    } catch (const FormatError &e) {
        return e.what;
    }
}

QString RegistryFile::readProblem(const QString &path)
{
    RegistryNode ignored;
    return parse(path, ignored);
}

bool RegistryFile::load(RegistryNode &root)
{
    const QString problem = parse(m_path, root);
    if (problem.isEmpty())
        return true;

    const QString aside =
        m_path + QStringLiteral(".unreadable-") + Clock::current().now().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = aside;
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = aside + QStringLiteral("-%1").arg(n);
    if (QFile::rename(m_path, target)) {
        report(QStringLiteral("The settings file \"%1\" could not be read: %2.\n\nIt has been kept as \"%3\". "
                              "KOVRA continues with default settings and an empty project list.")
                   .arg(QDir::toNativeSeparators(m_path), problem, QDir::toNativeSeparators(target)));
        return true;
    }
    report(QStringLiteral("The settings file \"%1\" could not be read: %2.\n\nIt could not be moved aside "
                          "either, so KOVRA uses default settings and saves no setting or project until "
                          "the file is repaired or removed.")
               .arg(QDir::toNativeSeparators(m_path), problem));
    return false;
}

RegistryNode RegistryFile::read()
{
    RegistryNode root;
    if (load(root))
        RegistryJournal::apply(root, RegistryJournal::read(journalPath()));
    return root;
}

bool RegistryFile::flush()
{
    if (m_flushTimer)
        m_flushTimer->stop();
    if (!QFile::exists(journalPath()))
        return true;
    return update({});
}

void RegistryFile::scheduleFlush()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || app->thread() != QThread::currentThread())
        return; // no event loop to wait in: the journal stays until the next flush or rewrite
    if (!m_flushTimer) {
        m_flushTimer = std::make_unique<QTimer>();
        m_flushTimer->setSingleShot(true);
        m_flushTimer->setInterval(kFlushDelayMs);
        QObject::connect(m_flushTimer.get(), &QTimer::timeout, [this] { flush(); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, m_flushTimer.get(), [this] { flush(); });
    }
    m_flushTimer->start();
}

bool RegistryFile::update(const std::function<bool(RegistryNode &)> &change)
{
    // A problem found under the lock reaches the handler once the lock is released: the handler
    // shows a message in an event loop, and a change made meanwhile (a window saving its size)
    // would otherwise wait for this lock and fail.
    m_locked = true;
    bool written = false;
    try {
        written = updateLocked(change);
    } catch (...) {
        m_locked = false;
        throw;
    }
    m_locked = false;
    deliverPending();
    return written;
}

bool RegistryFile::updateLocked(const std::function<bool(RegistryNode &)> &change)
{
    m_lastError.clear();
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("the folder \"%1\" could not be created").arg(info.absolutePath());
        return false;
    }
    QLockFile lock(m_path + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    // The change is then made on the file as it stands under the lock, with what others wrote meanwhile.
    if (!lock.lock()) {
        m_lastError = QStringLiteral("the lock file \"%1\" cannot be made").arg(m_path + QStringLiteral(".lock"));
        return false;
    }
    RegistryNode root;
    if (!load(root)) {
        m_lastError = QStringLiteral("the file \"%1\" cannot be read").arg(m_path);
        return false;
    }
    const QList<RegistryJournal::Change> journal = RegistryJournal::read(journalPath());
    RegistryJournal::apply(root, journal);
    if (m_mode == WriteMode::Behind && change) {
        RegistryNode changed = root;
        if (!change(changed))
            return false;
        const QList<RegistryJournal::Change> changes = RegistryJournal::diff(root, changed);
        if (changes.isEmpty())
            return true;
        if (!RegistryJournal::append(journalPath(), changes, &m_lastError))
            return false;
        scheduleFlush();
        return true;
    }
    // Written at once, or the flush of a file written behind (no change of its own).
    if (change && !change(root))
        return false;
    if (root.depth() > RegistryNode::kMaxDepth) {
        m_lastError = QStringLiteral("a key would lie more than %1 levels deep").arg(RegistryNode::kMaxDepth);
        return false;
    }

    const QJsonObject top{{QStringLiteral("format"), kFormat},
                          {QStringLiteral("version"), kVersion},
                          {QStringLiteral("root"), nodeToJson(root)}};
    if (!AtomicFile::write(m_path, QJsonDocument(top).toJson(QJsonDocument::Indented),
                           {.durability = AtomicFile::Durability::Synced, .ownerOnly = true}, &m_lastError))
        return false;
    // Everything the journal held is in the file now.
    if (!journal.isEmpty() || QFile::exists(journalPath()))
        QFile::remove(journalPath());
    return true;
}
