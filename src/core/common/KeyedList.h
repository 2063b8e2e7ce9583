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
template <typename T>
class KeyedList
{
public:
    using Ptr = std::shared_ptr<T>;

    struct Entry
    {
        QString key;
        Ptr value;
    };
    using Storage = std::list<Entry>;

    class const_iterator
    {
    public:
        explicit const_iterator(typename Storage::const_iterator it) : m_it(it) {}
        const Ptr &operator*() const { return m_it->value; }
        const Ptr *operator->() const { return &m_it->value; }
        const QString &key() const { return m_it->key; }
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
        auto it = m_index.constFind(fold(key));
        if (it == m_index.constEnd())
            throw KovraError(KovraError::kNotFound, QStringLiteral("KeyedList"),
                             QStringLiteral("Invalid procedure call or argument: no element with the key '%1'")
                                 .arg(key));
        return (*it)->value;
    }

    // 1-based position, as the lists are numbered for their users.
    const Ptr &ItemAt(int position) const
    {
        if (position < 1 || position > Count())
            throw KovraError(KovraError::kNotFound, QStringLiteral("KeyedList"),
                             QStringLiteral("Invalid procedure call or argument: no element at position %1")
                                 .arg(position));
        auto it = m_items.begin();
        std::advance(it, position - 1);
        return it->value;
    }

    const Ptr &Add(const QString &key, Ptr value)
    {
        const QString k = fold(key);
        if (m_index.contains(k))
            throw KovraError(KovraError::kDuplicateKey, QStringLiteral("KeyedList"),
                             QStringLiteral("This key is already associated with an element of this collection: '%1'")
                                 .arg(key));
        m_items.push_back(Entry{key, std::move(value)});
        m_index.insert(k, std::prev(m_items.end()));
        return m_items.back().value;
    }

    // Inserts before the element at the 1-based position; a position outside 1..Count appends.
    const Ptr &Insert(int position, const QString &key, Ptr value)
    {
        if (position < 1 || position > Count())
            return Add(key, std::move(value));
        const QString k = fold(key);
        if (m_index.contains(k))
            throw KovraError(KovraError::kDuplicateKey, QStringLiteral("KeyedList"),
                             QStringLiteral("This key is already associated with an element of this collection: '%1'")
                                 .arg(key));
        auto before = m_items.begin();
        std::advance(before, position - 1);
        auto it = m_items.insert(before, Entry{key, std::move(value)});
        m_index.insert(k, it);
        return it->value;
    }

    // The 1-based position of the element (by identity), 0 when it is not held.
    int IndexOf(const Ptr &value) const
    {
        int position = 1;
        for (const Entry &e : m_items) {
            if (e.value == value)
                return position;
            ++position;
        }
        return 0;
    }

    bool Contains(const QString &key) const { return m_index.contains(fold(key)); }

    // Returns the element or nullptr, without throwing.
    Ptr Find(const QString &key) const
    {
        auto it = m_index.constFind(fold(key));
        return it == m_index.constEnd() ? Ptr() : (*it)->value;
    }

    void Remove(const QString &key)
    {
        auto it = m_index.find(fold(key));
        if (it == m_index.end())
            throw KovraError(KovraError::kNotFound, QStringLiteral("KeyedList"),
                             QStringLiteral("Invalid procedure call or argument: no element with the key '%1'")
                                 .arg(key));
        m_items.erase(*it);
        m_index.erase(it);
    }

    void Clear()
    {
        m_items.clear();
        m_index.clear();
    }

    int Count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    Ptr First() const { return m_items.empty() ? Ptr() : m_items.front().value; }

    const_iterator begin() const { return const_iterator(m_items.cbegin()); }
    const_iterator end() const { return const_iterator(m_items.cend()); }

private:
    static QString fold(const QString &key) { return key.toLower(); }

    Storage m_items;
    QHash<QString, typename Storage::iterator> m_index;
};
