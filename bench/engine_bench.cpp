// EncryptMessage and DecryptMessage on 1 KiB, 1 MiB and 64 MiB of ordinary text with line
// breaks, beside a plain copy of the same text in the same run; also EncryptInPlace and
// DecryptInPlace, the forms brelix-cli uses. At the end, one line per size gives the ratios
// engine / copy of the real time per iteration.
//
// The copy is what the pipelines cannot do without: a new string holding the text. Each of
// the three takes the same message (16-bit, CR LF line breaks), and throughput counts the
// message's UTF-8 bytes.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/sample_text.h"
#include "cipher/alphabet.h"
#include "cipher/pipeline.h"
#include "cli/text_io.h"

namespace {

constexpr std::int64_t kSizes[] = {std::int64_t{1} << 10, std::int64_t{1} << 20,
                                   std::int64_t{64} << 20};

struct Texts {
  brelix::CipherState state;
  std::u16string groupKey = u"Heron#2";
  std::u16string dayKey = u"Fri; 08/6";
  std::u16string message;
  std::u16string cipherText;
};

// Built on first use, so that a filtered run does not pay for the large texts.
const Texts& texts(std::int64_t bytes) {
  static std::map<std::int64_t, Texts> cache;
  auto [it, added] = cache.try_emplace(bytes);
  Texts& t = it->second;
  if (added) {
    t.state = brelix::MakeCipherState(t.groupKey, t.dayKey).value();
    std::uint64_t offset = 0;
    brelix::decodeUtf8(brelix::sampleText(static_cast<std::size_t>(bytes)),
                       brelix::LineBreaks::kDesktop, t.message, &offset);
    t.cipherText =
        brelix::EncryptMessage(t.state, t.message, t.groupKey, t.dayKey).value().cipherText;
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
    benchmark::DoNotOptimize(brelix::EncryptInPlace(t.state, text, t.groupKey, t.dayKey).ok());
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
        brelix::DecryptInPlace(t.state, text, true, t.groupKey, t.dayKey).ok());
    state.PauseTiming();
    text.assign(t.cipherText);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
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

// Keeps the real time per iteration of every run, for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, as the library's own console output does.
  RatioReporter() : ConsoleReporter(isatty(fileno(stdout)) ? OO_ColorTabular : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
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
