// Hue segments of the 1/1 standard-depth value (ISO 105-A06, instrumental assessment of the
// 1/1 standard depth of colour).
//
// For a hue h in a segment, t = h − h0 and the chroma factor is c0 + c1·t + c2·t² + c3·t³. A
// segment covers the hues above the previous segment's upper bound up to and including its own
// (segment 0 everything up to 52°).
#pragma once

#include <array>

namespace tintrate::standard_depth {

struct Segment {
  double hMax;  ///< upper hue bound of the segment, degrees (inclusive)
  double h0;    ///< start hue of the polynomial, degrees
  double c0, c1, c2, c3;
};

// clang-format off
inline constexpr std::array<Segment, 8> kSegments = {{
    //  hMax   h0    c0     c1        c2          c3
    {   52.0,   0.0, 0.327,  0.00173, -2.13e-05,   8.68e-07},
    {   79.0,  52.0, 0.481,  0.00657,  0.000114,  -3.5e-06},
    {  135.0,  79.0, 0.673,  0.00508, -0.000169,   1.07e-06},
    {  203.0, 135.0, 0.614, -0.00383,  1.02e-05,   6.4e-08},
    {  267.0, 203.0, 0.421, -0.00156,  2.32e-05,  -4.82e-07},
    {  302.0, 267.0, 0.29,  -0.00451, -6.93e-05,   2.43e-06},
    {  340.0, 302.0, 0.151, -0.00044,  0.000185,  -2.3e-06},
    {  360.0, 340.0, 0.276,  0.00369, -7.66e-05,   9.22e-07},
}};
// clang-format on

}  // namespace tintrate::standard_depth
