#include "StoreFixture.h"

#include "platform/postgres/Connection.h"
#include "platform/postgres/Error.h"
#include "platform/versionstore/StoreIni.h"
#include "platform/versionstore/VssError.h"
#include "support/QtPrinters.h"

namespace {

// The SQLSTATE a statement of a direct session ends with; "" when the server runs it.
QString stateOf(pg::Connection &session, const QString &sql)
{
    try {
        session.exec(sql);
    } catch (const pg::Error &e) {
        if (session.inTransaction())
            session.exec(QStringLiteral("ROLLBACK"));
        return e.sqlState();
    }
    return QString();
}

} // namespace

// A member of a server store with psql: the server itself keeps the store's rules.
class ServerRulesTest : public StoreFixture
{
protected:
    StoreKind kind() const override { return StoreKind::Server; }
    ServerStore server() const { return *StoreIni::read(m_ini).server(); }

    // A session of the server login role on the store's schema, outside the program.
    std::unique_ptr<pg::Connection> sessionAs(const QString &role) const
    {
        const ServerStore s = server();
        auto session = std::make_unique<pg::Connection>(pg::Parameters{
            {"host", s.host}, {"port", QString::number(s.port)}, {"dbname", s.database}, {"user", role}});
        session->query("SELECT set_config('search_path', quote_ident($1), false)").bind(1, s.schemaName()).run();
        return session;
    }

    // The SQLSTATE of the role's read of the store's items, named with the schema: a login
    // without the schema's use gets "no right", not "no such table".
    QString readOfItems(const QString &role) const
    {
        return stateOf(*sessionAs(role),
                       QStringLiteral("SELECT count(*) FROM \"%1\".items").arg(server().schemaName()));
    }

    // Ben holds proc.sp checked out; anna has her own item; answers proc.sp's id.
    qint64 benHoldsAFile()
    {
        VssDatabase b = ben();
        addFile(b, QStringLiteral("$/"), QStringLiteral("proc.sp"), "v1");
        b.VSSItem(QStringLiteral("$/proc.sp")).Checkout(QString(), workFile(QStringLiteral("proc.sp")));
        VssDatabase a = anna();
        addFile(a, QStringLiteral("$/"), QStringLiteral("hers.sp"), "hers");
        auto session = sessionAs(server().user);
        auto q = session->query("SELECT id FROM items WHERE name = 'proc.sp'");
        return q.step() ? q.integer(0) : 0;
    }

    // A store as an earlier release left it: the tables alone, every member using the owner's login.
    void asMadeByAnEarlierRelease()
    {
        auto owner = sessionAs(server().user);
        auto q = owner->query("SELECT string_agg(format('DROP FUNCTION %s', p.oid::regprocedure), '; ') "
                              "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = $1");
        q.bind(1, server().schemaName());
        ASSERT_TRUE(q.step());
        auto revoke = owner->query("SELECT format('REVOKE ALL ON ALL TABLES IN SCHEMA %1$I FROM admin, anna, ben; "
                                   "REVOKE ALL ON SCHEMA %1$I FROM admin, anna, ben', $1::text)");
        revoke.bind(1, server().schemaName());
        ASSERT_TRUE(revoke.step());
        owner->exec(q.text(0) + QStringLiteral("; ") + revoke.text(0) +
                    QStringLiteral("; DELETE FROM settings WHERE key = 'server_rules'"));
    }
};

TEST_F(ServerRulesTest, AMembersDirectWritesToEveryTableAreRefusedByTheServer)
{
    const qint64 held = benHoldsAFile();
    ASSERT_GT(held, 0);
    auto anna = sessionAs(QStringLiteral("anna"));
    const QString id = QString::number(held);
    const QStringList writes = {
        QStringLiteral("UPDATE users SET is_admin = 1"),
        QStringLiteral("UPDATE users SET pwhash = 'x' WHERE name_key = 'ben'"),
        QStringLiteral("INSERT INTO users(name, name_key, pwhash, is_admin) VALUES ('eve', 'eve', 'x', 1)"),
        QStringLiteral("DELETE FROM users WHERE name_key = 'ben'"),
        QStringLiteral("UPDATE settings SET value = '1' WHERE key = 'multiple_checkouts'"),
        QStringLiteral("INSERT INTO settings(key, value) VALUES ('x', 'y')"),
        QStringLiteral("DELETE FROM settings"),
        QStringLiteral("UPDATE items SET name = 'x' WHERE id = %1").arg(id),
        QStringLiteral("INSERT INTO items(parent_id, name, name_key, type) VALUES (1, 'x', 'x', 1)"),
        QStringLiteral("DELETE FROM items WHERE id = %1").arg(id),
        QStringLiteral("UPDATE versions SET content = 'forged' WHERE item_id = %1").arg(id),
        QStringLiteral("INSERT INTO versions(item_id, number, user_id, action, made_at, name) "
                       "VALUES (%1, 9, 1, 'x', 0, 'x')")
            .arg(id),
        QStringLiteral("DELETE FROM versions WHERE item_id = %1").arg(id),
        QStringLiteral("DELETE FROM checkouts WHERE item_id = %1").arg(id),
        QStringLiteral("UPDATE checkouts SET user_id = 2"),
        QStringLiteral("INSERT INTO checkouts(item_id, user_id, local_path, made_at, seq) VALUES (%1, 2, '/x', 0, 9)")
            .arg(id),
        QStringLiteral("TRUNCATE versions"),
        // The passwords' hashes are no member's to read, and the functions' helpers no member's to run.
        QStringLiteral("SELECT pwhash FROM users"),
        QStringLiteral("SELECT add_version(%1, 2, 'x', '', 'x', 'forged', '', '', 0)").arg(id),
        QStringLiteral("SELECT drop_own_checkout(%1, 3)").arg(id),
        QStringLiteral("SELECT set_member('anna', true)"),
    };
    for (const QString &sql : writes)
        EXPECT_EQ(stateOf(*anna, sql), QStringLiteral("42501")) << sql.toStdString();

    // What the member may call keeps the rules too: no check-in, undo or delete of another's
    // check-out, no user management without the administrator flag, no name outside a folder.
    const struct
    {
        QString sql;
        const char *state;
    } calls[] = {
        {QStringLiteral("SELECT op_checkin(%1, '', 'forged', 0)").arg(id), "KV002"},
        {QStringLiteral("SELECT op_undo_checkout(%1)").arg(id), "KV002"},
        {QStringLiteral("SELECT op_checkout(%1, '/x', '', 0)").arg(id), "KV001"},
        {QStringLiteral("SELECT op_set_deleted(%1, true, 0)").arg(id), "KV001"},
        {QStringLiteral("SELECT op_add_user('eve', 'eve', 'x', true)"), "KV003"},
        {QStringLiteral("SELECT op_set_password('ben', 'x')"), "KV003"},
        {QStringLiteral("SELECT op_remove_user('ben')"), "KV003"},
        {QStringLiteral("SELECT op_add_item(1, '../../etc', 'x', 1, '', 'x', 0)"), "KV009"},
        {QStringLiteral("SELECT op_add_item(1, 'hers.sp', 'hers.sp', 1, '', 'x', 0)"), "KV005"},
        // A name's key that is not the name's would make a second 'hers.sp' or hide an item.
        {QStringLiteral("SELECT op_add_item(1, 'HERS.sp', 'other.sp', 1, '', 'x', 0)"), "KV009"},
        {QStringLiteral("SELECT op_rename(%1, 'Proc.sp', 'hers.sp', 0)").arg(id), "KV009"},
    };
    for (const auto &c : calls)
        EXPECT_EQ(stateOf(*anna, c.sql), QString::fromLatin1(c.state)) << c.sql.toStdString();

    // Nothing of it reached the store: Ben still holds his file at version 1, anna is no
    // administrator, and the store's users are as they were.
    VssItem item = ben().VSSItem(QStringLiteral("$/proc.sp"));
    EXPECT_EQ(item.IsCheckedOut(), CheckoutState::Mine);
    EXPECT_EQ(item.VersionNumber(), 1);
    EXPECT_EQ(item.Text(), QByteArray("v1"));
    EXPECT_FALSE(VssStoreAdmin(m_ini, QStringLiteral("anna"), kAnnaPassword).IsAdmin());
    EXPECT_EQ(errorOf([&] {
                  VssStoreAdmin(m_ini, QStringLiteral("anna"), kAnnaPassword)
                      .AddUser(QStringLiteral("eve"), QStringLiteral("e"), true, PasswordHash::Cost::Minimal);
              }),
              VssError::kNoRight);
    EXPECT_EQ(VssStoreAdmin(m_ini, QStringLiteral("Admin"), kAdminPassword).Users().size(), 3);
    EXPECT_EQ(VssStoreAdmin::Check(m_ini), QStringList());
}

// The program's own steps go through the server's functions under each member's login; a
// removed user's role loses the store, and a role the store does not know cannot log in.
TEST_F(ServerRulesTest, MembershipFollowsTheStoresUsers)
{
    ASSERT_TRUE(PgCluster::shared()->ensureRole(QStringLiteral("carol")));
    EXPECT_EQ(errorOf([&] { open(QStringLiteral("carol"), QStringLiteral("c")); }), VssError::kBadLogin);
    EXPECT_EQ(readOfItems(QStringLiteral("carol")), QStringLiteral("42501"));
    EXPECT_EQ(errorOf([&] {
                  VssStoreAdmin(m_ini, QStringLiteral("Admin"), kAdminPassword)
                      .AddUser(QStringLiteral("Nobody Here"), QStringLiteral("n"), false, PasswordHash::Cost::Minimal);
              }),
              VssError::kNotFound)
        << "a store user needs a role on the server";

    VssStoreAdmin admin(m_ini, QStringLiteral("Admin"), kAdminPassword);
    admin.AddUser(QStringLiteral("Carol"), QStringLiteral("c"), false, PasswordHash::Cost::Minimal);
    VssDatabase carol = open(QStringLiteral("carol"), QStringLiteral("c"));
    addFile(carol, QStringLiteral("$/"), QStringLiteral("c.sp"), "c1");
    EXPECT_EQ(readOfItems(QStringLiteral("carol")), QString());

    admin.RemoveUser(QStringLiteral("carol"));
    EXPECT_EQ(errorOf([&] { open(QStringLiteral("carol"), QStringLiteral("c")); }), VssError::kBadLogin);
    EXPECT_EQ(readOfItems(QStringLiteral("carol")), QStringLiteral("42501"));
    EXPECT_EQ(anna().VSSItem(QStringLiteral("$/c.sp")).Versions().first().Username(), QStringLiteral("Carol"));
}

// A store made before the server kept the rules is refused with the command that upgrades it;
// the upgrade needs a role for every live user and changes nothing until it has them.
TEST_F(ServerRulesTest, AStoreOfAnEarlierReleaseIsRefusedUntilItsOwnerUpgradesIt)
{
    VssDatabase a = anna();
    addFile(a, QStringLiteral("$/"), QStringLiteral("old.sp"), "old");
    asMadeByAnEarlierRelease();
    const QStringList problems = VssStoreAdmin::Check(m_ini);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains(QLatin1String("kovra-store upgrade"))) << problems[0].toStdString();
    EXPECT_EQ(errorOf([&] { anna(); }), VssError::kBadLogin);
    EXPECT_EQ(readOfItems(QStringLiteral("anna")), QStringLiteral("42501"));

    auto owner = sessionAs(server().user);
    owner->exec(QStringLiteral("INSERT INTO users(name, name_key, pwhash) VALUES ('Dora', 'dora', 'x')"));
    EXPECT_EQ(errorOf([&] { VssStoreAdmin::UpgradeServerStore(m_ini); }), VssError::kNotFound);
    EXPECT_EQ(errorOf([&] { anna(); }), VssError::kBadLogin) << "the refused upgrade changed nothing";
    ASSERT_TRUE(PgCluster::shared()->ensureRole(QStringLiteral("dora")));
    EXPECT_TRUE(VssStoreAdmin::UpgradeServerStore(m_ini));
    EXPECT_FALSE(VssStoreAdmin::UpgradeServerStore(m_ini));

    VssItem old = anna().VSSItem(QStringLiteral("$/old.sp"));
    old.Checkout(QString(), workFile(QStringLiteral("old.sp")));
    writeFile(workFile(QStringLiteral("old.sp")), "new");
    old.Checkin(QString(), workFile(QStringLiteral("old.sp")));
    EXPECT_EQ(ben().VSSItem(QStringLiteral("$/old.sp")).Text(), QByteArray("new"));
    EXPECT_EQ(stateOf(*sessionAs(QStringLiteral("anna")), QStringLiteral("UPDATE users SET is_admin = 1")),
              QStringLiteral("42501"));

    // A store whose rules an earlier release of this kind laid down takes this release's the same way.
    sessionAs(server().user)->exec(QStringLiteral("UPDATE settings SET value = '1' WHERE key = 'server_rules'"));
    EXPECT_EQ(errorOf([&] { anna(); }), VssError::kStoreFailure);
    EXPECT_TRUE(VssStoreAdmin::UpgradeServerStore(m_ini));
    EXPECT_EQ(anna().VSSItem(QStringLiteral("$/old.sp")).Text(), QByteArray("new"));
}
