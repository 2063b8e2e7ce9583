// The catalogue views of the sys and INFORMATION_SCHEMA schemas, answered as SQLite queries over
// sysobjects, syscolumns, systypes, sysusers, the module texts and the constraint list, with the
// columns the server documents for them.

#include "platform/localdb/catalogue/CatalogueViews.h"

#include "platform/localdb/builtins/TimeZoneBuiltins.h"
#include "platform/localdb/catalogue/ExtendedProperties.h"
#include "platform/localdb/catalogue/KeyColumnViews.h"
#include "platform/localdb/catalogue/Schemas.h"
#include "platform/localdb/catalogue/SystemObjects.h"
#include "platform/localdb/constraints/ConstraintCatalogue.h"
#include "platform/localdb/constraints/ConstraintStates.h"
#include "platform/localdb/execution/ExecutionContext.h"
#include "platform/localdb/sqlite/SqliteConnection.h"
#include "platform/localdb/sqlite/SqliteQuoting.h"

#include <QHash>

namespace localdb {

namespace {

const char *const kCollation = "'SQL_Latin1_General_CP1_CI_AS'";

// sys.objects: every user object (system tables are kept out). Its type is a char(2), padded with
// a blank ('U ', 'PK'), and compares as the server's text does (trailing blanks aside).
const char *const kObjects = R"SQL(SELECT o.name AS name, o.id AS object_id, NULL AS principal_id,
 o.uid AS schema_id, o.parent_obj AS parent_object_id, SUBSTR(TRIM(o.xtype) || ' ', 1, 2) COLLATE KV_CI AS type,
 CASE TRIM(o.xtype) WHEN 'U' THEN 'USER_TABLE' WHEN 'V' THEN 'VIEW' WHEN 'P' THEN 'SQL_STORED_PROCEDURE'
  WHEN 'FN' THEN 'SQL_SCALAR_FUNCTION' WHEN 'IF' THEN 'SQL_INLINE_TABLE_VALUED_FUNCTION'
  WHEN 'TF' THEN 'SQL_TABLE_VALUED_FUNCTION' WHEN 'TR' THEN 'SQL_TRIGGER'
  WHEN 'PK' THEN 'PRIMARY_KEY_CONSTRAINT' WHEN 'UQ' THEN 'UNIQUE_CONSTRAINT' WHEN 'C' THEN 'CHECK_CONSTRAINT'
  WHEN 'F' THEN 'FOREIGN_KEY_CONSTRAINT' WHEN 'D' THEN 'DEFAULT_CONSTRAINT' WHEN 'SO' THEN 'SEQUENCE_OBJECT' ELSE 'SYSTEM_TABLE' END AS type_desc,
 o.crdate AS create_date, o.refdate AS modify_date, 0 AS is_ms_shipped, 0 AS is_published,
 0 AS is_schema_published FROM %1.sysobjects o WHERE TRIM(o.xtype) <> 'S')SQL";

const char *const kProcedures = R"SQL(SELECT b.*, 0 AS is_auto_executed, 0 AS is_execution_replicated,
 0 AS is_repl_serializable_subscription, 0 AS skips_repl_constraints FROM (%2) b WHERE b.type = 'P')SQL";

const char *const kViews = R"SQL(SELECT b.*, 0 AS is_replicated, 0 AS has_replication_filter,
 0 AS has_opaque_metadata, 0 AS has_unchecked_assembly_data,
 kv_module_option(b.object_id, 'CHECK OPTION') AS with_check_option, 0 AS is_date_correlation_view
 FROM (%2) b WHERE b.type = 'V')SQL";

const char *const kTables = R"SQL(SELECT b.*, 0 AS lob_data_space_id, NULL AS filestream_data_space_id,
 (SELECT MAX(c.colid) FROM %1.syscolumns c WHERE c.id = b.object_id) AS max_column_id_used,
 0 AS lock_on_bulk_load, 1 AS uses_ansi_nulls, 0 AS is_replicated, 0 AS has_replication_filter,
 0 AS is_merge_published, 0 AS is_sync_tran_subscribed, 0 AS has_unchecked_assembly_data,
 0 AS text_in_row_limit, 0 AS large_value_types_out_of_row, 0 AS is_tracked_by_cdc, 0 AS lock_escalation,
 'TABLE' AS lock_escalation_desc, 0 AS is_filetable, 0 AS is_memory_optimized, 0 AS durability,
 'SCHEMA_AND_DATA' AS durability_desc, 0 AS temporal_type, 'NON_TEMPORAL_TABLE' AS temporal_type_desc,
 NULL AS history_table_id, 0 AS is_remote_data_archive_enabled, 0 AS is_external
 FROM (%2) b WHERE b.type = 'U')SQL";

const char *const kTriggers = R"SQL(SELECT o.name AS name, o.id AS object_id, 1 AS parent_class,
 'OBJECT_OR_COLUMN' AS parent_class_desc, o.parent_obj AS parent_id, 'TR' COLLATE KV_CI AS type, 'SQL_TRIGGER' AS type_desc,
 o.crdate AS create_date, o.refdate AS modify_date, 0 AS is_ms_shipped,
 CASE WHEN o.status & 2048 = 0 THEN 0 ELSE 1 END AS is_disabled,
 0 AS is_not_for_replication, kv_module_option(o.id, 'INSTEAD OF') AS is_instead_of_trigger
 FROM %1.sysobjects o WHERE TRIM(o.xtype) = 'TR')SQL";

// sys.trigger_events: a row per statement a DML trigger of the current database fires on (the
// numbers of sys.trigger_event_types); the firing order of sp_settriggerorder is never set.
const char *const kTriggerEvents = R"SQL(SELECT o.id AS object_id, e.type, e.type_desc, 0 AS is_first,
 0 AS is_last, NULL AS event_group_type, NULL AS event_group_type_desc FROM main.sysobjects o
 JOIN (SELECT 1 AS type, 'INSERT' AS type_desc, 'ExecIsInsertTrigger' AS property UNION ALL
  SELECT 2, 'UPDATE', 'ExecIsUpdateTrigger' UNION ALL SELECT 3, 'DELETE', 'ExecIsDeleteTrigger') e
  ON kv_objectproperty(o.id, e.property) = 1 WHERE TRIM(o.xtype) = 'TR')SQL";

const char *const kColumns = R"SQL(SELECT c.id AS object_id, c.name AS name, c.colid AS column_id,
 c.xtype AS system_type_id, CASE c.xusertype WHEN 80 THEN 189 ELSE c.xusertype END AS user_type_id,
 c.length AS max_length, c.xprec AS precision, c.xscale AS scale,
 CASE WHEN c.xtype IN (35, 99, 167, 175, 231, 239) THEN COALESCE(c.collation, %3) END AS collation_name,
 c.isnullable AS is_nullable, 1 AS is_ansi_padded, 0 AS is_rowguidcol,
 %4 AS is_identity, c.iscomputed AS is_computed, 0 AS is_filestream, 0 AS is_replicated,
 0 AS is_non_sql_subscribed, 0 AS is_merge_published, 0 AS is_dts_replicated, 0 AS is_xml_document,
 0 AS xml_collection_id, c.cdefault AS default_object_id, 0 AS rule_object_id, 0 AS is_sparse,
 0 AS is_column_set, 0 AS generated_always_type, 'NOT_APPLICABLE' AS generated_always_type_desc,
 0 AS is_hidden, 0 AS is_masked
 FROM %1.syscolumns c LEFT JOIN %1.sysobjects o ON o.id = c.id
 WHERE (TRIM(o.xtype) IN ('U', 'V', 'IF', 'TF') OR %TT) AND c.name <> '' AND c.name NOT LIKE '@%')SQL";

// sys.identity_columns: the identity columns of sys.columns (%2) with their seed, increment and
// last value, read by the table's name.
const char *const kIdentityColumns = R"SQL(SELECT b.*, kv_ident_seed(q.n) AS seed_value,
 kv_ident_incr(q.n) AS increment_value, kv_ident_last(q.n) AS last_value, 0 AS is_not_for_replication
 FROM (%2) b JOIN (SELECT o.id AS id, '[' || REPLACE(u.name, ']', ']]') || '].[' || REPLACE(o.name, ']', ']]') || ']'
  AS n FROM %1.sysobjects o JOIN %U u ON u.uid = o.uid) q ON q.id = b.object_id WHERE b.is_identity = 1)SQL";

// sys.computed_columns: the computed columns of sys.columns (%2) with what kovra_computed_columns
// (%4) keeps of them; a column computed before they were kept is refused. What is kept is read by
// subqueries, not joined: the view, no join itself, then merges into a query that outer-joins it,
// and a collation this engine does not know is refused only where the query reads it.
const char *const kComputedColumns = R"SQL(SELECT b.*,
 (SELECT k.definition FROM %4 k WHERE k.id = b.object_id AND k.colid = b.column_id) AS definition,
 kv_computed_collation((SELECT k.uses_collation FROM %4 k WHERE k.id = b.object_id AND k.colid = b.column_id))
  AS uses_database_collation,
 COALESCE((SELECT k.persisted FROM %4 k WHERE k.id = b.object_id AND k.colid = b.column_id), 0) AS is_persisted
 FROM (%2) b WHERE b.is_computed = 1)SQL";

const char *const kParameters = R"SQL(SELECT c.id AS object_id, c.name AS name, c.colid AS parameter_id,
 c.xtype AS system_type_id, CASE c.xusertype WHEN 80 THEN 189 ELSE c.xusertype END AS user_type_id,
 c.length AS max_length, c.xprec AS precision, c.xscale AS scale,
 CASE WHEN c.colid = 0 THEN 1 ELSE c.isoutparam END AS is_output, 0 AS is_cursor_ref,
 0 AS has_default_value, 0 AS is_xml_document, NULL AS default_value, 0 AS xml_collection_id,
 CASE WHEN c.xtype = 243 THEN 1 ELSE 0 END AS is_readonly, 1 AS is_nullable
 FROM %1.syscolumns c JOIN %1.sysobjects o ON o.id = c.id
 WHERE TRIM(o.xtype) IN ('P', 'FN', 'IF', 'TF') AND (c.name LIKE '@%' OR (c.name = '' AND c.colid = 0)))SQL";

const char *const kSqlModules = R"SQL(SELECT m.id AS object_id, m.definition AS definition,
 CASE WHEN o.status & 33554432 = 0 THEN 1 ELSE 0 END AS uses_ansi_nulls, CASE WHEN o.status & 16777216 = 0 THEN 1 ELSE 0 END AS uses_quoted_identifier,
 kv_module_option(m.id, 'SCHEMABINDING') AS is_schema_bound, 0 AS uses_database_collation,
 0 AS is_recompiled, 0 AS null_on_null_input, NULL AS execute_as_principal_id,
 0 AS uses_native_compilation
 FROM %1.kovra_modules m JOIN %1.sysobjects o ON o.id = m.id)SQL";

// sys.databases: the instance's databases, as master's sysdatabases keeps them (%1: master's schema).
// RECURSIVE_TRIGGERS is off in every one: ALTER DATABASE is refused.
const char *const kDatabases = R"SQL(SELECT d.name AS name, d.dbid AS database_id, NULL AS source_database_id,
 d.sid AS owner_sid, d.crdate AS create_date, d.cmptlevel AS compatibility_level, %3 AS collation_name,
 0 AS user_access, 'MULTI_USER' AS user_access_desc, 0 AS is_read_only, 0 AS is_auto_close_on,
 0 AS is_auto_shrink_on, 0 AS state, 'ONLINE' AS state_desc, 0 AS is_in_standby, 3 AS recovery_model,
 'SIMPLE' AS recovery_model_desc, 0 AS is_recursive_triggers_on FROM %1.sysdatabases d)SQL";

// sys.database_principals: the users and roles of sysusers, with the server's own principal sys.
// A user's default schema is the one kept for it (%4); roles, INFORMATION_SCHEMA and sys have
// none, and a user whose default schema was not kept is refused where the column is read.
const char *const kDatabasePrincipals = R"SQL(SELECT u.name AS name, u.uid AS principal_id,
 CASE WHEN u.issqlrole = 1 THEN 'R' ELSE 'S' END COLLATE KV_CI AS type,
 CASE WHEN u.issqlrole = 1 THEN 'DATABASE_ROLE' ELSE 'SQL_USER' END AS type_desc,
 CASE WHEN u.issqlrole = 1 OR u.uid = 3 THEN NULL WHEN u.uid = 1 THEN 'dbo' WHEN u.uid = 2 THEN 'guest'
  ELSE kv_default_schema(%4) END AS default_schema_name,
 u.createdate AS create_date, u.updatedate AS modify_date,
 CASE WHEN u.issqlrole = 1 THEN 1 END AS owning_principal_id,
 CASE WHEN u.uid BETWEEN 16384 AND 16393 THEN 1 ELSE 0 END AS is_fixed_role FROM %1.sysusers u
 UNION ALL SELECT 'sys', 4, 'S', 'SQL_USER', NULL, u.createdate, u.updatedate, NULL, 0 FROM %1.sysusers u
 WHERE u.uid = 1)SQL";

// sys.database_role_members: the memberships of sysmembers.
const char *const kDatabaseRoleMembers = R"SQL(SELECT m.groupuid AS role_principal_id,
 m.memberuid AS member_principal_id FROM %1.sysmembers m)SQL";

// sys.database_permissions: the rights GRANT and DENY gave (%P: those of objects, class 1, and of
// schemas, class 3), and the CONNECT that CREATE USER gives a user. type is a char(4) ('SL  '),
// state a char(1).
const char *const kDatabasePermissions = R"SQL(SELECT p.class AS class, p.class_desc AS class_desc,
 p.id AS major_id, 0 AS minor_id, p.uid AS grantee_principal_id, p.grantor AS grantor_principal_id,
 CASE p.action WHEN 26 THEN 'RF' WHEN 193 THEN 'SL' WHEN 195 THEN 'IN' WHEN 196 THEN 'DL' WHEN 197 THEN 'UP'
  WHEN 224 THEN 'EX' END || '  ' COLLATE KV_CI AS type,
 CASE p.action WHEN 26 THEN 'REFERENCES' WHEN 193 THEN 'SELECT' WHEN 195 THEN 'INSERT' WHEN 196 THEN 'DELETE'
  WHEN 197 THEN 'UPDATE' WHEN 224 THEN 'EXECUTE' END AS permission_name,
 CASE p.protecttype WHEN 204 THEN 'W' WHEN 205 THEN 'G' ELSE 'D' END COLLATE KV_CI AS state,
 CASE p.protecttype WHEN 204 THEN 'GRANT_WITH_GRANT_OPTION' WHEN 205 THEN 'GRANT' ELSE 'DENY' END AS state_desc
 FROM (SELECT 1 AS class, 'OBJECT_OR_COLUMN' AS class_desc, id, uid, action, protecttype, grantor
  FROM %1.sysprotects%P) p
 UNION ALL SELECT 0, 'DATABASE', 0, 0, u.uid, 1, 'CO  ', 'CONNECT', 'G', 'GRANT' FROM %1.sysusers u
 WHERE u.uid > 4 AND u.issqlrole = 0 AND u.hasdbaccess = 1)SQL";

// The rights of schemas (kovra_schema_permissions, which the first GRANT ON SCHEMA:: makes).
const char *const kSchemaRights = R"SQL( UNION ALL SELECT 3, 'SCHEMA', id, uid, action, protecttype, grantor
  FROM %1.kovra_schema_permissions)SQL";

// sys.sequences: the sequences' rows of sys.objects (%2) with their ranges and counters.
const char *const kSequences = R"SQL(SELECT b.*, s.start AS start_value, s.increment AS increment,
 s.minimum AS minimum_value, s.maximum AS maximum_value, s.cycle AS is_cycling, 0 AS is_cached,
 NULL AS cache_size, t.xtype AS system_type_id, t.xusertype AS user_type_id, t.xprec AS precision,
 0 AS scale, COALESCE(kv_sequence_last(s.counter), s.start) AS current_value,
 CASE WHEN s.cycle = 0 AND kv_sequence_last(s.counter) IS NOT NULL
  AND (kv_sequence_last(s.counter) + s.increment > s.maximum OR kv_sequence_last(s.counter) + s.increment < s.minimum)
  THEN 1 ELSE 0 END AS is_exhausted, kv_sequence_last(s.counter) AS last_used_value
 FROM (%2) b JOIN %4 s ON s.id = b.object_id JOIN %1.systypes t ON t.name = s.type)SQL";

// The sequences' table before the first CREATE SEQUENCE of a database made it: no rows.
const char *const kNoSequences = "(SELECT NULL AS id, NULL AS counter, NULL AS start, NULL AS increment, NULL AS "
                                 "minimum, NULL AS maximum, NULL AS cycle, NULL AS type WHERE 0)";

// System types are of the sys schema; user-defined ones (from 257, UserTypes.h) of their own, a
// table type with system type 243.
const char *const kTypes = R"SQL(SELECT t.name AS name, t.xtype AS system_type_id,
 CASE t.xusertype WHEN 80 THEN 189 ELSE t.xusertype END AS user_type_id,
 CASE WHEN t.xusertype >= 257 THEN t.uid ELSE 4 END AS schema_id,
 NULL AS principal_id, t.length AS max_length, t.xprec AS precision, t.xscale AS scale,
 CASE WHEN t.xtype IN (35, 99, 167, 175, 231, 239) THEN %3 END AS collation_name,
 CASE WHEN t.xusertype = 256 THEN 0 WHEN t.xusertype >= 257 THEN t.allownulls ELSE 1 END AS is_nullable,
 CASE WHEN t.xusertype >= 257 THEN 1 ELSE 0 END AS is_user_defined,
 0 AS is_assembly_type, 0 AS default_object_id, 0 AS rule_object_id,
 CASE WHEN t.xtype = 243 THEN 1 ELSE 0 END AS is_table_type
 FROM %1.systypes t)SQL";

// sys.table_types: the table types' rows of sys.types (%2) with the object of their columns (%4:
// the table types' list).
const char *const kTableTypes = R"SQL(SELECT b.*, k.object_id AS type_table_object_id,
 0 AS is_memory_optimized FROM (%2) b JOIN %4 k ON k.xusertype = b.user_type_id WHERE b.is_table_type = 1)SQL";

// A table has its heap (index 0) unless one of its indexes is clustered (1); the others follow
// from 2 in the order they were made (%XI, %XC: indexIdSql, clusteredIndexSql of row k).
const char *const kIndexesHeap = R"SQL(SELECT o.id AS object_id, NULL AS name, 0 AS index_id, 0 AS type,
 'HEAP' AS type_desc, 0 AS is_unique, 0 AS is_primary_key, 0 AS is_unique_constraint, NULL AS filter
 FROM %1.sysobjects o WHERE TRIM(o.xtype) = 'U')SQL";
// An index's filter is the definition its state keeps (%4: the states' table).
const char *const kIndexesKeys = R"SQL(SELECT o.id AS object_id, NULL AS name, 0 AS index_id, 0 AS type,
 'HEAP' AS type_desc, 0 AS is_unique, 0 AS is_primary_key, 0 AS is_unique_constraint, NULL AS filter
 FROM %1.sysobjects o WHERE TRIM(o.xtype) = 'U' AND NOT EXISTS
 (SELECT 1 FROM %1.kovra_constraints k WHERE k.table_id = o.id AND TRIM(k.kind) IN ('PK', 'UQ', 'UX', 'IX') AND %XC)
 UNION ALL SELECT k.table_id, k.name, %XI, CASE WHEN %XC THEN 1 ELSE 2 END,
 CASE WHEN %XC THEN 'CLUSTERED' ELSE 'NONCLUSTERED' END, CASE TRIM(k.kind) WHEN 'IX' THEN 0 ELSE 1 END,
 CASE TRIM(k.kind) WHEN 'PK' THEN 1 ELSE 0 END, CASE TRIM(k.kind) WHEN 'UQ' THEN 1 ELSE 0 END,
 CASE WHEN TRIM(k.kind) IN ('UX', 'IX') THEN (SELECT s.definition FROM %4 s WHERE s.id = k.id) END
 FROM %1.kovra_constraints k WHERE TRIM(k.kind) IN ('PK', 'UQ', 'UX', 'IX'))SQL";
const char *const kIndexesTail = R"SQL(SELECT x.object_id, x.name, x.index_id, x.type, x.type_desc, x.is_unique,
 1 AS data_space_id, 0 AS ignore_dup_key, x.is_primary_key, x.is_unique_constraint, 0 AS fill_factor,
 0 AS is_padded, 0 AS is_disabled, 0 AS is_hypothetical, 1 AS allow_row_locks, 1 AS allow_page_locks,
 CASE WHEN x.filter IS NULL THEN 0 ELSE 1 END AS has_filter, x.filter AS filter_definition FROM (%2) x)SQL";

// sys.partitions: one partition per index of sys.indexes (%I), holding the table's rows; the ids
// are made from the object's and the index's.
const char *const kPartitions = R"SQL(SELECT 72057594037927936 + i.object_id * 256 + i.index_id AS partition_id,
 i.object_id, i.index_id, 1 AS partition_number, 72057594037927936 + i.object_id * 256 + i.index_id AS hobt_id,
 kv_table_rows(i.object_id, i.has_filter) AS rows, 0 AS filestream_filegroup_id, 0 AS data_compression,
 'NONE' AS data_compression_desc FROM (%I) i)SQL";

// sys.key_constraints: the primary keys and unique constraints of sys.objects (%2) with the index
// each is kept by, numbered as sys.indexes numbers them (%4: the constraint list).
const char *const kKeyConstraints = R"SQL(SELECT b.*, (SELECT %XI FROM %4 k WHERE k.id = b.object_id) AS unique_index_id,
 CASE WHEN b.name LIKE 'PK\_\_%' ESCAPE '\' OR b.name LIKE 'UQ\_\_%' ESCAPE '\' THEN 1 ELSE 0 END AS is_system_named,
 1 AS is_enforced FROM (%2) b WHERE b.type IN ('PK', 'UQ'))SQL";

// The type columns INFORMATION_SCHEMA.COLUMNS, ROUTINE_COLUMNS and PARAMETERS share, of
// syscolumns row c, in four groups: PARAMETERS has them in this order, the others with the
// numbers before the character set and the collation.
const char *const kTypeNames = R"SQL(CASE c.xtype WHEN 189 THEN 'timestamp'
  ELSE (SELECT t.name FROM %1.systypes t WHERE t.xusertype = c.xtype) END AS DATA_TYPE,
 CASE WHEN c.xtype IN (231, 239) THEN CASE WHEN c.length = -1 THEN -1 ELSE c.length / 2 END
  WHEN c.xtype IN (165, 167, 173, 175) THEN c.length WHEN c.xtype IN (34, 35) THEN 2147483647
  WHEN c.xtype = 99 THEN 1073741823 WHEN c.xtype = 241 THEN -1 END AS CHARACTER_MAXIMUM_LENGTH,
 CASE WHEN c.xtype IN (165, 167, 173, 175, 231, 239) THEN c.length WHEN c.xtype IN (34, 35) THEN 2147483647
  WHEN c.xtype = 99 THEN 2147483646 WHEN c.xtype = 241 THEN -1 END AS CHARACTER_OCTET_LENGTH)SQL";
const char *const kTypeCollation = R"SQL(NULL AS COLLATION_CATALOG, NULL AS COLLATION_SCHEMA,
 CASE WHEN c.xtype IN (35, 99, 167, 175, 231, 239) THEN COALESCE(c.collation, %3) END AS COLLATION_NAME)SQL";
const char *const kTypeCharacterSet = R"SQL(NULL AS CHARACTER_SET_CATALOG, NULL AS CHARACTER_SET_SCHEMA,
 CASE WHEN c.xtype IN (35, 167, 175) THEN 'iso_1' WHEN c.xtype IN (99, 231, 239) THEN 'UNICODE' END
  AS CHARACTER_SET_NAME)SQL";
const char *const kTypeNumbers = R"SQL(CASE WHEN c.xtype IN (48, 52, 56, 59, 60, 62, 106, 108, 122, 127) THEN c.xprec END
  AS NUMERIC_PRECISION,
 CASE WHEN c.xtype IN (59, 62) THEN 2 WHEN c.xtype IN (48, 52, 56, 60, 106, 108, 122, 127) THEN 10 END
  AS NUMERIC_PRECISION_RADIX,
 CASE WHEN c.xtype IN (48, 52, 56, 60, 106, 108, 122, 127) THEN c.xscale END AS NUMERIC_SCALE,
 CASE WHEN c.xtype = 61 THEN 3 WHEN c.xtype IN (40, 58) THEN 0 WHEN c.xtype IN (41, 42, 43) THEN c.xscale END
  AS DATETIME_PRECISION)SQL";

const char *const kIsTables = R"SQL(SELECT %2 AS TABLE_CATALOG, u.name AS TABLE_SCHEMA, o.name AS TABLE_NAME,
 CASE TRIM(o.xtype) WHEN 'U' THEN 'BASE TABLE' ELSE 'VIEW' END AS TABLE_TYPE
 FROM %1.sysobjects o JOIN %U u ON u.uid = o.uid WHERE TRIM(o.xtype) IN ('U', 'V'))SQL";

const char *const kIsColumns = R"SQL(SELECT %2 AS TABLE_CATALOG, u.name AS TABLE_SCHEMA, o.name AS TABLE_NAME,
 c.name AS COLUMN_NAME, c.colid AS ORDINAL_POSITION, %5 AS COLUMN_DEFAULT,
 CASE c.isnullable WHEN 0 THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, %6,
 CASE WHEN c.xusertype >= 257 THEN %2 END AS DOMAIN_CATALOG,
 (SELECT s.name FROM %1.systypes d JOIN %U s ON s.uid = d.uid WHERE d.xusertype = c.xusertype
  AND c.xusertype >= 257) AS DOMAIN_SCHEMA,
 (SELECT d.name FROM %1.systypes d WHERE d.xusertype = c.xusertype AND c.xusertype >= 257) AS DOMAIN_NAME
 FROM %1.syscolumns c JOIN %1.sysobjects o ON o.id = c.id JOIN %U u ON u.uid = o.uid
 WHERE TRIM(o.xtype) IN ('U', 'V') AND c.name <> '')SQL";

// The result columns of table-valued functions (parameters are kept beside them, named @...).
const char *const kIsRoutineColumns = R"SQL(SELECT %2 AS TABLE_CATALOG, u.name AS TABLE_SCHEMA, o.name AS TABLE_NAME,
 c.name AS COLUMN_NAME, c.colid AS ORDINAL_POSITION, NULL AS COLUMN_DEFAULT,
 CASE c.isnullable WHEN 0 THEN 'NO' ELSE 'YES' END AS IS_NULLABLE, %6,
 NULL AS DOMAIN_CATALOG, NULL AS DOMAIN_SCHEMA, NULL AS DOMAIN_NAME
 FROM %1.syscolumns c JOIN %1.sysobjects o ON o.id = c.id JOIN %U u ON u.uid = o.uid
 WHERE TRIM(o.xtype) IN ('IF', 'TF') AND c.name <> '' AND c.name NOT LIKE '@%')SQL";

const char *const kIsTableConstraints = R"SQL(SELECT %2 AS CONSTRAINT_CATALOG, u.name AS CONSTRAINT_SCHEMA,
 o.name AS CONSTRAINT_NAME, %2 AS TABLE_CATALOG, u.name AS TABLE_SCHEMA, t.name AS TABLE_NAME,
 CASE TRIM(o.xtype) WHEN 'PK' THEN 'PRIMARY KEY' WHEN 'UQ' THEN 'UNIQUE' WHEN 'F' THEN 'FOREIGN KEY'
  ELSE 'CHECK' END AS CONSTRAINT_TYPE, 'NO' AS IS_DEFERRABLE, 'NO' AS INITIALLY_DEFERRED
 FROM %1.sysobjects o JOIN %1.sysobjects t ON t.id = o.parent_obj JOIN %U u ON u.uid = o.uid
 WHERE TRIM(o.xtype) IN ('PK', 'UQ', 'F', 'C'))SQL";

// A scalar function's return type is its row 0 in syscolumns (x, with the type columns %4 of
// PARAMETERS); a procedure has none, a table-valued function the type TABLE alone.
const char *const kIsRoutines = R"SQL(SELECT %2 AS SPECIFIC_CATALOG, u.name AS SPECIFIC_SCHEMA,
 o.name AS SPECIFIC_NAME, %2 AS ROUTINE_CATALOG, u.name AS ROUTINE_SCHEMA, o.name AS ROUTINE_NAME,
 CASE TRIM(o.xtype) WHEN 'P' THEN 'PROCEDURE' ELSE 'FUNCTION' END AS ROUTINE_TYPE,
 NULL AS MODULE_CATALOG, NULL AS MODULE_SCHEMA, NULL AS MODULE_NAME, NULL AS UDT_CATALOG, NULL AS UDT_SCHEMA,
 NULL AS UDT_NAME, CASE WHEN TRIM(o.xtype) IN ('IF', 'TF') THEN 'TABLE' ELSE x.DATA_TYPE END AS DATA_TYPE,
 x.CHARACTER_MAXIMUM_LENGTH, x.CHARACTER_OCTET_LENGTH, x.COLLATION_CATALOG, x.COLLATION_SCHEMA, x.COLLATION_NAME,
 x.CHARACTER_SET_CATALOG, x.CHARACTER_SET_SCHEMA, x.CHARACTER_SET_NAME, x.NUMERIC_PRECISION,
 x.NUMERIC_PRECISION_RADIX, x.NUMERIC_SCALE, x.DATETIME_PRECISION, NULL AS INTERVAL_TYPE,
 NULL AS INTERVAL_PRECISION, NULL AS TYPE_UDT_CATALOG, NULL AS TYPE_UDT_SCHEMA, NULL AS TYPE_UDT_NAME,
 NULL AS SCOPE_CATALOG, NULL AS SCOPE_SCHEMA, NULL AS SCOPE_NAME, NULL AS MAXIMUM_CARDINALITY,
 NULL AS DTD_IDENTIFIER, 'SQL' AS ROUTINE_BODY, SUBSTR(m.definition, 1, 4000) AS ROUTINE_DEFINITION,
 NULL AS EXTERNAL_NAME, NULL AS EXTERNAL_LANGUAGE, NULL AS PARAMETER_STYLE, 'NO' AS IS_DETERMINISTIC,
 CASE TRIM(o.xtype) WHEN 'P' THEN 'MODIFIES' ELSE 'READS' END AS SQL_DATA_ACCESS,
 CASE TRIM(o.xtype) WHEN 'P' THEN NULL ELSE 'NO' END AS IS_NULL_CALL, NULL AS SQL_PATH,
 'YES' AS SCHEMA_LEVEL_ROUTINE, CASE TRIM(o.xtype) WHEN 'P' THEN -1 ELSE 0 END AS MAX_DYNAMIC_RESULT_SETS,
 'NO' AS IS_USER_DEFINED_CAST, 'NO' AS IS_IMPLICITLY_INVOCABLE, o.crdate AS CREATED, o.refdate AS LAST_ALTERED
 FROM %1.sysobjects o JOIN %U u ON u.uid = o.uid LEFT JOIN %1.kovra_modules m ON m.id = o.id
 LEFT JOIN (SELECT c.id AS id, %4 FROM %1.syscolumns c WHERE c.colid = 0 AND c.name = '') x
  ON x.id = o.id AND TRIM(o.xtype) = 'FN'
 WHERE TRIM(o.xtype) IN ('P', 'FN', 'IF', 'TF'))SQL";

const char *const kIsParameters = R"SQL(SELECT %2 AS SPECIFIC_CATALOG, u.name AS SPECIFIC_SCHEMA,
 o.name AS SPECIFIC_NAME, c.colid AS ORDINAL_POSITION,
 CASE WHEN c.colid = 0 THEN 'OUT' WHEN c.isoutparam = 1 THEN 'INOUT' ELSE 'IN' END AS PARAMETER_MODE,
 CASE WHEN c.colid = 0 THEN 'YES' ELSE 'NO' END AS IS_RESULT, 'NO' AS AS_LOCATOR,
 c.name AS PARAMETER_NAME, %4
 FROM %1.syscolumns c JOIN %1.sysobjects o ON o.id = c.id JOIN %U u ON u.uid = o.uid
 WHERE TRIM(o.xtype) IN ('P', 'FN', 'IF', 'TF') AND (c.name LIKE '@%' OR (c.name = '' AND c.colid = 0)))SQL";

const char *const kIsViews = R"SQL(SELECT %2 AS TABLE_CATALOG, u.name AS TABLE_SCHEMA, o.name AS TABLE_NAME,
 SUBSTR(m.definition, 1, 4000) AS VIEW_DEFINITION,
 CASE kv_module_option(o.id, 'CHECK OPTION') WHEN 1 THEN 'CASCADE' ELSE 'NONE' END AS CHECK_OPTION,
 'NO' AS IS_UPDATABLE
 FROM %1.sysobjects o JOIN %U u ON u.uid = o.uid LEFT JOIN %1.kovra_modules m ON m.id = o.id
 WHERE TRIM(o.xtype) = 'V')SQL";

// %U: the schemas objects live in, to join on sysobjects.uid (owners, schemaOwnersRelation).
QString fill(const char *sql, const QString &schema, const QString &second, const QString &fourth = QString(),
             const QString &owners = QString())
{
    return QString::fromLatin1(sql)
        .replace(QLatin1String("%U"), owners)
        .replace(QLatin1String("%1"), schema)
        .replace(QLatin1String("%2"), second)
        .replace(QLatin1String("%3"), QString::fromLatin1(kCollation))
        .replace(QLatin1String("%4"), fourth);
}

// sql with the number (%XI) and the layout (%XC) of index row k of constraint list `list`.
QString withIndexLayout(QString sql, const QString &list)
{
    return sql.replace(QLatin1String("%XI"), indexIdSql(QStringLiteral("k"), list, QStringLiteral("r")))
        .replace(QLatin1String("%XC"), clusteredIndexSql(QStringLiteral("k")));
}

bool hasTable(ExecutionContext &context, const QString &schema, const char *table)
{
    auto q = context.db().prepare(
        QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND name = ?1").arg(schema));
    q.bind(1, QString::fromLatin1(table));
    return q.step();
}

// sys.columns: the columns of tables, views, table-valued functions and table types.
QString columnsQuery(ExecutionContext &context, const QString &schema, const QString &identity)
{
    const QString tableTypes = hasTable(context, schema, "kovra_table_types")
                                   ? QStringLiteral("c.id IN (SELECT object_id FROM %1.kovra_table_types)").arg(schema)
                                   : QStringLiteral("0");
    return fill(kColumns, schema, QString(), identity).replace(QLatin1String("%TT"), tableTypes);
}

QString sysView(ExecutionContext &context, const QString &name, const QString &schema)
{
    const QString objects = fill(kObjects, schema, QString());
    if (name == QLatin1String("objects"))
        return objects;
    static const QHash<QString, const char *> overObjects = {{QStringLiteral("procedures"), kProcedures},
                                                             {QStringLiteral("views"), kViews},
                                                             {QStringLiteral("tables"), kTables}};
    if (const auto it = overObjects.constFind(name); it != overObjects.constEnd())
        return fill(*it, schema, objects);
    if (name == QLatin1String("sequences"))
        return fill(kSequences, schema, objects,
                    hasTable(context, schema, "kovra_sequences") ? schema + QStringLiteral(".kovra_sequences")
                                                                 : QString::fromLatin1(kNoSequences));
    if (name == QLatin1String("table_types"))
        return fill(kTableTypes, schema, fill(kTypes, schema, QString()),
                    hasTable(context, schema, "kovra_table_types")
                        ? schema + QStringLiteral(".kovra_table_types")
                        : QStringLiteral("(SELECT 0 AS xusertype, 0 AS object_id WHERE 0)"));
    if (name == QLatin1String("key_constraints")) {
        const QString list = hasTable(context, schema, "kovra_constraints")
                                 ? schema + QStringLiteral(".kovra_constraints")
                                 : QStringLiteral("(SELECT 0 AS table_id, '' AS kind, 0 AS id, 0 AS ref_table WHERE 0)");
        return withIndexLayout(fill(kKeyConstraints, schema, objects, list), list);
    }
    if (name == QLatin1String("indexes")) {
        const char *rows = hasTable(context, schema, "kovra_constraints") ? kIndexesKeys : kIndexesHeap;
        const QString states = hasTable(context, schema, "kovra_constraint_states")
                                   ? schema + QStringLiteral(".kovra_constraint_states")
                                   : QStringLiteral("(SELECT 0 AS id, NULL AS definition WHERE 0)");
        return fill(kIndexesTail, schema,
                    withIndexLayout(fill(rows, schema, QString(), states), schema + QStringLiteral(".kovra_constraints")));
    }
    if (name == QLatin1String("trigger_events") && schema == QLatin1String("main"))
        return QString::fromLatin1(kTriggerEvents);
    if (name == QLatin1String("partitions") && schema == QLatin1String("main"))
        return QString::fromLatin1(kPartitions).replace(QLatin1String("%I"), sysView(context, QStringLiteral("indexes"), schema));
    // Identity is known for the current database's tables only.
    const QString identity = schema == QLatin1String("main")
                                 ? QStringLiteral("COALESCE(kv_columnproperty(c.id, c.name, 'IsIdentity'), 0)")
                                 : QStringLiteral("0");
    static const QHash<QString, const char *> plain = {{QStringLiteral("triggers"), kTriggers},
                                                       {QStringLiteral("parameters"), kParameters},
                                                       {QStringLiteral("sql_modules"), kSqlModules},
                                                       {QStringLiteral("types"), kTypes}};
    if (name == QLatin1String("columns"))
        return columnsQuery(context, schema, identity);
    if (const QString system = systemObjectsViewQuery(context, name, schema, objects,
                                                      columnsQuery(context, schema, identity));
        !system.isEmpty())
        return system;
    if (const auto it = plain.constFind(name); it != plain.constEnd())
        return fill(*it, schema, QString(), identity);
    if (name == QLatin1String("schemas"))
        return catalogueSchemasQuery(context.db(), schema);
    if (name == QLatin1String("databases"))
        return fill(kDatabases, context.masterSchema(), QString());
    if (name == QLatin1String("database_principals"))
        return fill(kDatabasePrincipals, schema, QString(),
                    defaultSchemaSql(context.db(), QStringLiteral("u"), schema));
    if (name == QLatin1String("database_role_members"))
        return fill(kDatabaseRoleMembers, schema, QString());
    if (name == QLatin1String("database_permissions"))
        return fill(kDatabasePermissions, schema, QString())
            .replace(QLatin1String("%P"), hasTable(context, schema, "kovra_schema_permissions")
                                              ? fill(kSchemaRights, schema, QString())
                                              : QString());
    if (name == QLatin1String("time_zone_info"))
        return timeZoneInfoQuery();
    if (name == QLatin1String("extended_properties"))
        return extendedPropertiesViewQuery(context, schema);
    if (name == QLatin1String("computed_columns"))
        return fill(kComputedColumns, schema, columnsQuery(context, schema, identity),
                    hasTable(context, schema, "kovra_computed_columns")
                        ? schema + QStringLiteral(".kovra_computed_columns")
                        : QStringLiteral("(SELECT 0 AS id, 0 AS colid, NULL AS definition, 0 AS persisted, "
                                         "0 AS uses_collation WHERE 0)"));
    if (name == QLatin1String("identity_columns"))
        return fill(kIdentityColumns, schema, columnsQuery(context, schema, identity), QString(),
                    schemaOwnersRelation(context.db(), schema));
    return constraintViewQuery(context, name, schema);
}

QString informationSchemaView(ExecutionContext &context, const QString &name, const QString &schema,
                              const QString &catalog)
{
    const QString catalogText = sqliteLiteral(catalog);
    const auto typeFacts = [&](std::initializer_list<const char *> groups) {
        QStringList parts;
        for (const char *g : groups)
            parts << fill(g, schema, QString());
        return parts.join(QStringLiteral(",\n "));
    };
    const QString parameterTypes = typeFacts({kTypeNames, kTypeCollation, kTypeCharacterSet, kTypeNumbers});
    const QString columnTypes = typeFacts({kTypeNames, kTypeNumbers, kTypeCharacterSet, kTypeCollation});
    // A column's default as sys.default_constraints shows it (none for a default made before
    // definitions were kept).
    const QString columnDefault =
        hasTable(context, schema, "kovra_constraint_states")
            ? QStringLiteral("(SELECT s.definition FROM %1.kovra_constraint_states s WHERE s.id = c.cdefault)").arg(schema)
            : QStringLiteral("NULL");
    static const QHash<QString, const char *> views = {
        {QStringLiteral("tables"), kIsTables},     {QStringLiteral("columns"), kIsColumns},
        {QStringLiteral("routines"), kIsRoutines}, {QStringLiteral("parameters"), kIsParameters},
        {QStringLiteral("views"), kIsViews},       {QStringLiteral("table_constraints"), kIsTableConstraints},
        {QStringLiteral("routine_columns"), kIsRoutineColumns}};
    const auto it = views.constFind(name);
    return it == views.constEnd()
               ? QString()
               : fill(*it, schema, catalogText, parameterTypes, schemaOwnersRelation(context.db(), schema))
                     .replace(QLatin1String("%5"), columnDefault)
                     .replace(QLatin1String("%6"), columnTypes);
}

} // namespace

bool isCatalogueViewOwner(const QString &owner)
{
    return owner.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0 ||
           owner.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) == 0;
}

QString catalogueViewQuery(ExecutionContext &context, const QString &owner, const QString &name, const QString &schema,
                           const QString &catalog)
{
    const QString lower = name.toLower();
    const QString qualified = owner.toLower() + u'.' + lower;
    if (isKeyColumnView(qualified))
        return keyColumnViewQuery(context, qualified, schema, catalog,
                                  constraintViewQuery(context, QStringLiteral("foreign_keys"), schema));
    if (owner.compare(QLatin1String("sys"), Qt::CaseInsensitive) == 0)
        return sysView(context, lower, schema);
    if (owner.compare(QLatin1String("INFORMATION_SCHEMA"), Qt::CaseInsensitive) != 0)
        return QString();
    if (lower == QLatin1String("check_constraints")) // the rows of sys.check_constraints
        return QStringLiteral("SELECT %1 AS CONSTRAINT_CATALOG, u.name AS CONSTRAINT_SCHEMA, k.name AS "
                              "CONSTRAINT_NAME, k.definition AS CHECK_CLAUSE FROM (%2) k JOIN %3 u ON "
                              "u.uid = k.schema_id")
            .arg(sqliteLiteral(catalog), constraintViewQuery(context, lower, schema),
                 schemaOwnersRelation(context.db(), schema));
    return informationSchemaView(context, lower, schema, catalog);
}

} // namespace localdb
