#include "core/sync/SyncResultRows.h"

SyncResultRows::SyncResultRows(const SyncProblems &problems)
{
    m_rows.reserve(problems.size());
    for (const SyncProblem &p : problems)
        AddSyncRow(p);
}

void SyncResultRows::AddSyncRow(const SyncProblem &problem)
{
    SyncRow row;
    row.DBID = problem.DBID;
    row.ObjectType = problem.ObjectType;
    row.kind = problem.kind();
    row.name = problem.displayName;
    row.kindName = problem.kindDisplayName;
    if (row.kind != SyncProblemKind::VSSOnly) {
        row.sqlName = row.name;
        row.sqlKind = row.kindName;
    }
    if (row.kind != SyncProblemKind::SQLOnly) {
        row.vssName = row.name;
        row.vssKind = row.kindName;
    }
    m_rows.append(row);
}

std::pair<int, int> SyncResultRows::Click(int r, SyncClickButton button)
{
    const SyncDirection old = m_rows.at(r).direction;
    const SyncDirection next = NextDirection(old, button);
    const SyncProblemKind kind = m_rows.at(r).kind;
    int first = r, last = r;
    if (button == SyncClickButton::Right) {
        auto alike = [&](int i) { return m_rows.at(i).direction == old && m_rows.at(i).kind == kind; };
        while (first > 0 && alike(first - 1))
            --first;
        while (last + 1 < count() && alike(last + 1))
            ++last;
    }
    for (int i = first; i <= last; ++i)
        m_rows[i].direction = next;
    RefreshArrows();
    return {first, last};
}

void SyncResultRows::SetAllDirections(SyncDirection direction)
{
    for (SyncRow &row : m_rows)
        row.direction = direction;
    RefreshArrows();
}

void SyncResultRows::SetDirection(int r, SyncDirection direction)
{
    m_rows[r].direction = direction;
    RefreshArrows();
}

void SyncResultRows::RemoveRow(int r)
{
    m_rows.removeAt(r);
}

QList<SyncBlockPosition> SyncResultRows::BlockPositions() const
{
    QList<SyncBlockPosition> positions(m_rows.size(), SyncBlockPosition::None);
    for (int r = 1; r < count(); ++r) {
        const bool sameAsAbove =
            m_rows.at(r).kind == m_rows.at(r - 1).kind && m_rows.at(r).direction == m_rows.at(r - 1).direction;
        if (sameAsAbove) {
            positions[r] = SyncBlockPosition::Inner;
            if (positions[r - 1] == SyncBlockPosition::None)
                positions[r - 1] = SyncBlockPosition::First;
        } else if (positions[r - 1] != SyncBlockPosition::None) {
            positions[r - 1] = SyncBlockPosition::Last;
        }
    }
    if (!positions.isEmpty() && positions.last() == SyncBlockPosition::Inner)
        positions.last() = SyncBlockPosition::Last;
    return positions;
}

void SyncResultRows::RefreshArrows()
{
    using namespace SyncColours;
    const QList<SyncBlockPosition> positions = BlockPositions();
    for (int r = 0; r < count(); ++r) {
        SyncRow &row = m_rows[r];
        row.imageKey = GetImageKey(row.kind, row.direction, positions.at(r));
        const bool sqlSide = row.kind != SyncProblemKind::VSSOnly;
        const bool vssSide = row.kind != SyncProblemKind::SQLOnly;
        // The side that will gain the object shows it in advance; the side that loses it shows it
        // in red; without an action each side shows what it holds.
        struct Shown
        {
            bool onSQL = false;
            bool onVSS = false;
        };
        auto show = [&](Shown sides) {
            row.sqlName = sides.onSQL ? row.name : QString();
            row.sqlKind = sides.onSQL ? row.kindName : QString();
            row.vssName = sides.onVSS ? row.name : QString();
            row.vssKind = sides.onVSS ? row.kindName : QString();
        };
        switch (row.action()) {
        case SyncActionCode::None:
            show({.onSQL = sqlSide, .onVSS = vssSide});
            row.sqlColour = Black;
            row.vssColour = White;
            break;
        case SyncActionCode::DropSQL:
            show({.onSQL = true});
            row.sqlColour = Red;
            break;
        case SyncActionCode::AddToSQL:
            show({.onSQL = true, .onVSS = true});
            row.sqlColour = Green;
            row.vssColour = White;
            break;
        case SyncActionCode::ChangeSQL:
            row.sqlColour = Green;
            row.vssColour = White;
            break;
        case SyncActionCode::AddToVSS:
            show({.onSQL = true, .onVSS = true});
            row.sqlColour = Black;
            row.vssColour = BrightGreen;
            break;
        case SyncActionCode::RemoveVSS:
            show({.onVSS = true});
            row.vssColour = BrightRed;
            break;
        case SyncActionCode::ChangeVSS:
            row.sqlColour = Black;
            row.vssColour = BrightGreen;
            break;
        }
    }
}
