#include "core/docgen/DocGenScanner.h"

#include "core/common/modFSO.h"

#include <QHash>

#include <algorithm>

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
    QString snippet;
    qint32 base;
    if (lPosition > 23) {
        snippet = QStringLiteral("...") + strText.mid(lPosition - 21);
        base = 23;
    } else {
        snippet = strText;
        base = lPosition;
    }
    if (snippet.size() > base + lLength + 23)
        snippet = snippet.left(base + lLength + 20) + QStringLiteral("...");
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
        const quint64 h = hashOf(name);
        size_t slot = h & (capacity - 1);
        while (m_table[slot] != 0)
            slot = (slot + 1) & (capacity - 1);
        m_table[slot] = qint32(i) + 1;
        m_tableHashes[slot] = h;
    }
}

const DocGenScanner::Name *DocGenScanner::lookup(const QChar *token, qint32 length, quint64 hash) const
{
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
    qint32 line = 1;
    qint32 tokenStart = -1;
    qint32 tokenLine = 1;
    quint64 hash = kFnvBasis;
    for (qint32 i = 0; i <= size; ++i) {
        const char16_t c = i < size ? data[i].unicode() : char16_t(' ');
        if (!breaksRun(c)) {
            if (tokenStart < 0) {
                tokenStart = i;
                tokenLine = line;
                hash = kFnvBasis;
            }
            hash = hashStep(hash, fold(c));
            continue;
        }
        if (tokenStart >= 0) {
            // A form ends with the name or with "]" after it.
            if (i == size || kTables.delimiter[c] || c == u']') {
                if (const Name *name = lookup(data + tokenStart, i - tokenStart, hash))
                    checkForms(text, tokenStart, i, *name, tokenLine, out);
            }
            tokenStart = -1;
        }
        if (c == u'\n')
            ++line;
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

DocGenUsedObjects DocGenScanner::SearchModule(DocGenModule &module, const QList<DocGenKind> &kinds,
                                              DocGenStepSink &sink)
{
    DocGenUsedObjects used(kinds.size());
    for (const auto &file : module.Files())
        file->FoundClear();
    const DocGenScanner scanner(kinds);
    std::vector<bool> isUsed(size_t(scanner.Objects().size()), false);
    for (qsizetype kind = 0; kind < kinds.size(); ++kind) {
        sink.NextStep();
        if (kinds[kind].Objects.isEmpty()) {
            sink.SetDocStepMax(1);
            sink.SetDocStepProgress(1, QString());
        } else {
            sink.SetDocStepMax(qint32(kinds[kind].Objects.size()));
            sink.SetDocStepProgress(0, QString());
        }
        if (kind != 0)
            continue;
        for (const auto &file : module.Files()) {
            ThrowIfCancelled(sink);
            const QString text = ReadTextFile(file->FileName(), false);
            const std::vector<Match> matches = scanner.FindInText(text);
            scanner.Record(*file, text, matches);
            for (const Match &m : matches)
                isUsed[size_t(m.ObjectOrder)] = true;
        }
    }
    for (qint32 order = 0; order < scanner.Objects().size(); ++order) {
        if (isUsed[size_t(order)]) {
            const DocGenObjectPtr &object = scanner.Objects()[order];
            used[scanner.m_kindOf[order]] << object;
        }
    }
    return used;
}
