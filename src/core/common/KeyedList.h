#pragma once

#include "platform/base/KovraError.h"

#include <QHash>
#include <QString>
#include <list>
#include <memory>

// The one keyed collection of the program: elements stay in the order they were added, keys
// compare without regard to letter case, a lookup of a missing key and the adding of a key that
// is already held throw KovraError and leave the list unchanged. Removal is O(1), so rebuilding
// and pruning lists of many thousands of objects stays linear.
//
// A short list is searched in order and has no hash index: most lists are the one- or two-element
// child lists of tree nodes, built by the ten thousand, and an index of its own costs each of them
// more memory than its elements. The index is built once the list grows past kIndexedFrom
// elements and kept from then on.
// A key as KeyedList compares it: by its lower-case form. A key of ASCII characters alone (object
// ids, node keys and item names, in practice) keeps its own text, shared with the element's key,
// and is lowered character by character as it is compared and hashed; any other key holds its
// lower-case copy, which lowering ASCII letters again leaves as it is, so the two kinds compare
// alike.
class FoldedKey
{
public:
    explicit FoldedKey(const QString &key) : m_text(isAscii(key) ? key : key.toLower()), m_hash(hashOf(m_text)) {}

    friend bool operator==(const FoldedKey &a, const FoldedKey &b) noexcept
    {
        // The hashes first: a hash table compares a key with every key it meets on its way to
        // the right one, and most of those differ.
        const qsizetype n = a.m_text.size();
        if (a.m_hash != b.m_hash || n != b.m_text.size())
            return false;
        const QChar *x = a.m_text.constData();
        const QChar *y = b.m_text.constData();
        for (qsizetype i = 0; i < n; ++i)
            if (lowered(x[i]) != lowered(y[i]))
                return false;
        return true;
    }

    friend size_t qHash(const FoldedKey &key, size_t seed = 0) noexcept { return qHash(key.m_hash, seed); }

private:
    static bool isAscii(const QString &key) noexcept
    {
        for (const QChar c : key)
            if (c.unicode() >= 0x80)
                return false;
        return true;
    }
    static char16_t lowered(QChar c) noexcept
    {
        const char16_t u = c.unicode();
        return u >= u'A' && u <= u'Z' ? char16_t(u + (u'a' - u'A')) : u;
    }
    // FNV-1a over the lowered UTF-16 code units.
    static quint64 hashOf(const QString &text) noexcept
    {
        quint64 h = 14695981039346656037ULL;
        for (const QChar c : text)
            h = (h ^ lowered(c)) * 1099511628211ULL;
        return h;
    }

    QString m_text;
    quint64 m_hash;
};

template <typename T> class KeyedList
{
public:
    using Ptr = std::shared_ptr<T>;

    struct Entry
    {
        QString key;
        Ptr value;
    };

private:
    struct Held
    {
        Entry entry;
        FoldedKey folded;
    };
    using Storage = std::list<Held>;
    static constexpr int kIndexedFrom = 8;

public:
    class const_iterator
    {
    public:
        explicit const_iterator(typename Storage::const_iterator it) : m_it(it) {}
        const Ptr &operator*() const { return m_it->entry.value; }
        const Ptr *operator->() const { return &m_it->entry.value; }
        const QString &key() const { return m_it->entry.key; }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator==(const const_iterator &o) const { return m_it == o.m_it; }
        bool operator!=(const const_iterator &o) const { return m_it != o.m_it; }

    private:
        typename Storage::const_iterator m_it;
    };

    const Ptr &Item(const QString &key) const
    {
        const auto it = locate(fold(key));
        if (it == m_items.end())
            throwMissing(key);
        return it->entry.value;
    }

    // The element at the 0-based index. Interfaces that number their elements from 1 for their
    // users convert where they call.
    const Ptr &At(int index) const
    {
        if (index < 0 || index >= Count())
            throw KovraError(
                KovraError::kNotFound, QStringLiteral("KeyedList"),
                QStringLiteral("Invalid procedure call or argument: no element at index %1").arg(index));
        auto it = m_items.begin();
        std::advance(it, index);
        return it->entry.value;
    }

    const Ptr &Add(const QString &key, Ptr value)
    {
        FoldedKey k = fold(key);
        if (locate(k) != m_items.end())
            throwDuplicate(key);
        m_items.push_back(Held{Entry{key, std::move(value)}, std::move(k)});
        indexAdded(std::prev(m_items.end()));
        return m_items.back().entry.value;
    }

    // Inserts before the element at the 0-based index; an index outside 0..Count-1 appends.
    const Ptr &InsertAt(int index, const QString &key, Ptr value)
    {
        if (index < 0 || index >= Count())
            return Add(key, std::move(value));
        FoldedKey k = fold(key);
        if (locate(k) != m_items.end())
            throwDuplicate(key);
        auto before = m_items.begin();
        std::advance(before, index);
        auto it = m_items.insert(before, Held{Entry{key, std::move(value)}, std::move(k)});
        indexAdded(it);
        return it->entry.value;
    }

    // The 0-based index of the element (by identity), -1 when it is not held.
    int IndexOfValue(const Ptr &value) const
    {
        int index = 0;
        for (const Held &e : m_items) {
            if (e.entry.value == value)
                return index;
            ++index;
        }
        return -1;
    }

    bool Contains(const QString &key) const { return locate(fold(key)) != m_items.end(); }

    // Returns the element or nullptr, without throwing.
    Ptr Find(const QString &key) const
    {
        const auto it = locate(fold(key));
        return it == m_items.end() ? Ptr() : it->entry.value;
    }

    void Remove(const QString &key)
    {
        const FoldedKey k = fold(key);
        const auto it = locate(k);
        if (it == m_items.end())
            throwMissing(key);
        m_index.remove(k);
        m_items.erase(it);
    }

    void Clear()
    {
        m_items.clear();
        m_index.clear();
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    Ptr First() const { return m_items.empty() ? Ptr() : m_items.front().entry.value; }

    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

    // Finds keys asked for mostly in the list's own order (a reload walks rows in the order it
    // listed them the last time) by a look at the element after the last one found, which is
    // where the next key usually stands, before the hash index: a hash lookup meets several
    // scattered pieces of memory per key, which on a list of tens of thousands cost more than
    // the rest of a reload's work per row. Once keys come in another order, the look is skipped
    // until a lookup lands after the last one found again. Answers as Find does. The list may
    // grow while a cursor is in use, but must lose no element.
    class Cursor
    {
    public:
        explicit Cursor(const KeyedList &list) : m_list(list), m_next(list.m_items.begin()) {}

        Ptr Find(const QString &key)
        {
            // The same text is the same key; a key written in other letter case takes the index.
            if (m_inOrder && m_next != m_list.m_items.end() && m_next->entry.key == key)
                return (m_next++)->entry.value;
            const auto it = m_list.locate(fold(key));
            if (it == m_list.m_items.end())
                return Ptr();
            m_inOrder = it == m_next;
            m_next = std::next(it);
            return it->entry.value;
        }

    private:
        const KeyedList &m_list;
        typename Storage::const_iterator m_next;
        bool m_inOrder = true;
    };

private:
    static FoldedKey fold(const QString &key) { return FoldedKey(key); }

    // The element with this folded key, or end(). The index, once built, holds every element, so
    // an empty index means a list searched in order.
    typename Storage::iterator locate(const FoldedKey &folded) const
    {
        auto &items = const_cast<Storage &>(m_items);
        if (!m_index.isEmpty()) {
            const auto it = m_index.constFind(folded);
            return it == m_index.constEnd() ? items.end() : *it;
        }
        for (auto it = items.begin(); it != items.end(); ++it)
            if (it->folded == folded)
                return it;
        return items.end();
    }

    void indexAdded(typename Storage::iterator it)
    {
        if (!m_index.isEmpty()) {
            m_index.insert(it->folded, it);
        } else if (m_items.size() > size_t(kIndexedFrom)) {
            m_index.reserve(qsizetype(m_items.size()));
            for (auto held = m_items.begin(); held != m_items.end(); ++held)
                m_index.insert(held->folded, held);
        }
    }

    [[noreturn]] static void throwMissing(const QString &key)
    {
        throw KovraError(KovraError::kNotFound, QStringLiteral("KeyedList"),
                         QStringLiteral("Invalid procedure call or argument: no element with the key '%1'").arg(key));
    }

    [[noreturn]] static void throwDuplicate(const QString &key)
    {
        throw KovraError(
            KovraError::kDuplicateKey, QStringLiteral("KeyedList"),
            QStringLiteral("This key is already associated with an element of this collection: '%1'").arg(key));
    }

    Storage m_items;
    QHash<FoldedKey, typename Storage::iterator> m_index;
};
