#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class KOVRAPermissions;

// What a right cell of the permission editor holds; the values are the permission list's states.
enum class PermissionCellState : qint32 {
    None = 0,  // neither granted nor denied: REVOKE on save
    Grant = 1, // GRANT on save
    Deny = 2,  // DENY on save
    Owner = 3, // the grantee owns the object: fixed, never saved
};

// One cell change of the permission editor.
struct PermissionUndoRecord
{
    int Row = 0;
    int Col = 0;
    PermissionCellState OldState = PermissionCellState::None;
    PermissionCellState NewState = PermissionCellState::None;
};

// The grid of the permission editor without its widgets: one row per grantee of a permission list,
// column 0 the grantee's name, columns 1.. the rights the object's kind offers, each cell a state.
// Rows and columns count from 0. Holds the undo list and turns the cells the user changed into
// GRANT, DENY and REVOKE statements.
class PermissionEditorState
{
public:
    // Rebuilds the grid from the list (a grantee that owns the object gets Owner in every right)
    // and empties the undo list. The states read here are what ChangedStatements compares with.
    void Load(const KOVRAPermissions &permissions);

    int rowCount() const { return static_cast<int>(m_rows.size()); }
    int columnCount() const { return 1 + static_cast<int>(m_rights.size()); }
    // The right (KOVRAPermission::Right) of a right column; 0 for column 0 and outside the grid.
    int right(int col) const;
    // "Name" and the key of each right ("EXECUTE", "SELECT", ..., "REFERENCE").
    QString columnKey(int col) const;
    // "Role/User Name" and the header of each right ("Execute", "Select", ..., "DRI").
    QString columnHeader(int col) const;
    QString granteeName(int row) const;
    bool isRole(int row) const;
    // The state of a right cell; None outside the grid and in column 0.
    PermissionCellState cellState(int row, int col) const;

    // Steps a right cell None -> Grant -> Deny -> None and records the step for undo. Owner cells,
    // column 0 and cells outside the grid do not change. True when the cell changed.
    bool CyclePermission(int row, int col);
    // Undo and Redo answer the cell they changed, nothing when there was nothing to undo or redo.
    // Neither changes Changed(): undoing every step still leaves the grid changed.
    std::optional<PermissionUndoRecord> Undo();
    std::optional<PermissionUndoRecord> Redo();
    bool CanUndo() const { return m_undoPosition > 0; }
    bool CanRedo() const { return m_undoPosition < m_undo.size(); }
    qsizetype undoCount() const { return m_undo.size(); }
    qsizetype undoPosition() const { return m_undoPosition; }

    // True from the first change until a load, a save or the user's choice to drop the changes.
    bool Changed() const { return m_changed; }
    void DiscardChanges() { m_changed = false; }
    void ResetUndo();

    // One statement for every right cell whose state differs from the state it was loaded (or last
    // saved) with, grantees in list order and rights in statement order; the object is given
    // quoted ("[owner].[name]"). A cell cycled back to its loaded state gives none.
    QStringList ChangedStatements(const QString &quotedObjectName) const;
    // After the statements took effect: the current states become the saved ones.
    void MarkSaved();

private:
    struct Row
    {
        QString name;
        bool isRole = false;
        QList<PermissionCellState> states; // one per right column
        QList<PermissionCellState> saved;
        QList<bool> grantOption; // the grant may be passed on: keep it, and cascade when taken away
    };

    bool isRightCell(int row, int col) const
    {
        return row >= 0 && row < m_rows.size() && col >= 1 && col < columnCount();
    }

    QList<int> m_rights;
    QList<Row> m_rows;
    QList<PermissionUndoRecord> m_undo;
    qsizetype m_undoPosition = 0;
    bool m_changed = false;
};
