/*
 * Replaces the running executable with one fetched from the FTP server named in the installation's
 * settings. Run lets one update run at a time through busy_; RunOnce reads the settings, writes
 * the download into a TempFile beside the executable, checks its SHA-256 against the setting,
 * moves it into place while keeping the old file as files_.Previous, and then either leaves the
 * restart to a supervisor or starts the new executable itself. Each failure leaves as an
 * UpdateError carrying one of the fixed messages below.
 */
#include "update/self_update.h"

#include <optional>
#include <system_error>

#include "base/temp_file.h"
#include "platform/environment.h"
#include "platform/executable_path.h"
#include "platform/process_start.h"
#include "update/file_digest.h"
#include "update/ftp_client.h"
#include "update/update_settings.h"

namespace tarvik::update {
namespace {

namespace fs = std::filesystem;

constexpr char kBusy[] = "Atualização já em andamento";
constexpr char kPathError[] = "Erro ao encontrar caminho!";
constexpr char kConnectError[] = "Erro ao conectar no FTP";
constexpr char kDownloadError[] = "Erro ao baixar arquivo via FTP";
constexpr char kNotVerified[] =
    "O executável baixado não confere com o SHA256 configurado; atualização cancelada";
constexpr char kStartError[] = "Não foi possível executar a aplicação.";

// A larger file is not an executable of this service.
constexpr size_t kMaxExecutableBytes = size_t{1} << 30;

// The running executable's permissions for its successor.
fs::perms executable_permissions(const fs::path& executable) {
  std::error_code error;
  fs::perms perms = fs::status(executable, error).permissions();
  // Permission bits only; when they cannot be read, 0755 is used.
  return error || perms == fs::perms::unknown ? fs::perms(0755) : perms & fs::perms::mask;
}

// The executable's name takes the verified download; the previous executable stays
// under the previous name. The executable's name never stands empty.
void put_in_place(base::TempFile& download, const UpdateFiles& files) {
  std::error_code error;
  // Any older Previous is removed first, its error ignored, since a missing file is the usual
  // case.
  fs::remove(files.Previous, error);
  if (fs::exists(files.Executable, error)) {
    // A hard link gives Previous the same file while the executable's name stays filled.
    fs::create_hard_link(files.Executable, files.Previous, error);
    // Without hard links (some file systems) the executable is moved instead.
    if (error) fs::rename(files.Executable, files.Previous, error);
    if (error) throw UpdateError(kPathError);
  }
  try {
    download.MoveToTarget();
  } catch (const std::exception&) {
    // When the executable was moved rather than linked its name is empty here, so Previous is
    // renamed back.
    if (!fs::exists(files.Executable, error)) fs::rename(files.Previous, files.Executable, error);
    throw UpdateError(kPathError);
  }
}

// Undoes put_in_place: the previous executable takes its name back.
void restore_previous(const UpdateFiles& files) {
  std::error_code error;
  fs::rename(files.Previous, files.Executable, error);
}

}  // namespace

HandOver HandOverOfThisProcess() {
  // Only the exact value "systemd" leaves the restart to the supervisor; any other value starts
  // the new executable detached.
  return platform::EnvironmentVariable("TARVIK_SUPERVISOR") == "systemd"
             ? HandOver::kSupervisorRestarts
             : HandOver::kStartDetached;
}

SelfUpdate::SelfUpdate(UpdateFiles files, HandOver hand_over)
    : files_(std::move(files)), hand_over_(hand_over) {}

SelfUpdate::SelfUpdate()
    : SelfUpdate(FilesOfExecutable(platform::ExecutablePath()), HandOverOfThisProcess()) {}

void SelfUpdate::Run(const fs::path& working_folder) {
  // exchange sets busy_ and returns its old value, so a Run that overlaps another raises kBusy.
  // busy_ is cleared only on failure; a run that succeeds leaves it set.
  if (busy_.exchange(true)) throw UpdateError(kBusy);
  try {
    RunOnce(working_folder);
  } catch (...) {
    busy_ = false;
    throw;
  }
}

void SelfUpdate::RunOnce(const fs::path& working_folder) {
  UpdateSettings settings;
  try {
    settings = ReadUpdateSettings(working_folder / "DudezeRuduz.ini");
  } catch (const std::exception&) {
    // Settings that cannot be read are reported as a connection error.
    throw UpdateError(kConnectError);
  }
  std::optional<base::TempFile> download;
  try {
    base::TempFile::RemoveLeftovers(files_.Executable);  // of an update cut short
    download.emplace(files_.Executable, executable_permissions(files_.Executable));
  } catch (const std::exception&) {
    throw UpdateError(kPathError);
  }
  {
    FtpClient ftp;
    try {
      ftp.Connect(settings.Host, settings.User_name, settings.Password);
      ftp.Download(
          files_.RemoteName, [&](std::string_view piece) { download->Write(piece); },
          kMaxExecutableBytes);
      // Closing inside the try makes a failed close a download error.
      download->Close();
    } catch (const FtpError& error) {
      throw UpdateError(error.stage() == FtpError::Stage::kConnect ? kConnectError
                                                                   : kDownloadError);
    } catch (const std::exception&) {
      throw UpdateError(kDownloadError);
    }
  }
  // The FtpClient is gone by here, so the connection is closed before hashing. An empty SHA256
  // setting never matches, so no download goes in without one, and a failure to read the download
  // also counts as unverified.
  try {
    if (!DigestMatches(FileSha256(download->Path()), settings.SHA256))
      throw UpdateError(kNotVerified);
  } catch (const UpdateError&) {
    throw;
  } catch (const std::exception&) {
    throw UpdateError(kNotVerified);
  }
  put_in_place(*download, files_);
  // Under a supervisor nothing is started here; the new file already has the executable's name.
  if (hand_over_ == HandOver::kSupervisorRestarts) return;
  std::string failure = platform::StartDetached(files_.Executable, working_folder);
  // A non-empty failure text means the start failed; the previous executable takes its name back
  // over the download.
  if (!failure.empty()) {
    restore_previous(files_);
    throw UpdateError(kStartError);
  }
}

}  // namespace tarvik::update
