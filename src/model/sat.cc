#include "model/sat.h"

namespace tarvik::model {

TSat::TSat(const std::filesystem::path& folder) : connection_(Connect(config_, folder)) {}

TSat::~TSat() { Disconect(connection_); }

}  // namespace tarvik::model
