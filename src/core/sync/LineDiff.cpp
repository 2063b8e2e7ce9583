#include "core/sync/LineDiff.h"

#include <dtl/dtl.hpp>

#include <vector>

QStringList SplitLinesKeepingBreaks(const QString &text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\n') && c != QLatin1Char('\r'))
            continue;
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        lines << text.mid(start, i + 1 - start);
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

QString WithoutLineBreak(const QString &line)
{
    qsizetype end = line.size();
    while (end > 0 && (line.at(end - 1) == QLatin1Char('\n') || line.at(end - 1) == QLatin1Char('\r')))
        --end;
    return line.left(end);
}

QList<DiffLine> DiffLines(const QStringList &left, const QStringList &right)
{
    const std::vector<QString> a(left.begin(), left.end());
    const std::vector<QString> b(right.begin(), right.end());
    dtl::Diff<QString> diff(a, b);
    diff.compose();

    QList<DiffLine> rows;
    QList<int> removed;
    QList<int> added;
    // A run of removed and added lines between two shared lines: side by side as far as both have
    // lines, then the rest of the longer side alone.
    auto flush = [&] {
        const qsizetype paired = std::min(removed.size(), added.size());
        for (qsizetype i = 0; i < paired; ++i)
            rows.append({DiffLine::Change::Changed, removed.at(i), added.at(i)});
        for (qsizetype i = paired; i < removed.size(); ++i)
            rows.append({DiffLine::Change::Removed, removed.at(i), -1});
        for (qsizetype i = paired; i < added.size(); ++i)
            rows.append({DiffLine::Change::Added, -1, added.at(i)});
        removed.clear();
        added.clear();
    };
    for (const auto &element : diff.getSes().getSequence()) {
        const auto &info = element.second;
        switch (info.type) {
        case dtl::SES_DELETE:
            removed.append(int(info.beforeIdx - 1));
            break;
        case dtl::SES_ADD:
            added.append(int(info.afterIdx - 1));
            break;
        default:
            flush();
            rows.append({DiffLine::Change::Same, int(info.beforeIdx - 1), int(info.afterIdx - 1)});
            break;
        }
    }
    flush();
    return rows;
}
