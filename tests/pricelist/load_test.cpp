// Reading data.vk: open without sharing, decode, cut at a zero byte, check "dat".
#include "pricelist/load.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <random>
#include <string>

#include "platform/text.h"

namespace kalkulo {
namespace {

namespace fs = std::filesystem;

const CipherKey& testKey() {
  static const CipherKey key = [] {
    CipherKey k;
    k.key = *parseHexBlock("2b7e151628aed2a6abf7158809cf4f3c");
    k.iv = *parseHexBlock("000102030405060708090a0b0c0d0e0f");
    return k;
  }();
  return key;
}

std::string encipher(std::string_view plain, const CipherKey& key = testKey()) {
  const auto cipher = encryptCts({reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size()}, key);
  return std::string(cipher.begin(), cipher.end());
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "kalkulo-load-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  fs::path write(const std::string& name, std::string_view bytes) const {
    const fs::path file = path_ / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  fs::path path_;
};

const std::string_view Header = "datum cenovnika,15.03.2025,x,2.5c,y,2025\r\nKOMENTAR,1\r\n";

struct DecodeCase {
  const char* name;
  std::string plain;         // enciphered with the test key (raw bytes when shorter than 16)
  LoadFailure failure;
  std::u16string text;       // expected text when there is no failure
};

TEST(LoadPriceList, DecodeTable) {
  const std::string longText = std::string(Header) + std::string(300, 'x');
  const DecodeCase cases[] = {
      {"price list", std::string(Header), LoadFailure::None, u16(Header)},
      {"exactly 16 bytes", "dat0123456789abc", LoadFailure::None, u"dat0123456789abc"},
      {"zero byte ends the text", std::string("datum,1\r\n\0hidden rest of it", 27), LoadFailure::None,
       u"datum,1\r\n"},
      {"zero right after the signature", std::string("dat\0xxxxxxxxxxxxxxxx", 20), LoadFailure::None, u"dat"},
      {"zero inside the signature", std::string("da\0txxxxxxxxxxxxxxxx", 20), LoadFailure::BadSignature, u""},
      {"capital D", "Datum cenovnika,15.03.2025", LoadFailure::BadSignature, u""},
      {"all capitals", "DATUM CENOVNIKA,15.03.2025", LoadFailure::BadSignature, u""},
      {"byte-order mark", "\xEF\xBB\xBF" "datum cenovnika,15.03.2025", LoadFailure::BadSignature, u""},
      {"leading blank", " datum cenovnika,15.03.2025", LoadFailure::BadSignature, u""},
      {"invalid UTF-8 is replaced", "datum \xC3 cenovnika \xFF,2025", LoadFailure::None,
       u"datum \uFFFD cenovnika \uFFFD,2025"},
      {"non-ASCII after the signature", "dat Sve kuće, Čanj, Đerdap", LoadFailure::None,
       u16("dat Sve kuće, Čanj, Đerdap")},
      {"long text", longText, LoadFailure::None, u16(longText)},
  };
  for (const DecodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_GE(c.plain.size(), 16u);
    std::u16string text = u"stale";
    EXPECT_EQ(decodePriceList(encipher(c.plain), testKey(), text), c.failure);
    EXPECT_EQ(text, c.text);
  }
}

// Piece by piece gives what one pass gives, wherever the pieces are cut: in
// a character, in an invalid sequence, at a zero byte, near the stealing.
TEST(LoadPriceList, PiecesDecodeAsOnePass) {
  std::mt19937 random(7);
  const std::string alphabet[] = {"a", "\r\n", "č", "Đ", "€", "😀", "\xC3", "\x80", "\xE2\x82", "\xF0\x9F\x98",
                                  "\xFF"};
  for (int round = 0; round < 200; ++round) {
    std::string plain = "dat";
    // Some texts are long enough to be deciphered in several steps within
    // one piece.
    const std::size_t length = round % 20 == 1 ? 9000 + random() % 9000 : random() % 400;
    while (plain.size() < length) plain += alphabet[random() % std::size(alphabet)];
    if (round % 10 == 0) plain.insert(plain.size() / 2, 1, '\0');
    const std::string cipher = encipher(plain);
    const std::vector<std::uint8_t> whole =
        decryptCts({reinterpret_cast<const std::uint8_t*>(cipher.data()), cipher.size()}, testKey());
    std::u16string expected;
    const LoadFailure expectedFailure =
        priceListTextOf(std::string_view(reinterpret_cast<const char*>(whole.data()), whole.size()), expected);
    for (const std::size_t piece : {16u, 32u, 48u, 64u, 256u, 8240u, 20000u}) {
      std::u16string text;
      const LoadFailure failure = decodePriceListFrom(
          [&cipher](std::uint64_t offset, char* buffer, std::size_t size) -> std::ptrdiff_t {
            const std::size_t n = std::min<std::size_t>(size, cipher.size() - offset);
            std::memcpy(buffer, cipher.data() + offset, n);
            return static_cast<std::ptrdiff_t>(n);
          },
          cipher.size(), testKey(), text, piece);
      ASSERT_EQ(failure, expectedFailure) << round << " " << piece;
      ASSERT_EQ(text, expected) << round << " " << piece;
    }
  }
}

TEST(LoadPriceList, AFileOverTheLimitIsNotRead) {
  TempDir dir;
  const std::string cipher = encipher(std::string(Header));
  const fs::path file = dir.write("data.vk", cipher);
  LoadRules rules;
  rules.maxBytes = cipher.size() - 1;
  EXPECT_EQ(loadPriceList(file, testKey(), rules).failure, LoadFailure::TooLarge);
  rules.maxBytes = cipher.size();
  EXPECT_EQ(loadPriceList(file, testKey(), rules).failure, LoadFailure::None);
}

TEST(LoadPriceList, SectionStructure) {
  const struct {
    std::u16string_view text;
    bool whole;
  } cases[] = {
      {u"dat\r\n@\r\n@\r\n@\r\n@\r\n", true},
      {u"dat\r\nx\r\n@,a\r\n@\r\n@\r\ny\r\n@\r\nafter\r\n", true},
      {u"dat\r\n@\r\n@\r\n@\r\n", false},
      {u"dat\r\n@\r\n@\r\n@\r\n@", false},
      {u"dat\r\n@\r\n@\r\n@\r\n@\n", false},
      {u"dat\r\n@x\r\n@\r\n@\r\n@\r\n", false},
      {u"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hasSectionStructure(c.text), c.whole) << utf16ToUtf8(c.text);
  }
}

TEST(LoadPriceList, ShortFilesDecodeToNothing) {
  // 0 to 15 bytes decode to zeros: an empty text, message B. Even bytes that
  // read "dat" in the clear are not taken as a price list.
  for (std::size_t n = 0; n < 16; ++n) {
    std::string bytes = std::string("datdatdatdatdatd").substr(0, n);
    std::u16string text;
    EXPECT_EQ(decodePriceList(bytes, testKey(), text), LoadFailure::BadSignature) << n;
    EXPECT_TRUE(text.empty());
  }
}

TEST(LoadPriceList, WrongKeyIsNotAPriceList) {
  TempDir dir;
  const fs::path file = dir.write("data.vk", encipher(Header));
  CipherKey other = testKey();
  other.key[0] ^= 1;
  const LoadedPriceList loaded = loadPriceList(file, other);
  EXPECT_EQ(loaded.failure, LoadFailure::BadSignature);
  EXPECT_TRUE(loaded.text.empty());
  EXPECT_TRUE(fs::exists(file)) << "a file that fails the check is left in place";
}

TEST(LoadPriceList, LoadsAndHoldsTheFile) {
  TempDir dir;
  const std::string bytes = encipher(Header);
  const fs::path file = dir.write("data.vk", bytes);
  {
    LoadedPriceList loaded = loadPriceList(file, testKey());
    ASSERT_EQ(loaded.failure, LoadFailure::None);
    EXPECT_EQ(loaded.text, u16(Header));
    EXPECT_TRUE(loaded.file.isOpen());
    // A second reader (a second copy of the program) cannot open it.
    EXPECT_EQ(loadPriceList(file, testKey()).failure, LoadFailure::CannotOpen);
  }
  EXPECT_EQ(loadPriceList(file, testKey()).failure, LoadFailure::None) << "released when the result goes away";
  std::ifstream in(file, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << "nothing written to disk";
}

// A copy held by another running copy of the program is told apart from a
// missing one, so that the user is not told that it is missing.
TEST(LoadPriceList, ACopyHeldByAnotherIsToldApart) {
  TempDir dir;
  const fs::path file = dir.write("data.vk", encipher(Header));
  const LoadedPriceList first = loadPriceList(file, testKey());
  ASSERT_EQ(first.failure, LoadFailure::None);
  EXPECT_FALSE(first.heldByAnother);
  const LoadedPriceList second = loadPriceList(file, testKey());
  EXPECT_EQ(second.failure, LoadFailure::CannotOpen);
  EXPECT_TRUE(second.heldByAnother);
  EXPECT_FALSE(loadPriceList(dir.path() / "none.vk", testKey()).heldByAnother);
}

TEST(LoadPriceList, MissingFileOrFolderCannotBeOpened) {
  TempDir dir;
  EXPECT_EQ(loadPriceList(dir.path() / "data.vk", testKey()).failure, LoadFailure::CannotOpen);
  fs::create_directory(dir.path() / "data.vk");
  const LoadedPriceList loaded = loadPriceList(dir.path() / "data.vk", testKey());
  EXPECT_EQ(loaded.failure, LoadFailure::CannotOpen);
  EXPECT_FALSE(loaded.file.isOpen());
}

TEST(LoadPriceList, EmptyFileIsNotAPriceList) {
  TempDir dir;
  const LoadedPriceList loaded = loadPriceList(dir.write("data.vk", ""), testKey());
  EXPECT_EQ(loaded.failure, LoadFailure::BadSignature);
}

TEST(LoadPriceList, FileHeldByAnotherProcessCannotBeOpened) {
  TempDir dir;
  const fs::path file = dir.write("data.vk", encipher(Header));
  int ready[2];
  int quit[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(quit), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The other copy: hold the file until told to stop.
    const int fd = ::open(file.c_str(), O_RDONLY);
    const char ok = (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0) ? '1' : '0';
    (void)!::write(ready[1], &ok, 1);
    char c;
    (void)!::read(quit[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ASSERT_EQ(ok, '1');
  EXPECT_EQ(loadPriceList(file, testKey()).failure, LoadFailure::CannotOpen);
  (void)!::write(quit[1], "x", 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  for (int fd : {ready[0], ready[1], quit[0], quit[1]}) {
    ::close(fd);
  }
  EXPECT_EQ(loadPriceList(file, testKey()).failure, LoadFailure::None) << "free again once the other copy ends";
}

}  // namespace
}  // namespace kalkulo
