// Resamples an equirectangular picture into the atlas of the unfolded icosahedron.
//
// A texel inside face f, at barycentric coordinates b of its centre in the face's atlas triangle,
// stands for the sphere point normalize(b0 V0 + b1 V1 + b2 V2), V the face's corners on the
// unit sphere (polyorb/icosahedron_net.h): exactly the point the mesh puts at that texture
// coordinate. The texel is the mean of the picture's bilinear interpolation (longitude wrapping
// around, rows clamped at the poles) over the texel's footprint about the place equirect_picture.h
// gives that point (box_read.h): one read for a footprint of up to 6 pixels each way, else the
// mean of an n x n grid of reads across it (n up to 16), from block or column means of the picture
// where it covers many (sampling_plan.h).
//
// The jobs, one a file: face_cells.h (which face maps a texel), sampling_plan.h (its footprint and
// samples), sample_reads.h (the samples' picture points and reads, from picture_pyramid.h and
// longitude_pyramid.h, each read as box_read.h says), atlas_threads.h (the threads); the vector
// code is behind lanes.h.
//
// Texels outside every face (the corners of the atlas and the strips past the cuts) take the
// same mapping of the nearest face, extended past its edges: the sphere carries on across the
// cut there, so mipmap levels averaged across a cut show no seam. The nearest face is sought in
// the atlas as the texture repeats it (GL_REPEAT) too, so that the rows under the net carry on
// the north poles above it and the sides carry on each other: no seam across the wrap either.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "equirect_picture.h"
#include "face_cells.h"
#include "picture_pyramid.h"

namespace polyorb {

// Receives each finished row of texels once, from any of the threads.
using RowStore = std::function<void(int y, const float* row)>;

// width x height texels of picture.channels values each (0 to 255, not rounded), rows top first,
// into atlas. threads 0 uses every core the process may run on; where fewer threads can be
// started, fewer share the rows, down to the calling thread alone. False with a one-line reason in
// error when memory runs out; nothing is thrown.
bool resampleAtlas(const EquirectPicture& picture, int width, int height, unsigned threads,
                   std::vector<float>& atlas, std::string& error);

// The same rounded to bytes: red-first pixels for a 3-channel picture, rows packed.
bool resampleAtlasInto(const EquirectPicture& picture, int width, int height, unsigned threads,
                       std::vector<uint8_t>& atlas, std::string& error);

// Another grid of texels sampled as the atlas is: texel (x, y) of a width x height grid stands for
// the point (x + 0.5, y + 0.5) of the face faceOf(x, y) gives, in the grid's pixels, and is the
// mean of the pyramid's picture over its square's footprint; one pyramid serves many grids, its
// coarser levels made once. Rows go to store as they are finished, from
// threads threads (0: every usable core). False with a one-line reason when memory runs out.
// With smallBoxes, a texel whose footprint, each trapezoid taken as the box of the same spread,
// is at most smallBoxes pixels both ways (2 at most: box_read.h's widestSmallBox) is read over
// that box instead (smallBoxMean: its weights in closed form, cheaper); 0 reads
// every texel as the atlas does.
using GridFace = std::function<const FaceMap&(int x, int y)>;
bool resampleGrid(const PicturePyramid& pyramid, int width, int height, const GridFace& faceOf,
                  unsigned threads, const RowStore& store, std::string& error,
                  double smallBoxes = 0.0);

}  // namespace polyorb
