// CalculateRoutine: the library's formula class, exported for direct use by hosts.
//
// Every member is stateless: it reads its input arrays, writes results through its output
// pointers and returns a 16-bit status, 1 for success and 0 for failure (on failure the outputs
// keep their previous contents unless the member says otherwise). Conventions:
// - triples are three doubles in the order of the space's name: XYZ, Yxy (Y, x, y), L*a*b*,
//   L*C*h (hue in degrees [0, 360)), Hunter Lab, L*u*v*, L*u'v', Yu'v';
// - X, Y, Z on the scale where the perfect white has Y = 100; white points on the same scale;
// - reflectance spectra are 43 doubles from 360 to 780 nm in 10 nm steps, in units of 0.001 %
//   (100 % = 100000.0);
// - a divisor below 1e-37 counts as zero; the invalid value is tintrate::kInvalidValue;
// - a result that is not finite (NaN or infinite inputs, or a value beyond the range of doubles)
//   is never handed out: such a member writes kInvalidValue into its outputs and returns 0.
//   "Always 1" below holds for every finite result.
#pragma once

#include <cstdint>

#include "tintrate/export.h"

class MunsellRoutine;

class TINTRATE_API CalculateRoutine {
 public:
  static const int MAX_REFL_INDEX = 43;   ///< values in a reflectance spectrum
  static const int MIN_WAVELENGTH = 360;  ///< wavelength (nm) of the first value
  static const int INDEX_REFL_420 = 6;    ///< index of the 420 nm value
  static const int INDEX_REFL_680 = 32;   ///< index of the 680 nm value

  /// Standard observer: 0 = CIE 1931 2°, 1 = CIE 1964 10°.
  enum observer_t : int { OBSERVER_2 = 0, OBSERVER_10 = 1 };
  /// Illuminant of the fixed-illuminant formulas: 0 A, 1 C, 2 D50, 3 D65.
  enum illuminant_t : int {
    ILLUMINANT_A = 0,
    ILLUMINANT_C = 1,
    ILLUMINANT_D50 = 2,
    ILLUMINANT_D65 = 3
  };
  /// A chromaticity point as integers x·100000, y·100000.
  struct Chromaticity {
    std::int32_t x;
    std::int32_t y;
  };

  CalculateRoutine();
  CalculateRoutine(const CalculateRoutine& other);
  CalculateRoutine& operator=(const CalculateRoutine& other);
  virtual ~CalculateRoutine();

  // ---- Tristimulus integration and colour spaces (CIE 15) --------------------------------
  /// XYZ = Σ W·R·0.001·0.01 per row of the 3×43 table; R in 0.001 %; negative totals give 0.
  /// Always 1.
  short Cal_XYZ(const double table[3][43], const double refl[43], double* xyz);
  /// XYZ = Σ W·S over 401 values (1 nm, 380..780 nm), no scale factors. Always 1.
  short Cal_XYZ_Rad(const double table[3][401], const double spectrum[401], double* xyz);
  /// (Y, x, y); 0 (output untouched) when X + Y + Z < 1e-37.
  short Cal_Yxy(const double* xyz, double* yxy);
  /// CIELAB relative to the white point XYZ; 0 (output untouched) on a white component < 1e-37.
  short Cal_Lab(const double* xyz, double* lab, const double* white);
  /// (L*, C*, h) with h in degrees [0, 360), 0 for a* = b* = 0. Always 1.
  short Cal_LCH(const double* lab, double* lch);
  /// DIN99 (L99, C99, h99 in degrees) of DIN 6176; 0 (output untouched) unless kE > 0 and kCH > 0.
  short Cal_LCH99(const double* lab, double* lch99, double kE, double kCH);
  /// DIN99 rectangular (L99, a99, b99) from (L99, C99, h99). Always 1.
  short Cal_Lab99(const double* lch99, double* lab99);
  /// Hunter Lab relative to the white point; 0 (output untouched) on a white component or
  /// Y/Yn < 1e-37.
  short Cal_HLab(const double* xyz, double* hlab, const double* white);
  /// Hunter Lab in the illuminant C form; no range checks. Always 1.
  short Cal_HLab_2C(const double* xyz, double* hlab);
  /// CIELUV (L*, u*, v*); 0 (output untouched) on Yn < 1e-37 or a zero X + 15Y + 3Z.
  short Cal_Luv(const double* xyz, double* luv, const double* white);
  /// (L*, u′, v′); 0 (output untouched) on Yn < 1e-37 or a zero X + 15Y + 3Z.
  short Cal_LuvD(const double* xyz, double* luvd, const double* white);
  /// XYZ from (Y, x, y); 0 (output untouched) when y < 1e-37.
  short YxyToXYZ(const double* yxy, double* xyz);
  /// XYZ from CIELAB relative to the white point. Always 1.
  short LabToXYZ(const double* lab, double* xyz, const double* white);
  /// (L, a, b) from (L, C, h in degrees). Always 1.
  short LCHToLab(const double* lch, double* lab);
  /// XYZ from Hunter Lab; 0 (output untouched) when Xn or Zn < 1e-37.
  short HLabToXYZ(const double* hlab, double* xyz, const double* white);
  /// XYZ from (Y, u′, v′); 0 (output untouched) when u′ or v′ < 1e-37.
  short YuvToXYZ(const double* yuv, double* xyz);
  /// sRGB-encoded display colour packed as R + 256·G + 65536·B, each channel 0..254.
  void convertXYZtoRGB(const double* xyz, unsigned long* rgb);

  // ---- Colour-difference formulas ---------------------------------------------------------
  // The engine passes the target first, except to Cal_dE2000, Cal_Orvalle_A, Cal_Orvalle_Y and
  // Cal_DIN6175 (sample first). Parametric factors arrive as single-precision floats.
  /// d = b − a for the three components. Always 1.
  short Cal_Dlta(const double* a, const double* b, double* d);
  /// *d = *b − *a (one value). Always 1.
  short Cal_dIndex(const double* a, const double* b, double* d);
  /// ΔE = √(d0² + d1² + d2²) of a difference triple. Always 1.
  short Cal_dE(const double* d, double* dE);
  /// (ΔL*, ΔC*, signed ΔH*) of sample lch2 from target lch1, with dLab = sample − target.
  /// Always 1.
  short Cal_dLCH(const double* lch1, const double* lch2, const double* dLab, double* dLCh);
  /// DIN 6176 (ΔL99, ΔC99, ΔH99) of lch2 from lch1; 0 when the ΔH99 divisor is 0 (dLCh99 then
  /// holds the component differences, [2] the hue-angle difference).
  short Cal_dLCH99(const double* lch1, const double* lch2, double* dLCh99);
  /// CIE 116-1995 ΔE94 from the target's L*C*h and (ΔL*, ΔC*, ΔH*); kLCH = (kL, kC, kH).
  /// Always 1.
  short Cal_dE1994(const double* lch1, const double* dLCh, const float* kLCH, double* dE);
  /// As above, also writing the weighted terms (ΔL/kL, ΔC/(SC·kC), ΔH/(SH·kH)).
  short Cal_dE1994(const double* lch1, const double* dLCh, const float* kLCH, double* dE,
                   double* components);
  /// CIE94 factors kLCH from wanted component tolerances; multiplies tolerances by √3 in place.
  /// Always 1.
  short Cal_dE1994_AutoTolerance(const double* lch1, double* tolerances, float* kLCH,
                                 double dETolerance);
  /// CIE 142-2001 ΔE00 of colour 1 minus colour 2 from both L*a*b* and L*C*h; kLCH = (kL, kC,
  /// kH). Always 1.
  short Cal_dE2000(const double* lab1, const double* lab2, const double* lch1, const double* lch2,
                   const float* kLCH, double* dE);
  /// As above, also writing (ΔL′/(SL·kL), ΔC′/(SC·kC), ΔH′/(SH·kH)), signs of 1 minus 2.
  short Cal_dE2000(const double* lab1, const double* lab2, const double* lch1, const double* lch2,
                   const float* kLCH, double* dE, double* components);
  /// CIEDE2000 factors kLCH from wanted component tolerances; multiplies tolerances by √3 in
  /// place. Always 1.
  short Cal_dE2000_AutoTolerance(const double* lab1, const double* lab2, const double* lch1,
                                 const double* lch2, float* kLCH, double dETolerance,
                                 double* tolerances);
  /// CMC(l:c) (BS 6923 / ISO 105-J03) from the target's L*C*h and (ΔL*, ΔC*, ΔH*); lc = (l, c).
  /// 0 (outputs untouched) when a weighting function is below 1e-37.
  short Cal_CMC(const double* lch1, const double* dLCh, const float* lc, double* dE);
  /// As above, also writing (ΔL/(l·SL), ΔC/(c·SC), ΔH/SH).
  short Cal_CMC(const double* lch1, const double* dLCh, const float* lc, double* dE,
                double* components);
  /// CMC l, c and commercial factor from wanted tolerances (left unchanged); 0 (outputs
  /// untouched) when a weighting function is below 1e-37.
  short Cal_CMC_AutoTolerance(const double* lch1, const double* tolerances, float* lc,
                              double* commercialFactor);
  /// FMC-2 of sample xyz2 from target xyz1: ΔE, lightness, red-green and yellow-blue differences.
  /// 0 (output untouched) on a zero divisor.
  short Cal_FMC2(const double* xyz1, const double* xyz2, double* out4);
  /// DIN 6175-2 difference of effect colours at angle (degrees) for the two factor sets; 0 on a
  /// null output or a zero angle.
  short Cal_DIN6175(const double* lab1, const double* lab2, int angle, double* out2);
  /// Just noticeable differences √(Δu′² + Δv′²)/0.004 of an L*u′v′ difference. Always 1.
  short Cal_JND(const double* d, double* count);
  /// Metamerism index (CIE 15) ‖(b − a) − (d − c)‖ of two pairs under two conditions. Always 1.
  short Cal_MI(const double* a, const double* b, const double* c, const double* d, double* mi);
  /// Weighted L*C*h difference with coefficients KL, KC, KH, P, Q, R, S; 290.0 when an input is
  /// 290.0, the invalid value beyond ±99.99. Always 1.
  short Cal_Orvalle_A(const double* lab1, const double* lab2, double KL, double KC, double KH,
                      double P, double Q, double R, double S, double* value);
  /// Linear L*a*b* difference score; same 290.0 and ±99.99 rules. Always 1.
  short Cal_Orvalle_Y(const double* lab1, const double* lab2, double* value);
  /// (ΔL*, ΔC*, |ΔH*| + hue-direction code 10000..40000); out3[2] invalid for a target hue
  /// outside [0, 360]. Always 1.
  short Cal_ColorAssessment(const double* lch1, const double* lch2, const double* dLCh,
                            double* out3);
  /// (|Δa*| + code, |Δb*| + code), codes 10000..50000; invalid outside the four quadrants.
  /// Always 1.
  short Cal_ColorAssessmentAB(const double* lch1, const double* lab1, const double* dLab,
                              double* out2);

  // ---- Whiteness, yellowness, tint and brightness (CIE 15, ASTM E313, ASTM D1925, DIN 6167,
  //      ISO 2470, TAPPI T 452) -----------------------------------------------------------------
  // Inputs are XYZ / Yxy / Hunter Lab triples on the Y = 100 scale; the fixed-illuminant members
  // fail (0, nothing written) for an observer/illuminant pair they have no coefficients for. A
  // result that would not be finite makes a member return 0 without writing.
  /// ASTM E313-73 whiteness (C/2°): WI = 3.388·Z − 3·Y. 1.
  short Cal_WIa(const double* xyz, double* wi);
  /// Berger whiteness WI = Y + c0·Z − c1·X with the caller's coefficients. 1.
  short Cal_WIb(const double* xyz, double* wi, double c0, double c1);
  /// CIE whiteness and tint against the white point's (x, y): out2 = {WI, tint}; observer flag
  /// 0 = 2° (tint factor 1000), non-zero = 10° (900). No range check. 1.
  short Cal_WIc(const double* yxy, const double* whiteYxy, char observer, double* out2);
  /// Hunter whiteness 100 − √((100 − L)² + a² + b²). 1.
  short Cal_WI_Hunter(const double* hlab, double* wi);
  /// ASTM E313-96 whiteness and tint, out2 = {WI, tint}, for illuminant C, D50 or D65 (A: 0,
  /// nothing written). Both values are written for those; 1 only inside 40 < WI < 5·Y − 280 and
  /// |tint| < 3, else 0.
  short Cal_WI_ASTM_E313_96(const double* yxy, observer_t observer, illuminant_t illuminant,
                            double* out2);
  /// Stensby whiteness L + 3·(a − b) from Hunter Lab. 1.
  short Cal_WI_STENSBY(const double* hlab, double* wi);
  /// Taube whiteness 3.3834·Z − 3·Y. 1.
  short Cal_WI_TAUBE(const double* xyz, double* wi);
  /// Ganz-Griesser whiteness and tint, out2 = {p0·Y + p1·x + p2·y + p3, p4·x + p5·y + p6}. 1.
  short Cal_WI_Ganz(const double* yxy, const double* params7, double* out2);
  /// ASTM E313 blue reflectance Z / 1.181 (C/2°). 1.
  short Cal_WB(const double* xyz, double* wb);
  /// ASTM E313-73 yellowness (C/2°) 100·(1 − 0.847·Z/Y); 0 when Y < 1e-37.
  short Cal_YIe(const double* xyz, double* yi);
  /// ASTM D1925 yellowness 100·(1.28·X − 1.06·Z)/Y; 0 when Y < 1e-37.
  short Cal_YId(const double* xyz, double* yi);
  /// ASTM E313-96 yellowness 100·(Cx·X − Cz·Z)/Y for C or D65 with 2° or 10°; 0 otherwise or
  /// when Y ≤ 0.
  short Cal_YI_ASTM_E313_96(const double* xyz, observer_t observer, illuminant_t illuminant,
                            double* yi);
  /// DIN 6167 yellowness, same form, for C/2°, D65/2° and D65/10°; 0 otherwise or when Y ≤ 0.
  short Cal_YI_DIN6167(const double* xyz, observer_t observer, illuminant_t illuminant, double* yi);
  /// Reflectance factors out3 = {Rx, Ry, Rz} for A/2°, C/2°, D65/2°, A/10°, D65/10°; 0 otherwise.
  short Cal_RxRyRz(const double* xyz, observer_t observer, illuminant_t illuminant, double* out3);
  /// ISO 2470 brightness (%) of a 43-value reflectance (0.001 % units, 360..760 nm used). 0
  /// (nothing written) when the weighting cannot be applied.
  short Cal_Brightness_ISO(const double* refl, double* brightness);
  /// TAPPI T 452 brightness (%), as Cal_Brightness_ISO.
  short Cal_Brightness_TAPPI(const double* refl, double* brightness);

  // ---- Strength, depth and density (Kubelka-Munk, ISO 105-A06, ISO 5-3) ---------------------
  // Spectra are 43 reflectances in 0.001 % units; KM(r) = (1 − r)²/(2·r) of the fraction r.
  /// Strength (%) KM(sample)/KM(target)·100 at the target's minimum reflectance in 420..680 nm
  /// (ties keep the shorter wavelength); 0 when a reflectance there ≤ 0 or KM(target) ≤ 0.
  short Cal_Strength_max(const double* target, const double* sample, double* value);
  /// Wavelength (nm) used by Cal_Strength_max; fails as Cal_Strength_max.
  short Cal_Strength_max_Wavelength(const double* target, const double* sample, double* value);
  /// Strength (%) at reflectance index 0..42; 0 outside it, for a reflectance ≤ 0 there or
  /// KM(target) ≤ 0.
  short Cal_Strength_user(const double* target, const double* sample, int index, double* value);
  /// Apparent strength (%) 100·ΣKM(sample)/ΣKM(target) over 420..680 nm. The sums stop at the first
  /// reflectance ≤ 0: the partial ratio is written and 0 returned. 0, nothing written, when the
  /// target sum ≤ 0.
  short Cal_Strength_apparent(const double* target, const double* sample, double* value);
  /// Strength (%) from XYZ: out4 = {X, Y, Z ratios, ratio of the sums}. 0, nothing written, when
  /// the target sum ≤ FLT_MIN; a component whose target value ≤ 0 is not written and returns 0.
  short Cal_Strength_XYZ(const double* xyzTarget, const double* xyzSample, double* out4);
  /// Strength (%) from Kubelka-Munk values integrated with a weighting table, out4 as
  /// Cal_Strength_XYZ. 0, nothing written, for a reflectance ≤ 0 or a zero target X, Y or Z.
  short Cal_Strength_PseudoXYZ(const double* target, const double* sample,
                               const double table[3][43], double* out4);
  /// 1/1 standard-depth value of ISO 105-A06 from (L*, C*, h), h in [0, 360]. 1.
  short Cal_StdDepth(const double* lch, double* value);
  /// ISO 5-3 Status 'A' or 'T' reflection densities out3 = {blue, green, red}; 0 (nothing written)
  /// for another letter. A channel with no reflected light gets kInvalidValue and returns 0.
  short Cal_Status(char status, const double* refl, double* out3);
  /// 0.227·Σ(refl1 − refl2)·ȳ in percent, clamped below at 0; above 2000: kInvalidValue and 0.
  short Cal_Gross(const double table[3][43], const double* refl1, const double* refl2,
                  double* value);
  /// Area of the triangle of components 1 and 2 of three triples (Heron); kInvalidValue and 0 when
  /// the points do not form a triangle.
  short Cal_Square(const double* p1, const double* p2, const double* p3, double* area);

  // ---- Dominant wavelength, purity and colour temperature (CIE 15) --------------------------
  /// Spectrum locus, 69 points 380..720 nm at 5 nm: observer 0 the CIE 1931 2° locus, any other
  /// value the CIE 1964 10° locus. The table is constant: never write through it. Always 1.
  short Get_Batei_data(std::int16_t observer, Chromaticity** locus);
  /// Direction (millidegrees) from the white point to each of the 69 locus points, made
  /// non-increasing with the index; 0 when a locus point coincides with the rounded white point.
  short Cal_batei_degree(const Chromaticity* locus, double* whiteYxy, long* angles);
  /// out3 = {dominant (or complementary) wavelength in nm, excitation purity in %, +1.0 dominant
  /// / −1.0 complementary}; 0 at the white point or when no wavelength brackets the direction.
  short Cal_domi(const Chromaticity* locus, const long* angles, double* yxy, double* whiteYxy,
                 double* out3);
  /// out3[0] = correlated colour temperature (K), out3[1] = Duv (CIE 1960 UCS), out3[2] untouched;
  /// 0 outside 2300..20000 K or |Duv| ≥ 0.1, with all three outputs kInvalidValue.
  short Cal_Tduv(const double* yxy, double* out3);

  // ---- Munsell notation ---------------------------------------------------------------------
  /// Munsell notation from CIELAB: lch = (L*, C*, h°) under the 2° observer; flag != 0 for
  /// illuminant C, 0 for D65. out = (H, V, C) with H in (0, 10] (1 = 10R, 2 = 10YR, ...,
  /// 10 = 10RP; 0.5 = 5R), V the Munsell value (extrapolated below the first level and above 9),
  /// C the Munsell chroma; C* below 0.095 is neutral, (0, V, 0). Status 1 on success, 0 with
  /// out = (0, 0, 0) when V <= 0, the colour lies outside the lattice or an input is not finite.
  short Cal_Munsell(const double* lch, double* out, int flag);

  // ---- Grading and fastness ratings (ISO 105-A04, ISO 105-A05) ---------------------------
  /// Continuous grey-scale rating (ISO 105-A05) of the change from lch1 to lch2.
  short Cal_GreyScale(const double* lch1, const double* lch2, double* value);
  /// Grey-scale rating in half steps 1.0..5.0 (ISO 105-A05 bands).
  short Cal_GreyScale_Rating(const double* lch1, const double* lch2, double* value);
  /// Staining-scale rating (ISO 105-A04) of the difference lab2 − lab1.
  short Cal_StainTest(const double* lab1, const double* lab2, double* value);
  /// NBS (Judd–Hunter) difference of two Yxy colours; factor = lightness weight (100 or 200).
  /// These four return 1, or 0 with kInvalidValue when the result is not finite (NaN input).
  short Cal_NBS(const double* yxy1, const double* yxy2, double factor, double* value);
  /// 555 shade code (digits for ΔL*, Δa*, Δb* of lab2 − lab1 in tolerances[0..2] steps, 5 = no
  /// difference, 0..10), e.g. 50505; 0 (output untouched) on a negative or NaN tolerance/colour.
  short Cal_555(const double* lab1, const double* lab2, const double* tolerances, double* value);
  /// NC rating of the sample lch2 against the target lch1 (white point XYZ); 0 with
  /// kInvalidValue when the result is not finite.
  short Cal_NC(const double* lch1, const double* lch2, double* value, const double* white);
  /// Ns rating (two decimals, truncated toward zero); 0 with kInvalidValue when not finite.
  short Cal_Ns(const double* lch1, const double* lch2, double* value, const double* white);
  /// Half-step grade 0.5..5.0 of an NC/Ns value; 0 with kInvalidValue above 5.5 or for NaN.
  short Cal_NC_Grade(double value, double* grade);
  /// The same grading as Cal_NC_Grade.
  short Cal_Ns_Grade(double value, double* grade);

 private:
  /// Direction angle of (dx, dy) in millidegrees 0..360000; 0 (angle 0) for a zero direction.
  short Cal_BateiH(const Chromaticity& direction, long& angle);
  /// Σ values·weights / Σ weights over count entries; kInvalidValue ("Division by Zero") when
  /// Σ weights ≤ DBL_EPSILON or the quotient is not finite.
  double calcNormalizedProductSum(const double* values, const double* weights, int count);
  /// CIEDE2000 L′a′b′ of lab, a* scaled by 1 + G from the mean chroma of lch1 and lch2.
  void Cal_LabToLab00(const double* lch1, const double* lch2, const double* lab, double* lab00);
  /// CIEDE2000 L′C′h′ (h′ in degrees) of L′a′b′.
  void Cal_Lab00ToLCh00(const double* lab00, double* lch00);
  /// CIEDE2000 ΔE00 of L′C′h′ a minus b; components (tL, tC, tH) written when not null.
  void Cal_LChToDE2000(const double* lch00a, const double* lch00b, double kL, double kC,
                       double kH, double* dE, double* components);
  /// Chroma factor Kc and B = 10·C·Kc/(L − L²/100) of an L*C*h colour.
  void Calc_NC_Kc_B(const double* lch, double* kc, double* b);
  /// Dx of an L*C*h colour relative to the white point XYZ.
  void Calc_Ns_Dx(const double* lch, double* dx, const double* white);

  MunsellRoutine* m_munsell = nullptr;
};
