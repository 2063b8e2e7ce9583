// SELECT @v = expression over several rows, where the expression reads an assigned variable
// (@s = @s + name, @s = COALESCE(@s + ', ', '') + name, @n += amount): each row assigns in turn
// and the next row reads the value the row before left, as the server does. The translator writes
// such a variable as kv_running(statement, slot, value before), which answers the value the
// statement last assigned to it (the value before for the first row), and the item assigning it
// as kv_assign(statement, slot, value), which keeps the value for the next reading and answers it.
// Neither is deterministic, so SQLite reads them afresh for every row.

#include "platform/localdb/builtins/Builtins.h"

#include <sqlite3.h>

#include <vector>

namespace localdb {

namespace {

// The values one statement assigned so far, by slot; a new statement forgets them.
struct RunningValues
{
    sqlite3_int64 statement = -1;
    std::vector<sqlite3_value *> values;

    ~RunningValues() { clear(); }
    void clear()
    {
        for (sqlite3_value *v : values)
            sqlite3_value_free(v);
        values.clear();
    }
    void follow(sqlite3_int64 id)
    {
        if (id != statement) {
            clear();
            statement = id;
        }
    }
};

void running(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *state = static_cast<RunningValues *>(sqlite3_user_data(ctx));
    state->follow(sqlite3_value_int64(argv[0]));
    const auto slot = size_t(sqlite3_value_int(argv[1]));
    sqlite3_value *kept = slot < state->values.size() ? state->values[slot] : nullptr;
    sqlite3_result_value(ctx, kept ? kept : argv[2]);
}

void assign(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    auto *state = static_cast<RunningValues *>(sqlite3_user_data(ctx));
    state->follow(sqlite3_value_int64(argv[0]));
    const auto slot = size_t(sqlite3_value_int(argv[1]));
    if (slot >= state->values.size())
        state->values.resize(slot + 1, nullptr);
    sqlite3_value_free(state->values[slot]);
    state->values[slot] = sqlite3_value_dup(argv[2]);
    if (!state->values[slot]) {
        sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_result_value(ctx, argv[2]);
}

} // namespace

void registerRunningAssignments(sqlite3 *db)
{
    auto *state = new RunningValues;
    sqlite3_create_function_v2(db, "kv_running", 3, SQLITE_UTF8, state, running, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "kv_assign", 3, SQLITE_UTF8, state, assign, nullptr, nullptr,
                               [](void *p) { delete static_cast<RunningValues *>(p); });
}

} // namespace localdb
