#pragma once

// brelix-cli's input: the bytes of a file or of standard input, held whole for the engine's
// streaming form (cipher/stream.h), which reads them twice.
//
// A regular file is mapped, not copied, and gives back its pages as the passes go over them; a
// pipe, a terminal or any other kind of file is read as raw bytes into large blocks. The text is
// never held as 16-bit characters.
//
// A mapped file that another program cuts short while it is read would end the process on
// SIGBUS. The size is checked once the file is mapped and again at the end; a SIGBUS from the
// mapping in between ends the run with the same one-line error and status 1.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cipher/result.h"
#include "cipher/stream.h"
#include "cli/cli_error.h"
#include "cli/file_descriptor.h"

namespace brelix {

// The input's name in messages: "standard input" for "-", otherwise the quoted file name.
std::string inputName(const std::string& path);

class Input {
 public:
  // Opens the input named by `path` ("-": standard input; the name's bytes as given) and takes
  // its bytes in. Fails with status 1 when it cannot be opened or read, or when a file grows
  // shorter meanwhile.
  static Result<Input, CliError> open(const std::string& path);

  Input(Input&& other) noexcept;
  Input& operator=(Input&&) = delete;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input();

  // For the streaming form. REQUIRES: this Input outlives the run.
  StreamInput streamInput() const;

  // Fails when a mapped file is shorter now than when it was mapped.
  CliStatus checkUnchanged() const;

  // An invalid byte, as the streaming form reports it.
  CliError invalidUtf8(std::uint64_t offset) const;

  const std::string& where() const { return where_; }

 private:
  Input() = default;
  void giveBack(std::uint64_t begin, std::uint64_t end) const;

  std::string where_;
  std::vector<std::unique_ptr<char[]>> blocks_;  // read into
  std::vector<std::string_view> views_;          // the bytes: the blocks, or the mapping
  void* mapping_ = nullptr;                      // when mapped
  std::size_t mappingSize_ = 0;
  std::size_t mappingSkip_ = 0;   // bytes of the first page before the input's first byte
  FileDescriptor owned_;          // what this input opened itself
  int fd_ = -1;                   // the file read or mapped: owned_, or standard input
  std::uint64_t mappedSize_ = 0;  // the file's size when it was mapped
};

}  // namespace brelix
