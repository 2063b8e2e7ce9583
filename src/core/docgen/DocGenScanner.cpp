#include "core/docgen/DocGenScanner.h"

#include "core/common/modFSO.h"

#include <QHash>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// Characters that end a run: the delimiters and the bracket and dot of the qualified forms.
struct CharTables
{
    bool delimiter[128] = {};
    bool breaking[128] = {};
    char16_t lower[128] = {};
    CharTables()
    {
        for (int c : {9, 10, 13, 32, 34, 39, 44, 59, 123, 125})
            delimiter[c] = breaking[c] = true;
        for (int c : {'[', ']', '.'})
            breaking[c] = true;
        for (int c = 0; c < 128; ++c)
            lower[c] = char16_t(c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
};
const CharTables kTables;

inline char16_t fold(char16_t c)
{
    return c < 128 ? kTables.lower[c] : char16_t(QChar::toCaseFolded(char32_t(c)));
}

inline bool breaksRun(char16_t c)
{
    return c < 128 && kTables.breaking[c];
}

QString folded(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = QChar(fold(c.unicode()));
    return out;
}

constexpr quint64 kFnvBasis = 1469598103934665603ull;
inline quint64 hashStep(quint64 h, char16_t c)
{
    return (h ^ c) * 1099511628211ull;
}

quint64 hashOf(const QString &foldedText)
{
    quint64 h = kFnvBasis;
    for (QChar c : foldedText)
        h = hashStep(h, c.unicode());
    return h;
}

} // namespace

bool DocGenScanner::IsDelimiter(int code)
{
    return code < 0 || (code < 128 && kTables.delimiter[code]);
}

qint32 DocGenScanner::CountLines(QStringView text)
{
    if (text.isEmpty())
        return 0;
    return 1 + qint32(text.count(QLatin1Char('\n')));
}

QString DocGenScanner::GetContextSnippet(const QString &strText, qint32 lPosition, qint32 lLength)
{
    // Copies only the characters shown, never the rest of a long text, in one allocation.
    const QStringView text(strText);
    const bool cutFront = lPosition > 23;
    const qsizetype from = cutFront ? lPosition - 21 : 0;
    const qsizetype shown = cutFront ? 23 + lLength + 20 - 3 : lPosition + lLength + 20;
    const bool cutBack = (cutFront ? 3 : 0) + (text.size() - from) > (cutFront ? 23 : lPosition) + lLength + 23;
    if (!cutFront && !cutBack)
        return strText;
    const QStringView body = cutBack ? text.mid(from, shown) : text.mid(from);
    QString snippet;
    snippet.reserve(body.size() + 6);
    if (cutFront)
        snippet += QLatin1String("...");
    snippet += body;
    if (cutBack)
        snippet += QLatin1String("...");
    return snippet;
}

QString DocGenScanner::PatternText(const DocGenObject &object, qint32 pattern)
{
    const QString &n = object.Name;
    const QString &o = object.Owner;
    switch (pattern) {
    case 1:
        return n;
    case 2:
        return QLatin1Char('[') + n + QLatin1Char(']');
    case 3:
        return o + QLatin1Char('.') + n;
    case 4:
        return o + QStringLiteral(".[") + n + QLatin1Char(']');
    case 5:
        return QLatin1Char('[') + o + QStringLiteral("].") + n;
    default:
        return QLatin1Char('[') + o + QStringLiteral("].[") + n + QLatin1Char(']');
    }
}

DocGenScanner::DocGenScanner(const QList<DocGenKind> &kinds)
{
    QHash<QString, qint32> byName;
    for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
        for (const auto &object : kinds[kind].Objects) {
            const qint32 order = qint32(m_objects.size());
            m_objects << object;
            m_kindOf << qint32(kind);
            m_foldedOwners << folded(object->Owner);
            const QString name = folded(object->Name);
            auto it = byName.find(name);
            if (it == byName.end()) {
                it = byName.insert(name, qint32(m_names.size()));
                m_names.push_back(Name{name, {}});
            }
            m_names[size_t(*it)].Objects << order;
        }
    }
    size_t capacity = 16;
    while (capacity < m_names.size() * 2)
        capacity *= 2;
    m_table.assign(capacity, 0);
    m_tableHashes.assign(capacity, 0);
    for (size_t i = 0; i < m_names.size(); ++i) {
        const QString &name = m_names[i].Folded;
        if (name.isEmpty())
            continue;
        if (std::any_of(name.begin(), name.end(), [](QChar c) { return breaksRun(c.unicode()); })) {
            m_specialNames.push_back(qint32(i));
            continue;
        }
        m_firstChars[name[0].unicode() < 128 ? name[0].unicode() : 0] = true;
        m_minLength = std::min(m_minLength, qint32(name.size()));
        m_maxLength = std::max(m_maxLength, qint32(name.size()));
        const quint64 h = hashOf(name);
        m_filter[(h >> 46) >> 6] |= quint64(1) << ((h >> 46) & 63);
        size_t slot = h & (capacity - 1);
        while (m_table[slot] != 0)
            slot = (slot + 1) & (capacity - 1);
        m_table[slot] = qint32(i) + 1;
        m_tableHashes[slot] = h;
    }
}

const DocGenScanner::Name *DocGenScanner::lookup(const QChar *token, qint32 length, quint64 hash) const
{
    const quint64 bit = hash >> 46; // the filter's 18 bits, independent of the table's low bits
    if (!(m_filter[bit >> 6] & (quint64(1) << (bit & 63))))
        return nullptr;
    const size_t mask = m_table.size() - 1;
    for (size_t slot = hash & mask; m_table[slot] != 0; slot = (slot + 1) & mask) {
        if (m_tableHashes[slot] != hash)
            continue;
        const Name &name = m_names[size_t(m_table[slot] - 1)];
        if (name.Folded.size() != length)
            continue;
        bool same = true;
        for (qint32 i = 0; i < length && same; ++i)
            same = fold(token[i].unicode()) == name.Folded[i].unicode();
        if (same)
            return &name;
    }
    return nullptr;
}

void DocGenScanner::checkForms(const QString &text, qint32 s, qint32 e, const Name &name, qint32 line,
                               std::vector<Match> &out) const
{
    const qint32 size = qint32(text.size());
    const QChar *data = text.constData();
    auto at = [&](qint32 i) -> int { return i < 0 || i >= size ? -1 : int(data[i].unicode()); };
    auto delim = [&](qint32 i) { return IsDelimiter(at(i)); };
    auto ownerAt = [&](qint32 start, const QString &owner) {
        if (start < 0 || start + owner.size() > size)
            return false;
        for (qint32 i = 0; i < owner.size(); ++i) {
            if (fold(data[start + i].unicode()) != owner[i].unicode())
                return false;
        }
        return true;
    };
    const qint32 n = e - s;
    for (qint32 order : name.Objects) {
        const QString &owner = m_foldedOwners[order];
        const qint32 lo = qint32(owner.size());
        const bool closeBracket = at(e) == ']';
        auto add = [&](qint32 pattern, qint32 start, qint32 length) {
            out.push_back(Match{order, pattern, start, length, line});
        };
        if (delim(s - 1) && delim(e))
            add(1, s, n);
        if (at(s - 1) == '[' && closeBracket && delim(s - 2) && delim(e + 1))
            add(2, s - 1, n + 2);
        if (at(s - 1) == '.' && delim(e)) {
            if (ownerAt(s - 1 - lo, owner) && delim(s - 2 - lo))
                add(3, s - 1 - lo, lo + 1 + n);
            if (at(s - 2) == ']' && ownerAt(s - 2 - lo, owner) && at(s - 3 - lo) == '[' && delim(s - 4 - lo))
                add(5, s - 3 - lo, lo + 3 + n);
        }
        if (at(s - 1) == '[' && at(s - 2) == '.' && closeBracket && delim(e + 1)) {
            if (ownerAt(s - 2 - lo, owner) && delim(s - 3 - lo))
                add(4, s - 2 - lo, lo + 3 + n);
            if (at(s - 3) == ']' && ownerAt(s - 3 - lo, owner) && at(s - 4 - lo) == '[' && delim(s - 5 - lo))
                add(6, s - 4 - lo, lo + 5 + n);
        }
    }
}

std::vector<DocGenScanner::Match> DocGenScanner::FindInText(const QString &text) const
{
    std::vector<Match> out;
    const qint32 size = qint32(text.size());
    const QChar *data = text.constData();
    const char16_t *chars = reinterpret_cast<const char16_t *>(data);
    qint32 line = 1;
    qint32 i = 0;
    while (i < size) {
        char16_t c = chars[i];
        if (breaksRun(c)) {
            if (c == u'\n')
                ++line;
            ++i;
            continue;
        }
        // A run of name characters: only a run that can be a name is hashed and looked up.
        const qint32 start = i;
        const bool candidate = c >= 128 || m_firstChars[fold(c)];
        quint64 hash = kFnvBasis;
        if (candidate) {
            for (; i < size && !breaksRun(c = chars[i]); ++i)
                hash = hashStep(hash, fold(c));
        } else {
            while (++i < size && !breaksRun(chars[i])) {
            }
        }
        const qint32 length = i - start;
        if (!candidate || length < m_minLength || length > m_maxLength)
            continue;
        // A form ends with the name or with "]" after it.
        const int after = i < size ? int(chars[i]) : -1;
        if (!IsDelimiter(after) && after != ']')
            continue;
        if (const Name *name = lookup(data + start, length, hash))
            checkForms(text, start, i, *name, line, out);
    }

    if (!m_specialNames.empty()) {
        const QString foldedText = folded(text);
        for (qint32 index : m_specialNames) {
            const Name &name = m_names[size_t(index)];
            for (qsizetype s = foldedText.indexOf(name.Folded); s >= 0; s = foldedText.indexOf(name.Folded, s + 1)) {
                const qint32 lineAt = 1 + qint32(QStringView(text).left(s).count(QLatin1Char('\n')));
                checkForms(text, qint32(s), qint32(s + name.Folded.size()), name, lineAt, out);
            }
        }
    }

    std::sort(out.begin(), out.end(), [](const Match &a, const Match &b) {
        if (a.ObjectOrder != b.ObjectOrder)
            return a.ObjectOrder < b.ObjectOrder;
        if (a.Pattern != b.Pattern)
            return a.Pattern < b.Pattern;
        return a.Start < b.Start;
    });
    return out;
}

void DocGenScanner::Record(DocGenFile &file, const QString &text, const std::vector<Match> &matches) const
{
    for (const Match &m : matches) {
        const DocGenObjectPtr &object = m_objects[m.ObjectOrder];
        DocGenFileFound &found = file.AddFoundDetails();
        found.FoundAt = m.Line;
        found.CharPosiInContent = m.Start + 1;
        found.FoundString = GetContextSnippet(text, m.Start + 1, m.Length);
        // The match itself, where the snippet put it; an earlier occurrence of the same text in
        // the snippet is not the one referenced.
        found.PositionStart = std::min(m.Start, qint32(23));
        found.PositionEnd = found.PositionStart + m.Length + 1;
        found.ObjectFound = object;
        file.AddFoundUnique(object);
    }
}

void DocGenScanner::scanFiles(const DocGenModule &module, DocGenStepSink &sink, std::vector<char> &isUsed,
                              int threads) const
{
    std::vector<DocGenFile *> files;
    for (const auto &file : module.Files())
        files.push_back(file.get());
    threads = std::clamp(threads, 1, std::max(1, int(files.size())));
    std::atomic<size_t> next{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::exception_ptr failure;
    bool cancelled = false;
    std::vector<std::vector<char>> used(size_t(threads), std::vector<char>(isUsed.size(), 0));
    // Each file is read and searched by one thread and recorded into its own lists only.
    auto work = [&](int thread) {
        try {
            for (size_t i; !stop && (i = next++) < files.size();) {
                if (sink.Cancelled()) {
                    const std::lock_guard lock(mutex);
                    cancelled = true;
                    stop = true;
                    return;
                }
                const QString text = ReadTextFile(files[i]->FileName(), false);
                const std::vector<Match> matches = FindInText(text);
                Record(*files[i], text, matches);
                for (const Match &m : matches)
                    used[size_t(thread)][size_t(m.ObjectOrder)] = 1;
            }
        } catch (...) {
            const std::lock_guard lock(mutex);
            if (!failure)
                failure = std::current_exception();
            stop = true;
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    work(0);
    for (auto &thread : pool)
        thread.join();
    if (failure)
        std::rethrow_exception(failure);
    if (cancelled)
        throw DocGenCancelled();
    for (const auto &flags : used) {
        for (size_t order = 0; order < flags.size(); ++order)
            isUsed[order] = isUsed[order] || flags[order];
    }
}

int DocGenScanner::DefaultThreads()
{
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

DocGenUsedObjects DocGenScanner::SearchModule(DocGenModule &module, const QList<DocGenKind> &kinds,
                                              DocGenStepSink &sink, int threads)
{
    DocGenUsedObjects used(kinds.size());
    for (const auto &file : module.Files())
        file->FoundClear();
    const DocGenScanner scanner(kinds);
    std::vector<char> isUsed(size_t(scanner.Objects().size()), 0);
    for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
        sink.NextStep();
        if (kinds[kind].Objects.isEmpty()) {
            sink.SetDocStepMax(1);
            sink.SetDocStepProgress(1, QString());
        } else {
            sink.SetDocStepMax(qint32(kinds[kind].Objects.size()));
            sink.SetDocStepProgress(0, QString());
        }
        if (kind == 0)
            scanner.scanFiles(module, sink, isUsed, threads);
    }
    for (qint32 order = 0; order < scanner.Objects().size(); ++order) {
        if (isUsed[size_t(order)]) {
            const DocGenObjectPtr &object = scanner.Objects()[order];
            used[scanner.m_kindOf[order]] << object;
        }
    }
    return used;
}
