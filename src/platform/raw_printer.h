// A printer reached without a spooler: a device file (USB printer class, serial port)
// or a raw TCP port. Every wait is bounded, so a printer that stops taking data ends
// the job with an error instead of holding the caller.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace tarvik::platform {

class TRawPrinterPort {
 public:
  virtual ~TRawPrinterPort() = default;
  // Sends all of `bytes`. Raises an error when the printer takes nothing for the time
  // limit given at opening.
  virtual void Write(std::string_view bytes) = 0;
  // Up to `count` bytes that the printer sends back within `wait`; fewer (or none) when
  // it says less, or when the port cannot be read.
  virtual std::string Read(std::size_t count, std::chrono::milliseconds wait) = 0;
};

// Opens the device file `path` for writing (and reading where the device allows it).
// It is not created when missing.
std::unique_ptr<TRawPrinterPort> OpenPrinterDevice(const std::string& path,
                                                   std::chrono::milliseconds time_limit);

// Connects to `host`:`port`, giving up after `time_limit`.
std::unique_ptr<TRawPrinterPort> ConnectPrinter(const std::string& host, int port,
                                                std::chrono::milliseconds time_limit);

}  // namespace tarvik::platform
