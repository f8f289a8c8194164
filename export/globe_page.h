// The globe page as export/page/ holds it, compiled in byte for byte: the HTML template, whose
// @NAME@ marks the writer fills, the viewer's script and the layers' script that go into it
// unchanged.
#pragma once

namespace polyorb {

extern const char globePageTemplate[];
extern const char globePageScript[];
extern const char globePageLayersScript[];
// A page from a tile pyramid holds this script before the viewer's: the drawing of its tiles.
extern const char globePageTilesScript[];

}  // namespace polyorb
