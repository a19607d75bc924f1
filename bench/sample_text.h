#pragma once

// Ordinary text for the benchmarks: English words, spaces and some punctuation, in lines of
// about 60 to 75 characters, each ended by LF. The same size always gives the same text.

#include <cstddef>
#include <string>

namespace brelix {

// Exactly `bytes` bytes of ASCII; the last one is LF when bytes > 0, and no line is empty.
std::string sampleText(std::size_t bytes);

}  // namespace brelix
