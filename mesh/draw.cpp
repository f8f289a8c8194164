/*
 * Draws the mesh's triangles in one indexed call from client memory, each vertex being 8 floats:
 * position, normal, texture coordinates.
 */
#include <GL/gl.h>

#include "polyorb/polyorb.h"

void Polyorb::draw() const {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    const float* first = interleaved.data();
    // A buffer bound to GL_ARRAY_BUFFER here would turn these addresses into offsets within it.
    glVertexPointer(3, GL_FLOAT, interleavedStride, first);
    glNormalPointer(GL_FLOAT, interleavedStride, first + 3);
    glTexCoordPointer(2, GL_FLOAT, interleavedStride, first + 6);
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(triangleIndices.size()), GL_UNSIGNED_INT,
                   triangleIndices.data());
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
}
