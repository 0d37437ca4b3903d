// The caller on an inherited TCP socket (DOOR32.SYS comm type 2). Sends and receives never block
// and never raise SIGPIPE. With telnet on, input goes through the TelnetFilter (answers are sent at
// once) and 0xFF is doubled on output; with it off (a BBS that hands over an already clean socket)
// bytes pass unchanged.
#include "transport_socket.h"

#include <sys/socket.h>

#include <memory>

#include "telnet.h"
#include "transport_stdio.h"

namespace door {
namespace {

class SocketLine final : public FdLine {
 public:
  SocketLine(int fd, bool has_telnet) : FdLine(fd, fd, false), fd_(fd), has_telnet_(has_telnet) {
    if (has_telnet_) {
      send_wire(filter_.start_offer());
    }
  }
  // The height the caller's telnet client reported (NAWS), once it has; 0 until then.
  int screen_rows() const override { return has_telnet_ ? filter_.rows() : 0; }

 protected:
  ssize_t read_fd(std::uint8_t* buffer, std::size_t size) override {
    return ::recv(fd_, buffer, size, MSG_DONTWAIT);
  }
  ssize_t write_fd(const char* bytes, std::size_t size) override {
    return ::send(fd_, bytes, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  }
  void take_input(std::string_view bytes, std::string& data) override {
    if (!has_telnet_) {
      data.append(bytes);
      return;
    }
    replies_.clear();
    filter_.feed(bytes, data, replies_);
    if (!replies_.empty()) {
      send_wire(replies_);
    }
  }
  void put_output(std::string_view bytes, std::string& wire) override {
    if (has_telnet_) {
      TelnetFilter::escape(bytes, wire);
    } else {
      wire.append(bytes);
    }
  }

 private:
  int fd_;
  bool has_telnet_;
  TelnetFilter filter_;
  std::string replies_;
};

}  // namespace

std::unique_ptr<Transport> make_socket_line(int fd, bool has_telnet) {
  return std::make_unique<SocketLine>(fd, has_telnet);
}

}  // namespace door
