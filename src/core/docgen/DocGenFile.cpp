#include "core/docgen/DocGenFile.h"

#include "platform/base/KovraError.h"

#include <algorithm>

namespace {

[[noreturn]] void throwOutOfRange(const char *member, qint32 index)
{
    throw KovraError(9, QStringLiteral("DocGenFile"),
                     QStringLiteral("%1: position %2 is out of range").arg(QLatin1String(member)).arg(index));
}

bool before(const DocGenFileFound &a, const DocGenFileFound &b)
{
    return a.FoundAt < b.FoundAt || (a.FoundAt == b.FoundAt && a.CharPosiInContent < b.CharPosiInContent);
}

} // namespace

void DocGenFile::SetFileName(const QString &value)
{
    m_fileName = value;
    const qsizetype cut = std::max(value.lastIndexOf(QLatin1Char('\\')), value.lastIndexOf(QLatin1Char('/')));
    m_path = cut < 0 ? QString() : value.left(cut + 1);
    m_name = value.mid(cut + 1);
    const qsizetype dot = m_name.lastIndexOf(QLatin1Char('.'));
    m_extension = dot < 0 ? m_name : m_name.mid(dot + 1);
}

void DocGenFile::FoundClear()
{
    m_found.clear();
    m_unique.clear();
}

DocGenFileFound &DocGenFile::AddFoundDetails()
{
    m_found.push_back(std::make_unique<DocGenFileFound>());
    return *m_found.back();
}

const DocGenFileFound &DocGenFile::FoundDetails(qint32 index) const
{
    if (index < 1 || index > FoundCount())
        throwOutOfRange("FoundDetails", index);
    return *m_found[size_t(index - 1)];
}

const DocGenFileFound *DocGenFile::FoundDetailsGetNext(qint32 lineNumber, qint32 charPosition) const
{
    const DocGenFileFound *best = nullptr;
    for (const auto &entry : m_found) {
        const bool candidate =
            entry->FoundAt > lineNumber || (entry->FoundAt == lineNumber && entry->CharPosiInContent > charPosition);
        if (candidate && (!best || before(*entry, *best)))
            best = entry.get();
    }
    return best;
}

QList<const DocGenFileFound *> DocGenFile::ReadingOrder() const
{
    QList<const DocGenFileFound *> order;
    order.reserve(FoundCount());
    for (const auto &entry : m_found)
        order << entry.get();
    std::stable_sort(order.begin(), order.end(),
                     [](const DocGenFileFound *a, const DocGenFileFound *b) { return before(*a, *b); });
    return order;
}

void DocGenFile::AddFoundUnique(const DocGenObjectPtr &object)
{
    if (!m_unique.contains(object))
        m_unique << object;
}

const DocGenObjectPtr &DocGenFile::FoundUnique(qint32 index) const
{
    if (index < 1 || index > FoundUniqueCount())
        throwOutOfRange("FoundUnique", index);
    return m_unique[index - 1];
}

DocGenFile &DocGenFiles::Item(qint32 index) const
{
    if (index < 1 || index > Count())
        throw KovraError(9, QStringLiteral("DocGenFiles"), QStringLiteral("Subscript out of range"));
    return *m_files[size_t(index - 1)];
}

DocGenFile &DocGenFiles::Add(const QString &strFileName)
{
    if (FileExitst(strFileName))
        throw KovraError(KovraError::kDuplicateKey, QStringLiteral("DocGenFiles"),
                         QStringLiteral("This key is already associated with an element of this collection"));
    m_files.push_back(std::make_unique<DocGenFile>(strFileName));
    return *m_files.back();
}

bool DocGenFiles::FileExitst(const QString &strFileName) const
{
    return std::any_of(m_files.begin(), m_files.end(), [&](const auto &file) {
        return file->FileName().compare(strFileName, Qt::CaseInsensitive) == 0;
    });
}
