#include "cli/input.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "cli/file_descriptor.h"
#include "cli/options.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brelix {
namespace {

// Big enough to keep system calls rare, small enough to stay in the cache while it is decoded.
constexpr std::size_t kReadChunkSize = std::size_t{1} << 17;

CliError invalidUtf8(const std::string& where, std::uint64_t offset) {
  return {kExitRefused, where + ": invalid UTF-8 at byte offset " + std::to_string(offset)};
}

// Room for the text that `bytes` of UTF-8 decode to: never more 16-bit values than bytes, plus
// the CR that each LF may gain. Only the part that is written costs memory.
void reserveText(std::u16string& text, std::uint64_t bytes, LineBreaks lineBreaks) {
  if (bytes == 0) return;
  const auto size = static_cast<std::size_t>(bytes);
  text.reserve(lineBreaks == LineBreaks::kExact ? size : size + size / 4 + 64);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  // Faulting in a large buffer 4 KiB at a time costs as much as the whole cipher pipeline on
  // some machines; huge pages, where the kernel offers them on request, cut that cost.
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
  const std::uintptr_t end = begin + text.capacity() * sizeof(char16_t);
  const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  if (end > first + kHugePage) {
    madvise(reinterpret_cast<void*>(first), (end - first) & ~(kHugePage - 1), MADV_HUGEPAGE);
  }
#endif
}

// The bytes of a regular file from the current offset to its end, or 0 for anything else.
std::uint64_t bytesLeft(int fd, const struct stat& status) {
  if (!S_ISREG(status.st_mode)) return 0;
  const off_t offset = lseek(fd, 0, SEEK_CUR);
  if (offset < 0 || offset >= status.st_size) return 0;
  return static_cast<std::uint64_t>(status.st_size - offset);
}

// Reads all of an open file as UTF-8. The file is read, not mapped: a mapped file that is cut
// short meanwhile would end the process on SIGBUS.
Result<std::u16string, CliError> readText(int fd, const std::string& where, LineBreaks lineBreaks) {
  struct stat before {};
  if (fstat(fd, &before) != 0) return systemError("cannot read " + where, errno);
  const std::uint64_t expected = bytesLeft(fd, before);
  std::u16string text;
  reserveText(text, expected, lineBreaks);
  Utf8Reader reader(lineBreaks, text);
  std::string chunk(kReadChunkSize, '\0');
  std::uint64_t total = 0;
  for (;;) {
    const ssize_t got = readSome(fd, chunk.data(), chunk.size());
    if (got < 0) return systemError("cannot read " + where, errno);
    if (got == 0) break;
    total += static_cast<std::uint64_t>(got);
    if (!reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
      return invalidUtf8(where, reader.errorOffset());
    }
  }
  if (total < expected) {
    // Some files (in /sys, for example) announce more than they hold; only a file that is
    // shorter now than at the start has lost a part of the text.
    struct stat after {};
    if (fstat(fd, &after) != 0 || after.st_size < before.st_size) {
      return CliError{kExitRefused, where + ": the file changed while it was read"};
    }
  }
  if (!reader.finish()) return invalidUtf8(where, reader.errorOffset());
  return text;
}

}  // namespace

std::string inputName(const std::string& path) {
  return path == kStandardStream ? std::string("standard input") : quoteName(path);
}

Result<std::u16string, CliError> readInput(const std::string& path, LineBreaks lineBreaks) {
  const std::string where = inputName(path);
  if (path == kStandardStream) return readText(STDIN_FILENO, where, lineBreaks);
  FileDescriptor file = openForReading(path.c_str());
  if (!file.valid()) return systemError("cannot open " + where, errno);
  return readText(file.get(), where, lineBreaks);
}

}  // namespace brelix
