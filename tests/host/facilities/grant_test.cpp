#include "harness.h"
#include "host/acl/grant.h"
#include "host/acl/scopes.h"

#include <gtest/gtest.h>

namespace quorvane::testing {
namespace {

using host::builtin_grant;
using host::check_operation_granted;

TEST(Grant, HoldsTheTableOperationsAndTheSecretStore) {
  // 153 of the table + secret get/set/delete + the host's database backup and restore
  EXPECT_EQ(builtin_grant().operations.size(), 158u);
  for (const char* op :
       {"fs|read_text_file", "http|fetch", "shell|spawn", "opener|open_url", "sql|select", "sql|backup", "sql|restore",
        "event|listen", "window|inner_size", "secret|get", "app|version", "process|restart"}) {
    EXPECT_EQ(check_operation_granted(op), std::nullopt) << op;
  }
}

TEST(Grant, OperationOutsideTheTableIsNotAllowed) {
  for (const char* op : {"window|close", "window|set_size", "shell|kill", "fs|size", "opener|open_path", "dialog|ask",
                         "webview|create_webview", "sql"}) {
    EXPECT_EQ(check_operation_granted(op), "Command " + std::string(op) + " not allowed by ACL");
  }
  FacilityHarness h;
  auto r = h.call("window|close");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "Command window|close not allowed by ACL");
}

TEST(Grant, MalformedGrantIsRefusedWithItsCause) {
  EXPECT_THROW(host::parse_grant("[]"), std::runtime_error);
  EXPECT_THROW(host::parse_grant(R"({"operations": {"fs": ["read"]},
      "commandScopes": [{"operation": "fs|write", "allow": []}]})"),
               std::runtime_error);
}

TEST(OpenerScope, AdmitsMailTelAndWebSchemesOnly) {
  FacilityHarness h;
  auto scopes = host::active_scopes();
  struct Case {
    const char* url;
    bool admitted;
  };
  for (auto c :
       {Case{"mailto:office@example.com", true}, Case{"tel:+48123456789", true}, Case{"http://example.com/a", true},
        Case{"https://example.com/?q=1", true}, Case{"HTTPS://Example.com/", true}, Case{"file:///etc/passwd", false},
        Case{"javascript:alert(1)", false}, Case{"ftp://example.com/x", false}, Case{"smb://server/share", false},
        Case{"mailto", false}, Case{"-x http://a", false}, Case{"https://exa mple.com", false}}) {
    EXPECT_EQ(!scopes->check_url("opener|open_url", c.url).has_value(), c.admitted) << c.url;
  }
  auto r = h.call("opener|open_url", {{"url", "file:///etc/passwd"}});
  EXPECT_EQ(r.error, "url not allowed on the configured scope: file:///etc/passwd");
}

TEST(OpenerScope, AdmittedUrlGoesToXdgOpenAsOneArgument) {
  FacilityHarness h;
  auto bin = h.root() / "fakebin";
  auto log = h.root() / "xdg-open.log";
  write_file(bin / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" >> " + log.string() + "\n", true);
  std::string path = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + path).c_str(), 1);
  auto r = h.call("opener|open_url", {{"url", "mailto:a@b.pl?subject=x;rm%20-rf"}});
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(read_file(log), "mailto:a@b.pl?subject=x;rm%20-rf|");
}

TEST(FetchScope, ListedServicesAndTheFarmNetworkOnly) {
  FacilityHarness h;
  auto scopes = host::active_scopes();
  struct Case {
    const char* url;
    bool admitted;
  };
  for (auto c :
       {Case{"https://api.openai.com/v1/chat/completions", true},
        Case{"https://api.nbp.pl/api/exchangerates/tables/a", true},
        Case{"https://updates.quorvane.app/latest.json", true},
        Case{"http://api.openai.com/v1", false},        // listed as https only
        Case{"https://api.openai.com:8443/v1", false},  // other port
        Case{"https://api.openai.com.evil.com/", false},
        Case{"https://api.openai.com@evil.com/", false},  // user info, host is evil.com
        Case{"https://example.com/", false},
        // the printers of the farm: private addresses admitted, public refused
        Case{"http://192.168.1.50/printer/info", true}, Case{"http://10.0.0.7:7125/", true},
        Case{"https://172.16.5.5/", true}, Case{"http://172.31.255.1/", true}, Case{"http://172.32.0.1/", false},
        Case{"http://169.254.10.1/", true}, Case{"http://127.0.0.1:8080/", true}, Case{"http://[fe80::1]/", true},
        Case{"http://[fd12::5]/", true}, Case{"http://[::ffff:10.1.2.3]/", true},
        Case{"http://printer.local/api", true}, Case{"http://8.8.8.8/", false}, Case{"http://[2001:db8::1]/", false},
        Case{"http://printer.local.evil.com/", false}, Case{"http://11.0.0.1/", false},
        Case{"ftp://192.168.1.1/", false}}) {
    EXPECT_EQ(!scopes->check_url("http|fetch", c.url).has_value(), c.admitted) << c.url;
  }
}

TEST(FetchScope, JudgesTheHostAsTheParserNormalisedItAndSendsThatForm) {
  FacilityHarness h;
  auto scopes = host::active_scopes();
  struct Case {
    const char* url;
    const char* sent;  // nullptr: refused
  };
  for (auto c :
       {Case{"http://127.1/", "http://127.0.0.1/"}, Case{"http://0x7f000001:8080/x", "http://127.0.0.1:8080/x"},
        Case{"http://%31%32%37.0.0.1/", nullptr},  // an escaped host decodes differently elsewhere
        Case{"http://printer%2elocal/", nullptr}, Case{"http://evil.com%2elocal/", nullptr},
        Case{"http://public\\@127.0.0.1/", nullptr},  // a browser reads host "public"
        Case{"http://127.0.0.1\\@public.example/", nullptr}, Case{"http://a..local/", nullptr},
        Case{"http://.local/", nullptr}, Case{"http://printer.local/a/../b", "http://printer.local/b"},
        Case{"http://[fe80::1%25eth0]/", "http://[fe80::1%25eth0]/"}, Case{"http://192.168.1.5", "http://192.168.1.5/"},
        Case{"http://192.168.1.5/x y", nullptr}, Case{"http:///nohost", nullptr}}) {
    auto admitted = scopes->admit_url("http|fetch", c.url);
    if (c.sent == nullptr) {
      EXPECT_TRUE(std::holds_alternative<std::string>(admitted)) << c.url;
    } else if (auto* url = std::get_if<host::AdmittedUrl>(&admitted)) {
      EXPECT_EQ(url->text, c.sent) << c.url;
    } else {
      ADD_FAILURE() << c.url << ": " << std::get<std::string>(admitted);
    }
  }
}

TEST(FetchScope, RefusalTextsNameSchemeHostAndPathOnly) {
  FacilityHarness h;
  struct Case {
    const char* url;
    const char* shown;
  };
  for (auto c : {Case{"https://user:pw@example.com/p?key=SECRET#SECRET", "https://example.com/p"},
                 Case{"https://example.com:8443/a/b?token=SECRET", "https://example.com:8443/a/b"},
                 Case{"https://SECRET@example.com", "https://example.com/"},
                 Case{"http://SECRET:x@printer%2elocal/q?SECRET", "http://printer.local/q"},
                 Case{"https://u:SECRET@bad host/p?SECRET", "https://bad host/p"}}) {
    auto r = h.call("http|fetch", {{"url", c.url}});
    EXPECT_EQ(r.error, std::string("url not allowed on the configured scope: ") + c.shown) << c.url;
  }
}

}  // namespace
}  // namespace quorvane::testing
