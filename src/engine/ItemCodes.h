// The item and space codes of the engine, named once. A code is an item id without its condition
// number: item id = ±(10000 × condition + code). Codes are stated here as positive magnitudes;
// the difference of an item (sample minus target), and the items that exist only as a comparison
// of the sample with the target, are asked for with the negative code (-kDeltaEab).
//
// Who computes a code, and where its values are kept, is stated in the item table
// (engine/ItemTable.h); the catalogue (refdata/ItemCatalogue.cpp) offers the codes to the host.
#pragma once

namespace tintrate::codes {

// ---- Colour spaces kept in the cache (three values per side and record) ------------------------
// A component is base + k (k = 1, 2, 3), e.g. L* = kLab + 1.
inline constexpr int kXyz = 1000;            ///< X, Y, Z (CIE 15)
inline constexpr int kLab = 1100;            ///< L*, a*, b* (CIE 15)
inline constexpr int kLab99 = 1120;          ///< L99, a99, b99 (DIN 6176); L99 is asked as 1221
inline constexpr int kLCh = 1200;            ///< L*, C*, h; L* is asked as 1101
inline constexpr int kLCh99 = 1220;          ///< L99, C99, h99 (DIN 6176)
inline constexpr int kYxy = 1300;            ///< Y, x, y
inline constexpr int kLuv = 1400;            ///< L*, u*, v*; L* is asked as 1101
inline constexpr int kLuvPrime = 1500;       ///< L*, u', v' (CIE 1976 UCS)
inline constexpr int kHunterLab = 1600;      ///< Hunter L, a, b
inline constexpr int kAssessmentLCh = 1650;  ///< colour assessment from L*C*h (difference only)
inline constexpr int kAssessmentAb = 1660;   ///< colour assessment from a*b* (difference only)
inline constexpr int kMunsellC = 1700;       ///< Munsell hue, value, chroma under C, 2° (ASTM D1535)
inline constexpr int kMunsellD65 = 1800;     ///< Munsell hue, value, chroma under D65, 2°
inline constexpr int kColourTemperature = 2160;  ///< Tcp, Δuv (CIE 15), from Yxy

// ---- Items of one specimen, or of the sample against the target ---------------------------------
inline constexpr int kMetamerismIndex = 2100;  ///< CIE 15 index between condition 1 and condition n
inline constexpr int kRgb = 2110;              ///< packed display RGB of the side's XYZ
inline constexpr int kRgbOfTarget = 2111;      ///< packed display RGB of the target's XYZ
inline constexpr int kGross = 2120;            ///< Gross value of a pair of measurements
inline constexpr int kRating555 = 2130;        ///< 555 rating
inline constexpr int kYRatio = 2150;           ///< Y relative to the reference record
inline constexpr int kGamutArea = 2155;        ///< gamut area relative to the NTSC primaries
inline constexpr int kGamutRatio = 2156;       ///< sample gamut area relative to the target's
inline constexpr int kCct = 2161;              ///< correlated colour temperature Tcp (kColourTemperature + 1)
inline constexpr int kDeltaUv = 2162;          ///< Δuv of the colour temperature (kColourTemperature + 2)

// Whiteness (CIE 15, ASTM E313, Hunter, Taube, Stensby, Berger, Ganz-Griesser).
inline constexpr int kWhitenessCie = 2201;
inline constexpr int kWhitenessAstm = 2202;
inline constexpr int kWhitenessHunter = 2203;
inline constexpr int kWhitenessTaube = 2204;
inline constexpr int kWhitenessStensby = 2205;
inline constexpr int kWhitenessBerger = 2206;
inline constexpr int kWhitenessE313C = 2207;
inline constexpr int kWhitenessE313D50 = 2208;
inline constexpr int kWhitenessE313D65 = 2209;
inline constexpr int kWhitenessGanz = 2210;
// Yellowness (ASTM D1925, ASTM E313-73, ASTM E313-96, DIN 6167).
inline constexpr int kYellownessD1925 = 2301;
inline constexpr int kYellownessE313_73 = 2302;
inline constexpr int kYellownessE313C = 2303;
inline constexpr int kYellownessE313D65 = 2304;
inline constexpr int kYellownessDin6167C = 2305;
inline constexpr int kYellownessDin6167D65 = 2306;
// Skin components.
inline constexpr int kMelanin = 2350;
inline constexpr int kOxyhaemoglobin = 2351;
inline constexpr int kReducedHaemoglobin = 2352;
inline constexpr int kHaemoglobin = 2354;
inline constexpr int kOxygenSaturation = 2355;
// Linear grades from the reflectance at fixed wavelengths (customisation-file coefficients).
inline constexpr int kWetCgv = 2356;
inline constexpr int kDryCgv = 2357;
inline constexpr int kWetAsh = 2358;
inline constexpr int kDryAsh = 2359;
// Catalogue rows that no computation answers.
inline constexpr int kFirstUnroutedCatalogueCode = 2501;
inline constexpr int kLastUnroutedCatalogueCode = 2508;

inline constexpr int kBlueReflectance = 2400;  ///< WB of ASTM E313
inline constexpr int kAdamsNickerson = 2460;
inline constexpr int kAdamsNickersonTargetLoss = 2461;  ///< (1 − (T − S)) · 100, sample side
inline constexpr int kAdamsNickersonSampleGain = 2462;  ///< (1 − (S − T)) · 100, sample side
// Tint (CIE 15, ASTM E313-96, Ganz-Griesser).
inline constexpr int kTintCie = 2601;
inline constexpr int kTintE313C = 2607;
inline constexpr int kTintE313D50 = 2608;
inline constexpr int kTintE313D65 = 2609;
inline constexpr int kTintGanz = 2610;

inline constexpr int kStandardDepth = 2701;
inline constexpr int kBrightnessTappi = 2801;  ///< TAPPI T452
inline constexpr int kBrightnessIso = 2802;    ///< ISO 2470
inline constexpr int kOpacityC = 2901;
inline constexpr int kOpacityA = 2902;
inline constexpr int kHazeA = 2911;  ///< ASTM D1003 under A
inline constexpr int kHazeC = 2912;  ///< ASTM D1003 under C
// Tristimulus filter values: the last digit names the illuminant (1 C, 2 D65, 3 A).
inline constexpr int kRxC = 3001;
inline constexpr int kRxD65 = 3002;
inline constexpr int kRxA = 3003;
inline constexpr int kRyC = 3011;
inline constexpr int kRyD65 = 3012;
inline constexpr int kRyA = 3013;
inline constexpr int kRzC = 3021;
inline constexpr int kRzD65 = 3022;
inline constexpr int kRzA = 3023;
// ISO 5-3 densities, blue, green, red.
inline constexpr int kDensityStatusABlue = 3031;
inline constexpr int kDensityStatusAGreen = 3032;
inline constexpr int kDensityStatusARed = 3033;
inline constexpr int kDensityStatusTBlue = 3041;
inline constexpr int kDensityStatusTGreen = 3042;
inline constexpr int kDensityStatusTRed = 3043;
inline constexpr int kDominantWavelength = 3051;
inline constexpr int kExcitationPurity = 3052;

// ---- Sub-indexed codes: group code + k -----------------------------------------------------------
inline constexpr int kKubelkaMunk = 800;  ///< K/S at 360 + 10·k nm, k = 0 … 42
inline constexpr int kAbsorbance = 900;   ///< absorbance at 360 + 10·k nm, k = 0 … 42
inline constexpr int kGridValueCount = 43;
inline constexpr int kStrengthAtWavelength = 4000;  ///< strength at 400 + 10·k nm, k = 0 … 30
inline constexpr int kStrengthWavelengthCount = 31;

// ---- Colour strength (sample against target) -----------------------------------------------------
inline constexpr int kCorrectedDeltaEC = 4101;    ///< strength-corrected ΔE*ab, C/2°
inline constexpr int kCorrectedDeltaED65 = 4102;  ///< strength-corrected ΔE*ab, D65/10°
inline constexpr int kStrengthMaximum = 4103;
inline constexpr int kStrengthApparent = 4104;
inline constexpr int kCorrectedDeltaLC = 4105;
inline constexpr int kCorrectedDeltaCC = 4106;
inline constexpr int kCorrectedDeltaHC = 4107;
inline constexpr int kCorrectedDeltaAC = 4108;
inline constexpr int kCorrectedDeltaBC = 4109;
inline constexpr int kCorrectedDeltaLD65 = 4110;
inline constexpr int kCorrectedDeltaCD65 = 4111;
inline constexpr int kCorrectedDeltaHD65 = 4112;
inline constexpr int kCorrectedDeltaAD65 = 4113;
inline constexpr int kCorrectedDeltaBD65 = 4114;
inline constexpr int kStrengthMaximumWavelength = 4115;
inline constexpr int kStrengthXyz = 4121;  ///< sum, then X (4122), Y (4123), Z (4124)
inline constexpr int kStrengthX = 4122;
inline constexpr int kStrengthY = 4123;
inline constexpr int kStrengthZ = 4124;
inline constexpr int kStrengthPseudoXyz = 4221;  ///< sum, then X (4222), Y (4223), Z (4224)
inline constexpr int kStrengthPseudoX = 4222;
inline constexpr int kStrengthPseudoY = 4223;
inline constexpr int kStrengthPseudoZ = 4224;

// ---- Fastness ratings and grades (sample against target) -----------------------------------------
inline constexpr int kStainingC = 4231;  ///< ISO 105-A04, C/2°
inline constexpr int kStainingD65 = 4232;  ///< ISO 105-A04, D65/10°
inline constexpr int kStainingGradeC = 4235;
inline constexpr int kStainingGradeD65 = 4236;
inline constexpr int kGreyScaleC = 4241;  ///< ISO 105-A05
inline constexpr int kGreyScaleD65 = 4242;
inline constexpr int kGreyScaleRatingC = 4245;
inline constexpr int kGreyScaleRatingD65 = 4246;
inline constexpr int kNc2 = 4251;
inline constexpr int kNcGrade2 = 4252;
inline constexpr int kNc10 = 4253;
inline constexpr int kNcGrade10 = 4254;
inline constexpr int kNs2 = 4261;
inline constexpr int kNsGrade2 = 4262;
inline constexpr int kNs10 = 4263;
inline constexpr int kNsGrade10 = 4264;

// ---- Colour differences (sample against target) --------------------------------------------------
inline constexpr int kDeltaEab = 6000;     ///< ΔE*ab (CIE 15)
inline constexpr int kDeltaECmc = 6001;    ///< ΔE CMC(l:c) (ISO 105-J03)
inline constexpr int kDeltaE94 = 6002;     ///< ΔE94 (CIE 116)
inline constexpr int kDeltaE00 = 6003;     ///< ΔE00 (CIE 142)
inline constexpr int kDeltaEHunter = 6004;  ///< ΔE of Hunter Lab
inline constexpr int kDeltaE99 = 6005;     ///< ΔE99 (DIN 6176)
inline constexpr int kDeltaEFmc2 = 6006;   ///< FMC-2
inline constexpr int kDeltaENbs100 = 6007;  ///< NBS, factor 100
inline constexpr int kDeltaENbs200 = 6008;  ///< NBS, factor 200
inline constexpr int kJnd = 6010;          ///< just-noticeable differences of u'v'
inline constexpr int kOrvalleA = 6020;
inline constexpr int kOrvalleY = 6021;
inline constexpr int kFmc2Outputs = 6101;  ///< the other three FMC-2 outputs, 6101 … 6103
inline constexpr int kCmcComponents = 6151;  ///< ΔL, ΔC, ΔH terms of CMC, 6151 … 6153
inline constexpr int kDeltaE94Components = 6201;  ///< terms of ΔE94, 6201 … 6203
inline constexpr int kDeltaE00Components = 6251;  ///< terms of ΔE00, 6251 … 6253
inline constexpr int kDin6175First = 6301;   ///< DIN 6175-2, first output
inline constexpr int kDin6175Second = 6302;  ///< DIN 6175-2, second output

/// Largest code magnitude the engine knows.
inline constexpr int kLargestCode = 6999;

}  // namespace tintrate::codes
