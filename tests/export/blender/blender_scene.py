"""Runs inside Blender (blender -b --python blender_scene.py -- FILE...): imports each exported
file with the importer's default options, as File > Import does, and checks the scene against the
file read here (an argument old:FILE is a file written Z up, as before, which must come in with
north not up):

- the counts: one vertex per vertex of the file, one triangle per triangle, an edge for each side
  of the triangles and no other (no loose edge, none twice);
- every vertex at the mesh's own coordinates, north +Z and the viewer's front -Y (OBJ and glTF
  turned by the importer; a PLY's axes are taken as they are), every face wound as the file's;
- every corner's texture coordinate the file's;
- the normals: the file's where the importer keeps them, and how far Blender's own are where not.
"""
import json
import math
import os
import struct
import sys

import bpy

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from check_lines import Checks  # noqa: E402

check = Checks()


def readObj(path):
    positions, texCoords, normals, triangles = [], [], [], []
    with open(path) as text:
        for line in text:
            fields = line.split()
            if not fields:
                continue
            if fields[0] == "v":
                positions.append(tuple(float(value) for value in fields[1:4]))
            elif fields[0] == "vt":
                texCoords.append(tuple(float(value) for value in fields[1:3]))
            elif fields[0] == "vn":
                normals.append(tuple(float(value) for value in fields[1:4]))
            elif fields[0] == "f":
                corners = [[int(index) - 1 for index in corner.split("/")] for corner in fields[1:]]
                triangles.append([corner[0] for corner in corners])
    return positions, texCoords, normals, triangles


def readPly(path):
    with open(path, "rb") as binary:
        data = binary.read()
    end = data.index(b"end_header\n") + len(b"end_header\n")
    header = data[:end].decode("ascii").split("\n")
    names = [line.split()[2] for line in header if line.startswith("property float ")]
    vertices = int(next(line for line in header if line.startswith("element vertex")).split()[2])
    triangles = int(next(line for line in header if line.startswith("element face")).split()[2])
    rows = [struct.unpack_from(f"<{len(names)}f", data, end + v * 4 * len(names))
            for v in range(vertices)]
    column = {name: [row[names.index(name)] for row in rows] for name in names}
    faces = end + vertices * 4 * len(names)
    corners = [list(struct.unpack_from("<3I", data, faces + f * 13 + 1)) for f in range(triangles)]
    return (list(zip(column["x"], column["y"], column["z"])), list(zip(column["s"], column["t"])),
            list(zip(column["nx"], column["ny"], column["nz"])), corners)


def readGltf(path):
    with open(path, "rb") as binary:
        data = binary.read()
    if path.endswith(".glb"):
        length = struct.unpack_from("<I", data, 12)[0]
        document = json.loads(data[20:20 + length])
        buffer = data[20 + length + 8:]
    else:
        document = json.loads(data)
        with open(path[:-len("gltf")] + "bin", "rb") as binary:
            buffer = binary.read()

    def accessor(index, width, format):
        info = document["accessors"][index]
        view = document["bufferViews"][info["bufferView"]]
        start = view.get("byteOffset", 0) + info.get("byteOffset", 0)
        values = struct.unpack_from(f"<{info['count'] * width}{format}", buffer, start)
        return [tuple(values[i:i + width]) for i in range(0, len(values), width)]

    primitive = document["meshes"][0]["primitives"][0]
    attributes = primitive["attributes"]
    corners = [corner[0] for corner in accessor(primitive["indices"], 1, "I")]
    return (accessor(attributes["POSITION"], 3, "f"), accessor(attributes["TEXCOORD_0"], 2, "f"),
            accessor(attributes["NORMAL"], 3, "f"),
            [corners[i:i + 3] for i in range(0, len(corners), 3)])


def importFile(path):
    if path.endswith(".obj"):
        bpy.ops.wm.obj_import(filepath=path)
    elif path.endswith(".ply"):
        bpy.ops.import_mesh.ply(filepath=path)
    else:
        bpy.ops.import_scene.gltf(filepath=path)
    return [item for item in bpy.context.scene.objects if item.type == "MESH"]


def distance(a, b):
    return max(abs(x - y) for x, y in zip(a, b))


def checkFile(path, old):
    kind = path.rsplit(".", 1)[1]
    name = path.rsplit("/", 1)[-1]
    if kind == "obj":
        positions, texCoords, normals, triangles = readObj(path)
    elif kind == "ply":
        positions, texCoords, normals, triangles = readPly(path)
    else:
        positions, texCoords, normals, triangles = readGltf(path)
        # glTF counts t from the top of the picture, Blender from the bottom.
        texCoords = [(s, 1.0 - t) for s, t in texCoords]
    # Where each vertex should be in Blender: OBJ and PLY hold the mesh Y up, (x, z, -y); Blender's
    # OBJ importer takes +Y as up and turns it back, a PLY's axes stay as they are; the glTF
    # importer undoes the node's turn.
    if kind == "obj":
        expected = [(x, -z, y) for x, y, z in positions]
        expectedNormals = [(x, -z, y) for x, y, z in normals]
    else:
        expected = positions
        expectedNormals = normals
    # The mesh's north pole, its largest z, which OBJ and PLY hold as y (as z when written Z up).
    upInFile = 2 if kind in ("glb", "gltf") or old else 1
    north = max(range(len(positions)), key=lambda v: positions[v][upInFile])

    meshes = importFile(path)
    check(len(meshes) == 1, f"{name}: one mesh object ({len(meshes)})")
    if len(meshes) != 1:
        return
    item = meshes[0]
    mesh = item.data
    world = item.matrix_world
    pole = world @ mesh.vertices[north].co if north < len(mesh.vertices) else None
    where = "nowhere" if pole is None else f"at ({pole.x:.3g}, {pole.y:.3g}, {pole.z:.3g})"
    northUp = pole is not None and pole.z > 0.999999 * pole.length
    if old:
        check(not northUp, f"{name}, written Z up as before: north is not up ({where})")
        return
    if kind == "ply":
        # Blender 3.4's PLY importer has no axis options and takes the file's +Y as its +Y.
        check(pole is not None and pole.y > 0.999999 * pole.length,
              f"{name}: north on +Y, lying on its side as docs/export.md says ({where})")
    else:
        check(northUp, f"{name}: north up, +Z ({where})")

    check(len(mesh.vertices) == len(positions) and len(mesh.polygons) == len(triangles),
          f"{name}: {len(mesh.vertices)} vertices, {len(mesh.polygons)} faces, the file's "
          f"{len(positions)} and {len(triangles)}")
    if len(mesh.vertices) != len(positions):
        return
    sides = {tuple(sorted((t[i], t[(i + 1) % 3]))) for t in triangles for i in range(3)}
    keys = [tuple(sorted(edge.vertices)) for edge in mesh.edges]
    faceKeys = {key for polygon in mesh.polygons for key in polygon.edge_keys}
    loose = sum(1 for key in keys if key not in faceKeys)
    check(len(keys) == len(sides) and len(set(keys)) == len(keys) and loose == 0,
          f"{name}: {len(keys)} edges, {len(keys) - len(set(keys))} twice, {loose} loose; the "
          f"triangles have {len(sides)} sides")

    worst = max(distance(world @ vertex.co, expected[vertex.index]) for vertex in mesh.vertices)
    check(worst <= 1e-6, f"{name}: every vertex where the file puts it, at most {worst:.2g} off")
    # Blender may start a triangle at another of its corners; the winding must stay.
    turned = sum(1 for polygon, triangle in zip(mesh.polygons, triangles)
                 if list(polygon.vertices) not in
                 [triangle[k:] + triangle[:k] for k in range(3)])
    check(turned == 0, f"{name}: every face the file's triangle, wound the same way ({turned} not)")

    mesh.calc_normals_split()  # before the layers are read: it may move them
    layer = mesh.uv_layers.active
    worstUv = max((distance(layer.data[loop.index].uv, texCoords[loop.vertex_index])
                   for loop in mesh.loops), default=0.0) if layer else math.inf
    check(worstUv <= 1e-6, f"{name}: texture coordinates the file's, at most {worstUv:.2g} off")

    def worstNormal():
        rotation = world.to_3x3()
        return max(math.degrees((rotation @ loop.normal).angle(expectedNormals[loop.vertex_index]))
                   for loop in mesh.loops)

    if kind == "ply":
        # Blender 3.4's PLY importer reads no normal property: it shows its own face normals, and
        # after Shade Smooth its own vertex normals.
        flat = worstNormal()
        for polygon in mesh.polygons:
            polygon.use_smooth = True
        mesh.calc_normals_split()
        print(f"info {name}: Blender's normals up to {flat:.3g} degrees from the file's, "
              f"{worstNormal():.3g} after Shade Smooth")
    else:
        angle = worstNormal()
        check(angle <= 0.05, f"{name}: normals the file's, at most {angle:.3g} degrees off")


def main():
    for argument in sys.argv[sys.argv.index("--") + 1:]:
        bpy.ops.wm.read_factory_settings(use_empty=True)
        old = argument.startswith("old:")
        checkFile(argument[4:] if old else argument, old)
    print(f"blender checks: {check.failures} failed", flush=True)
    sys.exit(1 if check.failures else 0)


main()
