#include "core/model/KOVRAObjectVSS.h"

#include "core/common/SqlQuoting.h"
#include "core/common/modFSO.h"
#include "core/connections/KOVRASQL.h"
#include "core/connections/KOVRAVSS.h"
#include "core/connections/StoreErrorNotices.h"
#include "core/model/KOVRAIcons.h"
#include "core/model/KOVRAObjectCollection.h"
#include "core/model/ObjectFieldLines.h"
#include "platform/base/Clock.h"
#include "platform/base/KovraError.h"
#include "platform/base/RandomSource.h"
#include "platform/dataaccess/Recordset.h"

namespace {
const QString kSource = QStringLiteral("KOVRAObjectVSS");
}

KOVRAObjectVSS::KOVRAObjectVSS()
{
    // Every object starts with the same empty constants until its kind's are set.
    static const auto blank = std::make_shared<const KindConstants>();
    m_kind = blank;
}

KOVRAObjectVSS::KindConstants &KOVRAObjectVSS::editKind()
{
    if (m_kind.use_count() != 1)
        m_kind = std::make_shared<KindConstants>(*m_kind);
    // Held by this object alone, and made as a non-const object above.
    return const_cast<KindConstants &>(*m_kind);
}

KOVRAObjectVSS::~KOVRAObjectVSS()
{
    try {
        deleteTempFile();
    } catch (...) {
        // A temporary file that cannot be removed stays behind; ending the object must not fail.
    }
}

KOVRASQL &KOVRAObjectVSS::sql() const
{
    if (!m_sql)
        throw KovraError(KovraError::kGeneric, kSource, QStringLiteral("No SQL Server connection."));
    return *m_sql;
}

KOVRAVSS &KOVRAObjectVSS::vss() const
{
    if (!m_vss)
        throw KovraError(KovraError::kGeneric, kSource, QStringLiteral("No version-store connection."));
    return *m_vss;
}

void KOVRAObjectVSS::SetActiveVSSConnection(std::shared_ptr<KOVRAVSS> conn)
{
    m_vss = std::move(conn);
    m_description.SetActiveVSSConnection(m_vss);
}

QString KOVRAObjectVSS::ScriptItemName() const
{
    // The id names a store item and a working file: only a plain object id may do that.
    if (!IsValidDBID(m_dbid))
        throw KovraError(KovraError::kGeneric, kSource, QStringLiteral("Invalid object id '%1'.").arg(m_dbid));
    return m_dbid + m_kind->vssExt;
}

bool KOVRAObjectVSS::IsCheckedOutByMe() const
{
    return m_vss && !m_checkedOutBy.isEmpty() && m_checkedOutBy == m_vss->UserName();
}

QString KOVRAObjectVSS::IconToUse(bool bGetDefaultIcon) const
{
    if (bGetDefaultIcon)
        return m_kind->iconPrefix.left(m_kind->iconPrefix.size() - 1);
    if (m_isNew)
        return m_kind->iconPrefix + QStringLiteral("NEW");
    if (!m_inSQL)
        return m_kind->iconPrefix + QStringLiteral("SQLBROKEN");
    if (m_inVSS) {
        if (m_checkedOutBy.isEmpty())
            return m_kind->iconPrefix + QStringLiteral("CHECKEDIN");
        if (m_vss && m_checkedOutBy == m_vss->UserName())
            return m_kind->iconPrefix + QStringLiteral("CHECKEDOUT");
        return m_kind->iconPrefix + QStringLiteral("CHECKEDINOUT");
    }
    return m_kind->iconPrefix + QStringLiteral("VSSBROKEN");
}

QString KOVRAObjectVSS::DropScript() const
{
    return dropStatement(m_owner, m_name);
}

QString KOVRAObjectVSS::qualifiedName(const QString &owner, const QString &name)
{
    return owner.isEmpty() ? QuoteName(name) : QuoteName(owner) + QLatin1Char('.') + QuoteName(name);
}

QString KOVRAObjectVSS::dropStatement(const QString &owner, const QString &name) const
{
    const QString q = qualifiedName(owner, name);
    // The first name stands inside the N'...' literal of OBJECT_ID.
    QString inLiteral = q;
    inLiteral.replace(QLatin1Char('\''), QStringLiteral("''"));
    return m_kind->dropSQL1 + inLiteral + m_kind->dropSQL2 + q;
}

// ---- History ---------------------------------------------------------------------------------

QList<std::shared_ptr<KOVRAHistoryData>> KOVRAObjectVSS::history()
{
    // An object that has never been stored (only in SQL Server) has no history rather than an
    // error, so that its dates read as those of an object without versions.
    const QString name = ScriptItemName();
    if (!vss().ItemExists(name, false) && !vss().ItemExists(name, true))
        return {};
    return vss().GetItemHistory(name, IsDeleted());
}

bool KOVRAObjectVSS::IsDeleted()
{
    return vss().ItemIsDeleted(ScriptItemName());
}

QString KOVRAObjectVSS::FirstDate()
{
    return dateBound(true);
}

QString KOVRAObjectVSS::LastDate()
{
    return dateBound(false);
}

QString KOVRAObjectVSS::dateBound(bool earliest)
{
    QString bound = earliest ? QStringLiteral("2100.01.01") : QStringLiteral("1900.01.01");
    QDateTime boundAt;
    for (const auto &entry : history()) {
        if (!entry)
            continue;
        const QDateTime at = KOVRAVSS::DateFromText(entry->VersionDate());
        if (!boundAt.isValid() || (earliest ? at.secsTo(boundAt) : boundAt.secsTo(at)) > 0) {
            bound = entry->VersionDate();
            boundAt = at;
        }
    }
    return bound;
}

QList<QStringList> KOVRAObjectVSS::DateSummary(bool OrderByDateAsc)
{
    QList<std::shared_ptr<KOVRAHistoryData>> entries;
    for (const auto &entry : history())
        if (entry)
            entries << entry;
    // A stable sort keeps the history order of equal dates, as the exchange sort does.
    std::stable_sort(entries.begin(), entries.end(), [OrderByDateAsc](const auto &a, const auto &b) {
        const qint64 diff = KOVRAVSS::DateFromText(a->VersionDate()).secsTo(KOVRAVSS::DateFromText(b->VersionDate()));
        return OrderByDateAsc ? diff > 0 : diff < 0;
    });
    QList<QStringList> table(4, QStringList(entries.size() + 1));
    for (int i = 0; i < entries.size(); ++i) {
        table[1][i + 1] = entries[i]->VersionDate();
        table[2][i + 1] = entries[i]->Comment();
        table[3][i + 1] = QString::number(entries[i]->VersionNumber());
    }
    return table;
}

// ---- Texts and working file ------------------------------------------------------------------

bool KOVRAObjectVSS::SQLAndVSSDiffer(OperationNotices *notices)
{
    const auto readStored = [&] { return vss().LatestItemContent(ScriptItemName()); };
    const QString stored = notices ? NotedOr(*notices, QString(), readStored) : readStored();
    const QString live = sql().GetObjectText(m_dbid);
    return !CompareSQLText(stored, live, /*bTrimStart=*/true, /*bTrimEnd=*/true);
}

QString KOVRAObjectVSS::tempFileName()
{
    if (m_tempFile.isEmpty()) {
        QString folder = vss().GeneralWorkingFolder();
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        const QString stem = folder + m_kind->objectType + QLatin1Char('_') +
                             Clock::current().now().toString(QStringLiteral("yyyyMMddHHmmss")) + QLatin1Char('_');
        // Another new object opened in the same second may hold a file of the drawn name: taking
        // it would empty (and later delete) that object's unsaved text. The number is drawn again;
        // should every draw hit a held file, a counter makes the name free.
        QString candidate;
        for (int attempt = 0; candidate.isEmpty() || FileExists(candidate); ++attempt) {
            candidate = stem + QString::number(RandomSource::current().between(1, 2001));
            if (attempt >= 32)
                candidate += QLatin1Char('_') + QString::number(attempt);
            candidate += m_kind->vssExt;
        }
        m_tempFile = candidate;
        m_tempFileCreated = true;
    }
    return m_tempFile;
}

void KOVRAObjectVSS::deleteTempFile()
{
    if (!m_tempFile.isEmpty() && m_tempFileCreated)
        DeleteFileIfExists(m_tempFile, true);
    m_tempFile.clear();
    m_tempFileCreated = false;
}

QString KOVRAObjectVSS::FileName(OperationNotices &notices)
{
    if (m_isNew)
        return tempFileName();
    const QString path = vss().GetItemFileName(ScriptItemName());
    if (!FileExists(path))
        notices += GetLatestVersion().notices;
    return path;
}

void KOVRAObjectVSS::SetFileName(const QString &path)
{
    if (!m_isNew)
        return;
    deleteTempFile();
    m_tempFile = path;
    m_tempFileCreated = false;
}

void KOVRAObjectVSS::SetIsNew(bool v)
{
    m_isNew = v;
    if (v)
        OverwriteTextFile(tempFileName(), QString());
    else
        deleteTempFile();
}

QString KOVRAObjectVSS::Description()
{
    m_description.SetVSSItemName(ScriptItemName());
    return m_description.Description();
}

void KOVRAObjectVSS::SetDescription(const QString &text)
{
    m_description.SetVSSItemName(ScriptItemName());
    m_description.SetDescription(text);
}

// ---- State -----------------------------------------------------------------------------------

OperationOutcome KOVRAObjectVSS::GetLatestVersion()
{
    OperationOutcome outcome;
    try {
        outcome.done = vss().GetLatestVersion(ScriptItemName());
    } catch (const StoreItemError &e) {
        // Reached from opening the text and from undoing a check-out, each of which goes on with
        // the copy the working folder holds.
        outcome.notices.append(StoreErrorNotice(e));
    }
    RefreshState(outcome.notices);
    return outcome;
}

void KOVRAObjectVSS::RefreshState(OperationNotices &notices)
{
    ApplyState(ReadState(*m_kind, m_dbid, sql(), vss(), StateRead::WithoutDescription, notices));
}

KOVRAObjectVSS::ObjectState KOVRAObjectVSS::ReadState(const KindConstants &kind, const QString &dbid, KOVRASQL &db,
                                                      KOVRAVSS &store, StateRead read, OperationNotices &notices)
{
    ObjectState state;
    state.dbid = dbid;
    // The script item's name follows the id the state ends with (a re-created object moves).
    auto scriptItem = [&] {
        if (!IsValidDBID(state.dbid))
            throw KovraError(KovraError::kGeneric, kSource, QStringLiteral("Invalid object id '%1'.").arg(state.dbid));
        return state.dbid + kind.vssExt;
    };
    const QString idLiteral = IsValidDBID(dbid) ? QLatin1Char(' ') + dbid : QStringLiteral(" NULL");
    {
        auto rs = db.OpenRecordset(kind.dbQueryStart + kind.dbQueryByID + idLiteral);
        state.inSQL = rs && rs->IsOpen() && !rs->IsEOF();
        if (state.inSQL) {
            state.name = rs->Value(QStringLiteral("name")).toString();
            state.owner = rs->Value(QStringLiteral("UserName")).toString();
        }
    }
    state.inVSS = store.ItemExists(scriptItem());
    if (state.inVSS && !state.inSQL) {
        const QString text =
            NotedOr(notices, QString(), [&] { return store.ItemText(scriptItem(), {.IfCheckedOutUseIt = true}); });
        QString objectName = GetObjectNameFromSQL(kind.parse, text);
        if (!KOVRASQL::IsValidObjectName(objectName))
            objectName.clear();
        if (!objectName.isEmpty()) {
            const QStringList parts = KOVRASQL::ExtractOwnerAndItemName(objectName);
            const QString owner = parts.value(0);
            const QString name = parts.value(1);
            auto rs =
                db.OpenRecordset(kind.dbQueryStart + kind.dbQueryByName + KOVRASQL::sqlFMTOUT(name, SqlDataType::Text) +
                                 kind.dbQueryByOwner + KOVRASQL::sqlFMTOUT(owner, SqlDataType::Text));
            if (rs && rs->IsOpen() && !rs->IsEOF()) {
                const QString newId = rs->Value(QStringLiteral("id")).toString();
                // The object was created again under another id: the script item and its
                // description follow it, so that every later access finds them under the new id.
                // While the store refuses (the item is checked out), the object stays paired with
                // its item under the old id and counts as missing from SQL Server.
                if (IsValidDBID(newId) && newId != state.dbid) {
                    const QString oldItem = scriptItem();
                    if (answerOr(false, [&] { return store.RenameItem(oldItem, newId + kind.vssExt); })) {
                        answerOr(false, [&] {
                            return store.RenameItem(oldItem + QStringLiteral(".desc"),
                                                    newId + kind.vssExt + QStringLiteral(".desc"),
                                                    {.ItemMayNotExist = true});
                        });
                        state.dbid = newId;
                        state.inSQL = true;
                    }
                } else if (newId == state.dbid) {
                    state.inSQL = true;
                }
            }
            state.name = name;
            state.owner = owner;
        } else {
            state.name = state.dbid;
            state.owner.clear();
        }
    }
    if (state.inVSS)
        state.checkedOutBy = store.CheckedOutBy(scriptItem());
    if (!state.inVSS && !state.inSQL) {
        state.name.clear();
        state.owner.clear();
    }
    if (read == StateRead::WithDescription && state.inSQL && state.inVSS) {
        KOVRADescription description;
        description.SetActiveVSSConnection(std::shared_ptr<KOVRAVSS>(&store, [](KOVRAVSS *) {}));
        description.SetVSSItemName(scriptItem());
        state.description = description.Description();
    }
    return state;
}

void KOVRAObjectVSS::ApplyState(const ObjectState &state)
{
    m_dbid = state.dbid;
    m_name = state.name;
    m_owner = state.owner;
    m_inSQL = state.inSQL;
    m_inVSS = state.inVSS;
    m_checkedOutBy = state.checkedOutBy;
}

std::shared_ptr<KOVRADBTItem> KOVRAObjectVSS::Refresh(OperationNotices &notices, bool bShowOwnerInName)
{
    const QString oldId = m_dbid;
    RefreshState(notices);
    return nodeRecord(bShowOwnerInName, oldId, [this] { return Description(); });
}

std::shared_ptr<KOVRADBTItem> KOVRAObjectVSS::Refresh(const ObjectState &state, bool bShowOwnerInName)
{
    const QString oldId = m_dbid;
    ApplyState(state);
    return nodeRecord(bShowOwnerInName, oldId, [&state] { return state.description; });
}

std::shared_ptr<KOVRADBTItem> KOVRAObjectVSS::nodeRecord(bool bShowOwnerInName, const QString &oldId,
                                                         const std::function<QString()> &description)
{
    auto item = std::make_shared<KOVRADBTItem>();
    item->SetTag(m_kind->objectType);
    item->SetKey(QStringLiteral("I") + m_dbid);
    item->SetImageName(IconName(m_icons, IconToUse(false)));
    item->SetText(bShowOwnerInName && !m_owner.isEmpty() ? m_owner + QLatin1Char('.') + m_name : m_name);
    item->SetKeyChanged(m_dbid == oldId ? QString() : oldId);
    item->SetRemoveItem(!(m_inSQL && m_inVSS));
    if (!item->RemoveItem())
        item->SetToolTipText(description());
    return item;
}

// ---- Fields, lines, menu ---------------------------------------------------------------------

KOVRAFields KOVRAObjectVSS::GetFields(bool bIncludeNullable)
{
    // Only a plain id reaches the statement; anything else compares with NULL and lists nothing.
    const QString id = IsValidDBID(m_dbid) ? m_dbid : QStringLiteral("NULL");
    return ReadObjectFields(sql(), m_kind->parameterQuery1 + id + m_kind->parameterQuery2,
                            m_kind->blankFieldDisplayName, bIncludeNullable);
}

KOVRADBTItems KOVRAObjectVSS::GetItemInfo(const ItemInfoOptions &options, const QString &BlankNameText)
{
    (void)BlankNameText;
    const auto &[bDisplayOwner, bOnlyFields, bIncludeNullable] = options;
    KOVRADBTItems lines;
    const QString stateImage = IconToUse(false);
    if (!m_inSQL) {
        if (bDisplayOwner && !m_owner.isEmpty())
            AppendLine(lines, QStringLiteral("OWNER") + m_dbid, m_owner, QStringLiteral("OWNER"));
        AppendLine(lines, QStringLiteral("NOTINSQL") + m_dbid, QStringLiteral("Item out of sync (not in SQL)"),
                   stateImage);
        return lines;
    }
    if (bDisplayOwner && !bOnlyFields)
        AppendLine(lines, QStringLiteral("OWNER") + m_dbid, m_owner, QStringLiteral("OWNER"));
    AppendFieldLines(lines, m_dbid, GetFields(bIncludeNullable), m_icons);
    if (!bOnlyFields) {
        AppendPermissionNode(lines, m_dbid, m_icons);
        if (!m_inVSS)
            AppendLine(lines, QStringLiteral("NOTINVSS") + m_dbid, QStringLiteral("Item out of sync (not in VSS)"),
                       stateImage);
        if (!m_checkedOutBy.isEmpty())
            AppendLine(lines, QStringLiteral("CHECKEDOUT") + m_dbid, QStringLiteral("Checked out by ") + m_checkedOutBy,
                       IconName(m_icons, QStringLiteral("CHECKEDOUTBY")));
    }
    return lines;
}

KOVRAContextMenu KOVRAObjectVSS::GetContextMenu(bool bShowOwnerInName) const
{
    KOVRAContextMenu menu;
    menu.DisplayName = bShowOwnerInName && !m_owner.isEmpty() ? m_owner + QLatin1Char('.') + m_name : m_name;
    if (m_inVSS && !m_inSQL) {
        menu.AddToSQL = true;
        menu.DeleteFromVSS = true;
    } else if (m_inSQL && !m_inVSS) {
        menu.AddToVSS = true;
        menu.DeleteFromSQL = true;
        menu.EditPermissions = m_kind->hasPermissions;
    } else {
        menu.Edit = menu.Rename = menu.Delete = true;
        menu.EditPermissions = m_kind->hasPermissions;
        if (IsCheckedOutByMe()) {
            menu.CheckIn = menu.UndoCheckout = true;
        } else if (IsCheckedOut()) {
            menu.GetLatestVersion = true;
        } else {
            menu.GetLatestVersion = menu.CheckOut = true;
        }
    }
    return menu;
}
