#include "NetworkTest.h"
#include "TestCertificates.h"

#include <QuillbayPlatform/NetworkSettings.h>

#include <cstdlib>

namespace quillbay::test {
namespace {

using URLSessionAddressTest = NetworkTest;
using platform::NetworkSettings;

TEST_F(URLSessionAddressTest, OnlyHTTPSOrLoopbackIsEverContacted) {
  const auto file = folder_.write("file", "local");
  ScriptedServer plain(ScriptedServer::plain);
  const std::string plainPort = std::to_string(plain.port());
  const std::string port = std::to_string(server_.port());
  auto settings = NetworkSettings::current();
  settings.connectTo = {":80:127.0.0.1:" + plainPort};
  NetworkSettings::set(settings);

  const std::vector<std::string> addresses = {
      "http://cloud.quillbay.example/?signature=confidential",
      "http://127.0.0.1.quillbay.example/",
      "http://localhost.quillbay.example/",
      "https://user:confidential@127.0.0.1:" + port + "/",
      "https://user@127.0.0.1:" + port + "/",
      "file://" + file.string(),
      "ftp://127.0.0.1:" + plainPort + "/",
      "//127.0.0.1:" + port + "/",
      "https:/path",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_EQ(get(address).code(), Code::unsupportedURL);
    EXPECT_EQ(upload(address, file).code(), Code::unsupportedURL);
  }
  EXPECT_EQ(plain.connectionCount() + server_.connectionCount(), 0u);
  EXPECT_EQ(readFile(file), "local");

  EXPECT_EQ(get(plain.address()).status(), 200);
  EXPECT_EQ(get(plain.address("/", "LocalHost")).status(), 200);
}

TEST_F(URLSessionAddressTest, AServerThatCannotProveItsNameGetsNoRequest) {
  const std::string authorityPath = TestCertificates::shared().authorityPath();
  const std::pair<const char*, std::string> rows[] = {
      {"https://other.quillbay.example/?q=confidential", authorityPath},
      {"https://cloud.quillbay.example/?q=confidential", ""},
      {"https://cloud.quillbay.example/?q=confidential", "/missing/authority.pem"},
  };
  for (const auto& [address, trusted] : rows) {
    SCOPED_TRACE(address + trusted);
    NetworkSettings settings;
    settings.connectTo = {":443:127.0.0.1:" + std::to_string(server_.port())};
    settings.caBundlePath = trusted;
    NetworkSettings::set(settings);
    EXPECT_EQ(get(address).code(), Code::secureConnectionFailed);
  }
  EXPECT_GT(server_.connectionCount(), 0u);
  EXPECT_TRUE(server_.requests().empty());
}

TEST_F(URLSessionAddressTest, AProxyIsForHTTPSAndLearnsTheHostAndNothingElse) {
  ScriptedServer plain(ScriptedServer::plain);
  for (const bool isOfTheEnvironment : {true, false}) {
    SCOPED_TRACE(isOfTheEnvironment);
    ScriptedServer proxy(ScriptedServer::plain);
    proxy.onRequest([](const Request&) {
      return Reply{.status = 403, .headerFields = {{"ETag", "\"proxy\""}}, .body = "not me"};
    });
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy"}) {
      ::setenv(name, isOfTheEnvironment ? proxy.address().c_str() : "", 1);
    }
    NetworkSettings settings;
    if (!isOfTheEnvironment) settings.proxy = proxy.address();
    NetworkSettings::set(settings);
    EXPECT_EQ(get(plain.address()).status(), 200);
    EXPECT_EQ(proxy.connectionCount(), 0u);

    auto sent = request("PUT", "https://cloud.quillbay.example/path?signature=confidential");
    sent.headerFields = {{tokenField, "confidential"}};
    const Outcome outcome = perform(sent);
    EXPECT_TRUE(outcome.error);
    EXPECT_FALSE(outcome.response);
    ASSERT_EQ(proxy.requests().size(), 1u);
    const std::string head = proxy.requests()[0].head;
    EXPECT_TRUE(head.starts_with("CONNECT cloud.quillbay.example:443 HTTP/1.1\r\n")) << head;
    EXPECT_EQ(head.find(secret), std::string::npos) << head;
  }
}

}  // namespace
}  // namespace quillbay::test
