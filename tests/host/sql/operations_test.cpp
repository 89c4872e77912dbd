// select / execute / close as the interface's data layer uses them.
#include "sql_harness.h"

#include <gtest/gtest.h>

namespace sql_test {
namespace {

class Operations : public ::testing::TestWithParam<quorvane::host::HostMode> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(h.load().ok);
    ASSERT_TRUE(h.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, k TEXT UNIQUE, n)").ok);
  }
  TempDir tmp;
  // A small schema of its own: these cases are about the facility, not the texts.
  SqlHarness h{tmp.path(), {{1, "base", "CREATE TABLE base (x INTEGER);"}}, GetParam()};
};

TEST_P(Operations, RowsAreObjectsInColumnOrderWithTheirTypes) {
  Reply r = h.select(
      "SELECT 3 AS z, 1 AS a, 2.5 AS r, 'tekst ż' AS t, NULL AS n, x'00ff10' AS b, "
      "9007199254740993 AS big, 1.0 AS one_real, -4 AS neg");
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.value.size(), 1u);
  EXPECT_EQ(r.value[0].dump(), R"({"z":3,"a":1,"r":2.5,"t":"tekst ż","n":null,"b":[0,255,16],)"
                               R"("big":9007199254740993,"one_real":1.0,"neg":-4})");
  EXPECT_TRUE(r.value[0]["a"].is_number_integer());
  EXPECT_TRUE(r.value[0]["big"].is_number_integer());
  EXPECT_TRUE(r.value[0]["one_real"].is_number_float());

  Reply none = h.select("SELECT * FROM t");
  ASSERT_TRUE(none.ok);
  EXPECT_TRUE(none.value.is_array());
  EXPECT_TRUE(none.value.empty());
}

TEST_P(Operations, ParametersAreBoundInOrderByType) {
  struct Case {
    json value;
    const char* type;
    const char* quoted;
  } cases[] = {
      {42, "integer", "42"},
      {-7, "integer", "-7"},
      {json(9007199254740993LL), "integer", "9007199254740993"},
      {1.5, "real", "1.5"},
      {"it's; -- not a comment", "text", "'it''s; -- not a comment'"},
      {true, "integer", "1"},
      {false, "integer", "0"},
      {nullptr, "null", "NULL"},
      {json::array({1, "a"}), "text", "'[1,\"a\"]'"},
      {json{{"k", 1}}, "text", "'{\"k\":1}'"},
      {json(18446744073709551615ULL), "real", "1.84467440737095516156e+19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.dump());
    Reply r = h.select("SELECT typeof(v) AS t, quote(v) AS q FROM (SELECT ? AS v)", {c.value});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value[0]["t"], c.type);
    EXPECT_EQ(r.value[0]["q"], c.quoted);
  }
  Reply order = h.select("SELECT ? AS a, ? AS b, ?3 AS c", {"first", 2, 3.25});
  ASSERT_TRUE(order.ok) << order.error;
  EXPECT_EQ(order.value[0].dump(), R"({"a":"first","b":2,"c":3.25})");
}

TEST_P(Operations, WholeNumbersStayWholeThroughTheDatabase) {
  ASSERT_TRUE(h.execute("INSERT INTO t (k, n) VALUES (?, ?), (?, ?)", {"a", 5, "b", 5.5}).ok);
  Reply r = h.select("SELECT k, n FROM t ORDER BY k");
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.value[0]["n"].is_number_integer());
  EXPECT_EQ(r.value[0]["n"], 5);
  EXPECT_TRUE(r.value[1]["n"].is_number_float());
}

TEST_P(Operations, ExecuteAnswersRowsAffectedAndLastInsertId) {
  Reply ins = h.execute("INSERT INTO t (k) VALUES (?), (?), (?)", {"a", "b", "c"});
  ASSERT_TRUE(ins.ok) << ins.error;
  EXPECT_EQ(ins.value.dump(), R"({"rowsAffected":3,"lastInsertId":3})");
  Reply upd = h.execute("UPDATE t SET n = 1 WHERE k <> ?", {"a"});
  EXPECT_EQ(upd.value["rowsAffected"], 2);
  // A schema statement changes no rows, whatever the statement before it did.
  Reply ddl = h.execute("CREATE INDEX t_n ON t (n)");
  EXPECT_EQ(ddl.value["rowsAffected"], 0);
  Reply none = h.execute("DELETE FROM t WHERE k = 'nobody'");
  EXPECT_EQ(none.value["rowsAffected"], 0);
}

TEST_P(Operations, SeveralStatementsRunOneByOneAndShareTheValues) {
  // Semicolons inside a trigger body and a literal must not split the text.
  Reply r = h.execute(
      "CREATE TABLE log (what TEXT);\n"
      "CREATE TRIGGER t_log AFTER INSERT ON t BEGIN\n"
      "  INSERT INTO log VALUES ('a;b');\n"
      "  INSERT INTO log VALUES (NEW.k);\n"
      "END;\n"
      "-- a comment; with a semicolon\n"
      "INSERT INTO t (k) VALUES (?);\n"
      "INSERT INTO t (k) VALUES (?); /* trailing */",
      {"x", "y"});
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.value["rowsAffected"], 2);  // the trigger's own rows are not counted
  Reply log = h.select("SELECT what FROM log ORDER BY rowid");
  ASSERT_TRUE(log.ok);
  EXPECT_EQ(log.value.dump(), R"([{"what":"a;b"},{"what":"x"},{"what":"a;b"},{"what":"y"}])");
}

TEST_P(Operations, ValueCountMustMatchBeforeAnythingRuns) {
  Reply few = h.execute("INSERT INTO t (k) VALUES (?)", json::array());
  EXPECT_EQ(few.error, "the statements take 1 value but 0 values were given");
  Reply many = h.execute("INSERT INTO t (k) VALUES (?)", {"a", "b"});
  EXPECT_EQ(many.error, "the statements take 1 value but 2 values were given");
  EXPECT_EQ(h.select("SELECT COUNT(*) AS c FROM t").value[0]["c"], 0);
}

TEST_P(Operations, DatabaseErrorsArriveAsOneReadableText) {
  ASSERT_TRUE(h.execute("CREATE TABLE parent (id TEXT PRIMARY KEY)").ok);
  ASSERT_TRUE(h.execute("CREATE TABLE child (p TEXT NOT NULL REFERENCES parent(id), "
                        "q INTEGER CHECK (q > 0))")
                  .ok);
  ASSERT_TRUE(h.execute("INSERT INTO t (k) VALUES ('dup')").ok);
  struct Case {
    const char* sql;
    const char* error;
  } cases[] = {
      {"INSERT INTO t (k) VALUES ('dup')", "error returned from database: (code: 2067) UNIQUE constraint failed: t.k"},
      {"INSERT INTO child (p, q) VALUES ('nobody', 1)",
       "error returned from database: (code: 787) FOREIGN KEY constraint failed"},
      {"INSERT INTO child (p, q) VALUES (NULL, 1)",
       "error returned from database: (code: 1299) NOT NULL constraint failed: child.p"},
      {"INSERT INTO parent VALUES ('p'); INSERT INTO child (p, q) VALUES ('p', 0)",
       "error returned from database: (code: 275) CHECK constraint failed: q > 0"},
      {"SELEC 1", "error returned from database: (code: 1) near \"SELEC\": syntax error"},
      {"SELECT * FROM missing", "error returned from database: (code: 1) no such table: missing"},
  };
  for (const auto& c : cases) {
    Reply r = h.execute(c.sql);
    EXPECT_FALSE(r.ok) << c.sql;
    EXPECT_EQ(r.error, c.error);
  }
}

TEST_P(Operations, CallsAreServedFirstInFirstOut) {
  constexpr int kInserts = 300;
  std::vector<size_t> counts;
  for (int i = 0; i < kInserts; ++i) {
    h.post(
        "sql|execute",
        {{"db", kAddress}, {"query", "INSERT INTO t (k, n) VALUES (?, ?)"}, {"values", {"k" + std::to_string(i), i}}});
    if (i % 50 == 0)
      counts.push_back(h.post("sql|select", {{"db", kAddress}, {"query", "SELECT COUNT(*) AS c FROM t"}}));
  }
  std::vector<size_t> arrival;
  auto replies = h.wait_all(&arrival);
  for (size_t i = 0; i < arrival.size(); ++i) ASSERT_EQ(arrival[i], i) << "answered out of order";
  for (size_t j = 0; j < counts.size(); ++j) {
    ASSERT_TRUE(replies[counts[j]].ok);
    EXPECT_EQ(replies[counts[j]].value[0]["c"], static_cast<int>(j * 50 + 1));
  }
  Reply rows = h.select("SELECT n FROM t ORDER BY id");
  ASSERT_EQ(rows.value.size(), static_cast<size_t>(kInserts));
  for (int i = 0; i < kInserts; ++i) ASSERT_EQ(rows.value[i]["n"], i);
}

TEST_P(Operations, TransactionSentAsSeparateCallsStaysOnOneConnection) {
  auto exec = [&](const std::string& q, json v = json::array()) {
    return h.post("sql|execute", {{"db", kAddress}, {"query", q}, {"values", v}});
  };
  exec("BEGIN TRANSACTION");
  exec("INSERT INTO t (k) VALUES (?)", {"first"});
  size_t inside = h.post("sql|select", {{"db", kAddress}, {"query", "SELECT COUNT(*) AS c FROM t"}});
  size_t failing = exec("INSERT INTO t (k) VALUES (?)", {"first"});
  exec("ROLLBACK");
  size_t after = h.post("sql|select", {{"db", kAddress}, {"query", "SELECT COUNT(*) AS c FROM t"}});
  auto replies = h.wait_all();
  EXPECT_EQ(replies[inside].value[0]["c"], 1);
  EXPECT_EQ(replies[failing].error, "error returned from database: (code: 2067) UNIQUE constraint failed: t.k");
  EXPECT_EQ(replies[after].value[0]["c"], 0);
  for (size_t i = 0; i < replies.size(); ++i) {
    if (i != failing) { EXPECT_TRUE(replies[i].ok) << replies[i].error; }
  }
}

TEST_P(Operations, ArgumentsAreChecked) {
  struct Case {
    const char* op;
    json args;
    const char* error;
  } cases[] = {
      {"sql|select", {{"db", kAddress}}, "select: the argument \"query\" must be a text"},
      {"sql|execute", {{"query", "SELECT 1"}}, "execute: the argument \"db\" must be a text"},
      {"sql|execute",
       {{"db", kAddress}, {"query", "SELECT ?"}, {"values", 1}},
       "the argument \"values\" must be a list"},
      {"sql|load", json::array(), "load: the argument \"db\" must be a text"},
      {"sql|select",
       {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}},
       "unknown database \"sqlite:other.db\": only \"sqlite:quorvane.db\" can be loaded"},
  };
  for (const auto& c : cases) EXPECT_EQ(h.call(c.op, c.args).error, c.error) << c.op;
  // Values may be left out when a statement has no parameters.
  EXPECT_TRUE(h.call("sql|select", {{"db", kAddress}, {"query", "SELECT 1"}}).ok);
}

TEST_P(Operations, CloseEndsTheConnectionUntilTheNextLoad) {
  ASSERT_TRUE(h.execute("BEGIN").ok);
  ASSERT_TRUE(h.execute("INSERT INTO t (k) VALUES ('open')").ok);
  Reply closed = h.call("sql|close", json::object());
  ASSERT_TRUE(closed.ok);
  EXPECT_EQ(closed.value, true);
  EXPECT_EQ(h.select("SELECT 1").error, "database sqlite:quorvane.db is not loaded");
  ASSERT_TRUE(h.load().ok);
  // The transaction left open was not committed.
  EXPECT_EQ(h.select("SELECT COUNT(*) AS c FROM t").value[0]["c"], 0);
}

// Statements are kept prepared between calls with the same text; what a
// call answers must never depend on whether its statement was kept.
TEST_P(Operations, AKeptStatementAnswersAsAFreshOne) {
  const std::string star = "SELECT * FROM t WHERE k = ?";
  ASSERT_TRUE(h.execute("INSERT INTO t (k, n) VALUES ('a', 1), ('b', 2)").ok);
  EXPECT_EQ(h.select(star, {"a"}).value.dump(), R"([{"id":1,"k":"a","n":1}])");
  EXPECT_EQ(h.select(star, {"b"}).value.dump(), R"([{"id":2,"k":"b","n":2}])");

  // A changed table: the kept statement sees the new column and its name.
  ASSERT_TRUE(h.execute("ALTER TABLE t ADD COLUMN added TEXT DEFAULT 'x'").ok);
  EXPECT_EQ(h.select(star, {"a"}).value.dump(), R"([{"id":1,"k":"a","n":1,"added":"x"}])");

  // A statement that failed runs again with other values.
  const std::string insert = "INSERT INTO t (k, n) VALUES (?, ?)";
  EXPECT_EQ(h.execute(insert, {"a", 9}).error,
            "error returned from database: (code: 2067) UNIQUE constraint failed: t.k");
  Reply inserted = h.execute(insert, {"c", 3});
  ASSERT_TRUE(inserted.ok) << inserted.error;
  EXPECT_EQ(inserted.value["rowsAffected"], 1);

  // A read stopped by a failure after its first row is left closed.
  const std::string failing = "SELECT k, CASE WHEN n > 1 THEN json('{') ELSE n END AS q FROM t ORDER BY n";
  for (int i = 0; i < 2; ++i)
    EXPECT_EQ(h.select(failing).error, "error returned from database: (code: 1) malformed JSON");
  // A refused statement leaves its refusal to itself alone.
  EXPECT_EQ(h.execute("ATTACH 'other.db' AS other").error,
            "error returned from database: (code: 23) ATTACH is refused: the database may not open other files");
  EXPECT_EQ(h.execute(insert, {"c", 4}).error,
            "error returned from database: (code: 2067) UNIQUE constraint failed: t.k");

  // Names that repeat keep the first place and the last value, kept or not.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(h.select("SELECT 1 AS a, 2 AS b, 3 AS a").value.dump(), R"([{"a":3,"b":2}])");

  // More texts than are kept: every one still answers.
  for (int i = 0; i < 200; ++i) {
    Reply r = h.select("SELECT " + std::to_string(i) + " AS v");
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.value[0]["v"], i);
  }
  EXPECT_EQ(h.select(star, {"c"}).value[0]["n"], 3);

  // Closing finalizes what was kept; the file opens again.
  ASSERT_TRUE(h.call("sql|close", json::object()).ok);
  ASSERT_TRUE(h.load().ok);
  EXPECT_EQ(h.select(star, {"b"}).value[0]["n"], 2);
  // Nothing kept holds the table: it can be dropped, and the kept text then fails as a fresh one would.
  EXPECT_EQ(h.select(failing).error, "error returned from database: (code: 1) malformed JSON");
  Reply dropped = h.execute("DROP TABLE t");
  ASSERT_TRUE(dropped.ok) << dropped.error;
  EXPECT_EQ(h.select(star, {"b"}).error, "error returned from database: (code: 1) no such table: t");
}

// A page's search lowers the stored texts and the typed query with the one
// function: every letter, not only A to Z as lower() does, one code point for
// one, so that a word typed as it is stored finds it.
TEST_P(Operations, UnicodeLowerLowersEveryLetterAndKeepsTheRest) {
  struct Case {
    json text;
    json lowered;
  } cases[] = {
      {"ZAŻÓŁĆ GĘŚLĄ JAŹŃ", "zażółć gęślą jaźń"},
      {"ÄÖÜ Straße", "äöü straße"},
      {"ΣΟΦΊΑ Київ", "σοφία київ"},
      {"Model 42 / A-7", "model 42 / a-7"},
      {"", ""},
      {nullptr, nullptr},
      {"😀 Emoji", "😀 emoji"},
      {"İstanbul", "istanbul"},
      {"ΟΔΟΣ οδος", "οδοσ οδοσ"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.dump());
    Reply r = h.select("SELECT unicode_lower(?) AS v", {c.text});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.value[0]["v"], c.lowered);
  }
  // Bytes that are not UTF-8 pass through as they are.
  Reply blob = h.select("SELECT hex(unicode_lower(CAST(x'41ff42' AS TEXT))) AS v");
  ASSERT_TRUE(blob.ok) << blob.error;
  EXPECT_EQ(blob.value[0]["v"], "61FF62");
}

// A table sorted in SQL by a text column puts names where the user's
// language puts them, not by code point (which puts ł, ś and ä after z).
TEST_P(Operations, LanguageCollationsOrderTextAsTheLanguageDoes) {
  struct Case {
    const char* collation;
    std::vector<std::string> shuffled;
    std::vector<std::string> sorted;
  } cases[] = {
      {"language_pl",
       {"ż", "t", "łza", "b", "źdźbło", "ś", "ą", "lody", "z", "m", "s", "a", "ł", "l", "ćma", "cebula", "Ósemka",
        "ozon", "pa"},
       {"a", "ą", "b", "cebula", "ćma", "l", "lody", "ł", "łza", "m", "ozon", "Ósemka", "pa", "s", "ś", "t", "z",
        "źdźbło", "ż"}},
      {"language_de",
       {"Zebra", "Öl", "Arzt", "Bär", "Äpfel", "Ozean", "Apfel", "Ofen", "Strauch", "Straße", "Strand"},
       {"Apfel", "Äpfel", "Arzt", "Bär", "Ofen", "Öl", "Ozean", "Strand", "Straße", "Strauch", "Zebra"}},
      {"language_en",
       {"zebra", "Łódź", "école", "lamp", "Eagle", "ecole", "mango", "Zürich"},
       {"Eagle", "ecole", "école", "lamp", "Łódź", "mango", "zebra", "Zürich"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.collation);
    Reply r = h.select(std::string("SELECT value AS v FROM json_each(?) ORDER BY value COLLATE ") + c.collation,
                       {json(c.shuffled).dump()});
    ASSERT_TRUE(r.ok) << r.error;
    std::vector<std::string> got;
    for (const auto& row : r.value) got.push_back(row["v"].get<std::string>());
    EXPECT_EQ(got, c.sorted);
  }
  // Case alone does not order: case variants are equal, so the list's tie-break
  // (here the position) decides, the same in every language and direction.
  for (const char* collation : {"language_pl", "language_en", "language_de"}) {
    SCOPED_TRACE(collation);
    for (const char* direction : {"ASC", "DESC"}) {
      Reply r = h.select(std::string("SELECT key AS k FROM json_each(?) ORDER BY value COLLATE ") + collation + " " +
                             direction + ", key",
                         {json{"ŁÓDŹ", "Lodz", "łódź", "Łódź"}.dump()});
      ASSERT_TRUE(r.ok) << r.error;
      std::vector<int> keys;
      for (const auto& row : r.value) keys.push_back(row["k"].get<int>());
      const std::vector<int> expected =
          std::string(direction) == "ASC" ? std::vector<int>{1, 0, 2, 3} : std::vector<int>{0, 2, 3, 1};
      EXPECT_EQ(keys, expected);
    }
  }
  // Bytes that are not UTF-8 still compare (as U+FFFD) and the sort completes.
  Reply odd = h.select(
      "SELECT hex(t) AS h FROM (SELECT CAST(x'41ff42' AS TEXT) AS t UNION ALL SELECT 'b' UNION ALL SELECT 'a') "
      "ORDER BY t COLLATE language_pl");
  ASSERT_TRUE(odd.ok) << odd.error;
  std::vector<std::string> hex;
  for (const auto& row : odd.value) hex.push_back(row["h"].get<std::string>());
  EXPECT_EQ(hex, (std::vector<std::string>{"61", "41FF42", "62"}));
}

// A trigram index over the texts as stored narrows a search to rows that may
// match: every text whose lowering holds the query must be among them, in
// whatever case, script or spelling the text has it.
TEST_P(Operations, TrigramQueryFindsEveryTextWhoseLoweringHoldsTheQuery) {
  ASSERT_TRUE(h.execute("CREATE VIRTUAL TABLE words USING fts5(a, b, tokenize = 'trigram case_sensitive 1', "
                        "content = '', detail = none, columnsize = 0)")
                  .ok);
  ASSERT_TRUE(h.execute("CREATE TABLE texts (id INTEGER PRIMARY KEY, a TEXT, b TEXT)").ok);
  const std::vector<std::pair<json, json>> texts = {
      {"ŁÓDŹ Kaliska", nullptr},        {"Größe GmbH", "GRÖSSE AG"}, {"50% rabat", "Sklep_1"},
      {"\u212Aelvin", "İSTANBUL"},  // the kelvin sign and the dotted capital I lower to k and i
      {"say \"hi\" now", "ΣΟΦΊΑ Київ"}, {"😀 emoji party", "ﬁle 42"}, {"οδος", "ΟΔΟΣ"},
  };
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const json values = {static_cast<int>(i + 1), texts[i].first, texts[i].second};
    ASSERT_TRUE(h.execute("INSERT INTO texts (id, a, b) VALUES (?, ?, ?)", values).ok);
    ASSERT_TRUE(h.execute("INSERT INTO words (rowid, a, b) VALUES (?, ?, ?)", values).ok);
  }
  const std::string holds =
      "(instr(unicode_lower(COALESCE(a, '')), unicode_lower(?1)) > 0 OR "
      "instr(unicode_lower(COALESCE(b, '')), unicode_lower(?1)) > 0)";
  const auto ids = [&](const std::string& sql, const std::string& needle) {
    Reply r = h.select(sql, {needle});
    EXPECT_TRUE(r.ok) << r.error;
    std::vector<int> out;
    for (const auto& row : r.value) out.push_back(row["id"].get<int>());
    return out;
  };
  // Every piece of three to six letters of every lowered text, and the table's own cases.
  Reply pieces = h.select(
      "WITH RECURSIVE pos(t, at) AS (SELECT unicode_lower(COALESCE(a, '') || char(10) || COALESCE(b, '')), 1 FROM texts "
      "UNION ALL SELECT t, at + 1 FROM pos WHERE at < length(t)), lens(n) AS (VALUES (3), (4), (5), (6)) "
      "SELECT DISTINCT substr(t, at, n) AS piece FROM pos, lens WHERE at + n - 1 <= length(t) AND instr(substr(t, at, n), char(10)) = 0");
  ASSERT_TRUE(pieces.ok) << pieces.error;
  std::vector<std::string> needles = {"łódź", "größe", "grösse", "kelvin", "istanbul", "\"hi\"", "0% r", "p_1", "σοφία",
                                      "київ", "😀 e", "ﬁle", "zzz", "%%%",
                                      // typed as stored, the query lowered as the texts are
                                      "İstanbul", "ΣΟΦΊΑ", "ΟΔΟΣ", "οδος", "ŁÓDŹ"};
  for (const auto& row : pieces.value) needles.push_back(row["piece"].get<std::string>());
  ASSERT_GT(needles.size(), 100u);
  for (const auto& needle : needles) {
    SCOPED_TRACE(needle);
    const auto exact = ids("SELECT id FROM texts WHERE " + holds + " ORDER BY id", needle);
    const auto narrowed =
        ids("SELECT id FROM texts WHERE id IN (SELECT rowid FROM words WHERE words MATCH trigram_query(?1)) AND " +
                holds + " ORDER BY id",
            needle);
    EXPECT_EQ(narrowed, exact);
  }
  EXPECT_FALSE(
      ids("SELECT id FROM texts WHERE id IN (SELECT rowid FROM words WHERE words MATCH trigram_query(?1)) AND " + holds,
          "łódź kal")
          .empty());
  // A word typed as it is stored finds its row.
  for (const char* typed : {"İstanbul", "ΟΔΟΣ", "οδος", "ŁÓDŹ"}) {
    EXPECT_FALSE(
        ids("SELECT id FROM texts WHERE id IN (SELECT rowid FROM words WHERE words MATCH trigram_query(?1)) AND " +
                holds,
            typed)
            .empty())
        << typed;
  }
  // A NUL pasted into the query is left out, not an FTS5 syntax error.
  Reply with_nul =
      h.select("SELECT trigram_query(?) = trigram_query('istanbul') AS same", {std::string("ist\0anbul", 9)});
  ASSERT_TRUE(with_nul.ok) << with_nul.error;
  EXPECT_EQ(with_nul.value[0]["same"], 1);
  // Fewer than three letters: nothing a trigram could narrow.
  for (const char* shorter : {"", "ab", "łó", "😀x"}) {
    Reply r = h.select("SELECT trigram_query(?) AS q", {shorter});
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.value[0]["q"].is_null()) << shorter;
  }
}

INSTANTIATE_TEST_SUITE_P(BothHosts, Operations,
                         ::testing::Values(quorvane::host::HostMode::Window, quorvane::host::HostMode::Headless),
                         [](const auto& info) {
                           return info.param == quorvane::host::HostMode::Window ? "OwnThread" : "CallerThread";
                         });

}  // namespace
}  // namespace sql_test
