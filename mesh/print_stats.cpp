/*
 * Prints the mesh's parameters and its element counts, each count worked out from the current
 * array sizes at the call.
 */
#include <iostream>

#include "polyorb/polyorb.h"

void Polyorb::printStats() const {
    // Labels are padded by hand to 14 characters, the length of "Triangle Count", so the colons
    // line up.
    std::cout << "===== Polyorb =====\n"
              << "        Radius: " << radius << '\n'
              << "   Subdivision: " << subdivision << '\n'
              << "    Smoothness: " << (smooth ? "true" : "false") << '\n'
              << "Triangle Count: " << triangleCount() << '\n'
              << "   Index Count: " << indexCount() << '\n'
              << "  Vertex Count: " << vertexCount() << '\n'
              << "  Normal Count: " << normalCount() << '\n'
              << "TexCoord Count: " << texCoordCount() << '\n'
              << std::flush;
}
