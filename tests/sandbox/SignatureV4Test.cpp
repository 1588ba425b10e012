#include "sandbox/store/SignatureV4.h"

#include <gtest/gtest.h>

namespace quillbay::sandbox {
namespace {

SignedRequest publishedExample() {
  SignedRequest request;
  request.method = "GET";
  request.path = "/test.txt";
  request.time = std::chrono::sys_days(std::chrono::May / 24 / 2013);
  request.region = "us-east-1";
  request.headers = {{"host", "examplebucket.s3.amazonaws.com"}};
  request.query = {
      {"X-Amz-SignedHeaders", "host"},
      {"X-Amz-Expires", "86400"},
      {"X-Amz-Date", amazonTime(request.time)},
      {"X-Amz-Credential", "AKIAIOSFODNN7EXAMPLE/" + credentialScope(request.time, request.region)},
      {"X-Amz-Algorithm", "AWS4-HMAC-SHA256"}};
  return request;
}

constexpr const char* publishedSecret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";

TEST(SignatureV4, SignsThePublishedExample) {
  EXPECT_EQ(signatureV4(publishedExample(), publishedSecret),
            "aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404");
}

}  // namespace
}  // namespace quillbay::sandbox
