#pragma once

#include "core/sync/SyncCodes.h"
#include "core/sync/SyncProblem.h"

#include <QList>
#include <QString>
#include <utility>

// Colours are Windows colour values, 0x00BBGGRR, as the result grid's look is defined in them.
namespace SyncColours {
constexpr quint32 GridBackground = 0xFFD4DE;
constexpr quint32 SQLBackground = 0xFFEBF0;
constexpr quint32 VSSBackground = 0x64141B;
constexpr quint32 Black = 0x000000;
constexpr quint32 White = 0xFFFFFF;
constexpr quint32 Red = 0x0000D2;
constexpr quint32 Green = 0x00BE00;
constexpr quint32 BrightGreen = 0x00FF00;
constexpr quint32 BrightRed = 0x0000FF;
} // namespace SyncColours

// One row of the results: an object, its kind, the direction the user chose and what the row
// shows for it (image key, the four cell texts, the text colours of each side).
struct SyncRow
{
    QString DBID;
    QString ObjectType;
    SyncProblemKind kind = SyncProblemKind::TextsDiffer;
    SyncDirection direction = SyncDirection::None;
    QString imageKey = QStringLiteral("NRM");
    QString name;     // the display name, whichever side shows it
    QString kindName; // the kind's display name
    // Cell texts: SQL Server name and kind (grid columns 1, 2), store name and kind (4, 5).
    QString sqlName, sqlKind, vssName, vssKind;
    quint32 sqlColour = SyncColours::Black;
    quint32 vssColour = SyncColours::White;

    SyncActionCode action() const { return GetActionCode(direction, kind); }
};

// The rows of the results window, without widgets: directions chosen by clicks and the bulk
// buttons, blocks of like rows, image keys, colours and preview texts. Rows are 0-based.
//
// Every change of directions recomputes the whole presentation (RefreshArrows), so that after
// any public call the image keys, colours and texts of every row agree with its direction.
class SyncResultRows
{
public:
    explicit SyncResultRows(const SyncProblems &problems = {});

    int count() const { return int(m_rows.size()); }
    const SyncRow &row(int r) const { return m_rows.at(r); }
    SyncDirection GetRowDirection(int r) const { return m_rows.at(r).direction; }

    void AddSyncRow(const SyncProblem &problem);
    // A click on row r's arrow. The right button changes the whole run of adjacent rows with the
    // same kind and the same direction as r. Answers the first and last row changed.
    std::pair<int, int> Click(int r, SyncClickButton button);
    // Gives every row the direction, whatever its kind.
    void SetAllDirections(SyncDirection direction);
    void SetDirection(int r, SyncDirection direction);
    // Removes a row whose action succeeded; the rows below move up.
    void RemoveRow(int r);

    // The block position of every row, as the image keys use it.
    QList<SyncBlockPosition> BlockPositions() const;
    void RefreshArrows();

private:
    QList<SyncRow> m_rows;
};
