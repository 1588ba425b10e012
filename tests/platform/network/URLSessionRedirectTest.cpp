#include "NetworkTest.h"
#include "ScriptedServer.h"
#include "TemporaryFolder.h"
#include "TestNetwork.h"

namespace quillbay::test {
namespace {

using URLSessionRedirectTest = NetworkTest;

constexpr std::size_t mebibyte = 1024 * 1024;

/// Leads "/from" to "/to" with the given status.
ScriptedServer::RequestHandler leading(int status, std::string location = "/to") {
  return [status, location](const Request& got) {
    if (got.target() != "/from") return Reply::empty(200);
    return Reply::redirect(status, location);
  };
}

TEST_F(URLSessionRedirectTest, ADataTaskIsRedirectedAsABrowserWould) {
  struct Row {
    int status;
    const char* method;
    const char* expectedMethod;  // nullptr: not followed
  };
  const std::vector<Row> rows = {
      {301, "GET", "GET"},   {301, "POST", "GET"},      {302, "POST", "GET"},
      {303, "POST", "GET"},  {303, "PUT", "GET"},       {303, "DELETE", "GET"},
      {301, "PUT", "PUT"},   {302, "DELETE", "DELETE"}, {307, "POST", "POST"},
      {308, "PUT", "PUT"},   {307, "DELETE", "DELETE"}, {300, "GET", nullptr},
      {304, "GET", nullptr}, {305, "GET", nullptr},     {201, "POST", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.status) + " " + row.method);
    ScriptedServer server;
    server.onRequest(leading(row.status));
    auto sent = request(row.method, server.address("/from"));
    sent.headerFields = {{"X-Kept", "1"}};
    if (sent.method == "POST" || sent.method == "PUT") sent.body = "{\"a\":1}";
    const Outcome outcome = perform(sent);

    const auto requests = server.requests();
    if (row.expectedMethod == nullptr) {
      EXPECT_EQ(outcome.status(), row.status);
      EXPECT_EQ(requests.size(), 1u);
      continue;
    }
    EXPECT_EQ(outcome.status(), 200);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->url().absoluteString(), server.address("/to"));
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target(), "/to");
    EXPECT_EQ(requests[1].method(), row.expectedMethod);
    EXPECT_EQ(requests[1].field("X-Kept"), "1");
    const bool keepsBody = sent.body && sent.method == row.expectedMethod;
    EXPECT_EQ(requests[1].body, keepsBody ? *sent.body : "");
    EXPECT_EQ(requests[1].field("Content-Length").has_value(), keepsBody);
  }
}

TEST_F(URLSessionRedirectTest, AFieldThatDescribesTheBodyGoesWithIt) {
  ScriptedServer server;
  server.onRequest(leading(303));
  auto post = request("POST", server.address("/from"));
  post.headerFields = {{"Content-Type", "application/json"}};
  post.body = "{}";
  EXPECT_EQ(perform(post).status(), 200);
  EXPECT_EQ(server.requests().at(1).field("Content-Type"), std::nullopt);
}

TEST_F(URLSessionRedirectTest, ALocationIsTakenAgainstTheAddressThatGaveIt) {
  struct Row {
    const char* location;
    const char* expectedTarget;  // nullptr: the redirect is the reply
  };
  const std::vector<Row> rows = {
      {"/x?a=b", "/x?a=b"}, {"next", "/dir/next"}, {"?only=query", "/dir/from?only=query"},
      {"../up", "/up"},     {"/x#part", "/x"},     {"/with space", "/with%20space"},
      {"", nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.location);
    ScriptedServer server;
    server.onRequest([&row](const Request& got) {
      return got.target() == "/dir/from" ? Reply::redirect(302, row.location) : Reply::empty(200);
    });
    const Outcome outcome = perform(request("GET", server.address("/dir/from")));
    const auto requests = server.requests();
    EXPECT_EQ(outcome.status(), row.expectedTarget ? 200 : 302);
    ASSERT_EQ(requests.size(), row.expectedTarget ? 2u : 1u);
    if (row.expectedTarget) {
      EXPECT_EQ(requests[1].target(), row.expectedTarget);
    }
  }
}

TEST_F(URLSessionRedirectTest, AnUploadIsSentAgainFromItsFirstByteFor307And308Only) {
  const TemporaryFolder folder;
  for (const std::size_t byteCount : {std::size_t{0}, std::size_t{1000}, 3 * mebibyte}) {
    for (const int status : {301, 302, 303, 307, 308}) {
      SCOPED_TRACE(std::to_string(status) + ", " + std::to_string(byteCount) + " bytes");
      const std::string content = patternedBytes(byteCount);
      const auto file = folder.write("file", content);
      ScriptedServer target;
      ScriptedServer server;
      server.onRequest([&](const Request&) {
        // A file that takes the place of the opened one must not be what arrives.
        std::filesystem::remove(file);
        folder.write("file", std::string(byteCount, '-'));
        return Reply::redirect(status, target.address("/to"));
      });
      const Outcome outcome = upload(server.address("/from"), file);
      const bool follows = status >= 307;
      EXPECT_EQ(outcome.status(), follows ? 200 : status) << outcome.errorName();
      const auto requests = target.requests();
      ASSERT_EQ(requests.size(), follows ? 1u : 0u);
      if (!follows) continue;
      EXPECT_TRUE(requests[0].body == content);
      EXPECT_EQ(requests[0].method(), "PUT");
      EXPECT_EQ(requests[0].fields("Content-Length"),
                std::vector<std::string>{std::to_string(byteCount)});
      EXPECT_EQ(requests[0].field("Content-Type"), "text/plain");
    }
  }
}

TEST_F(URLSessionRedirectTest, AnUploadRedirectedBeforeItsBodyIsSentToTheNewPlaceAlone) {
  const TemporaryFolder folder;
  const auto file = folder.writePattern("file", 12 * mebibyte);
  ScriptedServer target;
  ScriptedServer server;
  server.onConnection([&target](Connection& connection) {
    connection.readHead();
    connection.send(Reply::redirect(307, target.address("/to")));
    connection.waitForClient();
  });
  EXPECT_EQ(upload(server.address(), file).status(), 200);
  ASSERT_EQ(target.requests().size(), 1u);
  EXPECT_TRUE(target.requests()[0].body == patternedBytes(12 * mebibyte));
}

TEST_F(URLSessionRedirectTest, TenRedirectsAreFollowedAndNoMore) {
  ScriptedServer server;
  server.onRequest([](const Request& got) {
    const int left = std::stoi(got.target().substr(1));
    return left == 0 ? Reply::empty(200) : Reply::redirect(302, "/" + std::to_string(left - 1));
  });
  EXPECT_EQ(perform(request("GET", server.address("/10"))).status(), 200);
  EXPECT_EQ(server.requests().size(), 11u);
  const Outcome outcome = perform(request("GET", server.address("/11")));
  EXPECT_EQ(outcome.errorName(), "tooManyRedirects");
  EXPECT_FALSE(outcome.response);
  EXPECT_EQ(server.requests().size(), 22u);
}

TEST_F(URLSessionRedirectTest, NoRedirectLeadsAwayFromHTTPS) {
  const TemporaryFolder folder;
  const auto readable = folder.write("readable", "local");
  ScriptedServer plain(ScriptedServer::plain);
  useTestNetwork(plain);
  const std::string plainPort = std::to_string(plain.port());
  const std::vector<std::string> locations = {
      "http://cloud.quillbay.example:443/?q=confidential",
      "http://127.0.0.1.quillbay.example:" + plainPort + "/",
      "http://user:confidential@127.0.0.1:" + plainPort + "/",
      "https://user@127.0.0.1:" + plainPort + "/",
      "file://" + readable.string(),
      "ftp://127.0.0.1:" + plainPort + "/",
      "https:///",
  };
  for (const std::string& location : locations) {
    SCOPED_TRACE(location);
    ScriptedServer server;
    server.onRequest(leading(307, location));
    for (const bool isUpload : {false, true}) {
      const Outcome outcome = isUpload ? upload(server.address("/from"), readable)
                                       : perform(request("GET", server.address("/from")));
      EXPECT_EQ(outcome.errorName(), "unsupportedURL");
      EXPECT_FALSE(outcome.response);
    }
  }
  EXPECT_EQ(plain.connectionCount(), 0u);
  EXPECT_EQ(readFile(readable), "local");

  ScriptedServer server;
  server.onRequest(leading(302, plain.address("/to")));
  EXPECT_EQ(perform(request("GET", server.address("/from"))).status(), 200);
  EXPECT_EQ(plain.connectionCount(), 1u);
}

TEST_F(URLSessionRedirectTest, TheSessionTokenStaysWithTheOriginItWasMeantFor) {
  ScriptedServer other;
  ScriptedServer server;
  for (const char* name : {tokenField, "x-quillbay-session-token"}) {
    SCOPED_TRACE(name);
    other.onRequest([&](const Request&) { return Reply::redirect(307, server.address("/back")); });
    server.onRequest([&](const Request& got) {
      if (got.target() == "/same") return Reply::redirect(307, server.address("/away"));
      if (got.target() == "/away") return Reply::redirect(307, other.address("/there"));
      return Reply::empty(200);
    });
    const std::size_t before = server.requests().size();
    auto sent = request("PUT", server.address("/same"));
    sent.headerFields = {{name, "confidential"}, {"X-QUILLBAY-CLOUD-SCP", "1"}};
    EXPECT_EQ(perform(sent).status(), 200);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), before + 3);
    EXPECT_EQ(requests[before].field(tokenField), secret);
    EXPECT_EQ(requests[before + 1].field(tokenField), secret);
    EXPECT_EQ(other.requests().back().field(tokenField), std::nullopt);
    EXPECT_EQ(other.requests().back().field("X-QUILLBAY-CLOUD-SCP"), "1");
    EXPECT_EQ(requests[before + 2].field(tokenField), std::nullopt);
  }
}

TEST_F(URLSessionRedirectTest, AnotherHostAtTheSamePlaceIsAnotherOrigin) {
  ScriptedServer server;
  useTestNetwork(server);
  server.onRequest(leading(307, "https://store.quillbay.example/to"));
  auto sent = request("PUT", "https://cloud.quillbay.example/from");
  sent.headerFields = {{tokenField, "confidential"}};
  EXPECT_EQ(perform(sent).status(), 200);
  EXPECT_EQ(server.requests().at(1).field("Host"), "store.quillbay.example");
  EXPECT_EQ(server.requests().at(1).field(tokenField), std::nullopt);

  server.onRequest(leading(307, "https://CLOUD.quillbay.example:443/to"));
  EXPECT_EQ(perform(sent).status(), 200);
  EXPECT_EQ(server.requests().at(3).field(tokenField), secret);
}

}  // namespace
}  // namespace quillbay::test
