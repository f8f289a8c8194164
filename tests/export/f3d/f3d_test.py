#!/usr/bin/python3
"""Every exported format drawn by Debian's f3d, offscreen under a private Xvfb, with its defaults.

1. With the viewer's camera (the only options given: position, focal point, up, view angle, size,
   black background), level 8 smooth and the template atlas, against the viewer's own frame inside
   the sphere's disc. f3d lights the sphere its own way, so the pictures are compared by
   chromaticity (each pixel's r, g, b over their sum), which the faces' colours decide.
2. With nothing but --output, from an atlas whose north cap is red, south cap blue, the band
   between them green with a yellow stripe east of the viewer's front: red at the top of the disc,
   green in the middle, blue at the bottom, yellow right of the middle and not left of it.

The orientation check must also fail on the OBJ and PLY as they were written before, Z up.
Usage: f3d_test.py BUILD_DIR SOURCE_DIR EXPORTER MAKE_ATLAS
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_lines import Checks  # noqa: E402
from z_up_files import zUpObj, zUpPly  # noqa: E402

# Measured (Debian 12, f3d 1.3.1 on Mesa llvmpipe, against the viewer under Xvfb) as the mean
# absolute chromaticity difference per channel, red / green / blue: .glb and .gltf 0.026 / 0.021 /
# 0.017, .obj 0.019 / 0.015 / 0.013, .ply 0.033 / 0.027 / 0.023 (f3d's specular spots, which it
# draws on a PLY and not on the others). The texture turned upside down gives 0.114 / 0.078 /
# 0.064, the old Z-up OBJ (the north pole in front) 0.156 / 0.121 / 0.095; the test draws both and
# wants them over the limit. Half a texel's shift changes nothing measurable here: the browser test
# holds the texture to the texel.
chromaLimit = 0.05
# The disc's centre: f3d's camera and the viewer's put it within 0.4 px of each other.
centreLimit = 1.5

check = Checks()


def run(argv, **options):
    result = subprocess.run(argv, capture_output=True, text=True, timeout=120, **options)
    if result.returncode != 0:
        raise RuntimeError(f"{' '.join(argv)} failed ({result.returncode}): "
                           f"{result.stderr}{result.stdout}")


# The polar picture's colours, and what the frames' pixels are told apart by.
palette = {"red": (230, 30, 30), "green": (40, 200, 40), "blue": (30, 30, 230),
           "yellow": (220, 220, 30)}


def writePolarPicture(path, width, height):
    """An equirectangular BMP: red above 40 degrees north, blue below 40 south, green between
    with a yellow stripe from 75 to 45 degrees west, east of the viewer's front (90 west)."""
    rows = []
    for y in range(height - 1, -1, -1):  # bottom-up
        latitude = 90 - (y + 0.5) / height * 180
        row = bytearray()
        for x in range(width):
            longitude = (x + 0.5) / width * 360 - 180
            rgb = palette["green"]
            if latitude > 40:
                rgb = palette["red"]
            elif latitude < -40:
                rgb = palette["blue"]
            elif -75 < longitude < -45:
                rgb = palette["yellow"]
            row += bytes((rgb[2], rgb[1], rgb[0]))
        rows.append(bytes(row))
    body = b"".join(rows)
    header = b"BM" + struct.pack("<IHHI", 54 + len(body), 0, 0, 54)
    header += struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(body), 0, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(header + body)


def upsideDownObj(source, target):
    """The OBJ with its texture turned upside down: every vt's second number t for 1 - t."""
    lines = []
    with open(source) as text:
        for line in text:
            fields = line.split()
            if fields and fields[0] == "vt":
                line = f"vt {fields[1]} {1 - float(fields[2]):.9g}\n"
            lines.append(line)
    with open(target, "w") as out:
        out.writelines(lines)


class Frame:
    def __init__(self, path):
        picture = Image.open(path).convert("RGB")
        self.width, self.height = picture.size
        self.pixels = picture.load()

    def disc(self, background, skip=lambda x, y: False):
        """The centre and radius (from the area) of the pixels that are not the background."""
        count = sumX = sumY = 0
        for y in range(self.height):
            for x in range(self.width):
                if skip(x, y):
                    continue
                if max(abs(a - b) for a, b in zip(self.pixels[x, y], background)) > 8:
                    count += 1
                    sumX += x + 0.5
                    sumY += y + 0.5
        if count == 0:
            return 0.0, 0.0, 0.0
        return sumX / count, sumY / count, (count / 3.141592653589793) ** 0.5

    def colourAt(self, cx, cy):
        """The palette colour most pixels of a 9 x 9 box are nearest to: a specular spot or a
        line in the box does not change it."""
        votes = {}
        for y in range(round(cy) - 4, round(cy) + 5):
            for x in range(round(cx) - 4, round(cx) + 5):
                name = colourName(self.pixels[x, y])
                votes[name] = votes.get(name, 0) + 1
        return max(votes, key=votes.get)


# The viewer's text overlay (six lines at the top left, two at the bottom, with a margin).
overlay = [(0, 0, 150, 86), (0, 470, 360, 500)]


def underOverlay(x, y):
    return any(x0 <= x < x1 and y0 <= y < y1 for x0, y0, x1, y1 in overlay)


def chromaticity(rgb):
    total = sum(rgb)
    return None if total < 60 else [value / total for value in rgb]


def chromaDifference(viewer, frame, disc):
    """Mean absolute chromaticity difference per channel inside the disc, two pixels in from its
    rim, over the pixels bright enough in both pictures to have a colour (not the labels)."""
    cx, cy, radius = disc
    sums = [0.0, 0.0, 0.0]
    count = 0
    for y in range(viewer.height):
        for x in range(viewer.width):
            outside = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5 > radius - 2
            if outside or underOverlay(x, y):
                continue
            a = chromaticity(viewer.pixels[x, y])
            b = chromaticity(frame.pixels[x, y])
            if a and b:
                for c in range(3):
                    sums[c] += abs(a[c] - b[c])
                count += 1
    return [value / max(count, 1) for value in sums]



def colourName(rgb):
    seen = chromaticity(rgb)
    if seen is None or max(seen) - min(seen) < 0.2:
        return "grey"  # a label, the background, a specular spot
    return min(palette, key=lambda name: sum(
        abs(a - b) for a, b in zip(seen, chromaticity(palette[name]))))


def orientation(frame):
    """The colours at the top, middle, bottom, right and left of the disc, and whether they are
    north up with east to the right."""
    cx, cy, radius = frame.disc(frame.pixels[0, 0])
    if radius < 20:
        return False, "no sphere in the frame"
    # The middle a little south of the centre, where f3d's lights put no specular spot.
    seen = [frame.colourAt(x, y) for x, y in
            ((cx, cy - 0.9 * radius), (cx, cy + 0.25 * radius), (cx, cy + 0.9 * radius),
             (cx + 0.5 * radius, cy), (cx - 0.5 * radius, cy))]
    upright = seen == ["red", "green", "blue", "yellow", "green"]
    return upright, "top, middle, bottom, east, west " + ", ".join(seen)


def main():
    build, source, exporter, makeAtlas = sys.argv[1:5]
    f3d = shutil.which("f3d")
    if f3d is None:
        print("f3d not found on PATH: run tools/install-deps.sh test")
        return 1
    work = tempfile.mkdtemp(prefix="polyorb-f3d-")
    xvfb = None
    try:
        mesh = ["--level", "8", "--smooth"]
        run([os.path.join(source, "tools", "screenshot.sh"), build,
             os.path.join(work, "viewer.png"), "--", *mesh])
        writePolarPicture(os.path.join(work, "polar_picture.bmp"), 720, 360)
        polarAtlas = os.path.join(work, "polar_atlas.bmp")
        run([makeAtlas, "--from", os.path.join(work, "polar_picture.bmp"), "--size", "1024x512",
             polarAtlas])
        # --force: the .gltf and the .obj of one name share one picture, the same atlas, which
        # the export would otherwise keep as the other file's.
        for extension in ("glb", "gltf", "obj", "ply"):
            run([exporter, "--force", *mesh, "-o", os.path.join(work, f"sphere.{extension}")])
            atlas = [] if extension == "ply" else ["--atlas", polarAtlas]
            run([exporter, "--force", *mesh, *atlas, "-o",
                 os.path.join(work, f"polar.{extension}")])
        zUpObj(os.path.join(work, "polar.obj"), os.path.join(work, "zup.obj"))
        # f3d reads the material of NAME.obj from NAME.mtl, whatever its mtllib line says.
        shutil.copy(os.path.join(work, "polar.mtl"), os.path.join(work, "zup.mtl"))
        zUpPly(os.path.join(work, "polar.ply"), os.path.join(work, "zup.ply"))
        # The same faults against the viewer's frame: the template sphere Z up, or upside down.
        zUpObj(os.path.join(work, "sphere.obj"), os.path.join(work, "sphere_zup.obj"))
        upsideDownObj(os.path.join(work, "sphere.obj"), os.path.join(work, "upside_down.obj"))
        for fault in ("sphere_zup", "upside_down"):
            shutil.copy(os.path.join(work, "sphere.mtl"), os.path.join(work, fault + ".mtl"))

        # The server picks a free display number and writes it to the pipe.
        readEnd, writeEnd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(writeEnd), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp"], pass_fds=(writeEnd,),
                                stderr=subprocess.DEVNULL)
        os.close(writeEnd)
        with os.fdopen(readEnd) as display:
            number = display.readline().strip()
        if not number:
            raise RuntimeError("Xvfb did not start")
        environment = dict(os.environ, DISPLAY=":" + number)

        def draw(name, options, output):
            # A PLY names no picture: f3d is given the one the other formats carry.
            if name.endswith(".ply"):
                picture = "polar_atlas.bmp" if name != "sphere.ply" else "sphere.png"
                options = options + ["--texture-base-color=" + os.path.join(work, picture)]
            path = os.path.join(work, output)
            run([f3d, *options, "--output=" + path, os.path.join(work, name)], env=environment)
            return Frame(path)

        viewer = Frame(os.path.join(work, "viewer.png"))
        viewerDisc = viewer.disc((0, 0, 0), underOverlay)
        camera = ["--camera-position=0,0,3", "--camera-focal-point=0,0,0",
                  "--camera-view-up=0,1,0", "--camera-view-angle=45", "--resolution=500,500",
                  "--bg-color=0,0,0"]
        for extension in ("glb", "gltf", "obj", "ply"):
            frame = draw(f"sphere.{extension}", camera, f"camera_{extension}.png")
            disc = frame.disc((0, 0, 0), underOverlay)
            offset = max(abs(disc[0] - viewerDisc[0]), abs(disc[1] - viewerDisc[1]))
            check(offset <= centreLimit,
                  f".{extension} with the viewer's camera: the disc's centre ({disc[0]:.2f}, "
                  f"{disc[1]:.2f}) is the viewer's ({viewerDisc[0]:.2f}, {viewerDisc[1]:.2f}) "
                  f"within {centreLimit} px")
            means = chromaDifference(viewer, frame, viewerDisc)
            check(all(mean <= chromaLimit for mean in means),
                  f".{extension} with the viewer's camera: chromaticity difference "
                  f"{' / '.join(f'{mean:.4f}' for mean in means)}, at most {chromaLimit}")

            upright, seen = orientation(draw(f"polar.{extension}", [], f"default_{extension}.png"))
            check(upright,
                  f".{extension} with f3d's defaults: north up, east to the right ({seen})")

        for fault, what in (("sphere_zup.obj", "the old Z-up OBJ"),
                            ("upside_down.obj", "the texture upside down")):
            means = chromaDifference(viewer, draw(fault, camera, f"camera_{fault}.png"), viewerDisc)
            check(any(mean > chromaLimit for mean in means),
                  f"{what} with the viewer's camera fails the comparison: chromaticity "
                  f"difference {' / '.join(f'{mean:.4f}' for mean in means)}")
        for old in ("zup.obj", "zup.ply"):
            upright, seen = orientation(draw(old, [], f"default_{old}.png"))
            check(not upright, f"the old Z-up {old[4:]} fails the orientation check ({seen})")
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
    if check.failures:
        print(f"the frames are kept in {work}")
        return 1
    shutil.rmtree(work)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (RuntimeError, OSError, subprocess.TimeoutExpired) as error:
        print(f"f3d test failed: {error}")
        sys.exit(1)
