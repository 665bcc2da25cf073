// TSat, the worker of one coupon request. Creating it opens the request's database
// connection from DudezeRuduz.ini; destroying it closes the connection.
#pragma once

#include <filesystem>
#include <memory>

#include "model/connection.h"

namespace tarvik::model {

class TSat {
 public:
  // Reads `folder`/DudezeRuduz.ini and opens the database; raises when it cannot.
  explicit TSat(const std::filesystem::path& folder);
  ~TSat();
  TSat(const TSat&) = delete;
  TSat& operator=(const TSat&) = delete;

  const TConfiguracao& Config() const { return config_; }
  TConnection& Connection() { return *connection_; }

 private:
  TConfiguracao config_;
  std::unique_ptr<TConnection> connection_;
};

}  // namespace tarvik::model
