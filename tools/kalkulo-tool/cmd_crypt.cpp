// encrypt and decrypt: between the plain price-list text and data.vk.
// sign and keygen: the agency's signature of data.vk.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "commands.h"
#include "common.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/signature.h"
#include "platform/system.h"
#include "pricelist/load.h"

namespace kalkulo::tool {

namespace {

namespace fs = std::filesystem;

// Four commands work on whole files held in memory: encrypt and decrypt convert between plain text
// and data.vk, keygen makes a key pair, and sign writes the signature that decrypt checks against
// the public key. Each one checks its input before it creates any output. Encrypt, decrypt and
// sign all write through writeOutput, while keygen has its own path because its file must be
// private and new. The register function fills in options and stores the chosen action in `run`
// for later.
struct CryptOptions {
  std::string in;
  std::string out;
  KeyOptions keys;
};

// A view without a copy: the bytes must outlive the result.
std::string_view asText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Writes the bytes to OUT ("-" is standard output). A file is written under a
// temporary name next to it and renamed at the end, so a failure never leaves
// a half-written OUT behind.
bool writeOutput(const std::string& out, std::span<const std::uint8_t> bytes) {
  if (!outputIsWritable(out)) {
    return false;
  }
  if (out == "-") {
    // The bytes go straight to the descriptor, past the stream's buffer; text still waiting in
    // std::cout would otherwise come out after them.
    std::cout.flush();
    if (!writeAll(standardOutputDescriptor(), asText(bytes))) {
      std::cerr << "kalkulo-tool: cannot write to standard output: " << std::strerror(errno) << "\n";
      return false;
    }
    return true;
  }
  PartFile part;
  if (!part.create(fs::path(out))) {
    const fs::path target(out);
    // The temporary file is created beside OUT, so the message names the folder. A bare "data.vk"
    // has no parent path and is reported as ".".
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::cerr << "kalkulo-tool: " << out << ": cannot create a file in " << folder.string() << ": "
              << std::strerror(errno) << "\n";
    return false;
  }
  if (!part.write(asText(bytes))) {
    std::cerr << "kalkulo-tool: " << out << ": write error: " << std::strerror(errno) << "\n";
    return false;
  }
  if (part.place(true) != PartFile::Placed::Done) {
    std::cerr << "kalkulo-tool: " << out << ": cannot write: " << std::strerror(errno) << "\n";
    return false;
  }
  return true;
}

// OUT must not name IN: the input is never replaced by the output.
bool sameFile(const std::string& in, const std::string& out) {
  if (out == "-") {
    return false;
  }
  std::error_code ec;
  // Compares the files themselves, not the spelling, so "data.vk" and "./data.vk" are the same, as
  // are links to one file. An OUT that does not exist yet gives an error or false, and both mean a
  // different file.
  return fs::equivalent(in, out, ec) && !ec;
}

int runEncrypt(const CryptOptions& options) {
  if (sameFile(options.in, options.out)) {
    std::cerr << "kalkulo-tool: " << options.out << " is the input file; choose another output name\n";
    return ExitBadInput;
  }
  const std::optional<std::string> text = readWholeFile(options.in);
  if (!text) {
    return ExitBadInput;
  }
  if (!checkPlainText(options.in, *text)) {
    return ExitBadInput;
  }
  const std::optional<ResolvedKeys> keys = resolveKeys(options.keys);
  if (!keys) {
    return ExitBadInput;
  }
  const std::vector<std::uint8_t> cipher = encryptCts(bytesOf(*text), keys->cipher);
  // Ciphertext stealing keeps the length, so 1000 bytes of text must give 1000 enciphered bytes;
  // any other size is the sign of failure.
  if (cipher.size() != text->size()) {
    std::cerr << "kalkulo-tool: the cipher library failed\n";
    return ExitBadInput;
  }
  return writeOutput(options.out, cipher) ? ExitDone : ExitBadInput;
}

int runDecrypt(const CryptOptions& options) {
  if (sameFile(options.in, options.out)) {
    std::cerr << "kalkulo-tool: " << options.out << " is the input file; choose another output name\n";
    return ExitBadInput;
  }
  const std::optional<std::string> cipher = readWholeFile(options.in);
  if (!cipher) {
    return ExitBadInput;
  }
  const std::optional<ResolvedKeys> keys = resolveKeys(options.keys);
  // The order matters: the keys must exist before the public key is read from them, and the
  // signature covers the enciphered bytes, so nothing is decoded when that check fails.
  if (!keys || !checkFileSignature(options.in, *cipher, keys->publicKey)) {
    return ExitBadInput;
  }
  const std::vector<std::uint8_t> plain = decryptCts(bytesOf(*cipher), keys->cipher);
  if (plain.size() != cipher->size()) {
    std::cerr << "kalkulo-tool: the cipher library failed; nothing was decoded\n";
    return ExitBadInput;
  }
  std::u16string text;
  // Called for its verdict alone; `text` is not used afterwards. Deciphering with a wrong key
  // still gives bytes of the right length, so the size check above cannot notice it.
  if (priceListTextOf(std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), text) !=
      LoadFailure::None) {
    std::cerr << "kalkulo-tool: " << options.in
              << ": not a price list: the decoded text does not begin with \"dat\" (wrong key, or not enciphered?)\n";
    return ExitBadInput;
  }
  // All decoded bytes, so that decrypt gives back exactly what encrypt took.
  return writeOutput(options.out, plain) ? ExitDone : ExitBadInput;
}

// Shared by keygen and sign; keygen leaves `file` empty.
struct SignOptions {
  std::string privateKey;
  std::string file;
};

// Writes a new private key to PRIVATE (never over an existing file, readable
// by its owner only) and prints the public key.
int runKeygen(const SignOptions& options) {
  // The key is made before the file, so a failure here leaves no empty key file behind.
  const std::optional<SigningKey> key = generateSigningKey();
  if (!key) {
    std::cerr << "kalkulo-tool: the cipher library failed\n";
    return ExitBadInput;
  }
  const int fd = createPrivateFile(options.privateKey);
  if (fd < 0) {
    std::cerr << "kalkulo-tool: " << options.privateKey << ": cannot create: " << std::strerror(errno)
              << (errno == EEXIST ? " (a key is never overwritten)" : "") << "\n";
    return ExitBadInput;
  }
  const bool written = writeAll(fd, key->privatePem.view()) && syncFile(fd);
  // Saved at once, because closing and removing the file may overwrite the reason of a failed
  // write or sync.
  const int savedErrno = errno;
  // closeFile stands first so that the descriptor is closed even when writing failed; with the
  // operands swapped, `||` would skip it.
  if (!closeFile(fd) || !written) {
    std::error_code ec;
    // An incomplete key is useless, and leaving it would make the next keygen with this name
    // refuse to start.
    fs::remove(options.privateKey, ec);
    std::cerr << "kalkulo-tool: " << options.privateKey << ": write error: " << std::strerror(savedErrno) << "\n";
    return ExitBadInput;
  }
  // Printed last, so a public key is shown only once its private half has been written and synced.
  std::cout << toHex(key->publicKey) << "\n";
  return ExitDone;
}

// Writes FILE.sig, the signature of FILE's bytes.
int runSign(const SignOptions& options) {
  const std::optional<Secret> privatePem = readPrivateKeyFile(options.privateKey);
  // FILE is not read when the private key could not be, so the user sees one cause at a time.
  const std::optional<std::string> bytes = privatePem ? readWholeFile(options.file) : std::nullopt;
  if (!privatePem || !bytes) {
    return ExitBadInput;
  }
  switch (privateKeyProblem(*privatePem)) {
    case PrivateKeyProblem::NotEd25519:
      std::cerr << "kalkulo-tool: " << options.privateKey << ": not an Ed25519 private key (made by keygen)\n";
      return ExitBadInput;
    case PrivateKeyProblem::Encrypted:
      std::cerr << "kalkulo-tool: " << options.privateKey
                << ": the private key is protected by a passphrase, which kalkulo-tool never asks for; use a key "
                   "without one, as keygen makes it, and keep its file private\n";
      return ExitBadInput;
    case PrivateKeyProblem::None:
      break;
  }
  // Signs the bytes of FILE exactly as they stand. Encrypting again with changed text therefore
  // needs a new signature, since decrypt checks the signature against the enciphered bytes.
  const std::optional<SignatureBytes> signature = signBytes(*privatePem, bytesOf(*bytes));
  if (!signature) {
    std::cerr << "kalkulo-tool: the cipher library failed; nothing was signed\n";
    return ExitBadInput;
  }
  return writeOutput(signatureFileOf(options.file).string(), *signature) ? ExitDone : ExitBadInput;
}

// Sets up encrypt and decrypt, which take the same IN and OUT and differ in their texts and in
// `action`.
void addCommand(CLI::App& app, Action& run, const char* name, const char* description, const char* inHelp,
                const char* outHelp, int (*action)(const CryptOptions&)) {
  auto options = std::make_shared<CryptOptions>();
  CLI::App* command = app.add_subcommand(name, description);
  command->add_option("IN", options->in, inHelp)->required();
  command->add_option("OUT", options->out, outHelp)->required();
  // True for decrypt, which uses the public key; runEncrypt needs the cipher key alone.
  addKeyOptions(*command, options->keys, action != &runEncrypt);
  command->callback([&run, options, action] { run = [options, action] { return action(*options); }; });
}

}  // namespace

void registerCryptCommands(CLI::App& app, Action& run) {
  addCommand(app, run, "encrypt", "encipher a plain price-list text (UTF-8, beginning with \"dat\") into data.vk",
             "plain price-list text", "enciphered output file (\"-\" for standard output)", runEncrypt);
  addCommand(app, run, "decrypt", "decode data.vk back into its plain text, checking the \"dat\" signature",
             "enciphered price list (data.vk)", "plain output file (\"-\" for standard output)", runDecrypt);

  auto keygen = std::make_shared<SignOptions>();
  CLI::App* command = app.add_subcommand("keygen", "make the agency's signing key: writes PRIVATE, prints the public key");
  command->add_option("PRIVATE", keygen->privateKey, "new private key file (PEM, readable by its owner only)")
      ->required();
  command->callback([&run, keygen] { run = [keygen] { return runKeygen(*keygen); }; });

  auto sign = std::make_shared<SignOptions>();
  // Only the pointer is reused: the app owns the keygen command, which stays registered with its
  // own options.
  command = app.add_subcommand("sign", "sign a price list: writes FILE.sig beside FILE");
  // Both spellings fill the same field, so either one satisfies the requirement.
  command->add_option("--signing-key,--key", sign->privateKey,
                      "private key file made by keygen (--key is the older name of this option)")
      ->required();
  command->add_option("FILE", sign->file, "the enciphered price list (data.vk)")->required();
  command->callback([&run, sign] { run = [sign] { return runSign(*sign); }; });
}

}  // namespace kalkulo::tool
