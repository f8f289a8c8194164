// The viewer's GeoJSON layers and graticule (geo/geo_layers.h), drawn over the sphere: the lines
// and point marks in the mesh's frame, the points' names in GLUT's bitmap font where the point
// faces the eye. Without --geojson and with the graticule off (G) nothing is drawn.
#pragma once

#include <string>

// Reads the GeoJSON file at path; false with the one-line reason (the file first) in error.
bool loadGlobeLayers(const std::string& path, std::string& error);

// Draws the layers with the mesh's frame on the model-view matrix, after the sphere; leaves the
// matrices and the GL state as it found them.
void drawGlobeLayers();

// G: the graticule on or off.
void toggleGraticule();
