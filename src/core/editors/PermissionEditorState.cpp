#include "core/editors/PermissionEditorState.h"

#include "core/model/KOVRAPermission.h"
#include "core/model/KOVRAPermissions.h"

void PermissionEditorState::Load(const KOVRAPermissions &permissions)
{
    // The rights follow the list's kind; an empty list carries no kind and shows the table rights.
    KOVRAPermission kind;
    kind.SetHasExecuteOnly(permissions.HasExecuteOnly());
    kind.SetHasExecAndRefOnly(permissions.HasExecAndRefOnly());
    m_rights = kind.Rights();

    m_rows.clear();
    for (const auto &grantee : permissions) {
        Row row;
        row.name = grantee->Name();
        row.isRole = grantee->IsRole();
        for (int r : std::as_const(m_rights)) {
            const auto state =
                grantee->IsOwner() ? PermissionCellState::Owner : static_cast<PermissionCellState>(grantee->State(r));
            row.states << state;
            row.grantOption << grantee->HasGrantOption(r);
        }
        row.saved = row.states;
        m_rows << row;
    }
    ResetUndo();
}

int PermissionEditorState::right(int col) const
{
    return col >= 1 && col < columnCount() ? m_rights[col - 1] : 0;
}

QString PermissionEditorState::columnKey(int col) const
{
    if (col == 0)
        return QStringLiteral("Name");
    const int r = right(col);
    return r == KOVRAPermission::References ? QStringLiteral("REFERENCE") : KOVRAPermission::RightName(r);
}

QString PermissionEditorState::columnHeader(int col) const
{
    if (col == 0)
        return QStringLiteral("Role/User Name");
    const int r = right(col);
    if (r == KOVRAPermission::References)
        return QStringLiteral("DRI");
    const QString key = KOVRAPermission::RightName(r);
    return key.left(1) + key.mid(1).toLower();
}

QString PermissionEditorState::granteeName(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows[row].name : QString();
}

bool PermissionEditorState::isRole(int row) const
{
    return row >= 0 && row < m_rows.size() && m_rows[row].isRole;
}

PermissionCellState PermissionEditorState::cellState(int row, int col) const
{
    return isRightCell(row, col) ? m_rows[row].states[col - 1] : PermissionCellState::None;
}

bool PermissionEditorState::CyclePermission(int row, int col)
{
    if (!isRightCell(row, col))
        return false;
    PermissionCellState &cell = m_rows[row].states[col - 1];
    PermissionCellState next;
    switch (cell) {
    case PermissionCellState::None:
        next = PermissionCellState::Grant;
        break;
    case PermissionCellState::Grant:
        next = PermissionCellState::Deny;
        break;
    case PermissionCellState::Deny:
        next = PermissionCellState::None;
        break;
    default:
        return false;
    }
    // A new step drops the steps that were undone.
    m_undo.resize(m_undoPosition);
    m_undo.append({row, col, cell, next});
    m_undoPosition = m_undo.size();
    m_changed = true;
    cell = next;
    return true;
}

std::optional<PermissionUndoRecord> PermissionEditorState::Undo()
{
    if (!CanUndo())
        return std::nullopt;
    const PermissionUndoRecord record = m_undo[--m_undoPosition];
    m_rows[record.Row].states[record.Col - 1] = record.OldState;
    return record;
}

std::optional<PermissionUndoRecord> PermissionEditorState::Redo()
{
    if (!CanRedo())
        return std::nullopt;
    const PermissionUndoRecord record = m_undo[m_undoPosition++];
    m_rows[record.Row].states[record.Col - 1] = record.NewState;
    return record;
}

void PermissionEditorState::ResetUndo()
{
    m_changed = false;
    m_undo.clear();
    m_undoPosition = 0;
}

QStringList PermissionEditorState::ChangedStatements(const QString &quotedObjectName) const
{
    QStringList out;
    for (const Row &row : m_rows) {
        for (qsizetype i = 0; i < m_rights.size(); ++i) {
            if (row.states[i] == row.saved[i])
                continue;
            const QString statement = KOVRAPermissions::BuildStatement(m_rights[i], static_cast<qint32>(row.states[i]),
                                                                       quotedObjectName, row.name, row.grantOption[i]);
            if (!statement.isEmpty())
                out << statement;
        }
    }
    return out;
}

void PermissionEditorState::MarkSaved()
{
    for (Row &row : m_rows) {
        for (qsizetype i = 0; i < m_rights.size(); ++i) {
            // A grant made now carries no grant option; a right taken away no longer has one.
            if (row.states[i] != row.saved[i])
                row.grantOption[i] = false;
        }
        row.saved = row.states;
    }
}
