#include "platform/versionstore/ServerRules.h"

#include "platform/versionstore/ItemName.h"
#include "platform/versionstore/StoreConnection.h"
#include "platform/versionstore/VssError.h"

namespace {

// The functions run with search_path as the installing session has it: the store's schema, then
// pg_temp (so no temporary table of the caller's can stand in for a store table). Helpers are not
// SECURITY DEFINER and not granted: a member calling one directly has no right to what it does.
// Refusals carry SQLSTATEs of class KV, which StoreConnection maps to the store's error numbers.
const char *const kFunctions = R"sql(
CREATE OR REPLACE FUNCTION writer_lock() RETURNS void LANGUAGE sql SET search_path FROM CURRENT AS $$
    SELECT pg_advisory_xact_lock((19286::bigint << 32)
        | (SELECT oid FROM pg_catalog.pg_namespace WHERE nspname = current_schema())::bigint)
$$;
CREATE OR REPLACE FUNCTION refuse(code text, message text) RETURNS void LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
BEGIN
    RAISE EXCEPTION USING ERRCODE = code, MESSAGE = message;
END $$;
-- The live store user this session's login stands for; the writer lock is taken first, so the
-- rules below read what the writer before committed.
CREATE OR REPLACE FUNCTION caller() RETURNS users LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
    u users;
BEGIN
    PERFORM writer_lock();
    SELECT * INTO u FROM users WHERE name_key = session_user::text AND removed = 0;
    IF NOT FOUND THEN
        PERFORM refuse('KV003', format('The server login %s is no user of this version store', session_user));
    END IF;
    RETURN u;
END $$;
CREATE OR REPLACE FUNCTION admin_caller() RETURNS users LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
BEGIN
    IF me.is_admin = 0 THEN
        PERFORM refuse('KV003', format('Only an administrator of the store may do this; ''%s'' is none', me.name));
    END IF;
    RETURN me;
END $$;
CREATE OR REPLACE FUNCTION valid_name(p_name text) RETURNS boolean LANGUAGE sql IMMUTABLE SET search_path FROM CURRENT AS $$
    SELECT p_name IS NOT NULL AND p_name NOT IN ('', '.', '..', '$') AND length(p_name) <= 255
       AND p_name !~ '[[:cntrl:]/:*?"<>|]' AND strpos(p_name, chr(92)) = 0 AND p_name !~ '^\s|\s$'
$$;
-- The key the program gives a name (its case folding) cannot be checked here for every letter;
-- for a name in ASCII it must be the name in lower case.
CREATE OR REPLACE FUNCTION valid_key(p_name text, p_key text) RETURNS boolean LANGUAGE sql IMMUTABLE
SET search_path FROM CURRENT AS $$
    SELECT coalesce(p_key, '') <> '' AND (p_name ~ '[^\x01-\x7f]' OR p_key = lower(p_name))
$$;
CREATE OR REPLACE FUNCTION item(p_id bigint) RETURNS items LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
    it items;
BEGIN
    SELECT * INTO it FROM items WHERE id = p_id;
    IF NOT FOUND THEN
        PERFORM refuse('KV007', 'The item no longer exists in the version store');
    END IF;
    RETURN it;
END $$;
CREATE OR REPLACE FUNCTION under_deleted(p_id bigint) RETURNS boolean LANGUAGE sql SET search_path FROM CURRENT AS $$
    WITH RECURSIVE up(id, parent_id, deleted) AS (
        SELECT id, parent_id, deleted FROM items WHERE id = p_id
        UNION ALL SELECT i.id, i.parent_id, i.deleted FROM items i JOIN up ON i.id = up.parent_id)
    SELECT EXISTS (SELECT 1 FROM up WHERE deleted <> 0)
$$;
CREATE OR REPLACE FUNCTION name_taken(p_parent bigint, p_key text, p_except bigint) RETURNS boolean LANGUAGE sql
SET search_path FROM CURRENT AS $$
    SELECT EXISTS (SELECT 1 FROM items WHERE parent_id = p_parent AND name_key = p_key AND deleted = 0
                   AND id <> p_except)
$$;
-- A live file, or a live project (p_type 0); with p_reachable, one that no deleted project holds
-- (new work must not go where no path reaches).
CREATE OR REPLACE FUNCTION live_item(p_id bigint, p_type integer, p_reachable boolean) RETURNS items LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
DECLARE
    it items := item(p_id);
BEGIN
    IF it.type <> p_type THEN
        PERFORM refuse('KV006', format(CASE p_type WHEN 0 THEN '''%s'' is not a project' ELSE '''%s'' is not a file' END,
                                       it.name));
    END IF;
    IF it.deleted <> 0 OR (p_reachable AND under_deleted(p_id)) THEN
        PERFORM refuse('KV004', format('''%s'' is deleted or in a deleted project', it.name));
    END IF;
    RETURN it;
END $$;
CREATE OR REPLACE FUNCTION add_version(p_item bigint, p_user bigint, p_action text, p_comment text, p_name text,
                            p_content bytea, p_label text, p_label_comment text, p_made_at bigint)
RETURNS integer LANGUAGE plpgsql SET search_path FROM CURRENT AS $$
DECLARE
    n integer;
BEGIN
    UPDATE items SET latest = latest + 1 WHERE id = p_item RETURNING latest INTO n;
    INSERT INTO versions(item_id, number, user_id, action, made_at, comment, label, label_comment, name, content,
                         content_hash)
    VALUES (p_item, n, p_user, p_action, p_made_at, coalesce(p_comment, ''), coalesce(p_label, ''),
            coalesce(p_label_comment, ''), p_name, p_content, sha256(p_content));
    RETURN n;
END $$;
CREATE OR REPLACE FUNCTION drop_own_checkout(p_item bigint, p_user bigint) RETURNS boolean LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
BEGIN
    DELETE FROM checkouts WHERE item_id = p_item AND user_id = p_user;
    RETURN FOUND;
END $$;
-- The rights of a member (read the store, call its operations), given and taken by the owner's
-- functions below; the owner's own rights are never touched.
CREATE OR REPLACE FUNCTION set_member(p_role text, p_member boolean) RETURNS void LANGUAGE plpgsql
SET search_path FROM CURRENT AS $$
DECLARE
    f regprocedure;
    verb text := CASE WHEN p_member THEN 'GRANT' ELSE 'REVOKE' END;
    dir text := CASE WHEN p_member THEN 'TO' ELSE 'FROM' END;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = p_role) THEN
        PERFORM refuse('KV007', format('The server has no role %I for the store user: have the server''s '
                                       'administrator create it (CREATE ROLE %I LOGIN) first', p_role, p_role));
    END IF;
    IF p_role = (SELECT pg_catalog.pg_get_userbyid(nspowner) FROM pg_catalog.pg_namespace
                 WHERE nspname = current_schema()) THEN
        RETURN;
    END IF;
    IF NOT p_member THEN
        EXECUTE format('REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM %I', current_schema(), p_role);
        EXECUTE format('REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %I FROM %I', current_schema(), p_role);
    END IF;
    EXECUTE format('%s USAGE ON SCHEMA %I %s %I', verb, current_schema(), dir, p_role);
    IF p_member THEN
        EXECUTE format('GRANT SELECT ON items, versions, checkouts, settings TO %I', p_role);
        EXECUTE format('GRANT SELECT (id, name, name_key, is_admin, removed) ON users TO %I', p_role);
        FOR f IN SELECT p.oid::regprocedure FROM pg_catalog.pg_proc p
                 JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
                 WHERE n.nspname = current_schema() AND p.proname LIKE 'op\_%' LOOP
            EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %I', f, p_role);
        END LOOP;
    END IF;
END $$;

-- The operations a member may call.
CREATE OR REPLACE FUNCTION op_login() RETURNS TABLE(id bigint, name text, pwhash text, is_admin integer) LANGUAGE sql
SECURITY DEFINER SET search_path FROM CURRENT AS $$
    SELECT u.id, u.name, u.pwhash, u.is_admin FROM users u WHERE u.name_key = session_user::text AND u.removed = 0
$$;
CREATE OR REPLACE FUNCTION op_checkout(p_item bigint, p_local_path text, p_comment text, p_made_at bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
    it items := live_item(p_item, 1, true);
BEGIN
    IF EXISTS (SELECT 1 FROM checkouts WHERE item_id = p_item AND user_id = me.id) THEN
        PERFORM refuse('KV001', format('You have ''%s'' checked out already', it.name));
    END IF;
    IF EXISTS (SELECT 1 FROM checkouts WHERE item_id = p_item)
       AND NOT EXISTS (SELECT 1 FROM settings WHERE key = 'multiple_checkouts' AND value = '1') THEN
        PERFORM refuse('KV001', format('''%s'' is checked out by another user', it.name));
    END IF;
    INSERT INTO checkouts(item_id, user_id, local_path, comment, made_at, seq)
    VALUES (p_item, me.id, p_local_path, coalesce(p_comment, ''), p_made_at,
            (SELECT coalesce(max(seq), 0) + 1 FROM checkouts));
END $$;
CREATE OR REPLACE FUNCTION op_checkin(p_item bigint, p_comment text, p_content bytea, p_made_at bigint) RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
    it items := live_item(p_item, 1, false);
BEGIN
    IF p_content IS NULL OR NOT drop_own_checkout(p_item, me.id) THEN
        PERFORM refuse('KV002', format('You do not have ''%s'' checked out', it.name));
    END IF;
    RETURN add_version(p_item, me.id, 'Checked in', p_comment, it.name, p_content, '', '', p_made_at);
END $$;
CREATE OR REPLACE FUNCTION op_undo_checkout(p_item bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
    it items := live_item(p_item, 1, false);
BEGIN
    IF NOT drop_own_checkout(p_item, me.id) THEN
        PERFORM refuse('KV002', format('You do not have ''%s'' checked out', it.name));
    END IF;
END $$;
CREATE OR REPLACE FUNCTION op_add_item(p_parent bigint, p_name text, p_key text, p_type integer, p_comment text,
                            p_content bytea, p_made_at bigint) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
    parent items := live_item(p_parent, 0, true);
    new_id bigint;
BEGIN
    IF NOT valid_name(p_name) OR NOT valid_key(p_name, p_key) OR p_type NOT IN (0, 1)
       OR (p_type = 1) <> (p_content IS NOT NULL) THEN
        PERFORM refuse('KV009', format('''%s'' is not a valid item name', p_name));
    END IF;
    IF name_taken(p_parent, p_key, 0) THEN
        PERFORM refuse('KV005', format('An item named ''%s'' exists already in the project', p_name));
    END IF;
    INSERT INTO items(parent_id, name, name_key, type) VALUES (p_parent, p_name, p_key, p_type) RETURNING id INTO new_id;
    PERFORM add_version(new_id, me.id, 'Created', p_comment, p_name, p_content, '', '', p_made_at);
    PERFORM add_version(p_parent, me.id, 'Added ' || p_name, p_comment, parent.name, NULL, '', '', p_made_at);
    RETURN new_id;
END $$;
CREATE OR REPLACE FUNCTION op_rename(p_item bigint, p_name text, p_key text, p_made_at bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
    it items := item(p_item);
    parent items;
BEGIN
    IF it.parent_id IS NULL OR NOT valid_name(p_name) OR NOT valid_key(p_name, p_key) THEN
        PERFORM refuse('KV009', format('''%s'' cannot be renamed to ''%s''', it.name, p_name));
    END IF;
    IF it.deleted = 0 AND name_taken(it.parent_id, p_key, it.id) THEN
        PERFORM refuse('KV005', format('An item named ''%s'' exists already in the project', p_name));
    END IF;
    parent := item(it.parent_id);
    UPDATE items SET name = p_name, name_key = p_key WHERE id = p_item;
    PERFORM add_version(parent.id, me.id, format('Renamed %s to %s', it.name, p_name), '', parent.name, NULL, '', '',
                        p_made_at);
END $$;
CREATE OR REPLACE FUNCTION op_set_deleted(p_item bigint, p_deleted boolean, p_made_at bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
    it items := item(p_item);
    parent items;
    holder text;
BEGIN
    IF it.parent_id IS NULL THEN
        PERFORM refuse('KV009', 'The root project cannot be deleted');
    END IF;
    IF (it.deleted <> 0) = p_deleted THEN
        RETURN;
    END IF;
    parent := item(it.parent_id);
    IF p_deleted THEN
        WITH RECURSIVE below(id) AS (SELECT p_item UNION ALL
            SELECT i.id FROM items i JOIN below b ON i.parent_id = b.id WHERE i.deleted = 0)
        SELECT u.name INTO holder FROM checkouts c JOIN below b ON b.id = c.item_id JOIN users u ON u.id = c.user_id
        WHERE c.user_id <> me.id LIMIT 1;
        IF holder IS NOT NULL THEN
            PERFORM refuse('KV001', format('''%s'' cannot be deleted: %s has it checked out', it.name, holder));
        END IF;
        PERFORM drop_own_checkout(p_item, me.id);
        UPDATE items SET deleted = 1, deleted_seq = (SELECT coalesce(max(deleted_seq), 0) + 1 FROM items)
        WHERE id = p_item;
    ELSE
        IF name_taken(it.parent_id, it.name_key, 0) THEN
            PERFORM refuse('KV005', format('''%s'' cannot be recovered: an item of that name exists', it.name));
        END IF;
        UPDATE items SET deleted = 0 WHERE id = p_item;
    END IF;
    PERFORM add_version(parent.id, me.id, CASE WHEN p_deleted THEN 'Deleted ' ELSE 'Recovered ' END || it.name, '',
                        parent.name, NULL, '', '', p_made_at);
END $$;
CREATE OR REPLACE FUNCTION op_label(p_item bigint, p_label text, p_comment text, p_made_at bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
    it items := item(p_item);
BEGIN
    IF it.deleted <> 0 THEN
        PERFORM refuse('KV004', format('''%s'' is deleted', it.name));
    END IF;
    IF coalesce(btrim(p_label), '') = '' THEN
        PERFORM refuse('KV009', 'A label needs a text');
    END IF;
    PERFORM add_version(p_item, me.id, format('Label "%s"', p_label), '', it.name, NULL, p_label, p_comment, p_made_at);
END $$;
CREATE OR REPLACE FUNCTION op_add_user(p_name text, p_key text, p_hash text, p_admin boolean) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := admin_caller();
    old users;
BEGIN
    IF coalesce(p_name, '') = '' OR p_name ~ '[[:cntrl:],]' OR NOT valid_key(p_name, p_key) OR p_hash IS NULL THEN
        PERFORM refuse('KV009', format('''%s'' is not a valid user name', p_name));
    END IF;
    SELECT * INTO old FROM users WHERE name_key = p_key;
    IF FOUND AND old.removed = 0 THEN
        PERFORM refuse('KV008', format('The user ''%s'' exists already', p_name));
    ELSIF FOUND THEN
        UPDATE users SET name = p_name, pwhash = p_hash, is_admin = p_admin::integer, removed = 0 WHERE id = old.id;
    ELSE
        INSERT INTO users(name, name_key, pwhash, is_admin) VALUES (p_name, p_key, p_hash, p_admin::integer);
    END IF;
    PERFORM set_member(p_key, true);
END $$;
CREATE OR REPLACE FUNCTION op_remove_user(p_key text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := admin_caller();
    target users;
BEGIN
    SELECT * INTO target FROM users WHERE name_key = p_key AND removed = 0;
    IF NOT FOUND THEN
        PERFORM refuse('KV007', format('The store has no user ''%s''', p_key));
    ELSIF target.id = me.id THEN
        PERFORM refuse('KV003', 'You cannot remove yourself');
    ELSIF EXISTS (SELECT 1 FROM checkouts WHERE user_id = target.id) THEN
        PERFORM refuse('KV001', format('The user ''%s'' still holds check-outs', target.name));
    END IF;
    UPDATE users SET removed = 1, pwhash = NULL, is_admin = 0 WHERE id = target.id;
    IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = p_key) THEN
        PERFORM set_member(p_key, false);
    END IF;
END $$;
CREATE OR REPLACE FUNCTION op_set_password(p_key text, p_hash text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path FROM CURRENT AS $$
DECLARE
    me users := caller();
BEGIN
    IF p_key <> me.name_key AND me.is_admin = 0 THEN
        PERFORM refuse('KV003', format('Only an administrator of the store may do this; ''%s'' is none', me.name));
    END IF;
    UPDATE users SET pwhash = p_hash WHERE name_key = p_key AND removed = 0 AND p_hash IS NOT NULL;
    IF NOT FOUND THEN
        PERFORM refuse('KV007', format('The store has no user ''%s''', p_key));
    END IF;
END $$;
)sql";

// Every function of the schema belongs to the owner alone until set_member grants a member the
// operations; PUBLIC's default EXECUTE right is taken away.
void lockDown(StoreConnection &db)
{
    auto q = db.query("SELECT format('REVOKE ALL ON ALL FUNCTIONS IN SCHEMA %I FROM PUBLIC; "
                      "REVOKE ALL ON ALL TABLES IN SCHEMA %I FROM PUBLIC; "
                      "REVOKE ALL ON SCHEMA %I FROM PUBLIC', current_schema(), current_schema(), current_schema())");
    q.step();
    db.exec(q.text(0));
}

void requireOwner(StoreConnection &db)
{
    auto q =
        db.query("SELECT pg_catalog.pg_get_userbyid(nspowner), session_user = pg_catalog.pg_get_userbyid(nspowner) "
                 "FROM pg_catalog.pg_namespace WHERE nspname = current_schema()");
    if (!q.step() || q.text(1) != QLatin1String("t"))
        VssError::raise(VssError::kNoRight,
                        QStringLiteral("Only the owner of the version store %1 (the server login %2) may do this")
                            .arg(db.path(), q.text(0)));
}

} // namespace

QString ServerRules::roleOf(const QString &storeUser)
{
    return ItemName::key(storeUser);
}

void ServerRules::install(StoreConnection &db)
{
    requireOwner(db);
    db.exec(QString::fromLatin1(kFunctions));
    lockDown(db);
    db.query("INSERT INTO settings(key, value) VALUES ('server_rules', ?1) "
             "ON CONFLICT (key) DO UPDATE SET value = excluded.value")
        .bind(1, QString::number(kVersion))
        .run();
}

void ServerRules::grantLiveUsers(StoreConnection &db)
{
    QStringList missing;
    QStringList roles;
    {
        auto q = db.query("SELECT u.name_key, r.rolname IS NOT NULL FROM users u "
                          "LEFT JOIN pg_catalog.pg_roles r ON r.rolname = u.name_key WHERE u.removed = 0 "
                          "ORDER BY u.name_key");
        while (q.step())
            (q.text(1) == QLatin1String("t") ? roles : missing).append(q.text(0));
    }
    if (!missing.isEmpty())
        VssError::raise(VssError::kNotFound,
                        QStringLiteral("The server has no role for the store users %1: have the server's "
                                       "administrator create them (CREATE ROLE name LOGIN) first")
                            .arg(missing.join(QStringLiteral(", "))));
    for (const QString &role : roles)
        db.query("SELECT set_member(?1, true)").bind(1, role).run();
}

bool ServerRules::upgrade(StoreConnection &db)
{
    StoreTransaction tx(db);
    {
        auto q = db.query("SELECT value FROM settings WHERE key = 'server_rules'");
        if (q.step() && q.text(0).toInt() >= kVersion)
            return false;
    }
    install(db);
    grantLiveUsers(db);
    tx.commit();
    return true;
}
