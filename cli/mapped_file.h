// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// A regular file mapped for reading, so that the streaming form's passes read its bytes where
// the file's cache holds them (StreamInput::mapped) instead of copying them out by reads. The
// pages of each part of kPartBytes are given back as soon as a pass is done with all of the
// part, so the program holds only the few parts that its threads are at as its own memory,
// whatever the file's size.
//
// Another program may cut the file short while it is mapped; reading a page past its new end
// then raises SIGBUS. While a MappedFile exists, that ends the program at once with status 1
// and `failureLine` on standard error (a new file of -o is removed first), as a read that comes
// up short would.
//
// Example:
//   std::unique_ptr<MappedFile> file =
//       MappedFile::map(fd, size, "brelix-cli: a.txt: the file changed while it was read\n");
//   if (file) { ... file->bytes()[offset] ...; file->doneWith(begin, end); }

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace brelix {

class MappedFile {
 public:
  // A huge page: giving back less than a huge page that the cache maps whole would split it.
  static constexpr std::uint64_t kPartBytes = std::uint64_t{2} << 20;

  // Maps bytes [0, size) of `fd`; nullptr where the system will not (the file is read then).
  // REQUIRES: no other MappedFile exists; size > 0.
  static std::unique_ptr<MappedFile> map(int fd, std::uint64_t size, std::string failureLine);

  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  ~MappedFile();

  const char* bytes() const { return bytes_; }

  // Bytes [begin, end) are done with for now; a part is given back each time all of its bytes
  // have been done with once more. Called from any thread.
  void doneWith(std::uint64_t begin, std::uint64_t end);

 private:
  MappedFile(char* bytes, std::uint64_t size, std::string failureLine);

  char* bytes_;
  std::uint64_t size_;
  std::string failureLine_;
  // Per part, how many of its bytes have been done with so far, over all the calls.
  std::unique_ptr<std::atomic<std::uint64_t>[]> done_;
};

}  // namespace brelix
