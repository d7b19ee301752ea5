// MunsellRoutine: Munsell hue, value and chroma from a CIELAB colour (L*, C*, h) under illuminant
// C or D65 with the CIE 1931 2° observer.
//
// The conversion walks constant lattices of Munsell renotation colours expressed in CIELAB
// (routines/tables/MunsellLattice.h): the value comes from L* by interpolation between the value
// levels; hue and chroma come from the lattice cell, interpolated to the specimen's value, that
// contains the specimen's (C*, h), by inverting the bilinear interpolation inside that cell.
#pragma once

namespace tintrate::munsell {

/// Where a conversion ended (diagnostics and tests).
enum class SearchStage {
  kFailed,         // no value or no cell
  kNeutral,        // C* below the neutral threshold
  kNode,           // the initial guess sits exactly on a lattice node
  kWalk,           // a cell of the walk holds the colour
  kNeighbourhood,  // a cell of the 3 × 3 neighbourhood of the walk's last cell holds it
};

struct SearchTrace {
  SearchStage stage = SearchStage::kFailed;
  int cellTests = 0;  // cell tests of the walk
  int row = 0;        // cell (or node) that held the colour
  int column = 0;
};

}  // namespace tintrate::munsell

class MunsellRoutine {
 public:
  MunsellRoutine() = default;
  virtual ~MunsellRoutine() = default;

  /// lch = (L*, C*, h in degrees). flag != 0 selects the illuminant C level set, 0 the D65 set.
  /// out = (H, V, C): H in (0, 10] (1 = 10R, 2 = 10YR, ..., 10 = 10RP), V the Munsell value,
  /// C the Munsell chroma; a neutral colour (C* below 0.095) gives (0, V, 0). Status 1 on success,
  /// 0 on failure with out = (0, 0, 0): value 0 or below, no lattice cell holding the colour, or an
  /// input that is not finite or out of the 16-bit range of the lattice (|L*| or C* above 327.67).
  /// Keeps no state between calls: conversions may run at the same time.
  short convert(const double* lch, double* out, int flag) const;
  /// As convert(), also reporting where the search ended.
  short convert(const double* lch, double* out, int flag,
                tintrate::munsell::SearchTrace& trace) const;
};
