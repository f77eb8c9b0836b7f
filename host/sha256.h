#ifndef MERLOX_HOST_SHA256_H_
#define MERLOX_HOST_SHA256_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// libcrypto's digest context, kept opaque here.
struct evp_md_ctx_st;

namespace merlox::host {

// The 32 bytes of a SHA-256 digest.
using Sha256Digest = std::array<uint8_t, 32>;

// An incremental SHA-256 digest of a stream of bytes, computed by OpenSSL's libcrypto
// (its EVP interface, which uses the processor's SHA instructions where it has them).
// One object serves one stream at a time and one thread at a time; Reset starts it
// again, so that a worker that hashes file after file keeps one.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  // Starts a new stream; what was added before is forgotten.
  void Reset();
  // Adds `count` bytes to the stream.
  void Update(const void* data, size_t count);
  // The digest of everything added since the last Reset (or construction); the object is
  // then reset for the next stream.
  Sha256Digest Finish();

 private:
  evp_md_ctx_st* context_;
};

// The digest's 64-digit form in lowercase hexadecimal, as sha256sum writes it.
std::string HexDigits(const Sha256Digest& digest);

// The digest of one block of bytes, as a convenience for small texts.
Sha256Digest Sha256Of(const void* data, size_t count);

}  // namespace merlox::host

#endif  // MERLOX_HOST_SHA256_H_
