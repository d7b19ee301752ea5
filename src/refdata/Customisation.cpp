// Placeholder; replaced by the customisation reader.
#include "refdata/Customisation.h"

namespace tintrate {
bool readCustomisation(const std::string& /*path*/, Customisation& /*settings*/) { return false; }
}  // namespace tintrate
