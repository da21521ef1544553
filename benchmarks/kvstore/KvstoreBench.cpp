// 1,000 keys with 32-byte values: reads and writes of the store, plain and encrypted, beside LMDB
// (no sync, one transaction for each operation) and SQLite (WAL). The store flushes its files after
// each compaction and never for an ordinary write; SQLite in WAL mode with synchronous NORMAL
// flushes at each checkpoint and never for a commit, which is the same promise, so that pair sets
// the target. The unsynced peers are shown beside it.

#include "BenchSupport.h"
#include "kvstore/QVST.h"

#include <benchmark/benchmark.h>
#include <lmdb.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int KeyCount = 1000;
constexpr size_t ValueSize = 32;

const std::vector<std::string>& keys()
{
    static const std::vector<std::string> made = [] {
        std::vector<std::string> list;
        for (int i = 0; i < KeyCount; ++i)
            list.push_back("settings/key/" + std::to_string(i));
        return list;
    }();
    return made;
}

std::string valueFor(int64_t round)
{
    std::string value(ValueSize, 'v');
    const std::string number = std::to_string(round);
    value.replace(0, number.size(), number);
    return value;
}

fs::path benchFolder(const std::string& name)
{
    static const fs::path root = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/lumiaro-bench-XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        return fs::path(pattern);
    }();
    fs::path folder = root / name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

class SilentHandler : public qvst::QVSTHandler {
public:
    void writeLogMessage(int, const char*, int, const char*, const std::string&) override {}
    qvst::RecoverStrategic onCrcMismatch(const std::string&) override { return qvst::Recover; }
    qvst::RecoverStrategic onLengthMismatch(const std::string&) override { return qvst::Recover; }
    void onChangedByOtherProcess(const std::string&) override {}
    void onLoaded(const std::string&) override {}
};

qvst::QVST* openQvst(bool encrypted)
{
    static SilentHandler handler;
    static const fs::path root = benchFolder("qvst");
    static const std::string key = "YmVuY2htYXJrIGtleSB0ZXh0IG9mIGZvcnR5LWZvdXIgYnl0";
    static bool initialised = [] {
        qvst::initializeQvst(root, qvst::LevelWarning, &handler);
        return true;
    }();
    (void)initialised;
    qvst::QVSTOpenOptions options;
    options.useAes256 = true;
    if (encrypted)
        options.cryptKey = &key;
    qvst::QVST* store = qvst::QVST::getQVSTWithID(encrypted ? "encrypted" : "plain", options);
    for (int i = 0; i < KeyCount; ++i)
        store->setStringForKey(valueFor(0), keys()[static_cast<size_t>(i)]);
    return store;
}

void QvstRead(benchmark::State& state, bool encrypted)
{
    qvst::QVST* store = openQvst(encrypted);
    std::string value;
    size_t i = 0;
    for (auto _ : state) {
        store->getString(keys()[i++ % KeyCount], value);
        benchmark::DoNotOptimize(value);
    }
}

void QvstWrite(benchmark::State& state, bool encrypted)
{
    qvst::QVST* store = openQvst(encrypted);
    int64_t round = 1;
    size_t i = 0;
    for (auto _ : state) {
        const std::string value = valueFor(round + static_cast<int64_t>(i / KeyCount));
        benchmark::DoNotOptimize(store->setStringForKey(value, keys()[i++ % KeyCount]));
    }
}

struct Lmdb {
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;

    Lmdb()
    {
        const fs::path folder = benchFolder("lmdb");
        mdb_env_create(&env);
        mdb_env_set_mapsize(env, size_t(256) << 20);
        mdb_env_open(env, folder.c_str(), MDB_NOSYNC | MDB_NOMETASYNC, 0600);
        MDB_txn* txn = nullptr;
        mdb_txn_begin(env, nullptr, 0, &txn);
        mdb_dbi_open(txn, nullptr, 0, &dbi);
        for (const std::string& key : keys())
            put(txn, key, valueFor(0));
        mdb_txn_commit(txn);
    }
    ~Lmdb() { mdb_env_close(env); }

    void put(MDB_txn* txn, const std::string& key, const std::string& value)
    {
        MDB_val k{key.size(), const_cast<char*>(key.data())};
        MDB_val v{value.size(), const_cast<char*>(value.data())};
        mdb_put(txn, dbi, &k, &v, 0);
    }
};

void LmdbRead(benchmark::State& state)
{
    Lmdb db;
    size_t i = 0;
    for (auto _ : state) {
        MDB_txn* txn = nullptr;
        mdb_txn_begin(db.env, nullptr, MDB_RDONLY, &txn);
        const std::string& key = keys()[i++ % KeyCount];
        MDB_val k{key.size(), const_cast<char*>(key.data())};
        MDB_val v{};
        mdb_get(txn, db.dbi, &k, &v);
        std::string value(static_cast<const char*>(v.mv_data), v.mv_size);
        benchmark::DoNotOptimize(value);
        mdb_txn_abort(txn);
    }
}

void LmdbWrite(benchmark::State& state)
{
    Lmdb db;
    size_t i = 0;
    for (auto _ : state) {
        MDB_txn* txn = nullptr;
        mdb_txn_begin(db.env, nullptr, 0, &txn);
        db.put(txn, keys()[i % KeyCount], valueFor(1 + static_cast<int64_t>(i / KeyCount)));
        ++i;
        mdb_txn_commit(txn);
    }
}

struct Sqlite {
    sqlite3* db = nullptr;
    sqlite3_stmt* select = nullptr;
    sqlite3_stmt* upsert = nullptr;

    enum class Durability { Unsynced, SyncedAtCheckpoints };

    explicit Sqlite(Durability durability = Durability::Unsynced)
    {
        const fs::path folder = benchFolder("sqlite");
        sqlite3_open((folder / "bench.db").c_str(), &db);
        const char* synchronous = durability == Durability::Unsynced
                                      ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=OFF;"
                                      : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;";
        sqlite3_exec(db, synchronous, nullptr, nullptr, nullptr);
        sqlite3_exec(db, "CREATE TABLE kv(key TEXT PRIMARY KEY, value BLOB) WITHOUT ROWID;",
                     nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT value FROM kv WHERE key = ?", -1, &select, nullptr);
        sqlite3_prepare_v2(db,
                           "INSERT INTO kv(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET "
                           "value = excluded.value",
                           -1, &upsert, nullptr);
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (const std::string& key : keys())
            put(key, valueFor(0));
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    ~Sqlite()
    {
        sqlite3_finalize(select);
        sqlite3_finalize(upsert);
        sqlite3_close(db);
    }

    void put(const std::string& key, const std::string& value)
    {
        sqlite3_bind_text(upsert, 1, key.data(), int(key.size()), SQLITE_STATIC);
        sqlite3_bind_blob(upsert, 2, value.data(), int(value.size()), SQLITE_STATIC);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
    }
};

void SqliteRead(benchmark::State& state)
{
    Sqlite db;
    size_t i = 0;
    for (auto _ : state) {
        const std::string& key = keys()[i++ % KeyCount];
        sqlite3_bind_text(db.select, 1, key.data(), int(key.size()), SQLITE_STATIC);
        std::string value;
        if (sqlite3_step(db.select) == SQLITE_ROW)
            value.assign(static_cast<const char*>(sqlite3_column_blob(db.select, 0)),
                         size_t(sqlite3_column_bytes(db.select, 0)));
        sqlite3_reset(db.select);
        benchmark::DoNotOptimize(value);
    }
}

void SqliteWrite(benchmark::State& state, Sqlite::Durability durability)
{
    Sqlite db(durability);
    size_t i = 0;
    for (auto _ : state) {
        db.put(keys()[i % KeyCount], valueFor(1 + static_cast<int64_t>(i / KeyCount)));
        ++i;
    }
}

}

BENCHMARK_CAPTURE(QvstRead, plain, false);
BENCHMARK_CAPTURE(QvstRead, encrypted, true);
BENCHMARK(LmdbRead);
BENCHMARK(SqliteRead);
BENCHMARK_CAPTURE(QvstWrite, plain, false);
BENCHMARK_CAPTURE(QvstWrite, encrypted, true);
BENCHMARK(LmdbWrite);
BENCHMARK_CAPTURE(SqliteWrite, unsynced, Sqlite::Durability::Unsynced);
BENCHMARK_CAPTURE(SqliteWrite, synced, Sqlite::Durability::SyncedAtCheckpoints);

// A write of the store costs at most a tenth of SQLite's at the same durability.
constexpr double kAllowedWriteRatio = 0.1;

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* store : {"QvstWrite/plain", "QvstWrite/encrypted"}) {
        reporter.printRatio(store, "SqliteWrite/synced", kAllowedWriteRatio);
        reporter.printComparison(store, "SqliteWrite/unsynced");
        reporter.printComparison(store, "LmdbWrite");
    }
    benchmark::Shutdown();
    return 0;
}
