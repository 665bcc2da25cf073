// SHA-256 digests of files.
#pragma once

#include <filesystem>
#include <string>

namespace tarvik::update {

// The SHA-256 digest of the file's bytes as 64 lower-case hexadecimal digits. Raises
// EFileError when the file cannot be read.
std::string FileSha256(const std::filesystem::path& path);

// Whether `expected` names the same digest as `actual` (lower case), letter case
// aside. An empty `expected` never matches.
bool DigestMatches(const std::string& actual, const std::string& expected);

}  // namespace tarvik::update
