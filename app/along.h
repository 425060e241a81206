#pragma once
// Strokes along paths: the mouse events that follow a path of the document
// (or one given as path data) at an even spacing, as a hand steady enough
// would draw them.
#include <string>
#include <vector>

#include "app/session.h"
#include "host/document.h"
#include "host/svg_document.h"

namespace kadrelle {

// The events of a stroke along one path (one subpath), in the path's own
// coordinates: the first at the path's start (the mouse down), then one
// every along.spacing points of arc length, then the last at the path's end
// (the last drag; the mouse up goes there too). A drag that would come less
// than a hundredth of the spacing before the end is left out, so the last
// step is at most 1.01 spacings long. A closed path goes round back to its
// start. Curves are followed to within a thousandth of a point, and every
// event lies on the curve itself. Pressure goes from along.pressureStart to
// along.pressureEnd in proportion to the arc length, rounded; every event
// carries along.modifiers. along.reverse runs from the end to the start. A
// path of no length gives its start alone; one without points, nothing.
// Throws InputError naming along.what for a spacing under kMinimumSpacing
// (or NaN), more than 10 000 000 events, a path too large to follow so
// finely (more than 20 000 000 pieces) and one whose length is not finite.
std::vector<SessionPoint> PointsAlong(const host::Path& path, const AlongStroke& along);

// The paths a stroke along names, one per subpath, in the host's
// coordinates, in the order they are painted (reversed when the stroke is).
// Element: the art the reader made of that element, hidden or not.
// Layer and All: every path that is not hidden, in paint order. PathData:
// the data through the document's view. Throws InputError naming
// along.what for an id the document does not have, an element that is not a
// path or basic shape or draws nothing, a layer that has no paths, path
// data in error or empty.
std::vector<host::Path> PathsAlong(const host::SvgDocument& svg, const AlongStroke& along);

// The strokes with each stroke along a path replaced by the strokes of
// points it makes, one per subpath; the other entries (strokes of points,
// dialog openings, symbols chosen, view moves) as they are. Throws
// InputError as PathsAlong and PointsAlong do.
std::vector<SessionStroke> ResolveStrokes(const std::vector<SessionStroke>& strokes, const host::SvgDocument& svg);

}  // namespace kadrelle
