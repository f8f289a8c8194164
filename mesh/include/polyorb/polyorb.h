// Polyorb: a sphere mesh built from a regular icosahedron.
//
// Levels 1 and below give the 20-face icosahedron; level n >= 2 cuts every face, in one pass,
// into an n x n triangular grid whose points are pushed out onto the sphere. The flat style gives
// every triangle its own three vertices and its face normal; the smooth style shares one vertex
// between all triangles that meet at one point of the texture atlas (the unfolded icosahedron),
// with the normal pointing away from the centre.
//
// Every value is single precision and every operation is rounded on its own: smooth vertices are
// merged by exact equality of their texture coordinates, so the vertex counts depend on it.
// The mesh is built on the unit sphere, normals included, and its positions are scaled to the
// radius last: at a tiny radius the squares of scaled coordinates would fall below float's normal
// range and put the points off the sphere. At radius 1 nothing is scaled.
//
// The arrays are public for reading. Only the constructor, setSubdivision and setSmooth build the
// mesh, always as a whole; a rebuild replaces every array, so no pointer into them survives it.
// Builds make no graphics call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "polyorb/atlas_layout.h"
#include "polyorb/tex_coord_map.h"

class Polyorb {
  public:
    using Vec3 = std::array<float, 3>;
    using Vec2 = std::array<float, 2>;
    using TexCoordKey = polyorb::TexCoordMap::key_type;

    // Half the width of one atlas triangle and the height of one atlas row, as image fractions.
    static constexpr float atlasHalfWidth = polyorb::AtlasLayout::s(1);
    static constexpr float atlasRowHeight = polyorb::AtlasLayout::t(1);
    // The four atlas rows: north-pole apexes, upper ring, lower ring, south-pole apexes.
    static constexpr float atlasRows[4] = {polyorb::AtlasLayout::t(0), atlasRowHeight,
                                           polyorb::AtlasLayout::t(2), polyorb::AtlasLayout::t(3)};
    // Cuts of the atlas net as (sA, tA, sB, tB); vertices on them never enter the map.
    static const float seamSegments[20][4];
    // Bound on |segment length x distance from the segment's line| that counts as on a cut.
    static constexpr float seamTolerance = 0.0001f;

    float radius;
    int32_t subdivision;
    bool smooth;
    std::vector<float> positions;           // x, y, z per vertex
    std::vector<float> normals;             // x, y, z per vertex
    std::vector<float> texCoords;           // s, t per vertex; t = 0 is the atlas's top edge
    std::vector<uint32_t> triangleIndices;  // 3 per triangle, counter-clockwise from outside
    std::vector<uint32_t> wireIndices;      // 2 per wireframe segment
    polyorb::TexCoordMap sharedByTexCoord;  // exact keys, no tolerance
    std::vector<float> interleaved;         // position, normal, texCoord: 8 floats per vertex
    int32_t interleavedStride;              // bytes from one interleaved vertex to the next: 32

    // Stores the parameters and builds the mesh at once.
    Polyorb(float radius, int subdivision, bool smooth);

    // Sets the level and rebuilds, also when the level is unchanged. No range check.
    void setSubdivision(int level);
    // Rebuilds in the other style when value differs from smooth; otherwise does nothing.
    void setSmooth(bool value);
    // The names of the mesh's figures in the statistics block and the viewer's overlay.
    struct Labels {
        static constexpr const char* radius = "Radius";
        static constexpr const char* subdivision = "Subdivision";
        static constexpr const char* triangles = "Triangle Count";
        static constexpr const char* indices = "Index Count";
        static constexpr const char* vertices = "Vertex Count";
        static constexpr const char* normals = "Normal Count";
        static constexpr const char* texCoords = "TexCoord Count";
    };
    // Writes the nine-line statistics block to standard output and flushes it.
    void printStats() const;
    // Draws triangleIndices from the interleaved arrays; needs a current OpenGL context.
    // Binds no texture and sets no material: the caller does.
    void draw() const;

    uint32_t vertexCount() const { return static_cast<uint32_t>(positions.size() / 3); }
    uint32_t normalCount() const { return static_cast<uint32_t>(normals.size() / 3); }
    uint32_t texCoordCount() const { return static_cast<uint32_t>(texCoords.size() / 2); }
    uint32_t indexCount() const { return static_cast<uint32_t>(triangleIndices.size()); }
    uint32_t triangleCount() const { return static_cast<uint32_t>(triangleIndices.size() / 3); }

  private:
    // Tests reach single build steps through this peer, defined beside them.
    friend class PolyorbTestPeer;

    // The build steps. On its own a step can leave indices past the vertex arrays (subdivideFlat
    // after a finished build, for one), so only rebuild runs them, in order.
    void rebuild();
    void buildFlat();
    void subdivideFlat();
    void buildSmooth();
    void subdivideSmooth();
    void rebuildInterleaved();
    // Returns the vertex standing at texCoord, appending one where there is none yet. A vertex
    // on a cut of the net is always new and stays out of sharedByTexCoord.
    uint32_t addSharedVertex(const float* position, const float* normal, const float* texCoord);
    // addSharedVertex for a coordinate known to lie on no cut: the map alone decides.
    uint32_t addMappedVertex(const float* position, const float* normal, const float* texCoord);
    // Whether (s, t) lies on one of seamSegments, within seamTolerance.
    static bool onSeam(float s, float t);

    // The 12 icosahedron vertices on the unit sphere: north pole, upper ring, lower ring, south
    // pole.
    static std::vector<float> icosahedronVertices();
    // The positions, in their array and in the drawing array, times radius.
    void scaleToRadius();
    // The inline helpers below are defined beside the builders, for their inner loops.
    // (b - a) * t + a per component, then scaled once onto the unit sphere.
    static inline Vec3 sphereLerp(const float* a, const float* b, float t);
    // (b - a) * t + a per component.
    static inline Vec2 texCoordLerp(const float* a, const float* b, float t);
    // Unit normal of the triangle; (0, 0, 0) when twice its area is 1e-6 or less.
    static inline Vec3 faceNormal(const float* p1, const float* p2, const float* p3);
    // p / |p|, the squares summed y, x, z: the smooth vertices' normal.
    static inline Vec3 unitNormal(const float* p);

    static void appendFloats(std::vector<float>& array, const float* source, int count);
    inline void appendTriangle(uint32_t a, uint32_t b, uint32_t c);
    inline void appendWire(uint32_t a, uint32_t b);
    inline void appendVertex(const float* position, const float* normal, const float* texCoord);
    // The arrays a build replaces, held until the new ones are complete.
    struct RetiredArrays {
        std::vector<float> positions, normals, texCoords, interleaved;
        std::vector<uint32_t> triangleIndices, wireIndices;
    };
    // Empties every array, storage included; the old storage is handed to the caller, who keeps
    // it until the new arrays are complete.
    RetiredArrays clearArrays();
};
