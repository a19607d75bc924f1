#include "cli/output.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "cli/options.h"

namespace brelix {
namespace {

// The file that a write to `path` should replace: the target of a symbolic link, so that the
// link stays a link.
std::string resolvedTarget(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  return resolved ? std::string(resolved.get()) : path;
}

// The permissions for the new file: those of the file it replaces, or what a new file gets.
mode_t permissionsFor(const struct stat* existing) {
  if (existing != nullptr) return existing->st_mode & 07777;
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

Result<Output, CliError> Output::open(const std::string& path) {
  Output output;
  if (path == kStandardStream) {
    output.where_ = "standard output";
    output.fd_ = STDOUT_FILENO;
    return output;
  }
  output.where_ = quoteName(path);
  const std::string cannotWrite = "cannot write " + output.where_;
  struct stat existing {};
  const bool exists = stat(path.c_str(), &existing) == 0;
  if (exists && !S_ISREG(existing.st_mode)) {
    output.owned_ = FileDescriptor(::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
    if (!output.owned_.valid()) return systemError(cannotWrite, errno);
    output.fd_ = output.owned_.get();
    return output;
  }
  output.target_ = exists ? resolvedTarget(path) : path;
  std::string pattern = output.target_ + ".XXXXXX";
  output.owned_ = FileDescriptor(mkostemp(pattern.data(), O_CLOEXEC));
  if (!output.owned_.valid()) return systemError(cannotWrite, errno);
  output.newFile_ = std::move(pattern);
  output.fd_ = output.owned_.get();
  if (fchmod(output.fd_, permissionsFor(exists ? &existing : nullptr)) != 0) {
    return systemError(cannotWrite, errno);
  }
  return output;
}

Output::Output(Output&& other) noexcept
    : where_(std::move(other.where_)),
      owned_(std::move(other.owned_)),
      fd_(std::exchange(other.fd_, -1)),
      target_(std::move(other.target_)),
      newFile_(std::exchange(other.newFile_, std::string())) {}

Output::~Output() {
  if (!newFile_.empty()) unlink(newFile_.c_str());
}

CliStatus Output::write(std::string_view bytes) {
  if (const int error = writeAll(fd_, bytes)) return systemError("cannot write " + where_, error);
  return {};
}

CliStatus Output::commit() {
  if (newFile_.empty()) {
    if (const int error = owned_.close()) return systemError("cannot write " + where_, error);
    return {};
  }
  // On the disk before the rename, so that a crash leaves the old file or the whole new one.
  if (fsync(fd_) != 0) return systemError("cannot write " + where_, errno);
  if (const int error = owned_.close()) return systemError("cannot write " + where_, error);
  if (std::rename(newFile_.c_str(), target_.c_str()) != 0) {
    return systemError("cannot write " + where_, errno);
  }
  newFile_.clear();
  return {};
}

CliStatus writeOutput(const std::string& path, std::u16string_view text, LineBreaks lineBreaks) {
  Result<Output, CliError> output = Output::open(path);
  if (!output.ok()) return output.error();
  CliStatus status;
  encodeUtf8(text, lineBreaks, [&](std::string_view block) {
    status = output.value().write(block);
    return status.ok();
  });
  if (!status.ok()) return status;
  return output.value().commit();
}

}  // namespace brelix
