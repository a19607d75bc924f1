// SPDX-FileCopyrightText: 2026 The Brelix developers
// SPDX-License-Identifier: MIT
#pragma once

// The two message pipelines: the outgoing message to cipher text (Encript) and cipher text to
// the incoming message (Decript). Line breaks are CR LF pairs; a lone CR or LF is an ordinary
// control character and is copied to its place.
//
// Encryption: leading CR LF pairs are dropped and every grave accent becomes an apostrophe (the
// edited message, which goes back into the outgoing box); then "~" and every code above it fold
// to the grave accent, trailing blank lines are cut to one line break (the layout), and every
// printable character of the layout is enciphered in place.
// Example: u"\r\nab`c\r\n\r\n" gives the edited message u"ab'c\r\n\r\n" and a cipher text of
// four cipher characters followed by one CR LF.
//
// Decryption: with Web Fix every space is removed; leading CR LF pairs are dropped; the text is
// made to end in exactly one CR LF; the printable characters are deciphered; a deciphered run of
// exactly 8 characters loses its trailing spaces; grave accents become "~"; control characters
// stay at their places.

#include <string>
#include <string_view>

#include "cipher/alphabet.h"
#include "cipher/result.h"

namespace brelix {

struct EncryptedMessage {
  std::u16string editedMessage;  // the new text of the outgoing-message box
  std::u16string cipherText;
};

// REQUIRES: state holds both keyed alphabets, derived from groupKey and dayKey.
// Fails only when a key is refused.
Result<EncryptedMessage> EncryptMessage(const CipherState& state, std::u16string_view message,
                                        std::u16string_view groupKey, std::u16string_view dayKey);

// REQUIRES: as EncryptMessage. Any text is accepted.
// Fails only when a key is refused.
Result<std::u16string> DecryptMessage(const CipherState& state, std::u16string_view cipherText,
                                      bool webFix, std::u16string_view groupKey,
                                      std::u16string_view dayKey);

// The same pipelines in the caller's buffer, for large texts: `text` becomes the cipher text
// (the edited message is not kept) or the incoming message. On failure `text` is unchanged.
Status encryptInPlace(const CipherState& state, std::u16string& text, std::u16string_view groupKey,
                      std::u16string_view dayKey);
Status decryptInPlace(const CipherState& state, std::u16string& text, bool webFix,
                      std::u16string_view groupKey, std::u16string_view dayKey);

// Steps of the encryption pipeline, shared by both forms above.
// Drops leading CR LF pairs and turns every grave accent into an apostrophe.
void editMessage(std::u16string& message);

}  // namespace brelix
