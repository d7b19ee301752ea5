// The reference data every worker engine of a batch comparison shares read-only: the
// customisation settings and a copy of the three user illuminants, read once on the thread that
// builds the comparison.
#pragma once

#include <memory>
#include <string>

#include "refdata/Customisation.h"
#include "refdata/IlluminantManager.h"

namespace tintrate::batch {

struct BatchReference {
  Customisation customisation;
  std::shared_ptr<const UserIlluminantSlots> userIlluminants;
};

/// Reads the customisation file of `folder` (ending in '/'), and the user illuminants: those of
/// the process-wide store when one exists (what the facade computes with), else those of the
/// folder's user-illuminant file (empty slots without one).
BatchReference readBatchReference(const std::string& folder);

}  // namespace tintrate::batch
