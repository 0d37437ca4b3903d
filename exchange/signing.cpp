// Key files and signatures. A key file is a comment line and the 32-byte seed in base64; the
// secret key is derived from the seed on load. The file is created with O_EXCL and mode 0600, so an
// existing key is never overwritten and the key is never readable by others, not even briefly.
#include "signing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <sstream>

#include "league_text.h"

namespace league {

namespace {

// The leading ';' matters as much as the words: load_key_file skips such lines when it looks for
// the seed, and takes a key of the right size with no such line before it for a public key.
constexpr char kKeyComment[] = "; Trottarine league secret key: keep this file private.\n";

}  // namespace

// Copies are plain byte copies, so each SecretKey wipes its own bytes when it dies. sodium_memzero
// is used because a compiler may drop an ordinary memset on memory about to be freed.
SecretKey::~SecretKey() {
  sodium_memzero(key_.data(), key_.size());
}

SecretKey SecretKey::from_seed(const std::array<unsigned char, crypto_sign_SEEDBYTES>& seed) {
  SecretKey key;
  unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
  // The same seed gives the same pair every time, which is why the key file needs to hold only the
  // seed. The separate public key can be dropped, as key_ carries a copy.
  crypto_sign_seed_keypair(public_key, key.key_.data(), seed.data());
  return key;
}

std::string SecretKey::public_key() const {
  // libsodium keeps the public key in the second half of the secret key.
  const auto* half = reinterpret_cast<const char*>(key_.data() + crypto_sign_SEEDBYTES);
  // The length is passed because raw key bytes may include zeros, at which a plain C string would
  // end.
  return {half, crypto_sign_PUBLICKEYBYTES};
}

std::string public_key_text(const std::string& public_key) {
  return base64_encode(public_key);
}

std::optional<std::string> create_key_file(const std::filesystem::path& key_file,
                                           std::string* error) {
  // Must come before randombytes_buf. A repeated call returns 1, not an error, so only a negative
  // result counts as failure.
  if (sodium_init() < 0) {
    *error = "cannot be made: the system's random numbers are not available";
    return std::nullopt;
  }
  std::array<unsigned char, crypto_sign_SEEDBYTES> seed{};
  randombytes_buf(seed.data(), seed.size());
  const SecretKey key = SecretKey::from_seed(seed);
  std::string text = kKeyComment;
  text += base64_encode(std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size()));
  text += '\n';
  sodium_memzero(seed.data(), seed.size());
  const int fd = ::open(key_file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    sodium_memzero(text.data(), text.size());
    *error = errno == EEXIST ? "already exists; a key is never overwritten" : "cannot be created";
    return std::nullopt;
  }
  // The umask can only take bits away from the mode given to open, so fchmod sets exactly 0600.
  // The chain stops at the first failure, and fsync puts the seed on disk before success is
  // reported.
  const bool written = fchmod(fd, 0600) == 0 && write_all(fd, text) && fsync(fd) == 0;
  sodium_memzero(text.data(), text.size());
  // close stands first so that the descriptor is released even when writing failed. The partial
  // file is then removed, or O_EXCL would refuse the next attempt.
  if (::close(fd) != 0 || !written) {
    ::unlink(key_file.c_str());
    *error = "could not be written";
    return std::nullopt;
  }
  return public_key_text(key.public_key());
}

namespace {

// The key file's text, refused when it is a link, not a plain file, or open to group or others.
std::optional<std::string> read_key_text(const std::filesystem::path& key_file,
                                         std::string* error) {
  // The checks below use the open descriptor, not the path, so the file examined is the very one
  // that is read even if the path is replaced meanwhile. O_NOFOLLOW refuses a link only in the
  // path's last part.
  const int fd = ::open(key_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    if (fd >= 0) {
      ::close(fd);
    }
    *error = "cannot be read";
    return std::nullopt;
  }
  // Any permission bit for group or others refuses the file: 0640 & 077 is 040, while 0600 and
  // 0400 give 0.
  if ((info.st_mode & 077) != 0) {
    ::close(fd);
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    *error = std::string("is readable by group or others (mode ") + mode +
             "); a secret key must be private: chmod 600 " + key_file.string();
    return std::nullopt;
  }
  std::string text(4096, '\0');
  const ssize_t n = ::read(fd, text.data(), text.size());
  ::close(fd);
  // A failed or empty read becomes an empty text, which load_key_file then reports as holding no
  // key.
  text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return text;
}

}  // namespace

std::optional<SecretKey> load_key_file(const std::filesystem::path& key_file, std::string* error) {
  auto text = read_key_text(key_file, error);
  if (!text) {
    return std::nullopt;
  }
  std::istringstream in(*text);
  sodium_memzero(text->data(), text->size());
  std::string line;
  std::optional<std::string> seed;
  bool has_comment = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    has_comment = has_comment || (!line.empty() && line[0] == ';');
    // The first line that is neither empty nor a comment decides; nothing after it is looked at.
    if (!line.empty() && line[0] != ';') {
      seed = base64_decode(line);
      break;
    }
  }
  sodium_memzero(line.data(), line.size());
  // A seed and a public key are both 32 bytes, so size cannot tell them apart; the missing comment
  // line does. A real key file stripped of its comment is therefore refused too.
  if (seed && seed->size() == crypto_sign_SEEDBYTES && !has_comment) {
    sodium_memzero(seed->data(), seed->size());
    *error =
        "holds a public key (the line keygen prints), not a secret key; KeyFile names the file "
        "keygen wrote";
    return std::nullopt;
  }
  if (!seed || seed->size() != crypto_sign_SEEDBYTES) {
    *error = "does not hold a key written by tt_league keygen";
    return std::nullopt;
  }
  std::array<unsigned char, crypto_sign_SEEDBYTES> raw{};
  std::copy(seed->begin(), seed->end(), raw.begin());
  sodium_memzero(seed->data(), seed->size());
  SecretKey key = SecretKey::from_seed(raw);
  sodium_memzero(raw.data(), raw.size());
  return key;
}

// The signer sees the packet before the signature is appended, so a second call would also sign
// the first signature.
void sign_packet(std::string& packet, const SecretKey& key) {
  StreamSigner signer;
  signer.update(packet);
  packet += signer.finish(key);
}

// Only the order of the bytes counts, not how they are split: "ab" then "c" signs the same as
// "abc".
void StreamSigner::update(std::string_view bytes) {
  crypto_sign_update(&state_, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Ends the running hash, so a signer gives one signature and takes no more updates after it.
std::string StreamSigner::finish(const SecretKey& key) {
  unsigned char signature[crypto_sign_BYTES];
  crypto_sign_final_create(&state_, signature, nullptr, key.bytes());
  return {reinterpret_cast<const char*>(signature), sizeof signature};
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) {
      return false;
    }
    // write may take fewer bytes than asked: if it takes 6 of 10, the loop goes round again with
    // the last 4.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace league
