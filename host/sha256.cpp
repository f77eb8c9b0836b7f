#include "host/sha256.h"

#include <openssl/evp.h>

#include <cstdlib>

namespace merlox::host {

namespace {

// The algorithm is looked up once for the process: a lookup at every file start would
// take libcrypto's locks once per file, and the check of many small files starts
// thousands of them on several threads.
const EVP_MD* Algorithm() {
  static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
  return algorithm;
}

// libcrypto fails only when it cannot allocate or has no SHA-256 at all; the program has
// no digest without it, as it has no memory.
void Require(int ok) {
  if (ok != 1) std::abort();
}

}  // namespace

Sha256::Sha256() : context_(EVP_MD_CTX_new()) {
  if (context_ == nullptr || Algorithm() == nullptr) std::abort();
  Reset();
}

Sha256::~Sha256() { EVP_MD_CTX_free(context_); }

void Sha256::Reset() { Require(EVP_DigestInit_ex2(context_, Algorithm(), nullptr)); }

void Sha256::Update(const void* data, size_t count) {
  if (count > 0) Require(EVP_DigestUpdate(context_, data, count));
}

Sha256Digest Sha256::Finish() {
  Sha256Digest digest{};
  unsigned length = 0;
  Require(EVP_DigestFinal_ex(context_, digest.data(), &length));
  if (length != digest.size()) std::abort();
  Reset();
  return digest;
}

std::string HexDigits(const Sha256Digest& digest) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    text += kHex[byte >> 4];
    text += kHex[byte & 0x0F];
  }
  return text;
}

Sha256Digest Sha256Of(const void* data, size_t count) {
  Sha256 sha;
  sha.Update(data, count);
  return sha.Finish();
}

}  // namespace merlox::host
