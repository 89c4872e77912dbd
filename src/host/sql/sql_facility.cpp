#include "host/sql/sql_facility.h"

#include "host/sql/database_restore.h"
#include "host/sql/durable_files.h"
#include "host/sql/idle_timer.h"
#include "host/sql/page_transactions.h"
#include "host/sql/sql_database.h"
#include "host/sql/sql_error.h"
#include "host/sql/sql_worker.h"
#include "lib/private_files.h"

#include <cctype>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace quorvane::host {

namespace {

using nlohmann::json;

// The database, who holds its transaction, and the thread that owns both;
// kept alive by the handlers.
struct SqlFacility {
  sql::SqlDatabase database;
  sql::PageTransactions transactions{database, [this](auto after, auto generation) { arm_idle(after, generation); }};
  const std::vector<Migration> migrations;
  const std::vector<std::string> runtime_objects = builtin_runtime_objects();
  std::shared_ptr<AppHandle> app;
  PathCheck check_path;
  sql::SqlWorker worker;  // joined before the database goes
  // Joined first: its action reaches the worker and the transactions.
  sql::IdleTimer idle_timer;
  // Backups and restores take turns: their long copies and checks run on a
  // thread of their own each, so the pages' statements go on meanwhile; only
  // a restore's swap is a job of the worker.
  std::mutex file_work;

  SqlFacility(std::string address, std::filesystem::path folder, std::vector<Migration> list, std::string_view baseline,
              sql::SqlWorker::Runs runs)
      : database(std::move(address), folder, list, baseline), migrations(std::move(list)), worker(runs) {}

  // Runs on the worker, from a job: the idle transaction is rolled back on
  // the worker too, in turn with the statements.
  void arm_idle(sql::PageTransactions::Millis after, std::uint64_t generation) {
    idle_timer.set(after, [this, generation] {
      worker.post([this, generation](bool running) {
        if (running) transactions.idle_expired(generation);
      });
    });
  }
};

// True for a statement that ends its transaction (COMMIT, END, ROLLBACK but
// not ROLLBACK TO a savepoint).
bool ends_transaction(std::string_view sql) {
  auto word = [&sql]() {
    while (!sql.empty() && std::isspace(static_cast<unsigned char>(sql.front()))) sql.remove_prefix(1);
    std::string out;
    while (!sql.empty() && std::isalpha(static_cast<unsigned char>(sql.front()))) {
      out += static_cast<char>(std::toupper(static_cast<unsigned char>(sql.front())));
      sql.remove_prefix(1);
    }
    return out;
  };
  const std::string first = word();
  if (first == "COMMIT" || first == "END") return true;
  if (first != "ROLLBACK") return false;
  std::string next = word();
  if (next == "TRANSACTION") next = word();
  return next != "TO";
}

// A shorter idle bound asked for by the call ("idleLimitMs"), for tests of a
// transaction that must time out; never longer than the default.
std::optional<sql::PageTransactions::Millis> idle_limit_arg(const json& args) {
  auto it = args.find("idleLimitMs");
  if (it == args.end() || !it->is_number_integer() || it->get<std::int64_t>() <= 0) return std::nullopt;
  return sql::PageTransactions::Millis(it->get<std::int64_t>());
}

// Reads a text argument; nullopt with `error` set when it is missing or not text.
std::optional<std::string> text_arg(const json& args, const char* op, const char* key, std::string& error) {
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end() && it->is_string()) return it->get<std::string>();
  }
  error = std::string(op) + ": the argument \"" + key + "\" must be a text";
  return std::nullopt;
}

json values_arg(const json& args, std::string& error) {
  auto it = args.find("values");
  if (it == args.end() || it->is_null()) return json::array();
  if (!it->is_array()) error = "the argument \"values\" must be a list";
  return *it;
}

using Work = sql::PageTransactions::Work;

// Queues one operation of `page` behind every earlier one.
void queue(const std::shared_ptr<SqlFacility>& facility, const std::string& page, Work work, FacilityDone done,
           sql::PageTransactions::Options options = {}) {
  facility->worker.post([facility_ptr = facility.get(), page, work = std::move(work), done = std::move(done),
                         options](bool running) mutable {
    if (!running) {
      done(Reply::failure("the database is shutting down"));
      return;
    }
    facility_ptr->transactions.run(std::move(page), std::move(work), std::move(done), options);
  });
}

// The path argument admitted for `op`; throws SqlError with the refusal.
std::filesystem::path admitted_path(const SqlFacility& facility, const json& args, const char* op,
                                    std::string_view scope_op) {
  std::string error;
  auto raw = text_arg(args, op, "path", error);
  if (!raw) throw sql::SqlError(error);
  if (raw->empty() || (*raw)[0] != '/') throw sql::SqlError(std::string(op) + ": the path must be absolute");
  if (!facility.check_path) return *raw;
  auto checked = facility.check_path(scope_op, *raw);
  if (auto* refusal = std::get_if<std::string>(&checked)) throw sql::SqlError(*refusal);
  return std::get<std::filesystem::path>(checked);
}

// Runs `work` on the worker as a job of `page` and waits for its reply.
Reply run_as_page(const std::shared_ptr<SqlFacility>& facility, const std::string& page, Work work) {
  auto reply = std::make_shared<std::promise<Reply>>();
  auto answer = reply->get_future();
  queue(facility, page, std::move(work), [reply](Reply r) { reply->set_value(std::move(r)); });
  return answer.get();
}

// Runs long file work on a thread of its own, after any earlier one; `done`
// hears its reply. The thread keeps the facility alive until it ends, and
// may be the last to let it go (so the facility owns no such thread).
void queue_file_work(const std::shared_ptr<SqlFacility>& facility, std::function<Reply()> work, FacilityDone done) {
  std::thread([facility, work = std::move(work), done = std::move(done)] {
    Reply reply;
    {
      std::lock_guard turn(facility->file_work);
      try {
        reply = work();
      } catch (const std::exception& e) { reply = Reply::failure(e.what()); }
    }
    done(std::move(reply));
  }).detach();
}

void register_backup_and_restore(FacilityRegistry& registry, const std::shared_ptr<SqlFacility>& facility) {
  registry.add("sql|backup", [facility](FacilityCall call, FacilityDone done) {
    std::filesystem::path target;
    try {
      std::string error;
      auto db = text_arg(call.args, "backup", "db", error);
      if (!db) throw sql::SqlError(error);
      if (*db != facility->database.address()) throw sql::SqlError("unknown database \"" + *db + "\"");
      target = admitted_path(*facility, call.args, "backup", "fs|write_file");
    } catch (const sql::SqlError& e) { return done(Reply::failure(e.what())); }
    // "fresh": a new file beside any of the same name, never over it (two
    // pages backing up at once get one file each).
    const auto fresh_arg = call.args.find("fresh");
    const bool fresh = fresh_arg != call.args.end() && fresh_arg->is_boolean() && fresh_arg->get<bool>();
    // The copy starts once every statement sent before it has run and no
    // page's transaction is open: it holds each change already answered.
    queue(
        facility, call.page, [](sql::SqlDatabase&) { return Reply::success(nullptr); },
        // Held weakly: the worker thread must never be the one to let the facility go.
        [weak = std::weak_ptr<SqlFacility>(facility), target, fresh, done = std::move(done)](Reply turn) mutable {
          auto facility = weak.lock();
          if (!facility) return done(Reply::failure("the database is shutting down"));
          if (!turn.ok) return done(std::move(turn));
          queue_file_work(
              facility,
              [facility, target, fresh] {
                return Reply::success(sql::write_backup(facility->database.file(), target, fresh));
              },
              std::move(done));
        });
  });

  registry.add("sql|restore", [facility](FacilityCall call, FacilityDone done) {
    std::filesystem::path source;
    try {
      std::string error;
      auto db = text_arg(call.args, "restore", "db", error);
      if (!db) throw sql::SqlError(error);
      if (*db != facility->database.address()) throw sql::SqlError("unknown database \"" + *db + "\"");
      source = admitted_path(*facility, call.args, "restore", "fs|read_file");
    } catch (const sql::SqlError& e) { return done(Reply::failure(e.what())); }
    queue_file_work(
        facility,
        [facility, source, page = call.page] {
          const sql::RestoreFiles files{facility->database.file()};
          sql::prepare_incoming(source, files, facility->migrations, facility->runtime_objects);
          // The swap waits its turn behind every statement already sent and
          // holds every later one, like a page's transaction.
          Reply reply = run_as_page(facility, page, [](sql::SqlDatabase& d) { return d.swap_in_restored(); });
          // A swap that never ran (its page went, the host is stopping) leaves the copy behind.
          if (!reply.ok) sql::remove_database_files(files.incoming());
          if (reply.ok && facility->app) facility->app->emit(kDatabaseRestoredEvent, reply.value);
          return reply;
        },
        std::move(done));
  });
}

}  // namespace

void register_sql_facility(FacilityRegistry& registry, const HostEnv& env, std::string address,
                           std::vector<Migration> migrations, PathCheck check_path, std::string_view baseline) {
  // Files left readable to others by an earlier version are narrowed now,
  // before any page asks for the database.
  if (address.rfind("sqlite:", 0) == 0)
    tighten_existing_data(env.folders.app_data, address.substr(std::string_view("sqlite:").size()));
  // The window calls from the GTK main thread, which must never wait for a
  // statement; the headless server calls from its connections' own threads,
  // where running the statement at once saves two thread hand-overs a call.
  const auto runs =
      env.mode == HostMode::Window ? sql::SqlWorker::Runs::OnOwnThread : sql::SqlWorker::Runs::OnCallerThread;
  auto facility =
      std::make_shared<SqlFacility>(std::move(address), env.folders.app_data, std::move(migrations), baseline, runs);
  facility->app = env.app;
  facility->check_path = std::move(check_path);
  register_backup_and_restore(registry, facility);

  // A page that goes takes its open transaction with it. The observer holds
  // the facility weakly: the page table outlives the facility.
  if (env.on_page_closed) {
    std::weak_ptr<SqlFacility> weak = facility;
    env.on_page_closed([weak](const std::string& page) {
      auto facility = weak.lock();
      if (!facility) return;
      facility->worker.post([facility_ptr = facility.get(), page](bool running) {
        if (running) facility_ptr->transactions.page_gone(page);
      });
    });
  }

  registry.add("sql|load", [facility](FacilityCall call, FacilityDone done) {
    std::string error;
    auto db = text_arg(call.args, "load", "db", error);
    if (!db) return done(Reply::failure(error));
    queue(
        facility, call.page, [db = *db](sql::SqlDatabase& d) { return d.load(db); }, std::move(done));
  });

  for (const char* op : {"select", "execute"}) {
    const bool is_select = std::string_view(op) == "select";
    registry.add(std::string("sql|") + op, [facility, op, is_select](FacilityCall call, FacilityDone done) {
      std::string error;
      auto db = text_arg(call.args, op, "db", error);
      auto query = db ? text_arg(call.args, op, "query", error) : std::nullopt;
      json values = query ? values_arg(call.args, error) : json();
      if (!error.empty()) return done(Reply::failure(error));
      const sql::PageTransactions::Options options{
          ends_transaction(*query) ? sql::PageTransactions::Ends::Yes : sql::PageTransactions::Ends::No,
          idle_limit_arg(call.args)};
      queue(
          facility, call.page,
          [db = *db, query = *query, values = std::move(values), is_select](sql::SqlDatabase& d) {
            return is_select ? d.select(db, query, values) : d.execute(db, query, values);
          },
          std::move(done), options);
    });
  }

  registry.add("sql|close", [facility](FacilityCall call, FacilityDone done) {
    std::optional<std::string> db;
    if (call.args.is_object() && call.args.contains("db") && !call.args["db"].is_null()) {
      std::string error;
      db = text_arg(call.args, "close", "db", error);
      if (!db) return done(Reply::failure(error));
    }
    queue(
        facility, call.page, [db](sql::SqlDatabase& d) { return d.close(db ? &*db : nullptr); }, std::move(done));
  });
}

}  // namespace quorvane::host
