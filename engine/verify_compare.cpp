// The comparisons of a verification (declared in verify_move.h): a copy read back from
// its device, in step with its source.
#include "engine/verify_move.h"

#include <memory>

#include "dos/file_handles.h"
#include "dos/file_queries.h"
#include "engine/overlapped_sha256.h"
#include "host/sha256.h"

namespace merlox {
namespace {

bool ReadChunk(Dos& dos, int handle, char* block, size_t chunk) {
  ReadBytes(dos, handle, block, chunk);
  return !dos.error->ErrorFlag();
}

// The digest of the thread that reads copies back, kept from file to file: it hashes each
// block of a file of several blocks while the next ones are read.
OverlappedSha256& ThreadDigest() {
  thread_local OverlappedSha256 sha;
  return sha;
}

// Compares the open `first` file, from its start up to `firstLength` bytes (-1: its
// length now), with the copy `second`, which is opened here and closed after. The first
// file stays open: it is its caller's. With `digest`, the copy's blocks are hashed as they
// are read back, and a copy that passed has their digest there.
bool CompareWithOpen(Dos& dos, int firstHandle, int64_t firstLength, const std::string& second,
                     int& failedSide, const ProgressHook& progress, bool readBack,
                     host::Sha256Digest* digest) {
  failedSide = kNoSide;
  int secondHandle = -1;
  OpenFileForReading(dos, second, secondHandle);
  if (dos.error->ErrorFlag()) {
    failedSide = kSecondSide;
    return false;
  }
  auto fail = [&](int side) {
    failedSide = side;
    KeptError kept(*dos.error);
    CloseFile(dos, secondHandle);
    return false;
  };
  // The copy is read as the device holds it: what the cache kept of the transfer would
  // hide a write that never reached the medium.
  if (!readBack) {
    DropCachedPages(dos, secondHandle);
    if (dos.error->ErrorFlag()) return fail(kSecondSide);
  }

  if (firstLength < 0) firstLength = FileLength(dos, firstHandle);
  else if (!RewindFile(dos, firstHandle)) firstLength = -1;
  const int64_t secondLength = FileLength(dos, secondHandle);
  // Neither could be measured: a failure of the second query, as in a failed read.
  if (firstLength < 0 && secondLength < 0) return fail(kSecondSide);
  OverlappedSha256& sha = ThreadDigest();
  if (digest != nullptr) sha.Reset();
  if (firstLength != secondLength || firstLength == 0) {
    CloseFile(dos, secondHandle);
    dos.error->SetErrorNumber(0);
    const bool same = firstLength == secondLength;
    if (same && digest != nullptr) *digest = sha.Finish();
    return same;
  }

  const uint64_t length = static_cast<uint64_t>(firstLength);
  const size_t block = length < kCompareBlock ? static_cast<size_t>(length) : kCompareBlock;
  // Left uninitialised: every byte compared was read first, and a small file's blocks
  // cost nothing to set up.
  std::unique_ptr<char[]> firstBlock(new char[block]);
  // With the copy hashed in blocks of its own, the copy's blocks are read into the digest's
  // buffers, each hashed while the next is read.
  const bool overlapped = digest != nullptr && length > block;
  std::unique_ptr<char[]> secondBlock(overlapped ? nullptr : new char[block]);
  bool same = true;
  for (uint64_t remaining = length; remaining > 0;) {
    const size_t chunk = remaining <= block ? static_cast<size_t>(remaining) : block;
    char* copyBlock = overlapped ? sha.Buffer(block) : secondBlock.get();
    if (!ReadChunk(dos, firstHandle, firstBlock.get(), chunk)) return fail(kFirstSide);
    if (!ReadChunk(dos, secondHandle, copyBlock, chunk)) return fail(kSecondSide);
    if (!CompareBytes(firstBlock.get(), copyBlock, chunk)) {
      same = false;
      break;
    }
    // The bytes hashed are the copy's as its device gave them back, never the source's.
    if (overlapped) {
      sha.Add(chunk);
    } else if (digest != nullptr) {
      sha.AddHere(copyBlock, chunk);
    }
    remaining -= chunk;
    if (progress) progress(length - remaining, length);
  }
  CloseFile(dos, secondHandle);
  dos.error->SetErrorNumber(0);
  if (same && digest != nullptr) *digest = sha.Finish();
  return same;
}

}  // namespace

bool CompareFiles(Dos& dos, const std::string& first, const std::string& second,
                  int& failedSide, const ProgressHook& progress, host::Sha256Digest* digest) {
  failedSide = kNoSide;
  int firstHandle = -1;
  OpenFileForReading(dos, first, firstHandle);
  if (dos.error->ErrorFlag()) {
    failedSide = kFirstSide;
    return false;
  }
  const bool same =
      CompareWithOpen(dos, firstHandle, -1, second, failedSide, progress, false, digest);
  KeptError kept(*dos.error);
  CloseFile(dos, firstHandle);
  return same;
}

bool CompareWithSource(Dos& dos, const CopiedSource& source, const std::string& copy,
                       int& failedSide, const ProgressHook& progress, bool readBack,
                       host::Sha256Digest* digest) {
  return CompareWithOpen(dos, source.handle(), static_cast<int64_t>(source.stat().size), copy,
                         failedSide, progress, readBack, digest);
}

bool DigestFromDevice(Dos& dos, const std::string& path, const ProgressHook& progress,
                      host::Sha256Digest* digest) {
  int handle = -1;
  OpenFileForReading(dos, path, handle);
  if (dos.error->ErrorFlag()) return false;
  // As a copy is read back: what the cache holds of the file would hide what the medium
  // does not.
  DropCachedPages(dos, handle);
  const int64_t length = dos.error->ErrorFlag() ? -1 : FileLength(dos, handle);
  bool read = length >= 0;
  OverlappedSha256& sha = ThreadDigest();
  sha.Reset();
  if (read && length > 0) {
    const uint64_t size = static_cast<uint64_t>(length);
    const size_t block = size < kCompareBlock ? static_cast<size_t>(size) : kCompareBlock;
    // A file of one block is hashed here; one of several has each block hashed while the
    // next is read.
    const bool overlapped = size > block;
    std::unique_ptr<char[]> bytes(overlapped ? nullptr : new char[block]);
    for (uint64_t remaining = size; read && remaining > 0;) {
      const size_t chunk = remaining <= block ? static_cast<size_t>(remaining) : block;
      char* into = overlapped ? sha.Buffer(block) : bytes.get();
      read = ReadChunk(dos, handle, into, chunk);
      if (read && overlapped) sha.Add(chunk);
      if (read && !overlapped) sha.AddHere(into, chunk);
      remaining -= chunk;
      if (read && progress) progress(size - remaining, size);
    }
  }
  KeptError kept(*dos.error);
  CloseFile(dos, handle);
  if (read) *digest = sha.Finish();
  return read;
}

}  // namespace merlox
