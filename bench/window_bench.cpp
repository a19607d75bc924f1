// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// Encript and Decript through the boxes of the window, beside the engine alone on the same
// text, for messages of ordinary lines and of one single line. A window iteration is the whole
// click: the boxes read, the pipeline run, the result box written, laid out and painted.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdint>
#include <string>

#include "bench/sample_text.h"
#include "cipher/alphabet.h"
#include "message/pipeline.h"
#include "ui/form1.h"
#include "ui/toolkit.h"

namespace {

using brelix::ui::Form1;

constexpr std::int64_t kLines = 0;
constexpr std::int64_t kSingleLine = 1;

// `size` characters of the benchmarks' ordinary text: with kLines in its lines, each ended by
// CR LF as the window's boxes hand them over; with kSingleLine on one line, its line breaks
// turned into spaces.
std::u16string makeMessage(std::int64_t size, std::int64_t shape) {
  std::u16string text;
  for (char c : brelix::sampleText(static_cast<std::size_t>(size))) {
    if (c != '\n') {
      text += static_cast<char16_t>(c);
    } else if (shape == kLines) {
      text += u"\r\n";
    } else {
      text += u' ';
    }
  }
  return text;
}

struct Keys {
  std::u16string group = u"Heron#2";
  std::u16string day = u"Fri; 08/6";
  brelix::CipherState state;
  Keys() { state = brelix::makeCipherState(group, day).value(); }
};

std::u16string cipherOf(const std::u16string& message) {
  Keys keys;
  return brelix::EncryptMessage(keys.state, message, keys.group, keys.day).value().cipherText;
}

// A shown window with `text` in box `input`; each click of `button` is one iteration.
void clickThroughTheWindow(benchmark::State& state, const char* input, const char* button,
                           const std::u16string& text) {
  Form1 window{brelix::ui::InitialKeys{}};
  window.show();
  QCoreApplication::processEvents();
  brelix::ui::setBoxText(*window.findChild<QPlainTextEdit*>(QLatin1String(input)), text);
  auto* command = window.findChild<QPushButton*>(QLatin1String(button));
  command->click();  // the first click may edit the message; the timed ones start from there
  QCoreApplication::processEvents();
  for (auto _ : state) {
    command->click();
    window.repaint();
    QCoreApplication::processEvents();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_WindowEncript(benchmark::State& state) {
  clickThroughTheWindow(state, "SrcMsg", "Command1", makeMessage(state.range(0), state.range(1)));
}

void BM_WindowDecript(benchmark::State& state) {
  clickThroughTheWindow(state, "Cypher", "Command2",
                        cipherOf(makeMessage(state.range(0), state.range(1))));
}

void BM_EngineEncrypt(benchmark::State& state) {
  const Keys keys;
  const std::u16string message = makeMessage(state.range(0), state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(brelix::EncryptMessage(keys.state, message, keys.group, keys.day));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(message.size()));
}

void BM_EngineDecrypt(benchmark::State& state) {
  const Keys keys;
  const std::u16string cipher = cipherOf(makeMessage(state.range(0), state.range(1)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        brelix::DecryptMessage(keys.state, cipher, true, keys.group, keys.day));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(cipher.size()));
}

// The parts of a window click on their own, to tell where its time goes.
void BM_BoxSetAndPaint(benchmark::State& state) {
  Form1 window{brelix::ui::InitialKeys{}};
  window.show();
  auto& box = *window.findChild<QPlainTextEdit*>(QStringLiteral("Cypher"));
  const std::u16string cipher = cipherOf(makeMessage(state.range(0), state.range(1)));
  for (auto _ : state) {
    brelix::ui::setBoxText(box, cipher);
    window.repaint();
    QCoreApplication::processEvents();
  }
}

void BM_BoxRead(benchmark::State& state) {
  Form1 window{brelix::ui::InitialKeys{}};
  auto& box = *window.findChild<QPlainTextEdit*>(QStringLiteral("Cypher"));
  brelix::ui::setBoxText(box, cipherOf(makeMessage(state.range(0), state.range(1))));
  for (auto _ : state) benchmark::DoNotOptimize(brelix::ui::boxText(box));
}

void sizesAndShapes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"chars", "single_line"});
  for (std::int64_t size : {100'000, 1'000'000}) {
    for (std::int64_t shape : {kLines, kSingleLine}) benchmark->Args({size, shape});
  }
  benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_WindowEncript)->Apply(sizesAndShapes);
BENCHMARK(BM_EngineEncrypt)->Apply(sizesAndShapes);
BENCHMARK(BM_WindowDecript)->Apply(sizesAndShapes);
BENCHMARK(BM_EngineDecrypt)->Apply(sizesAndShapes);
BENCHMARK(BM_BoxSetAndPaint)->Apply(sizesAndShapes);
BENCHMARK(BM_BoxRead)->Apply(sizesAndShapes);

}  // namespace

int main(int argc, char* argv[]) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
