// Pictures of a comparison as plain SVG: the reflectance curves of the standard and the
// samples, and for every condition the a*b* plane with the tolerance region of the criterion
// applied beside a ΔL*, ΔC*, ΔH* panel with the tolerance marked. Pass and fail differ in
// marker shape and colour (colour-blind safe); batches of more than kDetailedSamples are drawn
// as densities with the worst samples labelled, so the file size does not grow with the batch.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "Comparison.h"
#include "PlotData.h"
#include "PlotReport.h"

namespace tintrate::cli {

/// Up to this many samples the pictures label them with their names (else with numbers).
inline constexpr std::size_t kNamedSamples = 12;
/// Up to this many samples each marker is filled with the sample's display colour.
inline constexpr std::size_t kColourFilledSamples = 30;

/// Semi-axes (ΔE units) of the CMC(l:c) ellipse of ΔE CMC = tolerance around a standard of
/// L*, C*, h in the a*b* plane: along the chroma direction and along the hue direction. Uses
/// the library's CMC formula (CalculateRoutine::Cal_CMC). False when it cannot be computed.
bool cmcEllipse(const std::array<double, 3>& lch, double l, double c, double tolerance,
                double& chromaAxis, double& hueAxis);

/// One picture: an <svg> element of its own size, with a title for screen readers.
struct SvgPanel {
  std::string id;     ///< unique in a document: "curves", "condition-1", "condition-1-differences", "key"
  std::string title;  ///< what the panel shows, one line
  double width = 0.0;
  double height = 0.0;
  std::string body;  ///< the elements inside the panel
  bool beside = false;  ///< drawn to the right of the panel before it, where there is room
};

/// The panels of the pictures: the curves, one per condition, and a key of the numbered
/// samples when numbers are used.
std::vector<SvgPanel> renderPanels(const PlotData& data);

/// A panel as an <svg> element, scaled to its container when `fluid` (for HTML).
std::string panelElement(const SvgPanel& panel, bool fluid);

/// The standalone SVG document: a heading and every panel, one under the other.
std::string renderSvgDocument(const PlotData& data);

/// The SVG document of `report`.
std::string renderSvg(const Report& report, const DeltaEFactors& factors = {});

}  // namespace tintrate::cli
