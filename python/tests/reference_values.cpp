// The library's own answers for the Python tests: reads doubles from standard input, computes
// them with the public C++ API of the shared library (array routines, batch comparison, formula
// class, resampling) and writes the results as doubles to standard output, invalid values as
// the library gives them.
//
//   reference_values OPERATION COUNT [PARAMETERS...] < input > output
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tintrate/ArrayRoutines.h"
#include "tintrate/BatchComparison.h"
#include "tintrate/CalculateRoutine.h"
#include "tintrate/Resampling.h"
#include "tintrate/TintrateControl.h"

namespace {

// Consumes the next `count` doubles of standard input, so the order of the calls in each operation
// is the input layout that the caller must produce. Input that ends early stops the program with
// status 2 before any result is written.
std::vector<double> readAll(std::size_t count) {
  std::vector<double> v(count);
  // A count of zero skips fread, because data() of an empty vector may be null.
  if (count != 0 && std::fread(v.data(), sizeof(double), count, stdin) != count) {
    std::fprintf(stderr, "reference_values: expected %zu doubles on standard input\n", count);
    std::exit(2);
  }
  return v;
}

void writeAll(const std::vector<double>& v) {
  std::fwrite(v.data(), sizeof(double), v.size(), stdout);
}

struct Table {
  double weights[3 * 43];
  double white[3];
};

// Ends the program with status 2 when the library has no table for the pair, so callers can use
// the result without a test.
Table tableOf(int observer, int illuminant) {
  Table t{};
  if (!tintrate::weightingTable(observer, illuminant, t.weights, t.white)) {
    std::fprintf(stderr, "reference_values: no table for %d/%d\n", observer, illuminant);
    std::exit(2);
  }
  return t;
}

// Element by element through the formula class; status 0 gives the invalid value.
template <class Step>
std::vector<double> perTriple(std::size_t n, std::size_t width, Step step) {
  const std::vector<double> in = readAll(3 * n);
  // Rows start out invalid and are overwritten only when the step returns non-zero, so a failed
  // element still takes its place and later rows stay aligned.
  std::vector<double> out(width * n, tintrate::kInvalidValue);
  CalculateRoutine f;
  for (std::size_t i = 0; i < n; ++i) {
    double r[3];
    if (step(f, &in[3 * i], r) != 0) {
      // r always has room for three values, but only the first `width` of them reach the row.
      for (std::size_t j = 0; j < width; ++j) out[width * i + j] = r[j];
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: reference_values OPERATION COUNT [PARAMETERS...]\n");
    return 2;
  }
  const std::string op = argv[1];
  const std::size_t n = std::strtoull(argv[2], nullptr, 10);
  // Parameters start at argv[3], after the operation and the count; one that is left out reads as
  // 0.
  auto arg = [&](int i) { return i < argc ? std::atof(argv[i]) : 0.0; };
  auto iarg = [&](int i) { return i < argc ? std::atoi(argv[i]) : 0; };
  std::vector<double> out;

  if (op == "spectra_xyz" || op == "spectra_lab") {
    const Table t = tableOf(iarg(3), iarg(4));
    const std::vector<double> in = readAll(43 * n);
    out.resize(3 * n);
    if (op == "spectra_xyz") {
      tintrate::spectraToXYZ(in.data(), n, t.weights, out.data());
    } else {
      tintrate::spectraToLab(in.data(), n, t.weights, t.white, out.data());
    }
  } else if (op == "xyz_lab" || op == "lab_xyz") {
    // The white point comes first in the input, ahead of the n triples.
    const std::vector<double> white = readAll(3);
    const std::vector<double> in = readAll(3 * n);
    out.resize(3 * n);
    (op == "xyz_lab" ? tintrate::xyzToLab : tintrate::labToXYZ)(in.data(), n, white.data(),
                                                                 out.data());
  } else if (op == "lab_lch" || op == "lch_lab") {
    const std::vector<double> in = readAll(3 * n);
    out.resize(3 * n);
    (op == "lab_lch" ? tintrate::labToLCh : tintrate::lchToLab)(in.data(), n, out.data());
  } else if (op == "de76" || op == "de94" || op == "de00" || op == "cmc" || op == "de99") {
    // All n triples of the first side precede all n of the second; the pairs are not interleaved.
    const std::vector<double> a = readAll(3 * n);
    const std::vector<double> b = readAll(3 * n);
    out.resize(n);
    if (op == "de76") tintrate::deltaEab(a.data(), b.data(), n, out.data());
    if (op == "de94") tintrate::deltaE94(a.data(), b.data(), n, arg(3), arg(4), arg(5), out.data());
    if (op == "de00") {
      tintrate::deltaE2000(a.data(), b.data(), n, arg(3), arg(4), arg(5), out.data());
    }
    if (op == "cmc") tintrate::deltaECMC(a.data(), b.data(), n, arg(3), arg(4), out.data());
    if (op == "de99") tintrate::deltaE99(a.data(), b.data(), n, arg(3), arg(4), out.data());
  } else if (op == "xyz_xyy") {
    out = perTriple(n, 3, [](CalculateRoutine& f, const double* in, double* r) {
      double yxy[3];
      const short ok = f.Cal_Yxy(in, yxy);
      // Cal_Yxy puts Y first, while this operation reports x, y, Y.
      r[0] = yxy[1], r[1] = yxy[2], r[2] = yxy[0];
      return ok;
    });
  } else if (op == "xyz_hunter" || op == "xyz_luv" || op == "xyz_lupvp" || op == "hunter_xyz") {
    // Has to be read before perTriple runs, since perTriple reads the triples itself from what is
    // left of the input.
    const std::vector<double> white = readAll(3);
    const double* w = white.data();
    out = perTriple(n, 3, [&](CalculateRoutine& f, const double* in, double* r) {
      if (op == "xyz_hunter") return f.Cal_HLab(in, r, w);
      if (op == "hunter_xyz") return f.HLabToXYZ(in, r, w);
      if (op == "xyz_luv") return f.Cal_Luv(in, r, w);
      return f.Cal_LuvD(in, r, w);
    });
  } else if (op == "lab_din99") {
    const double kE = arg(3), kCH = arg(4);
    out = perTriple(n, 3, [&](CalculateRoutine& f, const double* in, double* r) {
      double lch99[3];
      // Cal_Lab99 works from the L99 C99 h99 values, so a failure here ends the step and leaves
      // the row invalid. The zero is spelled as a short because all returns of the lambda must
      // deduce the same type.
      if (f.Cal_LCH99(in, lch99, kE, kCH) == 0) return short{0};
      return f.Cal_Lab99(lch99, r);
    });
  } else if (op == "munsell") {
    const int flag = iarg(3);
    out = perTriple(n, 3, [&](CalculateRoutine& f, const double* in, double* r) {
      double lch[3];
      f.Cal_LCH(in, lch);
      return f.Cal_Munsell(lch, r, flag);
    });
  } else if (op == "cct") {
    // Two output values per sample instead of three; the XYZ input is first turned into Yxy, which
    // Cal_Tduv takes.
    out = perTriple(n, 2, [](CalculateRoutine& f, const double* in, double* r) {
      double yxy[3];
      if (f.Cal_Yxy(in, yxy) == 0) return short{0};
      return f.Cal_Tduv(yxy, r);
    });
  } else if (op == "compare") {
    // compare N WIDTH OBSERVER NILL ILL... NITEMS ITEM... CMC_L CMC_C K94x3 K00x3
    int i = 3;
    // i walks through the arguments, so these statements must keep the order of the usage line
    // above. With "43 10 2 1 3 1 301", the width is argv[3], the observer argv[4], the illuminant
    // count 2 argv[5], the illuminants 1 and 3 argv[6] and argv[7], and the item count argv[8].
    const std::size_t width = static_cast<std::size_t>(iarg(i++));
    tintrate::BatchSettings s;
    s.observer = iarg(i++);
    // The count is read once, in the loop's initialiser; each pass then takes one id.
    for (int k = iarg(i++); k > 0; --k) s.illuminants.push_back(iarg(i++));
    for (int k = iarg(i++); k > 0; --k) s.items.push_back(iarg(i++));
    s.cmcL = static_cast<float>(arg(i++));
    s.cmcC = static_cast<float>(arg(i++));
    for (float& k : s.deltaE94) k = static_cast<float>(arg(i++));
    for (float& k : s.deltaE00) k = static_cast<float>(arg(i++));
    const std::vector<double> standard = readAll(width);
    const std::vector<double> samples = readAll(width * n);
    tintrate::BatchComparison batch(s);
    // One row per sample, with one column per item in the order of the arguments.
    out.resize(n * batch.itemCount());
    // Every width other than 43 takes the tristimulus route, which steps through the samples three
    // values at a time, so the width given there has to be 3. The final argument 1 keeps the whole
    // comparison on the calling thread.
    if (width == 43) {
      batch.compareSpectra(standard.data(), samples.data(), n, out.data(), 1);
    } else {
      batch.compareTristimulus(standard.data(), samples.data(), n, out.data(), 1);
    }
  } else if (op == "resample") {
    const std::size_t m = static_cast<std::size_t>(iarg(3));
    // One list of m positions serves all n spectra and precedes them in the input.
    const std::vector<double> w = readAll(m);
    const std::vector<double> in = readAll(m * n);
    out.resize(43 * n);
    for (std::size_t i = 0; i < n; ++i) {
      // Starting at 360 in steps of 10, the 43 output points end at 360 + 42 * 10 = 780.
      tintrate::resampleSpectrum(w.data(), &in[m * i], m, 360.0, 10.0, 43, &out[43 * i]);
    }
  } else {
    std::fprintf(stderr, "reference_values: unknown operation %s\n", op.c_str());
    return 2;
  }
  writeAll(out);
  return 0;
}
