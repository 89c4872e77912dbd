#include "host/sql/sql_facility.h"

#include "host/sql/page_transactions.h"
#include "host/sql/sql_database.h"
#include "host/sql/sql_worker.h"
#include "lib/private_files.h"

#include <memory>

namespace quorvane::host {

namespace {

using nlohmann::json;

// The database, who holds its transaction, and the thread that owns both;
// kept alive by the handlers.
struct SqlFacility {
  sql::SqlDatabase database;
  sql::PageTransactions transactions{database};
  sql::SqlWorker worker;  // declared last: joined first, while the database still exists

  SqlFacility(std::string address, std::filesystem::path folder, std::vector<Migration> migrations,
              sql::SqlWorker::Runs runs)
      : database(std::move(address), std::move(folder), std::move(migrations)), worker(runs) {}
};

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
void queue(const std::shared_ptr<SqlFacility>& facility, const std::string& page, Work work, FacilityDone done) {
  facility->worker.post(
      [facility_ptr = facility.get(), page, work = std::move(work), done = std::move(done)](bool running) mutable {
        if (!running) {
          done(Reply::failure("the database is shutting down"));
          return;
        }
        facility_ptr->transactions.run(std::move(page), std::move(work), std::move(done));
      });
}

}  // namespace

void register_sql_facility(FacilityRegistry& registry, const HostEnv& env, std::string address,
                           std::vector<Migration> migrations) {
  // Files left readable to others by an earlier version are narrowed now,
  // before any page asks for the database.
  if (address.rfind("sqlite:", 0) == 0)
    tighten_existing_data(env.folders.app_data, address.substr(std::string_view("sqlite:").size()));
  // The window calls from the GTK main thread, which must never wait for a
  // statement; the headless server calls from its connections' own threads,
  // where running the statement at once saves two thread hand-overs a call.
  const auto runs =
      env.mode == HostMode::Window ? sql::SqlWorker::Runs::OnOwnThread : sql::SqlWorker::Runs::OnCallerThread;
  auto facility = std::make_shared<SqlFacility>(std::move(address), env.folders.app_data, std::move(migrations), runs);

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
      queue(
          facility, call.page,
          [db = *db, query = *query, values = std::move(values), is_select](sql::SqlDatabase& d) {
            return is_select ? d.select(db, query, values) : d.execute(db, query, values);
          },
          std::move(done));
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
