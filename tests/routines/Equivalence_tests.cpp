// The formula members, the array routines and the fused difference kernels against the formulas
// written literally (LiteralFormulas.h) on a dense randomized set of colours and spectra: every
// result within 1e-12, absolute for values up to 1 and relative above. The colour set spans
// L* 0–100 and a*, b* ±128, with pairs far apart and close together, hues next to 0° and 180°
// (and on the axes), and chromas next to 0.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "refdata/tables/BuiltinWeightingTables.h"
#include "routines/LiteralFormulas.h"
#include "routines/SharmaPairs.h"
#include "tintrate/ArrayRoutines.h"
#include "tintrate/CalculateRoutine.h"

namespace {

namespace literal = tintrate::literal;

constexpr double kEquivalence = 1e-12;
constexpr double kPublishedTolerance = 5e-5;
constexpr std::size_t kPairsPerFamily = 250000;  // four families: 10⁶ pairs
constexpr std::size_t kSpectra = 20000;

// Reproducible inputs.
class Random {
 public:
  explicit Random(std::uint64_t seed) : m_engine(seed) {}
  std::uint64_t next() { return m_engine(); }
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(m_engine() >> 11) * 0x1.0p-53;
  }
  double sign() { return (m_engine() & 1) ? 1.0 : -1.0; }

 private:
  std::mt19937_64 m_engine;
};

struct Pair {
  double t[3];
  double s[3];
};

// A colour with its hue next to the a* axis (0° or 180°): |b*| = |a*|·10^−k, or b* = 0.
void nearAxis(Random& g, double* lab) {
  lab[0] = g.uniform(0, 100);
  lab[1] = g.sign() * g.uniform(0.01, 128);
  const double k = g.uniform(1, 12);
  lab[2] = (g.next() % 16 == 0) ? 0.0 : g.sign() * std::fabs(lab[1]) * std::pow(10.0, -k);
}

// A colour with its chroma next to 0: a*, b* up to 10^−k, some exactly 0.
void nearNeutral(Random& g, double* lab) {
  lab[0] = g.uniform(0, 100);
  for (int i = 1; i < 3; ++i) {
    const std::uint64_t r = g.next() % 8;
    lab[i] = r == 0 ? 0.0 : g.sign() * g.uniform(0, 1) * std::pow(10.0, -g.uniform(0, 8));
  }
}

std::vector<Pair> randomPairs() {
  Random g(0x5eed0001);
  std::vector<Pair> pairs;
  pairs.reserve(4 * kPairsPerFamily);
  for (std::size_t i = 0; i < kPairsPerFamily; ++i) {  // anywhere in the range
    Pair p;
    for (double* c : {p.t, p.s}) {
      c[0] = g.uniform(0, 100);
      c[1] = g.uniform(-128, 128);
      c[2] = g.uniform(-128, 128);
    }
    pairs.push_back(p);
  }
  for (std::size_t i = 0; i < kPairsPerFamily; ++i) {  // close pairs, as in colour QC
    Pair p;
    p.t[0] = g.uniform(0, 100);
    p.t[1] = g.uniform(-128, 128);
    p.t[2] = g.uniform(-128, 128);
    const double spread = std::pow(10.0, g.uniform(-4, 1));
    for (int c = 0; c < 3; ++c) p.s[c] = p.t[c] + g.uniform(-spread, spread);
    pairs.push_back(p);
  }
  for (std::size_t i = 0; i < kPairsPerFamily; ++i) {  // hues next to 0° and 180°
    Pair p;
    nearAxis(g, p.t);
    nearAxis(g, p.s);
    pairs.push_back(p);
  }
  for (std::size_t i = 0; i < kPairsPerFamily; ++i) {  // chromas next to 0
    Pair p;
    nearNeutral(g, p.t);
    if (g.next() & 1) {
      nearNeutral(g, p.s);
    } else {
      nearAxis(g, p.s);
    }
    pairs.push_back(p);
  }
  return pairs;
}

// The largest excess over the bound of one quantity, with the inputs where it occurred.
class Tally {
 public:
  explicit Tally(const char* name, bool angle = false) : m_name(name), m_angle(angle) {}
  void add(double ours, double reference, const Pair& p) {
    double d = std::fabs(ours - reference);
    if (m_angle) d = std::fmin(d, std::fabs(360 - d));  // 0° and 360° are one hue
    const double bound = kEquivalence * std::fmax(1.0, std::fabs(reference));
    const double excess = std::isnan(d) ? INFINITY : d / bound;
    if (excess > m_worst) {
      m_worst = excess;
      char buf[320];
      std::snprintf(buf, sizeof buf,
                    "%s: ours %.17g, literal %.17g; target (%a, %a, %a), sample (%a, %a, %a)",
                    m_name, ours, reference, p.t[0], p.t[1], p.t[2], p.s[0], p.s[1], p.s[2]);
      m_where = buf;
    }
  }
  void check() const { EXPECT_LE(m_worst, 1.0) << m_where; }

 private:
  const char* m_name;
  bool m_angle;
  double m_worst = 0;
  std::string m_where;
};

TEST(EquivalenceTest, DifferenceFormulasMatchTheLiteralFormulasOnRandomPairs) {
  const std::vector<Pair> pairs = randomPairs();
  CalculateRoutine r;
  const float k94[3] = {2, 1, 1};
  const float k00[3] = {1, 1, 1};
  const float lc[2] = {2, 1};
  Tally chroma("C*"), hue("h", true), dH("signed dH*"), e94("dE94"), e94t("dE94 terms"),
      e00("dE00"), e00t("dE00 terms"), cmc("CMC"), cmcT("CMC terms"), l99("L99 C99"),
      h99("h99", true), back("LCh -> Lab");
  std::string autoTolerance;  // the first CIEDE2000 factor off by more than a float step
  for (const Pair& p : pairs) {
    double lchT[3], lchS[3], litT[3], litS[3];
    r.Cal_LCH(p.t, lchT);
    r.Cal_LCH(p.s, lchS);
    literal::lch(p.t, litT);
    literal::lch(p.s, litS);
    chroma.add(lchT[1], litT[1], p);
    hue.add(lchT[2], litT[2], p);

    double dLab[3], dLCh[3], litDLCh[3];
    r.Cal_Dlta(p.t, p.s, dLab);
    r.Cal_dLCH(lchT, lchS, dLab, dLCh);
    literal::dLCh(litT, litS, dLab, litDLCh);
    dH.add(dLCh[2], litDLCh[2], p);

    double e, terms[3], litTerms[3];
    r.Cal_dE1994(lchT, dLCh, k94, &e, terms);
    e94.add(e, literal::dE94(litT, litDLCh, k94, litTerms), p);
    for (int i = 0; i < 3; ++i) e94t.add(terms[i], litTerms[i], p);

    r.Cal_dE2000(p.s, p.t, lchS, lchT, k00, &e, terms);
    double litWeights[3];
    e00.add(e, literal::dE2000(p.s, p.t, litS, litT, k00, litTerms, litWeights), p);
    for (int i = 0; i < 3; ++i) e00t.add(terms[i], litTerms[i], p);

    // The CIEDE2000 factors for tolerances (1, 1, 1) at ΔE00 = 1: √3/S of the weighting
    // functions, handed out as floats; a difference within 1e-12 of S may round the float to
    // its neighbour, no further.
    double tolerances[3] = {1, 1, 1};
    float k00Auto[3];
    ASSERT_EQ(r.Cal_dE2000_AutoTolerance(p.s, p.t, lchS, lchT, k00Auto, 1.0, tolerances), 1);
    for (int i = 0; i < 3; ++i) {
      const float literalK = static_cast<float>(1.7320508075688772 / litWeights[i]);
      if (k00Auto[i] != literalK && std::nextafter(k00Auto[i], literalK) != literalK &&
          autoTolerance.empty()) {
        char buf[320];
        std::snprintf(buf, sizeof buf,
                      "dE00 factor %d: ours %.9g, literal %.9g; target (%a, %a, %a), sample "
                      "(%a, %a, %a)",
                      i, k00Auto[i], literalK, p.t[0], p.t[1], p.t[2], p.s[0], p.s[1], p.s[2]);
        autoTolerance = buf;
      }
    }

    double litE;
    ASSERT_EQ(r.Cal_CMC(lchT, dLCh, lc, &e, terms), 1);
    ASSERT_TRUE(literal::cmc(litT, litDLCh, lc, &litE, litTerms));
    cmc.add(e, litE, p);
    for (int i = 0; i < 3; ++i) cmcT.add(terms[i], litTerms[i], p);

    double din[3], litDin[3];
    ASSERT_EQ(r.Cal_LCH99(p.t, din, 1, 1), 1);
    literal::lch99(p.t, litDin);
    l99.add(din[0], litDin[0], p);
    l99.add(din[1], litDin[1], p);
    h99.add(din[2], litDin[2], p);

    double lab[3], litLab[3];
    r.LCHToLab(lchT, lab);
    literal::lchToLab(lchT, litLab);
    for (int i = 0; i < 3; ++i) back.add(lab[i], litLab[i], p);
  }
  for (const Tally* t :
       {&chroma, &hue, &dH, &e94, &e94t, &e00, &e00t, &cmc, &cmcT, &l99, &h99, &back}) {
    t->check();
  }
  EXPECT_TRUE(autoTolerance.empty()) << autoTolerance;
}

TEST(EquivalenceTest, ArrayDifferencesMatchTheLiteralFormulasOnRandomPairs) {
  const std::vector<Pair> pairs = randomPairs();
  const std::size_t n = pairs.size();
  std::vector<double> targets(3 * n), samples(3 * n);
  for (std::size_t i = 0; i < n; ++i) {
    for (int c = 0; c < 3; ++c) {
      targets[3 * i + c] = pairs[i].t[c];
      samples[3 * i + c] = pairs[i].s[c];
    }
  }
  std::vector<double> e00(n), e94(n), cmc(n), e99(n), eab(n);
  tintrate::deltaE2000(targets.data(), samples.data(), n, 1, 1, 1, e00.data());
  tintrate::deltaE94(targets.data(), samples.data(), n, 1, 1, 1, e94.data());
  tintrate::deltaECMC(targets.data(), samples.data(), n, 1, 1, cmc.data());
  tintrate::deltaE99(targets.data(), samples.data(), n, 1, 1, e99.data());
  tintrate::deltaEab(targets.data(), samples.data(), n, eab.data());
  const float unit[3] = {1, 1, 1};
  Tally t00("array dE00"), t94("array dE94"), tCmc("array CMC"), t99("array dE99"),
      tab("array dEab");
  for (std::size_t i = 0; i < n; ++i) {
    const Pair& p = pairs[i];
    double litT[3], litS[3], dLab[3], litDLCh[3], terms[3], litE;
    literal::lch(p.t, litT);
    literal::lch(p.s, litS);
    for (int c = 0; c < 3; ++c) dLab[c] = p.s[c] - p.t[c];
    literal::dLCh(litT, litS, dLab, litDLCh);
    t00.add(e00[i], literal::dE2000(p.s, p.t, litS, litT, unit, terms), p);
    t94.add(e94[i], literal::dE94(litT, litDLCh, unit, terms), p);
    ASSERT_TRUE(literal::cmc(litT, litDLCh, unit, &litE, terms));
    tCmc.add(cmc[i], litE, p);
    double t99lch[3], s99lch[3], t99lab[3], s99lab[3];
    literal::lch99(p.t, t99lch);
    literal::lch99(p.s, s99lch);
    literal::lchToLab(t99lch, t99lab);
    literal::lchToLab(s99lch, s99lab);
    t99.add(e99[i],
            std::sqrt(std::pow(s99lab[0] - t99lab[0], 2) + std::pow(s99lab[1] - t99lab[1], 2) +
                      std::pow(s99lab[2] - t99lab[2], 2)),
            p);
    tab.add(eab[i], std::sqrt(std::pow(dLab[0], 2) + std::pow(dLab[1], 2) + std::pow(dLab[2], 2)),
            p);
  }
  for (const Tally* t : {&t00, &t94, &tCmc, &t99, &tab}) t->check();
}

// The published CIEDE2000 pairs through the literal reference too: the reference itself is the
// standard's formula.
TEST(EquivalenceTest, LiteralReferenceGivesThePublishedCiede2000Values) {
  const float unit[3] = {1, 1, 1};
  for (const auto& p : tintrate::test::kSharmaPairs) {
    double lch1[3], lch2[3], terms[3];
    literal::lch(p.lab1, lch1);
    literal::lch(p.lab2, lch2);
    EXPECT_NEAR(literal::dE2000(p.lab1, p.lab2, lch1, lch2, unit, terms), p.dE00,
                kPublishedTolerance)
        << "pair " << p.pair;
  }
}

TEST(EquivalenceTest, SpectrumToLabMatchesTheLiteralFormulasOnRandomSpectra) {
  Random g(0x5eed0002);
  CalculateRoutine r;
  Tally xyz("XYZ"), lab("L*a*b*"), arrayXyz("array XYZ"), arrayLab("array L*a*b*");
  const Pair none{};
  for (std::size_t n = 0; n < kSpectra; ++n) {
    // A table of either observer and any built-in illuminant; a smooth spectrum of 0–110 %, some
    // with values near zero (dark colours, the linear branch of CIELAB).
    const auto& set = (n & 1) ? tintrate::tables::kBuiltinWeighting10deg
                              : tintrate::tables::kBuiltinWeighting2deg;
    const auto& w = set[n % tintrate::tables::kBuiltinIlluminantCount];
    const double level = (n % 5 == 0) ? g.uniform(0, 1.5) : g.uniform(2, 80);
    const double peak = g.uniform(360, 780), width = g.uniform(15, 120), height = g.uniform(-1, 1);
    double refl[43], percent[43];
    for (int k = 0; k < 43; ++k) {
      const double x = (360 + 10 * k - peak) / width;
      percent[k] = std::fmax(0, std::fmin(110, level * (1 + height * std::exp(-x * x))));
      refl[k] = percent[k] * 1000;
    }
    double ours[3], ref[3], oursLab[3], refLab[3];
    r.Cal_XYZ(w.table, refl, ours);
    literal::xyz(w.table, refl, ref);
    ASSERT_EQ(r.Cal_Lab(ours, oursLab, w.white), 1);
    literal::lab(ref, w.white, refLab);
    double weights[129], arrXyz[3], arrLab[3];
    for (int row = 0; row < 3; ++row) {
      for (int k = 0; k < 43; ++k) weights[43 * row + k] = w.table[row][k];
    }
    tintrate::spectraToXYZ(percent, 1, weights, arrXyz);
    tintrate::spectraToLab(percent, 1, weights, w.white, arrLab);
    for (int i = 0; i < 3; ++i) {
      xyz.add(ours[i], ref[i], none);
      lab.add(oursLab[i], refLab[i], none);
      arrayXyz.add(arrXyz[i], ref[i], none);
      arrayLab.add(arrLab[i], refLab[i], none);
    }
  }
  for (const Tally* t : {&xyz, &lab, &arrayXyz, &arrayLab}) t->check();
}

}  // namespace
