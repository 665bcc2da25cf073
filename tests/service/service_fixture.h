// The service's route table served in-process on a free loopback port, reading
// DudezeRuduz.ini from a temporary folder.
#pragma once

#include <httplib.h>

#include <thread>

#include "service/sat_controller.h"
#include "testutil/paths.h"

namespace tarvik::testutil {

// Lets a test call the routes over real HTTP without starting the service binary, with the INI
// written into a folder of its own.
class ServedRoutes {
 public:
  // context_ is built from folder_, which works because folder_ is declared before it; the port is
  // bound before the serving thread starts, so Port() is valid on return.
  ServedRoutes() : context_{folder_.path()} {
    service::Registry(server_, context_);
    // Port 0 lets the system pick a free port, read back through BoundPort.
    if (!server_.Bind("127.0.0.1", 0)) throw std::runtime_error(server_.ListenError());
    thread_ = std::thread([this] { server_.Serve(); });
  }
  ~ServedRoutes() {
    // Stop must come before join, or Serve never returns and the destructor hangs.
    server_.Stop();
    thread_.join();
  }

  const std::filesystem::path& folder() const { return folder_.path(); }
  int Port() const { return server_.BoundPort(); }
  void WriteIni(const std::string& text) const { write_file(folder_ / "DudezeRuduz.ini", text); }
  httplib::Client Client() const {
    httplib::Client client("127.0.0.1", server_.BoundPort());
    // 30 seconds leaves time for routes that wait on the database or the authority.
    client.set_read_timeout(30, 0);
    return client;
  }

 private:
  TempDir folder_;
  service::ServiceContext context_;
  service::HttpServer server_;
  std::thread thread_;
};

}  // namespace tarvik::testutil
