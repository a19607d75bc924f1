// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
// The vector loops against the plain ones, on the same inputs in the same process: every pair of
// bytes and many longer sequences at the edges of a 128-byte piece (across the 16-byte halves
// and the 32- and 64-byte blocks), random texts, every writing rule and starting step. Where the
// processor has AVX-512 VBMI2, kAvx2Kernels hands its work to the 64-byte loops; the noavx2 runs
// of these tests check the 32-byte ones.

#include "speed/kernels.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cipher/alphabet.h"
#include "cipher/layout_cipher.h"
#include "cipher/run.h"
#include "speed/cpu_features.h"

namespace brelix {
namespace {

#if BRELIX_HAVE_AVX2_KERNELS

bool haveAvx2() {
  return __builtin_cpu_supports("avx2");
}

void expectSameScan(const std::string& piece, char next) {
  const Utf8Scan a = kAvx2Kernels.scanUtf8(piece, next);
  const Utf8Scan p = kPlainKernels.scanUtf8(piece, next);
  ASSERT_EQ(a.error, p.error) << "piece of " << piece.size() << " bytes";
  if (p.error) return;
  EXPECT_EQ(a.counts.printable, p.counts.printable);
  EXPECT_EQ(a.counts.spaces, p.counts.spaces);
  EXPECT_EQ(a.counts.controls, p.counts.controls);
  EXPECT_EQ(a.counts.crBeforeLf, p.counts.crBeforeLf);
}

TEST(KernelsTest, ScanAgreesOnEveryPairOfBytesAtTheBlockEdges) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::string piece(128, 'x');
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      for (std::size_t at : {14u, 15u, 31u, 62u, 63u, 126u}) {
        std::string p = piece;
        p[at] = static_cast<char>(a);
        p[at + 1] = static_cast<char>(b);
        expectSameScan(p, '\n');
      }
    }
  }
}

TEST(KernelsTest, ScanAgreesOnLongerSequences) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(3);
  const std::string piece(128, 'y');
  // Leads of three and four bytes with every second byte, and random bytes after.
  for (int lead = 0xE0; lead <= 0xF7; ++lead) {
    for (int second = 0; second < 256; ++second) {
      for (int round = 0; round < 8; ++round) {
        std::string p = piece;
        const std::size_t at = random() % 126;
        p[at] = static_cast<char>(lead);
        p[at + 1] = static_cast<char>(second);
        for (std::size_t k = at + 2; k < std::min<std::size_t>(at + 4, 128); ++k) {
          p[k] = static_cast<char>(round % 2 ? 0x80 + random() % 64 : random() % 256);
        }
        expectSameScan(p, 0);
      }
    }
  }
}

// Valid UTF-8 of every length up to 300 bytes, from the characters that matter.
std::string randomUtf8(std::mt19937& random, std::size_t pieces) {
  static const std::vector<std::string> kPieces = {
      "a",
      "b",
      " ",
      "\r",
      "\n",
      "\r\n",
      "\t",
      "`",
      "~",
      "\x7f",
      "\xC3\xA9",
      "\xE2\x82\xAC",
      "\xF0\x9F\x98\x80",
      "\xF4\x8F\xBF\xBF",
      "\xC2\x80",
      "}",
      "!",
  };
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) text += kPieces[random() % kPieces.size()];
  return text;
}

TEST(KernelsTest, ScanAgreesOnRandomTexts) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(5);
  for (int round = 0; round < 2000; ++round) {
    std::string text = randomUtf8(random, random() % 120);
    if (round % 3 == 0 && !text.empty()) text[random() % text.size()] = static_cast<char>(0x80);
    expectSameScan(text, round % 2 ? '\n' : 0);
  }
}

// The block loops keep their counts in a byte for each place of a block and add them up now
// and then: pieces long enough for many such rounds, of the bytes that weigh most in each count
// (a four-byte sequence's lead stands for two values), and a mix.
TEST(KernelsTest, ScanAgreesOnLongPiecesOfOneKind) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(6);
  std::string mixed = randomUtf8(random, 6000);
  const std::string kinds[] = {"\xF0\x9F\x98\x80", "\xF4\x8F\xBF\xBF", " ", "\n", "\r\n", "\t", "a",
                               "\xC3\xA9",         "\xE2\x82\xAC"};
  for (const std::string& kind : kinds) {
    std::string piece;
    while (piece.size() < 40000) piece += kind;
    expectSameScan(piece, 0);
    expectSameScan(piece + mixed, '\n');
  }
  expectSameScan(mixed, 0);
}

struct AllTables {
  std::vector<LayoutCipher> tables;
};

const AllTables& allTables() {
  static const AllTables f = [] {
    AllTables built;
    std::u16string group = u"Heron#2";
    std::u16string day = u"Fri; 08/6";
    const CipherState state = makeCipherState(group, day).value();
    // Runs longer than the key stream's period, so that any starting step and any number of
    // characters after it belong to one run; shorter runs are the streaming form's tests'.
    for (std::size_t N : {9000u, 20000u}) {
      const KeySchedule schedule = buildKeySchedule(state, N, group, day).value();
      built.tables.push_back(encipherTables(schedule, N));
      built.tables.push_back(decipherTables(schedule, N));
    }
    return built;
  }();
  return f;
}

TEST(KernelsTest, TransformAgreesOnRandomTextsUnderEveryRule) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = randomUtf8(random, random() % 100);
    const LayoutCipher& tables = allTables().tables[random() % allTables().tables.size()];
    const TransformRules rules{round % 2 == 0, round % 4 < 2};
    const std::size_t step = random() % tables.period;
    const char next = round % 3 == 0 ? '\n' : 'a';
    std::string a(text.size(), '\0');
    std::string p(text.size(), '\0');
    a.resize(kAvx2Kernels.transformUtf8(tables, rules, text, next, step, a.data()));
    p.resize(kPlainKernels.transformUtf8(tables, rules, text, next, step, p.data()));
    ASSERT_EQ(a, p) << "round " << round;
  }
}

// The second pass's check: one pass that transforms and digests gives what the transform and
// the scan give on their own, in both forms, valid or not (a file changed under the run); on
// invalid pieces only the digest and the bound on what is written count.
TEST(KernelsTest, DigestAndTransformGiveWhatTheScanAndTheTransformGive) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string text = randomUtf8(random, random() % 200);
    const bool broken = round % 3 == 0 && !text.empty();
    if (broken) text[random() % text.size()] = static_cast<char>(0x80 + random() % 128);
    const LayoutCipher& tables = allTables().tables[random() % allTables().tables.size()];
    const TransformRules rules{round % 2 == 0, round % 4 < 2};
    const std::size_t step = random() % tables.period;
    const char next = round % 5 == 0 ? '\n' : 'a';
    const Utf8Digest expected = finishDigest({}, {}, text);
    std::string alone(text.size(), '\0');
    alone.resize(kPlainKernels.transformUtf8(tables, rules, text, next, step, alone.data()));
    for (const Kernels* kernels : {&kPlainKernels, &kAvx2Kernels}) {
      Utf8Digest digest;
      std::string out(text.size(), '\0');
      const std::size_t written =
          kernels->digestAndTransformUtf8(tables, rules, text, next, step, out.data(), &digest);
      ASSERT_LE(written, text.size()) << "round " << round;
      EXPECT_TRUE(digest == expected) << "round " << round;
      if (broken) continue;
      EXPECT_TRUE(kernels->scanUtf8(text, next).digest == expected) << "round " << round;
      ASSERT_EQ(out.substr(0, written), alone) << "round " << round;
    }
  }
}

// The digest against its definition, computed here word by word, and the changes it must see:
// any one byte, wherever it lies in its word or its group, and the pairs of changes that cancel
// out in a plain sum of the words (the same change undone in the next word, in the next group,
// in another lane). Sizes around the 32-byte groups and the AVX-512 loop's 64-byte blocks.
TEST(KernelsTest, TheDigestSeesTheChangesASumWouldMiss) {
  std::mt19937 random(12);
  const auto defined = [](std::string_view piece) {
    std::uint64_t s[4] = {}, w[4] = {};
    for (std::size_t g = 0; g < piece.size(); g += 32) {
      for (int lane = 0; lane < 4; ++lane) {
        std::uint64_t word = 0;
        for (int b = 0; b < 8; ++b) {
          const std::size_t at = g + static_cast<std::size_t>(lane * 8 + b);
          if (at < piece.size())
            word |= std::uint64_t{static_cast<unsigned char>(piece[at])} << (8 * b);
        }
        s[lane] += word;
        w[lane] += s[lane];
      }
    }
    Utf8Digest d;
    for (int lane = 0; lane < 4; ++lane) {
      d.sum += (2u * lane + 1) * s[lane];
      d.weighted += (2u * lane + 1) * w[lane];
    }
    return d;
  };
  const std::vector<const Kernels*> forms =
      haveAvx2() ? std::vector<const Kernels*>{&kPlainKernels, &kAvx2Kernels}
                 : std::vector<const Kernels*>{&kPlainKernels};
  for (const std::size_t size : {0u, 1u, 8u, 31u, 32u, 33u, 63u, 64u, 65u, 200u, 1000u}) {
    std::string text(size, 'a');
    for (char& c : text) c = static_cast<char>(32 + random() % 95);
    for (const Kernels* kernels : forms) {
      ASSERT_TRUE(kernels->scanUtf8(text, 0).digest == defined(text)) << "size " << size;
    }
    if (size == 0) continue;
    const Utf8Digest original = finishDigest({}, {}, text);
    struct Change {
      std::size_t at;
      int by;
      std::size_t undoneAt;  // npos: a change of one byte
    };
    constexpr std::size_t kOne = std::string::npos;
    std::vector<Change> changes;
    for (std::size_t at = 0; at < size; ++at) changes.push_back({at, 0x80, kOne});
    changes.push_back({size - 1, 1, kOne});
    for (const std::size_t apart : {8u, 32u, 64u}) {
      if (apart < size) changes.push_back({0, 1, apart});
    }
    if (size > 8) changes.push_back({size - 9, 1, size - 1});
    for (const Change& change : changes) {
      std::string changed = text;
      changed[change.at] = static_cast<char>(changed[change.at] + change.by);
      if (change.undoneAt != kOne) {
        changed[change.undoneAt] = static_cast<char>(changed[change.undoneAt] - change.by);
      }
      EXPECT_FALSE(finishDigest({}, {}, changed) == original)
          << "size " << size << ", byte " << change.at << " by " << change.by;
    }
  }
}

TEST(KernelsTest, LayoutTransformAgreesOnRandomTexts) {
  if (!haveAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  std::mt19937 random(8);
  for (int round = 0; round < 2000; ++round) {
    std::u16string text(random() % 150, u'a');
    for (char16_t& c : text) {
      const unsigned kind = random() % 8;
      c = kind == 0   ? static_cast<char16_t>(random() % 32)
          : kind == 1 ? static_cast<char16_t>(random())
                      : static_cast<char16_t>(32 + random() % 96);
    }
    const LayoutCipher& tables = allTables().tables[random() % allTables().tables.size()];
    const std::size_t step = random() % tables.period;
    std::u16string a = text;
    std::u16string p = text;
    kAvx2Kernels.transformLayout(tables, a.data(), a.size(), step);
    kPlainKernels.transformLayout(tables, p.data(), p.size(), step);
    ASSERT_EQ(a, p) << "round " << round;
  }
}

#endif

// The noavx2.<test> runs check the plain loops only if the switch reaches the choice.
TEST(KernelsTest, TheProgramRunsAvx2UnlessTheProcessorLacksItOrTheSwitchIsSet) {
#if BRELIX_HAVE_AVX2_KERNELS
  const bool avx2 =
      haveAvx2() && kernelCeiling(std::getenv("BRELIX_KERNELS")) != KernelWidth::kPlain;
  EXPECT_EQ(&kernels(), avx2 ? &kAvx2Kernels : &kPlainKernels);
#else
  EXPECT_EQ(&kernels(), &kPlainKernels);
#endif
}

// The plain scan on its own: the counts that the streaming form's N and output size come from.
TEST(KernelsTest, PlainScanCountsWhatTheTextHolds) {
  const Utf8Scan scan = kPlainKernels.scanUtf8("a \r\n\xC3\xA9\xF0\x9F\x98\x80\r\t\r", '\n');
  ASSERT_FALSE(scan.error);
  EXPECT_EQ(scan.counts.printable, 5u);  // a, space, e acute, a surrogate pair
  EXPECT_EQ(scan.counts.spaces, 1u);
  EXPECT_EQ(scan.counts.controls, 5u);
  EXPECT_EQ(scan.counts.crBeforeLf, 2u);  // the last CR stands before the LF after the piece
  EXPECT_EQ(kPlainKernels.scanUtf8("ab\xE2\x82", 0).error, 2u);
  EXPECT_EQ(kPlainKernels
                .scanUtf8("ab\xE2\x82"
                          "c",
                          0)
                .error,
            2u);
  EXPECT_EQ(kPlainKernels.scanUtf8("\xBF", 0).error, 0u);
}

}  // namespace
}  // namespace brelix
