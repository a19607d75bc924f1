// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#include "cli/mapped_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "cli/file_descriptor.h"

namespace brelix {
namespace {

constexpr std::uint64_t kPart = MappedFile::kPartBytes;

// How much of the mapping that starts at `begin` the process holds, from the kernel's account.
std::uint64_t residentBytes(const char* begin) {
  std::ifstream maps("/proc/self/smaps");
  char start[32];
  std::snprintf(start, sizeof start, "%lx-", reinterpret_cast<unsigned long>(begin));
  bool inside = false;
  for (std::string line; std::getline(maps, line);) {
    if (line.find('-') != std::string::npos && line.find(' ') > line.find('-') &&
        line.find(':') > line.find(' ')) {
      inside = line.starts_with(start);
    } else if (inside && line.starts_with("Rss:")) {
      std::istringstream kib(line.substr(4));
      std::uint64_t size = 0;
      kib >> size;
      return size << 10;
    }
  }
  ADD_FAILURE() << "no mapping at " << start;
  return 0;
}

// The file's bytes, in place; each part of it given back once all of its bytes have been done
// with once more, however the calls cut it, and only then.
TEST(MappedFileTest, GivesBackEachPartOnceAllOfItIsDoneWith) {
  const std::uint64_t size = 3 * kPart + 12345;  // the last part is short
  std::string text(size, 'a');
  for (std::uint64_t at = 0; at < size; at += 4096) text[at] = static_cast<char>('b' + at / kPart);
  char name[] = "/tmp/brelix-mapped-file-XXXXXX";
  FileDescriptor file(mkstemp(name));
  unlink(name);
  ASSERT_EQ(writeAll(file.get(), text), 0);
  const std::unique_ptr<MappedFile> mapped = MappedFile::map(file.get(), size, "cut\n");
  ASSERT_TRUE(mapped);
  // Reading every byte maps every page; the last one counts whole.
  const std::uint64_t pages = (size + 4095) / 4096 * 4096;
  EXPECT_EQ(std::string(mapped->bytes(), size), text);
  const std::uint64_t resident = residentBytes(mapped->bytes());
  if (resident == 0) {
    // qemu-user writes its own smaps, with no page of a mapping resident.
    GTEST_SKIP() << "the system gives no account of the mapping's pages (an emulator's smaps)";
  }
  EXPECT_EQ(resident, pages);

  mapped->doneWith(0, kPart / 2);  // half a part: nothing yet
  EXPECT_EQ(residentBytes(mapped->bytes()), pages);
  mapped->doneWith(kPart / 2, kPart + 100);  // the rest of the first, and a little of the second
  EXPECT_EQ(residentBytes(mapped->bytes()), pages - kPart);
  mapped->doneWith(kPart + 100, size);
  EXPECT_EQ(residentBytes(mapped->bytes()), 0u);

  // A second pass reads the same bytes again, and gives them back again.
  EXPECT_EQ(std::string(mapped->bytes(), size), text);
  mapped->doneWith(0, 3 * kPart);
  EXPECT_EQ(residentBytes(mapped->bytes()), pages - 3 * kPart);
  mapped->doneWith(3 * kPart, size);
  EXPECT_EQ(residentBytes(mapped->bytes()), 0u);
}

}  // namespace
}  // namespace brelix
