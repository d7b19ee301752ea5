// Fuzz harness of the exported formula class CalculateRoutine: each input picks a sequence of
// members and calls them with arbitrary doubles (special values, the scales the formulas use, or
// raw bits), arbitrary factors, observer and illuminant codes, tables, spectra, locus points
// and angles.
//
// Besides the sanitizers (no undefined behaviour, float-to-int overflow included), the harness
// checks that every output a member writes is finite or exactly kInvalidValue, whatever its
// status: a host reads the outputs of the members directly.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "FuzzInput.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/TintrateControl.h"

namespace {

using tintrate::fuzz::FuzzInput;
using Chromaticity = CalculateRoutine::Chromaticity;

// locusOf copies this many points out of the routine's own table and callOne sizes its locus and
// angle arrays by it, so it must not exceed the length of that table.
constexpr int kLocusPoints = 69;
// Being finite, this value passes checkOutputs, so an output that a member leaves unwritten on an
// early return is accepted. Past the written ones it works as a guard, compared exactly.
constexpr double kSentinel = 1234.5;  // what an output holds before the call

// Each case sets this before its call, because fail uses it both in the message and, in collect
// mode, as the key that suppresses repeats.
const char* g_member = "";
// TINTRATE_FUZZ_COLLECT=1: report each member once and go on (to survey a change).
bool g_collect = false;

// Unlike a plain abort, this returns in collect mode, so callers must be able to carry on after
// it. The set lives as long as the process: once a member has been reported, its later failures
// stay silent, even with another message, output or input. The index counts within the array being
// checked, which is not always Arguments::out.
void fail(const char* what, int index, double value) {
  static std::set<std::string> reported;
  if (g_collect && !reported.insert(g_member).second) return;
  std::fprintf(stderr, "routine_fuzzer: %s: %s (output %d = %.17g)\n", g_member, what, index,
               value);
  if (!g_collect) std::abort();
}

// The invalid value has to match exactly; a result merely close to it passes as an ordinary finite
// number. The count comes from the caller, and nothing past it is looked at here.
void checkOutputs(const double* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(out[i]) && out[i] != tintrate::kInvalidValue) {
      fail("an output is neither finite nor the invalid value", i, out[i]);
    }
  }
}

// The invalid value is narrowed to float before the comparison, since a member can only store it
// here in that form. Compared as a double, it would not match if narrowing had rounded it.
void checkOutputs(const float* out, int count) {
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(out[i]) && out[i] != static_cast<float>(tintrate::kInvalidValue)) {
      fail("a float output is neither finite nor the invalid value", i, out[i]);
    }
  }
}

/// The arguments of one call, all drawn from the input.
struct Arguments {
  double a[43], b[43], c[43], d[43];  // spectra, or triples in their first elements
  double white[3];
  double params[7];
  double table[3][43];
  float factors[3];
  // The largest number of outputs a case declares is 6, so at least two elements remain behind
  // them to show a stray write.
  double out[8];

  // The order of the draws decides which input bytes become which argument. Reordering them, or
  // adding one in the middle, changes what existing corpus inputs do.
  void draw(FuzzInput& in) {
    for (double* v : {a, b, c, d}) in.fill(v, 43);
    // Triples are drawn separately so that short inputs reach unlike colours.
    for (double* v : {a, b, c, d}) {
      // Only the first three elements are replaced; elements 3 to 42 keep the first fill. A member
      // that reads a whole spectrum then sees a new start joined to the old remainder.
      if (in.flag()) in.fill(v, 3);
    }
    in.fill(white, 3);
    // The drawn white point is overwritten rather than skipped, so the bytes it used are consumed
    // whichever way the flag falls.
    if (in.flag()) {  // a white point on the usual scale most of the time
      white[0] = 95.047;
      white[1] = 100.0;
      white[2] = 108.883;
    }
    // Cases use these in different ways: as a block of seven, as single scalars, or, from element
    // 1, as a triple that the member updates.
    in.fill(params, 7);
    for (auto& row : table) in.fill(row, 43);
    for (float& f : factors) f = in.flag() ? 1.0f : in.single();
    // The guard check at the end of callOne relies on this reset. Each call has its own Arguments,
    // so without it the elements no member wrote would be read uninitialised.
    for (double& o : out) o = kSentinel;
  }
};

// Gives the caller a private copy of one of the routine's locus tables, sometimes with altered
// points. The changes go into the copy because the routine is used again by later calls of the
// same input, which should still get the unaltered table.
void locusOf(CalculateRoutine& routine, FuzzInput& in, Chromaticity* locus) {
  Chromaticity* builtIn = nullptr;
  routine.Get_Batei_data(static_cast<std::int16_t>(in.byte() & 1), &builtIn);
  std::memcpy(locus, builtIn, sizeof(Chromaticity) * kLocusPoints);
  if (in.flag()) {
    // Between 0 and 7 points are replaced, possibly the same one twice. The modulus keeps the
    // index within 0 to 68: byte 200 gives 200 - 2 * 69 = 62.
    const int pokes = in.byte() % 8;
    for (int p = 0; p < pokes; ++p) {
      Chromaticity& point = locus[in.byte() % kLocusPoints];
      point.x = in.integer();
      point.y = in.integer();
    }
  }
}

// Runs one member: the first byte picks it, the arguments are drawn, the case calls it and sets
// how many elements of out it may write, and the checks at the end use that count. Members that
// return results through other arguments have those checked inside their case.
void callOne(CalculateRoutine& r, FuzzInput& in) {
  Arguments g;
  const std::uint8_t member = in.byte();
  g.draw(in);
  double* out = g.out;
  // These are mostly declared codes but now and then others, so the members also meet enum values
  // outside their tables. Both are drawn for every member, used or not, which keeps the byte
  // layout before the switch the same.
  const auto observer = static_cast<CalculateRoutine::observer_t>(in.inRangeMostly(0, 1));
  const auto illuminant = static_cast<CalculateRoutine::illuminant_t>(in.inRangeMostly(0, 3));
  // Three is the default for members that return a triple; other cases must set their own count.
  // Too low a count reports a legitimate output as a stray write, while too high a count hides
  // one, because the untouched sentinel passes as finite.
  int written = 3;
  // Remainders 0 to 68 have their own case and 69 falls to the default; byte 137, for example,
  // gives 67. A new case needs a larger modulus, or it is never reached or takes over the
  // default's remainder.
  switch (member % 70) {
    // ---- colour spaces
    case 0:
      g_member = "Cal_XYZ";
      r.Cal_XYZ(g.table, g.a, out);
      break;
    case 1: {
      g_member = "Cal_XYZ_Rad";
      // Static storage keeps these 1604 doubles, about 13 kB, off the stack. Both arrays are
      // filled again before each use, so no values carry over from an earlier call.
      static double table401[3][401], spectrum[401];
      for (auto& row : table401) in.fill(row, 401);
      in.fill(spectrum, 401);
      r.Cal_XYZ_Rad(table401, spectrum, out);
      break;
    }
    case 2:
      g_member = "Cal_Yxy";
      r.Cal_Yxy(g.a, out);
      break;
    case 3:
      g_member = "Cal_Lab";
      r.Cal_Lab(g.a, out, g.white);
      break;
    case 4:
      g_member = "Cal_LCH";
      r.Cal_LCH(g.a, out);
      break;
    case 5:
      g_member = "Cal_LCH99";
      r.Cal_LCH99(g.a, out, g.params[0], g.params[1]);
      break;
    case 6:
      g_member = "Cal_Lab99";
      r.Cal_Lab99(g.a, out);
      break;
    case 7:
      g_member = "Cal_HLab";
      r.Cal_HLab(g.a, out, g.white);
      break;
    case 8:
      g_member = "Cal_HLab_2C";
      r.Cal_HLab_2C(g.a, out);
      break;
    case 9:
      g_member = "Cal_Luv";
      r.Cal_Luv(g.a, out, g.white);
      break;
    case 10:
      g_member = "Cal_LuvD";
      r.Cal_LuvD(g.a, out, g.white);
      break;
    case 11:
      g_member = "YxyToXYZ";
      r.YxyToXYZ(g.a, out);
      break;
    case 12:
      g_member = "LabToXYZ";
      r.LabToXYZ(g.a, out, g.white);
      break;
    case 13:
      g_member = "LCHToLab";
      r.LCHToLab(g.a, out);
      break;
    case 14:
      g_member = "HLabToXYZ";
      r.HLabToXYZ(g.a, out, g.white);
      break;
    case 15:
      g_member = "YuvToXYZ";
      r.YuvToXYZ(g.a, out);
      break;
    case 16: {
      g_member = "convertXYZtoRGB";
      unsigned long rgb = 0;
      r.convertXYZtoRGB(g.a, &rgb);
      // The result goes into rgb, so all eight elements of out must still hold the sentinel. The
      // packed value itself is not checked here.
      written = 0;
      break;
    }
    // ---- colour differences
    case 17:
      g_member = "Cal_Dlta";
      r.Cal_Dlta(g.a, g.b, out);
      break;
    case 18:
      g_member = "Cal_dIndex";
      r.Cal_dIndex(g.a, g.b, out);
      written = 1;
      break;
    case 19:
      g_member = "Cal_dE";
      r.Cal_dE(g.a, out);
      written = 1;
      break;
    case 20:
      g_member = "Cal_dLCH";
      r.Cal_dLCH(g.a, g.b, g.c, out);
      break;
    case 21:
      g_member = "Cal_dLCH99";
      r.Cal_dLCH99(g.a, g.b, out);
      break;
    case 22:
      g_member = "Cal_dE1994";
      r.Cal_dE1994(g.a, g.b, g.factors, out);
      written = 1;
      break;
    case 23:
      g_member = "Cal_dE1994 with components";
      // The total goes into out[0] and the three components into out[1] to out[3], which makes
      // four outputs.
      r.Cal_dE1994(g.a, g.b, g.factors, out, out + 1);
      written = 4;
      break;
    // This member works in place: the factors k and the triple b are checked as its results, and
    // out is not passed at all. Since b starts with drawn values, a NaN among them that the member
    // leaves in place is reported.
    case 24: {
      g_member = "Cal_dE1994_AutoTolerance";
      float k[3] = {1, 1, 1};
      r.Cal_dE1994_AutoTolerance(g.a, g.b, k, g.params[0]);
      checkOutputs(k, 3);
      checkOutputs(g.b, 3);
      break;
    }
    case 25:
      g_member = "Cal_dE2000";
      r.Cal_dE2000(g.a, g.b, g.c, g.d, g.factors, out);
      written = 1;
      break;
    case 26:
      g_member = "Cal_dE2000 with components";
      r.Cal_dE2000(g.a, g.b, g.c, g.d, g.factors, out, out + 1);
      written = 4;
      break;
    // Here the results are k and params[1] to params[3], while params[0] goes in by value. As
    // those three start with drawn values, one that is not finite and is left in place is
    // reported.
    case 27: {
      g_member = "Cal_dE2000_AutoTolerance";
      float k[3] = {1, 1, 1};
      r.Cal_dE2000_AutoTolerance(g.a, g.b, g.c, g.d, k, g.params[0], g.params + 1);
      checkOutputs(k, 3);
      checkOutputs(g.params + 1, 3);
      break;
    }
    case 28:
      g_member = "Cal_CMC";
      r.Cal_CMC(g.a, g.b, g.factors, out);
      written = 1;
      break;
    case 29:
      g_member = "Cal_CMC with components";
      r.Cal_CMC(g.a, g.b, g.factors, out, out + 1);
      written = 4;
      break;
    case 30: {
      g_member = "Cal_CMC_AutoTolerance";
      // The pair starts from fixed values instead of the drawn factors and is checked as a result,
      // in addition to the single value in out.
      float lc[2] = {2, 1};
      r.Cal_CMC_AutoTolerance(g.a, g.b, lc, out);
      checkOutputs(lc, 2);
      written = 1;
      break;
    }
    case 31:
      g_member = "Cal_FMC2";
      r.Cal_FMC2(g.a, g.b, out);
      written = 4;
      break;
    case 32:
      g_member = "Cal_DIN6175";
      r.Cal_DIN6175(g.a, g.b, in.integer(), out);
      written = 2;
      break;
    case 33:
      g_member = "Cal_JND";
      r.Cal_JND(g.a, out);
      written = 1;
      break;
    case 34:
      g_member = "Cal_MI";
      r.Cal_MI(g.a, g.b, g.c, g.d, out);
      written = 1;
      break;
    case 35:
      g_member = "Cal_Orvalle_A";
      r.Cal_Orvalle_A(g.a, g.b, g.params[0], g.params[1], g.params[2], g.params[3], g.params[4],
                      g.params[5], g.params[6], out);
      written = 1;
      break;
    case 36:
      g_member = "Cal_Orvalle_Y";
      r.Cal_Orvalle_Y(g.a, g.b, out);
      written = 1;
      break;
    case 37:
      g_member = "Cal_ColorAssessment";
      r.Cal_ColorAssessment(g.a, g.b, g.c, out);
      break;
    case 38:
      g_member = "Cal_ColorAssessmentAB";
      r.Cal_ColorAssessmentAB(g.a, g.b, g.c, out);
      written = 2;
      break;
    // ---- whiteness, yellowness, tint and brightness
    case 39:
      g_member = "Cal_WIa";
      r.Cal_WIa(g.a, out);
      written = 1;
      break;
    case 40:
      g_member = "Cal_WIb";
      r.Cal_WIb(g.a, out, g.params[0], g.params[1]);
      written = 1;
      break;
    case 41:
      g_member = "Cal_WIc";
      r.Cal_WIc(g.a, g.b, static_cast<char>(in.byte()), out);
      written = 2;
      break;
    case 42:
      g_member = "Cal_WI_Hunter";
      r.Cal_WI_Hunter(g.a, out);
      written = 1;
      break;
    case 43:
      g_member = "Cal_WI_ASTM_E313_96";
      r.Cal_WI_ASTM_E313_96(g.a, observer, illuminant, out);
      written = 2;
      break;
    case 44:
      g_member = "Cal_WI_STENSBY";
      r.Cal_WI_STENSBY(g.a, out);
      written = 1;
      break;
    case 45:
      g_member = "Cal_WI_TAUBE";
      r.Cal_WI_TAUBE(g.a, out);
      written = 1;
      break;
    case 46:
      g_member = "Cal_WI_Ganz";
      r.Cal_WI_Ganz(g.a, g.params, out);
      written = 2;
      break;
    case 47:
      g_member = "Cal_WB";
      r.Cal_WB(g.a, out);
      written = 1;
      break;
    case 48:
      g_member = "Cal_YIe";
      r.Cal_YIe(g.a, out);
      written = 1;
      break;
    case 49:
      g_member = "Cal_YId";
      r.Cal_YId(g.a, out);
      written = 1;
      break;
    case 50:
      g_member = "Cal_YI_ASTM_E313_96";
      r.Cal_YI_ASTM_E313_96(g.a, observer, illuminant, out);
      written = 1;
      break;
    case 51:
      g_member = "Cal_YI_DIN6167";
      r.Cal_YI_DIN6167(g.a, observer, illuminant, out);
      written = 1;
      break;
    case 52:
      g_member = "Cal_RxRyRz";
      r.Cal_RxRyRz(g.a, observer, illuminant, out);
      break;
    case 53:
      g_member = "Cal_Brightness_ISO";
      r.Cal_Brightness_ISO(g.a, out);
      written = 1;
      break;
    case 54:
      g_member = "Cal_Brightness_TAPPI";
      r.Cal_Brightness_TAPPI(g.a, out);
      written = 1;
      break;
    // ---- strength, depth and density
    case 55:
      g_member = "Cal_Strength_max";
      r.Cal_Strength_max(g.a, g.b, out);
      written = 1;
      break;
    case 56:
      g_member = "Cal_Strength_max_Wavelength";
      r.Cal_Strength_max_Wavelength(g.a, g.b, out);
      written = 1;
      break;
    case 57:
      g_member = "Cal_Strength_user";
      r.Cal_Strength_user(g.a, g.b, in.integer(), out);
      written = 1;
      break;
    case 58:
      g_member = "Cal_Strength_apparent";
      r.Cal_Strength_apparent(g.a, g.b, out);
      written = 1;
      break;
    case 59:
      g_member = "Cal_Strength_XYZ";
      r.Cal_Strength_XYZ(g.a, g.b, out);
      written = 4;
      break;
    case 60:
      g_member = "Cal_Strength_PseudoXYZ";
      r.Cal_Strength_PseudoXYZ(g.a, g.b, g.table, out);
      written = 4;
      break;
    case 61:
      g_member = "Cal_StdDepth";
      r.Cal_StdDepth(g.a, out);
      written = 1;
      break;
    case 62: {
      g_member = "Cal_Status";
      const char letters[] = {'A', 'T', 'a', 't', 'M'};
      // Picks below 250 give each of the five letters 50 byte values; pick 7, for example, gives
      // 'a'. The remaining six read one more byte and pass it on as it is, so unlisted letters are
      // tried too.
      const std::uint8_t pick = in.byte();
      r.Cal_Status(pick < 250 ? letters[pick % 5] : static_cast<char>(in.byte()), g.a, out);
      break;
    }
    case 63:
      g_member = "Cal_Gross";
      r.Cal_Gross(g.table, g.a, g.b, out);
      written = 1;
      break;
    case 64:
      g_member = "Cal_Square";
      r.Cal_Square(g.a, g.b, g.c, out);
      written = 1;
      break;
    // ---- dominant wavelength, purity and colour temperature
    case 65: {
      // The two members are run as a pair because the second takes the angle table the first fills
      // in. A report under this joint name can only concern Cal_domi's outputs, as the angles
      // themselves are not checked.
      g_member = "Cal_batei_degree / Cal_domi";
      Chromaticity locus[kLocusPoints];
      locusOf(r, in, locus);
      // Zeroed because Cal_domi is called whatever status the first member returns, and would
      // otherwise read indeterminate angles if that member gave up before writing them.
      long angles[kLocusPoints] = {};
      const short status = r.Cal_batei_degree(locus, g.white, angles);
      // With status 0 the right-hand side is not evaluated, so no byte is read for it. With
      // another status, a byte from 201 to 255 still lets angles be altered. Cal_domi therefore
      // also meets angle tables that do not fit the locus.
      if (status == 0 || in.byte() > 200) {
        const int pokes = in.byte() % 8;
        for (int p = 0; p < pokes; ++p) angles[in.byte() % kLocusPoints] = in.integer();
      }
      r.Cal_domi(locus, angles, g.a, g.white, out);
      break;
    }
    case 66:
      g_member = "Cal_Tduv";
      r.Cal_Tduv(g.a, out);
      break;
    // ---- Munsell notation
    case 67:
      g_member = "Cal_Munsell";
      r.Cal_Munsell(g.a, out, in.byte() & 1);
      break;
    // ---- grading and fastness ratings
    case 68:
      // Nine members share this one case, so each is picked far less often than a member with its
      // own. The inner breaks leave only the inner switch, and the single output count set after
      // it holds for all nine.
      switch (in.byte() % 9) {
        case 0:
          g_member = "Cal_GreyScale";
          r.Cal_GreyScale(g.a, g.b, out);
          break;
        case 1:
          g_member = "Cal_GreyScale_Rating";
          r.Cal_GreyScale_Rating(g.a, g.b, out);
          break;
        case 2:
          g_member = "Cal_StainTest";
          r.Cal_StainTest(g.a, g.b, out);
          break;
        case 3:
          g_member = "Cal_NBS";
          r.Cal_NBS(g.a, g.b, g.params[0], out);
          break;
        case 4:
          g_member = "Cal_555";
          r.Cal_555(g.a, g.b, g.c, out);
          break;
        case 5:
          g_member = "Cal_NC";
          r.Cal_NC(g.a, g.b, out, g.white);
          break;
        case 6:
          g_member = "Cal_Ns";
          r.Cal_Ns(g.a, g.b, out, g.white);
          break;
        case 7:
          g_member = "Cal_NC_Grade";
          r.Cal_NC_Grade(g.params[0], out);
          break;
        default:
          g_member = "Cal_Ns_Grade";
          r.Cal_Ns_Grade(g.params[0], out);
          break;
      }
      written = 1;
      break;
    default: {
      // Copies carry no state between conversions.
      g_member = "copy";
      // The source r may already have been used by earlier calls of this input. Both copies are
      // destroyed at the end of the case while r lives on, so a buffer owned jointly by mistake
      // would show up under the address sanitizer.
      CalculateRoutine copy(r);
      copy.Cal_Munsell(g.a, out, 1);
      CalculateRoutine assigned;
      assigned = copy;
      // Writes to the second triple, so that the results of both objects are still there for the
      // final check, which covers six elements.
      assigned.Cal_Munsell(g.a, out + 3, 0);
      written = 6;
      break;
    }
  }
  checkOutputs(out, written);
  // An exact comparison is enough because these elements were only ever assigned the sentinel. A
  // NaN written here is caught as well, since it compares unequal to everything.
  for (int i = written; i < 8; ++i) {
    if (out[i] != kSentinel) fail("an output beyond the documented ones was written", i, out[i]);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* collect = std::getenv("TINTRATE_FUZZ_COLLECT");
  // Only the exact text 1 turns collecting on; an unset variable or any other value leaves the
  // harness aborting at the first failure.
  g_collect = collect != nullptr && std::strcmp(collect, "1") == 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  CalculateRoutine routine;
  // One routine serves up to 16 calls, so state left by one member can reach the next. It is
  // created anew for each input, which lets a failing input be replayed alone.
  for (int call = 0; call < 16 && !in.done(); ++call) callOne(routine, in);
  return 0;
}
