// The self-update: fetch the executable from the update server, verify it, put it
// under the running executable's name and hand the service over to it.
#pragma once

#include <atomic>
#include <filesystem>
#include <stdexcept>

#include "update/update_files.h"

namespace tarvik::update {

// How the new executable takes the service over once this process has answered.
enum class HandOver {
  // This process starts it detached and ends; it waits for the port (start-up pause).
  kStartDetached,
  // A service manager starts the executable again when this process ends.
  kSupervisorRestarts,
};

// kSupervisorRestarts when the environment says that a service manager restarts the
// service (TARVIK_SUPERVISOR=systemd, set by the packaged unit), else kStartDetached.
HandOver HandOverOfThisProcess();

// A failed update; the message is the caller's answer. Nothing of the settings is in it.
class UpdateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SelfUpdate {
 public:
  SelfUpdate(UpdateFiles files, HandOver hand_over);
  // For the running executable and the hand-over of this process.
  SelfUpdate();

  // Runs the update with the [Atualizacao] settings of the DudezeRuduz.ini in
  // `working_folder`. On success the new executable stands under the executable's
  // name, the previous one under the previous name, and the new one runs in
  // `working_folder` (or the supervisor will start it): the caller
  // answers and ends the process. On failure raises UpdateError; the executable's name
  // then holds the previous executable and no downloaded file is left. One run at a
  // time; after a success every further run is refused, the process being about to end.
  void Run(const std::filesystem::path& working_folder);

  HandOver hand_over() const { return hand_over_; }

 private:
  void RunOnce(const std::filesystem::path& working_folder);

  UpdateFiles files_;
  HandOver hand_over_;
  std::atomic<bool> busy_{false};
};

}  // namespace tarvik::update
