// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// EncryptMessage and DecryptMessage on 1 KiB, 1 MiB and 64 MiB of ordinary text with line
// breaks, beside a plain copy of the same text in the same run; also encryptInPlace and
// decryptInPlace, the forms brelix-cli uses. At the end, one line per size gives the ratios
// engine / copy of the real time per iteration.
//
// The copy is what the pipelines cannot do without: a new string holding the text. Each of
// the three takes the same message (16-bit, CR LF line breaks), and throughput counts the
// message's UTF-8 bytes.
//
// Then the forms over UTF-8 bytes, as brelix-cli runs them: the streaming form (encryptStream,
// decryptStream; on all cores, and on one thread), beside what brelix-cli did before it (the
// bytes decoded into a 16-bit text, the in-place pipeline, the text encoded again), on the
// ordinary text and on text with accented letters and emoji. The output goes to a sink that
// drops it.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/sample_text.h"
#include "cipher/alphabet.h"
#include "cli/text_io.h"
#include "cli/utf8_encoding.h"
#include "message/pipeline.h"
#include "speed/stream.h"

namespace {

constexpr std::int64_t kSizes[] = {std::int64_t{1} << 10, std::int64_t{1} << 20,
                                   std::int64_t{64} << 20};

struct Texts {
  brelix::CipherState state;
  std::u16string groupKey = u"Heron#2";
  std::u16string dayKey = u"Fri; 08/6";
  std::u16string message;
  std::u16string cipherText;
  std::string messageBytes;  // UTF-8, LF line breaks
  std::string cipherBytes;
  std::string accentedBytes;
};

// Built on first use, so that a filtered run does not pay for the large texts.
const Texts& texts(std::int64_t bytes) {
  static std::map<std::int64_t, Texts> cache;
  auto [it, added] = cache.try_emplace(bytes);
  Texts& t = it->second;
  if (added) {
    t.state = brelix::makeCipherState(t.groupKey, t.dayKey).value();
    t.message = brelix::decodeUtf8(brelix::sampleText(static_cast<std::size_t>(bytes)),
                                   brelix::LineBreaks::kTranslated)
                    .value();
    t.cipherText =
        brelix::EncryptMessage(t.state, t.message, t.groupKey, t.dayKey).value().cipherText;
    t.messageBytes = brelix::sampleText(static_cast<std::size_t>(bytes));
    t.cipherBytes = brelix::encodeUtf8(t.cipherText, brelix::LineBreaks::kTranslated);
    t.accentedBytes = brelix::accentedSampleText(static_cast<std::size_t>(bytes));
  }
  return t;
}

void BM_Copy(benchmark::State& state) {
  const Texts& t = texts(state.range(0));
  for (auto _ : state) {
    std::u16string copy(t.message);
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_EncryptMessage(benchmark::State& state) {
  const Texts& t = texts(state.range(0));
  for (auto _ : state) {
    auto result = brelix::EncryptMessage(t.state, t.message, t.groupKey, t.dayKey);
    benchmark::DoNotOptimize(result.value().cipherText.data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecryptMessage(benchmark::State& state) {
  const Texts& t = texts(state.range(0));
  for (auto _ : state) {
    auto result = brelix::DecryptMessage(t.state, t.cipherText, true, t.groupKey, t.dayKey);
    benchmark::DoNotOptimize(result.value().data());
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The forms that brelix-cli uses, in the caller's buffer; the text is put back between
// iterations, untimed.
void BM_EncryptInPlace(benchmark::State& state) {
  const Texts& t = texts(state.range(0));
  std::u16string text = t.message;
  for (auto _ : state) {
    benchmark::DoNotOptimize(brelix::encryptInPlace(t.state, text, t.groupKey, t.dayKey).ok());
    state.PauseTiming();
    text.assign(t.message);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_DecryptInPlace(benchmark::State& state) {
  const Texts& t = texts(state.range(0));
  std::u16string text = t.cipherText;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        brelix::decryptInPlace(t.state, text, true, t.groupKey, t.dayKey).ok());
    state.PauseTiming();
    text.assign(t.cipherText);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

class DroppingSink : public brelix::StreamSink {
 public:
  brelix::SinkStatus start(std::uint64_t) override { return {}; }
  brelix::SinkStatus write(std::uint64_t, std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    return {};
  }
};

enum class Input { kMessage, kCipherText, kAccented };

const std::string& bytesOf(const Texts& t, Input input) {
  return input == Input::kMessage      ? t.messageBytes
         : input == Input::kCipherText ? t.cipherBytes
                                       : t.accentedBytes;
}

// range(0): size; range(1): Input; range(2): threads (0: all cores).
void streamed(benchmark::State& state, bool decrypt) {
  const Texts& t = texts(state.range(0));
  const std::string_view bytes = bytesOf(t, static_cast<Input>(state.range(1)));
  brelix::StreamInput input;
  input.blocks = {&bytes, 1};
  brelix::StreamOptions options;
  options.threads = static_cast<unsigned>(state.range(2));
  options.threadUnit = 0;  // exactly that many threads
  DroppingSink sink;
  for (auto _ : state) {
    const brelix::StreamStatus status =
        decrypt ? brelix::decryptStream(t.state, input, brelix::LineBreaks::kTranslated, true,
                                        t.groupKey, t.dayKey, sink, options)
                : brelix::encryptStream(t.state, input, brelix::LineBreaks::kTranslated, t.groupKey,
                                        t.dayKey, sink, options);
    benchmark::DoNotOptimize(status.ok());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_EncryptStream(benchmark::State& state) {
  streamed(state, false);
}
void BM_DecryptStream(benchmark::State& state) {
  streamed(state, true);
}

// What brelix-cli did before the streaming form, from the same bytes to the same sink.
void inMemoryBytes(benchmark::State& state, bool decrypt) {
  const Texts& t = texts(state.range(0));
  const std::string_view bytes = bytesOf(t, static_cast<Input>(state.range(1)));
  DroppingSink sink;
  for (auto _ : state) {
    std::u16string text = brelix::decodeUtf8(bytes, brelix::LineBreaks::kTranslated).value();
    const brelix::Status status =
        decrypt ? brelix::decryptInPlace(t.state, text, true, t.groupKey, t.dayKey)
                : brelix::encryptInPlace(t.state, text, t.groupKey, t.dayKey);
    benchmark::DoNotOptimize(status.ok());
    brelix::encodeUtf8(text, brelix::LineBreaks::kTranslated,
                       [&sink](std::string_view block) { return sink.write(0, block).ok(); });
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_EncryptBytesInMemory(benchmark::State& state) {
  inMemoryBytes(state, false);
}
void BM_DecryptBytesInMemory(benchmark::State& state) {
  inMemoryBytes(state, true);
}

void byteSizes(benchmark::internal::Benchmark* b, Input input, bool threads) {
  for (std::int64_t size : kSizes) {
    if (threads) {
      b->Args({size, static_cast<std::int64_t>(input), 0});
      b->Args({size, static_cast<std::int64_t>(input), 1});
    } else {
      b->Args({size, static_cast<std::int64_t>(input)});
    }
  }
  b->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void sizes(benchmark::internal::Benchmark* b) {
  for (std::int64_t size : kSizes) b->Arg(size);
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_Copy)->Apply(sizes);
BENCHMARK(BM_EncryptMessage)->Apply(sizes);
BENCHMARK(BM_DecryptMessage)->Apply(sizes);
BENCHMARK(BM_EncryptInPlace)->Apply(sizes);
BENCHMARK(BM_DecryptInPlace)->Apply(sizes);
BENCHMARK(BM_EncryptStream)->Apply([](auto* b) { byteSizes(b, Input::kMessage, true); });
BENCHMARK(BM_DecryptStream)->Apply([](auto* b) { byteSizes(b, Input::kCipherText, true); });
BENCHMARK(BM_EncryptStream)->Apply([](auto* b) { byteSizes(b, Input::kAccented, true); });
BENCHMARK(BM_EncryptBytesInMemory)->Apply([](auto* b) { byteSizes(b, Input::kMessage, false); });
BENCHMARK(BM_DecryptBytesInMemory)->Apply([](auto* b) { byteSizes(b, Input::kCipherText, false); });
BENCHMARK(BM_EncryptBytesInMemory)->Apply([](auto* b) { byteSizes(b, Input::kAccented, false); });

// A run that stopped on an error (or, from Google Benchmark 1.8 on, was skipped) has no time to
// compare. 1.8 put `skipped` in the place of `error_occurred`: Debian 12 has 1.7, Debian 13 1.9.
template <typename BenchmarkRun>
bool timed(const BenchmarkRun& run) {
  if constexpr (requires { run.error_occurred; }) {
    return !run.error_occurred;
  } else {
    return !static_cast<bool>(run.skipped);
  }
}

// Keeps the real time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as the library's own console output does.
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && timed(run)) {
        times_[run.benchmark_name()] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void printRatios() const {
    for (std::int64_t size : kSizes) {
      const auto time = [this, size](std::string name) {
        const auto found = times_.find(name.append("/").append(std::to_string(size)));
        return found == times_.end() ? 0.0 : found->second;
      };
      const double copy = time("BM_Copy");
      if (copy == 0) continue;
      std::printf("engine / copy at %7lld KiB:", static_cast<long long>(size >> 10));
      for (const char* name :
           {"BM_EncryptMessage", "BM_DecryptMessage", "BM_EncryptInPlace", "BM_DecryptInPlace"}) {
        const double engine = time(name);
        if (engine != 0) std::printf("  %s %.1f", name + 3, engine / copy);
      }
      std::printf("\n");
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
