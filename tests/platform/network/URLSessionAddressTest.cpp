#include "NetworkTest.h"
#include "ScriptedServer.h"
#include "TemporaryFolder.h"
#include "TestNetwork.h"

#include <QuillbayPlatform/NetworkSettings.h>

#include <cstdlib>

namespace quillbay::test {
namespace {

using URLSessionAddressTest = NetworkTest;
using platform::NetworkSettings;

TEST_F(URLSessionAddressTest, OnlyHTTPSOrLoopbackIsEverContacted) {
  const TemporaryFolder folder;
  const auto file = folder.write("file", "local");
  ScriptedServer plain(ScriptedServer::plain);
  ScriptedServer server;
  const std::string plainPort = std::to_string(plain.port());
  const std::string port = std::to_string(server.port());
  auto settings = NetworkSettings::current();
  settings.connectTo = {":80:127.0.0.1:" + plainPort};
  NetworkSettings::set(settings);

  const std::vector<std::string> addresses = {
      "http://cloud.quillbay.example/?signature=confidential",
      "http://127.0.0.1.quillbay.example/",
      "http://localhost.quillbay.example/",
      "http://user@127.0.0.1:" + plainPort + "/",
      "https://user:confidential@127.0.0.1:" + port + "/",
      "https://:confidential@127.0.0.1:" + port + "/",
      "https://user@127.0.0.1:" + port + "/",
      "file://" + file.string(),
      "ftp://127.0.0.1:" + plainPort + "/",
      "gopher://127.0.0.1:" + plainPort + "/",
      "data:text/plain,hello",
      "//127.0.0.1:" + port + "/",
      "/path/alone",
      "https:/path",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    EXPECT_EQ(perform(request("GET", address)).errorName(), "unsupportedURL");
    EXPECT_EQ(upload(address, file).errorName(), "unsupportedURL");
  }
  EXPECT_EQ(plain.connectionCount() + server.connectionCount(), 0u);
  EXPECT_EQ(readFile(file), "local");

  EXPECT_EQ(perform(request("GET", plain.address())).status(), 200);
  EXPECT_EQ(perform(request("GET", plain.address("/", "localhost"))).status(), 200);
  EXPECT_EQ(perform(request("GET", plain.address("/", "LocalHost"))).status(), 200);
}

TEST_F(URLSessionAddressTest, AServerThatCannotProveItsNameGetsNoRequest) {
  struct Row {
    const char* name;
    std::optional<TestCertificates::Server> certificate;
    std::string authorityPath;
  };
  const std::string authorityPath = TestCertificates::shared().authorityPath();
  const std::vector<Row> rows = {
      {"another host's", TestCertificates::Server::ofAnotherHost, authorityPath},
      {"another authority's", TestCertificates::Server::ofAnotherAuthority, authorityPath},
      {"authority not trusted by default", TestCertificates::Server::trusted, ""},
      {"no file of authorities", TestCertificates::Server::trusted, "/missing/authority.pem"},
      {"no TLS at all", ScriptedServer::plain, authorityPath},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScriptedServer server(row.certificate);
    if (!row.certificate) {
      server.onConnection([](Connection& connection) {
        connection.send(Reply::empty(200));
        connection.waitForClient();
      });
    }
    useTestNetwork(server);
    auto settings = NetworkSettings::current();
    settings.caBundlePath = row.authorityPath;
    NetworkSettings::set(settings);
    for (const std::string& address :
         {std::string("https://cloud.quillbay.example/?q=confidential"),
          "https://127.0.0.1:" + std::to_string(server.port()) + "/?q=confidential"}) {
      EXPECT_EQ(perform(request("GET", address)).errorName(), "secureConnectionFailed");
    }
    EXPECT_TRUE(server.requests().empty());
  }
}

TEST_F(URLSessionAddressTest, ARouteChangesThePlaceAndNotTheName) {
  ScriptedServer service;
  ScriptedServer store;
  useTestNetwork(service, store);
  EXPECT_EQ(perform(request("GET", "https://cloud.quillbay.example/a")).status(), 200);
  EXPECT_EQ(perform(request("GET", "https://store.quillbay.example/b")).status(), 200);
  EXPECT_EQ(service.requests().at(0).field("Host"), "cloud.quillbay.example");
  EXPECT_EQ(store.requests().at(0).field("Host"), "store.quillbay.example");
}

TEST_F(URLSessionAddressTest, WhatCannotBeReachedSaysSo) {
  const std::string nobody = "127.0.0.1:" + std::to_string(unusedPort());
  const std::string overlongLabel(64, 'a');
  EXPECT_EQ(perform(request("GET", "https://" + nobody + "/?q=confidential")).errorName(),
            "cannotConnectToHost");
  EXPECT_EQ(
      perform(request("GET", "https://" + overlongLabel + ".example/?q=confidential")).errorName(),
      "cannotFindHost");
}

TEST_F(URLSessionAddressTest, AProxyOfTheEnvironmentIsForHTTPSAndNotForLoopback) {
  ScriptedServer plain(ScriptedServer::plain);
  ScriptedServer proxy(ScriptedServer::plain);
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "all_proxy", "ALL_PROXY"}) {
    ::setenv(name, proxy.address().c_str(), 1);
  }
  EXPECT_EQ(perform(request("GET", plain.address())).status(), 200);
  EXPECT_EQ(proxy.connectionCount(), 0u);

  proxy.onRequest([](const Request&) { return Reply::empty(403); });
  EXPECT_NE(perform(request("GET", "https://cloud.quillbay.example/")).error, nullptr);
  EXPECT_EQ(proxy.requests().at(0).target(), "cloud.quillbay.example:443");
}

TEST_F(URLSessionAddressTest, AProxyLearnsTheHostAndNothingElse) {
  ScriptedServer proxy(ScriptedServer::plain);
  proxy.onRequest([](const Request&) {
    return Reply{.status = 403, .headerFields = {{"ETag", "\"proxy\""}}, .body = "not through me"};
  });
  NetworkSettings settings;
  settings.proxy = proxy.address();
  NetworkSettings::set(settings);
  auto sent = request("PUT", "https://cloud.quillbay.example/path?signature=confidential");
  sent.headerFields = {{tokenField, "confidential"}};
  const Outcome outcome = perform(sent);
  EXPECT_NE(outcome.error, nullptr);
  EXPECT_FALSE(outcome.response);
  ASSERT_EQ(proxy.requests().size(), 1u);
  const std::string head = proxy.requests()[0].head;
  EXPECT_TRUE(head.starts_with("CONNECT cloud.quillbay.example:443 HTTP/1.1\r\n")) << head;
  EXPECT_EQ(head.find(secret), std::string::npos) << head;
}

}  // namespace
}  // namespace quillbay::test
