#pragma once

#include <string>

namespace quillbay::bench {

/// The sharing service's host, as compiled into the library.
inline const std::string kServiceHost = QUILLBAY_SERVICE_HOST;
/// The object store's host, which the server's certificate names; reached, like the service, by a
/// route.
inline const std::string kStoreHost = "localhost";

inline const std::string kServiceBase = "https://" + kServiceHost + "/cloud/";
/// The instance that `quillbay` names unless told otherwise.
inline const std::string kUsualInstance = "quillbay-cli";
/// The sessions of this instance get finalize replies of one item, whatever their size.
inline const std::string kShortReplyInstance = "short-replies";
inline const std::string kSessionToken = "7f1c9a52d0e84be6b3a0c2d91e57f684";

/// The presigned address of an item: as long as real ones are.
inline std::string storeAddress(const std::string& itemIdentifier) {
  return "https://" + kStoreHost + "/bench/" + itemIdentifier +
         "?X-Amz-Algorithm=AWS4-HMAC-SHA256"
         "&X-Amz-Credential=AKIDEXAMPLE%2F20260101%2Feu-central-1%2Fs3%2Faws4_request"
         "&X-Amz-Date=20260101T000000Z&X-Amz-Expires=3600&X-Amz-SignedHeaders=host"
         "&X-Amz-Signature=5d672d79c15b13162d9279b0855cfba6789a8edb4c82c400e06b5924a6f2b5d7";
}

/// A route for curl's `--connect-to`: every host on its standard port goes to loopback.
inline std::string loopbackRoute(const std::string& port) { return "::127.0.0.1:" + port; }

}  // namespace quillbay::bench
