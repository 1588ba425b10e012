#include "NetworkTest.h"

#include <QuillbayPlatform/NetworkSettings.h>

#include <cstdlib>

namespace quillbay::test {
namespace {

using URLSessionAddressTest = NetworkTest;
using platform::NetworkSettings;

TEST_F(URLSessionAddressTest, OnlyHTTPSOrLoopbackIsEverContactedNorByARedirect) {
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
      "http://126.255.255.255/",
      "http://[::]/",
      "http://[::2]/",
      "http://[::ffff:127.0.0.1]/",
      "https://user:confidential@127.0.0.1:" + port + "/",
      "https://user@127.0.0.1:" + port + "/",
      "file://" + file.string(),
      "ftp://127.0.0.1:" + plainPort + "/",
  };
  for (const std::string& address : addresses) {
    SCOPED_TRACE(address);
    ScriptedServer leading;
    leading.onRequest([&](const Request&) { return Reply::redirect(307, address); });
    for (const std::string& first : {address, leading.address()}) {
      for (const Outcome& outcome : {get(first), upload(first, file)}) {
        EXPECT_EQ(outcome.code(), Code::unsupportedURL);
        EXPECT_FALSE(outcome.response);
      }
    }
  }
  for (const std::string& address : {"//127.0.0.1:" + port + "/", std::string("https:/path")}) {
    EXPECT_EQ(get(address).code(), Code::unsupportedURL) << address;
  }
  EXPECT_EQ(plain.connectionCount() + server_.connectionCount(), 0u);
  EXPECT_EQ(readFile(file), "local");

  for (const char* address : {"http://127.0.0.1/", "http://127.255.0.1/", "http://[::1]/",
                              "http://[0:0::0:1]/", "http://LocalHost/"}) {
    EXPECT_EQ(get(address).status(), 200) << address;
  }
  server_.onRequest([&](const Request&) { return Reply::redirect(302, plain.address()); });
  EXPECT_EQ(get(server_.address()).status(), 200);
}

TEST_F(URLSessionAddressTest, AServerThatCannotProveItsNameOrSpeaksAnOldTLSGetsNoRequest) {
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
    EXPECT_EQ(get(address).code(), Code::serverCertificateUntrusted);
  }
  // The least that this process's OpenSSL allows is lower: see lax-openssl.cnf.
  SSL_CTX* const context = TestCertificates::shared().serverContext().get();
  SSL_CTX_set_max_proto_version(context, TLS1_1_VERSION);
  useTestNetwork();
  EXPECT_EQ(get(server_.address()).code(), Code::secureConnectionFailed);
  SSL_CTX_set_max_proto_version(context, 0);
  EXPECT_GT(server_.connectionCount(), 0u);
  EXPECT_TRUE(server_.requests().empty());
}

/// Proxies by way of the environment and of the settings. The environment's exceptions are not the
/// settings'.
void setProxy(bool isOfTheEnvironment, const std::string& address) {
  for (const char* name : {"http_proxy", "https_proxy", "all_proxy"}) {
    ::setenv(name, isOfTheEnvironment ? address.c_str() : "", 1);
  }
  ::setenv("no_proxy", isOfTheEnvironment ? "" : "*", 1);
  auto settings = NetworkSettings::current();
  settings.proxy = isOfTheEnvironment ? "" : address;
  NetworkSettings::set(settings);
}

TEST_F(URLSessionAddressTest, AProxyIsForHTTPSAndLearnsTheHostAndNothingElse) {
  ScriptedServer plain(ScriptedServer::plain);
  for (const bool isOfTheEnvironment : {true, false}) {
    SCOPED_TRACE(isOfTheEnvironment);
    ScriptedServer proxy(ScriptedServer::plain);
    proxy.onRequest([](const Request&) {
      return Reply{.status = 403, .headerFields = {{"ETag", "\"proxy\""}}, .body = "not me"};
    });
    setProxy(isOfTheEnvironment, proxy.address());
    EXPECT_EQ(get(plain.address()).status(), 200);
    EXPECT_EQ(get(server_.address()).status(), 200);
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

TEST_F(URLSessionAddressTest, NoErrorTellsTheProxysPassword) {
  for (const bool isOfTheEnvironment : {true, false}) {
    for (const char* address :
         {"gopher://user:confidential@127.0.0.1:1", "http://user:confidential@127.0.0.1:port",
          "http://user:confidential@127.0.0.1:1", "user:confidential/2@127.0.0.1:1"}) {
      SCOPED_TRACE(address);
      setProxy(isOfTheEnvironment, address);
      // Every outcome's text is searched for it.
      EXPECT_TRUE(get("https://cloud.quillbay.example/").error);
    }
  }
}

}  // namespace
}  // namespace quillbay::test
