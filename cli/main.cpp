// brelix-cli: the command-line front end of Brelix, on the same engine as the window.
//
// Exit status 0 on success, 1 when an input, a file or a key is refused, 2 for a wrong command
// line. On an error nothing is written to the output, and one line on standard error says what
// is wrong and where.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "brelix/version.h"
#include "cipher/alphabet.h"
#include "cipher/pipeline.h"
#include "cli/text_io.h"
#include "settings/key_settings.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace brelix {
namespace {

constexpr int kExitRefused = 1;
constexpr int kExitUsage = 2;

// Big enough to keep system calls rare, small enough to stay in the cache while it is decoded.
constexpr qint64 kReadChunkSize = qint64{1} << 17;

// Ends the run with an exit status and one line for standard error.
struct Failure {
  int status;
  std::string message;
};

enum class Command { kEncrypt, kDecrypt };

struct Options {
  Command command = Command::kEncrypt;
  QString inputPath;   // empty: standard input
  QString outputPath;  // empty: standard output
  QString groupKeyPath;
  QString dayKeyPath;
  bool webFix = true;
  LineBreaks lineBreaks = LineBreaks::kDesktop;
};

struct Key {
  std::u16string text;
  std::string where;  // for messages
};

constexpr char kDescription[] =
    "Turns a text message into printable cipher text and back, as the Brelix window does.\n"
    "\n"
    "Each key comes from the first of: --grok-file / --kod-file; the environment variable\n"
    "BRELIX_GROK / BRELIX_KOD (set but empty is an empty key); InitialGroupKey /\n"
    "InitialKeyOfTheDay in the settings file ~/.config/Brelix/brelix.conf; the defaults\n"
    "\"Heron#2\" and \"Fri; 08/6\". An empty key gets the window's fill-in text.\n"
    "\n"
    "Exit status: 0 done, 1 input, file or key refused, 2 wrong command line.";

Failure usageError(const QString& what) {
  return {kExitUsage, what.toStdString() + " Try 'brelix-cli --help'."};
}

Options parseArguments(const QCoreApplication& app) {
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  parser.addPositionalArgument(QStringLiteral("command"),
                               QStringLiteral("encrypt: message to cipher text. "
                                              "decrypt: cipher text to message."),
                               QStringLiteral("encrypt|decrypt"));
  parser.addPositionalArgument(QStringLiteral("FILE"),
                               QStringLiteral("The input (UTF-8); standard input without it."),
                               QStringLiteral("[FILE]"));
  const QCommandLineOption output(QStringList{QStringLiteral("o"), QStringLiteral("output")},
                                  QStringLiteral("Write to FILE instead of standard output."),
                                  QStringLiteral("FILE"));
  const QCommandLineOption groupKeyFile(
      QStringLiteral("grok-file"),
      QStringLiteral("Read the group key (GROK) from PATH (UTF-8, one final line break "
                     "removed)."),
      QStringLiteral("PATH"));
  const QCommandLineOption dayKeyFile(QStringLiteral("kod-file"),
                                      QStringLiteral("Read the key of the day (KOD) from PATH."),
                                      QStringLiteral("PATH"));
  const QCommandLineOption noWebFix(
      QStringLiteral("no-web-fix"),
      QStringLiteral("decrypt: keep the spaces of the cipher text instead of dropping them."));
  const QCommandLineOption exact(
      QStringLiteral("exact"),
      QStringLiteral("Translate no line breaks. Without it LF or CR LF is read as a line "
                     "break, and a line break is written as LF."));
  parser.addOptions({output, groupKeyFile, dayKeyFile, noWebFix, exact});
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();

  if (!parser.parse(app.arguments())) throw usageError(parser.errorText());
  if (parser.isSet(help)) parser.showHelp(0);
  if (parser.isSet(version)) parser.showVersion();

  const QStringList positional = parser.positionalArguments();
  if (positional.isEmpty()) throw usageError(QStringLiteral("No command given."));
  if (positional.size() > 2) {
    throw usageError(QStringLiteral("Unexpected argument '%1'.").arg(positional[2]));
  }
  Options options;
  if (positional[0] == QLatin1String("encrypt")) {
    options.command = Command::kEncrypt;
  } else if (positional[0] == QLatin1String("decrypt")) {
    options.command = Command::kDecrypt;
  } else {
    throw usageError(QStringLiteral("Unknown command '%1'.").arg(positional[0]));
  }
  if (parser.isSet(noWebFix) && options.command == Command::kEncrypt) {
    throw usageError(QStringLiteral("--no-web-fix applies to decrypt only."));
  }
  if (positional.size() == 2) options.inputPath = positional[1];
  options.outputPath = parser.value(output);
  options.groupKeyPath = parser.value(groupKeyFile);
  options.dayKeyPath = parser.value(dayKeyFile);
  options.webFix = !parser.isSet(noWebFix);
  options.lineBreaks = parser.isSet(exact) ? LineBreaks::kExact : LineBreaks::kDesktop;
  // An option given with an empty value would otherwise mean "not given".
  for (const QCommandLineOption* option : {&output, &groupKeyFile, &dayKeyFile}) {
    if (parser.isSet(*option) && parser.value(*option).isEmpty()) {
      throw usageError(QStringLiteral("--%1 needs a file name.").arg(option->names().last()));
    }
  }
  return options;
}

Failure invalidUtf8(const std::string& where, std::uint64_t offset) {
  return {kExitRefused, where + ": invalid UTF-8 at byte offset " + std::to_string(offset)};
}

// Room for the text that `bytes` of UTF-8 decode to: never more 16-bit values than bytes, plus
// the CR that each LF may gain. Only the part that is written costs memory.
void reserveText(std::u16string& text, qint64 bytes, LineBreaks lineBreaks) {
  if (bytes <= 0) return;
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

// Reads all of an open file as UTF-8.
void readText(QFile& file, const std::string& where, LineBreaks lineBreaks, std::u16string& text) {
  text.clear();
  if (!file.isSequential()) reserveText(text, file.size(), lineBreaks);
  Utf8Reader reader(lineBreaks, text);
  // A regular file is decoded where it lies in the page cache, without a copy. Were it cut short
  // meanwhile, the process would end on SIGBUS before any output is opened.
  if (!file.isSequential() && file.size() > 0) {
    if (const uchar* bytes = file.map(0, file.size())) {
      const auto size = static_cast<std::size_t>(file.size());
#if defined(__linux__) && defined(MADV_POPULATE_READ)
      // One call maps every page, instead of a fault per few pages.
      madvise(const_cast<uchar*>(bytes), size, MADV_POPULATE_READ);
#endif
      const bool decoded =
          reader.feed(std::string_view(reinterpret_cast<const char*>(bytes), size)) &&
          reader.finish();
      file.unmap(const_cast<uchar*>(bytes));
      if (!decoded) throw invalidUtf8(where, reader.errorOffset());
      return;
    }
  }
  std::string chunk(static_cast<std::size_t>(kReadChunkSize), '\0');
  for (;;) {
    const qint64 got = file.read(chunk.data(), kReadChunkSize);
    if (got < 0) {
      throw Failure{kExitRefused, "cannot read " + where + ": " + file.errorString().toStdString()};
    }
    if (got == 0) break;
    if (!reader.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)))) {
      throw invalidUtf8(where, reader.errorOffset());
    }
  }
  if (!reader.finish()) throw invalidUtf8(where, reader.errorOffset());
}

void readFile(const QString& path, const std::string& where, LineBreaks lineBreaks,
              std::u16string& text) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw Failure{kExitRefused, "cannot open " + where + ": " + file.errorString().toStdString()};
  }
  readText(file, where, lineBreaks, text);
}

Key readKey(KeyRole role, const QString& path) {
  const bool group = role == KeyRole::kGroup;
  Key key;
  if (!path.isEmpty()) {
    key.where = path.toStdString() + (group ? " (--grok-file)" : " (--kod-file)");
    readFile(path, key.where, LineBreaks::kExact, key.text);
    // A key file is a text file, and editors end its line.
    if (key.text.ends_with(u"\r\n")) {
      key.text.resize(key.text.size() - 2);
    } else if (key.text.ends_with(u'\n')) {
      key.text.pop_back();
    }
    return key;
  }
  const char* variable = group ? "BRELIX_GROK" : "BRELIX_KOD";
  if (const char* value = std::getenv(variable)) {
    key.where = variable;
    std::uint64_t offset = 0;
    if (!decodeUtf8(value, LineBreaks::kExact, key.text, &offset)) {
      throw invalidUtf8(key.where, offset);
    }
    return key;
  }
  Result<InitialKey, SettingsError> setting = readInitialKey(role);
  if (!setting.ok()) {
    throw Failure{kExitRefused, setting.error().where + ": " + setting.error().message};
  }
  key.where = std::move(setting.value().where);
  key.text = std::move(setting.value().text);
  return key;
}

void readInput(const Options& options, std::u16string& text) {
  if (!options.inputPath.isEmpty()) {
    readFile(options.inputPath, options.inputPath.toStdString(), options.lineBreaks, text);
    return;
  }
  QFile in;
  if (!in.open(fileno(stdin), QIODevice::ReadOnly | QIODevice::Unbuffered)) {
    throw Failure{kExitRefused, "cannot read standard input: " + in.errorString().toStdString()};
  }
  readText(in, "standard input", options.lineBreaks, text);
}

// Writes the text into an open file, in blocks.
bool writeText(QFileDevice& file, LineBreaks lineBreaks, const std::u16string& text) {
  return encodeUtf8(text, lineBreaks, [&file](std::string_view block) {
    return file.write(block.data(), static_cast<qint64>(block.size())) ==
           static_cast<qint64>(block.size());
  });
}

Failure cannotWrite(const std::string& where, const QFileDevice& file) {
  return {kExitRefused, "cannot write " + where + ": " + file.errorString().toStdString()};
}

void writeOutput(const Options& options, const std::u16string& text) {
  constexpr QIODevice::OpenMode kWrite = QIODevice::WriteOnly | QIODevice::Unbuffered;
  const std::string where =
      options.outputPath.isEmpty() ? "standard output" : options.outputPath.toStdString();
  const QFileInfo target(options.outputPath);
  if (options.outputPath.isEmpty() || (target.exists() && !target.isFile())) {
    // Standard output, or a device, pipe or socket named by -o (/dev/null, a FIFO): written
    // into, never replaced.
    QFile file;
    bool opened = false;
    if (options.outputPath.isEmpty()) {
      opened = file.open(fileno(stdout), kWrite);
    } else {
      file.setFileName(options.outputPath);
      opened = file.open(kWrite);
    }
    if (!opened || !writeText(file, options.lineBreaks, text)) throw cannotWrite(where, file);
    return;
  }
  // A file is written beside its place and renamed over it only once complete: an error leaves
  // no part of the output behind, and an existing file stays as it was.
  QSaveFile file(options.outputPath);
  if (!file.open(kWrite) || !writeText(file, options.lineBreaks, text) || !file.commit()) {
    throw cannotWrite(where, file);
  }
}

void run(const Options& options) {
  // Keys first: they are small, and a refused key should not wait for a large input.
  Key groupKey = readKey(KeyRole::kGroup, options.groupKeyPath);
  Key dayKey = readKey(KeyRole::kDay, options.dayKeyPath);
  Result<CipherState> state = MakeCipherState(groupKey.text, dayKey.text);
  if (!state.ok()) {
    const Key& refused = state.error() == CipherError::kDayKeyTooLong ? dayKey : groupKey;
    throw Failure{kExitRefused, refused.where + ": " + std::string(errorMessage(state.error()))};
  }

  std::u16string text;
  readInput(options, text);
  const Status status =
      options.command == Command::kEncrypt
          ? EncryptInPlace(state.value(), text, groupKey.text, dayKey.text)
          : DecryptInPlace(state.value(), text, options.webFix, groupKey.text, dayKey.text);
  if (!status.ok()) throw Failure{kExitRefused, std::string(errorMessage(status.error()))};
  writeOutput(options, text);
}

}  // namespace
}  // namespace brelix

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("brelix-cli"));
  QCoreApplication::setApplicationVersion(QStringLiteral(BRELIX_VERSION));
  try {
    brelix::run(brelix::parseArguments(app));
  } catch (const brelix::Failure& failure) {
    std::fprintf(stderr, "brelix-cli: %s\n", failure.message.c_str());
    return failure.status;
  }
  return 0;
}
