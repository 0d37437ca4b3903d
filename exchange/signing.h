// The board's Ed25519 key and the signatures on packets (Ed25519ph: the SHA-512 of the packet is
// signed, so a packet is signed and checked in one streaming pass). The secret key lives only in
// the key file (mode 0600) and in a SecretKey, which wipes itself; it is never printed or logged.
#pragma once

#include <sodium.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace league {

class SecretKey {
 public:
  SecretKey() = default;
  ~SecretKey();
  SecretKey(const SecretKey& other) = default;
  SecretKey& operator=(const SecretKey& other) = default;

  static SecretKey from_seed(const std::array<unsigned char, crypto_sign_SEEDBYTES>& seed);
  std::string public_key() const;  // 32 raw bytes
  const unsigned char* bytes() const { return key_.data(); }

 private:
  std::array<unsigned char, crypto_sign_SECRETKEYBYTES> key_{};
};

// Creates key_file (refusing to replace one) with a new key, mode 0600. Returns the public key as
// its one-token text, or nullopt with *error set.
std::optional<std::string> create_key_file(const std::filesystem::path& key_file,
                                           std::string* error);
std::optional<SecretKey> load_key_file(const std::filesystem::path& key_file, std::string* error);
std::string public_key_text(const std::string& public_key);  // the token league.cfg takes

// Appends the signature of everything in packet so far.
void sign_packet(std::string& packet, const SecretKey& key);

// A signature built up over pieces, for packets too large to hold whole.
class StreamSigner {
 public:
  StreamSigner() { crypto_sign_init(&state_); }
  void update(std::string_view bytes);
  std::string finish(const SecretKey& key);  // the 64-byte signature

 private:
  crypto_sign_state state_;
};

// Writes every byte to fd (a key file or a signed packet); false on any failed write.
bool write_all(int fd, std::string_view bytes);

}  // namespace league
